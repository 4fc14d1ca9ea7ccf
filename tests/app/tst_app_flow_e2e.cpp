/*
 * Drives the whole app end to end against the test environment's server: splash to login, signing
 * in with real key and mouse input, the single login page a 401 leaves behind, the no-server
 * messages, the consent dialog that only agreeing or refusing ends, and the about page's update
 * check. Each test builds its own testenv::TestEnv, whose server, settings and log lines the
 * assertions read; the no-server test shows that constructing it with false leaves no server
 * configured. Coroutine tasks are kept in locals so the awaited work stays alive until the test
 * has seen its effect.
 */
#include "app/mirel_app.h"
#include "data/config/app_config.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/network/token_store.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/app_button.h"
#include "design/widgets/app_input.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/message_bar.h"
#include "design/widgets/toast.h"
#include "features/auth/login_page.h"
#include "features/auth/privacy_consent_dialog.h"
#include "features/legal/legal_pages.h"
#include "features/settings/about_page.h"
#include "features/splash/splash_controller.h"
#include "screenshot.h"
#include "standin/auth_state.h"
#include "standin/seed.h"
#include "standin/update_state.h"
#include "test_env.h"
#include "test_main.h"
#include "update/update_notice.h"
#include "user_input.h"
#include "utils/async.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QtTest>

using namespace std::chrono_literals;
using testenv::run;

namespace {
// Counts one call, then polls every 5 ms until *release turns true, so a check stays in progress
// for exactly as long as the test wants; both pointers must outlive the coroutine, which holds as
// long as the test waits for it to end.
QCoro::Task<> pendingCheck(int *checks, bool *release) {
    ++*checks;
    while (!*release) co_await sleepMs(5ms);
}
// findChild gives the first LoginPage under the app, or null when there is none.
LoginPage *loginPageOf(MirelApp &app) {
    return app.findChild<LoginPage *>();
}
}  // namespace

class TestAppFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test: the short delays keep splash, login navigation and the message bar
    // inside QTRY's default wait, and clearing UserNotifier keeps a user signed in by one test out
    // of the next.
    void init() {
        SplashController::startDelay = 20ms;
        LoginController::navigateDelay = 10ms;
        LoginController::messageBarTime = 20ms;
        UserNotifier::instance().clear();
    }

    // Start the app against the stand-in and sign in through the login page with keyboard and mouse.
    void signInEndToEnd() {
        testenv::TestEnv env;
        // Longer than the 300 ms wait below, so the splash is still the route when its screenshot
        // is taken.
        SplashController::startDelay = 400ms;
        MirelApp app;
        app.resize(1540, 860);
        app.show();
        // Right after show the router is on splash; login only follows once startDelay has passed.
        QCOMPARE(app.router().currentRoute().name, RouteName::splash);
        QTest::qWait(300);
        screenshot::save(app.grab().toImage(), QStringLiteral("app_splash"));
        QTRY_COMPARE(app.router().currentRoute().name, RouteName::login);
        QCOMPARE(app.router().currentRoute().login.loginType, LoginType::withSwitch);
        LoginPage *page = loginPageOf(app);
        QVERIFY(page);
        // The captcha id arrives from the server asynchronously, and the answer typed below is
        // looked up by it.
        QTRY_VERIFY(!page->controller().captchaId().isEmpty());
        screenshot::save(app.grab().toImage(), QStringLiteral("app_login"));
        // Ticking the agreement box is checked through the controller's agreed() right after, so a
        // missed click fails here rather than at login.
        QVERIFY(userinput::click(page->agreementBox(), {}, QPoint(10, 10)));
        QVERIFY(page->controller().agreed());
        const standin::DemoAccount &demo = standin::demoAccount();
        QTest::keyClicks(page->usernameInput()->field(), demo.username);
        QTest::keyClicks(page->passwordInput()->field(), demo.password);
        // The answer comes from the server's AuthState keyed by the page's captcha id; an unknown
        // id would give value()'s empty default and a refused login.
        QTest::keyClicks(page->captchaInput()->field(),
                         env.server().state<standin::AuthState>().captchas.value(page->controller().captchaId()));
        QVERIFY(userinput::click(page->loginButton()));
        QTRY_COMPARE(app.router().currentRoute().name, RouteName::mainLayout);
        // Depth 1 means the main layout replaced the login page instead of being pushed over it.
        QCOMPARE(app.router().depth(), 1);
        QCOMPARE(DioClient::instance().userId().value_or(QString()), demo.userId);

        // A 401 afterwards ends the session on one login page, however many come.
        try {
            // The 401 surfaces as ApiError, expected and swallowed; by the time run returns, the
            // app has already moved to login, as the next line checks without waiting.
            run(DioClient::instance().get(QStringLiteral("/test/401")));
        } catch (const ApiError &) {
        }
        QCOMPARE(app.router().currentRoute().name, RouteName::login);
        QCOMPARE(app.router().depth(), 1);
        try {
            // A second 401 while login is already shown must not stack another login page, and the
            // warning is logged once over both requests.
            run(DioClient::instance().get(QStringLiteral("/test/401")));
        } catch (const ApiError &) {
        }
        QCOMPARE(app.router().depth(), 1);
        QVERIFY(env.logLines()
                    .filter(QStringLiteral("[WARN] [App] onUnauthorized triggered, navigating to login"))
                    .size() == 1);
    }

    // The automatic sign-in whose refresh is refused with a 401: still exactly one login page.
    void unauthorizedDuringSplash() {
        testenv::TestEnv env;
        // Auto sign-in with a stored refresh token makes the splash try the refresh that the
        // server refuses.
        SettingsStore::setBool(QStringLiteral("auto_login"), true);
        run(TokenStore::write(QStringLiteral("old"), QStringLiteral("revoked-refresh")));
        TokenStore::resetForTests();
        SplashController::startDelay = 60ms;
        MirelApp app;
        app.show();
        QTRY_COMPARE(app.router().currentRoute().name, RouteName::login);
        // Waits past the 60 ms splash delay so a second login page would have had time to appear
        // before the counts below.
        QTest::qWait(100);
        QCOMPARE(app.router().depth(), 1);
        QCOMPARE(app.findChildren<LoginPage *>().size(), 1);
        // The refused refresh leaves the client without a token.
        QVERIFY(!DioClient::instance().token());
    }

    // With no server configured the user is told where they are: a message bar over the splash
    // (its automatic sign-in fails at once), then the login page's banner; no toast that only the
    // home shell would draw.
    void noServerIsShownWhereTheUserIs() {
        // Without a server, the automatic sign-in's first request makes the client emit
        // baseUrlMissing at once.
        testenv::TestEnv env(false);
        ToastNotifier::instance().resetForTests();
        SettingsStore::setBool(QStringLiteral("auto_login"), true);
        run(TokenStore::write(QStringLiteral("old"), QStringLiteral("refresh")));
        TokenStore::resetForTests();
        MirelApp app;
        app.resize(1200, 800);
        QString barOnSplash;
        // Records the bar's text only if the signal arrives while the splash is still the route,
        // proving the message was shown where the user was.
        connect(&DioClient::instance(), &DioClient::baseUrlMissing, &app, [&app, &barOnSplash] {
            // Connected after the app's own handler, so the bar is up when this runs.
            if (app.router().currentRoute().name == RouteName::splash && MessageBar::current(&app))
                barOnSplash = MessageBar::current(&app)->text();
        });
        app.show();
        QTRY_COMPARE(app.router().currentRoute().name, RouteName::login);
        // An empty barOnSplash here means the signal came after splash had gone or no bar was up.
        QCOMPARE(barOnSplash, AppConfig::noServerMessage());
        LoginPage *page = loginPageOf(app);
        QVERIFY(page);
        QTRY_COMPARE(page->controller().error().value_or(QString()), AppConfig::noServerMessage());
        QVERIFY(page->errorBanner()->isVisibleTo(page));
        // No toast was queued; the reset above keeps toasts from earlier tests out of this count.
        QVERIFY(ToastNotifier::instance().state().isEmpty());
    }

    void consentCannotBeDismissed() {
        testenv::TestEnv env(false);
        QWidget window;
        window.resize(1200, 800);
        window.show();
        bool finished = false;
        // The closure must outlive the coroutine that refers to its captures.
        auto waitForConsent = [&]() -> QCoro::Task<> {
            co_await PrivacyConsentDialog::checkAndShow(&window);
            finished = true;
        };
        // Starting the coroutine shows the dialog before its first suspension, so the dialog can
        // be found at once; task keeps the coroutine alive.
        auto task = waitForConsent();
        auto *dialog = window.findChild<PrivacyConsentDialog *>();
        QVERIFY(dialog);
        // The key must reach the dialog for its refusal to mean anything.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(QApplication::focusWidget() == dialog || dialog->isAncestorOf(QApplication::focusWidget()));
        // Escape, a click at the dialog's corner and closing the window must each leave
        // checkAndShow unresolved.
        QVERIFY(userinput::pressKey(dialog, Qt::Key_Escape));
        QVERIFY(userinput::click(dialog, {}, QPoint(5, 5)));
        window.close();  // the window's close button does not answer it either
        // Lets any queued reaction to those inputs run before asserting the coroutine is still
        // waiting.
        QApplication::processEvents();
        QVERIFY(!finished);
        QVERIFY(window.findChild<PrivacyConsentDialog *>());
        // Only the agree button resolves it, and agreeing stores privacy_agreed.
        QVERIFY(userinput::click(dialog->agreeButton()));
        QTRY_VERIFY(finished);
        QVERIFY(SettingsStore::getBool(QStringLiteral("privacy_agreed")));
        // Agreed once: never asked again.
        bool again = false;
        auto askAgain = [&]() -> QCoro::Task<> {
            co_await PrivacyConsentDialog::checkAndShow(&window);
            again = true;
        };
        // With privacy_agreed set, checkAndShow completes without suspending, so again is already
        // true on the next line with no event processing.
        auto second = askAgain();
        QVERIFY(again);
    }

    // A document opened from the consent dialog lies above it, where it can be read and left;
    // its back arrow or its "关闭" button returns to the dialog, which then still answers.
    void consentDocumentsRoundTrip_data() {
        // Two rows cover both documents and both ways back.
        QTest::addColumn<bool>("privacy");
        QTest::addColumn<bool>("closeButton");
        QTest::newRow("agreement, back arrow") << false << false;
        QTest::newRow("privacy policy, close button") << true << true;
    }
    void consentDocumentsRoundTrip() {
        QFETCH(bool, privacy);
        QFETCH(bool, closeButton);
        testenv::TestEnv env(false);
        QWidget window;
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool finished = false;
        auto waitForConsent = [&]() -> QCoro::Task<> {
            co_await PrivacyConsentDialog::checkAndShow(&window);
            finished = true;
        };
        auto task = waitForConsent();
        auto *dialog = window.findChild<PrivacyConsentDialog *>();
        QVERIFY(dialog);
        // dialog->document() holds the opened document while it is shown and turns null once it is
        // left.
        QVERIFY(userinput::click(privacy ? dialog->privacyLink() : dialog->agreementLink()));
        LegalPage *doc = dialog->document();
        QVERIFY(doc);
        // What the user sees at the middle of the window is the document, not the dialog.
        QWidget *top = window.childAt(window.rect().center());
        QVERIFY(top && (top == doc || doc->isAncestorOf(top)));
        QVERIFY(!dialog->isAncestorOf(top));
        QAbstractButton *leave = closeButton ? doc->closeButton() : doc->backButton();
        // "关闭" ends the document: the user scrolls down to it.
        if (auto *scroll = doc->findChild<QScrollArea *>(); scroll && scroll->widget()->isAncestorOf(leave))
            scroll->ensureWidgetVisible(leave);
        QVERIFY(userinput::click(leave));
        QTRY_VERIFY(!dialog->document());
        // Probes at the centre of the dialog's box to confirm the dialog is back on top and still
        // takes the agree click.
        top = window.childAt(dialog->box()->geometry().center());
        QVERIFY(top && dialog->isAncestorOf(top));
        QVERIFY(!finished);
        QVERIFY(userinput::click(dialog->agreeButton()));
        QTRY_VERIFY(finished);
    }

    void refusingQuits() {
        testenv::TestEnv env(false);
        QWidget window;
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int quits = 0;
        // The hook counts the refusal instead of quitting the test process; it is cleared at the
        // end so later tests do not call into this test's locals.
        PrivacyConsentDialog::quitApplication = [&quits] { ++quits; };
        // task keeps the coroutine alive while the dialog is answered.
        auto task = PrivacyConsentDialog::checkAndShow(&window);
        auto *dialog = window.findChild<PrivacyConsentDialog *>();
        QVERIFY(dialog);
        QVERIFY(userinput::click(dialog->rejectButton()));
        QCOMPARE(quits, 1);
        // Refusing records no consent.
        QVERIFY(!SettingsStore::getBool(QStringLiteral("privacy_agreed")));
        PrivacyConsentDialog::quitApplication = nullptr;
    }

    void aboutChecksOnceAtATime() {
        testenv::TestEnv env(false);
        int closes = 0;
        AboutPage about;
        QObject::connect(&about, &OverlayPage::closeRequested, &about, [&closes] { ++closes; });
        about.resize(1200, 800);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        int checks = 0;
        bool release = false;
        // The real check is swapped for pendingCheck, so it lasts until release is set and calls
        // can be counted.
        about.runCheck = [&checks, &release](QWidget *) -> QCoro::Task<> { return pendingCheck(&checks, &release); };
        QVERIFY(userinput::click(about.checkUpdateButton()));
        QVERIFY(about.isChecking());
        QVERIFY(userinput::click(about.checkUpdateButton()));  // pressed again while it checks
        // The second press while checking started no second check.
        QCOMPARE(checks, 1);
        release = true;
        QTRY_VERIFY(!about.isChecking());
        // After the check, the dialog's footer button makes the page raise closeRequested exactly
        // once.
        QVERIFY(userinput::click(about.dialog()->footerButton()));
        QCOMPARE(closes, 1);
        const auto shots =
            screenshot::renderBoth([] { return new AboutPage(); }, QStringLiteral("about_page"), 1200, 800);
        QVERIFY(!shots.first.isNull());
    }

    void noUpdateSaysSo() {
        testenv::TestEnv env;
        // Points the update check at the test server.
        SettingsStore::setString(QStringLiteral("update_base_url"), env.server().baseUrl().toString());
        QWidget window;
        window.resize(1000, 700);
        window.show();
        // A manifest whose latest version the app treats as not newer, as the expected notice
        // shows.
        env.server().state<standin::UpdateState>().rawManifest = QByteArray(R"({"latest":{"version":"1.0.6"}})");
        AboutPage about(&window);
        about.setGeometry(window.rect());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The second argument is a condition the click waits for, here a notice shown in the
        // window.
        QVERIFY(userinput::click(about.checkUpdateButton(),
                                 [&window] { return !UpdateNoticeDialog::shownIn(&window).isEmpty(); }));
        QTRY_VERIFY(!about.isChecking());
        // The manifest was really fetched from the server's path.
        QVERIFY(!env.server().requestsTo(QStringLiteral("/updates/mirel/latest.json")).isEmpty());
        const auto notices = UpdateNoticeDialog::shownIn(&window);
        QCOMPARE(notices.size(), 1);
        // Exactly one notice, carrying the up-to-date text.
        QCOMPARE(notices.first()->text(), QStringLiteral("当前已是最新版本"));
    }
};

MIREL_TEST_MAIN(TestAppFlow)
#include "tst_app_flow_e2e.moc"
