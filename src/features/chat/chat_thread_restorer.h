#pragma once

// Restoring a thread: at once from the file on this machine, then from the agent server run by
// run, with the fallbacks on the thread's messages and state, the failure answer of a failed newest
// run and the thread's report files. The page's own sends keep their bubbles and their runs
// through a restore.

#include "data/models/conversation_models.h"
#include "features/chat/chat_backend.h"
#include "features/chat/chat_mode.h"
#include "features/chat/chat_scope.h"
#include "features/chat/chat_transcript.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

// One restore: its thread, its scope, and the newest send when it began. Bubbles of later sends,
// and of the send being submitted or followed, are the page's own.
struct RestoreScope {
    ChatScope scope;
    QString threadId;
    ChatTranscript::SendId mark = 0;
    // The scope still stands; a dropped answer is logged unless `logDropped` is false.
    bool current(bool logDropped = true) const;
};

// What a restore reads and does to its session: the thread and mode shown, the agent the thread
// names, the transcript, the page's own sends it keeps, and the resume it hands over to.
class RestorerHost {
public:
    using SendId = ChatTranscript::SendId;

    virtual ChatScope scope(std::optional<QString> threadId) = 0;
    virtual const std::optional<QString> &threadId() const = 0;
    virtual ChatMode chatMode() const = 0;
    // The thread's mode as it was, without a redraw.
    virtual void restoreChatMode(ChatMode mode) = 0;
    // The inputs name an agent: the thread's own is not asked for.
    virtual bool hasAgentName() const = 0;
    virtual const std::optional<QString> &restoredAgentName() const = 0;
    virtual void restoreAgent(const QString &name) = 0;
    virtual void forgetRestoredAgent() = 0;
    virtual void settleAgent(std::optional<QString> threadId) = 0;

    virtual ChatTranscript &shownTranscript() = 0;
    virtual void notifyChanged() = 0;
    virtual void scrollToBottom(bool again) = 0;
    virtual void saveTranscript(const QString &threadId) = 0;

    virtual SendId newestSend() const = 0;
    virtual bool keptByRestore(SendId send, SendId mark) const = 0;
    virtual QSet<QString> runsKeptByRestore(SendId mark) const = 0;
    virtual QCoro::Task<> resumeIfNeeded(RestoreScope restore) = 0;

protected:
    ~RestorerHost() = default;
};

class ThreadRestorer {
public:
    using SendId = ChatTranscript::SendId;

    // The thread comes from `backend`, its file and history row from `store`.
    ThreadRestorer(RestorerHost &host, std::shared_ptr<ChatBackend> backend, std::shared_ptr<ChatStore> store)
        : s_(host), backend_(std::move(backend)), store_(std::move(store)) {}

    QCoro::Task<> load(bool showLoading);
    void retry();  // the error state's retry button
    // A thread is about to be restored (`loading`), or none is shown.
    void expect(bool loading);

    bool isLoading() const { return isLoading_; }
    const std::optional<QString> &error() const { return error_; }

private:
    // How the fallback after empty run pages ended: the restore is over (dropped, or the fallback
    // filled the page), the shown bubbles stay, or nothing was found anywhere.
    enum class FallbackEnd { finished, keepsShown, nothingFound };

    int restoredRowCount(SendId mark) const;
    // The restored bubbles, followed by the bubbles a restore keeps.
    void showRestored(const QList<ChatMessage> &restored, SendId mark);

    // The steps, in their order.
    void restoreModeFromHistory(const QString &threadId);
    bool showCachedMessages(const RestoreScope &restore);
    QCoro::Task<std::optional<QList<Run>>> listRestoreRuns(RestoreScope restore);  // none: dropped
    QCoro::Task<bool> restoreModeAndAgent(RestoreScope restore, QList<Run> runs);  // false: dropped
    QCoro::Task<> restoreWithoutRuns(RestoreScope restore);
    QCoro::Task<std::optional<QList<RunMessage>>> collectRunMessages(RestoreScope restore, QList<Run> runs);
    QCoro::Task<FallbackEnd> restoreFromFallback(RestoreScope restore);
    QList<ChatMessage> convertRestoredRuns(const RestoreScope &restore, QList<RunMessage> collected) const;
    void showRestoredRuns(const RestoreScope &restore, const QList<ChatMessage> &restored);
    QCoro::Task<std::optional<QList<ChatMessage>>> tryFallbackMessages(RestoreScope restore);
    void appendFailurePlaceholderIfNeeded(const QList<Run> &runs, SendId mark);
    QCoro::Task<> attachThreadArtifacts(RestoreScope restore, QList<ChatMessage> restored);

    RestorerHost &s_;
    std::shared_ptr<ChatBackend> backend_;
    std::shared_ptr<ChatStore> store_;
    bool isLoading_ = false;
    std::optional<QString> error_;
};
