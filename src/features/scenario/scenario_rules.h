#pragma once

// The rules of the scenario tab without widgets: the cache key, the two sections of the catalogue,
// the grid by the window's width, and the texts of the toast and the credit dialogs.

#include "data/models/agent_models.h"

#include <QList>
#include <QString>
#include <optional>

namespace ScenarioRules {

inline const QString kCachePrefix = QStringLiteral("cache_agents_");
inline constexpr int kDesktopHeaderWidth = 1000;  // the window's width for the wide header
inline constexpr int kFourColumnWidth = 900;
inline constexpr int kThreeColumnWidth = 600;
inline constexpr int kGridSpacing = 12;
inline constexpr int kPageMargin = 32;
inline constexpr int kSectionGap = 24;

// "cache_agents_" + the signed-in user's id, "default" when there is none.
QString cacheKey(const QString &userId);

// The orchestrator is the agent first in the fixed order.
bool isOrchestrator(const Agent &agent);
// The display name when it is not empty, else the name.
QString shownName(const Agent &agent);

struct Sections {
    int orchestratorCount = 0;
    std::optional<Agent> orchestrator;  // the first one listed
    QList<Agent> research;              // every other agent: fixed order first, then the others as listed
};
Sections sectionsOf(const QList<Agent> &agents);

// Columns and the cards' width-to-height ratio for a window width.
struct GridSpec {
    int columns = 1;
    double aspect = 3.5;
    bool operator==(const GridSpec &) const = default;
};
GridSpec gridFor(int windowWidth);

// The narrowest card that still shows a long agent name beside its tile and chat button.
inline constexpr int kMinCardWidth = 270;
// The window's grid, with fewer columns when its cards would be narrower than kMinCardWidth in a
// grid `viewWidth` wide; the cards' ratio follows the columns: 2.0 for 3, 2.6 for 2, 3.5 for 1.
GridSpec fitGrid(GridSpec byWindow, int viewWidth);

// The toast after a choice.
QString selectedToast(const Agent &agent);
// The dialogs' texts: the status's message, else a fixed text.
QString lowCreditText(const std::optional<QString> &message);
QString exhaustedText(const std::optional<QString> &message);

}  // namespace ScenarioRules
