/*
 * Holds the app-wide credit state in three singletons. The status and account notifiers each keep
 * a state for one owner, reload it from LocalCache when the user changes, and fetch through the
 * shared CreditApi. Each fetch records the generation it started in, and drops its answer when a
 * user change has bumped the generation meanwhile. ModelRunningNotifier only carries a flag.
 * CreditBalanceStatus turns amounts and thresholds into the level, message and canExecute that
 * gate a run.
 */
#include "features/credit/credit_providers.h"

#include "data/local/local_cache.h"
#include "data/models/json_reader.h"
#include "data/providers/user_notifier.h"
#include "utils/logger.h"

#include <cmath>
#include <exception>

namespace {
QString creditProvidersStackLine() {
    return QStringLiteral("\n  ") + Logger::currentStack(1);
}

// The user the per-user state belongs to: the id, "" without a user.
QString creditProvidersCurrentUserId() {
    const auto &user = UserNotifier::instance().state();
    // No signed-in user gives an empty id, which CreditAccountNotifier treats as having no account
    // cache.
    return user ? user->userId : QString();
}

std::shared_ptr<CreditApi> &apiSlot() {
    // Created on first use; empty until a default client is made or a test sets one.
    static std::shared_ptr<CreditApi> api;
    return api;
}
}  // namespace

// ---- CreditBalanceStatus ----

CreditBalanceStatus CreditBalanceStatus::leveled(double balance, double frozen, double available, double warning,
                                                 double stop) {
    CreditBalanceStatus s;
    s.balance = balance;
    s.frozen = frozen;
    s.available = available;
    s.warningThreshold = warning;
    s.stopThreshold = stop;
    s.loading = false;
    // A NaN fails both comparisons and counts as normal.
    if (available <= stop) {
        // Available at or below stop is critical, so with stop 1 an available of exactly 1 already
        // blocks runs.
        s.status = QStringLiteral("critical");
        s.message = QStringLiteral("积分已耗尽，请充值后继续使用");
        s.canExecute = false;
    } else if (available < warning) {
        s.status = QStringLiteral("warning");
        // E.g. available 5 with warning 10 gives "余额不足 10，建议充值"; the threshold is rounded to a
        // whole number for the text.
        s.message = QStringLiteral("余额不足 %1，建议充值").arg(QString::number(std::round(warning), 'f', 0));
        s.canExecute = true;
    } else {
        s.status = QStringLiteral("normal");
        s.message = std::nullopt;
        s.canExecute = true;
    }
    return s;
}

CreditBalanceStatus CreditBalanceStatus::fromJson(const QJsonObject &o) {
    const CreditStatusAmounts a = CreditStatusAmounts::fromJson(o);
    // leveled always sets loading to false, so a status loaded from the cache is never loading.
    // That is why fetch's slow-server branch only applies when nothing was cached.
    return leveled(a.balance, a.frozen, a.available, a.warningThreshold, a.stopThreshold);
}

CreditBalanceStatus CreditBalanceStatus::fromAccount(const CreditAccount &account) {
    // The account carries no thresholds, so the defaults decide its level.
    return leveled(account.balance, account.frozen, account.available, kDefaultWarning, kDefaultStop);
}

json::ObjectWriter CreditBalanceStatus::toOrderedJson() const {
    json::ObjectWriter w;
    w.add(u"balance", balance)
        .add(u"frozen", frozen)
        .add(u"available", available)
        .add(u"warningThreshold", warningThreshold)
        .add(u"stopThreshold", stopThreshold)
        .add(u"status", status)
        .addOrNull(u"message", message)
        .add(u"canExecute", canExecute)
        .add(u"loading", loading);
    return w;
}

// ---- creditApiProvider ----

CreditApi &CreditApiProvider::api() {
    // Built lazily; after setForTests(nullptr) the next call builds a fresh default client.
    if (!apiSlot()) apiSlot() = std::make_shared<RestCreditApi>();
    return *apiSlot();
}

void CreditApiProvider::setForTests(std::shared_ptr<CreditApi> api) {
    apiSlot() = std::move(api);
}

// ---- CreditStatusNotifier ----

namespace {
const QString kStatusTag = QStringLiteral("CreditStatusNotifier");
const QString kAccountTag = QStringLiteral("CreditAccountNotifier");
}  // namespace

CreditStatusNotifier &CreditStatusNotifier::instance() {
    // Allocated once and never deleted, so the notifier lives until the process ends.
    static CreditStatusNotifier *notifier = new CreditStatusNotifier;
    return *notifier;
}

CreditStatusNotifier::CreditStatusNotifier() {
    connect(&UserNotifier::instance(), &UserNotifier::changed, this, [this] {
        // The status is keyed by userKey with "guest" as fallback, so a change that keeps the same
        // key neither resets the state nor emits.
        if (UserNotifier::instance().userKey(QStringLiteral("guest")) != owner_) {
            startForCurrentUser();
            Q_EMIT changed();
        }
    });
    // The constructor emits nothing; the first state comes from the cache, or stays initial and
    // loading.
    startForCurrentUser();
}

QString CreditStatusNotifier::cacheKey() {
    return QStringLiteral("cache_credit_status_") + UserNotifier::instance().userKey(QStringLiteral("guest"));
}

void CreditStatusNotifier::startForCurrentUser() {
    ++generation_;  // answers fetched for the previous user are dropped
    owner_ = UserNotifier::instance().userKey(QStringLiteral("guest"));
    state_ = CreditBalanceStatus::initial();
    // Without a cached status, the state stays initial with loading true.
    loadFromCache();
}

void CreditStatusNotifier::resetForTests() {
    startForCurrentUser();
    Q_EMIT changed();
}

void CreditStatusNotifier::loadFromCache() {
    try {
        const auto cached = LocalCache::load<CreditBalanceStatus>(cacheKey(), &CreditBalanceStatus::fromJson);
        // A failed load is only logged and leaves the initial state.
        if (cached) state_ = *cached;
    } catch (const std::exception &e) {
        Logger::w(kStatusTag, QStringLiteral("_loadFromCache failed: ") + errorText(e) + creditProvidersStackLine());
    }
}

void CreditStatusNotifier::set(const CreditBalanceStatus &status) {
    state_ = status;
    Q_EMIT changed();
}

void CreditStatusNotifier::saveToCache(const CreditBalanceStatus &status) {
    try {
        LocalCache::save<CreditBalanceStatus>(cacheKey(), status);
    } catch (const std::exception &e) {
        Logger::w(kStatusTag, QStringLiteral("_saveToCache failed: ") + errorText(e));
    }
}

QCoro::Task<> CreditStatusNotifier::fetch() {
    // The client is taken once, so the status request and the fallback account request go to the
    // same client.
    CreditApi &api = CreditApiProvider::api();
    // Captured before any await; a user change during the requests bumps generation_, and the
    // answer is then discarded below.
    const quint64 generation = generation_;
    std::optional<CreditBalanceStatus> fetched;
    try {
        const QJsonObject answer = co_await api.getAccountStatus();
        fetched = CreditBalanceStatus::fromJson(answer);
    } catch (const std::exception &e) {
        Logger::w(kStatusTag, QStringLiteral("/account/status 失败，降级到 /account | ") + errorText(e) +
                                  creditProvidersStackLine());
    }
    if (!fetched) {
        try {
            // Reached only when the status request or its parsing threw.
            const CreditAccount account = co_await api.getAccount();
            fetched = CreditBalanceStatus::fromAccount(account);
        } catch (const std::exception &e) {
            Logger::w(kStatusTag,
                      QStringLiteral("/account 也失败，保留缓存 state | ") + errorText(e) + creditProvidersStackLine());
        }
    }
    if (generation != generation_) co_return;  // another user by now
    if (fetched) {
        set(*fetched);
        // Only a fetched status is cached; the slow-server state below is never saved.
        saveToCache(*fetched);
    } else if (state_.loading) {
        CreditBalanceStatus slow = state_;
        slow.message = QStringLiteral("服务器响应较慢，使用本地缓存");
        slow.canExecute = true;
        slow.loading = false;
        set(slow);
    }
}

// ---- CreditAccountNotifier ----

CreditAccountNotifier &CreditAccountNotifier::instance() {
    static CreditAccountNotifier *notifier = new CreditAccountNotifier;
    return *notifier;
}

CreditAccountNotifier::CreditAccountNotifier() {
    connect(&UserNotifier::instance(), &UserNotifier::changed, this, [this] {
        // Keyed by the user id, unlike the status notifier's key with its guest fallback.
        if (creditProvidersCurrentUserId() != owner_) {
            startForCurrentUser();
            Q_EMIT changed();
        }
    });
    startForCurrentUser();
}

std::optional<QString> CreditAccountNotifier::cacheKey() {
    const QString id = creditProvidersCurrentUserId();
    // An empty id means no user, so nothing is loaded or saved for the account.
    if (id.isEmpty()) return std::nullopt;
    return QStringLiteral("cache_credit_account_") + id;
}

void CreditAccountNotifier::startForCurrentUser() {
    ++generation_;
    owner_ = creditProvidersCurrentUserId();
    state_ = std::nullopt;
    init();
}

void CreditAccountNotifier::resetForTests() {
    startForCurrentUser();
    Q_EMIT changed();
}

void CreditAccountNotifier::init() {
    const auto key = cacheKey();
    // Without a user, the state stays none.
    if (!key) return;
    CreditAccount zero;
    bool ok = false;
    const qint64 id = owner_.toLongLong(&ok);
    // The zero account carries the owner's id when it parses as a number, else 0; a cached account
    // then replaces it.
    zero.userId = ok ? id : 0;
    state_ = zero;
    try {
        const auto cached = LocalCache::load<CreditAccount>(*key, &CreditAccount::fromJson);
        if (cached) state_ = *cached;
    } catch (const std::exception &e) {
        Logger::w(kAccountTag, QStringLiteral("_init load cache failed: ") + errorText(e) + creditProvidersStackLine());
    }
}

void CreditAccountNotifier::set(std::optional<CreditAccount> account) {
    state_ = std::move(account);
    Q_EMIT changed();
}

QCoro::Task<CreditAccount> CreditAccountNotifier::fetch() {
    const quint64 generation = generation_;
    try {
        CreditAccount account = co_await CreditApiProvider::api().getAccount();
        // An account fetched for the previous user is only handed back, never shown or stored.
        if (generation != generation_) co_return account;
        set(account);
        // Saved only while a user is signed in.
        if (const auto key = cacheKey()) LocalCache::save<CreditAccount>(*key, account);
        co_return account;
    } catch (const std::exception &e) {
        Logger::w(kAccountTag,
                  QStringLiteral("fetch failed (keep cache state) | ") + errorText(e) + creditProvidersStackLine());
    }
    // Reached only after a failed fetch; for the same user, a none state becomes a zero account so
    // views have something to show.
    if (generation == generation_ && !state_) set(CreditAccount{});
    // Returns a copy of whatever state is current.
    co_return state_ ? CreditAccount(*state_) : CreditAccount{};
}

// ---- ModelRunningNotifier ----

ModelRunningNotifier &ModelRunningNotifier::instance() {
    static ModelRunningNotifier *notifier = new ModelRunningNotifier;
    return *notifier;
}

void ModelRunningNotifier::set(bool running) {
    // Setting the same value again emits nothing, so listeners see each change of the flag once.
    if (running_ == running) return;
    running_ = running;
    Q_EMIT changed(running);
}
