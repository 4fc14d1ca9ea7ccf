#include "features/chat/chat_agent_names.h"

#include "features/chat/chat_readings.h"
#include "utils/logger.h"

using namespace chat_readings;

// One non-empty text of the cached agent called `name`; a failed read of the cache is logged and
// gives none.
std::optional<QString> ChatAgentNames::agentText(const QString &name, QString Agent::*field,
                                                 const QString &failure) const {
    if (name.isEmpty()) return std::nullopt;
    try {
        for (const Agent &cached : store_->loadAgents()) {
            if (cached.name == name && !(cached.*field).isEmpty()) return cached.*field;
        }
    } catch (const std::exception &error) {
        Logger::w(kTag, failure + errorText(error));
    }
    return std::nullopt;
}

std::optional<QString> ChatAgentNames::displayNameOf(const QString &name) const {
    return agentText(name, &Agent::displayName, QStringLiteral("解析智能体显示名失败（忽略，回退英文名）: "));
}

std::optional<QString> ChatAgentNames::defaultPromptOf(const QString &name) const {
    return agentText(name, &Agent::defaultPrompt, QStringLiteral("解析智能体默认提示失败（忽略，不展示提示）: "));
}

// The shell hands over some agents by their name alone (a thread picked again, the window
// widened): the chat names them as the agent card does.
void ChatAgentNames::resolveDisplayName(const ChatPageInputs &inputs) {
    resolvedDisplayName_ = hasText(inputs.agentName) && !hasText(inputs.agentDisplayName)
                               ? displayNameOf(*inputs.agentName)
                               : std::nullopt;
}

void ChatAgentNames::start(const ChatPageInputs &inputs) {
    if (hasText(inputs.agentName) && !hasText(inputs.agentDefaultPrompt)) {
        const auto prompt = defaultPromptOf(*inputs.agentName);
        if (hasText(prompt) && prompt != resolvedDefaultPrompt_) resolvedDefaultPrompt_ = prompt;
    }
    resolveDisplayName(inputs);
}

void ChatAgentNames::inputsChanged(const ChatPageInputs &old, const ChatPageInputs &next) {
    const bool agentChanged = next.agentName != old.agentName;
    // Also while not found: the agent list may have come since.
    if (agentChanged || next.agentDisplayName != old.agentDisplayName || !resolvedDisplayName_)
        resolveDisplayName(next);
    if (!agentChanged) return;
    if (hasText(next.agentName) && !hasText(next.agentDefaultPrompt)) {
        const auto prompt = defaultPromptOf(*next.agentName);
        if (prompt != resolvedDefaultPrompt_) resolvedDefaultPrompt_ = prompt;
    } else {
        resolvedDefaultPrompt_.reset();
    }
}

void ChatAgentNames::restore(const QString &name) {
    restoredName_ = name;
    restoredDisplayName_ = displayNameOf(name);
    restoredDefaultPrompt_ = defaultPromptOf(name);
    s_.notifyChanged();
}

void ChatAgentNames::forgetRestored() {
    restoredName_.reset();
    restoredDisplayName_.reset();
    restoredDefaultPrompt_.reset();
}

// The header names the agent of a thread opened without one, so its questions go with that agent
// too. Until the restore has settled it, the thread's details are read first.
QCoro::Task<std::optional<QString>> ChatAgentNames::agentForSend(QString threadId) {
    if (restoredName_ || settledFor_ == threadId) {
        const std::optional<QString> known = restoredName_;
        co_return known;
    }
    auto backend = backend_;
    const ChatScope scope = s_.scope(std::nullopt);
    try {
        const Thread thread = co_await backend->getThread(threadId);
        if (!scope.stands()) co_return std::nullopt;
        settledFor_ = threadId;
        const QString name = thread.agentName();
        if (!restoredName_ && !name.isEmpty()) {
            restore(name);
            // As the restore does: a thread of an agent runs in agent mode.
            s_.setChatMode(ChatMode::agent);
        }
    } catch (const std::exception &error) {
        if (!scope.alive()) co_return std::nullopt;
        Logger::w(kTag, QStringLiteral("发送前读取智能体失败（忽略）: ") + errorText(error));
    }
    const std::optional<QString> found = restoredName_;
    co_return found;
}
