#include "features/chat/chat_question_sender.h"

#include "features/chat/chat_readings.h"
#include "features/chat/run_transcript.h"
#include "utils/clock.h"
#include "utils/coro_quietly.h"
#include "utils/logger.h"

using namespace chat_readings;

QuestionSender::~QuestionSender() = default;

// ---- What belongs to the conversation's own questions ----

QuestionSend *QuestionSender::find(SendId send) const {
    for (const auto &own : sends_)
        if (own->id() == send) return own.get();
    return nullptr;
}

QuestionSend *QuestionSender::threadUnderWay(SendId before) const {
    for (const auto &own : sends_)
        if (own->id() < before && own->makesThread()) return own.get();
    return nullptr;
}

bool QuestionSender::isUnderWay(SendId send) const {
    const QuestionSend *own = find(send);
    return own && own->isUnderWay();
}

bool QuestionSender::isStreaming() const {
    const QuestionSend *newest = find(sendSeq_);
    return newest && newest->isSubmitting() && !newest->isStopped();
}

bool QuestionSender::hasSendUnderWay() const {
    for (const auto &own : sends_)
        if (own->isUnderWay()) return true;
    return false;
}

std::optional<QString> QuestionSender::runId() const {
    const QuestionSend *newest = find(sendSeq_);
    return newest ? newest->runId() : std::nullopt;
}

bool QuestionSender::keptByRestore(SendId send, SendId mark) const {
    return send != 0 && (send > mark || isUnderWay(send));
}

bool QuestionSender::liveSendSince(SendId mark) const {
    return hasSendUnderWay() || sendSeq_ != mark;
}

QSet<QString> QuestionSender::runsKeptByRestore(SendId mark) const {
    QSet<QString> runs;
    for (const auto &own : sends_)
        if (own->runId() && keptByRestore(own->id(), mark)) runs.insert(*own->runId());
    return runs;
}

// ---- Send ----

void QuestionSender::setModelRunning(bool running) {
    if (setModelRunning_) setModelRunning_(running);
}

QCoro::Task<> QuestionSender::send(QString text) {
    if (isStreaming() || text.isEmpty()) co_return;
    // Kept here: the shared flag is cleared even when the session is gone by the end.
    const auto setRunning = setModelRunning_;

    // A resumed run still under way keeps its bubble: its answer comes with a refresh, above this
    // question.

    const CreditGate gate = creditStatus_ ? creditStatus_() : CreditGate{};
    if (gate.status == QLatin1String("critical")) {
        s_.requestCreditExhaustedDialog(gate.message);
        co_return;
    }
    if (gate.status == QLatin1String("warning"))
        s_.requestRechargeSnackbar(gate.message.isEmpty() ? QStringLiteral("余额不足，建议充值") : gate.message);

    ChatMessage user;
    user.role = QStringLiteral("user");
    user.content = text;
    user.time = Clock::nowLocal().toString(QStringLiteral("HH:mm"));
    ChatMessage placeholder;
    placeholder.role = QStringLiteral("assistant");
    placeholder.streaming = true;
    const SendId id = ++sendSeq_;
    s_.shownTranscript().append(user, id);
    s_.shownTranscript().append(placeholder, id);
    SendsOfConversation &conversation = *this;
    sends_.push_back(std::make_unique<QuestionSend>(conversation, s_, backend_, id, text));
    QuestionSend *send = sends_.back().get();
    s_.notifyChanged();
    s_.scrollToBottom(false);
    setModelRunning(true);

    // Any thread of this generation: the send may make the thread itself.
    const ChatScope scope = s_.scope(std::nullopt);
    co_await quietly(send->submit(scope));

    // Final step, always. A later send (after a stop) owns the busy flags by now.
    if (!scope.alive()) {
        if (setRunning) setRunning(false);
        co_return;
    }
    endSend(id);
}

void QuestionSender::endSend(SendId send) {
    if (sendSeq_ == send) setModelRunning(false);
    // The view follows every end: the button, the conversation's being under way.
    s_.notifyChanged();
}

void QuestionSender::leaveConversation() {
    if (isStreaming())
        Logger::w(kTag, QStringLiteral("切换会话，停止轮询 (runId=%1)，后端 run 继续后台执行").arg(orNull(runId())));
    for (const auto &own : sends_) s_.abandonRun(own->id());
    if (isStreaming()) setModelRunning(false);
    // Their coroutines end at their next step: each asks its question, which is gone.
    sends_.clear();
}

// ---- Stop, retry ----

void QuestionSender::stop() {
    // The conversation's own questions only; a resumed run goes on and keeps its bubble.
    std::vector<QuestionSend *> underWay;
    for (const auto &own : sends_)
        if (own->isUnderWay() && !own->isStopped()) underWay.push_back(own.get());
    for (QuestionSend *own : underWay) own->stop();
    // Spinners of runs no longer followed go with the stop.
    ChatTranscript &transcript = s_.shownTranscript();
    transcript.removeIf([this](const ChatMessage &message, SendId rowSend) {
        return message.streaming && !s_.isLiveResume(message) && !isUnderWay(rowSend);
    });
    s_.notifyChanged();
}

QCoro::Task<> QuestionSender::regenerate() {
    ChatTranscript &transcript = s_.shownTranscript();
    const QList<ChatMessage> &shown = transcript.messages();
    const int question =
        lastIndexWhere(shown, [](const ChatMessage &message) { return message.role == QLatin1String("user"); });
    if (question < 0) co_return;
    const QString prompt = shown[question].content;
    const int answer = lastIndexWhere(shown, isAssistant);
    if (question < answer) {
        transcript.remove(answer, transcript.size() - answer);
        s_.notifyChanged();
    }
    co_await send(prompt);
}
