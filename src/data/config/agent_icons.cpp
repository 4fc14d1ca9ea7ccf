/*
 * Picks an icon code for an agent: a built-in name gets the icon at its position in the fixed
 * order, any other agent the icon of the first keyword table entry found in its lowercased name
 * and description, and kDefaultIcon when nothing matches.
 */
#include "data/config/agent_icons.h"

#include "data/config/agent_config.h"

#include <QStringList>
#include <array>

namespace {

// The icon of each built-in agent, in the fixed order of AgentConfig.
constexpr std::array<int, 8> kBuiltInIcons{60248, 57344, 57686, 60076, 57602, 58680, 58492, 59216};

// One table row: any of these keywords selects the icon.
struct KeywordEntry {
    QStringList keywords;
    int icon;
};

// Table order matters: the first entry with a keyword contained in the text wins.
const QList<KeywordEntry> &keywordEntries() {
    // Keywords match as substrings, so a custom agent called "quant risk desk" gets the
    // quantitative entry, which comes before risk; the short "ai" also matches inside words such
    // as "maintain".
    static const QList<KeywordEntry> entries{
        {{QStringLiteral("orchestrat"), QStringLiteral("调度"), QStringLiteral("中枢"), QStringLiteral("编排")}, 60248},
        {{QStringLiteral("sentiment"), QStringLiteral("情绪"), QStringLiteral("pulse")}, 57344},
        {{QStringLiteral("capital"), QStringLiteral("flow"), QStringLiteral("资金"), QStringLiteral("资金面"),
          QStringLiteral("流水")},
         60058},
        {{QStringLiteral("fundamental"), QStringLiteral("基本面")}, 57686},
        {{QStringLiteral("technical"), QStringLiteral("技术面"), QStringLiteral("技术分析")}, 60076},
        {{QStringLiteral("trading"), QStringLiteral("交易")}, 58542},
        {{QStringLiteral("industry"), QStringLiteral("industrial"), QStringLiteral("行业"), QStringLiteral("产业"),
          QStringLiteral("产业链")},
         57602},
        {{QStringLiteral("quantitative"), QStringLiteral("quant"), QStringLiteral("量化")}, 58680},
        {{QStringLiteral("factor"), QStringLiteral("因子"), QStringLiteral("多因子")}, 58142},
        {{QStringLiteral("selection"), QStringLiteral("选股"), QStringLiteral("筛选")}, 58492},
        {{QStringLiteral("portfolio"), QStringLiteral("组合"), QStringLiteral("持仓")}, 59216},
        {{QStringLiteral("risk"), QStringLiteral("风险")}, 58380},
        {{QStringLiteral("attribution"), QStringLiteral("归因")}, 58920},
        {{QStringLiteral("strategy"), QStringLiteral("策略")}, 57814},
        {{QStringLiteral("research"), QStringLiteral("研究"), QStringLiteral("投研")}, 57574},
        {{QStringLiteral("analysis"), QStringLiteral("分析")}, 57680},
        {{QStringLiteral("stock"), QStringLiteral("股票"), QStringLiteral("权益"), QStringLiteral("equity")}, 58702},
        {{QStringLiteral("market"), QStringLiteral("市场")}, 58480},
        {{QStringLiteral("data"), QStringLiteral("数据")}, 57822},
        {{QStringLiteral("report"), QStringLiteral("报告")}, 57914},
        {{QStringLiteral("monitor"), QStringLiteral("监控")}, 57888},
        {{QStringLiteral("ai"), QStringLiteral("智能"), QStringLiteral("agent"), QStringLiteral("助手")}, 59214},
    };
    return entries;
}

}  // namespace

int AgentIcons::getIcon(const QString &name, const QString &description) {
    const int index = AgentConfig::sortIndex(name);
    // sortIndex returns 0 to 7 for the eight built-in names, matching the eight icons.
    if (index >= 0) return kBuiltInIcons[size_t(index)];
    // The space keeps a keyword from being formed across the end of the name and the start of the
    // description.
    const QString text = name.toLower() + QLatin1Char(' ') + description.toLower();
    for (const KeywordEntry &entry : keywordEntries()) {
        for (const QString &keyword : entry.keywords) {
            // Both sides are lowercased; the Chinese keywords are unchanged by this.
            if (text.contains(keyword.toLower())) return entry.icon;
        }
    }
    // Also reached for an empty name and description.
    return kDefaultIcon;
}
