/*
 * Validates the three texts locally, then sends the change through a PasswordApi, reporting busy
 * state and messages through changed and success through succeeded.
 */
#include "features/settings/password_change_form.h"

#include "data/providers/user_notifier.h"
#include "design/widgets/toast.h"
#include "features/settings/settings_rules.h"
#include "utils/coro_guard.h"

#include <QPointer>

PasswordChangeForm::PasswordChangeForm(DioClient *client, QObject *parent)
    : QObject(parent), api_(client ? *client : DioClient::instance()) {}

QCoro::Task<> PasswordChangeForm::submit(QString current, QString next, QString confirm) {
    if (busy_) co_return;
    message_ = settingsrules::passwordError(current, next, confirm);
    if (message_) {
        Q_EMIT changed();
        co_return;
    }
    busy_ = true;
    Q_EMIT changed();
    CoroGuard guard(this);
    // The api is copied into the coroutine frame, so the waiting request holds no reference into
    // the form.
    PasswordApi api = api_;
    UserNotifier &users = UserNotifier::instance();
    const std::optional<QString> askedFor = users.signedInId();
    const PasswordApi::Result result = co_await api.changePassword(std::move(current), std::move(next));
    // Told only to the user whose password it was: after a sign-out, or with someone else signed
    // in, the answer says nothing.
    const bool sameUser = users.signedInId() == askedFor;
    if (result.success && sameUser) ToastNotifier::instance().show(QStringLiteral("密码修改成功"), ToastType::success);
    guard.check();
    // For another user only busy_ is reset; the service's message and succeeded are withheld.
    if (!sameUser) {
        busy_ = false;
        Q_EMIT changed();
        co_return;
    }
    busy_ = false;
    if (!result.success) message_ = result.message;
    Q_EMIT changed();
    if (result.success) Q_EMIT succeeded();
}
