#include "features/chat/chat_session.h"

#include "data/local/cache_event_bus.h"
#include "features/chat/chat_readings.h"
#include "utils/async.h"
#include "utils/logger.h"

#include <QGuiApplication>

// The session itself: page creation and new inputs, the mode, the input text, and what its parts
// share through their hosts. Sending, following, restoring and resuming are the parts' own.

using namespace chat_readings;

namespace {

ChatSessionDeps chatSessionDefaults(ChatSessionDeps deps) {
    if (!deps.backend) deps.backend = std::make_shared<RestChatBackend>();
    if (!deps.store) deps.store = std::make_shared<ChatStore>();
    if (!deps.timers) deps.timers = std::make_shared<ChatTimers>();
    return deps;
}

}  // namespace

// ---- The session ----

ChatSession::ChatSession(ChatPageInputs inputs, ChatSessionDeps deps, QObject *parent)
    : QObject(parent),
      inputs_(std::move(inputs)),
      deps_(chatSessionDefaults(std::move(deps))),
      models_(deps_.backend, deps_.store, [this] { Q_EMIT changed(); }),
      agents_(*this, deps_.backend, deps_.store),
      credit_(deps_.timers, deps_.fetchCreditAccount, deps_.fetchCreditStatus),
      runs_(*this, deps_.backend, deps_.timers),
      sender_(*this, deps_.backend, deps_.creditStatus, deps_.setModelRunning),
      restorer_(*this, deps_.backend, deps_.store),
      resumer_(*this, deps_.backend) {}

// Teardown: the run goes on on the server; its answer shows at the next restore.
ChatSession::~ChatSession() = default;

void ChatSession::saveTranscript(const QString &threadId) {
    deps_.store->saveMessages(threadId, withoutStreaming(transcript_.messages()));
}

std::optional<QString> ChatSession::signedInUserId() const {
    return deps_.store->signedInUserId();
}

std::optional<QString> ChatSession::givenAgentName() const {
    return hasAgentName() ? inputs_.agentName : std::nullopt;
}

void ChatSession::adoptCreatedThread(const QString &threadId) {
    threadId_ = threadId;
    agents_.settle(threadId);  // made with this page's agent, or with none
    Q_EMIT threadCreated(threadId);
}

void ChatSession::setInputText(const QString &text) {
    if (inputText_ == text) return;
    inputText_ = text;
    Q_EMIT inputTextChanged(text);
}

void ChatSession::placePrompt(const std::optional<QString> &prompt) {
    setInputText(*prompt);
    prefilledPrompt_ = prompt;
    Q_EMIT focusInputRequested();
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
        restorer_.expect(true);
        detach(restorer_.load(true));
    }
    agents_.start(inputs_);
    detach(models_.load());
    connect(&CacheEventBus::instance(), &CacheEventBus::cacheCleared, this, [this] { models_.reload(); });
    if (hasText(inputs_.initialPrompt)) placePrompt(inputs_.initialPrompt);
    Q_EMIT changed();
}

void ChatSession::setInputs(const ChatPageInputs &next) {
    const ChatPageInputs old = inputs_;
    inputs_ = next;

    const bool promptPlaced = hasText(next.initialPrompt) && next.initialPrompt != old.initialPrompt;
    if (promptPlaced) placePrompt(next.initialPrompt);

    const bool threadChanged = next.activeThreadId != old.activeThreadId;
    if (threadChanged) {
        Logger::i(kTag, QStringLiteral("activeThreadId 变化 old=%1 new=%2 _isStreaming=%3 _isLoadingHistory=%4")
                            .arg(orNull(old.activeThreadId), orNull(next.activeThreadId), flagText(isStreaming()),
                                 flagText(isLoadingHistory())));
        if (next.activeThreadId != threadId_) {
            // The questions of the conversation left end here; the page hands a conversation
            // still under way over before it switches (ChatConversations).
            sender_.leaveConversation();
            runs_.abandonAll();
            // Everything still under way for the old thread is dropped when it comes back.
            ++generation_;
            resumer_.leaveThread();
            threadId_ = next.activeThreadId;
            transcript_.reset({});
            restorer_.expect(next.activeThreadId.has_value());
            agents_.forgetRestored();
            Q_EMIT changed();
            if (next.activeThreadId && !isStreaming()) detach(restorer_.load(true));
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
    agents_.inputsChanged(old, next);
    Q_EMIT changed();
}

void ChatSession::handleApplicationState(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) return;
    if (!resumer_.runId() || !threadId_ || resumer_.isRefreshing() || isStreaming()) return;
    Logger::i(kTag, QStringLiteral("窗口恢复可见，触发历史活跃 run 一次性刷新 runId=%1").arg(*resumer_.runId()));
    detach(resumer_.refresh());
}
