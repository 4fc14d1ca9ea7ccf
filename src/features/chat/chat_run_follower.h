#pragma once

// Following the run a send submitted, and what its poll's reports do to the transcript: the hint
// and the progress in the send's placeholder, then the answers, the failure or the give-up in its
// place. The incremental merge of a running run's progress serves a resumed run's refresh too.

#include "features/chat/chat_run_poller.h"
#include "features/chat/chat_transcript.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

// What following a run reads and does to its session: the page shown now, its transcript, the
// send being submitted (whose bubbles stay last), and the restore and credit refresh a run's end
// asks for.
class FollowerHost {
public:
    using SendId = ChatTranscript::SendId;

    virtual ChatScope scope(std::optional<QString> threadId) = 0;
    virtual quint64 generation() const = 0;
    virtual const std::optional<QString> &threadId() const = 0;
    virtual bool agentMode() const = 0;

    virtual ChatTranscript &shownTranscript() = 0;
    virtual bool isLiveResume(const ChatMessage &message) const = 0;
    virtual void notifyChanged() = 0;
    virtual void scrollToBottom(bool again) = 0;
    virtual void saveTranscript(const QString &threadId) = 0;

    virtual bool isStreaming() const = 0;
    virtual SendId newestSend() const = 0;
    virtual SendId submittingSend() const = 0;
    virtual bool keptByRestore(SendId send, SendId mark) const = 0;

    // The thread restored again without its loading state.
    virtual QCoro::Task<> reloadThread() = 0;
    virtual void refreshCreditLater() = 0;

protected:
    ~FollowerHost() = default;
};

class RunFollower {
public:
    using SendId = ChatTranscript::SendId;

    RunFollower(FollowerHost &host, std::shared_ptr<ChatBackend> backend, std::shared_ptr<ChatTimers> timers);

    // Follows `runId`, which `send` submitted, in place of any earlier run.
    void follow(const QString &threadId, const QString &runId, const std::optional<QString> &originThreadId,
                SendId send);
    // Lets the followed run go: a tick still under way changes nothing. The run goes on on the server.
    void abandon() { poller_.stop(); }
    bool isPolling() const { return poller_.isPolling(); }
    // The send whose run is followed for the page shown now; 0 for none.
    SendId followedSend() const;

    // Merges the progress of `runId` into the placeholder of `send`, or with 0 into the resume
    // placeholder.
    QCoro::Task<> mergeProgress(QString threadId, QString runId, SendId send);
    // The progress merged so far is forgotten: a newly followed run shows all of its own.
    void forgetSeen() { seenRunMessageKeys_.clear(); }

private:
    RunPoller::Hooks pollHooks();
    // The page still shows the thread of `poll`, in the generation it began in.
    bool showsPoll(const RunPoll &poll) const;
    void hint(const RunPoll &poll);
    QCoro::Task<> completionEnd(RunPoll poll, QString status);
    void showRunAnswers(SendId send, const QList<ChatMessage> &answers);
    void failureEnd(const RunPoll &poll, const QString &status);
    void giveUpEnd(const RunPoll &poll, const QString &code);
    void endPlaceholder(SendId send, const QString &text, const QString &code);
    // Where a bubble goes that must stay before the bubbles of the send being submitted.
    int rowBeforeSubmitting() const;
    QCoro::Task<QList<RunMessage>> collectIncrementalMessages(QString threadId, QString runId);

    FollowerHost &s_;
    std::shared_ptr<ChatBackend> backend_;
    RunPoller poller_;
    QSet<QString> seenRunMessageKeys_;
};
