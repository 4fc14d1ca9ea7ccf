/*
 * Keeps the channel manager's lists and per-connection flags, and runs its operations as
 * coroutines that end with changed() so a view can redraw. loadAll fetches providers and
 * connections together and keeps them only as a pair, while refreshConnections swaps in the
 * connections alone. sendTest marks a connection as sending and, after a success, starts a
 * cooldown counted down by a ticker from the deps. disconnect asks the injected confirmUnbind,
 * compares the signed-in user with the one at the start both before and after the request, and
 * changes this object again only while its CoroGuard stands.
 */
#include "features/notices/channel_bind_state.h"

#include "data/network/api_error.h"
#include "data/network/dio_client.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/toast.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QPointer>

namespace {

const QString kChannelBindStateTag = QStringLiteral("ChannelBindState");

void channelBindStateToast(const QString &message, ToastType type) {
    ToastNotifier::instance().show(message, type);
}

}  // namespace

ChannelBindState::ChannelBindState(ChannelBindDeps deps, QObject *parent)
    : QObject(parent), deps_(std::move(deps)), api_(deps_.client ? *deps_.client : DioClient::instance()) {
    // With no injected tickers the system one is used, so startTestCooldown can always call
    // every().
    if (!deps_.tickers) deps_.tickers = Tickers::system();
}

ChannelBindState::~ChannelBindState() = default;

// Sending wins over the cooldown. With 12 seconds left the text is "测试通知 (12s)", and at 0 the
// plain label returns.
QString ChannelBindState::testButtonText(const QString &id) const {
    if (isSending(id)) return QStringLiteral("发送中...");
    if (const int left = cooldown(id); left > 0) return QStringLiteral("测试通知 (%1s)").arg(left);
    return QStringLiteral("测试通知");
}

QCoro::Task<> ChannelBindState::loadAll() {
    loading_ = true;
    Q_EMIT changed();
    CoroGuard guard(this);
    ChannelApi api = api_;
    // Both requests run at once; the tasks start when they are made.
    auto providersCall = api.listProviders();
    auto connectionsCall = api.listConnections();
    std::optional<QList<ChannelProviderStatus>> providers;
    std::optional<QList<ChannelConnectionModel>> connections;
    try {
        providers = co_await guard(std::move(providersCall));
    } catch (const std::exception &) {
    }
    try {
        connections = co_await guard(std::move(connectionsCall));
    } catch (const std::exception &) {
    }
    // Both lists are replaced only when both calls succeed. If providers arrive but connections
    // throw, the old providers and connections both stay and an error toast shows.
    loading_ = false;
    if (providers && connections) {
        providers_ = std::move(*providers);
        connections_ = std::move(*connections);
    } else {
        channelBindStateToast(QStringLiteral("加载渠道数据失败，请稍后重试"), ToastType::error);
    }
    Q_EMIT changed();
}

// Unlike loadAll, this neither sets the loading flag nor toasts; it only swaps in a fresh
// connection list.
QCoro::Task<> ChannelBindState::refreshConnections() {
    CoroGuard guard(this);
    ChannelApi api = api_;
    try {
        QList<ChannelConnectionModel> connections = co_await guard(api.listConnections());
        connections_ = std::move(connections);
        Q_EMIT changed();
    } catch (const std::exception &) {
        // A refresh after a binding or an unbinding fails silently.
    }
}

QCoro::Task<> ChannelBindState::sendTest(QString connectionId) {
    // A second press while a request runs or while a cooldown is left does nothing.
    if (isSending(connectionId) || cooldown(connectionId) >= 1) co_return;
    sending_.insert(connectionId);
    Q_EMIT changed();
    CoroGuard guard(this);
    ChannelApi api = api_;
    std::optional<QString> failure;
    try {
        co_await guard(api.sendTestNotification(connectionId));
    } catch (const std::exception &e) {
        failure = userFacingError(e);
    }
    if (!failure) {
        channelBindStateToast(QStringLiteral("测试通知已发送，请查收对应渠道消息"), ToastType::success);
        // The cooldown starts only after a success, so a failed send may be retried at once.
        startTestCooldown(connectionId);
    } else {
        channelBindStateToast(QStringLiteral("测试通知发送失败：") + *failure, ToastType::error);
    }
    sending_.remove(connectionId);
    Q_EMIT changed();
}

void ChannelBindState::startTestCooldown(const QString &id) {
    // Dropping any earlier ticker first keeps one per connection, and the count restarts at
    // kCooldownSeconds.
    timers_.remove(id);
    cooldown_.insert(id, kCooldownSeconds);
    timers_.insert(id, deps_.tickers->every(tickInterval, [this, id] { tick(id); }));
    Q_EMIT changed();
}

void ChannelBindState::tick(QString id) {
    // A missing entry reads as 1, so a stray tick lands in the removal branch. From 30 the count
    // goes 29, 28 and on; the tick that reaches 0 removes both the count and the ticker, and
    // testButtonEnabled turns true again.
    const int left = cooldown_.value(id, 1) - 1;
    if (left > 0) {
        cooldown_.insert(id, left);
    } else {
        timers_.remove(id);
        cooldown_.remove(id);
    }
    Q_EMIT changed();
}

QCoro::Task<> ChannelBindState::disconnect(ChannelConnectionModel connection) {
    const QString id = connection.id;
    if (isUnbinding(id)) co_return;
    UserNotifier &users = UserNotifier::instance();
    // The signed-in id is taken before the question, so a user change during the dialog or the
    // request can be noticed.
    const std::optional<QString> askedFor = users.signedInId();
    CoroGuard guard(this);
    if (!deps_.confirmUnbind) co_return;
    const auto confirm = deps_.confirmUnbind;  // outlives this state if it goes meanwhile
    const bool yes = co_await guard(confirm(channelcards::unbindQuestion(connection)));
    if (!yes) co_return;
    // The request would go out as whoever is signed in now: another user's channel is not unbound.
    if (users.signedInId() != askedFor) {
        Logger::i(kChannelBindStateTag, QStringLiteral("disconnect: 用户已变化，放弃解绑"));
        co_return;
    }
    unbinding_.insert(id);
    Q_EMIT changed();
    ChannelApi api = api_;
    std::optional<QString> failure;
    try {
        // This is not awaited through the guard, so the e-mail clearing below still runs when this
        // state is gone; no member is read before guard.stands().
        co_await api.disconnect(id);
    } catch (const std::exception &e) {
        failure = userFacingError(e);
    }
    // The answer is for the user who unbound: after a sign-out, or with someone else signed in, it
    // changes nothing.
    const bool sameUser = users.signedInId() == askedFor;
    if (!sameUser) Logger::i(kChannelBindStateTag, QStringLiteral("disconnect: 用户已变化，丢弃解绑结果"));
    // The user's address goes first, also when the page closed meanwhile: Settings and the e-mail
    // dialog read it from the user.
    if (!failure && connection.provider == channelcards::kEmail && sameUser && users.state()) {
        UserInfo user = *users.state();
        user.email.clear();
        users.setUser(user);
    }
    // The asker goes on: the unbinding is done, whether or not the page still stands.
    if (!guard.stands()) co_return;
    // For another user only the busy flag is cleared: the list stays and no toast shows.
    if (!sameUser) {
        unbinding_.remove(id);
        Q_EMIT changed();
        co_return;
    }
    if (!failure) {
        connections_.removeIf([&id](const ChannelConnectionModel &c) { return c.id == id; });
        channelBindStateToast(QStringLiteral("解绑成功"), ToastType::success);
    } else {
        channelBindStateToast(QStringLiteral("解绑失败：") + *failure, ToastType::error);
    }
    unbinding_.remove(id);
    Q_EMIT changed();
    // After a success the list is fetched again, beyond the local removal.
    if (!failure) co_await refreshConnections();
}
