#pragma once

// The dialogs of task creation that lie over the whole window: a dimmed layer and a centred box
// with a hairline border, at most a share of the window's height. Each ends once with a code (0:
// closed without an answer); a tap outside the box or Escape closes it.

#include "design/widgets/overlay_dialog.h"

OverlayDialog::Frame taskDialogFrame(int boxWidth, qreal maxHeightFraction = 0.9);
