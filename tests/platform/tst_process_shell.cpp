#include "data/network/settings_store.h"
#include "layout/window_title_bar.h"
#include "platform/hot_key.h"
#include "platform/single_instance.h"
#include "platform/tray_service.h"
#include "platform/window_controller.h"
#include "test_main.h"
#include "user_input.h"

#include <QApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QtTest>

#include <unistd.h>
#include <xcb/xcb.h>
#include <csignal>
#include <cstdio>

namespace {
SingleInstance::Config config(const QString &name) {
    return {QStringLiteral("Global\\com.mirel.test_") + name, QStringLiteral("test"), false};
}

// This program started again as a second start of the instance `name`: it tries the lock and ends.
int startSecond(const QString &name) {
    QProcess second;
    second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--second-start"), name});
    if (!second.waitForFinished(30000)) return -1;
    return second.exitCode();
}
}  // namespace

class TestProcessShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondInstanceIsRefused() {
        const QString name = QString::number(QCoreApplication::applicationPid());
        SingleInstance first(config(name));
        QVERIFY(first.acquire());
        SingleInstance second(config(name));
        QVERIFY(!second.acquire());
        first.release();
        first.release();  // twice is harmless
        SingleInstance third(config(name));
        QVERIFY(third.acquire());
    }

    // A holder that dies without any clean-up (SIGKILL) leaves nothing held. The holder is this
    // program started again (not a bare fork, which can deadlock a multi-threaded process).
    void crashedHolderLeavesNothingHeld() {
        const QString name = QStringLiteral("crash-%1").arg(QCoreApplication::applicationPid());
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock"), name});
        QVERIFY(holder.waitForStarted());
        QByteArray said;
        const auto holdsOrEnded = [&] {
            said += holder.readAllStandardOutput();
            return said.contains("held") || holder.state() == QProcess::NotRunning;
        };
        QTRY_VERIFY_WITH_TIMEOUT(holdsOrEnded(), 30000);
        QCOMPARE(holder.state(), QProcess::Running);
        SingleInstance probe(config(name));
        QVERIFY(!probe.acquire());
        holder.kill();  // SIGKILL
        QVERIFY(holder.waitForFinished());
        SingleInstance after(config(name));
        QVERIFY(after.acquire());
    }

    // A second start sends its one message to the holder, which brings its window back; the
    // holder's socket is its user's alone.
    void secondStartRaisesTheWindow() {
        const QString name = QStringLiteral("raise-%1").arg(QCoreApplication::applicationPid());
        SingleInstance first(config(name));
        int raised = 0;
        first.onRaiseRequest = [&raised] { ++raised; };
        QVERIFY(first.acquire());
        QVERIFY(first.isListening());
        const QFileInfo socket(SingleInstance::socketPathFor(config(name).mutexName));
        QVERIFY(socket.exists());
        QCOMPARE(socket.ownerId(), ::geteuid());
        const auto othersMay = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                               QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(socket.permissions() & othersMay, QFileDevice::Permissions());

        QCOMPARE(startSecond(name), 1);  // refused
        QTRY_COMPARE(raised, 1);
        QCOMPARE(startSecond(name), 1);
        QTRY_COMPARE(raised, 2);
        // Released, the holder stops listening; the next holder listens anew.
        first.release();
        QVERIFY(!first.isListening());
        SingleInstance next(config(name));
        next.onRaiseRequest = [&raised] { raised += 10; };
        QVERIFY(next.acquire());
        QCOMPARE(startSecond(name), 1);
        QTRY_COMPARE(raised, 12);
    }

    // Only the one message raises the window: other texts, longer ones and a part of it do not.
    void raiseIgnoresOtherContent_data() {
        QTest::addColumn<QList<QByteArray>>("parts");
        QTest::addColumn<bool>("raises");
        QTest::newRow("the message") << QList<QByteArray>{SingleInstance::kRaiseMessage} << true;
        QTest::newRow("the message in two writes") << QList<QByteArray>{"rai", "se\n"} << true;
        QTest::newRow("another text") << QList<QByteArray>{"hello\n"} << false;
        QTest::newRow("the message and more") << QList<QByteArray>{"raise\nraise\n"} << false;
        QTest::newRow("a part of it") << QList<QByteArray>{"rais"} << false;
        QTest::newRow("nothing") << QList<QByteArray>{} << false;
    }
    void raiseIgnoresOtherContent() {
        QFETCH(QList<QByteArray>, parts);
        QFETCH(bool, raises);
        const QString name = QStringLiteral("content-%1").arg(QCoreApplication::applicationPid());
        SingleInstance holder(config(name));
        int raised = 0;
        holder.onRaiseRequest = [&raised] { ++raised; };
        QVERIFY(holder.acquire());
        QLocalSocket peer;
        peer.connectToServer(SingleInstance::socketPathFor(config(name).mutexName));
        QVERIFY(peer.waitForConnected(5000));
        for (const QByteArray &part : parts) {
            peer.write(part);
            QVERIFY(peer.waitForBytesWritten(5000));
            QCoreApplication::processEvents();  // the holder reads each part as it comes
        }
        peer.disconnectFromServer();
        // A second start after it: its raise is the only other one.
        QCOMPARE(startSecond(name), 1);
        QTRY_COMPARE(raised, raises ? 2 : 1);
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        QCOMPARE(raised, raises ? 2 : 1);
    }

    // The title bar's close quits unless tray residency is on and the tray icon is shown at that
    // moment: without a tray, a hidden window could never come back. The desktop's tray is there
    // at the start or not, and at the close or not (its panel may end or come meanwhile: one that
    // comes takes the icon, which was shown all along).
    void closeQuitsUnlessTheTrayKeepsIt_data() {
        QTest::addColumn<bool>("resident");
        QTest::addColumn<bool>("trayAtStart");
        QTest::addColumn<bool>("trayAtClose");
        QTest::addColumn<bool>("quits");
        QTest::newRow("resident, no tray") << true << false << false << true;
        QTest::newRow("resident, tray shown") << true << true << true << false;
        QTest::newRow("not resident, tray shown") << false << true << true << true;
        QTest::newRow("not resident, no tray") << false << false << false << true;
        QTest::newRow("resident, the tray gone since the start") << true << true << false << true;
        QTest::newRow("resident, a tray come since the start takes the icon") << true << false << true << false;
    }
    void closeQuitsUnlessTheTrayKeepsIt() {
        QFETCH(bool, resident);
        QFETCH(bool, trayAtStart);
        QFETCH(bool, trayAtClose);
        QFETCH(bool, quits);
        bool trayThere = trayAtStart;
        TrayService tray;
        tray.trayAvailable = [&trayThere] { return trayThere; };
        QCOMPARE(tray.setIcon(QFINDTESTDATA("../../assets/images/tp.png")), trayAtStart);
        trayThere = trayAtClose;
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        auto *controls = new WindowControls(&window);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WindowController::instance().setWindow(&window);
        // As at start-up, from the setting alone.
        QGuiApplication::setQuitOnLastWindowClosed(!resident);
        TrayResidency residency(
            &window, [resident] { return resident; }, [&tray] { return tray.isShown(); });
        QVERIFY(userinput::click(controls->closeButton(), [&window] { return !window.isVisible(); }));
        // The window was the last one: whether its close ends the app (outside an exec() loop, as
        // here, Qt only reads the rule).
        QVERIFY(window.testAttribute(Qt::WA_QuitOnClose));
        QCOMPARE(QGuiApplication::quitOnLastWindowClosed(), quits);
        WindowController::instance().setWindow(nullptr);
        QGuiApplication::setQuitOnLastWindowClosed(true);
    }

    // Without a tray in this session the tray service says its icon is not shown.
    void trayIconShownOnlyWithATray() {
        TrayService tray;
        const QString icon = QFINDTESTDATA("../../assets/images/tp.png");
        QVERIFY(!icon.isEmpty());
        QCOMPARE(tray.setIcon(icon), QSystemTrayIcon::isSystemTrayAvailable());
        QCOMPARE(tray.isShown(), QSystemTrayIcon::isSystemTrayAvailable());
    }

    void trayMenuReportsKeys() {
        TrayService tray;
        tray.setMenu({{QStringLiteral("show"), QStringLiteral("显示窗口")},
                      {QString(), QString(), false},
                      {QStringLiteral("exit"), QStringLiteral("退出")}});
        QStringList clicked;
        tray.onMenuItemClick = [&](const QString &key) { clicked << key; };
        QCOMPARE(tray.menu().size(), 3);
        const int showId = tray.menu()[0].id, sepId = tray.menu()[1].id, exitId = tray.menu()[2].id;
        QVERIFY(showId != exitId && showId != sepId);
        tray.activate(exitId);
        tray.activate(sepId);
        tray.activate(showId);
        tray.activate(999);
        QCOMPARE(clicked, (QStringList{QStringLiteral("exit"), QStringLiteral("show")}));
    }

    void hotKeyGrabsOnX11() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server (scripts/with_session)");
        GlobalHotKey key;
        int pressed = 0;
        QVERIFY(key.registerCtrlSpace([&] { ++pressed; }));
        QVERIFY(!QUuid::fromString(key.identifier()).isNull());
        // Deliver a synthetic press as the X server would.
        xcb_key_press_event_t ev{};
        ev.response_type = XCB_KEY_PRESS;
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY(x11);
        // Find the grabbed keycode by asking the filter with each candidate.
        for (int code = 8; code < 256 && pressed == 0; ++code) {
            ev.detail = xcb_keycode_t(code);
            ev.state = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_2;
            key.nativeEventFilter("xcb_generic_event_t", &ev, nullptr);
        }
        QCOMPARE(pressed, 1);
        ev.state = 0;  // without Control nothing happens
        QVERIFY(!key.nativeEventFilter("xcb_generic_event_t", &ev, nullptr));
        QCOMPARE(pressed, 1);
        key.unregister();
    }
};

int main(int argc, char **argv) {
    // The lock holder of crashedHolderLeavesNothingHeld: takes the lock, says so, and waits to be killed.
    if (argc == 3 && qstrcmp(argv[1], "--hold-lock") == 0) {
        QCoreApplication app(argc, argv);
        SingleInstance held(config(QString::fromLocal8Bit(argv[2])));
        if (!held.acquire()) return 3;
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        pause();
        return 0;
    }
    // A second start of crashedHolderLeavesNothingHeld's kind: tries the lock, which must be held
    // elsewhere, and ends with 1.
    if (argc == 3 && qstrcmp(argv[1], "--second-start") == 0) {
        QCoreApplication app(argc, argv);
        SingleInstance second(config(QString::fromLocal8Bit(argv[2])));
        return second.acquire() ? 0 : 1;
    }
    return testmain::run<TestProcessShell>(argc, argv);
}
#include "tst_process_shell.moc"
