#pragma once

// The questions of the conversation shown: the credit gate, each question and its placeholder as
// one QuestionSend that owns its thread, its run, its stop and its cancel, and the retry of the
// last question. 停止 reaches only the conversation's own questions still under way. Leaving the
// conversation ends its questions: none of their ids stays behind for the next one.

#include "features/chat/chat_question_send.h"
#include "features/chat/chat_session_inputs.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QuestionSender : private SendsOfConversation {
public:
    using SendId = ChatTranscript::SendId;

    // `creditStatus` gates each send; `setModelRunning` is the shared model-running flag.
    QuestionSender(SenderHost &host, std::shared_ptr<ChatBackend> backend, std::function<CreditGate()> creditStatus,
                   std::function<void(bool)> setModelRunning)
        : s_(host),
          backend_(std::move(backend)),
          creditStatus_(std::move(creditStatus)),
          setModelRunning_(std::move(setModelRunning)) {}
    ~QuestionSender();

    QCoro::Task<> send(QString text);
    // Stops every question of the conversation still under way.
    void stop();
    QCoro::Task<> regenerate();
    // The page shows another conversation: the questions of this one end here (a run goes on on
    // the server, a late answer changes nothing).
    void leaveConversation();

    // The newest question is being submitted.
    bool isStreaming() const;
    // Something of the conversation's questions is still going: a submission, a followed run, a
    // cancel.
    bool hasSendUnderWay() const;
    // The run the server accepted for the newest question.
    std::optional<QString> runId() const;
    SendId newestSend() const { return sendSeq_; }
    bool isUnderWay(SendId send) const override;

    // A restore that began at `mark` keeps the bubbles of every later question and of those still
    // under way, and leaves their runs to them.
    bool keptByRestore(SendId send, SendId mark) const;
    bool liveSendSince(SendId mark) const;
    QSet<QString> runsKeptByRestore(SendId mark) const;

    static inline const QString kStopFailed = QuestionSend::kStopFailed;

private:
    QuestionSend *find(SendId send) const;
    QuestionSend *threadUnderWay(SendId before) const override;
    bool isNewest(SendId send) const override { return send == sendSeq_; }
    void setModelRunning(bool running) override;
    // The final step of a send: its busy flags end, unless a newer send owns them.
    void endSend(SendId send);

    SenderHost &s_;
    std::shared_ptr<ChatBackend> backend_;
    std::function<CreditGate()> creditStatus_;
    std::function<void(bool)> setModelRunning_;
    // Numbers the session's questions; never reused, so an answer of an ended one is known as such.
    SendId sendSeq_ = 0;
    std::vector<std::unique_ptr<QuestionSend>> sends_;  // of the conversation shown, oldest first
};
