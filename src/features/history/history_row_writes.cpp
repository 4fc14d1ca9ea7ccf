// The history's row actions: each changes the rows at once and tells the server in the background.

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

void ConversationHistory::markActive(const std::optional<QString> &threadId) {
    QList<HistItem> rows = model_.rows();
    for (HistItem &row : rows) row.active = threadId && row.threadId == *threadId;
    setRows(std::move(rows));
}

void ConversationHistory::addCreated(const QString &threadId) {
    if (model_.indexOf(threadId) < 0) {
        QList<HistItem> rows = model_.rows();
        rows.prepend(HistoryRows::placeholder(threadId, Clock::nowLocal()));
        HistoryRows::sort(rows);
        setRows(std::move(rows));
    }
    saveToCache();
    QPointer<ConversationHistory> self(this);
    BackgroundAction::start(timers_, QStringLiteral("获取新对话详情 threadId=") + threadId,
                            [self, api = ConversationApi(conversations_), threadId]() mutable -> QCoro::Task<> {
                                const Thread thread = co_await api.get(threadId);
                                if (!self) co_return;
                                self->noteAgent(thread);
                                QList<HistItem> rows = self->model_.rows();
                                for (HistItem &row : rows) {
                                    if (row.threadId == threadId) {
                                        row = HistoryRows::fromThread(thread, false);
                                        break;
                                    }
                                }
                                HistoryRows::sort(rows);
                                self->setRows(std::move(rows));
                                self->saveToCache();
                            });
}

void ConversationHistory::rename(const QString &threadId, const QString &title) {
    const int row = model_.indexOf(threadId);
    if (row >= 0) {
        QList<HistItem> rows = model_.rows();
        rows[row].title = title;
        setRows(std::move(rows));
    }
    saveToCache();
    ToastNotifier::instance().show(QStringLiteral("已重命名"), ToastType::success);
    BackgroundAction::start(
        timers_, QStringLiteral("重命名 threadId=") + threadId,
        [api = ConversationApi(conversations_), threadId, title]() mutable -> QCoro::Task<> {
            // "user_title" keeps the rename over the agent's own values title.
            QJsonObject metadata{{QStringLiteral("title"), title}, {QStringLiteral("user_title"), title}};
            co_await api.patch(threadId, std::move(metadata));
        },
        QStringLiteral("thread-title:") + threadId);
}

void ConversationHistory::setPinned(const QString &threadId, bool pinned) {
    QList<HistItem> rows = model_.rows();
    const int row = model_.indexOf(threadId);
    if (row >= 0) rows[row].pinned = pinned;
    HistoryRows::sort(rows);
    setRows(std::move(rows));
    saveToCache();
    ToastNotifier::instance().show(pinned ? QStringLiteral("已置顶") : QStringLiteral("已取消置顶"),
                                   ToastType::success);
    BackgroundAction::start(
        timers_, QStringLiteral("置顶更新 threadId=") + threadId,
        [api = ConversationApi(conversations_), threadId, pinned]() mutable -> QCoro::Task<> {
            QJsonObject metadata{{QStringLiteral("pinned"), pinned}};
            co_await api.patch(threadId, std::move(metadata));
        },
        QStringLiteral("thread-pinned:") + threadId);
}

QCoro::Task<bool> ConversationHistory::remove(QString threadId, std::function<QCoro::Task<bool>()> confirm) {
    CoroGuard guard(this);
    // Taken before the wait: both outlive this object.
    ConversationApi api(conversations_);
    std::shared_ptr<ShellTimers> timers = timers_;
    bool yes = true;
    if (confirm) yes = co_await confirm();
    if (!yes) co_return false;
    if (guard.stands()) {
        QList<HistItem> rows = model_.rows();
        rows.removeIf([&](const HistItem &row) { return row.threadId == threadId; });
        setRows(std::move(rows));
        deleted_.insert(threadId);
        // The server's list shortens before the next page: a row counted in the offset no longer is.
        if (paged_.remove(threadId)) {
            offset_ = int(paged_.size());
            ++listing_;
        }
        saveToCache();
        ToastNotifier::instance().show(QStringLiteral("已删除"), ToastType::success);
    }
    BackgroundAction::start(std::move(timers), QStringLiteral("删除 threadId=") + threadId,
                            [api, threadId]() mutable -> QCoro::Task<> { co_await api.remove(threadId); });
    co_return guard.stands();
}
