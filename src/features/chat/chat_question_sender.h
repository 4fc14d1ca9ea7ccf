#pragma once

// Sending a question: the credit gate, the question and its placeholder, the thread made with the
// first question, the run's submission and its failure; the stop, and the retry of the last
// question. It numbers the page's sends and keeps the one being submitted and the runs the server
// accepted for them, which a restore and the end of a run ask about.

#include "data/models/json_writer.h"
#include "features/chat/chat_scope.h"
#include "features/chat/chat_transcript.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <exception>
#include <optional>

class ChatSession;

class QuestionSender {
public:
    using SendId = ChatTranscript::SendId;

    explicit QuestionSender(ChatSession &session) : s_(session) {}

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

private:
    QCoro::Task<> submit(ChatScope scope, QString text, SendId send);
    json::ObjectWriter runContext(bool agent, const QString &threadId, const std::optional<QString> &agentName) const;
    void handleSubmitFailure(const std::exception &error, SendId send);
    // The final step of a send: its busy flags end, unless a newer send owns them.
    void endSend(SendId send);
    void setModelRunning(bool running);

    ChatSession &s_;
    bool isStreaming_ = false;
    std::optional<QString> runId_;
    SendId sendSeq_ = 0;
    QHash<SendId, QString> runOfSend_;  // runs accepted for the sends of this generation
};
