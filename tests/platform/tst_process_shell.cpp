#include "platform/hot_key.h"
#include "platform/single_instance.h"
#include "platform/tray_service.h"
#include "test_main.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <unistd.h>
#include <xcb/xcb.h>
#include <csignal>
#include <cstdio>

namespace {
SingleInstance::Config config(const QString &name) {
    return {QStringLiteral("Global\\com.mirel.test_") + name, QStringLiteral("test"), false};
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
    return testmain::run<TestProcessShell>(argc, argv);
}
#include "tst_process_shell.moc"
