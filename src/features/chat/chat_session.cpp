#include "features/chat/chat_session.h"

#include "data/local/cache_event_bus.h"
#include "features/chat/chat_run_texts.h"
#include "features/chat/chat_session_parts.h"
#include "features/chat/run_transcript.h"
#include "utils/async.h"
#include "utils/clock.h"
#include "utils/logger.h"

#include <QGuiApplication>

// The session itself: page creation and new inputs, the model catalogue, and sending, stopping and
// retrying a prompt. The poll, the restore and the resume have files of their own.

namespace rt = run_transcript;
using namespace chat_session_parts;

namespace {

ChatSessionDeps chatSessionDefaults(ChatSessionDeps deps) {
    if (!deps.backend) deps.backend = std::make_shared<RestChatBackend>();
    if (!deps.store) deps.store = std::make_shared<ChatStore>();
    if (!deps.timers) deps.timers = std::make_shared<ChatTimers>();
    return deps;
}

}  // namespace

ChatSession::ChatSession(ChatPageInputs inputs, ChatSessionDeps deps, QObject *parent)
    : QObject(parent),
      inputs_(std::move(inputs)),
      deps_(chatSessionDefaults(std::move(deps))),
      poller_(deps_.backend, deps_.timers, pollHooks()) {}

ChatSession::~ChatSession() {
    // Teardown: the run goes on on the server; its answer shows at the next restore.
    poller_.stop();
    creditTimers_.clear();
}

QString ChatSession::formatNow() {
    return Clock::nowLocal().toString(QStringLiteral("HH:mm"));
}

void ChatSession::scrollToBottom(bool again) {
    Q_EMIT scrollToBottomRequested(again);
}

void ChatSession::setModelRunning(bool running) {
    if (deps_.setModelRunning) deps_.setModelRunning(running);
}

void ChatSession::setInputText(const QString &text) {
    if (inputText_ == text) return;
    inputText_ = text;
    Q_EMIT inputTextChanged(text);
}

void ChatSession::setChatMode(ChatMode mode) {
    if (chatMode_ == mode) return;
    chatMode_ = mode;
    Q_EMIT changed();
}

// ---- Page creation and new inputs ----

void ChatSession::start() {
    if (started_) return;
    started_ = true;
    if (deps_.followApplicationState && qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ChatSession::handleApplicationState);
    Logger::i(kTag, QStringLiteral("initState activeThreadId=") + orNull(inputs_.activeThreadId));
    threadId_ = inputs_.activeThreadId;
    if (hasAgentName()) chatMode_ = ChatMode::agent;
    if (threadId_) {
        isLoadingHistory_ = true;
        detach(loadThreadMessages());
    }
    if (hasAgentName() && !hasText(inputs_.agentDefaultPrompt)) {
        const auto prompt = resolveAgentDefaultPrompt(*inputs_.agentName);
        if (hasText(prompt) && prompt != resolvedDefaultPrompt_) resolvedDefaultPrompt_ = prompt;
    }
    resolveDisplayName();
    detach(loadModels());
    connect(&CacheEventBus::instance(), &CacheEventBus::cacheCleared, this, [this] {
        Logger::i(kTag, QStringLiteral("收到缓存清除事件，清空模型列表并重新加载"));
        models_.clear();
        Q_EMIT changed();
        detach(loadModels());
    });
    if (hasText(inputs_.initialPrompt)) {
        setInputText(*inputs_.initialPrompt);
        prefilledPrompt_ = inputs_.initialPrompt;
        Q_EMIT focusInputRequested();
    }
    Q_EMIT changed();
}

void ChatSession::setInputs(const ChatPageInputs &next) {
    const ChatPageInputs old = inputs_;
    inputs_ = next;

    const bool promptPlaced = hasText(next.initialPrompt) && next.initialPrompt != old.initialPrompt;
    if (promptPlaced) {
        setInputText(*next.initialPrompt);
        prefilledPrompt_ = next.initialPrompt;
        Q_EMIT focusInputRequested();
    }

    const bool threadChanged = next.activeThreadId != old.activeThreadId;
    if (threadChanged) {
        Logger::i(kTag, QStringLiteral("activeThreadId 变化 old=%1 new=%2 _isStreaming=%3 _isLoadingHistory=%4")
                            .arg(orNull(old.activeThreadId), orNull(next.activeThreadId), flagText(isStreaming_),
                                 flagText(isLoadingHistory_)));
        if (next.activeThreadId != threadId_) {
            if (isStreaming_) {
                Logger::w(kTag,
                          QStringLiteral("切换会话，停止轮询 (runId=%1)，后端 run 继续后台执行").arg(orNull(runId_)));
                poller_.stop();
                isStreaming_ = false;
                runId_.reset();
                setModelRunning(false);
            }
            // Everything still under way for the old thread is dropped when it comes back.
            ++generation_;
            resumeRunId_.reset();
            isRefreshingActiveRun_ = false;
            threadId_ = next.activeThreadId;
            transcript_.reset({});
            runOfSend_.clear();
            loadError_.reset();
            isLoadingHistory_ = next.activeThreadId.has_value();
            restoredAgentName_.reset();
            restoredAgentDisplayName_.reset();
            restoredAgentDefaultPrompt_.reset();
            Q_EMIT changed();
            if (next.activeThreadId && !isStreaming_) detach(loadThreadMessages());
        } else {
            Logger::w(kTag, QStringLiteral(
                                "onThreadCreated 回调更新 activeThreadId，保留消息列表（_isStreaming=%1, 消息数=%2）")
                                .arg(flagText(isStreaming_))
                                .arg(transcript_.size()));
        }
    }

    const bool agentChanged = next.agentName != old.agentName;
    if (hasText(next.agentName) && agentChanged && chatMode_ != ChatMode::agent) {
        Logger::i(kTag, QStringLiteral("切到智能体入口 agentName=%1，强制切换为深度(agent)模式").arg(*next.agentName));
        chatMode_ = ChatMode::agent;
    }
    if (!next.agentName && !next.activeThreadId && (agentChanged || threadChanged) &&
        chatMode_ != ChatMode::professional) {
        Logger::i(kTag, QStringLiteral("切到新对话，重置为速答模式"));
        chatMode_ = ChatMode::professional;
    }
    // Only an earlier prompt is stale: the one this update placed (a new chat about a stock, opened
    // from another thread) stays.
    if ((agentChanged || threadChanged) && !promptPlaced && hasText(prefilledPrompt_) &&
        inputText_.trimmed() == prefilledPrompt_->trimmed()) {
        setInputText(QString());
        prefilledPrompt_.reset();
    }
    // Also while not found: the agent list may have come since.
    if (agentChanged || next.agentDisplayName != old.agentDisplayName || !resolvedDisplayName_) resolveDisplayName();
    if (agentChanged) {
        if (hasText(next.agentName) && !hasText(next.agentDefaultPrompt)) {
            const auto prompt = resolveAgentDefaultPrompt(*next.agentName);
            if (prompt != resolvedDefaultPrompt_) resolvedDefaultPrompt_ = prompt;
        } else {
            resolvedDefaultPrompt_.reset();
        }
    }
    Q_EMIT changed();
}

void ChatSession::handleApplicationState(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) return;
    if (!resumeRunId_ || !threadId_ || isRefreshingActiveRun_ || isStreaming_) return;
    Logger::i(kTag, QStringLiteral("窗口恢复可见，触发历史活跃 run 一次性刷新 runId=%1").arg(*resumeRunId_));
    detach(refreshActiveRun());
}

// ---- Models ----

QCoro::Task<> ChatSession::loadModels() {
    QPointer<ChatSession> self(this);
    auto store = deps_.store;
    auto backend = deps_.backend;
    try {
        const QList<ModelInfo> cached = store->loadModels();
        if (!cached.isEmpty()) {
            models_ = cached;
            if (!selectedModelName_) selectedModelName_ = cached.first().name;
            Q_EMIT changed();
        }
    } catch (const std::exception &error) {
        Logger::w(kTag, QStringLiteral("加载缓存的模型列表失败: ") + errorText(error));
    }
    try {
        const ModelsResponse answer = co_await backend->listModels();
        if (!self) co_return;
        models_ = answer.models;
        if (!selectedModelName_ && !models_.isEmpty()) selectedModelName_ = models_.first().name;
        if (!models_.isEmpty()) store->saveModels(models_);
        Q_EMIT changed();
    } catch (const std::exception &error) {
        Logger::e(kTag, QStringLiteral("加载模型失败"), errorText(error));
    }
}

// ---- Send, stop, retry ----

json::ObjectWriter ChatSession::runContext(bool agent, const QString &threadId,
                                           const std::optional<QString> &agentName) const {
    json::ObjectWriter context;
    context.add(u"thinking_enabled", agent)
        .add(u"is_plan_mode", agent)
        .add(u"subagent_enabled", agent)
        .add(u"reasoning_effort", agent ? 1.0 : 0.0)
        .add(u"task_type", agent ? QStringLiteral("agent") : QStringLiteral("chat"))
        .add(u"thread_id", threadId);
    if (selectedModelName_) context.add(u"model_name", *selectedModelName_);
    if (agentName) context.add(u"agent_name", *agentName);
    return context;
}

QCoro::Task<> ChatSession::sendMessage(QString text) {
    if (isStreaming_ || text.isEmpty()) co_return;
    QPointer<ChatSession> self(this);
    auto backend = deps_.backend;
    const auto setRunning = deps_.setModelRunning;

    // A resumed run still under way keeps its bubble: its answer comes with a refresh, above this
    // question.

    const CreditGate gate = deps_.creditStatus ? deps_.creditStatus() : CreditGate{};
    if (gate.status == QLatin1String("critical")) {
        Q_EMIT creditExhaustedDialogRequested(gate.message);
        co_return;
    }
    if (gate.status == QLatin1String("warning"))
        Q_EMIT rechargeSnackbarRequested(gate.message.isEmpty() ? QStringLiteral("余额不足，建议充值") : gate.message);

    ChatMessage user;
    user.role = QStringLiteral("user");
    user.content = text;
    user.time = formatNow();
    ChatMessage placeholder;
    placeholder.role = QStringLiteral("assistant");
    placeholder.streaming = true;
    const SendId send = ++sendSeq_;
    transcript_.append(user, send);
    transcript_.append(placeholder, send);
    isStreaming_ = true;
    Q_EMIT changed();
    scrollToBottom();
    setModelRunning(true);

    const quint64 gen = generation_;
    std::optional<QString> origin = threadId_;
    std::optional<QString> agentName = hasAgentName() ? inputs_.agentName : std::nullopt;
    if (!agentName && threadId_) {
        const std::optional<QString> own = co_await threadAgentForSend(*threadId_);
        if (!self) {
            if (setRunning) setRunning(false);
            co_return;
        }
        if (generation_ != gen) {
            endSend(send);
            co_return;
        }
        agentName = own;
    }
    // Read once: the thread's metadata, the run's context and its metadata always agree, whatever
    // the mode or the inputs become while the requests are under way.
    const ChatMode mode = chatMode_;
    const bool agent = mode == ChatMode::agent;
    const std::optional<QString> assistantId = agent ? std::optional<QString>(kLeadAgent) : std::nullopt;
    const QString taskType = agent ? QStringLiteral("agent") : QStringLiteral("chat");

    try {
        if (threadId_) {
            Logger::w(kTag, QStringLiteral("_sendMessage: 复用已有线程 threadId=") + *threadId_);
        } else {
            Logger::w(kTag, QStringLiteral("_sendMessage: 首次发送，创建线程..."));
            json::ObjectWriter metadata;
            metadata.add(u"title", chat_texts::threadTitle(text)).add(u"taskType", taskType);
            if (agentName) metadata.add(u"agent_name", *agentName);
            const Thread thread = co_await backend->createThread(assistantId, metadata);
            if (!self) {
                if (setRunning) setRunning(false);
                co_return;
            }
            if (generation_ != gen) {
                // The user left this new chat: the thread stays empty on the server.
                Logger::w(kTag, QStringLiteral("_sendMessage: 会话已切换，丢弃新建线程 threadId=") + thread.threadId);
            } else {
                threadId_ = thread.threadId;
                origin = thread.threadId;
                agentSettledFor_ = thread.threadId;  // made with this page's agent, or with none
                Q_EMIT threadCreated(thread.threadId);
                Logger::w(kTag, QStringLiteral("_sendMessage: 线程已创建 threadId=") + thread.threadId);
            }
        }
        if (self && generation_ == gen) {
            const QString threadId = *threadId_;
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
            Logger::w(kTag, QStringLiteral("非流式提交运行 threadId=") + orNull(origin));

            const QString runId = co_await backend->startRun(threadId, assistantId, context, input, metadata);
            if (!self) {
                if (setRunning) setRunning(false);
                co_return;
            }
            if (generation_ != gen || threadId_ != origin) {
                Logger::w(kTag, QStringLiteral("运行已提交但会话已切换，丢弃 runId=") + runId);
            } else if (sendSeq_ != send) {
                // Stopped during its submission, and a newer send owns the run id and the poll by now.
                runOfSend_.insert(send, runId);
                Logger::w(kTag, QStringLiteral("已停止的发送稍后被接受，不接管较新的运行 runId=") + runId);
            } else {
                runId_ = runId;
                runOfSend_.insert(send, runId);
                Logger::w(kTag, QStringLiteral("运行已提交 runId=") + runId);
                Q_EMIT runSubmitted();
                if (self && generation_ == gen) {
                    setModelRunning(false);
                    startPollRunResult(threadId, runId, origin, send);
                }
            }
        }
    } catch (const std::exception &error) {
        if (self) {
            if (generation_ != gen || (origin && threadId_ != origin)) {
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

    // Final step, always. A later send (after a stop or a thread switch) owns the flags by now.
    if (!self) {
        if (setRunning) setRunning(false);
        co_return;
    }
    endSend(send);
}

void ChatSession::endSend(SendId send) {
    if (sendSeq_ != send) return;
    setModelRunning(false);
    if (isStreaming_) {
        isStreaming_ = false;
        Q_EMIT changed();
    }
}

// The header names the agent of a thread opened without one, so its questions go with that agent
// too. Until the restore has settled it, the thread's details are read first.
QCoro::Task<std::optional<QString>> ChatSession::threadAgentForSend(QString threadId) {
    if (restoredAgentName_ || agentSettledFor_ == threadId) {
        const std::optional<QString> known = restoredAgentName_;
        co_return known;
    }
    QPointer<ChatSession> self(this);
    auto backend = deps_.backend;
    const quint64 gen = generation_;
    try {
        const Thread thread = co_await backend->getThread(threadId);
        if (!self || self->generation_ != gen) co_return std::nullopt;
        self->agentSettledFor_ = threadId;
        const QString name = thread.agentName();
        if (!self->restoredAgentName_ && !name.isEmpty()) {
            self->restoreAgent(name);
            // As the restore does: a thread of an agent runs in agent mode.
            if (self->chatMode_ != ChatMode::agent) {
                self->chatMode_ = ChatMode::agent;
                Q_EMIT self->changed();
            }
        }
    } catch (const std::exception &error) {
        if (!self) co_return std::nullopt;
        Logger::w(kTag, QStringLiteral("发送前读取智能体失败（忽略）: ") + errorText(error));
    }
    const std::optional<QString> found = self->restoredAgentName_;
    co_return found;
}

void ChatSession::handleSubmitFailure(const std::exception &error, SendId send) {
    const chat_texts::SubmitFailure failure = chat_texts::describeSubmitFailure(error);
    // The send's placeholder becomes the error answer, right after its question. The other spinners
    // go, except the placeholder of a run still being followed: its answer is still to come.
    const ChatMessage answer = rt::errorAnswer(failure.detail, failure.code);
    const int own = transcript_.placeholderRowOf(send);
    if (own >= 0)
        transcript_.replace(own, answer);
    else
        transcript_.append(answer, send);
    const SendId followed = followedSend();
    transcript_.removeIf([this, followed](const ChatMessage &message, SendId rowSend) {
        return message.streaming && !isLiveResume(message) && (followed == 0 || rowSend != followed);
    });
    isStreaming_ = false;
    Q_EMIT changed();
    if (deps_.fetchCreditAccount) deps_.fetchCreditAccount();
    if (deps_.fetchCreditStatus) deps_.fetchCreditStatus();
}

void ChatSession::stopStreaming() {
    if (runId_ && threadId_) {
        auto backend = deps_.backend;
        detach([](std::shared_ptr<ChatBackend> backend, QString threadId, QString runId) -> QCoro::Task<> {
            try {
                co_await backend->cancelRun(threadId, runId);
            } catch (const std::exception &error) {
                Logger::w(kTag, QStringLiteral("取消运行失败 runId=%1: %2").arg(runId, errorText(error)));
            }
        }(backend, *threadId_, *runId_));
    }
    // The poll of the last run is abandoned: a tick still under way changes nothing.
    poller_.stop();

    const int last = transcript_.size() - 1;
    if (last >= 0) {
        const ChatMessage &tail = transcript_.at(last);
        if (tail.streaming && isAssistant(tail) && !isLiveResume(tail) &&
            (!tail.content.isEmpty() || hasText(tail.reasoningContent) || !tail.attachedFiles.isEmpty())) {
            transcript_.replace(last, tail.copyWith({.error = chat_texts::kTaskCancelled,
                                                     .errorMessage = chat_texts::stopped(),
                                                     .streaming = false,
                                                     .toolSteps = QList<ToolStep>()}));
        }
    }
    // The stop is for the page's own run; a resumed run goes on and keeps its bubble.
    transcript_.removeIf(
        [this](const ChatMessage &message, SendId) { return message.streaming && !isLiveResume(message); });
    isStreaming_ = false;
    Q_EMIT changed();
    if (deps_.fetchCreditAccount) deps_.fetchCreditAccount();
    if (deps_.fetchCreditStatus) deps_.fetchCreditStatus();
}

QCoro::Task<> ChatSession::regenerate() {
    const QList<ChatMessage> &shown = transcript_.messages();
    const int question =
        lastIndexWhere(shown, [](const ChatMessage &message) { return message.role == QLatin1String("user"); });
    if (question < 0) co_return;
    const QString prompt = shown[question].content;
    const int answer = lastIndexWhere(shown, isAssistant);
    if (question < answer) {
        transcript_.remove(answer, transcript_.size() - answer);
        Q_EMIT changed();
    }
    co_await sendMessage(prompt);
}
