/*
 * Turns the chat page's inputs into what it shows, keeping no state of its own: the shown state,
 * the header's counts and chip, whether the mode tabs show, the agent fields handed to the input,
 * and the credit banner, gate and exhausted text. Agent names, display names and prompts are each
 * picked by a fixed precedence through one helper that skips absent and empty texts.
 */
#include "features/chat/chat_page_rules.h"

#include "data/config/agent_icons.h"

namespace chat_page_rules {

namespace {
bool chatPageRulesHasText(const std::optional<QString> &text) {
    return text && !text->isEmpty();
}
// Returns the first candidate holding a non-empty text, in the order given, else nullopt; an empty
// string never wins over a later filled one.
std::optional<QString> chatPageRulesFirstText(std::initializer_list<const std::optional<QString> *> candidates) {
    for (const std::optional<QString> *candidate : candidates) {
        if (chatPageRulesHasText(*candidate)) return *candidate;
    }
    return std::nullopt;
}
}  // namespace

// Loading outranks an error, and an error outranks the transcript: loading with a load error still
// gives loading.
PageState pageState(bool loadingHistory, bool hasLoadError, bool transcriptEmpty) {
    if (loadingHistory) return PageState::loading;
    if (hasLoadError) return PageState::error;
    return transcriptEmpty ? PageState::welcome : PageState::conversation;
}

HeaderCounts headerCounts(const QList<ChatMessage> &messages) {
    HeaderCounts counts;
    for (const ChatMessage &message : messages) {
        // Other roles count for neither; a streaming assistant placeholder is not an answer yet.
        // For example, user, finished assistant and streaming assistant give 1 question and 1
        // answer.
        if (message.role == QLatin1String("user"))
            ++counts.questions;
        else if (message.role == QLatin1String("assistant") && !message.streaming)
            ++counts.answers;
    }
    return counts;
}

QString countsText(const HeaderCounts &counts) {
    if (counts.questions + counts.answers == 0) return QString();
    return QStringLiteral("%1 条对话 · %2 条回复").arg(counts.questions).arg(counts.answers);
}

HeaderChip headerChip(ChatMode mode, const AgentNames &names) {
    const std::optional<QString> agent = chatPageRulesFirstText({&names.agentName, &names.restoredName});
    // Without an agent name the chip shows the mode's icon and label, gold only in agent mode.
    if (!agent) return {modeIcon(mode), chatModeLabel(mode), mode == ChatMode::agent};
    // Dereferencing is sound: the list ends with agentName and restoredName, one of which just
    // gave a non-empty agent.
    const QString label = *chatPageRulesFirstText({&names.agentDisplayName, &names.resolvedDisplayName,
                                                   &names.restoredDisplayName, &names.agentName, &names.restoredName});
    return {AgentIcons::getIcon(*agent, QString()), label, false};
}

bool showsModeTabs(PageState state, const std::optional<QString> &agentName) {
    return state == PageState::welcome && !chatPageRulesHasText(agentName);
}

int modeIcon(ChatMode mode) {
    return mode == ChatMode::agent ? 58364 : 57704;
}

QString modeDescription(ChatMode mode) {
    return mode == ChatMode::agent ? QStringLiteral("超能智能体，带规划与子智能体多步骤推理，适合复杂投研与长任务。")
                                   : QStringLiteral("专业大模型，调用 MCP 直接给出答案，适合快速咨询。");
}

InputAgent inputAgent(const AgentNames &names) {
    InputAgent agent;
    agent.name = chatPageRulesFirstText({&names.agentName, &names.restoredName});
    // The chosen name comes last, so the display name falls back to it when no display name is
    // known.
    agent.displayName = chatPageRulesFirstText(
        {&names.agentDisplayName, &names.resolvedDisplayName, &names.restoredDisplayName, &agent.name});
    agent.defaultPrompt =
        chatPageRulesFirstText({&names.agentDefaultPrompt, &names.resolvedDefaultPrompt, &names.restoredDefaultPrompt});
    return agent;
}

Banner creditBanner(const CreditBalanceStatus &status) {
    if (status.loading) return {};
    // An empty message counts as none, so the level's default text is shown instead.
    const std::optional<QString> message = chatPageRulesHasText(status.message) ? status.message : std::nullopt;
    if (status.status == QLatin1String("critical"))
        return {BannerLevel::critical, message.value_or(QStringLiteral("积分已耗尽，已暂停所有模型执行")), QString()};
    if (status.status == QLatin1String("warning"))
        return {BannerLevel::warning, message.value_or(QStringLiteral("积分余额不足，建议尽快充值")),
                QStringLiteral("可用: ") + QString::number(status.available, 'f', 1)};
    return {};
}

CreditGate creditGate(const CreditBalanceStatus &status) {
    // Unlike the banner, the gate keeps the message as given, an empty string when absent.
    return {status.status, status.message.value_or(QString())};
}

QString exhaustedText(const QString &message) {
    if (!message.isEmpty()) return message;
    return QStringLiteral("您的积分已耗尽，无法继续使用模型服务。\n请充值后重试。");
}

}  // namespace chat_page_rules
