/*
 * Pure rules behind the scenario tab: the cache key, the orchestrator test and section split, grid
 * sizing, and the toast and credit dialog texts. The fixed order and display names come from
 * AgentConfig.
 */
#include "features/scenario/scenario_rules.h"

#include "data/config/agent_config.h"

namespace ScenarioRules {

QString cacheKey(const QString &userId) {
    // An empty id maps to "default", so every signed-out session shares one cache entry.
    return kCachePrefix + (userId.isEmpty() ? QStringLiteral("default") : userId);
}

bool isOrchestrator(const Agent &agent) {
    return AgentConfig::sortIndex(agent.name) == 0;
}

QString shownName(const Agent &agent) {
    return AgentConfig::displayName(agent.name, agent.displayName);
}

Sections sectionsOf(const QList<Agent> &agents) {
    Sections s;
    QList<Agent> others;
    for (const Agent &a : agents) {
        if (isOrchestrator(a)) {
            // Only the first orchestrator is kept for the card, but the count includes every one.
            // For example, two orchestrators give a count of 2 and a single card.
            if (!s.orchestrator) s.orchestrator = a;
            ++s.orchestratorCount;
        } else {
            others << a;
        }
    }
    s.research = AgentConfig::sort<Agent>(others, [](const Agent &a) { return a.name; });
    return s;
}

GridSpec gridFor(int windowWidth) {
    // Checked widest first: 950 gives 4 columns, 700 gives 3, 599 gives 1. Two columns never come
    // from the window alone.
    if (windowWidth >= kFourColumnWidth) return {4, 2.6};
    if (windowWidth >= kThreeColumnWidth) return {3, 2.0};
    return {1, 3.5};
}

GridSpec fitGrid(GridSpec byWindow, int viewWidth) {
    // Example: 4 columns by window and viewWidth 800 give 800 / (270 + 12) = 2, so the result is 2
    // columns at 2.6. The clamp to 1..byWindow.columns means this only ever lowers the column
    // count.
    const int fitting = qBound(1, viewWidth / (kMinCardWidth + kGridSpacing), qMax(1, byWindow.columns));
    if (fitting == byWindow.columns) return byWindow;
    if (fitting == 1) return {1, 3.5};
    if (fitting == 2) return {2, 2.6};
    return {3, 2.0};
}

QString selectedToast(const Agent &agent) {
    return QStringLiteral("已选择 ") + shownName(agent);
}

QString lowCreditText(const std::optional<QString> &message) {
    if (message && !message->isEmpty()) return *message;
    return QStringLiteral("您的积分余额较低，可能影响后续使用。\n建议充值后继续使用。");
}

QString exhaustedText(const std::optional<QString> &message) {
    if (message && !message->isEmpty()) return *message;
    return QStringLiteral("您的积分已耗尽，无法继续使用模型服务。\n请充值后重试。");
}

}  // namespace ScenarioRules
