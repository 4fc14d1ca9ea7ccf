// The e-mail binding dialog against the stand-in: its two faces, the field rules, the code
// countdown with its clamp and reset, binding and unbinding with the user state, and pictures.
#include "channel_fakes.h"
#include "data/api/email_api.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/app_button.h"
#include "design/widgets/toast.h"
#include "features/notices/channel_controls.h"
#include "features/notices/email_bind_dialog.h"
#include "focus_walk.h"
#include "screenshot.h"
#include "standin/channel_state.h"
#include "standin/seed.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "user_input.h"

#include <QLineEdit>
#include <QtTest>

using standin::Reply;

// Registering Brightness lets it serve as a QTest data column in everyTabStopShows_data.
Q_DECLARE_METATYPE(Brightness)

namespace {

const QString kConnect = QStringLiteral("/api/channels/email/connect");
const QString kVerify = QStringLiteral("/api/channels/email/verify");
// This address is what the tests type in, and what every check that inspects the logs must never
// find in full.
const QString kAddress = QStringLiteral("li.lei@example.cn");

// The scan stops at the first log line that contains the fragment.
bool hasLine(const testenv::TestEnv &env, const QString &part) {
    for (const QString &line : env.logLines()) {
        if (line.contains(part)) return true;
    }
    return false;
}

Reply answer(int status, const QByteArray &body, const QByteArray &retryAfter = {}) {
    // Unlike the API test's helper, this always labels the body JSON, since every body scripted
    // here is a JSON object.
    Reply r = Reply::raw(body, "application/json", status);
    if (!retryAfter.isEmpty()) r.headers.append(qMakePair(QByteArray("retry-after"), retryAfter));
    return r;
}

// The real requests to the stand-in, whose answers are then taken for a raised error that quotes
// the address, as a reader's message may quote the value it could not read.
class RaisingCalls : public EmailBindCalls {
public:
    explicit RaisingCalls(QString address) : quoted_(std::move(address)) {}
    QCoro::Task<EmailBindResult> sendCode(QString email) override {
        co_await api_.sendCode(email);
        raise();
    }
    QCoro::Task<EmailBindResult> bindEmail(QString email, QString code) override {
        co_await api_.bindEmail(email, code);
        raise();
    }
    QCoro::Task<EmailBindResult> unbindEmail() override {
        co_await api_.unbindEmail();
        raise();
    }

private:
    // The thrown text quotes the full address, so raisedErrorIsMasked can check that the dialog
    // masks it in its own log line.
    [[noreturn]] void raise() const {
        throw std::runtime_error(("FormatException: unexpected answer for " + quoted_).toStdString());
    }
    EmailApi api_;
    QString quoted_;
};

// A window with one dialog over it; `events` records the host's callbacks in order.
struct Opened {
    QWidget window;
    // The dialog receives these shared tickers, so a test fires countdown ticks by hand and counts
    // the timers still running.
    std::shared_ptr<channelfake::ManualTickers> tickers = std::make_shared<channelfake::ManualTickers>();
    QStringList events;
    // The QPointer turns null once the dialog is deleted, which the tests read as "the dialog
    // closed".
    QPointer<EmailBindDialog> dialog;

    explicit Opened(std::shared_ptr<EmailBindCalls> calls = {}) {
        window.resize(800, 700);
        // The window is shown and exposed before the dialog is made, so isVisible on its children
        // reflects what is on screen.
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        dialog = new EmailBindDialog(
            &window,
            [this] {
                // The close callback records the event and then deletes the dialog, so after a
                // close o.dialog is null.
                events << QStringLiteral("close");
                delete dialog.data();
            },
            [this] { events << QStringLiteral("bound"); },
            EmailBindDeps{.tickers = tickers, .calls = std::move(calls)});
        dialog->open();
    }
    EmailBindFlow &flow() { return dialog->flow(); }
    void typeAddress(const QString &text) {
        // Clearing and then typing through key events drives the dialog's edit handlers the way a
        // user's typing would.
        dialog->addressField()->clear();
        QTest::keyClicks(dialog->addressField(), text);
    }
    void typeCode(const QString &text) {
        dialog->codeField()->clear();
        QTest::keyClicks(dialog->codeField(), text);
    }
    bool click(QWidget *w, const std::function<bool()> &done = {}) { return userinput::click(w, done); }
};

}  // namespace

class TestEmailBindDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // Every test starts from a user with no address, so the dialog opens on its bind form
        // unless a test sets another user.
        ToastNotifier::instance().resetForTests();
        UserNotifier::instance().setUser(fixture::demoUserWithEmail(QString()));
    }
    void cleanup() { UserNotifier::instance().clear(); }

    void faceFollowsTheUser() {
        testenv::TestEnv env;
        {
            Opened o;
            QCOMPARE(o.dialog->title(), QStringLiteral("绑定邮箱"));
            QVERIFY(o.dialog->addressField()->isVisible() && !o.dialog->unbindButton()->isVisible());
            QCOMPARE(o.dialog->addressField()->text(), QString());
            QVERIFY(o.dialog->confirmButton()->isVisible());
        }
        UserNotifier::instance().setUser(fixture::demoUserWithEmail(kAddress));
        Opened o;
        // A user with an address gets the management face instead, with no address field and no
        // confirm button.
        QCOMPARE(o.dialog->title(), QStringLiteral("邮箱管理"));
        QCOMPARE(o.dialog->boundAddressText(), kAddress);
        QVERIFY(o.dialog->unbindButton()->isVisible() && !o.dialog->confirmButton()->isVisible());
        QVERIFY(!o.dialog->addressField()->isVisible());
    }

    void rules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isCode");
        QTest::addColumn<QString>("message");  // empty: accepted
        QTest::newRow("address empty") << QStringLiteral("   ") << false << QStringLiteral("请输入邮箱地址");
        QTest::newRow("address no at") << QStringLiteral("abc") << false << QStringLiteral("请输入有效的邮箱地址");
        // A one-letter top-level domain is rejected.
        QTest::newRow("address one-letter tld")
            << QStringLiteral("a@b.c") << false << QStringLiteral("请输入有效的邮箱地址");
        // Surrounding whitespace, including a trailing newline, is dropped before the address is
        // checked.
        QTest::newRow("address newline end") << QStringLiteral("a@b.cn\n") << false << QString();  // trimmed
        // A plus sign and a subdomain pass the check.
        QTest::newRow("address padded") << QStringLiteral("  li.lei+x@mail.example.cn ") << false << QString();
        QTest::newRow("code empty") << QString() << true << QStringLiteral("请输入验证码");
        QTest::newRow("code five digits") << QStringLiteral("12345") << true << QStringLiteral("验证码为 6 位数字");
        QTest::newRow("code seven digits") << QStringLiteral("1234567") << true << QStringLiteral("验证码为 6 位数字");
        // Only ASCII 0–9 are accepted, so a letter fails, and so do full-width and Arabic-Indic
        // digits (the next two rows), which are digits in Unicode.
        QTest::newRow("code with a letter") << QStringLiteral("12a456") << true << QStringLiteral("验证码只能是数字");
        QTest::newRow("code full-width digits")
            << QStringLiteral("１２３４５６") << true << QStringLiteral("验证码只能是数字");
        QTest::newRow("code arabic-indic digits")
            << QStringLiteral("١٢٣٤٥٦") << true << QStringLiteral("验证码只能是数字");
        QTest::newRow("code padded") << QStringLiteral(" 246810 ") << true << QString();
    }
    void rules() {
        QFETCH(QString, text);
        QFETCH(bool, isCode);
        QFETCH(QString, message);
        // Each validator returns an optional message; no value means accepted, compared here as
        // the empty string.
        const auto got = isCode ? emailbind::validateCode(text) : emailbind::validateEmail(text);
        QCOMPARE(got.value_or(QString()), message);
    }

    // Typing an address validates the whole form; the code field takes six characters at most.
    void fieldMessages() {
        testenv::TestEnv env;
        Opened o;
        // No error shows before anything is typed.
        QCOMPARE(o.dialog->codeErrorText(), QString());
        o.typeAddress(QStringLiteral("ab"));
        QCOMPARE(o.dialog->addressErrorText(), QStringLiteral("请输入有效的邮箱地址"));
        // An edit to the address checks the whole form, so the empty code is flagged at once.
        QCOMPARE(o.dialog->codeErrorText(), QStringLiteral("请输入验证码"));
        o.typeAddress(kAddress);
        QCOMPARE(o.dialog->addressErrorText(), QString());
        // Ten characters are typed, the field keeps the first six, and the letter among them is
        // flagged.
        o.typeCode(QStringLiteral("12a4567890"));
        QCOMPARE(o.dialog->codeField()->text(), QStringLiteral("12a456"));
        QCOMPARE(o.dialog->codeErrorText(), QStringLiteral("验证码只能是数字"));
        o.typeCode(QStringLiteral("12345"));
        QVERIFY(o.click(o.dialog->confirmButton()));
        // The length error appears after the confirm press, and the invalid form sends no verify
        // request.
        QCOMPARE(o.dialog->codeErrorText(), QStringLiteral("验证码为 6 位数字"));
        QVERIFY(env.server().requestsTo(kVerify).isEmpty());
    }

    void sendRejectsBadAddress_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toast");
        QTest::newRow("empty") << QString() << QStringLiteral("请输入邮箱地址");
        QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("请输入有效的邮箱地址");
    }
    void sendRejectsBadAddress() {
        QFETCH(QString, text);
        QFETCH(QString, toast);
        testenv::TestEnv env;
        Opened o;
        o.typeAddress(text);
        QVERIFY(o.click(o.dialog->codeButton()));
        QCOMPARE(fixture::toasts(ToastType::error), QStringList{toast});
        QVERIFY(env.server().requestsTo(kConnect).isEmpty());
        // A refused address starts no countdown, so the button stays usable.
        QVERIFY(o.dialog->codeButton()->isEnabled());
    }

    // How long the code button waits after a request, and what the user is told.
    void countdownClamp_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("errorToast");  // empty: none
        // With no seconds in the answer the countdown is 30; a 2 is raised to the minimum of 5,
        // and 7200 is cut to the maximum of 3600.
        QTest::newRow("no seconds") << 200
                                    << QByteArray(
                                           R"({"code":0,"message":"ok","data":{"email_masked":"l***@example.cn"}})")
                                    << QByteArray() << 30 << QString();
        QTest::newRow("2 raised to 5") << 200 << QByteArray(R"({"resend_after_seconds":2})") << QByteArray() << 5
                                       << QString();
        QTest::newRow("7200 cut to 3600")
            << 200 << QByteArray(R"({"resend_after_seconds":7200})") << QByteArray() << 3600 << QString();
        // The header's 45 is used even on a 429, and the server's detail becomes the error toast.
        QTest::newRow("429 retry-after 45")
            << 429 << QByteArray(R"({"detail":"验证码发送过于频繁，请稍后再试"})") << QByteArray("45") << 45
            << QStringLiteral("验证码发送过于频繁，请稍后再试");
        QTest::newRow("429 without text")
            << 429 << QByteArray(R"({})") << QByteArray("45") << 45 << QStringLiteral("发送失败，请稍后重试");
        // The mistyped body raises inside the API, the dialog shows its network-error toast, and
        // the default 30 seconds still applies.
        QTest::newRow("raised call") << 400 << QByteArray(R"({"message":{"zh":"错误"}})") << QByteArray() << 30
                                     << QStringLiteral("网络异常，请稍后重试");
    }
    void countdownClamp() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, retryAfter);
        QFETCH(int, seconds);
        QFETCH(QString, errorToast);
        testenv::TestEnv env;
        env.server().script("POST", kConnect, answer(status, body, retryAfter));
        Opened o;
        o.typeAddress(QStringLiteral(" ") + kAddress + QStringLiteral(" "));
        // Waiting until isSending holds lets the next lines catch the button while the request is
        // still open.
        QVERIFY(o.click(o.dialog->codeButton(), [&o] { return o.flow().isSending(); }));
        QCOMPARE(o.dialog->codeButton()->text(), QStringLiteral("发送中..."));
        QVERIFY(!o.dialog->codeButton()->isEnabled());
        QTRY_VERIFY(!o.flow().isSending());
        QCOMPARE(env.server().requestsTo(kConnect).size(), 1);
        // The spaces typed around the address are gone from the request.
        QCOMPARE(env.server().requestsTo(kConnect).first().json().toObject().value("email").toString(), kAddress);
        QCOMPARE(o.flow().countdown(), seconds);
        QCOMPARE(o.dialog->codeButton()->text(), QStringLiteral("%1s").arg(seconds));
        QVERIFY(!o.dialog->codeButton()->isEnabled());
        QCOMPARE(fixture::toasts(ToastType::error), errorToast.isEmpty() ? QStringList() : QStringList{errorToast});
        // The address is remembered as sent only when the send raised no error toast.
        QCOMPARE(o.flow().lastSentAddress(), errorToast.isEmpty() ? kAddress : QString());

        // A press during the countdown sends nothing.
        QVERIFY(o.click(o.dialog->codeButton()));
        o.tickers->fire(seconds - 1);
        QCOMPARE(o.dialog->codeButton()->text(), QStringLiteral("1s"));
        QCOMPARE(env.server().requestsTo(kConnect).size(), 1);
        o.tickers->fire();
        QCOMPARE(o.dialog->codeButton()->text(), QStringLiteral("获取验证码"));
        QVERIFY(o.dialog->codeButton()->isEnabled());
        // Once the countdown reaches zero its ticker no longer runs.
        QCOMPARE(o.tickers->active(), 0);
        // Nothing from the raised call reached the handler of uncaught errors.
        QVERIFY(!env.logLines().join('\n').contains(QStringLiteral("[Uncaught]")));
        QCOMPARE(env.linesWithSecrets({kAddress}), QStringList());
    }

    // Another address frees the button at once; going back to the sent one does not bring the
    // old countdown back.
    void addressChangeResetsCountdown() {
        testenv::TestEnv env;
        Opened o;
        o.typeAddress(kAddress);
        QVERIFY(o.click(o.dialog->codeButton()));
        QTRY_COMPARE(o.flow().countdown(), 60);  // the stand-in's seconds
        QVERIFY(o.click(o.dialog->addressField()));
        // Deleting the last character makes the address differ from the sent one, which clears the
        // countdown and stops its ticker at once.
        QVERIFY(userinput::pressKey(o.dialog->addressField(), Qt::Key_End));
        QVERIFY(userinput::pressKey(o.dialog->addressField(), Qt::Key_Backspace));
        QCOMPARE(o.flow().countdown(), 0);
        QVERIFY(o.dialog->codeButton()->isEnabled());
        QCOMPARE(o.tickers->active(), 0);
        // Retyping that character restores the sent address, but the countdown stays at 0.
        QTest::keyClicks(o.dialog->addressField(), kAddress.right(1));
        QCOMPARE(o.dialog->addressField()->text(), kAddress);
        QCOMPARE(o.flow().countdown(), 0);
        QCOMPARE(o.dialog->codeButton()->text(), QStringLiteral("获取验证码"));
    }

    // The dialog's own line for an error that escaped a request quotes the error's text with every
    // address in it masked.
    void raisedErrorIsMasked_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("toast");
        QTest::newRow("code request") << QStringLiteral("sendCode") << QStringLiteral("网络异常，请稍后重试");
        QTest::newRow("binding") << QStringLiteral("bindEmail") << QStringLiteral("绑定失败，请稍后重试");
        QTest::newRow("unbinding") << QStringLiteral("unbindEmail") << QStringLiteral("解绑失败，请稍后重试");
    }
    void raisedErrorIsMasked() {
        QFETCH(QString, what);
        QFETCH(QString, toast);
        testenv::TestEnv env;
        if (what == QLatin1String("unbindEmail"))
            UserNotifier::instance().setUser(fixture::demoUserWithEmail(kAddress));
        Opened o(std::make_shared<RaisingCalls>(kAddress));
        if (what == QLatin1String("unbindEmail")) {
            QVERIFY(o.click(o.dialog->unbindButton()));
        } else {
            o.typeAddress(kAddress);
            o.typeCode(QStringLiteral("246810"));
            // The cast gives both branches of the conditional one pointer type.
            QVERIFY(o.click(what == QLatin1String("sendCode") ? static_cast<QWidget *>(o.dialog->codeButton())
                                                              : o.dialog->confirmButton()));
        }
        QTRY_COMPARE(fixture::toasts(ToastType::error), QStringList{toast});
        const QString line =
            what + QStringLiteral(" unhandled: FormatException: unexpected answer for l***@example.cn");
        QVERIFY2(hasLine(env, line), qPrintable(env.logLines().join('\n')));
        QCOMPARE(env.linesWithSecrets({kAddress}), QStringList());
        // The dialog handles the exception itself, so nothing reaches the handler for uncaught
        // errors.
        QVERIFY(!env.logLines().join('\n').contains(QStringLiteral("[Uncaught]")));
    }

    // Both steps through the stand-in: the user state takes the address, the hosts hear onBound
    // and then onClose.
    void bindThroughStandIn() {
        testenv::TestEnv env;
        Opened o;
        o.typeAddress(kAddress);
        QVERIFY(o.click(o.dialog->codeButton()));
        QTRY_VERIFY(o.flow().countdown() > 0);
        o.typeCode(standin::ChannelState::kDemoCode);
        // Waiting for isBinding lets the next lines see the busy state: the label changes, the
        // button is inactive, and both fields and the code button are disabled.
        QVERIFY(o.click(o.dialog->confirmButton(), [&o] { return o.flow().isBinding(); }));
        QVERIFY(o.flow().isBinding());
        QCOMPARE(o.dialog->confirmButton()->label(), QStringLiteral("绑定中..."));
        QVERIFY(!o.dialog->confirmButton()->isActive());
        QVERIFY(!o.dialog->addressField()->isEnabled() && !o.dialog->codeField()->isEnabled());
        QVERIFY(!o.dialog->codeButton()->isEnabled());
        // onBound is heard before onClose, and the close callback then deletes the dialog.
        QTRY_COMPARE(o.events, (QStringList{QStringLiteral("bound"), QStringLiteral("close")}));
        QVERIFY(!o.dialog);
        QCOMPARE(UserNotifier::instance().state()->email, kAddress);
        // Fields other than the address keep their values in the user state.
        QCOMPARE(UserNotifier::instance().state()->phone, QStringLiteral("138****0000"));
        QCOMPARE(fixture::toasts(ToastType::success), QStringList{QStringLiteral("邮箱绑定成功 ✅")});
        QCOMPARE(o.tickers->active(), 0);  // the countdown went with the dialog
        // The bind is sent exactly once.
        QCOMPARE(env.server().requestsTo(kVerify).size(), 1);
        QCOMPARE(env.linesWithSecrets({kAddress}), QStringList());
    }

    void bindOutcomes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("storedEmail");
        // When the answer names no address, the typed address is stored; when it names one (the
        // next row), the server's address is stored instead.
        QTest::newRow("answer names no address")
            << 200 << QByteArray(R"({"code":0,"data":{}})") << true << QStringLiteral("邮箱绑定成功 ✅") << kAddress;
        QTest::newRow("server message and address")
            << 200 << QByteArray(R"({"code":0,"message":"绑定完成","data":{"metadata":{"email":"x@y.cn"}}})") << true
            << QStringLiteral("绑定完成") << QStringLiteral("x@y.cn");
        // On a wrong code the server's message is the toast, and the stored address stays empty.
        QTest::newRow("wrong code") << 400 << QByteArray(R"({"code":400,"message":"验证码错误或已过期","data":null})")
                                    << false << QStringLiteral("验证码错误或已过期") << QString();
        // A mistyped error body raises inside the API, and the dialog reports its generic bind
        // failure.
        QTest::newRow("raised: mistyped error body") << 400 << QByteArray(R"({"code":1,"data":{"detail":7}})") << false
                                                     << QStringLiteral("绑定失败，请稍后重试") << QString();
    }
    void bindOutcomes() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, toast);
        QFETCH(QString, storedEmail);
        testenv::TestEnv env;
        env.server().script("POST", kVerify, answer(status, body));
        Opened o;
        o.typeAddress(QStringLiteral("  ") + kAddress);
        o.typeCode(QStringLiteral("246810"));
        QVERIFY(o.click(o.dialog->confirmButton()));
        // On success the dialog may already be deleted, so the wait also stops when the pointer is
        // null.
        QTRY_VERIFY(!o.dialog || !o.flow().isBinding());
        QCOMPARE(env.server().requestsTo(kVerify).first().body,
                 QByteArray(R"({"email":")") + kAddress.toUtf8() + QByteArray(R"(","code":"246810"})"));
        QCOMPARE(fixture::toasts(success ? ToastType::success : ToastType::error), QStringList{toast});
        QCOMPARE(UserNotifier::instance().state()->email, storedEmail);
        const QStringList expected =
            success ? QStringList{QStringLiteral("bound"), QStringLiteral("close")} : QStringList();
        QCOMPARE(o.events, expected);
        if (!success) {
            // The form keeps what was typed and can be sent again.
            QCOMPARE(o.dialog->addressField()->text().trimmed(), kAddress);
            QCOMPARE(o.dialog->codeField()->text(), QStringLiteral("246810"));
            // After a failure, confirm is active again, so the same form can be sent again.
            QVERIFY(o.dialog->confirmButton()->isActive());
        }
        QVERIFY(!env.logLines().join('\n').contains(QStringLiteral("[Uncaught]")));
        QCOMPARE(env.linesWithSecrets({kAddress}), QStringList());
    }

    // A binding the server confirms after the dialog closed still reaches the user state, its
    // toast and onBound, but not onClose.
    void bindAfterClose() {
        testenv::TestEnv env;
        // The 150 ms delay keeps the bind open while the cancel press closes the dialog.
        env.server().script("POST", kVerify, answer(200, R"({"code":0,"data":{}})").after(150));
        Opened o;
        o.typeAddress(kAddress);
        o.typeCode(QStringLiteral("246810"));
        QVERIFY(o.click(o.dialog->confirmButton()));
        QVERIFY(o.click(o.dialog->cancelButton()));
        // At this point only the close has been heard; bound follows when the answer arrives.
        QCOMPARE(o.events, QStringList{QStringLiteral("close")});
        QTRY_COMPARE(o.events, (QStringList{QStringLiteral("close"), QStringLiteral("bound")}));
        QCOMPARE(UserNotifier::instance().state()->email, kAddress);
        QCOMPARE(fixture::toasts(ToastType::success), QStringList{QStringLiteral("邮箱绑定成功 ✅")});
    }

    // A binding or an unbinding answered once its user signed out (the dialog goes with the shell)
    // and another signed in changes nothing of the new user's and says nothing.
    void answerAfterAnotherSignedIn_data() {
        QTest::addColumn<bool>("binding");
        QTest::newRow("binding") << true;
        QTest::newRow("unbinding") << false;
    }
    void answerAfterAnotherSignedIn() {
        QFETCH(bool, binding);
        testenv::TestEnv env;
        const QString otherAddress = QStringLiteral("wangfang@example.cn");
        if (!binding)
            UserNotifier::instance().setUser(fixture::demoUserWithEmail(QStringLiteral("zhangwei@example.com")));
        Opened o;
        // The switch happens while the request is open: the server has it, the client waits.
        const auto signOutAndIn = [&](const standin::Request &) {
            // The dialog is deleted directly inside the server handler, not through onClose, so no
            // close event is recorded.
            delete o.dialog.data();
            // A different user is signed in before the client receives the answer.
            fixture::signInAsOtherUser(otherAddress);
            return answer(200, R"({"code":0,"message":"ok","data":{}})");
        };
        if (binding) {
            env.server().script("POST", kVerify, signOutAndIn);
            o.typeAddress(kAddress);
            o.typeCode(QStringLiteral("246810"));
            QVERIFY(o.click(o.dialog->confirmButton()));
        } else {
            env.server().script("DELETE", QStringLiteral("/api/channels/connections/:id"), signOutAndIn);
            QVERIFY(o.click(o.dialog->unbindButton()));
        }
        QTRY_VERIFY(!o.dialog);
        // The answer has been read; what the flow does with it runs in the same turn.
        QTRY_VERIFY(hasLine(
            env, binding ? QStringLiteral("bindEmail response payload") : QStringLiteral("unbindEmail response")));
        // Running the posted events gives any late update its chance to land before the checks.
        QVERIFY(testenv::drainPosted());
        // The new user's id and address are unchanged, and no toast or host callback happened.
        QCOMPARE(UserNotifier::instance().state()->userId, fixture::otherUser(QString()).userId);
        QCOMPARE(UserNotifier::instance().state()->email, otherAddress);
        QCOMPARE(fixture::toasts(), QStringList());
        QCOMPARE(o.events, QStringList());
    }

    // Unbinding switches the open dialog to the bind form, the old address still in its field;
    // the hosts hear nothing.
    void unbindSwitchesFace() {
        testenv::TestEnv env;
        const QString seeded = QStringLiteral("zhangwei@example.com");
        UserNotifier::instance().setUser(fixture::demoUserWithEmail(seeded));
        Opened o;
        // Waiting for isUnbinding lets the next lines see the busy label and the disabled button.
        QVERIFY(o.click(o.dialog->unbindButton(), [&o] { return o.flow().isUnbinding(); }));
        QCOMPARE(o.dialog->unbindButton()->text(), QStringLiteral("解绑中..."));
        QVERIFY(!o.dialog->unbindButton()->isEnabled());
        QTRY_COMPARE(o.dialog->title(), QStringLiteral("绑定邮箱"));
        QCOMPARE(UserNotifier::instance().state()->email, QString());
        // Clearing the address leaves the rest of the user state, such as the nickname, as it was.
        QCOMPARE(UserNotifier::instance().state()->nickname, standin::demoAccount().nickname);
        QCOMPARE(fixture::toasts(ToastType::success), QStringList{QStringLiteral("已解绑")});
        QVERIFY(o.dialog->addressField()->isVisible());
        // The old address stays in the bind form's field, and the code field is empty.
        QCOMPARE(o.dialog->addressField()->text(), seeded);
        QCOMPARE(o.dialog->codeField()->text(), QString());
        QVERIFY(o.events.isEmpty());

        // No connection left on the server: the face follows the user state, not the list.
        UserNotifier::instance().setUser(fixture::demoUserWithEmail(seeded));
        Opened again;
        QVERIFY(again.click(again.dialog->unbindButton()));
        QTRY_VERIFY(!again.flow().isUnbinding());
        // The failed unbind shows an error toast and leaves both the face and the stored address
        // as they were.
        QCOMPARE(fixture::toasts(ToastType::error), QStringList{QStringLiteral("当前未绑定邮箱，无需解绑")});
        QCOMPARE(again.dialog->title(), QStringLiteral("邮箱管理"));
        QCOMPARE(UserNotifier::instance().state()->email, seeded);
    }

    void closeStopsCountdown_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("the close cross") << false;
        QTest::newRow("Escape, the cross's") << true;
    }
    // Closing during a countdown stops it; the next opening starts afresh.
    void closeStopsCountdown() {
        QFETCH(bool, escape);
        testenv::TestEnv env;
        auto o = std::make_unique<Opened>();
        o->typeAddress(kAddress);
        QVERIFY(o->click(o->dialog->codeButton()));
        QTRY_VERIFY(o->flow().countdown() > 0);
        // One ticker is running during the countdown.
        QCOMPARE(o->tickers->active(), 1);
        if (escape)
            QVERIFY(userinput::pressKey(&o->window, Qt::Key_Escape, [&o] { return !o->dialog; }));
        else
            QVERIFY(o->click(o->dialog->closeButton()));
        QVERIFY(!o->dialog);
        QCOMPARE(o->events, QStringList{QStringLiteral("close")});
        // Closing stops the ticker.
        QCOMPARE(o->tickers->active(), 0);
        o.reset();
        Opened again;
        // A new dialog shows the idle button and an empty address, so neither the countdown nor
        // the text carried over.
        QCOMPARE(again.dialog->codeButton()->text(), QStringLiteral("获取验证码"));
        QVERIFY(again.dialog->codeButton()->isEnabled());
        QCOMPARE(again.dialog->addressField()->text(), QString());
    }

    void everyTabStopShows_data() {
        QTest::addColumn<Brightness>("theme");
        QTest::newRow("light") << Brightness::light;
        QTest::newRow("dark") << Brightness::dark;
    }
    // Tab goes round the dialog's own controls, and every stop shows on the screen.
    void everyTabStopShows() {
        QFETCH(Brightness, theme);
        testenv::TestEnv env;
        screenshot::applyTheme(theme);
        Opened o;
        QVERIFY(focuswalk::activate(&o.window));
        o.typeAddress(kAddress);  // the code button takes the focus once there is an address
        // The walk takes eight Tab stops, each of which must lie inside the dialog and show its
        // focus.
        const QList<focuswalk::Stop> stops = focuswalk::walk(&o.window, 8);
        QCOMPARE(stops.size(), 8);
        for (const focuswalk::Stop &stop : stops) {
            QVERIFY2(stop.widget && o.dialog->isAncestorOf(stop.widget), qPrintable(stop.name + " lies outside"));
            QVERIFY2(!stop.unseen(), qPrintable(QStringLiteral("no focus shown on ") + stop.name));
        }
        screenshot::applyTheme(Brightness::light);
    }

    void openOverDeletesOnClose() {
        testenv::TestEnv env;
        QWidget window;
        window.resize(700, 600);
        window.show();
        bool closed = false;
        QPointer<EmailBindDialog> d = EmailBindDialog::openOver(&window, {}, [&closed] { closed = true; });
        QVERIFY(d && d->isVisible());
        // The dialog covers the whole window.
        QCOMPARE(d->geometry(), window.rect());
        QVERIFY(userinput::click(d, {}, QPoint(5, 5)));  // the dim layer closes nothing
        QVERIFY(d && d->isVisible());
        QVERIFY(userinput::click(d->cancelButton()));
        QVERIFY(closed);
        // The dialog is deleted after the close, so QTRY waits for the pointer to clear.
        QTRY_VERIFY(!d);
    }

    void screenshots() {
        MIREL_PICTURES_ONLY();
        testenv::TestEnv env;
        // Each picture gets a new host and dialog, built inside the lambda that renderBoth calls.
        const auto shoot = [](const QString &name, const std::function<void(EmailBindDialog *)> &prepare) {
            screenshot::renderBoth(
                [&] {
                    auto *host = new QWidget();
                    host->setFixedSize(640, 620);
                    auto *d = new EmailBindDialog(
                        host, {}, {}, EmailBindDeps{.tickers = std::make_shared<channelfake::ManualTickers>()});
                    d->open();
                    prepare(d);
                    return host;
                },
                name, 640, 620);
        };
        shoot(QStringLiteral("email_bind_form"), [](EmailBindDialog *) {});
        shoot(QStringLiteral("email_bind_form_errors"), [](EmailBindDialog *d) {
            // The invalid values are set directly rather than typed.
            d->addressField()->setText(QStringLiteral("li.lei@"));
            d->codeField()->setText(QStringLiteral("12a"));
        });
        // A bound user makes the last picture show the management face.
        UserNotifier::instance().setUser(fixture::demoUserWithEmail(kAddress));
        shoot(QStringLiteral("email_bind_bound"), [](EmailBindDialog *) {});
    }
};

MIREL_TEST_MAIN(TestEmailBindDialog)
#include "tst_email_bind_dialog.moc"
