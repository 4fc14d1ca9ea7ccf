/*
 * Holds the watchlist's data and does its network work. stocks_ is the user's full list and
 * filtered_ the searched, sorted copy the page shows; changes go through refilter or emit changed
 * directly, and the page redraws on changed. A load shows the local cache first, then the
 * backend's answer, discarding answers overtaken by a newer load or a change of user. Industry
 * names come from the dictionary, with capped per-code backend lookups for the rest. A pin shows
 * at once and stays laid over reloads until its retried request settles; a removal waits for
 * confirmation, and an add prepends a provisional row and schedules a reload.
 */
#include "features/watchlist/watchlist_state.h"

#include "data/local/cache_event_bus.h"
#include "data/local/local_cache.h"
#include "data/local/stock_dict_manager.h"
#include "data/network/api_error.h"
#include "data/network/dio_client.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/toast.h"
#include "features/home/home_shell_state.h"
#include "utils/async.h"
#include "utils/clock.h"
#include "utils/coro_guard.h"
#include "utils/latest_write.h"
#include "utils/logger.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <exception>

namespace {

const QString kWatchlistStateTag = QStringLiteral("WatchlistPage");

// Empty while no user is signed in.
QString signedInUserId() {
    const auto &user = UserNotifier::instance().state();
    return user ? user->userId : QString();
}

QString clientUserId(const DioClient &client) {
    return client.userId().value_or(QString());
}

// The list is written through a pointer shared with loadStocks, so the destination stays alive
// whichever side finishes first.
QCoro::Task<> watchlistStateFetchInto(std::shared_ptr<WatchlistBackend> backend,
                                      std::shared_ptr<QList<UserStockItem>> out) {
    *out = co_await backend->list();
}

}  // namespace

WatchlistState::WatchlistState(WatchlistDeps deps, QObject *parent) : QObject(parent), deps_(std::move(deps)) {
    // Each dependency left unset falls back to the app-wide instance or a default; a missing
    // confirmRemove approves every removal.
    if (!deps_.client) deps_.client = &DioClient::instance();
    if (!deps_.backend) deps_.backend = std::make_shared<RestWatchlistBackend>(*deps_.client);
    if (!deps_.timers) deps_.timers = std::make_shared<WatchlistTimers>();
    if (!deps_.dictionary) deps_.dictionary = &StockDictManager::instance();
    if (!deps_.now) deps_.now = [] { return Clock::nowLocal(); };
    if (!deps_.confirmRemove) deps_.confirmRemove = [](QString, QString) -> QCoro::Task<bool> { co_return true; };
    // An empty index until loadDict or a dictionary refresh supplies items.
    dict_ = std::make_shared<const StockDictIndex>();

    connect(&CacheEventBus::instance(), &CacheEventBus::cacheCleared, this, &WatchlistState::onCacheCleared);
    connect(deps_.dictionary, &StockDictManager::refreshed, this, &WatchlistState::onDictRefreshed);
    connect(&UserNotifier::instance(), &UserNotifier::changed, this, &WatchlistState::onUserMaybeChanged);
    connect(&CurrentTabNotifier::instance(), &CurrentTabNotifier::changed, this,
            [this](PageKey previous, PageKey current) {
                // Switching into the tab from another one reloads; a change that stays on the
                // watchlist does not.
                if (current == PageKey::watchlist && previous != PageKey::watchlist) detach(loadStocks());
            });
    // The key at construction, so onUserMaybeChanged can tell a real switch of user.
    lastUserKey_ = userKey();
}

WatchlistState::~WatchlistState() = default;

void WatchlistState::start() {
    // Only the first call loads; the stock list and the dictionary load side by side.
    if (started_) return;
    started_ = true;
    detach(loadStocks());
    detach(loadDict());
}

// ---- what the page shows ----

QList<WatchlistRules::DisplayStock> WatchlistState::display() const {
    return WatchlistRules::toDisplay(filtered_, dictIndustries_);
}

WatchlistState::Body WatchlistState::body() const {
    // Example: not loading, no rows, and a query " a" that trims to 1 character shows the empty
    // pane; the query "ab" shows no result.
    if (loading_) return Body::loading;
    if (!filtered_.isEmpty()) return Body::grid;
    if (query_.trimmed().size() < WatchlistRules::kMinQueryLength) return Body::empty;
    return Body::noResult;
}

QString WatchlistState::cacheKey() const {
    return UserStockApi::cacheKey(signedInUserId(), *deps_.client);
}

QString WatchlistState::userKey() const {
    // The cache key without its prefix, the part that names the user.
    return cacheKey().mid(UserStockApi::kCachePrefix.size());
}

bool WatchlistState::isAdded(const QString &code) const {
    return std::any_of(stocks_.cbegin(), stocks_.cend(), [&](const UserStockItem &s) { return s.stockCode == code; });
}

qint64 WatchlistState::currentIntUserId() const {
    return WatchlistRules::intUserId(signedInUserId(), clientUserId(*deps_.client));
}

void WatchlistState::refilter() {
    // Changes to rows, query or dictionary come through here, and changed then reaches the page.
    filtered_ = WatchlistRules::filterAndSort(stocks_, query_);
    Q_EMIT changed();
}

void WatchlistState::saveToCache() const {
    LocalCache::saveList<UserStockItem>(cacheKey(), stocks_);
}

// ---- loads ----

QCoro::Task<> WatchlistState::loadStocks() {
    CoroGuard guard(this);
    // Each load takes a new number; an older load that finishes later fails current() and leaves
    // the rows alone.
    const quint64 seq = ++loadSeq_;
    const QString key = cacheKey();
    // Still the newest load, and still for the user it was started for.
    const auto current = [this, seq, key] { return loadSeq_ == seq && cacheKey() == key; };

    const QList<UserStockItem> cached = LocalCache::loadList<UserStockItem>(key, &UserStockItem::fromJson);
    // Rows in memory but none in the cache: the memory copy is dropped.
    if (!stocks_.isEmpty() && cached.isEmpty()) {
        Logger::i(kWatchlistStateTag,
                  QStringLiteral("防御性检测：内存有 %1 条数据但缓存文件为空，清空并重新加载").arg(stocks_.size()));
        stocks_.clear();
        filtered_.clear();
        loading_ = true;
    }
    // Cached rows are shown at once, with industries found earlier and any pin still being sent
    // laid over them.
    if (!cached.isEmpty()) stocks_ = withPendingPin(withFoundIndustries(cached));
    loading_ = false;
    refilter();

    auto answer = std::make_shared<QList<UserStockItem>>();
    bool inTime = false;
    bool timedOut = false;
    QString error;
    try {
        // The fetch is bounded by kLoadLimit on the injected timers; a false result means time ran
        // out.
        inTime =
            co_await guard(awaitWithinTimer(watchlistStateFetchInto(deps_.backend, answer), deps_.timers, kLoadLimit));
        timedOut = !inTime;
    } catch (const ApiError &e) {
        // An ApiError may itself report a timeout, which is then logged as one.
        timedOut = e.isTimeout();
        error = errorText(e);
    } catch (const std::exception &e) {
        error = errorText(e);
    }
    // Any failure keeps the rows already shown; only a load that is still current clears the
    // spinner.
    if (timedOut || !error.isEmpty()) {
        if (timedOut)
            Logger::w(kWatchlistStateTag, QStringLiteral("_loadStocks: 自选股接口超时（10s），保留缓存数据"));
        else
            Logger::w(kWatchlistStateTag, QStringLiteral("_loadStocks: 加载自选股失败（静默，保留缓存）| ") + error);
        if (current()) {
            loading_ = false;
            Q_EMIT changed();
        }
        co_return;
    }
    if (!current()) {
        Logger::i(kWatchlistStateTag,
                  QStringLiteral("_loadStocks: 丢弃过期应答（已有更新的加载，或用户已变化）key=") + key);
        co_return;
    }
    // An empty answer does not wipe a non-empty cache: the cached rows stay and only the fetch
    // time is stamped.
    if (answer->isEmpty() && !cached.isEmpty()) {
        LocalCache::setLastFetchTs(key);
        co_return;
    }
    // The answer gets the same industry and pin overlays as the cache did, so neither drops out.
    stocks_ = withPendingPin(withFoundIndustries(*answer));
    loading_ = false;
    refilter();
    // key equals cacheKey() here, since current() held.
    LocalCache::saveList<UserStockItem>(key, stocks_);
    LocalCache::setLastFetchTs(key);
    // Last, codes that neither the rows nor the dictionary can name go to the lookups.
    enrichMissingIndustryNames(stocks_);
}

QCoro::Task<> WatchlistState::refreshIfStale() {
    // A fresh cache ends here; refreshing_ keeps a second refresh from starting while one runs.
    if (!LocalCache::isStale(cacheKey())) co_return;
    if (refreshing_) co_return;
    refreshing_ = true;
    CoroGuard guard(this);
    // If the load is abandoned, the flag is still cleared whenever guard.object() gives the
    // object, so later refreshes are not blocked.
    guard.onAbandon([this, &guard] {
        if (guard.object()) refreshing_ = false;
    });
    co_await guard(loadStocks());
    refreshing_ = false;
}

QCoro::Task<> WatchlistState::loadDict() {
    CoroGuard guard(this);
    StockDictManager *manager = deps_.dictionary;
    try {
        const QList<StockDictItem> items = co_await guard(manager->init());
        // An empty dictionary leaves the current index and industries in place.
        if (items.isEmpty()) co_return;
        setDictionary(items);
    } catch (const std::exception &e) {
        Logger::e(kWatchlistStateTag, QStringLiteral("_loadDict: 加载股票字典失败"), errorText(e),
                  Logger::currentStack());
    }
}

void WatchlistState::setDictionary(const QList<StockDictItem> &items) {
    dict_ = std::make_shared<const StockDictIndex>(items);
    dictIndustries_ = WatchlistRules::DictIndustries::of(items);
    // Refiltering lets the cards show new industry names.
    refilter();
}

void WatchlistState::onDictRefreshed() {
    const QList<StockDictItem> items = deps_.dictionary->currentItems();
    if (!items.isEmpty()) setDictionary(items);
}

void WatchlistState::onCacheCleared() {
    Logger::i(kWatchlistStateTag, QStringLiteral("收到缓存清除事件，清空列表并重新加载"));
    stocks_.clear();
    filtered_.clear();
    loading_ = true;
    Q_EMIT changed();
    detach(loadStocks());
}

void WatchlistState::onUserMaybeChanged() {
    const QString key = userKey();
    // The first key seen is only recorded. Example: "" then "u1" records u1; "u1" then "u2" logs
    // and reloads.
    if (lastUserKey_.isEmpty()) {
        lastUserKey_ = key;
        return;
    }
    if (key == lastUserKey_) return;
    Logger::i(kWatchlistStateTag,
              QStringLiteral("检测到 userId 变化（%1 → %2），自动重新加载自选列表").arg(lastUserKey_, key));
    lastUserKey_ = key;
    // The reload is queued for the next event-loop turn rather than run inside the notifier's
    // signal.
    QTimer::singleShot(0, this, [this] { detach(loadStocks()); });
}

void WatchlistState::setSearchQuery(const QString &query) {
    query_ = query;
    refilter();
}

// ---- industry names ----

QList<UserStockItem> WatchlistState::withFoundIndustries(QList<UserStockItem> rows) const {
    if (industryFound_.isEmpty()) return rows;
    for (UserStockItem &row : rows) {
        // Only rows whose industry is missing or empty take a found name; others keep their own.
        if (row.industryName && !row.industryName->isEmpty()) continue;
        const auto it = industryFound_.constFind(row.stockCode);
        if (it != industryFound_.constEnd()) row = row.copyWith(*it);
    }
    return rows;
}

void WatchlistState::enrichMissingIndustryNames(const QList<UserStockItem> &rows) {
    QStringList codes;
    for (const QString &code : WatchlistRules::codesMissingIndustry(rows, dictIndustries_)) {
        // Each code is asked once in the page's life.
        if (!industryAsked_.contains(code)) codes << code;
    }
    if (codes.isEmpty()) return;
    Logger::i(kWatchlistStateTag,
              QStringLiteral("字典缺失行业名称，兜底查询 kline-service: [%1]").arg(codes.join(QStringLiteral(", "))));
    // Codes are marked asked before any lookup ends, so a load arriving meanwhile does not queue
    // them again.
    industryAsked_ << codes;
    industryQueue_ << codes;
    pumpIndustryLookups();
}

void WatchlistState::pumpIndustryLookups() {
    // At most kMaxIndustryLookups run at once; each finished lookup calls this again to start the
    // next queued code.
    while (industryRunning_ < kMaxIndustryLookups && !industryQueue_.isEmpty()) {
        ++industryRunning_;
        detach(lookUpIndustry(industryQueue_.takeFirst()));
    }
}

QCoro::Task<> WatchlistState::lookUpIndustry(QString code) {
    CoroGuard guard(this);
    std::shared_ptr<WatchlistBackend> backend = deps_.backend;
    QList<StockDictItem> found;
    QString error;
    try {
        found = co_await guard(backend->searchCode(code));
    } catch (const std::exception &e) {
        error = errorText(e);
    }
    // The slot is given back first, on success and failure alike, so the pump at the end can
    // always continue.
    --industryRunning_;
    if (!error.isEmpty()) {
        Logger::w(kWatchlistStateTag, QStringLiteral("兜底查询 %1 行业名称失败: %2").arg(code, error));
    } else {
        const auto entry =
            std::find_if(found.cbegin(), found.cend(), [&](const StockDictItem &e) { return e.code == code; });
        if (entry != found.cend()) {
            // Only a non-empty name is kept for later loads, but the first row with the code takes
            // the entry's name either way.
            if (!entry->industryName.isEmpty()) industryFound_.insert(code, entry->industryName);
            for (UserStockItem &row : stocks_) {
                if (row.stockCode == code) {
                    row = row.copyWith(entry->industryName);
                    break;
                }
            }
            refilter();
        }
    }
    pumpIndustryLookups();
}

// ---- pin ----

void WatchlistState::togglePin(const QString &code, bool pin) {
    // Unknown codes are ignored; for the rest the pin shows, toasts and is cached before the
    // server answers.
    if (!isAdded(code)) return;
    stocks_ = WatchlistRules::applyPin(stocks_, code, pin);
    refilter();
    ToastNotifier::instance().show(pin ? QStringLiteral("已置顶") : QStringLiteral("已取消置顶"), ToastType::success);
    saveToCache();
    const QString label = QStringLiteral("置顶更新 stockCode=%1, pinned=%2")
                              .arg(code, pin ? QStringLiteral("true") : QStringLiteral("false"));
    // The request goes with whoever is signed in when it is sent: an unpin carries no code at all.
    std::function<QString()> userNow = [client = deps_.client] {
        return UserStockApi::cacheKey(signedInUserId(), *client);
    };
    // Until it lands, a list read meanwhile still shows the user's choice.
    const QString user = userKey();
    // The choice is kept per user until ended() with this write number, so withPendingPin lays it
    // over lists read in the meantime.
    const quint64 write = pendingPin_.begin(user, PinChoice{.code = code, .pin = pin}, std::nullopt);
    // The task gets a QPointer and copies of everything it needs, so it does not rely on this
    // object staying alive.
    detach(pinAndSettle(QPointer<WatchlistState>(this), user, write, label, pin ? code : QString(), deps_.backend,
                        deps_.timers, std::move(userNow), pendingPin_.writeKey(user)));
}

QCoro::Task<> WatchlistState::pinAndSettle(QPointer<WatchlistState> self, QString user, quint64 write, QString label,
                                           QString code, std::shared_ptr<WatchlistBackend> backend,
                                           std::shared_ptr<WatchlistTimers> timers, std::function<QString()> userNow,
                                           QString writeKey) {
    co_await pinInBackground(std::move(label), std::move(code), std::move(backend), std::move(timers),
                             std::move(userNow), std::move(writeKey));
    // Landed or not, the next list shows the server's pin.
    if (self) self->pendingPin_.ended(user, write);
}

QList<UserStockItem> WatchlistState::withPendingPin(QList<UserStockItem> rows) const {
    const std::optional<PinChoice> choice = pendingPin_.wanted(userKey());
    // Without a pending choice for the current user the rows pass through unchanged.
    if (!choice) return rows;
    return WatchlistRules::applyPin(std::move(rows), choice->code, choice->pin);
}

QCoro::Task<bool> WatchlistState::pinInBackground(QString label, QString code,
                                                  std::shared_ptr<WatchlistBackend> backend,
                                                  std::shared_ptr<WatchlistTimers> timers,
                                                  std::function<QString()> userNow, QString writeKey) {
    // The user at the start; each attempt checks that it is still the same user.
    const QString startedFor = userNow ? userNow() : QString();
    LatestWrite write(std::move(writeKey));
    const bool myTurn = co_await write.turn();
    // When LatestWrite does not grant this write its turn, nothing is sent at all.
    if (!myTurn) {
        Logger::i(kWatchlistStateTag, QStringLiteral("%1 已有更新的操作，不再发送").arg(label));
        co_return false;
    }
    for (int attempt = 1;; ++attempt) {
        if (userNow && userNow() != startedFor) {
            Logger::i(kWatchlistStateTag, QStringLiteral("%1 用户已变化，放弃重试").arg(label));
            co_return false;
        }
        QString error;
        try {
            // A false from the backend counts as a failed attempt, like an exception.
            if (co_await backend->pin(code)) co_return true;
            error = QStringLiteral("pin() 返回 false");
        } catch (const std::exception &e) {
            error = errorText(e);
        }
        // After kPinAttempts failures the error is logged and the task gives up.
        if (attempt >= kPinAttempts) {
            Logger::e(kWatchlistStateTag, QStringLiteral("%1 重试 %2 次均失败").arg(label).arg(kPinAttempts), error,
                      Logger::currentStack());
            co_return false;
        }
        // A newer pin waits: it goes out in place of a retry.
        if (write.superseded()) {
            Logger::i(kWatchlistStateTag, QStringLiteral("%1 已有更新的操作，放弃重试").arg(label));
            co_return false;
        }
        // The first retry waits kFirstRetryDelay, later ones kSecondRetryDelay; supersession is
        // checked again after the wait.
        co_await TimerWait(*timers, attempt == 1 ? kFirstRetryDelay : kSecondRetryDelay);
        if (write.superseded()) {
            Logger::i(kWatchlistStateTag, QStringLiteral("%1 已有更新的操作，放弃重试").arg(label));
            co_return false;
        }
    }
}

// ---- removal ----

QCoro::Task<> WatchlistState::confirmAndRemove(QString code, QString name) {
    CoroGuard guard(this);
    std::shared_ptr<WatchlistBackend> backend = deps_.backend;
    auto confirm = deps_.confirmRemove;
    const QString key = cacheKey();
    const auto userChanged = [this, &key] {
        if (cacheKey() == key) return false;
        Logger::i(kWatchlistStateTag, QStringLiteral("_removeStock: 用户已变化，放弃删除 key=") + key);
        return true;
    };
    QString error;
    try {
        // The user is checked after each await: a switch during the dialog or the request drops
        // the rest.
        const bool yes = co_await guard(confirm(code, name));
        if (!yes) co_return;
        if (userChanged()) co_return;
        const bool removed = co_await guard(backend->remove(code));
        if (userChanged()) co_return;
        if (removed) {
            // A pin of the stock still under way goes no further: the stock has gone.
            if (const auto choice = pendingPin_.wanted(userKey()); choice && choice->code == code)
                pendingPin_.drop(userKey());
            // Every row with the code goes, then the list is refiltered and cached.
            stocks_.removeIf([&](const UserStockItem &s) { return s.stockCode == code; });
            refilter();
            saveToCache();
            ToastNotifier::instance().show(QStringLiteral("已删除自选"), ToastType::success);
        } else {
            ToastNotifier::instance().show(QStringLiteral("删除失败"), ToastType::error);
        }
    } catch (const std::exception &e) {
        error = errorText(e);
    }
    if (error.isEmpty()) co_return;
    Logger::e(kWatchlistStateTag, QStringLiteral("_removeStock: 删除自选股失败"), error, Logger::currentStack());
    // The error toast only shows while the state still stands.
    if (guard.stands()) ToastNotifier::instance().show(QStringLiteral("删除失败"), ToastType::error);
}

// ---- add ----

QCoro::Task<WatchlistState::AddOutcome> WatchlistState::addStock(StockDictItem entry) {
    // The asker learns that the page went: it has its own part to finish.
    CoroGuard guard(this);
    std::shared_ptr<WatchlistBackend> backend = deps_.backend;
    const QString key = cacheKey();
    QString error;
    try {
        // This await is not guarded; the check right after reports pageGone when the state went
        // during the request.
        const bool ok = co_await backend->add(entry.code, entry.name, entry.py);
        if (!guard.stands()) co_return AddOutcome::pageGone;
        if (cacheKey() != key) {
            Logger::i(kWatchlistStateTag, QStringLiteral("addFromDialog: 用户已变化，丢弃添加结果 key=") + key);
            co_return AddOutcome::userChanged;
        }
        // A refusal returns refused without any toast here.
        if (!ok) co_return AddOutcome::refused;
        ToastNotifier::instance().show(QStringLiteral("添加 %1 成功").arg(entry.name), ToastType::success);
        const UserStockItem row = WatchlistRules::optimisticRow(entry, currentIntUserId(), deps_.now());
        // The optimistic row is prepended only when no row has the code yet, for instance when a
        // reload already brought it.
        if (!isAdded(entry.code)) stocks_.prepend(row);
        refilter();
        saveToCache();
        // The server's list replaces the optimistic row; the timer goes with the page.
        const quint64 id = ++nextReload_;
        reloadTimers_[id] = deps_.timers->startSingleShot(kReloadAfterAdd, [this, id] {
            // The timer handle is moved to a local before its map entry is erased, so it lives
            // until this callback returns.
            const auto done = std::move(reloadTimers_[id]);
            reloadTimers_.erase(id);
            detach(loadStocks());
        });
        co_return AddOutcome::added;
    } catch (const std::exception &e) {
        error = errorText(e);
    }
    Logger::e(kWatchlistStateTag, QStringLiteral("addFromDialog: 添加自选股失败"), error, Logger::currentStack());
    if (guard.stands()) ToastNotifier::instance().show(QStringLiteral("添加失败"), ToastType::error);
    // A thrown error always ends as failed, whether or not the page remains.
    co_return AddOutcome::failed;
}
