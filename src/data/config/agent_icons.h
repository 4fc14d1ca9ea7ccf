#pragma once

// Icons for agents, as code points of the app's icon font (regular weight): the fixed icon of each
// built-in agent, else the first keyword group found in "<name> <description>", else a default.

#include <QString>

class AgentIcons {
public:
    AgentIcons() = delete;

    static constexpr int kDefaultIcon = 59042;

    static int getIcon(const QString &name, const QString &description);
};
