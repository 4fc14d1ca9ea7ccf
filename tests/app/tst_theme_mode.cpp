/*
 * Checks how the theme mode is read from stored settings, written back as text, announced, and
 * applied to the application palette. It also checks how system mode follows the desktop's colour
 * scheme. The notifier, settings store and colour-scheme reader are singletons that keep state
 * between test functions, so each test resets or sets the mode it needs before checking. The
 * desktop side is a portal object exported on the session bus from its own thread and connection.
 * It is registered in initTestCase and, in cleanupTestCase, unregistered and moved back to the
 * main thread. Without a session bus, or when the portal name cannot be taken, the desktop test is
 * skipped.
 */
#include "data/network/settings_store.h"
#include "design/theme/theme_mode_notifier.h"
#include "platform/system_color_scheme.h"
#include "test_env.h"
#include "test_main.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <atomic>

// Lets ThemeMode be used as a data column type and fetched with QFETCH in the data-driven tests
// below.
Q_DECLARE_METATYPE(ThemeMode)

namespace {

// A desktop portal on the test's session bus that answers the colour-scheme read.
// It has a bus connection of its own on a thread of its own, so the client's blocking read reaches
// it through the bus as it would reach the real portal.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Written from the test thread and read by Read on the portal thread, hence atomic; Read
    // returns whatever was last set, 0 until a test sets it.
    std::atomic<uint> scheme = 0;

    // Call in the portal's thread.
    bool start() {
        // Named so that stop can look up this same connection again; the client keeps using the
        // default session connection.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
        // Each step runs only if the one before succeeded. Registering the well-known name fails
        // when another owner already holds it, so with a running desktop portal this returns false
        // and the desktop test is skipped.
        return bus.isConnected() && bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")) &&
               bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
    }
    void stop() {
        // Looks up the connection opened by start by its name instead of opening a new one, and
        // removes the object before releasing the name.
        QDBusConnection bus(QStringLiteral("fake-portal"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    // The exported connection relays this signal on the bus; call it in the portal's thread, as
    // systemModeFollowsTheDesktop does through invokeMethod.
    void announce(uint value) {
        Q_EMIT SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                              QDBusVariant(QVariant(value)));
    }

public Q_SLOTS:
    // Answers only the appearance group's colour-scheme key. The value goes back as a variant
    // holding another variant holding the uint, so a reader has to unwrap two levels; any other
    // key gets an empty string.
    QDBusVariant Read(const QString &group, const QString &key) {
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(scheme))));
        return QDBusVariant(QVariant(QString()));
    }

Q_SIGNALS:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

}  // namespace

// Every test function shares the notifier and colour-scheme singletons, so each test sets the mode
// it starts from before checking anything.
class TestThemeMode : public QObject {
    Q_OBJECT
    // The portal runs before anything asks for the colour scheme, as on a desktop.
    QThread portalThread_;
    // Declared after the thread, so it is destroyed first; by then cleanupTestCase has moved it
    // back to the main thread.
    FakePortal portal_;
    // Written only inside the blocking call in initTestCase, so the test thread reads it after
    // that call has returned; stays false without a session bus or when start fails.
    bool portalRunning_ = false;

private Q_SLOTS:
    void initTestCase() {
        // No session bus: the thread is never started, portalRunning_ stays false and
        // cleanupTestCase returns at once.
        if (!QDBusConnection::sessionBus().isConnected()) return;
        portalThread_.start();
        // The object moves to the running thread, and start then runs there through a blocking
        // queued call, so the connection and the export are made in the thread that serves Read.
        portal_.moveToThread(&portalThread_);
        QMetaObject::invokeMethod(
            &portal_, [this] { portalRunning_ = portal_.start(); }, Qt::BlockingQueuedConnection);
    }
    void cleanupTestCase() {
        if (!portalThread_.isRunning()) return;
        QMetaObject::invokeMethod(
            &portal_,
            [this] {
                portal_.stop();
                // moveToThread may only be called from the object's current thread, hence inside
                // the invoked call; moving back lets the member be destroyed on the main thread
                // after the portal thread ends.
                portal_.moveToThread(QCoreApplication::instance()->thread());
            },
            Qt::BlockingQueuedConnection);
        // Quit and wait only after the blocking call has returned, so the thread has stopped
        // before the test object and its members are destroyed.
        portalThread_.quit();
        portalThread_.wait();
    }

    void load_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<ThemeMode>("mode");
        QTest::newRow("absent") << QByteArray("{}") << ThemeMode::system;
        QTest::newRow("light") << QByteArray(R"({"theme_mode":"light"})") << ThemeMode::light;
        QTest::newRow("dark") << QByteArray(R"({"theme_mode":"dark"})") << ThemeMode::dark;
        QTest::newRow("system") << QByteArray(R"({"theme_mode":"system"})") << ThemeMode::system;
        // Only the exact lower-case texts light, dark and system are recognised; a different case,
        // an unknown word, a non-string value or a missing key all give system.
        QTest::newRow("other case") << QByteArray(R"({"theme_mode":"Dark"})") << ThemeMode::system;
        QTest::newRow("unknown text") << QByteArray(R"({"theme_mode":"sepia"})") << ThemeMode::system;
        QTest::newRow("not a text") << QByteArray(R"({"theme_mode":true})") << ThemeMode::system;
    }
    void load() {
        QFETCH(QByteArray, settings);
        QFETCH(ThemeMode, mode);
        testenv::TestEnv env(false);
        env.writeSupportFile(QStringLiteral("settings.json"), settings);
        // The store and the notifier keep what they read before, so both are reset after the file
        // is written and before the state is compared.
        SettingsStore::resetForTests();
        ThemeModeNotifier::instance().reloadForTests();
        QCOMPARE(ThemeModeNotifier::instance().state(), mode);
    }

    void storesTheModeAsText_data() {
        QTest::addColumn<int>("call");  // 0 setDark(false), 1 setDark(true), 2 setMode(system)
        QTest::addColumn<QString>("stored");
        QTest::addColumn<ThemeMode>("mode");
        // Checks that an explicit non-dark choice is written as light and is not folded into
        // system.
        QTest::newRow("setDark(false) is light, not system") << 0 << "light" << ThemeMode::light;
        QTest::newRow("setDark(true)") << 1 << "dark" << ThemeMode::dark;
        QTest::newRow("system") << 2 << "system" << ThemeMode::system;
    }
    void storesTheModeAsText() {
        QFETCH(int, call);
        QFETCH(QString, stored);
        QFETCH(ThemeMode, mode);
        testenv::TestEnv env(false);
        // Starts from a stored dark, so row 1 repeats the current mode and still has to be written
        // as dark.
        env.writeSupportFile(QStringLiteral("settings.json"), R"({"theme_mode":"dark"})");
        SettingsStore::resetForTests();
        ThemeModeNotifier &n = ThemeModeNotifier::instance();
        n.reloadForTests();
        if (call == 0)
            n.setDark(false);
        else if (call == 1)
            n.setDark(true);
        else
            n.setMode(ThemeMode::system);
        QCOMPARE(n.state(), mode);
        // The stored text is checked in the settings file itself, then read back through a fresh
        // store and notifier below.
        const QJsonObject file = QJsonDocument::fromJson(env.readSupportFile(QStringLiteral("settings.json"))).object();
        QCOMPARE(file.value(QStringLiteral("theme_mode")).toString(), stored);
        // What was stored is what the next start reads.
        SettingsStore::resetForTests();
        n.reloadForTests();
        QCOMPARE(n.state(), mode);
    }

    void changesAreAnnouncedAndApplied() {
        testenv::TestEnv env(false);
        ThemeModeNotifier &n = ThemeModeNotifier::instance();
        // Sets a known light mode first, since the notifier keeps its mode from earlier tests; the
        // applier built next reports light at once, without any signal.
        n.setDark(false);
        ThemeApplier applier;
        QCOMPARE(applier.applied(), Brightness::light);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0xF5F7FA));
        // Attached after the setup, so only the changes below are counted.
        QSignalSpy changed(&n, &ThemeModeNotifier::changed);
        n.setDark(true);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(applier.applied(), Brightness::dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0x0F172A));
        n.setDark(true);  // the same mode again: stored, not announced
        QCOMPARE(changed.size(), 1);
        // Puts the mode back to light for the tests that follow.
        n.setDark(false);
    }

    // With no stored value the app follows the desktop: here a portal on the session bus.
    void systemModeFollowsTheDesktop() {
        if (!portalRunning_) QSKIP("needs a D-Bus session without a desktop portal (scripts/with_session)");
        testenv::TestEnv env(false);
        ThemeModeNotifier &n = ThemeModeNotifier::instance();
        // System mode lets the desktop decide the brightness; each refresh below does a blocking
        // read over the bus, which Read answers with the value set just before it.
        n.setMode(ThemeMode::system);
        SystemColorScheme &scheme = SystemColorScheme::instance();

        portal_.scheme = 1;  // prefers dark
        scheme.refresh();
        QVERIFY(scheme.prefersDark());
        QCOMPARE(n.brightness(), Brightness::dark);
        ThemeApplier applier;
        QCOMPARE(applier.applied(), Brightness::dark);

        // The desktop announces a change: the app follows without asking.
        QSignalSpy changed(&scheme, &SystemColorScheme::changed);
        // Queued to the portal's thread so the signal leaves through the portal's own connection;
        // the spy's wait runs the event loop for up to 2 s while the bus delivers it.
        QMetaObject::invokeMethod(&portal_, [this] { portal_.announce(2); });
        QVERIFY(changed.wait(2000));
        QVERIFY(!scheme.prefersDark());
        QCOMPARE(applier.applied(), Brightness::light);

        // An explicit choice is not overridden by the desktop.
        n.setDark(true);
        portal_.scheme = 1;
        scheme.refresh();
        QCOMPARE(n.brightness(), Brightness::dark);
        QCOMPARE(applier.applied(), Brightness::dark);

        portal_.scheme = 0;  // no preference: light
        // Back to system with no desktop preference gives light, the brightness the later tests
        // find.
        n.setMode(ThemeMode::system);
        scheme.refresh();
        QCOMPARE(n.brightness(), Brightness::light);
    }

    // Only 1 counts as dark: 0, 2 and an out-of-range 7 all give false.
    void portalValues() {
        QVERIFY(SystemColorScheme::portalValueMeansDark(1));
        QVERIFY(!SystemColorScheme::portalValueMeansDark(0));
        QVERIFY(!SystemColorScheme::portalValueMeansDark(2));
        QVERIFY(!SystemColorScheme::portalValueMeansDark(7));
    }
};

MIREL_TEST_MAIN(TestThemeMode)
#include "tst_theme_mode.moc"
