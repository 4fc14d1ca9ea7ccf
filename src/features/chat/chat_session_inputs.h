#pragma once

// What a chat session is given: the inputs the home shell hands the page, and its collaborators.

#include "features/chat/chat_backend.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The page's inputs, set by the home shell whenever it rebuilds the page.
struct ChatPageInputs {
    std::optional<QString> activeThreadId;  // none for a new chat
    std::optional<QString> agentName;
    std::optional<QString> agentDescription;
    std::optional<QString> agentDisplayName;
    std::optional<QString> agentDefaultPrompt;
    std::optional<QString> initialPrompt;
};

// The credit status as the send reads it: "critical" stops, "warning" shows a notice.
struct CreditGate {
    QString status = QStringLiteral("normal");
    QString message;  // empty when the status has none
};

struct ChatSessionDeps {
    std::shared_ptr<ChatBackend> backend;       // default: RestChatBackend on DioClient::instance()
    std::shared_ptr<ChatStore> store;           // default: the caches in the support directory
    std::shared_ptr<ChatTimers> timers;         // default: QTimer
    std::function<CreditGate()> creditStatus;   // default: always "normal"
    std::function<void()> fetchCreditAccount;   // refresh of the credit account
    std::function<void()> fetchCreditStatus;    // refresh of the credit status
    std::function<void(bool)> setModelRunning;  // the shared model-running flag
    bool followApplicationState = true;         // listen to the application's state changes
};
