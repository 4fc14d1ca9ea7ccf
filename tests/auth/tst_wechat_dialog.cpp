// The WeChat sign-in through the real embedded browser and the stand-in's QR page (needs Xvfb).
#include "app/router/app_router.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "features/auth/login_page.h"
#include "platform/web_module.h"
#include "screenshot.h"
#include "test_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QStackedWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

using namespace std::chrono_literals;

class TestWeChatDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signsInThroughTheBrowser() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server (scripts/with_session)");
        testenv::TestEnv env;
        LoginController::navigateDelay = 10ms;
        QStackedWidget host;
        AppRouter router(&host, [](const Route &r) {
            auto *w = new QWidget;
            w->setObjectName(r.name == RouteName::mainLayout ? QStringLiteral("main") : QStringLiteral("other"));
            return w;
        });
        router.replaceAll(Route::loginWith(LoginType::weChatOnly));
        QWidget window;
        window.resize(1200, 800);
        auto *page = new LoginPage(LoginType::weChatOnly, router, &window);
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        page->agreementBox()->setChecked(true);
        QVERIFY(WebModule::instance());
        testenv::run(page->controller().startWeChatLogin());
        QTRY_VERIFY_WITH_TIMEOUT(page->wechatDialog() != nullptr, 10000);
        auto *view = page->wechatDialog()->findChild<QWebEngineView *>();
        QVERIFY(view);
        QTRY_VERIFY2_WITH_TIMEOUT(
            view->page()->title() == QStringLiteral("微信登录"),
            qPrintable(QStringLiteral("requests %1, url %2, title %3")
                           .arg(env.server().requestsTo(QStringLiteral("/standin/wechat/qr")).size())
                           .arg(view->url().toString(), view->page()->title())),
            15000);
        QTest::qWait(300);
        screenshot::save(window.grab().toImage(), QStringLiteral("wechat_dialog"));
        // "Scan": the stand-in page sends the browser to the server's result page.
        view->page()->runJavaScript(QStringLiteral("document.getElementById('scan').click();"));
        QTRY_VERIFY_WITH_TIMEOUT(router.currentRoute().name == RouteName::mainLayout, 10000);
        QVERIFY(DioClient::instance().token().has_value());
        QCOMPARE(UserNotifier::instance().state()->userId, QStringLiteral("10001"));
        QVERIFY(SettingsStore::getBool(QStringLiteral("auto_login")));
        // The result URL carries the token: it is never logged.
        QVERIFY(env.logLines().filter(DioClient::instance().token().value()).isEmpty());
        QVERIFY(env.logLines().filter(QStringLiteral("/auth/wechat/result")).isEmpty());
    }
};

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestWeChatDialog t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_wechat_dialog.moc"
