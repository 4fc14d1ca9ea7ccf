#pragma once

// How the scenario tab opens the account centre for a recharge: on its first tab, as a full page
// over the whole window, closed again by its own close controls.

#include <QWidget>
#include <functional>

using AccountCenterOpener = std::function<void(QWidget *context)>;

// The account centre as a full page in a layer over `context`'s window; closing it removes the
// layer and shows the tab again. The layer goes with `context` too.
void openScenarioAccountCenter(QWidget *context);
