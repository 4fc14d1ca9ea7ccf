#pragma once

// Following the runs the conversation's questions submitted, each by a poll of its own, and what
// a poll's reports do to the transcript: the hint and the progress in its question's placeholder,
// then the answers, the failure or the give-up in its place. Every run a question started is
// followed until it ends, whatever later questions do. The incremental merge of a running run's
// progress serves a resumed run's refresh too.

#include "features/chat/chat_run_poller.h"
#include "features/chat/chat_transcript.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>

// What following a run reads and does to its session: the page shown now, its transcript, the
// questions still under way (whose bubbles stay), and the restore and credit refresh a run's end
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
    // The question has not ended: its bubbles are its own to change.
    virtual bool sendUnderWay(SendId send) const = 0;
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

    // Follows `runId`, which `send` submitted, beside the runs of the other questions.
    void follow(const QString &threadId, const QString &runId, const std::optional<QString> &originThreadId,
                SendId send);
    // Lets the run of `send` go: a tick still under way changes nothing. The run goes on on the server.
    void abandon(SendId send);
    void abandonAll();
    // Some run is followed.
    bool isPolling() const;
    // The run of `send` is followed, for the page shown now.
    bool isFollowed(SendId send) const;
    // The runs followed now.
    QStringList followedRuns() const;

    // Merges the progress of `runId` into the placeholder of `send`, or with 0 into the resume
    // placeholder.
    QCoro::Task<> mergeProgress(QString threadId, QString runId, SendId send);
    // The progress of `runId` merged so far is forgotten: it shows all of its own again.
    void forgetSeen(const QString &runId) { seenRunMessageKeys_.remove(runId); }

private:
    RunPoller::Hooks pollHooks();
    RunPoller *pollerOf(SendId send) const;
    // The poll's run is still the one its question follows.
    bool isCurrent(const RunPoll &poll) const;
    // The page still shows the thread of `poll`, in the generation it began in.
    bool showsPoll(const RunPoll &poll) const;
    void hint(const RunPoll &poll);
    QCoro::Task<> completionEnd(RunPoll poll, QString status);
    void showRunAnswers(SendId send, const QList<ChatMessage> &answers);
    void failureEnd(const RunPoll &poll, const QString &status);
    void giveUpEnd(const RunPoll &poll, const QString &code);
    void endPlaceholder(SendId send, const QString &text, const QString &code);
    // Where a bubble of `send` goes that must stay before the bubbles of later questions.
    int rowBeforeLaterSends(SendId send) const;
    QCoro::Task<QList<RunMessage>> collectIncrementalMessages(QString threadId, QString runId);

    FollowerHost &s_;
    std::shared_ptr<ChatBackend> backend_;
    std::shared_ptr<ChatTimers> timers_;
    std::map<SendId, std::unique_ptr<RunPoller>> pollers_;  // one per question whose run is followed
    QHash<QString, QSet<QString>> seenRunMessageKeys_;      // by run
};
