#include "features/chat/chat_question_send.h"

#include "design/widgets/toast.h"
#include "features/chat/chat_backend.h"
#include "features/chat/chat_readings.h"
#include "features/chat/chat_run_settings.h"
#include "features/chat/chat_run_texts.h"
#include "features/chat/run_transcript.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/dialog_answer.h"
#include "utils/logger.h"

using namespace chat_readings;

namespace {

json::ObjectWriter questionRunContext(bool agent, const QString &threadId, const std::optional<QString> &model,
                                      const std::optional<QString> &agentName) {
    json::ObjectWriter context;
    context.add(u"thinking_enabled", agent)
        .add(u"is_plan_mode", agent)
        .add(u"subagent_enabled", agent)
        .add(u"reasoning_effort", agent ? 1.0 : 0.0)
        .add(u"task_type", agent ? QStringLiteral("agent") : QStringLiteral("chat"))
        .add(u"thread_id", threadId);
    if (model) context.add(u"model_name", *model);
    if (agentName) context.add(u"agent_name", *agentName);
    return context;
}

ChatMessage questionPlaceholder() {
    ChatMessage placeholder;
    placeholder.role = QStringLiteral("assistant");
    placeholder.streaming = true;
    return placeholder;
}

}  // namespace

QuestionSend::QuestionSend(SendsOfConversation &sends, SenderHost &host, std::shared_ptr<ChatBackend> backend,
                           SendId id, QString text)
    : sends_(sends), s_(host), backend_(std::move(backend)), id_(id), text_(std::move(text)) {}

// A question that waits for this one's thread hears its end as "none comes".
QuestionSend::~QuestionSend() = default;

bool QuestionSend::isUnderWay() const {
    return submitting_ || stopping_ || s_.isFollowed(id_);
}

void QuestionSend::settleThread(const QString &threadId) {
    makingThread_ = false;
    if (threadSettled_) return;
    threadSettled_ = true;
    Q_EMIT threadSettled(threadId);
}

// ---- The submission ----

QCoro::Task<> QuestionSend::awaitThreadUnderWay() {
    // Asked again after each wake-up: the one that made it may have failed, and a later one of
    // the waiting questions then makes it.
    while (!s_.threadId()) {
        QuestionSend *earlier = sends_.threadUnderWay(id_);
        if (!earlier) co_return;
        Logger::w(kTag, QStringLiteral("_sendMessage: 等待本会话正在创建的线程"));
        CoroGuard guard(this);
        const QString none;
        const QString made = co_await guard(awaitDialogAnswer<QString>(earlier, &QuestionSend::threadSettled, none));
        Q_UNUSED(made);
    }
}

QCoro::Task<> QuestionSend::makeThread(ChatScope scope, std::optional<QString> assistantId,
                                       json::ObjectWriter metadata) {
    auto backend = backend_;
    CoroGuard guard(this, [&scope] { return scope.stands(); });
    // A guard's end (the conversation left) lets a question that waits for this thread go on.
    guard.onAbandon([this, &guard] {
        if (guard.object()) settleThread(QString());
    });
    Logger::w(kTag, QStringLiteral("_sendMessage: 首次发送，创建线程..."));
    makingThread_ = true;
    Thread thread;
    try {
        Thread made = co_await guard(backend->createThread(assistantId, metadata));
        thread = std::move(made);
    } catch (const Abandoned &) {
        throw;
    } catch (...) {
        settleThread(QString());
        throw;
    }
    threadId_ = thread.threadId;
    s_.adoptCreatedThread(thread.threadId);
    Logger::w(kTag, QStringLiteral("_sendMessage: 线程已创建 threadId=") + thread.threadId);
    // The thread's file holds the question (and a stopped mark, if stopped meanwhile) until a run
    // holds it on the server: a run start that fails or ends after the user has left still leaves
    // the listed thread its question.
    s_.saveTranscript(thread.threadId);
    settleThread(thread.threadId);
}

// Every way out leads back to the sender's final step, which ends the busy flags.
QCoro::Task<> QuestionSend::submit(ChatScope scope) {
    CoroGuard guard(this, [&scope] { return scope.stands(); });
    guard.onAbandon([this, &guard] {
        if (guard.object()) submitting_ = false;
    });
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
        // A question asked after a stop in a new chat asks on the thread the stopped one is making.
        if (!s_.threadId()) co_await guard(awaitThreadUnderWay());
        if (s_.threadId()) {
            Logger::w(kTag, QStringLiteral("_sendMessage: 复用已有线程 threadId=") + *s_.threadId());
        } else {
            json::ObjectWriter metadata;
            metadata.add(u"title", chat_texts::threadTitle(text_)).add(u"taskType", taskType);
            if (agentName) metadata.add(u"agent_name", *agentName);
            co_await guard(makeThread(scope, assistantId, metadata));
        }
        origin = s_.threadId();
        threadId_ = origin;
        if (stopped_) {
            Logger::w(kTag, QStringLiteral("发送已停止，不再提交运行 threadId=") + orNull(origin));
            submitting_ = false;
            co_return;
        }
        // From here on the run belongs to the thread it was asked on.
        scope = scope.on(*origin);
        const QString threadId = *origin;
        const json::ObjectWriter context = questionRunContext(agent, threadId, s_.selectedModelName(), agentName);
        Logger::f(QStringLiteral("[SEND] agentName=%1 mode=%2 context=%3")
                      .arg(orNull(agentName), chatModeName(mode), QString::fromUtf8(context.bytes())));
        json::ObjectWriter part;
        part.add(u"type", QStringLiteral("text")).add(u"text", text_);
        json::ObjectWriter human;
        human.add(u"type", QStringLiteral("human")).add(u"content", json::ArrayWriter().append(part));
        json::ObjectWriter input;
        input.add(u"messages", json::ArrayWriter().append(human));
        json::ObjectWriter metadata;
        metadata.add(u"taskType", taskType);
        if (agentName) metadata.add(u"agent_name", *agentName);
        Logger::w(kTag, QStringLiteral("非流式提交运行 threadId=") + threadId);

        const QString runId = co_await guard(backend->startRun(threadId, assistantId, context, input, metadata));
        runId_ = runId;
        if (stopped_) {
            co_await guard(cancelLateRun(scope, origin));
            co_return;
        }
        Logger::w(kTag, QStringLiteral("运行已提交 runId=") + runId);
        s_.announceRunSubmitted();
        guard.check();
        if (sends_.isNewest(id_)) sends_.setModelRunning(false);
        submitting_ = false;
        s_.followRun(threadId, runId, origin, id_);
    } catch (const std::exception &error) {
        submitting_ = false;
        if (stopped_) {
            // The stop already ended its bubbles.
            Logger::w(kTag, QStringLiteral("已停止的发送稍后失败，丢弃: ") + errorText(error));
        } else {
            Logger::e(kTag, QStringLiteral("提交运行失败"), errorText(error), Logger::currentStack());
            handleSubmitFailure(error);
        }
    }
}

void QuestionSend::handleSubmitFailure(const std::exception &error) {
    const chat_texts::SubmitFailure failure = chat_texts::describeSubmitFailure(error);
    // Its placeholder becomes the error answer, right after its question. The spinners of runs no
    // longer followed go; those of the questions still under way stay.
    ChatTranscript &transcript = s_.shownTranscript();
    const ChatMessage answer = run_transcript::errorAnswer(failure.detail, failure.code);
    const int own = transcript.placeholderRowOf(id_);
    if (own >= 0)
        transcript.replace(own, answer);
    else
        transcript.append(answer, id_);
    transcript.removeIf([this](const ChatMessage &message, SendId rowSend) {
        return message.streaming && !s_.isLiveResume(message) && !sends_.isUnderWay(rowSend);
    });
    // No run holds the question on the server: its thread's file holds it, with its answer.
    if (!runId_ && threadId_) s_.saveTranscript(*threadId_);
    s_.notifyChanged();
    // The credit card stands where the list ends, as a question's bubbles do.
    if (failure.code == chat_texts::kCreditInsufficient) s_.scrollToBottom(false);
    s_.refreshCreditNow();
}

// ---- Stop ----

void QuestionSend::stop() {
    if (stopped_ || stopping_) return;
    if (submitting_) {
        stopped_ = true;
        showStopped();
        return;
    }
    if (runId_ && threadId_ && s_.isFollowed(id_)) detach(cancelFollowedRun(s_.scope(threadId_)));
}

QCoro::Task<bool> QuestionSend::cancelRun() {
    auto backend = backend_;
    const QString threadId = *threadId_;
    const QString runId = *runId_;
    try {
        co_await backend->cancelRun(threadId, runId);
        co_return true;
    } catch (const std::exception &error) {
        Logger::w(kTag, QStringLiteral("取消运行失败 runId=%1: %2").arg(runId, errorText(error)));
    }
    co_return false;
}

QCoro::Task<> QuestionSend::cancelFollowedRun(ChatScope scope) {
    CoroGuard guard(this, [&scope] { return scope.stands(); });
    guard.onAbandon([this, &guard] {
        if (guard.object()) stopping_ = false;
    });
    stopping_ = true;
    s_.notifyChanged();
    const bool cancelled = co_await guard(cancelRun());
    stopping_ = false;
    if (cancelled) {
        stopped_ = true;
        showStopped();
        co_return;
    }
    // The run goes on and stays followed: its answer still comes.
    ToastNotifier::instance().show(kStopFailed, ToastType::error);
    s_.notifyChanged();
}

QCoro::Task<> QuestionSend::cancelLateRun(ChatScope scope, std::optional<QString> origin) {
    CoroGuard guard(this, [&scope] { return scope.stands(); });
    guard.onAbandon([this, &guard] {
        if (guard.object()) submitting_ = false;
    });
    Logger::w(kTag, QStringLiteral("已停止的发送稍后被接受，取消运行 runId=") + *runId_);
    const bool cancelled = co_await guard(cancelRun());
    if (cancelled) {
        submitting_ = false;
        co_return;
    }
    ToastNotifier::instance().show(kStopFailed, ToastType::error);
    // The run goes on: its question follows it to its end after all, with a spinner in place of
    // its stopped mark.
    stopped_ = false;
    ChatTranscript &transcript = s_.shownTranscript();
    const int mark = transcript.lastRowWhere([this](const ChatMessage &message, SendId rowSend) {
        return rowSend == id_ && isAssistant(message) && !message.streaming;
    });
    if (mark >= 0)
        transcript.replace(mark, questionPlaceholder());
    else
        transcript.append(questionPlaceholder(), id_);
    submitting_ = false;
    s_.notifyChanged();
    s_.followRun(*threadId_, *runId_, origin, id_);
}

void QuestionSend::showStopped() {
    // Its poll is abandoned: a tick still under way changes nothing.
    s_.abandonRun(id_);
    ChatTranscript &transcript = s_.shownTranscript();
    const int own = transcript.placeholderRowOf(id_);
    if (own >= 0) {
        const ChatMessage &placeholder = transcript.at(own);
        ChatMessage ended;
        if (!placeholder.content.isEmpty() || hasText(placeholder.reasoningContent) ||
            !placeholder.attachedFiles.isEmpty()) {
            ended = placeholder.copyWith({.error = chat_texts::kTaskCancelled,
                                          .errorMessage = chat_texts::stopped(),
                                          .streaming = false,
                                          .toolSteps = QList<ToolStep>()});
        } else {
            // Nothing came yet: the question is answered by the stopped mark alone.
            ended.role = QStringLiteral("assistant");
            ended.error = chat_texts::kTaskCancelled;
        }
        transcript.replace(own, ended);
    }
    // A question stopped before its run is held by its file only: the server has none of it.
    if (!runId_ && s_.threadId()) s_.saveTranscript(*s_.threadId());
    s_.notifyChanged();
    s_.refreshCreditNow();
}
