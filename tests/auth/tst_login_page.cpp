// The login page draws its controller and hands it the user's input (the logic itself is tested
// in tst_login_controller).
#include "app/router/app_router.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/auth_palette.h"
#include "design/widgets/app_button.h"
#include "design/widgets/app_input.h"
#include "design/widgets/slim_scroll_bar.h"
#include "design/widgets/styled_text.h"
#include "features/auth/login_page.h"
#include "features/auth/privacy_consent_dialog.h"
#include "focus_walk.h"
#include "login_fakes.h"
#include "screenshot.h"
#include "standin/auth_state.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QtTest>

// Declaring Brightness as a metatype lets the data functions use it as a QTest column type and
// lets QFETCH read it back in the themed tests.
Q_DECLARE_METATYPE(Brightness)

using namespace std::chrono_literals;

namespace {

// A router whose pages are plain markers, to see where the login page sends the user.
struct Harness {
    // The router is handed the address of this stacked widget, so the host has to be declared
    // first: members are built in declaration order.
    QStackedWidget host;
    // Each route becomes a bare widget named "main" for the main layout and "other" for anything
    // else, so a test only has to read the route name to see where the page sent the user.
    AppRouter router{
        &host, [](const Route &r) {
            auto *w = new QWidget;
            w->setObjectName(r.name == RouteName::mainLayout ? QStringLiteral("main") : QStringLiteral("other"));
            return w;
        }};
    // These are the page's timers, fired only when a test calls fireNext(), so a deferred
    // navigation waits until the test asks for it. Every page built from deps() shares this one
    // queue.
    std::shared_ptr<loginfake::ManualTimers> timers = std::make_shared<loginfake::ManualTimers>();
    QWidget window;  // for show()
    // The stack starts with a single login route, so currentRoute() is login and depth() is 1
    // before any page acts.
    Harness() { router.replaceAll(Route::loginWith(LoginType::withSwitch)); }
    // Each LoginDeps copies the shared pointer rather than the queue, so the page and the test see
    // the same pending timers.
    LoginDeps deps() const {
        LoginDeps d;
        d.timers = timers;
        return d;
    }
    // A login page of `type` filling a shown window of 1200 × 800; null unless the window was exposed.
    LoginPage *show(LoginType type = LoginType::withSwitch) {
        window.resize(1200, 800);
        // The page is a child of the harness window, which deletes it when the harness goes.
        auto *page = new LoginPage(type, router, deps(), &window);
        page->resize(window.size());
        window.show();
        return QTest::qWaitForWindowExposed(&window) ? page : nullptr;
    }
};

}  // namespace

class TestLoginPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init() before every test function. Clearing the user singleton keeps a sign-in
    // from one test out of the next, which matters where a test checks that no user state is left.
    void init() { UserNotifier::instance().clear(); }

    // Each row is a LoginType number passed through loginTypeFromInt. Type 1 has no switch and
    // shows the WeChat button, type 2 shows only the password form, and type 3 shows the switch
    // above the password form.
    void loginTypes_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("hasSwitch");
        QTest::addColumn<bool>("passwordForm");
        QTest::newRow("1: WeChat alone") << 1 << false << false;
        QTest::newRow("2: password alone") << 2 << false << true;
        QTest::newRow("3: switch over password") << 3 << true << true;
    }
    void loginTypes() {
        QFETCH(int, type);
        QFETCH(bool, hasSwitch);
        QFETCH(bool, passwordForm);
        testenv::TestEnv env;
        Harness h;
        // The page is never shown here, so isVisibleTo(&page) reports what would be visible once
        // it is.
        LoginPage page(loginTypeFromInt(type), h.router, h.deps());
        QCOMPARE(page.modeSwitch() != nullptr, hasSwitch);
        QCOMPARE(page.usernameInput()->isVisibleTo(&page), passwordForm);
        QCOMPARE(page.wechatButton()->isVisibleTo(&page), !passwordForm);
        // The sign-in button starts inactive and the agreement starts unticked for all three
        // types.
        QVERIFY(!page.loginButton()->isActive());
        QVERIFY(!page.agreementBox()->isChecked());
    }

    void savedAccountPrefills() {
        testenv::TestEnv env;
        // The saved account is written before the page is built, so the prefill must come from the
        // page reading it during construction.
        SettingsStore::setString(QStringLiteral("login_account"), QStringLiteral("demo"));
        Harness h;
        LoginPage page(LoginType::withSwitch, h.router, h.deps());
        QCOMPARE(page.usernameInput()->text(), QStringLiteral("demo"));
    }

    void agreementGatesTheButtons() {
        testenv::TestEnv env;
        Harness h;
        LoginPage page(LoginType::withSwitch, h.router, h.deps());
        page.resize(1200, 800);
        // The page is shown and exposed so that userinput::click reaches the box the way a real
        // click would.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!page.loginButton()->isActive());
        QVERIFY(userinput::click(page.agreementBox()));
        QVERIFY(page.controller().agreed());
        QVERIFY(page.loginButton()->isActive());
        QVERIFY(page.wechatButton()->isActive());
        // A second click unticks the box and takes the sign-in button back to inactive, so the
        // gate works in both directions.
        QVERIFY(userinput::click(page.agreementBox()));
        QVERIFY(!page.loginButton()->isActive());
    }

    void tabFollowsReadingOrder_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("1: WeChat alone") << 1;
        QTest::newRow("2: password alone") << 2;
        QTest::newRow("3: switch over password") << 3;
    }
    // Tab, pressed on the window from the page's first focus, goes as the page reads: the account,
    // the password, the code, 自动登录, the agreement box, the sign-in button, then the two
    // documents, and round again; every stop shows that it has the focus. Enter on a document
    // opens it.
    void tabFollowsReadingOrder() {
        QFETCH(int, type);
        testenv::TestEnv env;
        Harness h;
        QWidget window;
        window.resize(1200, 800);
        auto *page = new LoginPage(loginTypeFromInt(type), h.router, h.deps(), &window);
        page->resize(window.size());
        // The test fails at once if the window cannot be activated, because Tab keys would then
        // land nowhere.
        QVERIFY(focuswalk::activate(&window));
        // For the password layouts this waits until a captcha id has arrived, so the code field is
        // in place before Tab is walked. For type 1 the condition holds immediately.
        QTRY_VERIFY(type == 1 || !page->controller().captchaId().isEmpty());
        QList<QWidget *> expected;
        if (type == 1) {
            // The WeChat-only layout has just two stops of its own before the links.
            expected = {page->agreementBox(), page->wechatButton()};
        } else {
            expected = {page->usernameInput()->field(), page->passwordInput()->field(), page->captchaInput()->field(),
                        page->autoLoginBox(),           page->agreementBox(),           page->loginButton()};
        }
        // Both layouts end with the same two document links.
        expected << page->agreementLink() << page->privacyLink();
        // From the first stop, once round and onto the first again; Space ticks the agreement box
        // on the way, which enables the sign-in button next to it.
        QStringList reached{focuswalk::describe(QApplication::focusWidget())}, unseen;
        // One Tab per expected stop brings the focus round the whole ring and back to the first
        // stop. For example, type 1 has 4 stops, so 4 Tabs give 5 names: box, WeChat button, link,
        // link, box.
        for (int i = 0; i < expected.size(); ++i) {
            // Space is pressed while the box holds focus, and the press waits until the controller
            // reports agreed(), so the button after it is enabled by the time Tab arrives.
            if (QApplication::focusWidget() == page->agreementBox())
                QVERIFY(userinput::pressKey(&window, Qt::Key_Space, [page] { return page->controller().agreed(); }));
            // Each walk presses Tab once and must report exactly one stop.
            const QList<focuswalk::Stop> stop = focuswalk::walk(&window, 1);
            QCOMPARE(stop.size(), 1);
            reached << stop.first().name;
            if (stop.first().unseen()) unseen << stop.first().name;
        }
        QStringList wanted;
        for (QWidget *w : expected) wanted << focuswalk::describe(w);
        // The expected list closes the circle with the first stop again, matching the extra name
        // in `reached`.
        wanted << wanted.first();
        QCOMPARE(reached, wanted);
        QVERIFY2(unseen.isEmpty(),
                 qPrintable(QStringLiteral("no focus shown on: ") + unseen.join(QStringLiteral(", "))));

        // The focus is moved onto the first document link. Return must then push that document
        // over the login route, so the wait ends once depth goes from 1 to 2.
        QVERIFY(focuswalk::tabTo(page->agreementLink()));
        QVERIFY(userinput::pressKey(&window, Qt::Key_Return, [&h] { return h.router.depth() == 2; }));
    }

    // Typed input reaches the controller; its answers come back as the banner, the cleared code
    // field, the message bar and, when the timer fires, the home layout.
    void signsInThroughTheWidgets() {
        testenv::TestEnv env;
        Harness h;
        LoginPage *page = h.show();
        QVERIFY(page);
        // The code field's answer only exists once a captcha id has arrived, so nothing is typed
        // before then.
        QTRY_VERIFY(!page->controller().captchaId().isEmpty());
        // The box is ticked directly: the clicking path is covered by agreementGatesTheButtons.
        page->agreementBox()->setChecked(true);
        QTest::keyClicks(page->usernameInput()->field(), QStringLiteral("demo"));
        QTest::keyClicks(page->passwordInput()->field(), QStringLiteral("wrong"));
        // The client's one password field: hidden text and an eye that shows it.
        auto *eye = qobject_cast<QAbstractButton *>(page->passwordInput()->trailing());
        QVERIFY(eye);
        QCOMPARE(page->passwordInput()->field()->echoMode(), QLineEdit::Password);
        QVERIFY(userinput::click(eye));
        QCOMPARE(page->passwordInput()->field()->echoMode(), QLineEdit::Normal);
        QVERIFY(userinput::click(eye));
        QCOMPARE(page->passwordInput()->field()->echoMode(), QLineEdit::Password);
        // Both the password and the code are wrong here, so the first press has to be refused.
        QTest::keyClicks(page->captchaInput()->field(), QStringLiteral("XXXX"));
        QVERIFY(userinput::click(page->loginButton()));
        QTRY_VERIFY(page->errorBanner()->isVisibleTo(page));
        QVERIFY(!page->errorBannerText().isEmpty());
        // After the refusal the code field must come back empty.
        QVERIFY(page->captchaInput()->text().isEmpty());
        // This waits for the new captcha to finish loading, so the id read below belongs to the
        // fresh code rather than the refused one.
        QTRY_VERIFY(!page->controller().isCaptchaLoading());

        // setText replaces the wrong password, where keyClicks would append to it.
        page->passwordInput()->setText(QStringLiteral("demo123"));
        QTest::keyClicks(page->captchaInput()->field(),
                         env.server().state<standin::AuthState>().captchas.value(page->controller().captchaId()));
        QVERIFY(userinput::click(page->loginButton()));
        QTRY_VERIFY(page->messageBar()->isVisible());
        QVERIFY(!page->errorBanner()->isVisibleTo(page));
        // Success alone does not navigate. The route stays on login until the pending timer fires.
        QCOMPARE(h.router.currentRoute().name, RouteName::login);
        // Firing the one queued timer performs the navigation. A depth of 1 afterwards shows the
        // stack was replaced by the home layout, not pushed on top of login.
        QVERIFY(h.timers->fireNext());
        QCOMPARE(h.router.currentRoute().name, RouteName::mainLayout);
        QCOMPARE(h.router.depth(), 1);
    }

    // A sign-in answered with status 200 but without a session, typed and pressed as a user does:
    // the page stays with the server's text (or its own), and no token or user is left behind.
    void refusedSignInStaysOnTheLoginPage_data() {
        // Each row pairs a reply body, always sent with HTTP 200, with the banner text the page
        // must show. Bodies that carry a message expect that message, bodies with no usable
        // message expect noSession, and a non-JSON page expects the network text.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        const QString noSession = QStringLiteral("登录失败，请检查用户名和密码");
        QTest::newRow("refusal inside data")
            << QByteArray(R"({"code":200,"data":{"code":400,"message":"验证码错误"}})") << QStringLiteral("验证码错误");
        QTest::newRow("refusing code beside a token")
            << QByteArray(R"({"code":401001,"message":"验证码错误","token":"tk-1"})") << QStringLiteral("验证码错误");
        QTest::newRow("success false beside a token")
            << QByteArray(R"({"success":false,"msg":"账号已冻结","data":{"token":"tk-2"}})")
            << QStringLiteral("账号已冻结");
        QTest::newRow("refusing code as text")
            << QByteArray(R"({"code":"500","message":"服务繁忙","token":"tk-3"})") << QStringLiteral("服务繁忙");
        QTest::newRow("success as text") << QByteArray(R"({"success":"true","token":"tk-4"})") << noSession;
        QTest::newRow("code beyond the 64-bit range") << QByteArray(R"({"code":2e20,"token":"tk-5"})") << noSession;
        QTest::newRow("yes without a token") << QByteArray(R"({"code":200,"message":"success"})") << noSession;
        QTest::newRow("empty object") << QByteArray("{}") << noSession;
        QTest::newRow("empty list") << QByteArray("[]") << noSession;
        QTest::newRow("false") << QByteArray("false") << noSession;
        QTest::newRow("empty body") << QByteArray() << noSession;
        QTest::newRow("a gateway's page")
            << QByteArray("<html><body>502 Bad Gateway</body></html>") << QStringLiteral("登录失败，请检查网络连接");
    }
    void refusedSignInStaysOnTheLoginPage() {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        testenv::TestEnv env;
        // Every sign-in POST is answered with the row's raw body as JSON with status 200, whatever
        // the credentials.
        env.server().script("POST", QStringLiteral("/api/auth/login"),
                            standin::Reply::raw(body, "application/json", 200));
        Harness h;
        LoginPage *page = h.show();
        QVERIFY(page);
        QTRY_VERIFY(!page->controller().captchaId().isEmpty());
        page->agreementBox()->setChecked(true);
        QTest::keyClicks(page->usernameInput()->field(), QStringLiteral("demo"));
        QTest::keyClicks(page->passwordInput()->field(), QStringLiteral("demo123"));
        // The credentials and code are all correct, so only the scripted body can cause the
        // refusal.
        QTest::keyClicks(page->captchaInput()->field(),
                         env.server().state<standin::AuthState>().captchas.value(page->controller().captchaId()));
        // The click waits until the error banner is visible before the checks run.
        QVERIFY(userinput::click(page->loginButton(), [page] { return page->errorBanner()->isVisibleTo(page); }));
        QCOMPARE(page->errorBannerText(), error);
        QVERIFY(!page->messageBar()->isVisible());
        QVERIFY(!DioClient::instance().token());
        QVERIFY(!UserNotifier::instance().state());
        // Every queued timer is fired until none is left, so any deferred navigation would have
        // happened before the route is checked.
        while (h.timers->fireNext()) {
        }
        QCOMPARE(h.router.currentRoute().name, RouteName::login);
        // Exactly one sign-in request was sent: the refusal triggers no retry.
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/auth/login")).size(), 1);
    }

    // A WeChat sign-in that succeeded says so in the success colour.
    void wechatSuccessInItsColour() {
        testenv::TestEnv env;
        Harness h;
        LoginPage *page = h.show(LoginType::weChatOnly);
        QVERIFY(page);
        // A token the stand-in issued: the user state read after the sign-in takes it.
        const QString token = env.server().state<standin::AuthState>().issue(QStringLiteral("10001")).token;
        // No browser is involved: the result URL, with status=success and the issued token, goes
        // straight to the controller, and testenv::run drives that call.
        testenv::run(page->controller().handleWeChatResult(QUrl(
            env.server().baseUrl().toString() + QStringLiteral("/auth/wechat/result?status=success&token=") + token)));
        QVERIFY(page->wechatStatusView()->isVisibleTo(page));
        QCOMPARE(page->wechatStatusView()->text(), QStringLiteral("登录成功！"));
        QCOMPARE(page->wechatStatusView()->currentColor(), AuthPalette::LoginStyle::of(Brightness::light).success);
        // The second check guards against a palette where success and secondary text share a
        // colour, which would let the first check pass without showing the success state.
        QVERIFY(page->wechatStatusView()->currentColor() != AppColors::textSecondary(Brightness::light));
    }

    // A press of 登录 repaints the button (label, then spinner) with one painter at a time: Qt
    // warns of a second painter on the same device, which this test turns into a failure.
    void loginPressPaintsCleanly() {
        testenv::TestEnv env;
        Harness h;
        LoginPage *page = h.show();
        QVERIFY(page);
        QTRY_VERIFY(!page->controller().captchaId().isEmpty());
        // From here on, any Qt warning mentioning QPainter or an inactive painter fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter|Painter not active")));
        // The click goes through the window handle at the box's centre, mapped into window
        // coordinates, so it travels the platform's mouse path rather than reaching the widget
        // directly.
        QTest::mouseClick(h.window.windowHandle(), Qt::LeftButton, {},
                          page->agreementBox()->mapTo(&h.window, page->agreementBox()->rect().center()));
        QTRY_VERIFY(page->agreementBox()->isChecked());
        QTest::keyClicks(page->usernameInput()->field(), QStringLiteral("demo"));
        QTest::keyClicks(page->passwordInput()->field(), QStringLiteral("demo123"));
        // The code is not the server's, so the press produces one loading round trip and then a
        // refusal.
        QTest::keyClicks(page->captchaInput()->field(), QStringLiteral("XXXX"));
        QWidget *button = page->loginButton();
        QTest::mouseClick(h.window.windowHandle(), Qt::LeftButton, {},
                          button->mapTo(&h.window, button->rect().center()));
        (void)h.window.grab();                         // a whole frame with the pressed, loading button
        QTRY_VERIFY(!page->controller().isLoading());  // the answer came
        (void)h.window.grab();
    }

    // The slim bar of the login page and of the consent dialog, in the theme's colours.
    void slimScrollBars_data() {
        QTest::addColumn<Brightness>("theme");
        QTest::addColumn<bool>("consent");
        QTest::newRow("login page, light") << Brightness::light << false;
        QTest::newRow("login page, dark") << Brightness::dark << false;
        QTest::newRow("consent dialog, light") << Brightness::light << true;
        QTest::newRow("consent dialog, dark") << Brightness::dark << true;
    }
    void slimScrollBars() {
        QFETCH(Brightness, theme);
        QFETCH(bool, consent);
        testenv::TestEnv env;
        Harness h;
        // The screen is built and shown in light. The theme under test is applied only afterwards,
        // so the check also covers the bar following a theme switch.
        screenshot::applyTheme(Brightness::light);
        QWidget window;
        window.resize(1200, 800);
        // The static_cast gives both branches of the conditional a common type.
        QWidget *screen = consent ? static_cast<QWidget *>(new PrivacyConsentDialog(&window))
                                  : new LoginPage(LoginType::withSwitch, h.router, h.deps(), &window);
        screen->resize(window.size());
        screen->show();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        screenshot::applyTheme(theme);
        const auto *scroll = screen->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // The sheet is compared with slimScrollBarSheet({}, theme) for the theme now in force.
        QCOMPARE(scroll->verticalScrollBar()->styleSheet(), slimScrollBarSheet({}, theme));
        // Light is restored, so later tests start from the same theme.
        screenshot::applyTheme(Brightness::light);
    }

    void consentTabStopsShow_data() {
        QTest::addColumn<Brightness>("theme");
        QTest::newRow("light") << Brightness::light;
        QTest::newRow("dark") << Brightness::dark;
    }
    // Tab goes round the consent dialog's own controls, both answers among them, and every stop
    // shows on the screen.
    void consentTabStopsShow() {
        QFETCH(Brightness, theme);
        testenv::TestEnv env;
        screenshot::applyTheme(theme);
        QWidget window;
        window.resize(1200, 800);
        auto *dialog = new PrivacyConsentDialog(&window);
        dialog->resize(window.size());
        QVERIFY(focuswalk::activate(&window));
        // Eight Tabs are pressed and eight stops must come back. Each must lie inside the dialog
        // and show its focus.
        const QList<focuswalk::Stop> stops = focuswalk::walk(&window, 8);
        QCOMPARE(stops.size(), 8);
        QSet<QWidget *> reached;
        for (const focuswalk::Stop &stop : stops) {
            QVERIFY2(stop.widget && dialog->isAncestorOf(stop.widget), qPrintable(stop.name + " lies outside"));
            QVERIFY2(!stop.unseen(), qPrintable(QStringLiteral("no focus shown on ") + stop.name));
            reached << stop.widget;
        }
        // A set is used because the walk may revisit widgets. Only the presence of both answer
        // buttons is required.
        QVERIFY(reached.contains(dialog->agreeButton()) && reached.contains(dialog->rejectButton()));
        screenshot::applyTheme(Brightness::light);
    }

    // "拒绝退出" is written in the secondary text colour of the theme in force, not the faint
    // colour of a disabled button; it follows a theme switch.
    void consentRejectColour_data() {
        QTest::addColumn<Brightness>("theme");
        QTest::newRow("light") << Brightness::light;
        QTest::newRow("dark") << Brightness::dark;
    }
    void consentRejectColour() {
        QFETCH(Brightness, theme);
        testenv::TestEnv env;
        // The dialog is built in the opposite theme and switched after showing, so the colour
        // checked is the one left by the switch.
        screenshot::applyTheme(theme == Brightness::dark ? Brightness::light : Brightness::dark);
        QWidget window;
        window.resize(1200, 800);
        auto *dialog = new PrivacyConsentDialog(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        screenshot::applyTheme(theme);
        QAbstractButton *reject = dialog->rejectButton();
        const QImage image = reject->grab().toImage();
        const qreal dpr = image.devicePixelRatio();
        // The background is taken 6 logical pixels in from the button's left edge at mid height,
        // scaled by the device pixel ratio.
        const QColor ground = image.pixelColor(int(6 * dpr), int(reject->height() / 2 * dpr));
        // This is the sum of the absolute red, green and blue differences, from 0 to 765.
        const auto distance = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        // The middle third of the button in both directions is scanned, and the pixel farthest
        // from the background is kept as the text's ink. The divisions are integer before scaling:
        // a width of 100 at ratio 2 scans x from 66 to 131.
        QColor ink = ground;
        for (int x = int(reject->width() / 3 * dpr); x < int(reject->width() * 2 / 3 * dpr); ++x)
            for (int y = int(reject->height() / 3 * dpr); y < int(reject->height() * 2 / 3 * dpr); ++y)
                if (distance(image.pixelColor(x, y), ground) > distance(ink, ground)) ink = image.pixelColor(x, y);
        // The ink must be within 45 of the theme's secondary text colour, as screenshot::near
        // measures it. A failure prints the colour that was found.
        QVERIFY2(screenshot::near(ink, AppColors::textSecondary(theme), 45), qPrintable(ink.name()));
        screenshot::applyTheme(Brightness::light);
    }

    void screenshots() {
        MIREL_PICTURES_ONLY();
        testenv::TestEnv env;
        Harness h;
        const auto shots = screenshot::renderBoth(
            [&h] {
                auto *page = new LoginPage(LoginType::withSwitch, h.router, h.deps());
                // The page is kept at least 812 pixels tall inside the 1540 × 860 render.
                page->setMinimumHeight(860 - 48);
                return page;
            },
            QStringLiteral("login_page"), 1540, 860);
        QVERIFY(!shots.first.isNull() && !shots.second.isNull());
        // The two renders must be real images and must differ at (10, 300), so the theme actually
        // reached the page.
        QVERIFY(shots.first.pixelColor(10, 300) != shots.second.pixelColor(10, 300));
    }
};

MIREL_TEST_MAIN(TestLoginPage)
#include "tst_login_page.moc"
