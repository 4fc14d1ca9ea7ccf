// The WeChat sign-in through the real embedded browser and the stand-in's QR page (needs Xvfb).
#include "app/router/app_router.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "features/auth/login_page.h"
#include "platform/web_module.h"
#include "screenshot.h"
#include "standin/seed.h"
#include "test_env.h"
#include "user_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QStackedWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

using namespace std::chrono_literals;

// Each test needs the xcb platform and skips when started under any other.
class TestWeChatDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signsInThroughTheBrowser() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server (scripts/with_session)");
        testenv::TestEnv env;
        // navigateDelay is a static, so the 10 ms wait before navigating also applies to any test
        // run after this one in the same process.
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
        // No LoginDeps are passed here, so no hand-fired timers are involved: the later route
        // change is awaited with QTRY instead.
        auto *page = new LoginPage(LoginType::weChatOnly, router, &window);
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        page->agreementBox()->setChecked(true);
        // The web module must load before any WeChat sign-in can open its dialog.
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
        // The short wait gives the page time to paint before the screenshot is taken.
        QTest::qWait(300);
        screenshot::save(window.grab().toImage(), QStringLiteral("wechat_dialog"));
        // "Scan": the stand-in page sends the browser to the server's result page.
        view->page()->runJavaScript(QStringLiteral("document.getElementById('scan').click();"));
        // The scan is followed by navigation to the home layout, a stored token, the demo
        // account's user id, and auto_login set.
        QTRY_VERIFY_WITH_TIMEOUT(router.currentRoute().name == RouteName::mainLayout, 10000);
        QVERIFY(DioClient::instance().token().has_value());
        QCOMPARE(UserNotifier::instance().state()->userId, standin::demoAccount().userId);
        QVERIFY(SettingsStore::getBool(QStringLiteral("auto_login")));
        // The result URL carries the token: it is never logged.
        QVERIFY(env.logLines().filter(DioClient::instance().token().value()).isEmpty());
        // The result path itself must not appear in the log either.
        QVERIFY(env.logLines().filter(QStringLiteral("/auth/wechat/result")).isEmpty());
    }

    // The login page that opened the dialog goes (the window shows another route): the dialog goes
    // with it, from inside a running event loop as a route change deletes the page.
    void goesWithItsOwner() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server (scripts/with_session)");
        testenv::TestEnv env;
        QWidget window;
        window.resize(1000, 700);
        // QPointer turns null when the owner is deleted, which lets the lambda below delete it at
        // most once.
        QPointer<QWidget> owner = new QWidget(&window);
        owner->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(WebModule::instance());
        // isResult always answers false, so no URL ends the dialog. Only its owner's deletion can
        // make it go.
        WebModule::WeChatDialogArgs args{
            .owner = owner,
            .authUrl = QUrl(env.server().baseUrl().toString() + QStringLiteral("/standin/wechat/qr")),
            .isResult = [](const QUrl &, bool) { return false; },
            .onResult = {},
            .onClosed = {}};
        QPointer<QWidget> dialog = testenv::run(WebModule::instance()->openWeChatDialog(std::move(args)));
        QVERIFY(dialog && dialog->isVisible());
        // The owner is deleted from inside a running event loop, and the call waits until the
        // dialog is gone or hidden.
        QVERIFY2(userinput::runInLoop([owner] { delete owner.data(); },
                                      [&dialog] { return !dialog || !dialog->isVisible(); }),
                 "the dialog stays after its page");
        // The dialog must also be deleted, not merely hidden, for the QPointer to become null.
        QTRY_VERIFY(!dialog);
    }

    // A page that cannot be loaded is logged with the engine's own description; the dialog stays.
    void loadErrorIsDescribed() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server (scripts/with_session)");
        testenv::TestEnv env;
        QUrl closed;
        {
            standin::Server gone;
            gone.listenLocal();
            closed = gone.baseUrl();
        }
        QWidget window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(WebModule::instance());
        WebModule::WeChatDialogArgs args{.owner = &window,
                                         .authUrl = QUrl(closed.toString() + QStringLiteral("/qr")),
                                         .isResult = [](const QUrl &, bool) { return false; },
                                         .onResult = {},
                                         .onClosed = {}};
        QPointer<QWidget> dialog = testenv::run(WebModule::instance()->openWeChatDialog(std::move(args)));
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(
            !env.logLines().filter(QStringLiteral("[WARN] [WeChatLogin] WebView 加载错误: ")).isEmpty(), 15000);
        const QString line = env.logLines().filter(QStringLiteral("WebView 加载错误: ")).first();
        // 14 is the length of the "WebView 加载错误: " marker, so the description is whatever the line
        // carries after it.
        const QString description = line.mid(line.indexOf(QStringLiteral("WebView 加载错误: ")) + 14);
        // The description must be real text and not the generic "load failed".
        QVERIFY2(!description.trimmed().isEmpty() && description != QLatin1String("load failed"), qPrintable(line));
        QVERIFY(dialog && dialog->isVisible());
    }
};

int main(int argc, char **argv) {
    // The platform is chosen when QApplication is constructed, so xcb is forced beforehand
    // whenever DISPLAY is set. Otherwise the platform check in each test skips it.
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestWeChatDialog t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_wechat_dialog.moc"
