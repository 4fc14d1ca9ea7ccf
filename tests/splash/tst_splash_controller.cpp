#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/network/token_store.h"
#include "data/providers/user_notifier.h"
#include "features/splash/splash_controller.h"
#include "standin/auth_state.h"
#include "test_env.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;
using testenv::run;

class TestSplashController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and every data row, so the timing statics are reset each
    // time. leavingBeforeTheDelayNavigatesNowhere raises startDelay again after this reset.
    void init() {
        SplashController::startDelay = 20ms;
        // Both limits are 300ms, below the 450ms delay put on "late" replies, so the late rows
        // take the timeout path instead of succeeding.
        SplashController::refreshLimit = 300ms;
        SplashController::userStateLimit = 300ms;
    }

    // auto-login × refresh token × refresh answer × user state → where it goes and what stays.
    void automaticSignIn_data() {
        QTest::addColumn<bool>("autoLogin");
        QTest::addColumn<QString>("refresh");
        // "real" scripts nothing, so the server's default handler answers. In the "refresh
        // refused" row the rejection comes from the token value "stale-refresh", not from any
        // scripting.
        QTest::addColumn<QString>("refreshAnswer");  // "real", "hang", "late"
        QTest::addColumn<QString>("userAnswer");     // "real", "noid", "nouser", "hang", "late"
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("sessionKept");
        QTest::addColumn<QString>("logLine");
        // With auto-login off the splash goes to login without touching the session, so the token
        // stays and no log line is expected.
        QTest::newRow("no auto-login keeps token") << false << "demo-refresh"
                                                   << "real"
                                                   << "real"
                                                   << "login" << true << "";
        QTest::newRow("no refresh token") << true << ""
                                          << "real"
                                          << "real"
                                          << "login" << true << "";
        QTest::newRow("refresh and user ok") << true << "demo-refresh"
                                             << "real"
                                             << "real"
                                             << "main" << true << "[INFO] [Splash] user state valid, entering main";
        QTest::newRow("refresh refused") << true << "stale-refresh"
                                         << "real"
                                         << "real"
                                         << "login" << false
                                         << "[WARN] [Splash] auto-login UC refresh failed (token invalid)";
        QTest::newRow("refresh silent") << true << "demo-refresh"
                                        << "hang"
                                        << "real"
                                        << "login" << false << "[WARN] [Splash] auto-login UC refresh timeout (10s)";
        // A reply that never arrives and one that arrives after the limit are expected to log the
        // same timeout line.
        QTest::newRow("refresh late") << true << "demo-refresh"
                                      << "late"
                                      << "real"
                                      << "login" << false << "[WARN] [Splash] auto-login UC refresh timeout (10s)";
        // An empty userId string produces the WARN "invalid" path.
        QTest::newRow("user without id") << true << "demo-refresh"
                                         << "real"
                                         << "noid"
                                         << "login" << false
                                         << "[WARN] [Splash] user state invalid (empty userId), going to login";
        // A reply with no userId key at all is expected on the ERROR "fetch failed" path, like a
        // silent or late reply.
        QTest::newRow("user state that names no user")
            << true << "demo-refresh"
            << "real"
            << "nouser"
            << "login" << false << "[ERROR] [Splash] fetchUserState failed, going to login";
        QTest::newRow("user silent") << true << "demo-refresh"
                                     << "real"
                                     << "hang"
                                     << "login" << false << "[ERROR] [Splash] fetchUserState failed, going to login";
        QTest::newRow("user late") << true << "demo-refresh"
                                   << "real"
                                   << "late"
                                   << "login" << false << "[ERROR] [Splash] fetchUserState failed, going to login";
    }
    void automaticSignIn() {
        QFETCH(bool, autoLogin);
        QFETCH(QString, refresh);
        QFETCH(QString, refreshAnswer);
        QFETCH(QString, userAnswer);
        QFETCH(QString, route);
        QFETCH(bool, sessionKept);
        QFETCH(QString, logLine);
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("auto_login"), autoLogin);
        // An empty refresh column becomes nullopt, so only the access token is stored and the "no
        // refresh token" row has nothing to refresh with.
        run(TokenStore::write(QStringLiteral("stored-token"),
                              refresh.isEmpty() ? std::nullopt : std::optional<QString>(refresh)));
        TokenStore::resetForTests();
        if (refreshAnswer == QLatin1String("hang"))
            env.server().script("POST", QStringLiteral("/api/auth/refresh"), standin::Reply::hang());
        // A late refresh does carry a new token, which lets the later checks prove that it is
        // ignored.
        if (refreshAnswer == QLatin1String("late"))
            env.server().script(
                "POST", QStringLiteral("/api/auth/refresh"),
                standin::Reply::envelope(QJsonObject{{QStringLiteral("token"), QStringLiteral("late-token")}})
                    .after(450));
        if (userAnswer == QLatin1String("noid"))
            env.server().script("GET", QStringLiteral("/api/user/state"),
                                standin::Reply::json(QJsonObject{{QStringLiteral("userId"), QStringLiteral("")},
                                                                 {QStringLiteral("nickname"), QStringLiteral("x")}}));
        if (userAnswer == QLatin1String("nouser"))
            env.server().script("GET", QStringLiteral("/api/user/state"),
                                standin::Reply::json(QJsonObject{{QStringLiteral("nickname"), QStringLiteral("x")}}));
        if (userAnswer == QLatin1String("hang"))
            env.server().script("GET", QStringLiteral("/api/user/state"), standin::Reply::hang());
        if (userAnswer == QLatin1String("late"))
            env.server().script(
                "GET", QStringLiteral("/api/user/state"),
                standin::Reply::json(QJsonObject{{QStringLiteral("userId"), QStringLiteral("10001")}}).after(450));

        // The notifier and the controller share the DioClient singleton, so the user id the
        // controller fetches can be read back from both.
        UserNotifier users(DioClient::instance());
        SplashController splash(DioClient::instance(), users);
        QSignalSpy login(&splash, &SplashController::goLogin);
        QSignalSpy main(&splash, &SplashController::goMain);
        run(splash.init());
        // Exactly one of the two signals must fire, once.
        QCOMPARE(login.count(), route == QLatin1String("login") ? 1 : 0);
        QCOMPARE(main.count(), route == QLatin1String("main") ? 1 : 0);
        // Every row that ends at login must leave the client in withSwitch login mode.
        if (route == QLatin1String("login")) QCOMPARE(DioClient::instance().loginType, LoginType::withSwitch);
        // Late answers must change nothing once they have gone out and been handled.
        QTRY_COMPARE_WITH_TIMEOUT(env.server().delayedReplies(), 0, 10000);
        // Posted events are flushed so that handlers queued by the late replies run before the
        // token and user checks.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const bool hasToken = DioClient::instance().token().has_value();
        QCOMPARE(hasToken, sessionKept);
        // The stored copy is checked as well as the in-memory one, so failed rows must have
        // cleared both.
        QCOMPARE(run(TokenStore::read()).has_value(), sessionKept);
        if (route == QLatin1String("main")) {
            QCOMPARE(users.state()->userId, QStringLiteral("10001"));
            QCOMPARE(DioClient::instance().userId().value_or(QString()), QStringLiteral("10001"));
        } else {
            // Login paths may leave no state at all or, as in the "noid" row, a state whose userId
            // is empty.
            QVERIFY(!users.state() || users.state()->userId.isEmpty());
            QVERIFY(!DioClient::instance().userId());
        }
        if (!logLine.isEmpty())
            QVERIFY2(!env.logLines().filter(logLine).isEmpty(), qPrintable(env.logLines().join(QLatin1Char('\n'))));
    }

    // The task from init is kept alive while its controller is deleted. Waiting 200ms passes the
    // 100ms delay, after which nothing may fire and no request may reach the server.
    void leavingBeforeTheDelayNavigatesNowhere() {
        testenv::TestEnv env;
        SplashController::startDelay = 100ms;
        UserNotifier users(DioClient::instance());
        auto *splash = new SplashController(DioClient::instance(), users);
        QSignalSpy login(splash, &SplashController::goLogin);
        auto task = splash->init();
        delete splash;
        QTest::qWait(200);
        QCOMPARE(login.count(), 0);
        QVERIFY(env.server().requests().isEmpty());
    }
};

MIREL_TEST_MAIN(TestSplashController)
#include "tst_splash_controller.moc"
