/*
 * Holds the built-in agents' fixed display order and a name-to-position lookup built once from it.
 */
#include "data/config/agent_config.h"

#include <QHash>

const QStringList &AgentConfig::orderedNames() {
    static const QStringList names{
        QStringLiteral("Investment-Research-Agent-Orchestrator"),
        QStringLiteral("Market-Sentiment-Capital-Flow-Analysis-Agent"),
        QStringLiteral("Fundamental-Equity-Research-Agent"),
        QStringLiteral("Technical-Analysis-Trading-Agent"),
        QStringLiteral("Industry-Industrial-Chain-Research-Agent"),
        QStringLiteral("Quantitative-Strategy-Research-Agent"),
        QStringLiteral("Multi-factor-Stock-Selection-Strategy-Agent"),
        QStringLiteral("Portfolio-Risk-Performance-Attribution-Agent"),
    };
    return names;
}

int AgentConfig::sortIndex(const QString &name) {
    // Built on the first call from orderedNames, so both always agree;
    // "Technical-Analysis-Trading-Agent" maps to 3.
    static const QHash<QString, int> sortIndexMap = [] {
        QHash<QString, int> map;
        const QStringList &names = orderedNames();
        for (int i = 0; i < names.size(); ++i) map.insert(names[i], i);
        return map;
    }();
    // Any other name, including one differing only in letter case, gives -1.
    return sortIndexMap.value(name, -1);
}
