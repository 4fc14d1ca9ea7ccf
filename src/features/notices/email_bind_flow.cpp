/*
 * Implements the e-mail binding flow: the field rules, the REST-backed default requests, and three
 * coroutines for requesting a code, binding and unbinding. Each coroutine sets its busy flag and
 * emits changed before it awaits. It copies into its own frame what must outlive the flow (the
 * calls, onBound, the signed-in id) and uses CoroGuard::stands() to touch members only while the
 * flow still exists. Answers that arrive for a user other than the one who asked are dropped. The
 * resend countdown runs on a Ticker from deps_, and every send restarts it.
 */
#include "features/notices/email_bind_flow.h"

#include "data/api/api_support.h"
#include "data/network/api_error.h"
#include "data/network/dio_client.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/toast.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QPointer>
#include <QRegularExpression>
#include <algorithm>

namespace {

const QString kEmailBindFlowTag = QStringLiteral("EmailBindDialog");

// The default EmailBindCalls, used when deps_ supplies none: each request is forwarded unchanged
// to an EmailApi built over the given DioClient.
class RestEmailBindCalls : public EmailBindCalls {
public:
    explicit RestEmailBindCalls(DioClient &client) : api_(client) {}
    QCoro::Task<EmailBindResult> sendCode(QString email) override { return api_.sendCode(std::move(email)); }
    QCoro::Task<EmailBindResult> bindEmail(QString email, QString code) override {
        return api_.bindEmail(std::move(email), std::move(code));
    }
    QCoro::Task<EmailBindResult> unbindEmail() override { return api_.unbindEmail(); }

private:
    EmailApi api_;
};

void emailBindFlowToast(const QString &message, ToastType type) {
    ToastNotifier::instance().show(message, type);
}

// The signed-in user with another e-mail, through the user state.
void storeUserEmail(const QString &email) {
    UserNotifier &users = UserNotifier::instance();
    // With nobody signed in there is no user to update, so the address is discarded. Otherwise a
    // copy of the user carrying the new e-mail is handed to setUser.
    if (!users.state()) return;
    UserInfo user = *users.state();
    user.email = email;
    users.setUser(user);
}

// An answer for the user who asked is applied; after a sign-out, or with someone else signed in,
// it is dropped with its toast.
bool emailBindFlowStillFor(const std::optional<QString> &userId, const QString &what) {
    // The check compares optionals, so nobody signed in both before and after also counts as the
    // same user, and the result is applied.
    if (UserNotifier::instance().signedInId() == userId) return true;
    Logger::i(kEmailBindFlowTag, what + QStringLiteral(": 用户已变化，丢弃结果"));
    return false;
}

QString emailBindFlowFirstStackLine() {
    // The last non-empty line of the captured stack text, trimmed, or empty when there is none. It
    // adds one stack line to the sendCode warning.
    const QStringList lines = Logger::currentStack(2).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

}  // namespace

namespace emailbind {

std::optional<QString> validateEmail(const QString &text) {
    const QString v = text.trimmed();
    if (v.isEmpty()) return QStringLiteral("请输入邮箱地址");
    static const QRegularExpression shape(QStringLiteral("\\A[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}\\z"));
    if (!shape.match(v).hasMatch()) return QStringLiteral("请输入有效的邮箱地址");
    return std::nullopt;
}

std::optional<QString> validateCode(const QString &text) {
    const QString v = text.trimmed();
    if (v.isEmpty()) return QStringLiteral("请输入验证码");
    // Length is checked before the digits. So "12345" gets the six-digit message, and "12a456"
    // gets the digits-only message.
    if (v.size() != 6) return QStringLiteral("验证码为 6 位数字");
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]{6}\\z"));
    if (!digits.match(v).hasMatch()) return QStringLiteral("验证码只能是数字");
    return std::nullopt;
}

int resendSeconds(std::optional<qint64> serverSeconds) {
    const qint64 s = serverSeconds.value_or(kDefaultSeconds);
    // For example, no server value gives 30, 2 gives 5, 7200 gives 3600, and 60 stays 60.
    return int(std::clamp<qint64>(s, kMinSeconds, kMaxSeconds));
}

}  // namespace emailbind

EmailBindFlow::EmailBindFlow(std::function<void()> onClose, std::function<void()> onBound, EmailBindDeps deps,
                             QObject *parent)
    : QObject(parent), onClose_(std::move(onClose)), onBound_(std::move(onBound)), deps_(std::move(deps)) {
    // Missing tickers and calls are filled in here, which is why the rest of the flow dereferences
    // deps_.tickers and deps_.calls without checks.
    if (!deps_.tickers) deps_.tickers = Tickers::system();
    if (!deps_.calls)
        deps_.calls = std::make_shared<RestEmailBindCalls>(deps_.client ? *deps_.client : DioClient::instance());
    const auto &user = UserNotifier::instance().state();
    // The bound address is read once. A later change of the signed-in user does not switch the
    // face; only a successful unbind clears it.
    boundAddress_ = user ? user->email : QString();
    address_ = boundAddress_;  // seen only after an unbinding
}

EmailBindFlow::~EmailBindFlow() = default;

QString EmailBindFlow::title() const {
    return showsBoundView() ? QStringLiteral("邮箱管理") : QStringLiteral("绑定邮箱");
}

QString EmailBindFlow::codeButtonText() const {
    // Sending takes precedence over the countdown label, for example "12s", which takes precedence
    // over the idle label.
    if (sending_) return QStringLiteral("发送中...");
    if (countdown_ > 0) return QStringLiteral("%1s").arg(countdown_);
    return QStringLiteral("获取验证码");
}

bool EmailBindFlow::validateForm() {
    // Once this is set, setCode revalidates the code on every edit.
    formValidated_ = true;
    addressError_ = emailbind::validateEmail(address_);
    codeError_ = emailbind::validateCode(code_);
    return !addressError_ && !codeError_;
}

void EmailBindFlow::setAddress(const QString &text) {
    if (text == address_) return;
    address_ = text;
    validateForm();
    // Moving the trimmed address away from the one the last code went to cancels a running
    // countdown, so a code can be requested for the new address at once.
    if (address_.trimmed() != lastSentAddress_) resetCountdown();
    Q_EMIT changed();
}

void EmailBindFlow::setCode(const QString &text) {
    if (text == code_) return;
    code_ = text;
    // A shown message follows the text; before the first validation nothing is shown.
    if (formValidated_) codeError_ = emailbind::validateCode(code_);
    Q_EMIT changed();
}

void EmailBindFlow::close() {
    // A copy: the host's onClose may delete this flow while it runs.
    const auto onClose = onClose_;
    if (onClose) onClose();
}

void EmailBindFlow::startCountdown(int seconds) {
    ticker_.reset();
    // Values below 1 fall back to 30. resendSeconds already keeps sendCode's value at 5 or more.
    countdown_ = seconds < 1 ? emailbind::kDefaultSeconds : seconds;
    // The old ticker is destroyed first, so two never run at once. The lambda captures this, and
    // the ticker is owned by ticker_, so it is destroyed with the flow.
    ticker_ = deps_.tickers->every(tickInterval, [this] { tick(); });
    Q_EMIT changed();
}

void EmailBindFlow::resetCountdown() {
    ticker_.reset();
    countdown_ = 0;
}

void EmailBindFlow::tick() {
    // For example, 3 becomes 2, then 1, then 0. At 0 the ticker is dropped and ticking stops.
    countdown_ = qMax(0, countdown_ - 1);
    if (countdown_ == 0) ticker_.reset();
    Q_EMIT changed();
}

QCoro::Task<> EmailBindFlow::sendCode() {
    // Re-entry guard that matches codeButtonEnabled: presses are ignored while a code is being
    // sent, a binding runs, or the countdown is still going.
    if (sending_ || binding_ || countdown_ > 0) co_return;
    if (const auto message = emailbind::validateEmail(address_)) {
        emailBindFlowToast(*message, ToastType::error);
        co_return;
    }
    const QString address = address_.trimmed();
    if (address != lastSentAddress_) resetCountdown();
    sending_ = true;
    Q_EMIT changed();

    CoroGuard guard(this);
    const std::shared_ptr<EmailBindCalls> calls = deps_.calls;  // the frame's own: the flow may go meanwhile
    EmailBindResult result;
    try {
        result = co_await calls->sendCode(address);
    } catch (const std::exception &e) {
        Logger::w(kEmailBindFlowTag, QStringLiteral("sendCode unhandled: %1 | %2")
                                         .arg(apisupport::maskEmails(errorText(e)), emailBindFlowFirstStackLine()));
        // A thrown error becomes a failed result with an explicit 30 seconds, so the button is
        // still locked afterwards.
        result = EmailBindResult{.success = false,
                                 .message = QStringLiteral("网络异常，请稍后重试"),
                                 .email = std::nullopt,
                                 .resendAfterSeconds = emailbind::kDefaultSeconds};
    }
    guard.check();
    sending_ = false;
    const int seconds = emailbind::resendSeconds(result.resendAfterSeconds);
    // Only a successful send records the address, so later address edits are compared with the
    // last address a code actually reached.
    if (result.success)
        lastSentAddress_ = address;
    else
        emailBindFlowToast(result.message, ToastType::error);
    // The countdown restarts after both success and failure. For example, a failure without server
    // seconds still locks the button for 30 s.
    resetCountdown();
    startCountdown(seconds);
}

QCoro::Task<> EmailBindFlow::bind() {
    if (binding_) co_return;
    if (!validateForm()) {
        Q_EMIT changed();
        co_return;
    }
    binding_ = true;
    Q_EMIT changed();

    CoroGuard guard(this);
    const std::shared_ptr<EmailBindCalls> calls = deps_.calls;
    const QString address = address_.trimmed();
    const QString code = code_.trimmed();
    const std::optional<QString> userId = UserNotifier::instance().signedInId();
    const auto onBound = onBound_;  // called even when the dialog went meanwhile
    std::optional<EmailBindResult> result;
    try {
        result = co_await calls->bindEmail(address, code);
    } catch (const std::exception &e) {
        // A mistyped error answer: shown like any failed binding, never left to the uncaught handler.
        Logger::w(kEmailBindFlowTag,
                  QStringLiteral("bindEmail unhandled: %1").arg(apisupport::maskEmails(errorText(e))));
    }
    // The user check comes before anything else. A result for a changed user shows no toast and
    // skips onBound, and binding_ is cleared only if the flow still exists.
    if (!emailBindFlowStillFor(userId, QStringLiteral("bindEmail"))) {
        if (guard.stands()) {
            binding_ = false;
            Q_EMIT changed();
        }
        co_return;
    }
    if (!result) {
        emailBindFlowToast(QStringLiteral("绑定失败，请稍后重试"), ToastType::error);
    } else if (result->success) {
        // The address returned by the server is stored when present; otherwise the trimmed typed
        // address is stored.
        storeUserEmail(result->email.value_or(address));
        emailBindFlowToast(result->message, ToastType::success);
        // onBound runs before close, and it runs even when the flow is already gone. Closing
        // happens only while the flow still stands.
        if (onBound) onBound();
        if (guard.stands()) close();
    } else {
        emailBindFlowToast(result->message, ToastType::error);
    }
    guard.check();
    binding_ = false;
    Q_EMIT changed();
}

QCoro::Task<> EmailBindFlow::unbind() {
    if (unbinding_) co_return;
    unbinding_ = true;
    Q_EMIT changed();

    CoroGuard guard(this);
    const std::shared_ptr<EmailBindCalls> calls = deps_.calls;
    const std::optional<QString> userId = UserNotifier::instance().signedInId();
    std::optional<EmailBindResult> result;
    try {
        result = co_await calls->unbindEmail();
    } catch (const std::exception &e) {
        Logger::w(kEmailBindFlowTag,
                  QStringLiteral("unbindEmail unhandled: %1").arg(apisupport::maskEmails(errorText(e))));
    }
    if (!emailBindFlowStillFor(userId, QStringLiteral("unbindEmail"))) {
        if (guard.stands()) {
            unbinding_ = false;
            Q_EMIT changed();
        }
        co_return;
    }
    if (!result) {
        emailBindFlowToast(QStringLiteral("解绑失败，请稍后重试"), ToastType::error);
    } else if (result->success) {
        storeUserEmail(QString());
        emailBindFlowToast(result->message, ToastType::success);
        if (guard.stands()) {
            // Clearing boundAddress_ makes showsBoundView false, so the dialog switches to the
            // bind form. address_ still holds the old address set in the constructor, and
            // codeReset tells the dialog to clear its code field.
            boundAddress_.clear();
            code_.clear();
            Q_EMIT codeReset();
        }
    } else {
        emailBindFlowToast(result->message, ToastType::error);
    }
    guard.check();
    unbinding_ = false;
    Q_EMIT changed();
}
