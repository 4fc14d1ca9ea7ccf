#pragma once

// Which agent the chat names and asks with. The inputs may bring an agent by its name alone: its
// display name and default prompt then come from the cached agent list. A thread opened without
// one may record its own agent: the restore, or a question asked before the restore got there,
// reads it from the server, and the header names that one.

#include "data/models/agent_models.h"
#include "features/chat/chat_mode.h"
#include "features/chat/chat_scope.h"
#include "features/chat/chat_session_inputs.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// What the agent's names read and do to their session.
class AgentNamesHost {
public:
    virtual ChatScope scope(std::optional<QString> threadId) = 0;
    virtual void notifyChanged() = 0;
    virtual void setChatMode(ChatMode mode) = 0;

protected:
    ~AgentNamesHost() = default;
};

class ChatAgentNames {
public:
    // The agents come from `store`'s cached list, a thread's own agent from `backend`.
    ChatAgentNames(AgentNamesHost &host, std::shared_ptr<ChatBackend> backend, std::shared_ptr<ChatStore> store)
        : s_(host), backend_(std::move(backend)), store_(std::move(store)) {}

    // The inputs' texts of their agent, at the page's creation and after a change of inputs.
    void start(const ChatPageInputs &inputs);
    void inputsChanged(const ChatPageInputs &old, const ChatPageInputs &next);

    // The thread's own agent is `name`.
    void restore(const QString &name);
    // The thread's own agent is not known (a thread switch, a restore begins).
    void forgetRestored();
    // Whether the thread's own agent (or its having none) has been read, and for which thread.
    void settle(std::optional<QString> threadId) { settledFor_ = std::move(threadId); }
    // The agent a question on an existing thread goes with when the page was given none.
    QCoro::Task<std::optional<QString>> agentForSend(QString threadId);

    const std::optional<QString> &restoredName() const { return restoredName_; }
    const std::optional<QString> &restoredDisplayName() const { return restoredDisplayName_; }
    const std::optional<QString> &restoredDefaultPrompt() const { return restoredDefaultPrompt_; }
    const std::optional<QString> &resolvedDefaultPrompt() const { return resolvedDefaultPrompt_; }
    // The cached agent list's display name of the inputs' agent, when the inputs bring none.
    const std::optional<QString> &resolvedDisplayName() const { return resolvedDisplayName_; }

private:
    // The cached agent list's texts of an agent.
    std::optional<QString> agentText(const QString &name, QString Agent::*field, const QString &failure) const;
    std::optional<QString> displayNameOf(const QString &name) const;
    std::optional<QString> defaultPromptOf(const QString &name) const;
    void resolveDisplayName(const ChatPageInputs &inputs);

    AgentNamesHost &s_;
    std::shared_ptr<ChatBackend> backend_;
    std::shared_ptr<ChatStore> store_;
    std::optional<QString> restoredName_;
    std::optional<QString> restoredDisplayName_;
    std::optional<QString> restoredDefaultPrompt_;
    std::optional<QString> settledFor_;
    std::optional<QString> resolvedDefaultPrompt_;
    std::optional<QString> resolvedDisplayName_;
};
