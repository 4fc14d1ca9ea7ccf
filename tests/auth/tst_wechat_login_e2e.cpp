// The WeChat sign-in as a user takes it, in a process started as the client's: the web view library
// is loaded on demand, after the application object, exactly as the client loads it, and the
// stand-in's QR page runs in the real browser on the X server.
#include "app/mirel_app.h"
#include "app/startup.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/app_button.h"
#include "design/widgets/app_segmented.h"
#include "features/auth/login_page.h"
#include "features/splash/splash_controller.h"
#include "platform/web_module.h"
#include "screenshot.h"
#include "standin/auth_state.h"
#include "standin/seed.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"

#include <QCheckBox>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Qt's own reports go to the client's log, as they do in the client, while this lives.
class ClientMessageLog {
public:
    ClientMessageLog() : previous_(Startup::installMessageHandler()) {}
    ~ClientMessageLog() { qInstallMessageHandler(previous_); }

private:
    QtMessageHandler previous_;
};

// What Qt says when the web engine was started without what it needs, or too late.
QStringList engineStartWarnings(const QStringList &lines) {
    QStringList found;
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("initialized from a plugin")) ||
            line.contains(QLatin1String("WebEngineContext used before")) ||
            line.contains(QLatin1String("must be set before QCoreApplication")))
            found << line;
    }
    return found;
}

}  // namespace

class TestWeChatLoginE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        SplashController::startDelay = 20ms;
        LoginController::navigateDelay = 10ms;
        UserNotifier::instance().clear();
    }

    // 微信扫码, the agreement, 微信扫码登录: the QR page loads in the browser and polls its ticket; the
    // phone scans it; the page sends the browser to the result, and the user lands signed in.
    void signsInThroughTheBrowser() {
        testenv::TestEnv env;
        ClientMessageLog messages;
        MirelApp app;
        app.resize(1540, 860);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QTRY_COMPARE(app.router().currentRoute().name, RouteName::login);
        auto *page = app.findChild<LoginPage *>();
        QVERIFY(page);
        auto *modes = qobject_cast<AppSegmentedBase *>(page->modeSwitch());
        QVERIFY(modes);
        QVERIFY(userinput::click(
            modes, [&] { return page->wechatButton()->isVisible(); }, modes->segmentRect(1).center().toPoint()));
        QVERIFY(userinput::click(
            page->agreementBox(), [&] { return page->agreementBox()->isChecked(); }, QPoint(10, 10)));
        QVERIFY(userinput::click(
            page->wechatButton(), [&] { return page->wechatDialog() != nullptr; }, {}, 30000));

        // The page's own script runs: it asks for its ticket's status.
        const auto polled = [&] {
            return !env.server().requestsTo(QStringLiteral("/standin/wechat/status")).isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(polled(), 30000);
        QTest::qWait(300);
        const QImage shown = app.window()->grab().toImage();
        screenshot::save(shown, QStringLiteral("wechat_dialog"));
        QVERIFY(page->wechatDialog()->isVisible());
        // The card is the surface colour beside the browser and below it, not greyed by a shadow.
        const auto *card = page->wechatDialog()->findChild<QWidget *>(QStringLiteral("WeChatLoginBox"));
        QVERIFY(card);
        const QRect box(card->mapTo(app.window(), QPoint(0, 0)), card->size());
        const qreal scale = shown.devicePixelRatio();
        for (const QPoint at :
             {QPoint(box.left() + 10, box.center().y()), QPoint(box.center().x(), box.bottom() - 6)}) {
            const QColor c = shown.pixelColor(at * scale);
            QVERIFY2(c.red() >= 250 && c.green() >= 250 && c.blue() >= 250, qPrintable(c.name()));
        }

        // The phone scans the ticket on screen.
        auto &auth = env.server().state<standin::AuthState>();
        QVERIFY(auth.wechatTickets.contains(auth.lastWeChatTicket));
        auth.wechatTickets[auth.lastWeChatTicket] = true;

        QTRY_COMPARE_WITH_TIMEOUT(app.router().currentRoute().name, RouteName::mainLayout, 20000);
        QVERIFY(DioClient::instance().token().has_value());
        QCOMPARE(UserNotifier::instance().state()->userId, standin::demoAccount().userId);
        QVERIFY(SettingsStore::getBool(QStringLiteral("auto_login")));
        // The result URL carries the token: it is never logged.
        QVERIFY(env.logLines().filter(DioClient::instance().token().value()).isEmpty());
        QVERIFY(env.logLines().filter(QStringLiteral("/auth/wechat/result")).isEmpty());
        // The engine found what it needs: the client's log holds none of its start-up warnings.
        const QStringList warnings = engineStartWarnings(env.logLines());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // The login page that opened the dialog goes (the window shows another route): the dialog goes
    // with it, from inside a running event loop as a route change deletes the page.
    void goesWithItsOwner() {
        testenv::TestEnv env;
        QWidget window;
        window.resize(1000, 700);
        QPointer<QWidget> owner = new QWidget(&window);
        owner->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(WebModule::instance());
        WebModule::WeChatDialogArgs args{
            .owner = owner,
            .authUrl = QUrl(env.server().baseUrl().toString() + QStringLiteral("/standin/wechat/qr")),
            .isResult = [](const QUrl &, bool) { return false; },
            .onResult = {},
            .onClosed = {}};
        QPointer<QWidget> dialog = testenv::run(WebModule::instance()->openWeChatDialog(std::move(args)));
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY2(userinput::runInLoop([owner] { delete owner.data(); },
                                      [&dialog] { return !dialog || !dialog->isVisible(); }),
                 "the dialog stays after its page");
        QTRY_VERIFY(!dialog);
    }

    // Escape, sent to the window while the page shows, closes the dialog as its close button does.
    void escapeIsTheCloseButton() {
        testenv::TestEnv env;
        QWidget window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(WebModule::instance());
        int closed = 0;
        WebModule::WeChatDialogArgs args{
            .owner = &window,
            .authUrl = QUrl(env.server().baseUrl().toString() + QStringLiteral("/standin/wechat/qr")),
            .isResult = [](const QUrl &, bool) { return false; },
            .onResult = {},
            .onClosed = [&closed] { ++closed; }};
        QPointer<QWidget> dialog = testenv::run(WebModule::instance()->openWeChatDialog(std::move(args)));
        QVERIFY(dialog && dialog->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!env.server().requestsTo(QStringLiteral("/standin/wechat/status")).isEmpty(), 30000);
        QVERIFY2(userinput::pressKey(&window, Qt::Key_Escape, [&closed] { return closed > 0; }),
                 "Escape left the dialog open");
        QCOMPARE(closed, 1);
        QTRY_VERIFY(!dialog);
    }

    // A page that cannot be loaded is logged with the engine's own description; the dialog stays.
    void loadErrorIsDescribed() {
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
        const QString description = line.mid(line.indexOf(QStringLiteral("WebView 加载错误: ")) + 14);
        QVERIFY2(!description.trimmed().isEmpty() && description != QLatin1String("load failed"), qPrintable(line));
        QVERIFY(dialog && dialog->isVisible());
    }
};

MIREL_TEST_MAIN(TestWeChatLoginE2e)
#include "tst_wechat_login_e2e.moc"
