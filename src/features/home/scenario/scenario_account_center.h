#pragma once

// How the scenario tab opens the account centre for a recharge: on its first tab, over the whole
// window, closed again by its own close action.

#include <QWidget>
#include <functional>

using AccountCenterOpener = std::function<void(QWidget *context)>;

// A stand-in until the account centre is wired in: a full-window layer with the account centre's
// frame and tabs; closing it removes the layer.
void openAccountCenterPlaceholder(QWidget *context);
