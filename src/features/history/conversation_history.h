#pragma once

// The home shell's conversation history: the rows (as a list model the sidebar and the history
// page view), their paging, the per-user cache, the agent each thread records, and the row
// actions (a thread created, rename, pin, delete) that change the rows at once and tell the
// server in the background, in order (history_row_writes.cpp).
//
// Every step after an await checks that this object still exists. The server side of a row action
// does not need it: it finishes, with its retries, after the shell is gone.

#include "data/api/conversation_api.h"
#include "features/history/history_list_model.h"
#include "features/home/shell_timers.h"
#include "utils/pending_field.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class DioClient;
class ListReloadHandle;

class ConversationHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;

    // `activeThread` tells the thread the chat shows: rows built from the server are active for it.
    ConversationHistory(DioClient &client, std::shared_ptr<ShellTimers> timers,
                        std::function<std::optional<QString>()> activeThread, QObject *parent = nullptr);

    // The rows; a list scrolled near its end asks it for the next page.
    HistoryListModel *model() { return &model_; }
    const QList<HistItem> &rows() const { return model_.rows(); }
    int offset() const { return offset_; }
    bool hasMore() const { return hasMore_; }
    bool isLoading() const { return isLoading_; }

    // The signed-in user's cached rows, then the first page from the server.
    void init();
    // `reload`, when given, is told whether the search answered.
    QCoro::Task<> load(bool reset = true, bool silent = false, std::shared_ptr<ListReloadHandle> reload = {});
    // Reloads the first page silently when the cached history is older than its staleness.
    QCoro::Task<> refreshIfStale();
    // Drops every row and loads the first page again (the local cache was cleared).
    void clearAndReload();

    // Sets the rows' active flags for the thread (none clears them).
    void markActive(const std::optional<QString> &threadId);
    // A new thread gets a placeholder row at once and its real row from the server.
    void addCreated(const QString &threadId);
    void rename(const QString &threadId, const QString &title);
    void setPinned(const QString &threadId, bool pinned);
    // The agent of a thread as the server last told it (a page of the list, a new thread's
    // details, a look-up); none when unknown or the thread has none.
    std::optional<QString> agentOf(const QString &threadId) const;
    void noteAgent(const Thread &thread);
    // In the background, never retried: the server's record of the thread's agent; `found` gets it
    // (none when the thread has none) while this object stands. A failure is only logged.
    void lookUpAgent(const QString &threadId, std::function<void(const std::optional<QString> &)> found);
    // Asks `confirm` (when set); on yes drops the row and deletes the thread on the server, the
    // latter also when this object is gone by then. True when the row went; it comes back when
    // every attempt failed.
    QCoro::Task<bool> remove(QString threadId, std::function<QCoro::Task<bool>()> confirm);

Q_SIGNALS:
    // The paging state (loading, more pages) changed.
    void statusChanged();

private:
    void setRows(QList<HistItem> rows);
    void setLoading(bool loading);
    void saveToCache() const;
    QString cacheKey() const;
    HistItem rowFor(const Thread &thread) const;
    void applyPage(const QList<Thread> &threads, bool reset);

    // A row read from the server, with the values of writes still under way over its own.
    HistItem withPendingWrites(HistItem row);
    void titleWriteEnded(const QString &threadId, const QString &title, quint64 write, BackgroundAction::Outcome);
    void pinWriteEnded(const QString &threadId, bool pinned, quint64 write, BackgroundAction::Outcome);
    void removeEnded(const QString &threadId, const std::optional<HistItem> &removed, bool counted,
                     BackgroundAction::Outcome);

    ConversationApi conversations_;
    std::shared_ptr<ShellTimers> timers_;
    std::function<std::optional<QString>()> activeThread_;
    HistoryListModel model_;
    // Known agents by thread id; the conversation file has no place for them.
    QHash<QString, QString> agents_;
    // The offset is the number of rows that came from the server's pages and are still shown, so
    // it never runs past a row not yet loaded; a deletion lowers it.
    QSet<QString> paged_;
    int offset_ = 0;
    // Threads deleted here: a page asked before the server took the deletion still holds them.
    QSet<QString> deleted_;
    // Changes whenever the rows the offset counts change other than by a further page (a reset
    // applied, the list cleared, a counted row deleted): a further page asked before is dropped.
    quint64 listing_ = 0;
    bool hasMore_ = true;
    bool isLoading_ = false;
    // The titles and pins the user chose whose writes have not ended.
    PendingField<QString> titles_{QStringLiteral("thread-title:")};
    PendingField<bool> pins_{QStringLiteral("thread-pinned:")};
};
