// The client's window under a window manager, as users have it: Debian's openbox on an X server of
// its own (a 1920 × 1080 screen with a taskbar along the bottom), the window signed in against the
// stand-in. What the manager shows, what it gives back after the window comes back from the
// taskbar, the tray or a second start, a tray that starts after the client, and the window at the
// display scales users set.

#include "app/main_window.h"
#include "app/mirel_app.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/app_button.h"
#include "design/widgets/app_input.h"
#include "design/widgets/styled_button.h"
#include "features/auth/login_page.h"
#include "features/chat/chat_input.h"
#include "features/chat/chat_page.h"
#include "features/home/home_shell_state.h"
#include "features/home/main_layout_page.h"
#include "features/splash/splash_controller.h"
#include "features/watchlist/add_stock_dialog.h"
#include "features/watchlist/watchlist_page.h"
#include "features/watchlist/watchlist_widgets.h"
#include "layout/window_title_bar.h"
#include "platform/single_instance.h"
#include "platform/tray_service.h"
#include "platform/window_controller.h"
#include "shell_roads.h"
#include "standin/auth_state.h"
#include "standin/seed.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"
#include "x_session.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QWindow>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

xsession::Session *session = nullptr;
// Whether the window of the --fits process is to open maximised.
bool fitsOpensMaximised = false;

SingleInstance::Config lockConfig(const QString &name) {
    return {QStringLiteral("Global\\com.mirel.test_wm_") + name, QStringLiteral("test"), false};
}

// The button of the login page's window strip with this tooltip ("最大化", "还原", "关闭").
QAbstractButton *stripButton(QWidget *window, const QString &tip) {
    for (StyledButton *button : window->findChildren<StyledButton *>()) {
        if (button->isVisible() && button->toolTip() == tip) return button;
    }
    return nullptr;
}

// The shown title bar's window buttons.
WindowControls *titleBarControls(QWidget *window) {
    for (WindowControls *controls : window->findChildren<WindowControls *>()) {
        if (controls->isVisible()) return controls;
    }
    return nullptr;
}

// Keys typed on the window, as the window system delivers them to its focus.
void typeOn(QWindow *window, const QString &text) {
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

// A taskbar's or the manager's request, made again until it is carried out, as a user clicks again:
// openbox lets one drop now and then while it is busy with the window (an iconify just done, a
// loaded machine).
bool untilDone(const std::function<void()> &ask, const std::function<bool()> &done) {
    return QTest::qWaitFor(
        [&] {
            ask();
            return QTest::qWaitFor(done, 500);
        },
        15000);
}

QRect globalRect(const QWidget *widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// `inner` lies inside `outer`, give or take a pixel that the scale rounds.
bool inside(const QRect &inner, const QRect &outer) {
    return outer.adjusted(-1, -1, 1, 1).contains(inner);
}

bool fills(const QRect &inner, const QRect &outer) {
    return inside(inner, outer) && inner.width() >= outer.width() - 1 && inner.height() >= outer.height() - 1;
}

// The login page of a window that showMainWindow() put up, with the splash's start shortened.
LoginPage *waitForLogin(MainWindow &window) {
    if (!QTest::qWaitForWindowExposed(&window)) return nullptr;
    if (!QTest::qWaitFor([&] { return window.app()->router().currentRoute().name == RouteName::login; }, 20000))
        return nullptr;
    return window.findChild<LoginPage *>();
}

}  // namespace

// One window at one display scale (QT_SCALE_FACTOR, set by the suite that starts this process):
// it fits the work area as it opens, and after a restore and a maximise through its own buttons.
class TestWindowFits : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fitsAndRestores() {
        testenv::TestEnv env(false);
        SplashController::startDelay = 20ms;
        MainWindow window;
        WindowController::instance().setWindow(&window);
        Startup::showMainWindow(window, Startup::currentDisplays());
        LoginPage *login = waitForLogin(window);
        QVERIFY(login);
        const QRect area = window.screen()->availableGeometry();
        QVERIFY(area.height() < window.screen()->geometry().height());  // the taskbar keeps its strip

        const auto fitsWithItsButtons = [&] {
            QAbstractButton *close = stripButton(&window, QStringLiteral("关闭"));
            return close && inside(window.frameGeometry(), area) && inside(globalRect(close), area);
        };
        if (fitsOpensMaximised) {
            QTRY_VERIFY(window.isMaximized());
            QTRY_VERIFY2(fills(window.frameGeometry(), area) && fitsWithItsButtons(),
                         qPrintable(QStringLiteral("window %1,%2 %3×%4 in %5,%6 %7×%8")
                                        .arg(window.frameGeometry().x())
                                        .arg(window.frameGeometry().y())
                                        .arg(window.frameGeometry().width())
                                        .arg(window.frameGeometry().height())
                                        .arg(area.x())
                                        .arg(area.y())
                                        .arg(area.width())
                                        .arg(area.height())));
            // Restored, it still fits, whole; maximised again, it fills the area.
            QVERIFY(
                userinput::click(stripButton(&window, QStringLiteral("还原")), [&] { return !window.isMaximized(); }));
            QTRY_VERIFY(fitsWithItsButtons());
            QVERIFY(
                userinput::click(stripButton(&window, QStringLiteral("最大化")), [&] { return window.isMaximized(); }));
            QTRY_VERIFY(fills(window.frameGeometry(), area) && fitsWithItsButtons());
        } else {
            QTRY_VERIFY(fitsWithItsButtons());
            QVERIFY(!window.isMaximized());
            QCOMPARE(window.size(), Startup::kNormalSize);
            const QRect before = window.geometry();
            QVERIFY(qAbs(before.center().x() - area.center().x()) <= 1);
            QVERIFY(
                userinput::click(stripButton(&window, QStringLiteral("最大化")), [&] { return window.isMaximized(); }));
            QTRY_VERIFY(fills(window.frameGeometry(), area) && fitsWithItsButtons());
            QVERIFY(
                userinput::click(stripButton(&window, QStringLiteral("还原")), [&] { return !window.isMaximized(); }));
            QTRY_COMPARE(window.geometry(), before);
        }
        WindowController::instance().setWindow(nullptr);
    }
};

class TestWindowManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (!session) QSKIP("openbox is not installed (scripts/setup installs it)");
        QVERIFY2(session->ok(), qPrintable(session->error()));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        env_ = std::make_unique<testenv::TestEnv>();
        SplashController::startDelay = 20ms;
        LoginController::navigateDelay = 10ms;
        LoginController::messageBarTime = 20ms;
        UserNotifier::instance().clear();
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        window_ = std::make_unique<MainWindow>();
        WindowController::instance().setWindow(window_.get());
        Startup::showMainWindow(*window_, Startup::currentDisplays());
        QVERIFY(waitForLogin(*window_));
        // Qt sees the work area the taskbar leaves.
        QTRY_COMPARE(window_->screen()->availableGeometry(), xsession::workArea());
    }

    void cleanupTestCase() {
        WindowController::instance().setWindow(nullptr);
        window_.reset();
        env_.reset();
        QGuiApplication::setQuitOnLastWindowClosed(true);
    }

    // A case that failed half-way leaves the window shown and no dialog over it for the next.
    void cleanup() {
        if (!window_) return;
        for (AddStockDialog *dialog : AddStockDialog::shownIn(window_.get())) dialog->close();
        if (!window_->isVisible() || window_->isMinimized()) bringWindowBack(window_.get());
        QTRY_VERIFY(window_->isVisible() && !window_->isMinimized());
    }

    // The manager shows the window's own title, nothing after it.
    void titleIsTheWindowsOwn() { QTRY_COMPARE(xsession::shownTitle(window_->winId()), Startup::kWindowTitle); }

    // Maximised, closed to the tray and brought back, the window still restores to the size and
    // place it had before the maximise: the native window made anew knows only the maximised one.
    void maximisedWindowBackFromTheTrayRestores() {
        QVERIFY(window_->app()->router().currentRoute().name == RouteName::login);
        QTRY_VERIFY(!window_->isMaximized());
        const QRect before = window_->geometry();
        QVERIFY(userinput::click(stripButton(window_.get(), QStringLiteral("最大化")),
                                 [&] { return window_->isMaximized(); }));
        QTRY_VERIFY(window_->geometry() != before);
        closeToTheTray();
        bringWindowBack(window_.get());
        QTRY_VERIFY(window_->isVisible() && window_->isMaximized());
        QTRY_VERIFY(stripButton(window_.get(), QStringLiteral("还原")));
        QVERIFY(userinput::click(stripButton(window_.get(), QStringLiteral("还原")),
                                 [&] { return !window_->isMaximized(); }));
        QTRY_COMPARE(window_->geometry(), before);
        QTRY_VERIFY(stripButton(window_.get(), QStringLiteral("最大化")));
    }

    // A tray that starts after the client still gets the icon, and from then the close keeps the
    // client in the tray.
    void trayThatComesLaterTakesTheIcon() {
        TrayService tray;
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        QVERIFY(!tray.setIcon(QFINDTESTDATA("../../assets/images/tp.png")));
        QVERIFY(!tray.isShown());
        xsession::LateTray late;
        QVERIFY(late.start());
        QTRY_VERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        QTRY_COMPARE(late.dockRequests().size(), 1);
        QVERIFY(tray.isShown());
        TrayResidency residency(
            window_.get(), [] { return true; }, [&tray] { return tray.isShown(); });
        QVERIFY(userinput::click(stripButton(window_.get(), QStringLiteral("关闭")),
                                 [&] { return !window_->isVisible(); }));
        QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
        bringWindowBack(window_.get());
        QTRY_VERIFY(window_->isVisible() && window_->isActiveWindow());
    }

    // After the window comes back the keys go where the user left them: into the chat input, or
    // into the field of the dialog over the shell, where the shell's own keys do nothing. The
    // window goes by its title bar, by the taskbar or by the manager's close (the dialog covers the
    // title bar), and comes back from the taskbar, the tray or a second start.
    void keysGoWhereTheUserLeftThem_data() {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("away");
        QTest::addColumn<QString>("back");
        const auto row = [](bool dialog, const char *away, const char *back) {
            QTest::addRow("%s, %s, back from the %s", dialog ? "add-stock dialog" : "chat input", away, back)
                << dialog << QString::fromLatin1(away) << QString::fromLatin1(back);
        };
        row(false, "title bar minimise", "taskbar");
        row(false, "taskbar minimise", "taskbar");
        row(false, "title bar close", "tray");
        row(false, "title bar close", "second start");
        row(true, "taskbar minimise", "taskbar");
        row(true, "manager close", "tray");
        row(true, "taskbar minimise", "second start");
    }
    void keysGoWhereTheUserLeftThem() {
        QFETCH(bool, dialog);
        QFETCH(QString, away);
        QFETCH(QString, back);
        MainLayoutPage *shell = signIn();
        QVERIFY(shell);
        QWindow *handle = window_->windowHandle();
        QLineEdit *typedInto = nullptr;
        AddStockDialog *open = nullptr;
        QTextEdit *chatEdit = nullptr;
        if (dialog) {
            QVERIFY(fixture::openTab(shell, PageKey::watchlist));
            auto *watchlist = window_->findChild<WatchlistPage *>();
            QVERIFY(watchlist);
            QVERIFY(userinput::click(watchlist->addButton(),
                                     [&] { return !AddStockDialog::shownIn(window_.get()).isEmpty(); }));
            open = AddStockDialog::shownIn(window_.get()).first();
            typedInto = open->field()->edit();
            QTRY_VERIFY(typedInto->hasFocus());
            typeOn(handle, QStringLiteral("zg"));
            QCOMPARE(typedInto->text(), QStringLiteral("zg"));
        } else {
            QVERIFY(fixture::openTab(shell, PageKey::chat));
            auto *chat = qobject_cast<ChatPage *>(shell->chatPage());
            QVERIFY(chat);
            chatEdit = chat->input()->editor();
            QVERIFY(userinput::click(chatEdit, [&] { return chatEdit->hasFocus(); }));
            chatEdit->clear();
            typeOn(handle, QStringLiteral("zg"));
            QCOMPARE(chatEdit->toPlainText(), QStringLiteral("zg"));
        }
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);

        const quintptr id = window_->winId();
        QTRY_COMPARE(xsession::inputFocus(), id);
        TrayResidency residency(
            window_.get(), [] { return true; }, [] { return true; });
        const auto gone = [&] {
            return away.endsWith(QLatin1String("minimise")) ? xsession::iconified(id) && window_->isMinimized()
                                                            : !window_->isVisible();
        };
        if (away == QLatin1String("title bar minimise") || away == QLatin1String("title bar close")) {
            WindowControls *controls = titleBarControls(window_.get());
            QVERIFY(controls);
            QVERIFY(userinput::click(
                away.endsWith(QLatin1String("minimise")) ? controls->minimizeButton() : controls->closeButton(), gone));
        } else if (away == QLatin1String("taskbar minimise")) {
            QVERIFY(untilDone([id] { xsession::minimizeAsTaskbar(id); }, gone));
        } else {
            QVERIFY(untilDone([id] { xsession::closeAsManager(id); }, gone));
        }
        QTRY_VERIFY(gone());
        if (!away.endsWith(QLatin1String("minimise"))) QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
        QTRY_VERIFY(xsession::inputFocus() != window_->winId());

        if (back == QLatin1String("taskbar")) {
            QVERIFY(untilDone([id] { xsession::activateAsTaskbar(id); }, [id] { return !xsession::iconified(id); }));
        } else if (back == QLatin1String("tray")) {
            bringWindowBack(window_.get());  // the tray menu's 显示窗口
        } else {
            const QString name = QString::number(QCoreApplication::applicationPid());
            SingleInstance first(lockConfig(name));
            first.onRaiseRequest = [this] { bringWindowBack(window_.get()); };
            QVERIFY(first.acquire());
            QProcess second;
            second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--second-start"), name});
            QVERIFY(second.waitForFinished(30000));
            QCOMPARE(second.exitCode(), 1);
            QTRY_VERIFY(window_->isVisible() && !window_->isMinimized());
        }
        QTRY_VERIFY(window_->isVisible() && !window_->isMinimized() && window_->isActiveWindow());
        QTRY_COMPARE(xsession::inputFocus(), quintptr(window_->winId()));
        QTRY_COMPARE(QApplication::focusWidget(), focused);

        typeOn(handle, QStringLiteral("x"));
        if (dialog) {
            QCOMPARE(typedInto->text(), QStringLiteral("zgx"));
            // Ctrl+N and Ctrl+T leave the page behind the dialog as it was.
            QTest::keyClick(handle, Qt::Key_N, Qt::ControlModifier);
            QTest::keyClick(handle, Qt::Key_T, Qt::ControlModifier);
            QVERIFY(testenv::drainPosted());
            QCOMPARE(CurrentTabNotifier::instance().state(), PageKey::watchlist);
            QCOMPARE(AddStockDialog::shownIn(window_.get()), QList<AddStockDialog *>{open});
            QCOMPARE(typedInto->text(), QStringLiteral("zgx"));
            QVERIFY(userinput::click(open->closeButton(),
                                     [&] { return AddStockDialog::shownIn(window_.get()).isEmpty(); }));
        } else {
            QCOMPARE(chatEdit->toPlainText(), QStringLiteral("zgx"));
            chatEdit->clear();
        }
    }

    // At 100 % the window opens at its normal size in the middle of the work area; at 150 % and
    // 200 % the screen is small and the window opens maximised onto the work area. Each restores
    // and maximises again within it, its buttons in reach.
    void fitsAtEveryScale_data() {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("100 %") << QStringLiteral("1") << false;
        QTest::newRow("150 %") << QStringLiteral("1.5") << true;
        QTest::newRow("200 %") << QStringLiteral("2") << true;
    }
    void fitsAtEveryScale() {
        QFETCH(QString, scale);
        QFETCH(bool, maximised);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--fits"), maximised ? QStringLiteral("1") : QStringLiteral("0")});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray said = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, said.constData());
    }

private:
    // Closed by the close button of the page shown, with the tray keeping the client.
    void closeToTheTray() {
        TrayResidency residency(
            window_.get(), [] { return true; }, [] { return true; });
        QAbstractButton *close = stripButton(window_.get(), QStringLiteral("关闭"));
        if (!close) {
            WindowControls *controls = titleBarControls(window_.get());
            QVERIFY(controls);
            close = controls->closeButton();
        }
        QVERIFY(userinput::click(close, [&] { return !window_->isVisible(); }));
        QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
        QTRY_VERIFY(xsession::inputFocus() != window_->winId());
    }

    // The demo user signed in through the login page, once; the shell.
    MainLayoutPage *signIn() {
        if (window_->app()->router().currentRoute().name == RouteName::mainLayout)
            return window_->findChild<MainLayoutPage *>();
        auto *login = window_->findChild<LoginPage *>();
        if (!login || !QTest::qWaitFor([&] { return !login->controller().captchaId().isEmpty(); })) return nullptr;
        if (!userinput::click(
                login->agreementBox(), [&] { return login->controller().agreed(); }, QPoint(10, 10)))
            return nullptr;
        const standin::DemoAccount &demo = standin::demoAccount();
        QTest::keyClicks(login->usernameInput()->field(), demo.username);
        QTest::keyClicks(login->passwordInput()->field(), demo.password);
        QTest::keyClicks(login->captchaInput()->field(),
                         env_->server().state<standin::AuthState>().captchas.value(login->controller().captchaId()));
        if (!userinput::click(login->loginButton(),
                              [&] { return window_->app()->router().currentRoute().name == RouteName::mainLayout; }))
            return nullptr;
        auto *shell = window_->findChild<MainLayoutPage *>();
        if (!shell || !QTest::qWaitFor([&] { return shell->isVisible() && titleBarControls(window_.get()); }))
            return nullptr;
        return shell;
    }

    std::unique_ptr<testenv::TestEnv> env_;
    std::unique_ptr<MainWindow> window_;
};

int main(int argc, char **argv) {
    // A second start of keysGoWhereTheUserLeftThem's: tries the lock, held by the suite, and ends with 1.
    if (argc == 3 && qstrcmp(argv[1], "--second-start") == 0) {
        QCoreApplication app(argc, argv);
        SingleInstance second(lockConfig(QString::fromLocal8Bit(argv[2])));
        return second.acquire() ? 0 : 1;
    }
    // One window of fitsAtEveryScale: on the suite's display, at the scale it was given.
    if (argc == 3 && qstrcmp(argv[1], "--fits") == 0) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        fitsOpensMaximised = qstrcmp(argv[2], "1") == 0;
        char *args[] = {argv[0], nullptr};
        return testmain::run<TestWindowFits>(1, args);
    }
    std::unique_ptr<xsession::Session> own;
    if (xsession::managerInstalled()) {
        own = std::make_unique<xsession::Session>();
        session = own.get();
        if (own->ok()) {
            qputenv("DISPLAY", own->display().toLocal8Bit());
            qputenv("QT_QPA_PLATFORM", "xcb");
        }
    }
    return testmain::run<TestWindowManager>(argc, argv);
}
#include "tst_window_manager.moc"
