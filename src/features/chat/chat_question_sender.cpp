#include "features/chat/chat_question_sender.h"

#include "design/widgets/toast.h"
#include "features/chat/chat_readings.h"
#include "features/chat/chat_run_settings.h"
#include "features/chat/chat_run_texts.h"
#include "features/chat/run_transcript.h"
#include "utils/async.h"
#include "utils/clock.h"
#include "utils/coro_guard.h"
#include "utils/coro_quietly.h"
#include "utils/logger.h"

using namespace chat_readings;

// ---- What belongs to the page's own sends ----

bool QuestionSender::keptByRestore(SendId send, SendId mark) const {
    return send != 0 && (send > mark || send == submittingSend() || send == s_.followedSend());
}

bool QuestionSender::liveSendSince(SendId mark) const {
    return isStreaming_ || s_.followedSend() != 0 || sendSeq_ != mark;
}

QSet<QString> QuestionSender::runsKeptByRestore(SendId mark) const {
    QSet<QString> runs;
    for (auto it = runOfSend_.cbegin(); it != runOfSend_.cend(); ++it) {
        if (keptByRestore(it.key(), mark)) runs.insert(it.value());
    }
    return runs;
}

// ---- Send ----

void QuestionSender::setModelRunning(bool running) {
    if (setModelRunning_) setModelRunning_(running);
}

json::ObjectWriter QuestionSender::runContext(bool agent, const QString &threadId,
                                              const std::optional<QString> &agentName) const {
    json::ObjectWriter context;
    context.add(u"thinking_enabled", agent)
        .add(u"is_plan_mode", agent)
        .add(u"subagent_enabled", agent)
        .add(u"reasoning_effort", agent ? 1.0 : 0.0)
        .add(u"task_type", agent ? QStringLiteral("agent") : QStringLiteral("chat"))
        .add(u"thread_id", threadId);
    if (const std::optional<QString> &model = s_.selectedModelName()) context.add(u"model_name", *model);
    if (agentName) context.add(u"agent_name", *agentName);
    return context;
}

QCoro::Task<> QuestionSender::send(QString text) {
    if (isStreaming_ || text.isEmpty()) co_return;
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
    const SendId send = ++sendSeq_;
    s_.shownTranscript().append(user, send);
    s_.shownTranscript().append(placeholder, send);
    isStreaming_ = true;
    s_.notifyChanged();
    s_.scrollToBottom(false);
    setModelRunning(true);

    // Any thread of this generation: the send may make the thread itself.
    const ChatScope scope = s_.scope(std::nullopt);
    co_await quietly(submit(scope, std::move(text), send));

    // Final step, always. A later send (after a stop or a thread switch) owns the flags by now.
    if (!scope.alive()) {
        if (setRunning) setRunning(false);
        co_return;
    }
    endSend(send);
}

// Every way out leads to the final step of `send`, which ends the busy flags.
QCoro::Task<> QuestionSender::submit(ChatScope scope, QString text, SendId send) {
    CoroGuard guard(scope.owner(), [&scope] { return scope.stands(); });
    auto backend = backend_;
    std::optional<QString> origin = s_.threadId();
    std::optional<QString> agentName = s_.givenAgentName();
    if (!agentName && s_.threadId()) {
        const std::optional<QString> own = co_await guard(s_.agentForSend(*s_.threadId()));
        agentName = own;
    }
    // Read once: the thread's metadata, the run's context and its metadata always agree, whatever
    // the mode or the inputs become while the requests are under way.
    const ChatMode mode = s_.chatMode();
    const bool agent = mode == ChatMode::agent;
    const std::optional<QString> assistantId =
        agent ? std::optional<QString>(ChatRunSettings::kLeadAgent) : std::nullopt;
    const QString taskType = agent ? QStringLiteral("agent") : QStringLiteral("chat");

    try {
        if (s_.threadId()) {
            Logger::w(kTag, QStringLiteral("_sendMessage: 复用已有线程 threadId=") + *s_.threadId());
        } else {
            Logger::w(kTag, QStringLiteral("_sendMessage: 首次发送，创建线程..."));
            json::ObjectWriter metadata;
            metadata.add(u"title", chat_texts::threadTitle(text)).add(u"taskType", taskType);
            if (agentName) metadata.add(u"agent_name", *agentName);
            const Thread thread = co_await backend->createThread(assistantId, metadata);
            if (!scope.stands()) {
                // The user left this new chat: the thread stays empty on the server.
                if (scope.alive())
                    Logger::w(kTag,
                              QStringLiteral("_sendMessage: 会话已切换，丢弃新建线程 threadId=") + thread.threadId);
                co_return;
            }
            origin = thread.threadId;
            s_.adoptCreatedThread(thread.threadId);
            Logger::w(kTag, QStringLiteral("_sendMessage: 线程已创建 threadId=") + thread.threadId);
            guard.check();
        }
        // From here on the run belongs to the thread it was asked on.
        scope = scope.on(*origin);
        const QString threadId = *s_.threadId();
        const json::ObjectWriter context = runContext(agent, threadId, agentName);
        Logger::f(QStringLiteral("[SEND] agentName=%1 mode=%2 context=%3")
                      .arg(orNull(agentName), chatModeName(mode), QString::fromUtf8(context.bytes())));
        json::ObjectWriter part;
        part.add(u"type", QStringLiteral("text")).add(u"text", text);
        json::ObjectWriter human;
        human.add(u"type", QStringLiteral("human")).add(u"content", json::ArrayWriter().append(part));
        json::ObjectWriter input;
        input.add(u"messages", json::ArrayWriter().append(human));
        json::ObjectWriter metadata;
        metadata.add(u"taskType", taskType);
        if (agentName) metadata.add(u"agent_name", *agentName);
        if (stoppedSends_.contains(send)) {
            Logger::w(kTag, QStringLiteral("发送已停止，不再提交运行 threadId=") + threadId);
            co_return;
        }
        Logger::w(kTag, QStringLiteral("非流式提交运行 threadId=") + orNull(origin));

        const QString runId = co_await backend->startRun(threadId, assistantId, context, input, metadata);
        if (!scope.stands()) {
            if (scope.alive()) Logger::w(kTag, QStringLiteral("运行已提交但会话已切换，丢弃 runId=") + runId);
            co_return;
        }
        runOfSend_.insert(send, runId);
        if (stoppedSends_.contains(send)) {
            co_await cancelLateRun(scope, threadId, runId, origin, send);
            co_return;
        }
        if (sendSeq_ != send) {
            // Stopped during its submission, and a newer send owns the run id and the poll by now.
            Logger::w(kTag, QStringLiteral("已停止的发送稍后被接受，不接管较新的运行 runId=") + runId);
            co_return;
        }
        runId_ = runId;
        Logger::w(kTag, QStringLiteral("运行已提交 runId=") + runId);
        s_.announceRunSubmitted();
        guard.check();
        setModelRunning(false);
        s_.followRun(threadId, runId, origin, send);
    } catch (const std::exception &error) {
        if (!scope.alive()) co_return;
        if (!scope.stands()) {
            Logger::w(kTag, QStringLiteral("提交运行失败，但会话已切换，丢弃: ") + errorText(error));
        } else if (sendSeq_ != send) {
            // Stopped during its submission: the newer send's bubbles and busy flag are not its own.
            Logger::w(kTag, QStringLiteral("已停止的发送稍后失败，丢弃: ") + errorText(error));
        } else {
            Logger::e(kTag, QStringLiteral("提交运行失败"), errorText(error), Logger::currentStack());
            handleSubmitFailure(error, send);
        }
    }
}

void QuestionSender::endSend(SendId send) {
    if (sendSeq_ != send) return;
    setModelRunning(false);
    if (isStreaming_) {
        isStreaming_ = false;
        s_.notifyChanged();
    }
}

void QuestionSender::handleSubmitFailure(const std::exception &error, SendId send) {
    const chat_texts::SubmitFailure failure = chat_texts::describeSubmitFailure(error);
    // The send's placeholder becomes the error answer, right after its question. The other spinners
    // go, except the placeholder of a run still being followed: its answer is still to come.
    ChatTranscript &transcript = s_.shownTranscript();
    const ChatMessage answer = run_transcript::errorAnswer(failure.detail, failure.code);
    const int own = transcript.placeholderRowOf(send);
    if (own >= 0)
        transcript.replace(own, answer);
    else
        transcript.append(answer, send);
    const SendId followed = s_.followedSend();
    transcript.removeIf([this, followed](const ChatMessage &message, SendId rowSend) {
        return message.streaming && !s_.isLiveResume(message) && (followed == 0 || rowSend != followed);
    });
    isStreaming_ = false;
    s_.notifyChanged();
    s_.refreshCreditNow();
}

void QuestionSender::leaveThread() {
    if (isStreaming_) {
        Logger::w(kTag, QStringLiteral("切换会话，停止轮询 (runId=%1)，后端 run 继续后台执行").arg(orNull(runId_)));
        s_.abandonRun();
        isStreaming_ = false;
        runId_.reset();
        setModelRunning(false);
    }
    runOfSend_.clear();
}

// ---- Stop, retry ----

void QuestionSender::stop() {
    if (stopping_) return;
    const SendId submitting = submittingSend();
    if (submitting != 0 && !runOfSend_.contains(submitting)) {
        // Stopped during its submission: it starts no run from here on.
        stoppedSends_.insert(submitting);
    } else if (runId_ && s_.threadId() && s_.followedSend() != 0) {
        // The run being followed is shown stopped only once the server has taken the cancel.
        detach(stopFollowedRun(s_.scope(s_.threadId()), *s_.threadId(), *runId_));
        return;
    }
    if (runId_ && s_.threadId()) {
        auto backend = backend_;
        detach([](std::shared_ptr<ChatBackend> backend, QString threadId, QString runId) -> QCoro::Task<> {
            try {
                co_await backend->cancelRun(threadId, runId);
            } catch (const std::exception &error) {
                Logger::w(kTag, QStringLiteral("取消运行失败 runId=%1: %2").arg(runId, errorText(error)));
            }
        }(backend, *s_.threadId(), *runId_));
    }
    showStopped();
}

QCoro::Task<bool> QuestionSender::cancelRun(QString threadId, QString runId) {
    auto backend = backend_;
    try {
        co_await backend->cancelRun(threadId, runId);
        co_return true;
    } catch (const std::exception &error) {
        Logger::w(kTag, QStringLiteral("取消运行失败 runId=%1: %2").arg(runId, errorText(error)));
    }
    co_return false;
}

QCoro::Task<> QuestionSender::stopFollowedRun(ChatScope scope, QString threadId, QString runId) {
    stopping_ = true;
    const bool cancelled = co_await cancelRun(std::move(threadId), std::move(runId));
    if (!scope.alive()) co_return;
    stopping_ = false;
    if (!scope.stands()) co_return;
    if (cancelled) {
        showStopped();
        co_return;
    }
    // The run goes on and stays followed: its answer still comes.
    ToastNotifier::instance().show(kStopFailed, ToastType::error);
}

QCoro::Task<> QuestionSender::cancelLateRun(ChatScope scope, QString threadId, QString runId,
                                            std::optional<QString> origin, SendId send) {
    Logger::w(kTag, QStringLiteral("已停止的发送稍后被接受，取消运行 runId=") + runId);
    const bool cancelled = co_await cancelRun(threadId, runId);
    if (cancelled || !scope.stands()) co_return;
    ToastNotifier::instance().show(kStopFailed, ToastType::error);
    // A newer send owns the poll by now; else this run is followed after all, under its question.
    if (sendSeq_ != send) co_return;
    ChatMessage placeholder;
    placeholder.role = QStringLiteral("assistant");
    placeholder.streaming = true;
    s_.shownTranscript().append(placeholder, send);
    runId_ = runId;
    s_.notifyChanged();
    s_.followRun(threadId, runId, origin, send);
}

void QuestionSender::showStopped() {
    // The poll of the last run is abandoned: a tick still under way changes nothing.
    s_.abandonRun();

    ChatTranscript &transcript = s_.shownTranscript();
    const int last = transcript.size() - 1;
    if (last >= 0) {
        const ChatMessage &tail = transcript.at(last);
        if (tail.streaming && isAssistant(tail) && !s_.isLiveResume(tail) &&
            (!tail.content.isEmpty() || hasText(tail.reasoningContent) || !tail.attachedFiles.isEmpty())) {
            transcript.replace(last, tail.copyWith({.error = chat_texts::kTaskCancelled,
                                                    .errorMessage = chat_texts::stopped(),
                                                    .streaming = false,
                                                    .toolSteps = QList<ToolStep>()}));
        }
    }
    // The stop is for the page's own run; a resumed run goes on and keeps its bubble.
    transcript.removeIf(
        [this](const ChatMessage &message, SendId) { return message.streaming && !s_.isLiveResume(message); });
    isStreaming_ = false;
    s_.notifyChanged();
    s_.refreshCreditNow();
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
