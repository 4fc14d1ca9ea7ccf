#include "app/startup.h"

#include "features/chat/reports/file_card.h"
#include "utils/logger.h"
#include "utils/resources.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#ifdef __GLIBC__
#include <malloc.h>
#endif

QString Startup::mutexName() {
    return QStringLiteral("Global\\") + kAppId + QLatin1Char('_') + kWindowTitle;
}

bool Startup::isSmallScreen(const QList<Display> &displays) {
    QSizeF logical(1920, 1080);
    if (!displays.isEmpty()) {
        const Display &display = displays.first();
        const qreal ratio = display.devicePixelRatio > 0 ? display.devicePixelRatio : 1.0;
        logical = display.physicalSize / ratio;
    }
    return logical.width() < 1600 || logical.height() < 900;
}

QList<Startup::Display> Startup::currentDisplays() {
    QList<Display> out;
    for (const QScreen *s : QGuiApplication::screens())
        out.append(Display{QSizeF(s->size()) * s->devicePixelRatio(), s->devicePixelRatio()});
    return out;
}

Startup::BrandIcons Startup::extractBrandIcons(const QString &folder) {
    BrandIcons icons;
    auto extract = [&folder](const QString &name) -> std::optional<QString> {
        const QString target = QDir(folder).filePath(name);
        if (QFile::exists(target)) return target;
        QFile asset(QStringLiteral(":/images/") + name);
        QFile out(target);
        if (!asset.open(QIODevice::ReadOnly)) {
            Logger::e(QStringLiteral("Icon"), QStringLiteral("提取%1失败: %2").arg(name, asset.errorString()));
            return std::nullopt;
        }
        if (!out.open(QIODevice::WriteOnly) || out.write(asset.readAll()) < 0) {
            Logger::e(QStringLiteral("Icon"), QStringLiteral("提取%1失败: %2").arg(name, out.errorString()));
            out.remove();
            return std::nullopt;
        }
        return target;
    };
    icons.ico = extract(QStringLiteral("tp.ico"));
    icons.png = extract(QStringLiteral("tp.png"));
    Logger::i(QStringLiteral("Icon"),
              QStringLiteral("品牌图标提取完成: PNG=%1, ICO=%2")
                  .arg(icons.png.value_or(QStringLiteral("null")), icons.ico.value_or(QStringLiteral("null"))));
    return icons;
}

namespace {
// Watches the window's paints until the first one, then hands over through the event loop, so
// the frame is flushed before the waiting work starts.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget *window, std::function<void()> then) : QObject(window), then_(std::move(then)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && then_) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                const std::function<void()> then = std::move(then_);
                then_ = nullptr;
                deleteLater();
                then();
            });
        }
        return false;
    }

private:
    std::function<void()> then_;
};
}  // namespace

void Startup::afterFirstFrame(QWidget *window, std::function<void()> then) {
    if (window && then) new FirstFrameWatch(window, std::move(then));
}

#ifdef __GLIBC__
namespace {
constexpr int kOwnMappingFrom = 128 * 1024;  // glibc's own starting value, kept fixed
}  // namespace
#endif

void Startup::prepareProcess() {
    QCoreApplication::setOrganizationName(QStringLiteral("Mirel"));
    QCoreApplication::setApplicationName(QStringLiteral("Mirel"));
    // The web view draws through a Qt Quick widget, which takes OpenGL only; where Qt Quick would
    // pick another graphics API (Direct3D on Windows) it must be told. The variable is read when
    // the first web view is made and loads nothing before.
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
#ifdef __GLIBC__
    // Large blocks (decoded images, parsed replies, the stock dictionary) get mappings of their own
    // that go back to the system when freed. glibc would otherwise raise both thresholds after the
    // first large free, and the start-up's short-lived blocks would stay in a heap it keeps.
    mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
    mallopt(M_TRIM_THRESHOLD, kOwnMappingFrom);
#endif
}

void Startup::setUpApplication(QApplication &app) {
    // Qt's own dialogs take this name; the window manager shows the window's title alone, as a
    // title that ends in the display name gets no " — <display name>" after it.
    QGuiApplication::setApplicationDisplayName(kWindowTitle);
    initAppResources();
    installFileCards();
    installMessageHandler();
    installChineseLocale(app);
}

namespace {
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    Q_UNUSED(context);
    switch (type) {
        case QtCriticalMsg:
        case QtFatalMsg:
            Logger::e(QStringLiteral("QtMessageHandler"), message);
            break;
        case QtWarningMsg:
            Logger::w(QStringLiteral("QtMessageHandler"), message);
            break;
        default:
            break;
    }
}
}  // namespace

QtMessageHandler Startup::installMessageHandler() {
    return qInstallMessageHandler(messageHandler);
}

int Startup::installChineseLocale(QCoreApplication &app) {
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    const QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    int loaded = 0;
    // "qt" pulls in the base catalogue; the web engine has its own for the browser's menus.
    for (const QString &catalogue : {QStringLiteral("qt"), QStringLiteral("qtbase"), QStringLiteral("qtwebengine")}) {
        auto *translator = new QTranslator(&app);
        bool ok = false;
        for (const QString &folder : folders) {
            if (translator->load(chinese, catalogue, QStringLiteral("_"), folder)) {
                ok = true;
                break;
            }
        }
        if (ok && QCoreApplication::installTranslator(translator)) {
            ++loaded;
        } else {
            delete translator;
        }
    }
    if (loaded == 0) Logger::w(QStringLiteral("Locale"), QStringLiteral("Qt's Chinese translations were not found"));
    return loaded;
}

MirelApplication::MirelApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool MirelApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        Logger::e(QStringLiteral("Uncaught"), errorText(e), errorText(e), Logger::currentStack());
    } catch (...) {
        Logger::e(QStringLiteral("Uncaught"), QStringLiteral("unknown error"));
    }
    return false;
}
