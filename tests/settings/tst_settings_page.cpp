// The settings dialog against the stand-in: the rules (masked address, password input), the stored
// switches and the e-mail preference, the binding dialog it opens, the theme, the nickname, the
// cache clear with its list refill, the password form, the user block, and pictures.
#include "data/bootstrap/home_lists_bootstrap.h"
#include "data/local/local_cache.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/theme/theme_mode_notifier.h"
#include "design/widgets/app_button.h"
#include "design/widgets/app_input.h"
#include "design/widgets/app_segmented.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/confirm_dialog.h"
#include "design/widgets/styled_text.h"
#include "design/widgets/toast.h"
#include "design/widgets/toggle_switch.h"
#include "features/notices/channel_controls.h"
#include "features/notices/email_bind_dialog.h"
#include "features/settings/change_password_dialog.h"
#include "features/settings/settings_avatar.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_rules.h"
#include "focus_walk.h"
#include "screenshot.h"
#include "standin/auth_state.h"
#include "standin/channel_state.h"
#include "standin/seed.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "user_input.h"
#include "utils/async.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

// QTest data columns need a registered metatype, so Brightness must be declared before
// everyTabStopShows_data can hold it.
Q_DECLARE_METATYPE(Brightness)

using namespace std::chrono_literals;
using standin::Reply;

namespace {

// The page reads this list when it opens to learn the e-mail channel's push preference; several
// tests script or delay it.
const QString kConnections = QStringLiteral("/api/channels/connections");
// The password form posts here; tests count requests to it to prove whether the form sent
// anything.
const QString kPassword = QStringLiteral("/api/user/change-password");
// The address bound in the binding tests; its masked form must appear in the e-mail explanation.
const QString kAddress = QStringLiteral("li.lei@example.cn");

// Counts recorded requests with the given method whose path contains pathPart; an empty pathPart
// is contained in every path, so requestsWith(env, "PATCH", QString()) counts every PATCH.
int requestsWith(testenv::TestEnv &env, const QByteArray &method, const QString &pathPart) {
    int n = 0;
    for (const standin::Request &r : env.server().requests()) n += r.method == method && r.path.contains(pathPart);
    return n;
}

// Substring search over every captured log line, so a test can match the end of a line without its
// prefix.
bool hasLine(const testenv::TestEnv &env, const QString &part) {
    for (const QString &line : env.logLines()) {
        if (line.contains(part)) return true;
    }
    return false;
}

// The stand-in without an e-mail connection.
void dropEmailConnection(testenv::TestEnv &env) {
    // Rebuilds the server's connection list without any entry whose provider is "email", keeping
    // the others in order; tests call it before appending their own, so at most one e-mail
    // connection exists.
    QJsonArray kept;
    for (const QJsonValue &v : env.server().state<standin::ChannelState>().connections) {
        if (v.toObject().value(QStringLiteral("provider")).toString() != QLatin1String("email")) kept << v;
    }
    env.server().state<standin::ChannelState>().connections = kept;
}

// An e-mail connection with push_enabled under metadata.preferences, the field the page reads for
// the e-mail switch; its id is what the ":id" PATCH route receives.
QJsonObject emailConnection(bool pushEnabled) {
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("conn_em_9")},
        {QStringLiteral("provider"), QStringLiteral("email")},
        {QStringLiteral("status"), QStringLiteral("connected")},
        {QStringLiteral("metadata"),
         QJsonObject{{QStringLiteral("preferences"), QJsonObject{{QStringLiteral("push_enabled"), pushEnabled}}}}}};
}

// Writes the fetched image into a shared optional so a detached fetch can be polled by QTRY; the
// shared pointer keeps the slot alive whichever side ends first.
QCoro::Task<> fetchPictureInto(QString url, PictureLimits limits, std::shared_ptr<std::optional<QImage>> out) {
    *out = co_await fetchPicture(std::move(url), limits);
}

// Hosts one SettingsPage in a shown top-level window, counts its close requests and records the
// avatar addresses it asks for.
struct Shown {
    QWidget window;
    int closes = 0;
    QStringList pictures;  // the avatar addresses asked for
    QPointer<SettingsPage> page;

    explicit Shown(SettingsPage::Deps deps = {}, int width = 1100, int height = 860) {
        window.resize(width, height);
        // A loadPicture given by the caller is kept; otherwise only addresses ending in ".png"
        // give an 8×8 image and every other address a null one, so a test can make a picture load
        // or fail by its address.
        if (!deps.loadPicture) {
            deps.loadPicture = [this](QString url) -> QCoro::Task<QImage> {
                pictures << url;
                QImage image;
                if (url.endsWith(QLatin1String(".png"))) {
                    image = QImage(8, 8, QImage::Format_RGB32);
                    image.fill(Qt::darkCyan);
                }
                co_return image;
            };
        }
        // The page is a child of the window, which deletes it; the QPointer turns null when a test
        // deletes the page itself.
        page = new SettingsPage(&window, deps);
        QObject::connect(page, &OverlayPage::closeRequested, page, [this] { ++closes; });
        page->setGeometry(window.rect());
        // Clicks and pixel reads need a window that is really on the screen, hence the wait for
        // exposure.
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    SettingsState &state() { return page->state(); }
    // A predicate for click: true once a ChangePasswordDialog shows in this window.
    std::function<bool()> passwordFormOpened() {
        return [this] { return !ModalCard::shownIn<ChangePasswordDialog>(&window).isEmpty(); };
    }
    // The password form, opened by its button.
    ChangePasswordDialog *openPasswordForm() {
        // Gives nullptr when the click's predicate never held, so callers check the pointer before
        // use.
        if (!click(page->changePasswordButton(), passwordFormOpened())) return nullptr;
        return ModalCard::shownIn<ChangePasswordDialog>(&window).value(0);
    }
    // Clicks `w` through the window, the settings scrolled to it first as a user scrolls.
    bool click(QWidget *w, const std::function<bool()> &done = {}, QPoint pos = {}) {
        // Walks every ancestor and lets each scroll area bring the widget into view, so a control
        // below the fold is clicked where a user would see it.
        for (QWidget *up = w ? w->parentWidget() : nullptr; up; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) scroll->ensureWidgetVisible(w);
        }
        (void)testenv::drainPosted();
        return userinput::click(w, done, pos);
    }
    // True once the e-mail preference read started at opening has ended.
    bool settled() { return state().preferenceSettled(); }
};

}  // namespace

class TestSettingsPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test starts with no toasts and a signed-in user with an address; the refill steps get a
    // 2 s limit and no pause, which keeps clearCacheAndRefill short.
    void init() {
        ToastNotifier::instance().resetForTests();
        UserNotifier::instance().setUser(fixture::demoUserWithEmail(QStringLiteral("zhangwei@example.com")));
        HomeListsBootstrap::stepLimit = 2000ms;
        HomeListsBootstrap::stepPause = 0ms;
    }
    void cleanup() { UserNotifier::instance().clear(); }

    // The walk reads pixels, so it runs in both themes.
    void everyTabStopShows_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::light;
        QTest::newRow("dark") << Brightness::dark;
    }
    // Tab pressed on the window goes round the dialog's controls, never behind it, and every stop
    // shows on the screen; Space then acts on the control that shows it.
    void everyTabStopShows() {
        QFETCH(Brightness, brightness);
        testenv::TestEnv env;
        screenshot::applyTheme(brightness);
        Shown s;
        QVERIFY(focuswalk::activate(&s.window));
        QTRY_VERIFY(s.page->systemNotifySwitch()->isVisible());
        // The walk compares pixels before and after each Tab, so any repaint of its own would read
        // as a focus change.
        QTRY_VERIFY(s.settled());  // nothing repaints on its own while the walk reads the pixels
        QVERIFY(testenv::drainPosted());
        // Presses Tab 24 times and records each stop with the pixels that changed.
        const QList<focuswalk::Stop> stops = focuswalk::walk(&s.window, 24);
        QCOMPARE(stops.size(), 24);
        QSet<QWidget *> distinct;
        for (const focuswalk::Stop &stop : stops) {
            // Every stop must be a descendant of the page: focus may never reach the window behind
            // the dialog.
            QVERIFY2(stop.widget && s.page->isAncestorOf(stop.widget), qPrintable(stop.name + " lies outside"));
            QVERIFY2(!stop.unseen(),
                     qPrintable(QStringLiteral("Tab to %1 changed %2 pixels").arg(stop.name).arg(stop.changed)));
            distinct << stop.widget;
        }
        // Fewer than 24 distinct widgets proves focus wrapped round; at least 4 proves it did not
        // stay on one control.
        QVERIFY2(distinct.size() >= 4 && distinct.size() < 24, "Tab does not go round the dialog's controls");
        // The theme is global, so the light theme is put back for later tests.
        screenshot::applyTheme(Brightness::light);
    }

    // A local part of three or more keeps its first and last character with a star for each one
    // between (five → three stars); two or one character become all stars; no "@", two "@" or an
    // empty local part leave the text as it is.
    void maskEmail_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("five before @") << "zhang@example.com"
                                       << "z***g@example.com";
        QTest::newRow("three before @") << "abc@x.cn"
                                        << "a*c@x.cn";
        QTest::newRow("two before @") << "ab@x.cn"
                                      << "**@x.cn";
        QTest::newRow("one before @") << "a@x.cn"
                                      << "*@x.cn";
        QTest::newRow("nothing before @") << "@x.cn"
                                          << "@x.cn";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("no @") << "zhang.example.com"
                              << "zhang.example.com";
        QTest::newRow("two @") << "a@b@c.cn"
                               << "a@b@c.cn";
        // Characters, not bytes, are counted: the three CJK characters keep their first and last.
        QTest::newRow("CJK local part") << "张伟明@x.cn"
                                        << "张*明@x.cn";
    }
    void maskEmail() {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        QCOMPARE(settingsrules::maskEmail(address), shown);
    }

    // The disc's letter is the shown name's first grapheme, never half of a surrogate pair.
    void avatarLetter_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        // The letter is upper-cased, and an empty name gives "?".
        QTest::newRow("latin") << "alice"
                               << "A";
        QTest::newRow("CJK") << "投研小王"
                             << "投";
        QTest::newRow("emoji") << "🚀火箭"
                               << "🚀";
        QTest::newRow("joined emoji") << "👩‍💻研究员"
                                      << "👩‍💻";
        // The base letter is upper-cased and its combining accent kept with it, as one grapheme.
        QTest::newRow("combining accent") << "e\u0301mile"
                                          << "E\u0301";
        QTest::newRow("empty") << ""
                               << "?";
    }
    void avatarLetter() {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        QCOMPARE(settingsrules::avatarLetter(name), letter);
    }

    // The form refuses with a message; the texts count as typed (blanks are characters).
    void passwordRules_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        // Each row breaks exactly one rule, so the message names that rule; the last two rows pass
        // and expect no message.
        QTest::newRow("no current") << ""
                                    << "abcdef"
                                    << "abcdef"
                                    << "请输入当前密码";
        QTest::newRow("no new") << "old"
                                << ""
                                << "abcdef"
                                << "请输入新密码";
        QTest::newRow("no confirmation") << "old"
                                         << "abcdef"
                                         << ""
                                         << "请再次输入新密码";
        QTest::newRow("five characters") << "old"
                                         << "abcde"
                                         << "abcde"
                                         << "新密码至少6位";
        QTest::newRow("confirmation differs") << "old"
                                              << "abcdef"
                                              << "abcdeg"
                                              << "两次输入的新密码不一致";
        QTest::newRow("differs only by a blank") << "old"
                                                 << "abcdef"
                                                 << "abcdef "
                                                 << "两次输入的新密码不一致";
        QTest::newRow("six characters") << "old"
                                        << "abcdef"
                                        << "abcdef"
                                        << "";
        // A single blank is a current password, and " abcde" counts as six characters.
        QTest::newRow("blanks count") << " "
                                      << " abcde"
                                      << " abcde"
                                      << "";
    }
    void passwordRules() {
        QFETCH(QString, current);
        QFETCH(QString, next);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        // value_or turns an accepted form into an empty string, so one message column covers both
        // outcomes.
        QCOMPARE(settingsrules::passwordError(current, next, confirm).value_or(QString()), message);
    }

    // Stored switches show at creation, defaults where absent; the e-mail switch then follows the
    // e-mail channel's push preference and stores it.
    void loadsSwitches_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("pushEnabled");
        QTest::addColumn<QList<bool>>("shown");
        // The list order is system, e-mail, tray, auto start; with nothing stored they default to
        // on, on, on, off.
        QTest::newRow("nothing stored") << QByteArray("{}") << true << QList<bool>{true, true, true, false};
        // The stored email_notify is true, yet the switch shows off, because the channel's
        // push_enabled (false) wins once the read ends.
        QTest::newRow("stored values")
            << QByteArray(R"({"system_notify":false,"email_notify":true,"tray_resident":false,"auto_start":true})")
            << false << QList<bool>{false, false, false, true};
        // Values that are not JSON booleans, such as "no" and 1, fall back to the defaults.
        QTest::newRow("not flags") << QByteArray(R"({"system_notify":"no","auto_start":1})") << true
                                   << QList<bool>{true, true, true, false};
    }
    void loadsSwitches() {
        QFETCH(QByteArray, stored);
        QFETCH(bool, pushEnabled);
        QFETCH(QList<bool>, shown);
        testenv::TestEnv env;
        env.writeSupportFile(QStringLiteral("settings.json"), stored);
        // The store is reset after the file is written, so the values the page shows come from
        // that file.
        SettingsStore::resetForTests();
        dropEmailConnection(env);
        env.server().state<standin::ChannelState>().connections.append(emailConnection(pushEnabled));
        Shown s;
        // The switches show at creation from the stored values, with no loading layer while the
        // channel is read.
        QVERIFY(!s.page->showsLoadingLayer());
        QTRY_VERIFY(s.settled());
        const QList<bool> now{s.page->systemNotifySwitch()->isOn(), s.page->emailNotifySwitch()->isOn(),
                              s.page->trayResidentSwitch()->isOn(), s.page->autoStartSwitch()->isOn()};
        QCOMPARE(now, shown);
        // The read's push preference is written back to the stored e-mail flag.
        QCOMPARE(SettingsStore::getBool(SettingsState::kEmailNotify), pushEnabled);
        // Loading shows no success toast; toasts come only from the user's switching.
        QVERIFY(fixture::toasts(ToastType::success).isEmpty());
    }

    // Without a channel, or without the service, the preference reads as off.
    void preferenceOffWhenUnreachable() {
        testenv::TestEnv env;
        SettingsStore::setBool(SettingsState::kEmailNotify, true);
        env.server().script("GET", kConnections, Reply::error(503, QStringLiteral("down")));
        Shown s;
        QVERIFY(s.page->emailNotifySwitch()->isOn());
        QTRY_VERIFY(s.settled());
        QVERIFY(!s.page->emailNotifySwitch()->isOn());
        QVERIFY(!SettingsStore::getBool(SettingsState::kEmailNotify));
    }

    // The read at opening answers after the user switched: the user's value stays, shown and stored.
    void lateReadKeepsTheUsersSwitch() {
        testenv::TestEnv env;
        dropEmailConnection(env);
        env.server().state<standin::ChannelState>().connections.append(emailConnection(true));
        env.server().script(
            "GET", kConnections,
            Reply::envelope(QJsonObject{{QStringLiteral("connections"), QJsonArray{emailConnection(true)}}}).after(300),
            1);
        Shown s;
        // The read has not ended, proving the clicks happen during it.
        QVERIFY(!s.settled());
        QVERIFY(s.click(s.page->emailNotifySwitch()));
        QVERIFY(s.page->emailNotifySwitch()->isOn());
        QVERIFY(s.click(s.page->emailNotifySwitch()));
        QVERIFY(!s.page->emailNotifySwitch()->isOn());
        QTRY_COMPARE(fixture::toasts(ToastType::success).size(), 2);
        QTRY_VERIFY(s.settled());
        QVERIFY(!s.page->emailNotifySwitch()->isOn());
        QVERIFY(!SettingsStore::getBool(SettingsState::kEmailNotify));
        // The two requests run side by side, so their answers (and toasts) may come in either order.
        QStringList shown = fixture::toasts(ToastType::success);
        shown.sort();
        QStringList expected{QStringLiteral("已开启邮件通知"), QStringLiteral("已关闭邮件通知")};
        expected.sort();
        QCOMPARE(shown, expected);
    }

    // Switching on without an address leaves the switch off and opens the binding dialog; after a
    // successful binding the switch turns on by itself, without a request to the service.
    void emailSwitchOpensBinding() {
        testenv::TestEnv env;
        dropEmailConnection(env);
        UserNotifier::instance().setUser(fixture::demoUserWithEmail(QString()));
        Shown s;
        QTRY_VERIFY(s.settled());
        QCOMPARE(s.page->emailExplanationText(), QStringLiteral("绑定邮箱后接收任务邮件通知"));
        QVERIFY(s.click(s.page->emailNotifySwitch()));
        QVERIFY(!s.page->emailNotifySwitch()->isOn());
        QCOMPARE(fixture::toasts(ToastType::error), QStringList{QStringLiteral("请先绑定邮箱后再开启邮件通知")});
        QPointer<EmailBindDialog> d = s.window.findChild<EmailBindDialog *>();
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->title(), QStringLiteral("绑定邮箱"));

        QTest::keyClicks(d->addressField(), kAddress);
        QVERIFY(s.click(d->codeButton()));
        // A countdown above zero shows that the code request succeeded before the code is typed.
        QTRY_VERIFY(d->flow().countdown() > 0);
        QTest::keyClicks(d->codeField(), standin::ChannelState::kDemoCode);
        QVERIFY(s.click(d->confirmButton()));
        // The QPointer turns null once the dialog is gone after a successful binding.
        QTRY_VERIFY(!d);
        QTRY_VERIFY(s.page->emailNotifySwitch()->isOn());
        QVERIFY(SettingsStore::getBool(SettingsState::kEmailNotify));
        QVERIFY(fixture::toasts(ToastType::success).contains(QStringLiteral("已自动开启邮件通知")));
        // Turning the switch on after binding sends no preference PATCH.
        QCOMPARE(requestsWith(env, "PATCH", QStringLiteral("/preferences")), 0);
        QCOMPARE(s.page->emailExplanationText(),
                 QStringLiteral("任务状态变化时发送邮件至 ") + settingsrules::maskEmail(kAddress));

        // Switching off without a bound address succeeds: there is no channel to update.
        dropEmailConnection(env);
        // A second tap turns the switch off; with no connection to update it still succeeds with a
        // toast.
        QVERIFY(s.click(s.page->emailNotifySwitch()));
        QTRY_VERIFY(fixture::toasts(ToastType::success).contains(QStringLiteral("已关闭邮件通知")));
        QVERIFY(!s.page->emailNotifySwitch()->isOn());
        // No log line may contain the verification code.
        QCOMPARE(env.linesWithSecrets({standin::ChannelState::kDemoCode}), QStringList());
    }

    // A refused tap (no address) during the opening read moves nothing, so the read still sets the
    // switch.
    void refusedTapKeepsTheOpeningRead() {
        testenv::TestEnv env;
        dropEmailConnection(env);
        env.server().state<standin::ChannelState>().connections.append(emailConnection(true));
        UserNotifier::instance().setUser(fixture::demoUserWithEmail(QString()));
        SettingsDeps deps;
        // A no-op opener, so the state runs without widgets and the refused tap opens nothing.
        deps.openEmailBind = [](std::function<void()>) {};
        SettingsState state(deps);
        QVERIFY(!state.preferenceSettled());
        // The tap comes before the opening read has settled; refused for lack of an address, it
        // changes nothing, so the read may still set the switch.
        testenv::run(state.setEmailNotify(true));
        QVERIFY(!state.emailNotify());
        QCOMPARE(fixture::toasts(ToastType::error), QStringList{QStringLiteral("请先绑定邮箱后再开启邮件通知")});
        QTRY_VERIFY(state.preferenceSettled());
        QVERIFY(state.emailNotify());
        QVERIFY(SettingsStore::getBool(SettingsState::kEmailNotify));
    }

    // Without widgets: the binding is asked for, its success turns the switch on after the frame;
    // a switch already on is left alone.
    void bindingWithoutWidgets() {
        testenv::TestEnv env;
        dropEmailConnection(env);
        UserNotifier::instance().setUser(fixture::demoUserWithEmail(QString()));
        std::function<void()> onBound;
        QList<std::function<void()>> frames;
        SettingsDeps deps;
        // The binding's success callback is kept so the test can call it at will; frames collects
        // the work the state defers until after a frame.
        deps.openEmailBind = [&onBound](std::function<void()> bound) { onBound = std::move(bound); };
        deps.afterFrame = [&frames](std::function<void()> work) { frames << std::move(work); };
        SettingsState state(deps);
        QTRY_VERIFY(state.preferenceSettled());
        testenv::run(state.setEmailNotify(true));
        QVERIFY(onBound && !state.emailNotify());
        // The user still has no address: one frame of work is queued, and running it turns nothing
        // on.
        onBound();
        QCOMPARE(frames.size(), 1);
        frames.takeFirst()();  // still no address: nothing
        QVERIFY(!state.emailNotify());
        UserNotifier::instance().setUser(fixture::demoUserWithEmail(kAddress));
        // With an address now bound, the deferred work turns the switch on, stores it and shows
        // the automatic toast.
        onBound();
        frames.takeFirst()();
        QVERIFY(state.emailNotify() && SettingsStore::getBool(SettingsState::kEmailNotify));
        QCOMPARE(fixture::toasts(ToastType::success), QStringList{QStringLiteral("已自动开启邮件通知")});
        // A switch already on queues no further frame work.
        onBound();
        QVERIFY(frames.isEmpty());  // already on
        // The whole binding path sends no PATCH to the service.
        QCOMPARE(requestsWith(env, "PATCH", QString()), 0);
    }

    // A binding dialog closed without binding turns nothing on.
    void bindingClosedKeepsOff() {
        testenv::TestEnv env;
        dropEmailConnection(env);
        UserNotifier::instance().setUser(fixture::demoUserWithEmail(QString()));
        Shown s;
        QTRY_VERIFY(s.settled());
        QVERIFY(s.click(s.page->emailNotifySwitch()));
        QPointer<EmailBindDialog> d = s.window.findChild<EmailBindDialog *>();
        QVERIFY(d);
        QVERIFY(s.click(d->cancelButton()));
        QTRY_VERIFY(!d);
        QVERIFY(!s.page->emailNotifySwitch()->isOn());
        QVERIFY(!fixture::toasts(ToastType::success).contains(QStringLiteral("已自动开启邮件通知")));
    }

    // A save the service refuses puts the switch and the setting back.
    void failedSaveReverts() {
        testenv::TestEnv env;
        dropEmailConnection(env);
        env.server().state<standin::ChannelState>().connections.append(emailConnection(false));
        Shown s;
        QTRY_VERIFY(s.settled());
        QVERIFY(!s.page->emailNotifySwitch()->isOn());
        // Any preference PATCH of the e-mail connection now fails with 500.
        env.server().script("PATCH", QStringLiteral("/api/channels/connections/:id/preferences"),
                            Reply::error(500, QStringLiteral("down")));
        // The switch turns on before the answer comes, and the click waits for exactly that.
        QVERIFY(s.click(s.page->emailNotifySwitch(), [&s] { return s.page->emailNotifySwitch()->isOn(); }));
        QVERIFY(s.page->emailNotifySwitch()->isOn());  // at once
        // After the refusal an error toast shows, and the switch and the stored flag both return
        // to off.
        QTRY_COMPARE(fixture::toasts(ToastType::error), QStringList{QStringLiteral("通知偏好保存失败")});
        QVERIFY(!s.page->emailNotifySwitch()->isOn());
        QVERIFY(!SettingsStore::getBool(SettingsState::kEmailNotify));
        // The save carried the other three switches as they are.
        QCOMPARE(requestsWith(env, "PATCH", QStringLiteral("/preferences")), 1);
    }

    // A save answered once its user signed out and another signed in says nothing to the new user
    // and moves no switch, whether it was accepted or refused and whether the page went with the
    // sign-out or is still shown.
    void emailSaveAfterAnotherSignedIn_data() {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("pageGoes");
        QTest::newRow("accepted, page went") << true << true;
        QTest::newRow("accepted, page still shown") << true << false;
        QTest::newRow("refused, page went") << false << true;
        QTest::newRow("refused, page still shown") << false << false;
    }
    void emailSaveAfterAnotherSignedIn() {
        QFETCH(bool, accepted);
        QFETCH(bool, pageGoes);
        testenv::TestEnv env;
        dropEmailConnection(env);
        env.server().state<standin::ChannelState>().connections.append(emailConnection(false));
        Shown s;
        QTRY_VERIFY(s.settled());
        // The switch happens while the request is open: the server has it, the client waits.
        env.server().script(
            "PATCH", QStringLiteral("/api/channels/connections/:id/preferences"), [&](const standin::Request &) {
                // Inside the server's handler, before the answer is sent: the page may be deleted
                // and another user signs in, so the client gets the answer only after both
                // happened.
                if (pageGoes) delete s.page.data();
                fixture::signInAsOtherUser(QString());
                return accepted ? Reply::envelope(QJsonObject{}) : Reply::error(500, QStringLiteral("down"));
            });
        // The predicate ends the click once the page is gone or the switch shows on.
        QVERIFY(s.click(s.page->emailNotifySwitch(), [&s] { return !s.page || s.page->emailNotifySwitch()->isOn(); }));
        // Waits for the discard line or for any toast; the next checks then demand no toast, so a
        // toast here fails the test.
        QTRY_VERIFY(hasLine(env, QStringLiteral("_setEmailNotify: 用户已变化，丢弃结果")) ||
                    !fixture::toasts().isEmpty());
        // Queued work runs before the checks, so a late toast or switch change would be seen.
        QVERIFY(testenv::drainPosted());
        QCOMPARE(requestsWith(env, "PATCH", QStringLiteral("/preferences")), 1);
        QCOMPARE(fixture::toasts(), QStringList());
        QCOMPARE(bool(s.page), !pageGoes);
        // A page still shown keeps the switch on even for a refused save: the discarded answer
        // moves nothing.
        if (s.page) QVERIFY(s.page->emailNotifySwitch()->isOn());
        // The stored flag set by the tap stays true in all four rows.
        QVERIFY(SettingsStore::getBool(SettingsState::kEmailNotify));
    }

    // which picks the switch: 0 system notify, 2 tray resident, 3 auto start; the e-mail switch
    // (1) is tested on its own.
    void localSwitches_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("initially");
        QTest::addColumn<QString>("offText");
        QTest::addColumn<QString>("onText");
        QTest::newRow("system notify") << 0 << "system_notify" << true << "已关闭系统通知"
                                       << "已开启系统通知";
        QTest::newRow("tray resident") << 2 << "tray_resident" << true << "已关闭托盘驻留"
                                       << "已开启托盘驻留";
        QTest::newRow("auto start") << 3 << "auto_start" << false << "已关闭开机自启"
                                    << "已开启开机自启";
    }
    void localSwitches() {
        QFETCH(int, which);
        QFETCH(QString, key);
        QFETCH(bool, initially);
        QFETCH(QString, offText);
        QFETCH(QString, onText);
        testenv::TestEnv env;
        Shown s;
        ToggleSwitch *sw = which == 0   ? s.page->systemNotifySwitch()
                           : which == 2 ? s.page->trayResidentSwitch()
                                        : s.page->autoStartSwitch();
        QCOMPARE(sw->isOn(), initially);
        QVERIFY(s.click(sw));
        QCOMPARE(sw->isOn(), !initially);
        // Passing the initial value as the default makes this fail if nothing was written.
        QCOMPARE(SettingsStore::getBool(key, initially), !initially);
        QVERIFY(s.click(sw));
        QCOMPARE(SettingsStore::getBool(key, !initially), initially);
        // One toast per tap, in tap order.
        QCOMPARE(fixture::toasts(ToastType::success),
                 initially ? (QStringList{offText, onText}) : (QStringList{onText, offText}));
        // Nothing of it goes to the service.
        QCOMPARE(requestsWith(env, "PATCH", QString()) + requestsWith(env, "POST", QString()), 0);
        // A new dialog reads the stored value.
        QVERIFY(s.click(sw));
        // A third tap above left the stored value at !initially, which a freshly built page must
        // show.
        Shown again;
        ToggleSwitch *other = which == 0   ? again.page->systemNotifySwitch()
                              : which == 2 ? again.page->trayResidentSwitch()
                                           : again.page->autoStartSwitch();
        QCOMPARE(other->isOn(), !initially);
    }

    // "浅色" shows for the system mode; the selected segment does nothing; the other switches.
    void theme() {
        // The system mode selects segment 0; clicking that segment again keeps the system mode and
        // shows no toast.
        testenv::TestEnv env;
        ThemeModeNotifier::instance().setMode(ThemeMode::system);
        Shown s;
        AppSegmented<bool> *seg = s.page->themeControl();
        QCOMPARE(seg->selectedIndex(), 0);
        QVERIFY(s.click(seg, {}, seg->segmentRect(0).center().toPoint()));
        QCOMPARE(ThemeModeNotifier::instance().state(), ThemeMode::system);
        QVERIFY(fixture::toasts(ToastType::success).isEmpty());
        // Segment 1 gives dark and stores "dark" under theme_mode.
        QVERIFY(s.click(seg, {}, seg->segmentRect(1).center().toPoint()));
        QCOMPARE(ThemeModeNotifier::instance().state(), ThemeMode::dark);
        QCOMPARE(SettingsStore::getString(QStringLiteral("theme_mode")), QStringLiteral("dark"));
        QCOMPARE(seg->selectedIndex(), 1);
        // Clicking the selected dark segment does nothing; segment 0 then gives light, so only two
        // toasts appear.
        QVERIFY(s.click(seg, {}, seg->segmentRect(1).center().toPoint()));
        QVERIFY(s.click(seg, {}, seg->segmentRect(0).center().toPoint()));
        QCOMPARE(ThemeModeNotifier::instance().state(), ThemeMode::light);
        QCOMPARE(fixture::toasts(ToastType::success),
                 (QStringList{QStringLiteral("已切换为深色主题"), QStringLiteral("已切换为浅色主题")}));
        ThemeModeNotifier::instance().setMode(ThemeMode::system);  // while the test's folder is in use
    }

    // Editing: blanks dropped on save, an empty name refused, at most 20 characters, a cancel
    // puts back the signed-in user's nickname; only the nickname of the user changes.
    void nickname() {
        testenv::TestEnv env;
        Shown s;
        QCOMPARE(s.page->shownName(), standin::demoAccount().nickname);
        QCOMPARE(s.page->usernameText(), standin::demoAccount().username);
        QVERIFY(s.click(s.page->editButton()));
        QVERIFY(s.state().isEditing() && s.page->nicknameEditor()->isVisible());
        QCOMPARE(s.page->nicknameEditor()->text(), standin::demoAccount().nickname);
        // A name of blanks only is refused and editing goes on.
        s.page->nicknameEditor()->setText(QStringLiteral("   "));
        QVERIFY(s.click(s.page->saveNicknameButton()));
        QCOMPARE(fixture::toasts(ToastType::error), QStringList{QStringLiteral("昵称不能为空")});
        QVERIFY(s.state().isEditing());

        s.page->nicknameEditor()->clear();
        // Twenty-six letters typed; the editor keeps only the first 20.
        QTest::keyClicks(s.page->nicknameEditor(), QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        QCOMPARE(s.page->nicknameEditor()->text(), QStringLiteral("abcdefghijklmnopqrst"));
        // Return in the editor saves; the surrounding blanks are dropped.
        s.page->nicknameEditor()->setText(QStringLiteral("  投研小王  "));
        QVERIFY(s.click(s.page->nicknameEditor()));
        QVERIFY(userinput::pressKey(s.page->nicknameEditor(), Qt::Key_Return));
        QVERIFY(!s.state().isEditing());
        QCOMPARE(fixture::toasts(ToastType::success), QStringList{QStringLiteral("昵称更新成功")});
        UserInfo expected = fixture::demoUserWithEmail(QStringLiteral("zhangwei@example.com"));
        expected.nickname = QStringLiteral("投研小王");
        // The whole user equals the original but for its nickname.
        QCOMPARE(*UserNotifier::instance().state(), expected);
        QCOMPARE(s.page->shownName(), QStringLiteral("投研小王"));
        // Every request so far is a connections read, so the rename is sent nowhere.
        QCOMPARE(env.server().requests().size(), requestsWith(env, "GET", kConnections));  // nothing sent

        QVERIFY(s.click(s.page->editButton()));
        s.page->nicknameEditor()->setText(QStringLiteral("临时"));
        // Cancel puts the editor back to the current nickname and leaves the user unchanged.
        QVERIFY(s.click(s.page->cancelNicknameButton()));
        QVERIFY(!s.state().isEditing());
        QCOMPARE(s.page->nicknameEditor()->text(), QStringLiteral("投研小王"));
        QCOMPARE(UserNotifier::instance().state()->nickname, QStringLiteral("投研小王"));
    }

    // The user block follows the signed-in user: the picture when it loads, else the letter; the
    // user name, else "已登录"; signed out, "用户".
    void userBlock() {
        testenv::TestEnv env;
        Shown s;
        // With no avatar address the disc shows the nickname's first character upper-cased, and no
        // picture is fetched.
        QCOMPARE(s.page->avatar()->letter(), standin::demoAccount().nickname.left(1).toUpper());
        QVERIFY(!s.page->avatar()->showsPicture());
        QVERIFY(s.pictures.isEmpty());
        UserInfo u = fixture::demoUserWithEmail(kAddress);
        u.nickname = QStringLiteral("alice");
        u.avatar = QStringLiteral("https://cdn.example/a.png");
        // A ".png" address loads through Shown's default loader, so the disc switches to the
        // picture.
        UserNotifier::instance().setUser(u);
        QTRY_VERIFY(s.page->avatar()->showsPicture());
        QCOMPARE(s.page->avatar()->letter(), QStringLiteral("A"));
        // A six-character local part keeps its first and last letters with four stars between.
        QCOMPARE(s.page->emailExplanationText(), QStringLiteral("任务状态变化时发送邮件至 l****i@example.cn"));
        // An address without ".png" gives a null image, so the disc falls back to the letter, and
        // the empty user name shows "已登录".
        u.avatar = QStringLiteral("https://cdn.example/broken");
        u.username.clear();
        UserNotifier::instance().setUser(u);
        QTRY_COMPARE(s.pictures.size(), 2);
        QVERIFY(!s.page->avatar()->showsPicture());
        QCOMPARE(s.page->usernameText(), QStringLiteral("已登录"));
        // Signed out, the name falls back to "用户" and the letter to its first character.
        UserNotifier::instance().clear();
        QCOMPARE(s.page->shownName(), QStringLiteral("用户"));
        QCOMPARE(s.page->avatar()->letter(), QStringLiteral("用"));
        QCOMPARE(s.page->emailExplanationText(), QStringLiteral("绑定邮箱后接收任务邮件通知"));
    }

    // Only http(s) pictures are fetched, without the session's headers.
    void pictureFetch() {
        testenv::TestEnv env;
        QImage png(4, 4, QImage::Format_RGB32);
        png.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
        env.server().route("GET", QStringLiteral("/standin/avatar.png"),
                           [bytes](const standin::Request &) { return Reply::raw(bytes, "image/png"); });
        // A session token is set, so the missing Authorization header below shows that pictures
        // leave the session's headers out.
        testenv::run(DioClient::instance().setToken(testenv::kSecretToken));
        const QString url = env.server().baseUrl().toString() + QStringLiteral("/standin/avatar.png");
        const QImage image = testenv::run(fetchPicture(url));
        QCOMPARE(image.size(), QSize(4, 4));
        QVERIFY(
            env.server().requestsTo(QStringLiteral("/standin/avatar.png")).first().header("Authorization").isEmpty());
        // A file address is not http(s) and gives a null image.
        QVERIFY(testenv::run(fetchPicture(QStringLiteral("file:///etc/hostname"))).isNull());
        QVERIFY(testenv::run(fetchPicture(url + QStringLiteral("-missing"))).isNull());
        // Failed picture fetches leave the session token in place.
        QVERIFY(DioClient::instance().token());  // a failed picture is no sign-out
    }

    // A picture stops at its byte limit while it arrives, and a body that never ends stops at the
    // whole-transfer limit; neither waits for the end of the body (the idle limit is off here).
    void pictureLimits_data() {
        QTest::addColumn<QString>("body");  // "png", "endless" (9 MB of 100 MB announced), "stalled"
        QTest::addColumn<int>("slack");     // the byte limit less the PNG's size
        QTest::addColumn<int>("wholeMs");
        QTest::addColumn<bool>("loads");
        QTest::newRow("exactly the limit") << "png" << 0 << 0 << true;
        QTest::newRow("one byte over the limit") << "png" << -1 << 0 << false;
        QTest::newRow("endless large body") << "endless" << 0 << 0 << false;
        QTest::newRow("body that stops coming") << "stalled" << 0 << 50 << false;
    }
    void pictureLimits() {
        QFETCH(QString, body);
        QFETCH(int, slack);
        QFETCH(int, wholeMs);
        QFETCH(bool, loads);
        testenv::TestEnv env;
        QImage png(4, 4, QImage::Format_RGB32);
        png.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
        Reply reply = Reply::raw(bytes, "image/png");
        // Each row starts from a byte limit of the PNG's size plus slack; idleMs 0 switches the
        // idle limit off.
        PictureLimits limits{.maxBytes = bytes.size() + slack, .idleMs = 0, .wholeMs = wholeMs};
        // 9 MB sent, 100 MB announced, 8 MB allowed: the fetch must stop at the limit instead of
        // reading the whole body.
        if (body == QLatin1String("endless")) {
            reply = Reply::raw(QByteArray(9 * 1024 * 1024, 'x'), "image/png");
            reply.announcedLength = qint64(100) * 1024 * 1024;
            limits.maxBytes = 8 * 1024 * 1024;
        } else if (body == QLatin1String("stalled")) {
            // Only ten bytes arrive while the full length is announced, so the body never
            // completes and only the 50 ms whole-transfer limit ends it.
            reply = Reply::raw(bytes.left(10), "image/png");
            reply.announcedLength = bytes.size();
        }
        env.server().route("GET", QStringLiteral("/standin/limits.png"),
                           [reply](const standin::Request &) { return reply; });
        auto result = std::make_shared<std::optional<QImage>>();
        // Detached so QTRY can keep the event loop turning while the fetch runs.
        detach(fetchPictureInto(env.server().baseUrl().toString() + QStringLiteral("/standin/limits.png"), limits,
                                result));
        QTRY_VERIFY(result->has_value());
        QCOMPARE(!(*result)->isNull(), loads);
    }

    // The confirmation, then the user's caches and settings go, the others stay, and the refill
    // writes the home lists back.
    void clearCacheAndRefill() {
        // Three of the user's caches are seeded with a "stale" marker row, so the refill must
        // replace them.
        testenv::TestEnv env;
        for (const char *key : {"cache_watchlist_10001", "cache_tasks_10001", "cache_agents_10001"})
            LocalCache::saveValue(QLatin1String(key), QJsonArray{QJsonObject{{QStringLiteral("stale"), true}}});
        // Keys of the user's settings that the clear must remove, beside two switches it must
        // keep.
        SettingsStore::setDouble(QStringLiteral("credit_rate"), 1.5);
        SettingsStore::setString(QStringLiteral("recharge_presets"), QStringLiteral("[10,50]"));
        SettingsStore::setInt(QStringLiteral("unread_count_10001"), 4);
        SettingsStore::setBool(SettingsState::kSystemNotify, false);
        SettingsStore::setBool(SettingsState::kAutoStart, true);
        Shown s;
        QTRY_VERIFY(s.settled());
        QVERIFY(s.click(s.page->clearCacheButton()));
        QList<ConfirmDialog *> asked;
        // The assignment inside QTRY keeps the dialog found when the count reaches one.
        QTRY_COMPARE((asked = ConfirmDialog::shownIn(&s.window)).size(), 1);
        QCOMPARE(asked.first()->options().title, QStringLiteral("清空缓存"));
        QVERIFY(
            asked.first()->options().text.startsWith(QStringLiteral("确认要清空当前账号全部本地缓存吗？\n\n将清除：")));
        QCOMPARE(asked.first()->options().confirmText, QStringLiteral("确认清空"));
        // A tap outside does not close it.
        QVERIFY(s.click(asked.first(), {}, QPoint(5, 5)));
        QCOMPARE(ConfirmDialog::shownIn(&s.window).size(), 1);
        QVERIFY(s.click(asked.first()->confirmButton()));
        QTRY_COMPARE(fixture::toasts(ToastType::success), QStringList{QStringLiteral("本地历史缓存已清理")});
        // The user's stored keys are gone from the store.
        for (const char *key : {"credit_rate", "recharge_presets", "unread_count_10001"})
            QVERIFY2(!SettingsStore::all().contains(QLatin1String(key)), key);
        // With true as the default, false comes back only if the stored switch survived the clear.
        QVERIFY(!SettingsStore::getBool(SettingsState::kSystemNotify, true));
        QVERIFY(SettingsStore::getBool(SettingsState::kAutoStart));
        // The refill runs after the toast and fills the lists from the server.
        QTRY_VERIFY(env.logLines().join('\n').contains(QStringLiteral("后台静默拉取完成：成功 5/5")));
        // The template cache was never seeded, so its rows prove the refill fetched from the
        // server.
        for (const char *key :
             {"cache_watchlist_10001", "cache_tasks_10001", "cache_agents_10001", "cache_templates_10001"}) {
            const QList<QJsonObject> rows = LocalCache::loadObjects(QLatin1String(key));
            QVERIFY2(!rows.isEmpty() && !rows.first().contains(QStringLiteral("stale")), key);
        }
        // Cancelling clears nothing.
        QVERIFY(s.click(s.page->clearCacheButton()));
        QTRY_COMPARE((asked = ConfirmDialog::shownIn(&s.window)).size(), 1);
        QVERIFY(s.click(asked.first()->cancelButton()));
        QTRY_COMPARE(ConfirmDialog::shownIn(&s.window).size(), 0);
        QVERIFY(!LocalCache::loadObjects(QStringLiteral("cache_watchlist_10001")).isEmpty());
        // Cancelling clears nothing and adds no second success toast.
        QCOMPARE(fixture::toasts(ToastType::success).size(), 1);
    }

    // Signed out, the caches of "default" go and no refill starts.
    void clearCacheSignedOut() {
        testenv::TestEnv env;
        UserNotifier::instance().clear();
        SettingsStore::setInt(QStringLiteral("unread_count_guest"), 2);
        int refills = 0;
        SettingsPage::Deps deps;
        // refillLists only counts its calls, and confirmClear always agrees, so no dialog is
        // needed.
        deps.state.refillLists = [&refills](QString) -> QCoro::Task<> {
            ++refills;
            co_return;
        };
        deps.confirmClear = [](QPointer<QWidget>) -> QCoro::Task<bool> { co_return true; };
        Shown s(deps);
        QVERIFY(s.click(s.page->clearCacheButton()));
        QTRY_COMPARE(fixture::toasts(ToastType::success), QStringList{QStringLiteral("本地历史缓存已清理")});
        // Signed out, the clear removes the guest keys and starts no refill.
        QCOMPARE(refills, 0);
        QVERIFY(!SettingsStore::all().contains(QStringLiteral("unread_count_guest")));
    }

    // The form: hidden fields with eyes, a refused input shows why, the service's refusal keeps
    // the form, a change goes as typed (never trimmed) and closes it.
    void passwordForm() {
        testenv::TestEnv env;
        standin::AuthState &auth = env.server().state<standin::AuthState>();
        // A token issued by the server's auth state for the demo account, so the change-password
        // call runs as that user.
        testenv::run(DioClient::instance().setToken(auth.issue(standin::demoAccount().userId).token));
        Shown s;
        QTRY_VERIFY(s.settled());
        QVERIFY(s.click(s.page->changePasswordButton(), s.passwordFormOpened()));
        QList<ChangePasswordDialog *> open = ModalCard::shownIn<ChangePasswordDialog>(&s.window);
        QCOMPARE(open.size(), 1);
        QPointer<ChangePasswordDialog> d = open.first();
        QCOMPARE(d->title(), QStringLiteral("修改密码"));
        QCOMPARE(d->currentField()->placeholderText(), QStringLiteral("当前密码"));
        QCOMPARE(d->newField()->placeholderText(), QStringLiteral("新密码（至少6位）"));
        QCOMPARE(d->confirmField()->placeholderText(), QStringLiteral("确认新密码"));
        for (QLineEdit *f : {d->currentField(), d->newField(), d->confirmField()})
            QCOMPARE(f->echoMode(), QLineEdit::Password);
        // Eye button 1 belongs to the new-password field and toggles its echo mode both ways.
        QVERIFY(s.click(d->eyeButton(1)));
        QCOMPARE(d->newField()->echoMode(), QLineEdit::Normal);
        QVERIFY(s.click(d->eyeButton(1)));
        QCOMPARE(d->newField()->echoMode(), QLineEdit::Password);

        // Requests are cleared so the counts below cover only the form's own sends.
        env.server().clearRequests();
        QTest::keyClicks(d->currentField(), standin::demoAccount().password);
        QTest::keyClicks(d->newField(), QStringLiteral("abcde"));
        QTest::keyClicks(d->confirmField(), QStringLiteral("abcde"));
        // Filled fields have lost their hints; the labels above them still name them.
        QStringList labels;
        for (QLineEdit *f : {d->currentField(), d->newField(), d->confirmField()}) {
            // The AppInput wrapper sits two parents above each line edit.
            auto *input = qobject_cast<AppInput *>(f->parentWidget()->parentWidget());
            QVERIFY(input && input->labelView()->isVisible());
            labels << input->labelView()->text();
        }
        QCOMPARE(labels, (QStringList{"当前密码", "新密码", "确认新密码"}));
        QVERIFY(s.click(d->confirmButton()));
        // Five characters are refused in the form, and nothing is sent.
        QCOMPARE(d->messageText(), QStringLiteral("新密码至少6位"));
        QCOMPARE(env.server().requestsTo(kPassword).size(), 0);

        // Wrong current password: the service's text, the form stays with its fields.
        const QString next = QStringLiteral("  ") + testenv::kSecretPassword + QStringLiteral(" ");
        d->currentField()->setText(QStringLiteral("wrong-one"));
        d->newField()->setText(next);
        d->confirmField()->setText(next);
        QVERIFY(s.click(d->confirmButton(), [&d] { return d->form().isBusy(); }));
        QVERIFY(d->form().isBusy());
        // While the request runs, the confirm button shows busy and cannot be pressed again.
        QVERIFY(d->confirmButton()->isBusy() && !d->confirmButton()->isEnabled());
        QTRY_VERIFY(!d->form().isBusy());
        QCOMPARE(d->messageText(), QStringLiteral("当前密码错误"));
        // The refused form stays open with its fields as typed.
        QVERIFY(d->isVisible() && d->newField()->text() == next);
        QVERIFY(d->confirmButton()->isEnabled());

        // The change, with the blanks as typed.
        d->currentField()->setText(standin::demoAccount().password);
        QVERIFY(s.click(d->confirmField()));
        // Return in the confirm field submits the form.
        QVERIFY(userinput::pressKey(d->confirmField(), Qt::Key_Return));
        QTRY_VERIFY(!d);
        QCOMPARE(fixture::toasts(ToastType::success), QStringList{QStringLiteral("密码修改成功")});
        const QJsonObject sent = QJsonDocument::fromJson(env.server().requestsTo(kPassword).last().body).object();
        QCOMPARE(sent.value(QStringLiteral("newPassword")).toString(), next);
        QCOMPARE(sent.value(QStringLiteral("oldPassword")).toString(), standin::demoAccount().password);
        // The server stored the password with its blanks.
        QCOMPARE(auth.accounts.value(standin::demoAccount().username).password, next);
        // No log line holds the trimmed new password or the current one.
        QCOMPARE(env.linesWithSecrets({next.trimmed(), standin::demoAccount().password}), QStringList());
    }

    // A 2xx answer that is no readable envelope (a proxy's page, an empty body) is no success: the
    // form stays and says the change failed.
    void passwordAnswerNotAnEnvelope_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("proxy page") << QByteArray("<html><body>网关</body></html>") << QByteArray("text/html");
        QTest::newRow("empty body") << QByteArray() << QByteArray("application/json");
        QTest::newRow("JSON text") << QByteArray("\"ok\"") << QByteArray("application/json");
    }
    void passwordAnswerNotAnEnvelope() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        testenv::TestEnv env;
        env.server().script("POST", kPassword, Reply::raw(body, type, 200));
        Shown s;
        QTRY_VERIFY(s.settled());
        QPointer<ChangePasswordDialog> d = s.openPasswordForm();
        QVERIFY(d);
        d->currentField()->setText(standin::demoAccount().password);
        d->newField()->setText(QStringLiteral("abcdef"));
        d->confirmField()->setText(QStringLiteral("abcdef"));
        QVERIFY(s.click(d->confirmButton()));
        // The form must stay open, so the wait is on a live form that has ended its request.
        QTRY_VERIFY(d && !d->form().isBusy());
        QCOMPARE(env.server().requestsTo(kPassword).size(), 1);
        QCOMPARE(d->messageText(), QStringLiteral("密码修改失败，请稍后重试"));
        QCOMPARE(fixture::toasts(ToastType::success), QStringList());
    }

    // A 2xx JSON object is a success only when its envelope says so: "code" 0 or 200, or
    // "success" true, with neither saying otherwise.
    void passwordAnswerEnvelope_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");  // the form's text after a refusal
        const QString failed = QStringLiteral("密码修改失败，请稍后重试");
        // Neither "code" nor "success" says yes, so the answer is refused.
        QTest::newRow("empty object") << QByteArray("{}") << false << failed;
        // A gateway's error refuses with its own text.
        QTest::newRow("gateway error") << QByteArray(R"({"error":"upstream timeout"})") << false
                                       << QStringLiteral("upstream timeout");
        QTest::newRow("gateway error beside a yes")
            << QByteArray(R"({"code":200,"error":"upstream timeout"})") << false << failed;
        QTest::newRow("message alone") << QByteArray(R"({"message":"已受理"})") << false << failed;
        QTest::newRow("null code and success") << QByteArray(R"({"code":null,"success":null})") << false << failed;
        // A code sent as the text "0" is accepted, while "1001" as text refuses.
        QTest::newRow("code as text") << QByteArray(R"({"code":"0"})") << true << QString();
        QTest::newRow("refusing code as text")
            << QByteArray(R"({"code":"1001","message":"原密码错误"})") << false << QStringLiteral("原密码错误");
        // 0.5 is neither 0 nor 200 and is refused.
        QTest::newRow("fractional code") << QByteArray(R"({"code":0.5})") << false << failed;
        // "success" must be a JSON true; the text "true" is refused.
        QTest::newRow("success as text") << QByteArray(R"({"success":"true"})") << false << failed;
        QTest::newRow("code refuses") << QByteArray(R"({"code":1001,"message":"原密码错误"})") << false
                                      << QStringLiteral("原密码错误");
        QTest::newRow("success false") << QByteArray(R"({"code":0,"success":false,"msg":"请稍后再试"})") << false
                                       << QStringLiteral("请稍后再试");
        QTest::newRow("code yes, success no") << QByteArray(R"({"code":200,"success":false})") << false << failed;
        QTest::newRow("code 0") << QByteArray(R"({"code":0})") << true << QString();
        QTest::newRow("code 200 with message")
            << QByteArray(R"({"code":200,"message":"密码修改成功","data":null})") << true << QString();
        QTest::newRow("success true") << QByteArray(R"({"success":true})") << true << QString();
        QTest::newRow("both say yes") << QByteArray(R"({"code":0,"success":true})") << true << QString();
    }
    void passwordAnswerEnvelope() {
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, message);
        testenv::TestEnv env;
        env.server().script("POST", kPassword, Reply::raw(body, "application/json", 200));
        Shown s;
        QTRY_VERIFY(s.settled());
        QPointer<ChangePasswordDialog> d = s.openPasswordForm();
        QVERIFY(d);
        d->currentField()->setText(standin::demoAccount().password);
        d->newField()->setText(QStringLiteral("abcdef"));
        d->confirmField()->setText(QStringLiteral("abcdef"));
        QVERIFY(s.click(d->confirmButton()));
        // Ends when the form has closed on success or has ended its request on a refusal.
        QTRY_VERIFY(!d || !d->form().isBusy());
        QCOMPARE(env.server().requestsTo(kPassword).size(), 1);
        if (success) {
            QTRY_VERIFY(!d);
            QCOMPARE(fixture::toasts(ToastType::success), QStringList{QStringLiteral("密码修改成功")});
        } else {
            QVERIFY(d && d->isVisible());
            QCOMPARE(d->messageText(), message);
            QCOMPARE(fixture::toasts(ToastType::success), QStringList());
        }
    }

    // A change answered once its user signed out and another signed in says nothing to the new user.
    void passwordAnswerAfterAnotherSignedIn() {
        testenv::TestEnv env;
        // The handler signs in another user before the success answer leaves the server.
        env.server().script("POST", kPassword, [](const standin::Request &) {
            fixture::signInAsOtherUser(QString());
            return Reply::envelope(QJsonValue(), 200, QStringLiteral("密码修改成功"));
        });
        Shown s;
        QTRY_VERIFY(s.settled());
        QPointer<ChangePasswordDialog> d = s.openPasswordForm();
        QVERIFY(d);
        d->currentField()->setText(standin::demoAccount().password);
        d->newField()->setText(QStringLiteral("abcdef"));
        d->confirmField()->setText(QStringLiteral("abcdef"));
        QVERIFY(s.click(d->confirmButton(), [&d] { return d->form().isBusy(); }));
        QTRY_VERIFY(!d || !d->form().isBusy());
        QVERIFY(testenv::drainPosted());
        QCOMPARE(env.server().requestsTo(kPassword).size(), 1);
        // The success answer reaches a different signed-in user, so no success toast shows.
        QCOMPARE(fixture::toasts(ToastType::success), QStringList());
    }

    // A tap outside or "取消" closes the form; nothing is sent.
    void passwordFormCloses() {
        testenv::TestEnv env;
        Shown s;
        QPointer<ChangePasswordDialog> d = s.openPasswordForm();
        QVERIFY(d);
        // A click at (5, 5) of the form's widget lies outside its card and closes the form.
        QVERIFY(s.click(d, {}, QPoint(5, 5)));
        QTRY_VERIFY(!d);
        d = s.openPasswordForm();
        QVERIFY(d);
        QVERIFY(s.click(d->cancelButton()));
        QTRY_VERIFY(!d);
        QCOMPARE(env.server().requestsTo(kPassword).size(), 0);
    }

    void closesOnlyThroughItsButtons() {
        testenv::TestEnv env;
        Shown s;
        BaseDialog *dialog = s.page->dialog();
        // The dialog box keeps the page's fixed size inside the larger window.
        QCOMPARE(dialog->boxGeometry().size(), QSize(SettingsPage::kWidth, SettingsPage::kHeight));
        // A tap on the backdrop outside the box sends no close request.
        QVERIFY(s.click(dialog, {}, QPoint(10, 10)));
        QCOMPARE(s.closes, 0);
        QVERIFY(s.click(dialog->closeButton()));
        // The close button and the footer button each send one close request.
        QVERIFY(s.click(dialog->footerButton()));
        QCOMPARE(s.closes, 2);
    }

    void screenshots() {
        MIREL_PICTURES_ONLY();
        testenv::TestEnv env;
        UserNotifier::instance().setUser(fixture::demoUserWithEmail(QStringLiteral("zhangwei@example.com")));
        // Each shot builds a fresh 900×780 host, waits up to 5000 ms for the preference to settle,
        // and lets prepare put the page into the state to picture.
        const auto shoot = [&](const QString &name, const std::function<void(SettingsPage *)> &prepare) {
            screenshot::renderBoth(
                [&] {
                    auto *host = new QWidget();
                    host->setFixedSize(900, 780);
                    auto *page = new SettingsPage(host);
                    page->setGeometry(0, 0, 900, 780);
                    (void)QTest::qWaitFor([page] { return page->state().preferenceSettled(); }, 5000);
                    prepare(page);
                    return host;
                },
                name, 900, 780);
        };
        shoot(QStringLiteral("settings"), [](SettingsPage *) {});
        shoot(QStringLiteral("settings_bottom"), [](SettingsPage *p) {
            auto *scroll = p->findChild<QScrollArea *>(QStringLiteral("SettingsScroll"));
            // The content is sized and the events processed first, so the scroll bar's maximum
            // covers the whole content.
            scroll->widget()->adjustSize();
            QApplication::processEvents();
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        });
        shoot(QStringLiteral("settings_clear_confirm"), [](SettingsPage *p) { p->confirmClearCache(); });
        shoot(QStringLiteral("settings_editing"), [](SettingsPage *p) { p->state().startEditNickname(); });
        shoot(QStringLiteral("settings_password"), [](SettingsPage *p) {
            ChangePasswordDialog *d = p->openPasswordForm();
            QTest::keyClicks(d->currentField(), QStringLiteral("abc"));
            QTest::keyClicks(d->newField(), QStringLiteral("abc"));
            QTest::keyClicks(d->confirmField(), QStringLiteral("abc"));
            // Submitting "abc" shows the form's refusal message in the picture.
            d->submit();
        });
    }
};

MIREL_TEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
