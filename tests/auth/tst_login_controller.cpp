// The sign-in logic without widgets: the controller against the stand-in server, its timers fired
// by hand.
#include "app/router/app_router.h"
#include "data/config/app_config.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "features/auth/login_controller.h"
#include "login_fakes.h"
#include "standin/auth_state.h"
#include "test_env.h"
#include "test_main.h"
#include "utils/async.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;
using testenv::run;

namespace {

// A controller with hand-fired timers that records where it sends the user.
struct Fixture {
    // Shared with the controller through the deps, so the test keeps its own handle to inspect and
    // fire the timers the controller starts.
    std::shared_ptr<loginfake::ManualTimers> timers = std::make_shared<loginfake::ManualTimers>();
    // Counts calls of the navigation callback; signsIn expects it to stay 0 until the 500 ms timer
    // has been fired.
    int wentToMain = 0;
    // Each URL handed to the WeChat opener, in order; wechatAuthUrl expects exactly one on success
    // and none on failure.
    QList<QUrl> openedWeChat;
    // Held by pointer so a test can destroy the controller while a request is under way, as
    // leavingMidRequestStoresNothing does.
    std::unique_ptr<LoginController> controller;

    // The callbacks capture this, so a Fixture must stay where it was built. With start true the
    // controller starts at once, which in the password modes sends the first captcha request;
    // false leaves it unstarted.
    explicit Fixture(LoginType type = LoginType::withSwitch, bool start = true) {
        LoginDeps deps;
        deps.timers = timers;
        deps.goToMain = [this] { ++wentToMain; };
        deps.openWeChat = [this](const QUrl &url) { openedWeChat << url; };
        controller = std::make_unique<LoginController>(type, std::move(deps));
        if (start) controller->start();
    }
    LoginController &c() { return *controller; }
    // The start's captcha, answered.
    void settleCaptcha() { QTRY_VERIFY(!controller->isCaptchaLoading()); }
    // Ticks the agreement first; checks overrides it afterwards with setAgreed for the row that
    // tests the unticked box.
    void fill(const QString &user, const QString &password, const QString &code) {
        controller->setAgreed(true);
        controller->setUsername(user);
        controller->setPassword(password);
        controller->setCaptchaCode(code);
    }
};

// The code the server issued for this captcha id, read from its state so a test can type the right
// one; an unknown id gives an empty string.
QString captchaCodeOf(standin::Server &server, const QString &id) {
    return server.state<standin::AuthState>().captchas.value(id);
}

// A user already signed in before the test, so tests can show that a new sign-in replaces it
// instead of keeping it.
UserInfo someoneElse() {
    UserInfo u;
    u.userId = QStringLiteral("earlier-user");
    u.nickname = QStringLiteral("上一个账号");
    return u;
}

}  // namespace

class TestLoginController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function; the user singleton outlives each test, so it is emptied
    // here.
    void init() { UserNotifier::instance().clear(); }

    // The route's number gives the page its form: 1 WeChat alone, 3 the switch over the password
    // form, anything else the password form alone.
    void loginTypes_data() {
        QTest::addColumn<int>("routeNumber");
        QTest::addColumn<bool>("hasSwitch");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("loadsCaptcha");
        QTest::newRow("1: WeChat alone") << 1 << false << int(LoginMode::wechat) << false;
        QTest::newRow("2: password alone") << 2 << false << int(LoginMode::password) << true;
        QTest::newRow("3: switch over password") << 3 << true << int(LoginMode::password) << true;
        QTest::newRow("other: password alone") << 7 << false << int(LoginMode::password) << true;
        // -1 builds a login route with default arguments instead of Route::loginWith, and the last
        // check expects that route to print loginType 2.
        QTest::newRow("route default") << -1 << false << int(LoginMode::password) << true;
    }
    void loginTypes() {
        QFETCH(int, routeNumber);
        QFETCH(bool, hasSwitch);
        QFETCH(int, mode);
        QFETCH(bool, loadsCaptcha);
        testenv::TestEnv env;
        const Route route = routeNumber < 0 ? Route{RouteName::login, {}} : Route::loginWith(routeNumber);
        Fixture f(route.login.loginType);
        QCOMPARE(f.c().hasModeSwitch(), hasSwitch);
        QCOMPARE(int(f.c().mode()), mode);
        // The captcha request starts at once or never.
        QCOMPARE(f.c().isCaptchaLoading(), loadsCaptcha);
        f.settleCaptcha();
        // Counted after settling, so a started request has reached the server; the WeChat-only
        // form must have sent none.
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/auth/captcha")).size(), loadsCaptcha ? 1 : 0);
        // The defaults of every form: agreement unticked, automatic sign-in ticked.
        QVERIFY(!f.c().agreed());
        QVERIFY(f.c().autoLogin());
        QCOMPARE(route.login.toString(), QStringLiteral("LoginRouteArgs{key: null, loginType: %1}")
                                             .arg(routeNumber < 0 ? 2 : toInt(loginTypeFromInt(routeNumber))));
    }

    void savedAccountPrefills_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("account") << "demo";
        // An empty stored account prefills an empty user name.
        QTest::newRow("empty") << "";
    }
    void savedAccountPrefills() {
        QFETCH(QString, stored);
        testenv::TestEnv env;
        SettingsStore::setString(QStringLiteral("login_account"), stored);
        Fixture f;
        QCOMPARE(f.c().username(), stored);
    }

    // Three captcha requests at most at the start, one retry timer of 2 s between them; a tap
    // on the box tries once more.
    void captchaRetriesThreeTimes() {
        testenv::TestEnv env;
        // Every captcha request is answered with 500 for the whole test.
        env.server().script("GET", QStringLiteral("/api/auth/captcha"),
                            standin::Reply::error(500, QStringLiteral("down")));
        Fixture f;
        // Trace: request 1 fails and one 2000 ms timer waits; firing it sends request 2, which
        // fails and starts a second timer; firing that sends request 3, after which no timer is
        // started.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            f.settleCaptcha();
            QCOMPARE(env.server().requestsTo(QStringLiteral("/api/auth/captcha")).size(), attempt);
            if (attempt < 3) {
                QCOMPARE(f.timers->live().size(), size_t(1));
                QCOMPARE(f.timers->live().front()->delay, 2000ms);
                QVERIFY(f.timers->fireNext());
            }
        }
        // After three attempts there is nothing left to fire and no image.
        QVERIFY(f.timers->live().empty());
        QVERIFY(f.c().captchaImage().isEmpty());
        QVERIFY(!f.c().error());  // a missing captcha is shown in the box, not the banner
        // A reload asked for by hand is not bound by the three-attempt limit and sends a fourth
        // request.
        f.c().reloadCaptcha();
        f.settleCaptcha();
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/auth/captcha")).size(), 4);
    }

    // A failed reload after a success keeps the earlier captcha id, and the sign-in sends it.
    void failedReloadKeepsTheCaptchaId() {
        testenv::TestEnv env;
        Fixture f;
        f.settleCaptcha();
        const QString id = f.c().captchaId();
        QVERIFY(!id.isEmpty());
        env.server().script("GET", QStringLiteral("/api/auth/captcha"),
                            standin::Reply::error(500, QStringLiteral("down")));
        // Choosing the password mode again reloads the captcha even though it is already shown;
        // under the script above this reload fails.
        f.c().selectMode(LoginMode::password);
        f.settleCaptcha();
        QCOMPARE(f.c().captchaId(), id);
        QVERIFY(f.c().captchaImage().isEmpty());
        // The typed code is arbitrary here; the only check is that the kept id appears in the
        // login request body.
        f.fill(QStringLiteral("demo"), QStringLiteral("demo123"), QStringLiteral("x"));
        run(f.c().onPasswordLogin());
        QVERIFY(env.server().requestsTo(QStringLiteral("/api/auth/login")).value(0).body.contains(id.toUtf8()));
    }

    // What the form refuses before anything is sent, in the order the checks run.
    void checks_data() {
        QTest::addColumn<bool>("agree");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("dropCaptcha");
        QTest::addColumn<QString>("error");
        QTest::newRow("not agreed") << false << "demo"
                                    << "demo123"
                                    << "x" << false << "请先同意用户协议与隐私政策";
        QTest::newRow("blank user") << true << "   "
                                    << "demo123"
                                    << "x" << false << "请输入用户名";
        QTest::newRow("no password") << true << "demo"
                                     << ""
                                     << "x" << false << "请输入密码";
        // dropCaptcha makes the first captcha request fail and no retry timer is fired, so no id
        // is known when the button is pressed.
        QTest::newRow("no captcha id") << true << "demo"
                                       << "demo123"
                                       << "x" << true << "验证码加载失败，请点击验证码图片刷新";
        QTest::newRow("blank code") << true << "demo"
                                    << "demo123"
                                    << "  " << false << "请输入验证码";
    }
    void checks() {
        QFETCH(bool, agree);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(bool, dropCaptcha);
        QFETCH(QString, error);
        testenv::TestEnv env;
        if (dropCaptcha)
            env.server().script("GET", QStringLiteral("/api/auth/captcha"),
                                standin::Reply::error(500, QStringLiteral("down")));
        Fixture f;
        f.settleCaptcha();
        f.fill(user, password, code);
        // Overrides the true that fill sets, for the not-agreed row.
        f.c().setAgreed(agree);
        run(f.c().onPasswordLogin());
        // Each row breaks only its own field, so the message shows which check refused; loading is
        // off again and no request has reached the login path.
        QCOMPARE(f.c().error().value_or(QString()), error);
        QVERIFY(!f.c().isLoading());
        QVERIFY(env.server().requestsTo(QStringLiteral("/api/auth/login")).isEmpty());
    }

    // The whole password road against the stand-in: a wrong password, then the right one; the
    // home layout comes only when the navigation timer fires.
    void signsIn() {
        testenv::TestEnv env;
        // Set before the fixture, so the successful sign-in must replace this user with the
        // server's.
        UserNotifier::instance().setUser(someoneElse());
        Fixture f;
        QSignalSpy messages(&f.c(), &LoginController::message);
        f.settleCaptcha();
        // The name is typed with spaces around it; the request body and the stored account later
        // show it trimmed to demo.
        f.fill(QStringLiteral(" demo "), QStringLiteral("wrong"), captchaCodeOf(env.server(), f.c().captchaId()));
        run(f.c().onPasswordLogin());
        // The refusal's own text: the stand-in names what was wrong.
        QCOMPARE(f.c().error().value_or(QString()), QStringLiteral("用户名或密码错误"));
        // A refusal empties the typed code and loads a fresh captcha, the second request counted
        // below; the next attempt has to use the code for the new id.
        QVERIFY(f.c().captchaCode().isEmpty());
        QVERIFY(!DioClient::instance().token());  // a refused answer leaves no token
        QVERIFY(!f.c().isLoading());
        f.settleCaptcha();
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/auth/captcha")).size(), 2);

        f.c().setPassword(QStringLiteral("demo123"));
        f.c().setCaptchaCode(captchaCodeOf(env.server(), f.c().captchaId()));
        // Unticked before the successful attempt; the stored setting is checked below.
        f.c().setAutoLogin(false);
        run(f.c().onPasswordLogin());
        QVERIFY(!f.c().error());
        // Loading stays on and one success message is sent; navigation waits for a single 500 ms
        // timer, so wentToMain stays 0 until that timer is fired.
        QVERIFY(f.c().isLoading());  // until the page goes
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(), QStringLiteral("登录成功，正在跳转..."));
        QCOMPARE(f.wentToMain, 0);
        QCOMPARE(f.timers->live().size(), size_t(1));
        QCOMPARE(f.timers->live().front()->delay, 500ms);
        QVERIFY(f.timers->fireNext());
        QCOMPARE(f.wentToMain, 1);
        // The account is stored trimmed.
        QCOMPARE(SettingsStore::getString(QStringLiteral("login_account")).value_or(QString()), QStringLiteral("demo"));
        // Unticking the box is stored, so the next start does not sign in by itself.
        QCOMPARE(SettingsStore::getBool(QStringLiteral("auto_login"), true), false);
        // User 10001 comes from the server's answer, replacing the earlier user set above.
        QCOMPARE(UserNotifier::instance().state()->userId, QStringLiteral("10001"));
        QVERIFY(DioClient::instance().token().has_value());
        // The login answer names no e-mail: the user state read after it does.
        QCOMPARE(UserNotifier::instance().state()->email, QStringLiteral("demo@mirel.example"));
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/user/state")).size(), 1);
        // The password travelled as typed and was never logged.
        const QByteArray body = env.server().requestsTo(QStringLiteral("/api/auth/login")).last().body;
        QVERIFY(body.contains("\"username\":\"demo\""));
        // Searches every log line of the run for the password text; none may contain it.
        QVERIFY(env.logLines().filter(QStringLiteral("demo123")).isEmpty());
    }

    // An answer without a user leaves none: never the account signed in before.
    void signInWithoutUserReplacesTheLastOne_data() {
        QTest::addColumn<QByteArray>("answer");
        // Two answer shapes the controller takes as success: the token under data with code 200,
        // or at the top level with code 0. Neither names a user.
        QTest::newRow("code 200, data.token") << QByteArray(R"({"code":200,"data":{"token":"T1"}})");
        QTest::newRow("code 0 with a token") << QByteArray(R"({"code":0,"token":"T2"})");
    }
    void signInWithoutUserReplacesTheLastOne() {
        QFETCH(QByteArray, answer);
        testenv::TestEnv env;
        UserNotifier::instance().setUser(someoneElse());
        env.server().script("POST", QStringLiteral("/api/auth/login"), standin::Reply::raw(answer));
        // Nor does the user state give one.
        env.server().script("GET", QStringLiteral("/api/user/state"),
                            standin::Reply::error(503, QStringLiteral("维护中")));
        Fixture f;
        f.settleCaptcha();
        f.fill(QStringLiteral("demo"), QStringLiteral("x"), QStringLiteral("ABCD"));
        run(f.c().onPasswordLogin());
        QVERIFY(!f.c().error());
        // No user and no user id afterwards, so the earlier account is cleared; the token is still
        // kept and navigation still follows the timer.
        QVERIFY(!UserNotifier::instance().state());
        QVERIFY(!DioClient::instance().userId());
        QVERIFY(DioClient::instance().token().has_value());
        QVERIFY(f.timers->fireNext());
        QCOMPARE(f.wentToMain, 1);
    }

    void serverMessagesAreShown_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("message") << 400 << QByteArray(R"({"message":"验证码错误"})") << "验证码错误";
        QTest::newRow("error key") << 403 << QByteArray(R"({"error":"账号已冻结"})") << "账号已冻结";
        // A body that is not JSON falls back to the network-failure text, whatever the status.
        QTest::newRow("not json") << 502 << QByteArray("bad gateway") << "登录失败，请检查网络连接";
    }
    void serverMessagesAreShown() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        testenv::TestEnv env;
        env.server().script("POST", QStringLiteral("/api/auth/login"),
                            standin::Reply::raw(body, "application/json", status));
        Fixture f;
        f.settleCaptcha();
        f.fill(QStringLiteral("demo"), QStringLiteral("x"), QStringLiteral("ABCD"));
        run(f.c().onPasswordLogin());
        QCOMPARE(f.c().error().value_or(QString()), error);
        QVERIFY(!f.c().isLoading());
        // The typed code is emptied after every refusal, as after a wrong password.
        QVERIFY(f.c().captchaCode().isEmpty());
    }

    // Leaving the page while the sign-in request is under way: the request is aborted, nothing
    // resumes on the gone controller and the late answer stores no token.
    void leavingMidRequestStoresNothing() {
        testenv::TestEnv env;
        Fixture f;
        f.settleCaptcha();
        // The reply is held back 300 ms, which leaves time to destroy the controller before it
        // arrives.
        env.server().script("POST", QStringLiteral("/api/auth/login"),
                            standin::Reply::raw(R"({"success":true,"token":"late-token"})").after(300));
        f.fill(QStringLiteral("demo"), QStringLiteral("x"), QStringLiteral("ABCD"));
        // The sign-in is left running here; loading is on right after it, so the request is still
        // pending.
        detach(f.c().onPasswordLogin());
        QVERIFY(f.c().isLoading());
        // Waits until the server has received the request, so the reset below happens mid-request.
        QTRY_COMPARE(env.server().requestsTo(QStringLiteral("/api/auth/login")).size(), 1);
        // Destroying the controller ends the request; the test then waits for the API's error log
        // line, which shows the request ended with an error and not with the late success.
        f.controller.reset();
        QTRY_VERIFY(!env.logLines().filter(QStringLiteral("[ERROR] [AuthApi] login error")).isEmpty());
        // The late token was never stored and nothing navigated.
        QVERIFY(!DioClient::instance().token());
        QCOMPARE(f.wentToMain, 0);
    }

    // Without a server address the banner says so, wherever the first request fails.
    void noServerIsShownInTheBanner() {
        testenv::TestEnv env(false);
        // With the environment built with false, the first captcha request already fails, so the
        // banner shows the no-server text before any button is pressed.
        Fixture f;
        f.settleCaptcha();
        QCOMPARE(f.c().error().value_or(QString()), AppConfig::noServerMessage());
        f.fill(QStringLiteral("demo"), QStringLiteral("x"), QStringLiteral("ABCD"));
        run(f.c().onPasswordLogin());
        QCOMPARE(f.c().error().value_or(QString()), AppConfig::noServerMessage());
        f.c().selectMode(LoginMode::wechat);
        // The WeChat start gives the same text as the password attempt, and no WeChat page is
        // opened.
        run(f.c().startWeChatLogin());
        QCOMPARE(f.c().error().value_or(QString()), AppConfig::noServerMessage());
        QVERIFY(f.openedWeChat.isEmpty());
    }

    void wechatResults_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("error");
        // The nickname arrives percent-encoded and must be decoded into both username and
        // nickname, as the later checks compare.
        QTest::newRow("success with user")
            << "status=success&token=wx-tok&refreshToken=wx-ref&userId=42&nickname=%E5%B0%8F%E6%98%8E" << true << "42"
            << "";
        QTest::newRow("success without user") << "status=success&token=wx-tok" << true << ""
                                              << "";
        // An empty token counts as failure with the generic WeChat text; a fail status shows the
        // decoded msg parameter instead. Neither failure starts a navigation timer.
        QTest::newRow("empty token") << "status=success&token=" << false << ""
                                     << "微信登录失败，请重试";
        QTest::newRow("failure message") << "status=fail&msg=%E4%BA%8C%E7%BB%B4%E7%A0%81%E5%B7%B2%E8%BF%87%E6%9C%9F"
                                         << false << ""
                                         << "二维码已过期";
    }
    void wechatResults() {
        QFETCH(QString, query);
        QFETCH(bool, signedIn);
        QFETCH(QString, userId);
        QFETCH(QString, error);
        testenv::TestEnv env;
        // A session of an earlier user, with both a token and a refresh token, so the test can
        // show that a WeChat sign-in drops the old refresh token.
        run(DioClient::instance().setToken(QStringLiteral("old"), QStringLiteral("earlier-users-refresh")));
        UserNotifier::instance().setUser(someoneElse());
        // The user state cannot be read: the result's own user stands.
        env.server().script("GET", QStringLiteral("/api/user/state"),
                            standin::Reply::error(503, QStringLiteral("维护中")));
        Fixture f(LoginType::weChatOnly);
        run(f.c().handleWeChatResult(
            QUrl(env.server().baseUrl().toString() + QStringLiteral("/auth/wechat/result?") + query)));
        if (!signedIn) {
            QCOMPARE(f.c().error().value_or(QString()), error);
            QVERIFY(f.timers->live().empty());
            return;
        }
        QCOMPARE(DioClient::instance().token().value_or(QString()), QStringLiteral("wx-tok"));
        // No refresh token of the earlier session survives a new sign-in.
        QVERIFY(DioClient::instance().refreshToken().value_or(QString()) != QStringLiteral("earlier-users-refresh"));
        // A WeChat sign-in leaves automatic sign-in on.
        QVERIFY(SettingsStore::getBool(QStringLiteral("auto_login")));
        QCOMPARE(f.c().wechatStatus().value_or(QString()), QStringLiteral("登录成功！"));
        // The user is replaced: the earlier account never stays.
        QCOMPARE(UserNotifier::instance().state().has_value(), !userId.isEmpty());
        if (!userId.isEmpty()) {
            QCOMPARE(UserNotifier::instance().state()->username, QStringLiteral("小明"));
            QCOMPARE(UserNotifier::instance().state()->nickname, QStringLiteral("小明"));
        }
        // Only the password road stores the typed account; WeChat stores none.
        QVERIFY(!SettingsStore::getString(QStringLiteral("login_account")));
        QVERIFY(f.timers->fireNext());
        QCOMPARE(f.wentToMain, 1);
        // The new token is never written to the log.
        QVERIFY(env.logLines().filter(QStringLiteral("wx-tok")).isEmpty());
    }

    // Every sign-in reads the user state as the automatic sign-in does, so each road gives the
    // same user, e-mail and user name included; a 401 to it ends the session before the home
    // layout opens.
    void everySignInReadsTheUserState_data() {
        QTest::addColumn<bool>("wechat");
        QTest::addColumn<bool>("tokenKnown");  // false: the stand-in answers the user state with 401
        QTest::newRow("password") << false << true;
        QTest::newRow("WeChat") << true << true;
        QTest::newRow("password, token refused") << false << false;
        QTest::newRow("WeChat, token refused") << true << false;
    }
    void everySignInReadsTheUserState() {
        QFETCH(bool, wechat);
        QFETCH(bool, tokenKnown);
        testenv::TestEnv env;
        // Either a token the server really issued for user 10001 or one it does not know, which
        // its user-state read answers with 401.
        const QString token = tokenKnown ? env.server().state<standin::AuthState>().issue(QStringLiteral("10001")).token
                                         : QStringLiteral("forged-token");
        Fixture f(wechat ? LoginType::weChatOnly : LoginType::withSwitch);
        if (wechat) {
            run(f.c().handleWeChatResult(QUrl(env.server().baseUrl().toString() +
                                              QStringLiteral("/auth/wechat/result?status=success&token=") + token +
                                              QStringLiteral("&userId=10001&nickname=wx"))));
        } else {
            env.server().script(
                "POST", QStringLiteral("/api/auth/login"),
                standin::Reply::raw(QStringLiteral(R"({"code":200,"data":{"token":"%1","userInfo":{"id":10001}}})")
                                        .arg(token)
                                        .toUtf8()));
            f.settleCaptcha();
            f.fill(QStringLiteral("demo"), QStringLiteral("x"), QStringLiteral("ABCD"));
            run(f.c().onPasswordLogin());
        }
        // Both roads read the user state exactly once after signing in.
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/user/state")).size(), 1);
        if (!tokenKnown) {
            QCOMPARE(f.c().error().value_or(QString()),
                     wechat ? QStringLiteral("微信登录失败，请重试") : QStringLiteral("登录失败，请检查网络连接"));
            QVERIFY(!DioClient::instance().token());
            QVERIFY(!UserNotifier::instance().state());
            // Fires every pending timer, captcha retries included, until none is left; none of
            // them may navigate.
            while (f.timers->fireNext()) {
            }
            QCOMPARE(f.wentToMain, 0);
            return;
        }
        QVERIFY(!f.c().error());
        QVERIFY(UserNotifier::instance().state());
        QCOMPARE(UserNotifier::instance().state()->userId, QStringLiteral("10001"));
        QCOMPARE(UserNotifier::instance().state()->email, QStringLiteral("demo@mirel.example"));
        QCOMPARE(UserNotifier::instance().state()->username, QStringLiteral("demo"));
        QVERIFY(f.timers->fireNext());
        QCOMPARE(f.wentToMain, 1);
    }

    void wechatAuthUrl_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("opened");
        // The JSON escapes its slashes with backslashes, which parse to the plain URL in the
        // opened column.
        QTest::newRow("authUrl") << 200 << QByteArray("{\"authUrl\":\"https:\\/\\/open.example.com\\/qr?x=1\"}") << ""
                                 << "https://open.example.com/qr?x=1";
        QTest::newRow("no authUrl, message")
            << 200 << QByteArray(R"({"code":500,"message":"微信服务不可用"})") << "微信服务不可用"
            << "";
        QTest::newRow("no authUrl") << 200 << QByteArray(R"({"code":500})") << "获取微信授权链接失败"
                                    << "";
        QTest::newRow("empty authUrl") << 200 << QByteArray(R"({"authUrl":""})") << "获取微信授权链接失败"
                                       << "";
        QTest::newRow("http error with message") << 503 << QByteArray(R"({"message":"稍后再试"})") << "稍后再试"
                                                 << "";
        // A refusing code outweighs an authUrl in the same answer: the message is shown and
        // nothing is opened.
        QTest::newRow("authUrl beside a refusing code")
            << 200
            << QByteArray(
                   "{\"code\":500,\"message\":\"微信服务不可用\",\"authUrl\":\"https:\\/\\/open.example.com\\/qr\"}")
            << "微信服务不可用"
            << "";
        // A page that is not JSON, an authUrl that is not a string, an empty one and a missing one
        // all end in the generic text.
        QTest::newRow("a gateway's page") << 200 << QByteArray("<html>502</html>") << "获取微信授权链接失败"
                                          << "";
        QTest::newRow("authUrl not a string") << 200 << QByteArray(R"({"authUrl":5})") << "获取微信授权链接失败"
                                              << "";
    }
    void wechatAuthUrl() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(QString, opened);
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/auth/wechat/getAuthUrl"),
                            standin::Reply::raw(body, "application/json", status));
        Fixture f(LoginType::weChatOnly);
        f.c().setAgreed(true);
        run(f.c().startWeChatLogin());
        QCOMPARE(f.c().error().value_or(QString()), error);
        // Loading is off after every outcome; on failure the status still shows the fetching text,
        // on success the opening text.
        QVERIFY(!f.c().isWeChatLoading());
        if (opened.isEmpty()) {
            QVERIFY(f.openedWeChat.isEmpty());
            QCOMPARE(f.c().wechatStatus().value_or(QString()), QStringLiteral("正在获取微信授权链接..."));
        } else {
            QCOMPARE(f.openedWeChat, QList<QUrl>{QUrl(opened)});
            QCOMPARE(f.c().wechatStatus().value_or(QString()), QStringLiteral("正在打开微信登录..."));
        }
    }

    // The mode switch clears the banner and the WeChat status; the password form loads a captcha
    // each time it is chosen, also when it is already shown.
    void modeSwitch() {
        testenv::TestEnv env;
        Fixture f;
        f.settleCaptcha();
        // Not agreed, so the WeChat start is refused with an error in the banner.
        run(f.c().startWeChatLogin());  // not agreed: refused
        QVERIFY(f.c().error());
        f.c().selectMode(LoginMode::wechat);
        // Switching mode clears that error; the WeChat form sends no captcha request, so the count
        // stays 1.
        QVERIFY(!f.c().error());
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/auth/captcha")).size(), 1);
        f.c().selectMode(LoginMode::password);
        f.settleCaptcha();
        // Choosing the password form while it is already shown still loads a captcha: 1 at start
        // plus 2 here makes 3.
        f.c().selectMode(LoginMode::password);
        f.settleCaptcha();
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/auth/captcha")).size(), 3);
    }
};

MIREL_TEST_MAIN(TestLoginController)
#include "tst_login_controller.moc"
