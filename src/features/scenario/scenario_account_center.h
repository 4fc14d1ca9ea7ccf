#pragma once

// How the scenario tab opens the account centre for a recharge: the home shell's own page, on its
// first tab, closed again by its own close controls.

#include <QWidget>
#include <functional>

using AccountCenterOpener = std::function<void(QWidget *context)>;

void openScenarioAccountCenter(QWidget *context);
