#include "features/chat/chat_session.h"

#include "data/local/cache_event_bus.h"
#include "features/chat/chat_session_parts.h"
#include "utils/async.h"
#include "utils/clock.h"
#include "utils/logger.h"

#include <QGuiApplication>

// The session itself: page creation and new inputs, the model catalogue, and the agent a question
// goes with. Sending, the poll, the restore and the resume have files of their own.

using namespace chat_session_parts;

namespace {

ChatSessionDeps chatSessionDefaults(ChatSessionDeps deps) {
    if (!deps.backend) deps.backend = std::make_shared<RestChatBackend>();
    if (!deps.store) deps.store = std::make_shared<ChatStore>();
    if (!deps.timers) deps.timers = std::make_shared<ChatTimers>();
    return deps;
}

}  // namespace

// ---- The one check after an await ----

ChatScope::ChatScope(ChatSession &session, std::optional<QString> threadId)
    : session_(&session),
      generation_(session.generation_),
      threadId_(std::move(threadId)),
      userId_(session.signedInUserId()) {}

bool ChatScope::stands() const {
    return session_ && session_->generation_ == generation_ && (!threadId_ || session_->threadId_ == threadId_) &&
           session_->signedInUserId() == userId_;
}

ChatScope ChatScope::on(const QString &threadId) const {
    ChatScope scope = *this;
    scope.threadId_ = threadId;
    return scope;
}

// ---- The session ----

ChatSession::ChatSession(ChatPageInputs inputs, ChatSessionDeps deps, QObject *parent)
    : QObject(parent),
      inputs_(std::move(inputs)),
      deps_(chatSessionDefaults(std::move(deps))),
      poller_(deps_.backend, deps_.timers, pollHooks()),
      sender_(*this) {}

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

std::optional<QString> ChatSession::signedInUserId() const {
    return deps_.store->signedInUserId();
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
                            .arg(orNull(old.activeThreadId), orNull(next.activeThreadId), flagText(isStreaming()),
                                 flagText(isLoadingHistory_)));
        if (next.activeThreadId != threadId_) {
            sender_.leaveThread();
            // Everything still under way for the old thread is dropped when it comes back.
            ++generation_;
            resumeRunId_.reset();
            isRefreshingActiveRun_ = false;
            threadId_ = next.activeThreadId;
            transcript_.reset({});
            loadError_.reset();
            isLoadingHistory_ = next.activeThreadId.has_value();
            restoredAgentName_.reset();
            restoredAgentDisplayName_.reset();
            restoredAgentDefaultPrompt_.reset();
            Q_EMIT changed();
            if (next.activeThreadId && !isStreaming()) detach(loadThreadMessages());
        } else {
            Logger::w(kTag, QStringLiteral(
                                "onThreadCreated 回调更新 activeThreadId，保留消息列表（_isStreaming=%1, 消息数=%2）")
                                .arg(flagText(isStreaming()))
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
    if (!resumeRunId_ || !threadId_ || isRefreshingActiveRun_ || isStreaming()) return;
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
