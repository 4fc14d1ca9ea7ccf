#pragma once

// A run that a restore found still under way: shown once as a resume placeholder, refreshed by hand
// or when the application comes back to the foreground, and ended with its answer or a failure. A
// question asked meanwhile is answered below it and leaves it be.

#include "data/models/chat_message.h"
#include "features/chat/chat_scope.h"
#include "features/chat/chat_thread_restorer.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// What a resume reads and does to its session: the thread and mode shown, the transcript, the page's
// own sends that rule a resume out, and the follower's merge of a running run's progress.
class ResumerHost {
public:
    using SendId = ChatTranscript::SendId;

    virtual ChatScope scope(std::optional<QString> threadId) = 0;
    virtual const std::optional<QString> &threadId() const = 0;
    virtual bool agentMode() const = 0;

    virtual ChatTranscript &shownTranscript() = 0;
    virtual void notifyChanged() = 0;
    virtual void scrollToBottom(bool again) = 0;
    virtual void saveTranscript(const QString &threadId) = 0;

    virtual bool liveSendSince(SendId mark) const = 0;
    virtual void forgetSeenProgress(const QString &runId) = 0;
    // Into the resume placeholder.
    virtual QCoro::Task<> mergeResumedProgress(QString threadId, QString runId) = 0;
    // The thread restored again without its loading state.
    virtual QCoro::Task<> reloadThread() = 0;
    virtual void refreshCreditLater() = 0;

protected:
    ~ResumerHost() = default;
};

class RunResumer {
public:
    RunResumer(ResumerHost &host, std::shared_ptr<ChatBackend> backend) : s_(host), backend_(std::move(backend)) {}

    // After `restore`: shows the newest active run of the thread, unless a send of the page is
    // under way.
    QCoro::Task<> resumeIfNeeded(RestoreScope restore);
    QCoro::Task<> refresh();
    // The page switched threads: the resumed run is no longer shown.
    void leaveThread();

    const std::optional<QString> &runId() const { return runId_; }
    bool isRefreshing() const { return isRefreshing_; }
    // The bubble of a resumed run that is still under way: a new send, its end or its stop leave it
    // be; only the run's own refresh ends it.
    bool isLive(const ChatMessage &message) const { return runId_ && message.streaming && message.isResumePlaceholder; }

private:
    QCoro::Task<bool> completeWithResult(ChatScope scope, QString threadId, QString runId, int index);
    void fail(int index, const QString &text, const QString &code);

    ResumerHost &s_;
    std::shared_ptr<ChatBackend> backend_;
    std::optional<QString> runId_;
    bool isRefreshing_ = false;
};
