// The process entry: one instance, the session, the window, the tray and the hot key, then the
// root view.
#include "app/main_window.h"
#include "app/startup.h"
#include "data/config/app_config.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "platform/hot_key.h"
#include "platform/single_instance.h"
#include "platform/tray_service.h"
#include "platform/window_controller.h"
#include "update/update_service.h"
#include "utils/async.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPointer>

namespace {

// 4–8. The window, shown at once: the splash it opens with needs nothing else. Returns the icon
// the window and the tray take after the first frame.
std::optional<QString> showWindow(QPointer<MainWindow> &window) {
    window = new MainWindow();
    WindowController::instance().setWindow(window);
    // 6. Icons beside the executable.
    const Startup::BrandIcons icons = Startup::extractBrandIcons(QCoreApplication::applicationDirPath());
    Startup::showMainWindow(*window, Startup::currentDisplays());
    return icons.preferred();
}

// 7. The window icon: the .ico, else the .png. Reading the .ico loads Qt's image-format plugins,
// which the splash's first frame does without.
void applyWindowIcon(QWidget &window, const std::optional<QString> &iconPath) {
    if (!iconPath) return;
    const QIcon icon(*iconPath);
    if (icon.isNull()) {
        Logger::e(QStringLiteral("Window"), QStringLiteral("设置窗口图标失败: cannot load %1").arg(*iconPath));
    } else {
        window.setWindowIcon(icon);
        Logger::i(QStringLiteral("Window"), QStringLiteral("窗口图标已设置: %1").arg(*iconPath));
    }
}

// 9. Tray: a failure is logged and start-up goes on.
void setUpTray(SingleInstance &lock, TrayService &tray, QPointer<MainWindow> &window,
               const std::optional<QString> &iconPath) {
    if (iconPath) {
        if (tray.setIcon(*iconPath))
            Logger::i(QStringLiteral("Tray"), QStringLiteral("托盘图标已设置: %1").arg(*iconPath));
        else
            Logger::e(
                QStringLiteral("Tray"),
                QStringLiteral("设置托盘图标失败: no system tray yet (the icon waits for one) or unreadable icon %1")
                    .arg(*iconPath));
    }
    // Closing hides the window only while the tray icon can bring it back.
    new TrayResidency(
        window, [] { return SettingsStore::getBool(QStringLiteral("tray_resident"), true); },
        [&tray] { return tray.isShown(); }, window);
    tray.setMenu({{QStringLiteral("show"), QStringLiteral("显示窗口")},
                  {QString(), QString(), false},
                  {QStringLiteral("exit"), QStringLiteral("退出")}});
    tray.onMenuItemClick = [&lock, &window](const QString &key) {
        if (key == QLatin1String("show")) {
            bringWindowBack(window);
        } else if (key == QLatin1String("exit")) {
            lock.release();
            if (window) window->close();
            QCoreApplication::quit();
        }
    };
}

void startUp(SingleInstance &lock, std::optional<TrayService> &tray, GlobalHotKey &hotKey,
             QPointer<MainWindow> &window) {
    const std::optional<QString> iconPath = showWindow(window);
    // The rest waits for the splash's first frame. The splash reads the session again before it
    // signs in, 800 ms later, and nothing asks the server before that.
    Startup::afterFirstFrame(window, [&lock, &tray, &hotKey, &window, iconPath] {
        applyWindowIcon(*window, iconPath);
        // 3. The session of the last start.
        detach(DioClient::instance().loadToken());
        // The tray icon asks the desktop bus for a status-notifier host as it is made.
        setUpTray(lock, tray.emplace(), window, iconPath);
        // 10. Ctrl+Space brings the window back.
        if (!hotKey.registerCtrlSpace([&window] { bringWindowBack(window); }))
            Logger::w(QStringLiteral("HotKey"), QStringLiteral("Ctrl+Space could not be registered"));
    });
}

}  // namespace

int main(int argc, char *argv[]) {
    Startup::prepareProcess();
    MirelApplication app(argc, argv);
    Startup::setUpApplication(app);

    // 2. One instance: a second one ends at once.
    SingleInstance lock({Startup::mutexName(), Startup::kWindowTitle, true});
    if (!lock.acquire()) return 0;
    // An upgrade frees the lock before it starts the new instance.
    UpdateService::instance().platform.releaseInstanceLock = [&lock] { lock.release(); };

    DioClient &client = DioClient::instance();
    client.setBaseUrl(AppConfig::apiBaseUrl());
    std::optional<TrayService> tray;
    GlobalHotKey hotKey;
    QPointer<MainWindow> window;
    // A second start asks for the window instead of opening one.
    lock.onRaiseRequest = [&window] { bringWindowBack(window); };
    startUp(lock, tray, hotKey, window);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&lock] { lock.release(); });
    const int code = app.exec();
    lock.release();
    return code;
}
