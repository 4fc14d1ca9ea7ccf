/*
 * Keeps the history list of conversations. It shows the signed-in user's cached rows first, then
 * pages threads from the server into a row model and notes each thread's agent name. load fetches
 * one page, from offset_ or from 0 on a reset, and applyPage merges it, sorts it and hands the
 * rows to the model, after which the rows are written to the per-user cache. listing_ counts
 * resets and clears so that a page requested before one is dropped. paged_ holds the ids taken
 * from the server since the last reset and sets the next offset. init needs the user to be set
 * already.
 */
#include "features/history/conversation_history.h"

#include "data/local/conversation_cache.h"
#include "data/local/list_reloads.h"
#include "data/local/local_cache.h"
#include "data/models/history_rows.h"
#include "data/network/dio_client.h"
#include "data/providers/user_notifier.h"
#include "features/home/shell_timers.h"
#include "utils/async.h"
#include "utils/clock.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QPointer>
#include <QSet>
#include <exception>

namespace {

const QString kConversationHistoryTag = QStringLiteral("MainLayout");

std::optional<UserInfo> conversationHistoryCurrentUser() {
    return UserNotifier::instance().state();
}

}  // namespace

ConversationHistory::ConversationHistory(DioClient &client, std::shared_ptr<ShellTimers> timers,
                                         std::function<std::optional<QString>()> activeThread, QObject *parent)
    : QObject(parent), conversations_(client), timers_(std::move(timers)), activeThread_(std::move(activeThread)) {
    // One further page at a time, while the server may hold more.
    model_.setPager([this] { return hasMore_ && !isLoading_; }, [this] { detach(load(false, false)); });
}

HistItem ConversationHistory::rowFor(const Thread &thread) const {
    // A row is marked active only when the callback exists and returns this thread's id; without a
    // callback no row is active.
    const std::optional<QString> active = activeThread_ ? activeThread_() : std::nullopt;
    return HistoryRows::fromThread(thread, active && *active == thread.threadId);
}

std::optional<QString> ConversationHistory::agentOf(const QString &threadId) const {
    // Unknown threads give none. The map is filled by noteAgent from pages and from lookUpAgent.
    const auto it = agents_.constFind(threadId);
    return it == agents_.cend() ? std::nullopt : std::optional<QString>(*it);
}

void ConversationHistory::noteAgent(const Thread &thread) {
    // A thread whose latest data carries no agent drops its earlier entry, so the map follows the
    // newest data.
    if (const std::optional<QString> name = HistoryRows::agentOf(thread))
        agents_.insert(thread.threadId, *name);
    else
        agents_.remove(thread.threadId);
}

void ConversationHistory::lookUpAgent(const QString &threadId,
                                      std::function<void(const std::optional<QString> &)> found) {
    // The task may resume after this object is gone. The QPointer check after the await then skips
    // both noteAgent and found, and a failed fetch only logs, so found is never called in either
    // case.
    QPointer<ConversationHistory> self(this);
    BackgroundAction::start(
        timers_, QStringLiteral("历史点进恢复智能体标识 threadId=") + threadId,
        [self, api = ConversationApi(conversations_), threadId, found = std::move(found)]() mutable -> QCoro::Task<> {
            try {
                const Thread thread = co_await api.get(threadId);
                if (!self) co_return;
                self->noteAgent(thread);
                found(HistoryRows::agentOf(thread));
            } catch (const std::exception &e) {
                Logger::w(kConversationHistoryTag, QStringLiteral("历史点进恢复智能体标识失败: ") + errorText(e));
            }
        });
}

void ConversationHistory::setRows(QList<HistItem> rows) {
    model_.setRows(std::move(rows));
}

void ConversationHistory::setLoading(bool loading) {
    // statusChanged fires on every call, even when the value does not change.
    isLoading_ = loading;
    Q_EMIT statusChanged();
}

QString ConversationHistory::cacheKey() const {
    const auto user = conversationHistoryCurrentUser();
    // With no user the key is empty. load then skips the fetch stamp, and clearAndReload skips the
    // reload handle.
    return user ? QStringLiteral("cache_histories_") + user->userId : QString();
}

void ConversationHistory::saveToCache() const {
    const auto user = conversationHistoryCurrentUser();
    if (!user) return;
    ConversationCache::save(user->userId, model_.rows());
}

// ---- paging ----

void ConversationHistory::init() {
    const auto user = conversationHistoryCurrentUser();
    // With a missing user or an empty id nothing is shown, not even the cache.
    if (!user || user->userId.isEmpty()) {
        Logger::w(kConversationHistoryTag,
                  QStringLiteral("user not set at _initHistories (splash should have set it), skip"));
        return;
    }
    Logger::i(kConversationHistoryTag,
              QStringLiteral("user ready: userId=%1, nickname=%2").arg(user->userId, user->nickname));
    QList<HistItem> cached = ConversationCache::load(user->userId);
    if (!cached.isEmpty()) {
        Logger::i(kConversationHistoryTag, QStringLiteral("loaded %1 cached histories").arg(cached.size()));
        // Cached rows are sorted the same way applyPage sorts before they are shown.
        HistoryRows::sort(cached);
        setRows(std::move(cached));
    }
    Logger::i(kConversationHistoryTag, QStringLiteral("calling _loadHistories from _initHistories"));
    detach(load());
}

QCoro::Task<> ConversationHistory::load(bool reset, bool silent, std::shared_ptr<ListReloadHandle> reload) {
    CoroGuard guard(this);
    // A page load while another load runs is dropped, but a reset load always proceeds, even when
    // it overlaps a running one.
    if (isLoading_ && !reset) co_return;
    if (!silent) setLoading(true);
    const QString key = cacheKey();
    // The offset and listing_ are captured before the await, so the answer can be checked against
    // the list as it was when asked for.
    const int from = reset ? 0 : offset_;
    const quint64 listing = listing_;
    Logger::i(kConversationHistoryTag, QStringLiteral("_loadHistories called, reset=%1, offset=%2")
                                           .arg(reset ? QStringLiteral("true") : QStringLiteral("false"))
                                           .arg(from));
    ConversationApi api(conversations_);
    try {
        const std::optional<QList<Thread>> page = co_await api.trySearch(from);
        // The handle is ended before the guard check, so it is closed even when this object no
        // longer stands; it receives whether the search answered.
        if (reload) reload->end(page.has_value());
        // A failed search is treated as an empty page. On a reset that keeps the rows already
        // shown, since applyPage refuses to clear rows for an empty answer.
        const QList<Thread> threads = page.value_or(QList<Thread>());
        Logger::i(kConversationHistoryTag,
                  QStringLiteral("_loadHistories got %1 threads from API").arg(threads.size()));
        // For example, a page asked at offset 20 while listing_ is 3 returns after a reset has
        // made it 4; it fails the comparison and is dropped.
        if (guard.stands() && !reset && listing_ != listing) {
            // Its offset counted rows that a reset or a deletion has changed since: appending it
            // would leave a gap that no later page fills.
            Logger::i(kConversationHistoryTag,
                      QStringLiteral("_loadHistories: 列表已变化，丢弃 offset=%1 的一页").arg(from));
        } else if (guard.stands()) {
            applyPage(threads, reset);
            saveToCache();
            // Fresh only after a search that really answered: a failed one leaves the key stale,
            // so the next visit tries again.
            if (reset && !key.isEmpty() && page) {
                LocalCache::saveList<HistItem>(key, model_.rows());
                LocalCache::setLastFetchTs(key);
            }
        }
    } catch (const std::exception &e) {
        Logger::e(kConversationHistoryTag, QStringLiteral("loadHistories error"), errorText(e));
    }
    // The flag is cleared only by a call that set it, so a silent load never ends a visible
    // spinner.
    if (guard.stands() && !silent) setLoading(false);
}

void ConversationHistory::applyPage(const QList<Thread> &threads, bool reset) {
    // Agent names are noted for every thread, including locally deleted ones, before the filter
    // below.
    for (const Thread &thread : threads) noteAgent(thread);
    // A thread deleted here whose deletion has not reached the server yet stays away.
    QList<Thread> kept;
    kept.reserve(threads.size());
    for (const Thread &thread : threads) {
        if (!deleted_.contains(thread.threadId)) kept.append(thread);
    }
    QList<HistItem> rows = model_.rows();
    if (reset) {
        paged_.clear();
        // An empty answer on a reset keeps the rows shown, but paged_ stays empty, so the next
        // offset is 0.
        if (threads.isEmpty() && !rows.isEmpty()) {
            Logger::w(kConversationHistoryTag,
                      QStringLiteral("_loadHistories: API 返回空，保留缓存中的 %1 条记录").arg(rows.size()));
        } else {
            rows.clear();
            rows.reserve(kept.size());
            for (const Thread &thread : std::as_const(kept)) {
                rows.append(withPendingWrites(rowFor(thread)));
                paged_.insert(thread.threadId);
            }
        }
        // Every reset bumps listing_, so any page asked before it is dropped when it returns.
        ++listing_;
    } else {
        QSet<QString> known;
        // Rows already present, from the cache or an earlier page, are not added twice. Only
        // threads newly appended enter paged_.
        for (const HistItem &row : std::as_const(rows)) known.insert(row.threadId);
        for (const Thread &thread : std::as_const(kept)) {
            if (known.contains(thread.threadId)) continue;
            known.insert(thread.threadId);
            rows.append(withPendingWrites(rowFor(thread)));
            paged_.insert(thread.threadId);
        }
    }
    offset_ = int(paged_.size());
    // The full page size is measured before the deleted filter, so a full page with locally
    // deleted threads still keeps paging on, and a short page ends it.
    hasMore_ = threads.size() >= kPageSize;
    // The rows are sorted after the merge, so appended threads can land between earlier rows.
    HistoryRows::sort(rows);
    setRows(std::move(rows));
    Q_EMIT statusChanged();
}

QCoro::Task<> ConversationHistory::refreshIfStale() {
    const auto user = conversationHistoryCurrentUser();
    if (!user || user->userId.isEmpty()) co_return;
    try {
        // Skipped while any load runs. The catch covers the staleness check, since load catches
        // its own failures.
        if (LocalCache::isStale(QStringLiteral("cache_histories_") + user->userId) && !isLoading_) {
            Logger::i(kConversationHistoryTag, QStringLiteral("history stale (>20m), silent reload"));
            // A silent reset replaces the rows without showing the loading state.
            co_await load(true, true);
        }
    } catch (const std::exception &e) {
        Logger::w(kConversationHistoryTag, QStringLiteral("_refreshHistoriesIfStale failed (silent): ") + errorText(e));
    }
}

void ConversationHistory::clearAndReload() {
    // All paging state is reset before the fetch starts, and listing_ is bumped so a page already
    // in flight is dropped when it returns.
    setRows({});
    paged_.clear();
    ++listing_;
    offset_ = 0;
    hasMore_ = true;
    Q_EMIT statusChanged();
    // The refill after this clear leaves the first page to this reload.
    std::shared_ptr<ListReloadHandle> reload;
    if (const QString key = cacheKey(); !key.isEmpty()) reload = ListReloads::begin(key);
    detach(load(true, false, std::move(reload)));
}
