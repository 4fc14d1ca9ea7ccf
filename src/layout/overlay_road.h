#pragma once

// The one way to the home shell's overlay pages for the views inside the shell (its tabs, their
// dialogs and layers): each overlay stands once, with the work the user left in it (a recharge
// order waiting for its payment, a form being typed), so a view asks the shell to show that page
// rather than building one of its own.

#include "layout/overlay_table.h"

class QWidget;

namespace OverlayRoad {
// Shows the overlay of the shell that holds `context` (or of the shell in its window, for a
// layer over the window). False, and nothing shown, where no shell holds it.
bool open(QWidget *context, OverlayRequest request);
}  // namespace OverlayRoad
