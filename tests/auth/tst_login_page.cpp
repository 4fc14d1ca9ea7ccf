#include "app/router/app_router.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/app_button.h"
#include "design/widgets/app_input.h"
#include "features/auth/login_page.h"
#include "screenshot.h"
#include "standin/auth_state.h"
#include "test_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QtTest>

using namespace std::chrono_literals;
using testenv::run;

namespace {

// A router whose pages are plain markers, to see where the login page sends the user.
struct Harness {
    QStackedWidget host;
    QList<Route> built;
    AppRouter router{&host, [this](const Route &r) {
                         built << r;
                         auto *w = new QWidget;
                         w->setObjectName(r.name == RouteName::mainLayout ? QStringLiteral("main") : QStringLiteral("other"));
                         return w;
                     }};
    Harness() { router.replaceAll(Route::loginWith(3)); }
};

QString captchaCodeOf(standin::Server &server, const QString &id) { return server.state<standin::AuthState>().captchas.value(id); }

}  // namespace

class TestLoginPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        LoginPage::captchaRetryDelay = 30ms;
        LoginPage::navigateDelay = 10ms;
        LoginPage::messageBarTime = 50ms;
        UserNotifier::instance().clear();
    }

    void loginTypes_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("hasSwitch");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("captchaRequests");
        QTest::newRow("1: WeChat alone") << 1 << false << int(LoginMode::wechat) << 0;
        QTest::newRow("2: password alone") << 2 << false << int(LoginMode::password) << 1;
        QTest::newRow("3: switch over password") << 3 << true << int(LoginMode::password) << 1;
    }
    void loginTypes() {
        QFETCH(int, type);
        QFETCH(bool, hasSwitch);
        QFETCH(int, mode);
        QFETCH(int, captchaRequests);
        testenv::TestEnv env;
        Harness h;
        LoginPage page(type, h.router);
        QCOMPARE(page.modeSwitch() != nullptr, hasSwitch);
        QCOMPARE(int(page.mode()), mode);
        QTest::qWait(80);
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/auth/captcha")).size(), captchaRequests);
        QVERIFY(!page.agreed());
        QVERIFY(!page.loginButton()->isActive());
    }

    void savedAccountPrefills() {
        testenv::TestEnv env;
        SettingsStore::setString(QStringLiteral("login_account"), QStringLiteral("demo"));
        Harness h;
        LoginPage page(3, h.router);
        QCOMPARE(page.usernameInput()->text(), QStringLiteral("demo"));
    }

    void captchaRetriesThreeTimes() {
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/auth/captcha"), standin::Reply::error(500, QStringLiteral("down")));
        Harness h;
        LoginPage page(3, h.router);
        QTest::qWait(300);
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/auth/captcha")).size(), 3);
        QCOMPARE(page.captchaBox()->shows(), CaptchaBox::Shows::loadText);
        // A tap tries once more.
        QTest::mouseClick(page.captchaBox(), Qt::LeftButton);
        QTRY_COMPARE(env.server().requestsTo(QStringLiteral("/api/auth/captcha")).size(), 4);
    }

    // What the form refuses before anything is sent, in the order the checks run.
    void checks_data() {
        QTest::addColumn<bool>("agree");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("dropCaptcha");
        QTest::addColumn<QString>("error");
        QTest::newRow("not agreed") << false << "demo" << "demo123" << "x" << false << "请先同意用户协议与隐私政策";
        QTest::newRow("blank user") << true << "   " << "demo123" << "x" << false << "请输入用户名";
        QTest::newRow("no password") << true << "demo" << "" << "x" << false << "请输入密码";
        QTest::newRow("no captcha id") << true << "demo" << "demo123" << "x" << true << "验证码加载失败，请点击验证码图片刷新";
        QTest::newRow("blank code") << true << "demo" << "demo123" << "  " << false << "请输入验证码";
    }
    void checks() {
        QFETCH(bool, agree);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(bool, dropCaptcha);
        QFETCH(QString, error);
        testenv::TestEnv env;
        if (dropCaptcha) env.server().script("GET", QStringLiteral("/api/auth/captcha"), standin::Reply::error(500, QStringLiteral("down")));
        Harness h;
        LoginPage page(3, h.router);
        QTRY_VERIFY(!page.isCaptchaLoading());
        page.agreementBox()->setChecked(agree);
        page.usernameInput()->setText(user);
        page.passwordInput()->setText(password);
        page.captchaInput()->setText(code);
        run(page.onPasswordLogin());
        QCOMPARE(page.error().value_or(QString()), error);
        QVERIFY(env.server().requestsTo(QStringLiteral("/api/auth/login")).isEmpty());
        QVERIFY(page.errorBanner()->isVisibleTo(&page));
    }

    void agreementGatesTheButton() {
        testenv::TestEnv env;
        Harness h;
        LoginPage page(3, h.router);
        QVERIFY(!page.loginButton()->isActive());
        page.agreementBox()->click();
        QVERIFY(page.agreed());
        QVERIFY(page.loginButton()->isActive());
        QVERIFY(page.wechatButton()->isActive());
    }

    // The whole password road against the stand-in: a wrong password, then the right one.
    void signsIn() {
        testenv::TestEnv env;
        Harness h;
        LoginPage page(3, h.router);
        QTRY_VERIFY(!page.captchaId().isEmpty());
        page.agreementBox()->setChecked(true);
        page.usernameInput()->setText(QStringLiteral(" demo "));
        page.passwordInput()->setText(QStringLiteral("wrong"));
        page.captchaInput()->setText(captchaCodeOf(env.server(), page.captchaId()));
        run(page.onPasswordLogin());
        QCOMPARE(page.error().value_or(QString()), QStringLiteral("登录失败，请检查用户名和密码"));
        QVERIFY(page.captchaInput()->text().isEmpty());
        QVERIFY(!DioClient::instance().token());  // a refused answer leaves no token
        QTRY_VERIFY(!page.isCaptchaLoading());

        page.passwordInput()->setText(QStringLiteral("demo123"));
        page.captchaInput()->setText(captchaCodeOf(env.server(), page.captchaId()));
        page.autoLoginBox()->setChecked(false);
        run(page.onPasswordLogin());
        QVERIFY(!page.error());
        QVERIFY(page.messageBar()->isVisibleTo(&page));
        QTRY_COMPARE(h.router.currentRoute().name, RouteName::mainLayout);
        QCOMPARE(h.router.depth(), 1);
        QCOMPARE(SettingsStore::getString(QStringLiteral("login_account")).value_or(QString()), QStringLiteral("demo"));
        // Unticking the box is stored, so the next start does not sign in by itself.
        QCOMPARE(SettingsStore::getBool(QStringLiteral("auto_login"), true), false);
        QCOMPARE(UserNotifier::instance().state()->userId, QStringLiteral("10001"));
        QVERIFY(DioClient::instance().token().has_value());
        // The password travelled as typed and was never logged.
        const QByteArray body = env.server().requestsTo(QStringLiteral("/api/auth/login")).last().body;
        QVERIFY(body.contains("\"username\":\"demo\""));
        QVERIFY(env.logLines().filter(QStringLiteral("demo123")).isEmpty());
    }

    void serverMessagesAreShown_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("message") << 400 << QByteArray(R"({"message":"验证码错误"})") << "验证码错误";
        QTest::newRow("error key") << 403 << QByteArray(R"({"error":"账号已冻结"})") << "账号已冻结";
        QTest::newRow("not json") << 502 << QByteArray("bad gateway") << "登录失败，请检查网络连接";
    }
    void serverMessagesAreShown() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        testenv::TestEnv env;
        env.server().script("POST", QStringLiteral("/api/auth/login"), standin::Reply::raw(body, "application/json", status));
        Harness h;
        LoginPage page(3, h.router);
        QTRY_VERIFY(!page.captchaId().isEmpty());
        page.agreementBox()->setChecked(true);
        page.usernameInput()->setText(QStringLiteral("demo"));
        page.passwordInput()->setText(QStringLiteral("x"));
        page.captchaInput()->setText(QStringLiteral("ABCD"));
        run(page.onPasswordLogin());
        QCOMPARE(page.error().value_or(QString()), error);
        QVERIFY(!page.isLoading());
    }

    void wechatResults_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("error");
        QTest::newRow("success with user") << "status=success&token=wx-tok&refreshToken=wx-ref&userId=42&nickname=%E5%B0%8F%E6%98%8E" << true << "42" << "";
        QTest::newRow("success without user") << "status=success&token=wx-tok" << true << "" << "";
        QTest::newRow("empty token") << "status=success&token=" << false << "" << "微信登录失败，请重试";
        QTest::newRow("failure message") << "status=fail&msg=%E4%BA%8C%E7%BB%B4%E7%A0%81%E5%B7%B2%E8%BF%87%E6%9C%9F" << false << "" << "二维码已过期";
    }
    void wechatResults() {
        QFETCH(QString, query);
        QFETCH(bool, signedIn);
        QFETCH(QString, userId);
        QFETCH(QString, error);
        testenv::TestEnv env;
        run(DioClient::instance().setToken(QStringLiteral("old"), QStringLiteral("earlier-users-refresh")));
        Harness h;
        LoginPage page(1, h.router);
        run(page.handleWeChatResult(QUrl(env.server().baseUrl().toString() + QStringLiteral("/auth/wechat/result?") + query)));
        if (!signedIn) {
            QCOMPARE(page.error().value_or(QString()), error);
            return;
        }
        QCOMPARE(DioClient::instance().token().value_or(QString()), QStringLiteral("wx-tok"));
        // No refresh token of the earlier session survives a new sign-in.
        QVERIFY(DioClient::instance().refreshToken().value_or(QString()) != QStringLiteral("earlier-users-refresh"));
        QVERIFY(SettingsStore::getBool(QStringLiteral("auto_login")));
        QCOMPARE(page.wechatStatus().value_or(QString()), QStringLiteral("登录成功！"));
        QCOMPARE(UserNotifier::instance().state().has_value(), !userId.isEmpty());
        if (!userId.isEmpty()) {
            QCOMPARE(UserNotifier::instance().state()->username, QStringLiteral("小明"));
            QCOMPARE(UserNotifier::instance().state()->nickname, QStringLiteral("小明"));
        }
        QVERIFY(!SettingsStore::getString(QStringLiteral("login_account")));
        QTRY_COMPARE(h.router.currentRoute().name, RouteName::mainLayout);
        QVERIFY(env.logLines().filter(QStringLiteral("wx-tok")).isEmpty());
    }

    void wechatAuthUrlFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("no authUrl, message") << 200 << QByteArray(R"({"code":500,"message":"微信服务不可用"})") << "微信服务不可用";
        QTest::newRow("no authUrl") << 200 << QByteArray(R"({"code":500})") << "获取微信授权链接失败";
        QTest::newRow("http error with message") << 503 << QByteArray(R"({"message":"稍后再试"})") << "稍后再试";
        QTest::newRow("authUrl not a string") << 200 << QByteArray(R"({"authUrl":5})") << "获取微信授权链接失败";
    }
    void wechatAuthUrlFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/auth/wechat/getAuthUrl"), standin::Reply::raw(body, "application/json", status));
        Harness h;
        LoginPage page(1, h.router);
        page.agreementBox()->setChecked(true);
        run(page.startWeChatLogin());
        QCOMPARE(page.error().value_or(QString()), error);
        QCOMPARE(page.wechatStatus().value_or(QString()), QStringLiteral("正在获取微信授权链接..."));
        QVERIFY(page.wechatButton()->isActive());
    }

    void screenshots() {
        testenv::TestEnv env;
        Harness h;
        const auto shots = screenshot::renderBoth(
            [&h] {
                auto *page = new LoginPage(3, h.router);
                page->setMinimumHeight(860 - 48);
                return page;
            },
            QStringLiteral("login_page"), 1540, 860);
        QVERIFY(!shots.first.isNull() && !shots.second.isNull());
        QVERIFY(shots.first.pixelColor(10, 300) != shots.second.pixelColor(10, 300));
    }
};

QTEST_MAIN(TestLoginPage)
#include "tst_login_page.moc"
