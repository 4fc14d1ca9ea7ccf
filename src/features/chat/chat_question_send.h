#pragma once

// One question, from Enter to its end: its text, the thread it asks on (the shown one, the one an
// earlier question of the conversation is still making, or one it makes itself), the run the
// server accepted for it, its stop and the cancel of that run. Everything it asks of the server
// names its own thread and its own run; a cancel never names a run another question started.

#include "data/models/json_writer.h"
#include "features/chat/chat_mode.h"
#include "features/chat/chat_scope.h"
#include "features/chat/chat_transcript.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

class ChatBackend;
class QuestionSend;

// What a question reads and does to its conversation: the thread, the mode, the agent and the
// model it asks with, the transcript its bubbles are in, and the follower of its run.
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
    // A question made `threadId`: the conversation asks on it from now on.
    virtual void adoptCreatedThread(const QString &threadId) = 0;

    virtual ChatTranscript &shownTranscript() = 0;
    virtual bool isLiveResume(const ChatMessage &message) const = 0;
    virtual void notifyChanged() = 0;
    virtual void scrollToBottom(bool again) = 0;
    virtual void saveTranscript(const QString &threadId) = 0;
    virtual void requestCreditExhaustedDialog(const QString &message) = 0;
    virtual void requestRechargeSnackbar(const QString &text) = 0;
    virtual void announceRunSubmitted() = 0;
    virtual void refreshCreditNow() = 0;

    virtual void followRun(const QString &threadId, const QString &runId, const std::optional<QString> &originThreadId,
                           SendId send) = 0;
    // The poll of `send`'s run ends: a tick still under way changes nothing.
    virtual void abandonRun(SendId send) = 0;
    virtual bool isFollowed(SendId send) const = 0;

protected:
    ~SenderHost() = default;
};

// What a question asks of the other questions of its conversation.
class SendsOfConversation {
public:
    using SendId = ChatTranscript::SendId;

    // An earlier question still making the conversation's thread, if any.
    virtual QuestionSend *threadUnderWay(SendId before) const = 0;
    // No later question has been asked: this one owns the busy flags.
    virtual bool isNewest(SendId send) const = 0;
    // Whether `send`'s bubbles are still the conversation's to change (it has not ended).
    virtual bool isUnderWay(SendId send) const = 0;
    virtual void setModelRunning(bool running) = 0;

protected:
    ~SendsOfConversation() = default;
};

class QuestionSend : public QObject {
    Q_OBJECT
public:
    using SendId = ChatTranscript::SendId;

    QuestionSend(SendsOfConversation &sends, SenderHost &host, std::shared_ptr<ChatBackend> backend, SendId id,
                 QString text);
    ~QuestionSend() override;

    SendId id() const { return id_; }
    const QString &text() const { return text_; }
    // The thread it asks on, once known.
    const std::optional<QString> &threadId() const { return threadId_; }
    // The run the server accepted for it.
    const std::optional<QString> &runId() const { return runId_; }
    // From Enter until its run is followed or its submission is over.
    bool isSubmitting() const { return submitting_; }
    // Its thread is being made on the server.
    bool makesThread() const { return makingThread_; }
    bool isStopped() const { return stopped_; }
    // A cancel of its followed run waits for the server's answer.
    bool isStopping() const { return stopping_; }
    // It still has something going: its submission, its run followed, or a cancel of it.
    bool isUnderWay() const;

    // The submission: the thread, then the run, then following it (or cancelling it, once stopped).
    QCoro::Task<> submit(ChatScope scope);
    // 停止. During the submission it starts no run from then on, and cancels one the server accepts
    // meanwhile; a followed run is shown stopped once the server has taken the cancel.
    void stop();

    // The error toast of a stop the server did not take.
    static inline const QString kStopFailed = QStringLiteral("停止失败，任务仍在执行");

Q_SIGNALS:
    // Its thread came (its id), or none will (empty).
    void threadSettled(const QString &threadId);

private:
    // The thread an earlier question is making, once it comes; empty when none comes.
    QCoro::Task<> awaitThreadUnderWay();
    QCoro::Task<> makeThread(ChatScope scope, std::optional<QString> assistantId, json::ObjectWriter metadata);
    QCoro::Task<> cancelFollowedRun(ChatScope scope);
    // A run the server accepted after the question was stopped.
    QCoro::Task<> cancelLateRun(ChatScope scope, std::optional<QString> origin);
    // True when the server took the cancel of its run; a failure is logged.
    QCoro::Task<bool> cancelRun();
    // Its placeholder ends as stopped: a partial answer keeps what it has, an empty one becomes
    // the stopped mark.
    void showStopped();
    void handleSubmitFailure(const std::exception &error);
    void settleThread(const QString &threadId);

    SendsOfConversation &sends_;
    SenderHost &s_;
    std::shared_ptr<ChatBackend> backend_;
    const SendId id_;
    const QString text_;
    std::optional<QString> threadId_;
    std::optional<QString> runId_;
    bool submitting_ = true;
    bool makingThread_ = false;
    bool threadSettled_ = false;
    bool stopped_ = false;
    bool stopping_ = false;
};
