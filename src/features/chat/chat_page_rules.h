#pragma once

// What the chat page shows for a state of its session, as pure functions: which state is shown,
// the header's counts and chip, the mode tabs, the agent fields handed to the input, and the
// credit banner and gate read from the credit status.

#include "data/models/chat_message.h"
#include "features/chat/chat_mode.h"
#include "features/chat/chat_session.h"
#include "features/credit/credit_providers.h"

#include <QList>
#include <QString>
#include <optional>

namespace chat_page_rules {

enum class PageState { loading, error, welcome, conversation };
PageState pageState(bool loadingHistory, bool hasLoadError, bool transcriptEmpty);

// Users' bubbles, and answers that are not streaming.
struct HeaderCounts {
    int questions = 0;
    int answers = 0;
    bool operator==(const HeaderCounts &) const = default;
};
HeaderCounts headerCounts(const QList<ChatMessage> &messages);
// "<U> 条对话 · <A> 条回复"; empty when both are 0.
QString countsText(const HeaderCounts &counts);

// The agents the page knows of: its inputs' and the one a restore found. Empty texts count as none.
struct AgentNames {
    std::optional<QString> agentName, agentDisplayName, agentDefaultPrompt;
    std::optional<QString> restoredName, restoredDisplayName, restoredDefaultPrompt;
    std::optional<QString> resolvedDefaultPrompt;
    std::optional<QString> resolvedDisplayName;  // of agentName, from the cached agent list
};

struct HeaderChip {
    int codePoint = 0;
    QString label;
    bool gold = false;  // the deep mode's gold icon; else the default blue
    bool operator==(const HeaderChip &) const = default;
};
HeaderChip headerChip(ChatMode mode, const AgentNames &names);

// The mode tabs show in the welcome state of a chat opened without an agent.
bool showsModeTabs(PageState state, const std::optional<QString> &agentName);
int modeIcon(ChatMode mode);
QString modeDescription(ChatMode mode);

// What the input is given of the agent.
struct InputAgent {
    std::optional<QString> name, displayName, defaultPrompt;
    bool operator==(const InputAgent &) const = default;
};
InputAgent inputAgent(const AgentNames &names);

enum class BannerLevel { none, critical, warning };
struct Banner {
    BannerLevel level = BannerLevel::none;
    QString text;
    QString available;  // "可用: 3.5" for a warning; empty otherwise
    bool operator==(const Banner &) const = default;
};
Banner creditBanner(const CreditBalanceStatus &status);

// The send's gate: the status and its message.
CreditGate creditGate(const CreditBalanceStatus &status);
// The credit-exhausted dialog's text: the message, else the two default lines.
QString exhaustedText(const QString &message);

inline const QString kLoading = QStringLiteral("加载中...");
inline const QString kLoadFailed = QStringLiteral("加载失败");
inline const QString kRetry = QStringLiteral("重试");
inline const QString kRecharge = QStringLiteral("去充值");
inline const QString kChooseMode = QStringLiteral("请选择对话类型：");

}  // namespace chat_page_rules
