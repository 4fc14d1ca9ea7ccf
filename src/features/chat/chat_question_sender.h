#pragma once

// Sending a question: the credit gate, the question and its placeholder, the thread made with the
// first question, the run's submission and its failure; the stop, and the retry of the last
// question. It numbers the page's sends and keeps the one being submitted and the runs the server
// accepted for them, which a restore and the end of a run ask about.

#include "data/models/json_writer.h"
#include "features/chat/chat_mode.h"
#include "features/chat/chat_scope.h"
#include "features/chat/chat_session_inputs.h"
#include "features/chat/chat_transcript.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

// What a send reads and does to its session: the thread, the mode, the agent and the model it asks
// with, the transcript its bubbles go to, and the follower of the run it submits.
class SenderHost {
public:
    using SendId = ChatTranscript::SendId;

    virtual ChatScope scope(std::optional<QString> threadId) = 0;
    virtual const std::optional<QString> &threadId() const = 0;
    virtual ChatMode chatMode() const = 0;
    // The agent the inputs name, when they name one.
    virtual std::optional<QString> givenAgentName() const = 0;
    virtual QCoro::Task<std::optional<QString>> agentForSend(QString threadId) = 0;
    virtual const std::optional<QString> &selectedModelName() const = 0;
    // The first question made `threadId`: the session shows it from now on.
    virtual void adoptCreatedThread(const QString &threadId) = 0;

    virtual ChatTranscript &shownTranscript() = 0;
    virtual bool isLiveResume(const ChatMessage &message) const = 0;
    virtual void notifyChanged() = 0;
    virtual void scrollToBottom(bool again) = 0;
    virtual void requestCreditExhaustedDialog(const QString &message) = 0;
    virtual void requestRechargeSnackbar(const QString &text) = 0;
    virtual void announceRunSubmitted() = 0;
    virtual void refreshCreditNow() = 0;

    virtual void followRun(const QString &threadId, const QString &runId, const std::optional<QString> &originThreadId,
                           SendId send) = 0;
    virtual void abandonRun() = 0;
    virtual SendId followedSend() const = 0;

protected:
    ~SenderHost() = default;
};

class QuestionSender {
public:
    using SendId = ChatTranscript::SendId;

    // `creditStatus` gates each send; `setModelRunning` is the shared model-running flag.
    QuestionSender(SenderHost &host, std::shared_ptr<ChatBackend> backend, std::function<CreditGate()> creditStatus,
                   std::function<void(bool)> setModelRunning)
        : s_(host),
          backend_(std::move(backend)),
          creditStatus_(std::move(creditStatus)),
          setModelRunning_(std::move(setModelRunning)) {}

    QCoro::Task<> send(QString text);
    void stop();
    QCoro::Task<> regenerate();
    // The page switched threads: the submission under way is let go (its run goes on on the
    // server) and the runs of the earlier sends are forgotten.
    void leaveThread();

    bool isStreaming() const { return isStreaming_; }
    const std::optional<QString> &runId() const { return runId_; }
    // The newest send; the one whose submission is the current one.
    SendId newestSend() const { return sendSeq_; }
    SendId submittingSend() const { return isStreaming_ ? sendSeq_ : 0; }

    // Sends whose bubbles are the page's own: the one being submitted and the one whose run is
    // followed. A restore that began at `mark` keeps these and every later send's bubbles, and
    // leaves their runs to them.
    bool keptByRestore(SendId send, SendId mark) const;
    bool liveSendSince(SendId mark) const;
    QSet<QString> runsKeptByRestore(SendId mark) const;

    // The error toast of a stop the server did not take.
    static inline const QString kStopFailed = QStringLiteral("停止失败，任务仍在执行");

private:
    QCoro::Task<> submit(ChatScope scope, QString text, SendId send);
    // Cancels the followed run; only when the server takes it is the send shown as stopped.
    QCoro::Task<> stopFollowedRun(ChatScope scope, QString threadId, QString runId);
    // A run the server accepted for a send stopped during its submission.
    QCoro::Task<> cancelLateRun(ChatScope scope, QString threadId, QString runId, std::optional<QString> origin,
                                SendId send);
    // True when the server took the cancel; a failure is logged.
    QCoro::Task<bool> cancelRun(QString threadId, QString runId);
    // What a stop shows: the poll abandoned, the partial answer marked stopped, the spinners gone.
    void showStopped();
    json::ObjectWriter runContext(bool agent, const QString &threadId, const std::optional<QString> &agentName) const;
    void handleSubmitFailure(const std::exception &error, SendId send);
    // The final step of a send: its busy flags end, unless a newer send owns them.
    void endSend(SendId send);
    void setModelRunning(bool running);

    SenderHost &s_;
    std::shared_ptr<ChatBackend> backend_;
    std::function<CreditGate()> creditStatus_;
    std::function<void(bool)> setModelRunning_;
    bool isStreaming_ = false;
    std::optional<QString> runId_;
    SendId sendSeq_ = 0;
    QHash<SendId, QString> runOfSend_;  // runs accepted for the sends of this generation
    // Sends stopped during their submission: none starts its run, and one the server accepted
    // meanwhile is cancelled rather than followed.
    QSet<SendId> stoppedSends_;
    bool stopping_ = false;  // a cancel of the followed run waits for its answer
};
