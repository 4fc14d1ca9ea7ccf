// The history's row actions: each changes the rows at once and tells the server in the background.
// Writes of one row and field go out one after another (PendingField); until the newest has ended,
// a page read meanwhile still shows the user's value. Its end is told: a toast once it has landed;
// once every attempt failed, an error toast, and the row shows the server's value again. A deleted
// row's writes end with it: none goes out after the delete, and none is told.

#include "data/local/conversation_cache.h"
#include "data/models/history_rows.h"
#include "data/network/dio_client.h"
#include "design/widgets/toast.h"
#include "features/history/conversation_history.h"
#include "features/home/shell_timers.h"
#include "utils/async.h"
#include "utils/clock.h"
#include "utils/coro_guard.h"

#include <QPointer>

// Rewrites every row's active flag, so only rows of the given thread end up active; nullopt clears
// the flag on all rows.
void ConversationHistory::markActive(const std::optional<QString> &threadId) {
    QList<HistItem> rows = model_.rows();
    for (HistItem &row : rows) row.active = threadId && row.threadId == *threadId;
    setRows(std::move(rows));
}

void ConversationHistory::addCreated(const QString &threadId) {
    // A thread that is already listed is not added a second time, but the cache is still saved and
    // the details are still fetched.
    if (model_.indexOf(threadId) < 0) {
        QList<HistItem> rows = model_.rows();
        // A placeholder stamped with the local time stands in for the row until the server's
        // thread arrives; sorting then places it among the other rows.
        rows.prepend(HistoryRows::placeholder(threadId, Clock::nowLocal()));
        HistoryRows::sort(rows);
        setRows(std::move(rows));
    }
    saveToCache();
    QPointer<ConversationHistory> self(this);
    BackgroundAction::start(timers_, QStringLiteral("获取新对话详情 threadId=") + threadId,
                            [self, api = ConversationApi(conversations_), threadId]() mutable -> QCoro::Task<> {
                                const Thread thread = co_await api.get(threadId);
                                // The object may be destroyed during the await, so the QPointer is
                                // checked before any member is used.
                                if (!self) co_return;
                                self->noteAgent(thread);
                                QList<HistItem> rows = self->model_.rows();
                                for (HistItem &row : rows) {
                                    if (row.threadId == threadId) {
                                        // The server's row replaces the placeholder with any
                                        // pending title or pin laid over it, so an in-flight write
                                        // isn't undone on screen. If the row was removed
                                        // meanwhile, nothing is replaced, but the list is still
                                        // resorted and cached.
                                        row = self->withPendingWrites(HistoryRows::fromThread(thread, false));
                                        break;
                                    }
                                }
                                HistoryRows::sort(rows);
                                self->setRows(std::move(rows));
                                self->saveToCache();
                            });
}

HistItem ConversationHistory::withPendingWrites(HistItem row) {
    // Each field shows the value of its pending write, if one exists, over the value the server
    // sent.
    row.title = titles_.shownOver(row.threadId, row.title);
    row.pinned = pins_.shownOver(row.threadId, row.pinned);
    return row;
}

void ConversationHistory::rename(const QString &threadId, const QString &title) {
    const int row = model_.indexOf(threadId);
    // begin receives the new title and the row's current title (nullopt when the row isn't listed)
    // and returns an id for this write, which is handed back to titleWriteEnded.
    const quint64 write =
        titles_.begin(threadId, title, row >= 0 ? std::optional(model_.rows()[row].title) : std::nullopt);
    if (row >= 0) {
        QList<HistItem> rows = model_.rows();
        rows[row].title = title;
        setRows(std::move(rows));
    }
    saveToCache();
    QPointer<ConversationHistory> self(this);
    BackgroundAction::start(
        timers_, QStringLiteral("重命名 threadId=") + threadId,
        [api = ConversationApi(conversations_), threadId, title]() mutable -> QCoro::Task<> {
            // "user_title" keeps the rename over the agent's own values title.
            QJsonObject metadata{{QStringLiteral("title"), title}, {QStringLiteral("user_title"), title}};
            co_await api.patch(threadId, std::move(metadata));
        },
        titles_.writeKey(threadId),
        [self, threadId, title, write](BackgroundAction::Outcome outcome) {
            if (self) self->titleWriteEnded(threadId, title, write, outcome);
        });
}

void ConversationHistory::titleWriteEnded(const QString &threadId, const QString &title, quint64 write,
                                          BackgroundAction::Outcome outcome) {
    if (outcome == BackgroundAction::Outcome::done) {
        if (titles_.landed(threadId, write, title))
            ToastNotifier::instance().show(QStringLiteral("已重命名"), ToastType::success);
        return;
    }
    // Any outcome other than done or failed only closes the write out: no toast and no rollback.
    if (outcome != BackgroundAction::Outcome::failed) {
        titles_.ended(threadId, write);
        return;
    }
    const auto failed = titles_.failed(threadId, write);
    // When failed reports that this was not the newest write, nothing is told and nothing is
    // rolled back.
    if (!failed.newest) return;
    ToastNotifier::instance().show(QStringLiteral("重命名失败"), ToastType::error);
    const int row = model_.indexOf(threadId);
    // The row reverts to the server value reported by failed, unless the row is no longer listed
    // or no such value exists.
    if (row < 0 || !failed.server) return;
    QList<HistItem> rows = model_.rows();
    rows[row].title = *failed.server;
    setRows(std::move(rows));
    saveToCache();
}

void ConversationHistory::setPinned(const QString &threadId, bool pinned) {
    QList<HistItem> rows = model_.rows();
    const int row = model_.indexOf(threadId);
    // Unlike rename, the list is resorted even when the thread isn't listed, because the pinned
    // flag takes part in sorting.
    const quint64 write = pins_.begin(threadId, pinned, row >= 0 ? std::optional(rows[row].pinned) : std::nullopt);
    if (row >= 0) rows[row].pinned = pinned;
    HistoryRows::sort(rows);
    setRows(std::move(rows));
    saveToCache();
    QPointer<ConversationHistory> self(this);
    BackgroundAction::start(
        timers_, QStringLiteral("置顶更新 threadId=") + threadId,
        [api = ConversationApi(conversations_), threadId, pinned]() mutable -> QCoro::Task<> {
            QJsonObject metadata{{QStringLiteral("pinned"), pinned}};
            co_await api.patch(threadId, std::move(metadata));
        },
        pins_.writeKey(threadId),
        [self, threadId, pinned, write](BackgroundAction::Outcome outcome) {
            if (self) self->pinWriteEnded(threadId, pinned, write, outcome);
        });
}

void ConversationHistory::pinWriteEnded(const QString &threadId, bool pinned, quint64 write,
                                        BackgroundAction::Outcome outcome) {
    if (outcome == BackgroundAction::Outcome::done) {
        if (pins_.landed(threadId, write, pinned))
            ToastNotifier::instance().show(pinned ? QStringLiteral("已置顶") : QStringLiteral("已取消置顶"),
                                           ToastType::success);
        return;
    }
    if (outcome != BackgroundAction::Outcome::failed) {
        pins_.ended(threadId, write);
        return;
    }
    const auto failed = pins_.failed(threadId, write);
    if (!failed.newest) return;
    ToastNotifier::instance().show(pinned ? QStringLiteral("置顶失败") : QStringLiteral("取消置顶失败"),
                                   ToastType::error);
    const int row = model_.indexOf(threadId);
    if (row < 0 || !failed.server) return;
    QList<HistItem> rows = model_.rows();
    rows[row].pinned = *failed.server;
    // Restoring the pin resorts the list, which moves the row back to where its restored flag puts
    // it.
    HistoryRows::sort(rows);
    setRows(std::move(rows));
    saveToCache();
}

QCoro::Task<bool> ConversationHistory::remove(QString threadId, std::function<QCoro::Task<bool>()> confirm) {
    // guard.stands() tells whether this object still exists once the confirm has been awaited.
    CoroGuard guard(this);
    // Taken before the wait: both outlive this object.
    ConversationApi api(conversations_);
    std::shared_ptr<ShellTimers> timers = timers_;
    // Without a confirm callback, the delete goes ahead without asking.
    bool yes = true;
    if (confirm) yes = co_await confirm();
    if (!yes) co_return false;
    std::optional<HistItem> removed;
    bool counted = false;
    // If this object is gone after the confirm, the local steps are skipped, but the server delete
    // still goes out using the API and timers taken earlier.
    if (guard.stands()) {
        QList<HistItem> rows = model_.rows();
        if (const int row = model_.indexOf(threadId); row >= 0) removed = rows[row];
        // The row's writes end with it; should the delete fail, the row comes back as the server
        // has it.
        const std::optional<QString> title = titles_.drop(threadId);
        const std::optional<bool> pinned = pins_.drop(threadId);
        if (removed && title) removed->title = *title;
        if (removed && pinned) removed->pinned = *pinned;
        rows.removeIf([&](const HistItem &row) { return row.threadId == threadId; });
        setRows(std::move(rows));
        deleted_.insert(threadId);
        // The server's list shortens before the next page: a row counted in the offset no longer is.
        counted = paged_.remove(threadId);
        if (counted) {
            // The offset follows paged_'s size: with 20 counted rows, deleting one of them makes
            // the next page start at 19.
            offset_ = int(paged_.size());
            ++listing_;
        }
        saveToCache();
    }
    QPointer<ConversationHistory> self(this);
    BackgroundAction::start(
        std::move(timers), QStringLiteral("删除 threadId=") + threadId,
        [api, threadId]() mutable -> QCoro::Task<> { co_await api.remove(threadId); }, {},
        [self, threadId, removed, counted](BackgroundAction::Outcome outcome) {
            if (self) self->removeEnded(threadId, removed, counted, outcome);
        });
    // Returns false when the object disappeared during the confirm, even though the delete was
    // still sent.
    co_return guard.stands();
}

void ConversationHistory::removeEnded(const QString &threadId, const std::optional<HistItem> &removed, bool counted,
                                      BackgroundAction::Outcome outcome) {
    if (outcome == BackgroundAction::Outcome::done) {
        ToastNotifier::instance().show(QStringLiteral("已删除"), ToastType::success);
        return;
    }
    // Outcomes other than done and failed leave the row deleted and show no toast.
    if (outcome != BackgroundAction::Outcome::failed) return;
    ToastNotifier::instance().show(QStringLiteral("删除失败"), ToastType::error);
    // The server still has the thread: its row comes back, and the offset counts it again.
    deleted_.remove(threadId);
    // Nothing is restored when no row was listed at the time of the delete, or when a row for the
    // thread is already back.
    if (!removed || model_.indexOf(threadId) >= 0) return;
    QList<HistItem> rows = model_.rows();
    HistItem row = *removed;
    // The active flag is recomputed from the current active thread instead of being trusted from
    // the stored copy.
    row.active = activeThread_ && activeThread_() == threadId;
    rows.append(row);
    HistoryRows::sort(rows);
    setRows(std::move(rows));
    if (counted) {
        // Only a row that had been counted goes back into the offset: 19 counted rows become 20
        // again.
        paged_.insert(threadId);
        offset_ = int(paged_.size());
        ++listing_;
    }
    saveToCache();
}
