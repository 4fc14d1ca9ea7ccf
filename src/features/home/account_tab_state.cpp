/*
 * Runs the account tab's credit refresh and cache clear without any widgets. The constructor fills
 * missing deps with the provider backend and an always-yes confirmation, and refreshes on each
 * switch onto the account tab, while start does the page's first refresh once. Each async step
 * records the signed-in user id when it begins and awaits through a CoroGuard, so it stops when
 * this state is gone or that user is no longer signed in.
 */
#include "features/home/account_tab_state.h"

#include "data/local/local_cache.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "features/home/home_shell_state.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QPointer>
#include <exception>
#include <stdexcept>

namespace {

const QString kAccountTabStateTag = QStringLiteral("AccountTabPage");

// Empty when signed out; guards compare this value before and after an await.
QString accountTabUserId() {
    const auto &user = UserNotifier::instance().state();
    return user ? user->userId : QString();
}

}  // namespace

AccountTabState::AccountTabState(AccountTabDeps deps, QObject *parent) : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.backend) deps_.backend = std::make_shared<ProviderAccountTabBackend>();
    if (!deps_.confirmClear) deps_.confirmClear = []() -> QCoro::Task<bool> { co_return true; };
    connect(&CurrentTabNotifier::instance(), &CurrentTabNotifier::changed, this,
            [this](PageKey previous, PageKey current) {
                // Only a move onto the account tab from another page refreshes; a change that
                // starts on the account tab does not.
                if (previous != PageKey::account && current == PageKey::account) detach(refreshAllCreditIfStale());
            });
}

void AccountTabState::start() {
    // The flag is set before the refresh starts, so a second call, even while the first is still
    // running, starts nothing.
    if (creditInitialized_) return;
    creditInitialized_ = true;
    detach(refreshAllCreditIfStale());
}

QCoro::Task<> AccountTabState::refreshAllCreditIfStale() {
    const auto user = UserNotifier::instance().state();
    if (!user || user->userId.isEmpty()) co_return;
    try {
        // The user's credit account cache stamp decides; when it is not stale no fetch happens at
        // all.
        if (LocalCache::isStale(QStringLiteral("cache_credit_account_") + user->userId)) co_await refreshAllCredit();
    } catch (const std::exception &e) {
        Logger::i(kAccountTabStateTag,
                  QStringLiteral("AccountTabPage: refresh credit stale check failed: ") + errorText(e));
    }
}

QCoro::Task<> AccountTabState::refreshAllCredit() {
    const QString userId = accountTabUserId();
    // The signed-in user is still the one the refresh started for.
    CoroGuard guard(this, [userId] { return accountTabUserId() == userId; });
    const std::shared_ptr<AccountTabBackend> backend = deps_.backend;  // outlives this state
    try {
        // Only the account fetch is awaited through the guard; if the page or user went during it,
        // the status fetch is not reached.
        co_await guard(backend->fetchAccount());
        co_await backend->fetchStatus();
    } catch (const std::exception &e) {
        Logger::i(kAccountTabStateTag, QStringLiteral("AccountTabPage: refresh credit failed: ") + errorText(e));
    }
}

QCoro::Task<> AccountTabState::confirmAndClearCache() {
    const QString userId = accountTabUserId();
    CoroGuard guard(this, [userId] { return accountTabUserId() == userId; });
    const auto confirm = deps_.confirmClear;  // outlives this state
    // If the answer comes after the page went or the user changed, the guard stops here and
    // nothing is cleared.
    const bool yes = co_await guard(confirm());
    if (!yes) co_return;
    clearCache();
}

void AccountTabState::clearCache() {
    const QString userId = accountTabUserId();
    try {
        const int removed = LocalCache::clearUserCache(userId);
        bool stored = SettingsStore::remove(QStringLiteral("credit_rate"));
        // The removal call stands before && so all three removals run even after one fails; any
        // failure then takes the error path, after the local cache was already cleared.
        stored = SettingsStore::remove(QStringLiteral("recharge_presets")) && stored;
        stored = SettingsStore::remove(QStringLiteral("unread_count_") + userId) && stored;
        if (!stored) throw std::runtime_error("settings.json could not be written");
        Q_EMIT cacheCleared(removed);
    } catch (const std::exception &e) {
        Logger::w(kAccountTabStateTag, QStringLiteral("clear cache failed: ") + errorText(e));
        Q_EMIT cacheClearFailed();
    }
}
