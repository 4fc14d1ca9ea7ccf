#pragma once

// The frame of the small yes/no dialogs (confirm, remove a stock): a box up to 400 wide centred
// over the window; the buttons of their row are StyledButtons in ButtonStyles::yesNo. They answer
// yes, or no from their cancel button, Escape, a tap outside (where allowed), their owner going,
// or going unanswered.

#include "design/widgets/color_token.h"
#include "design/widgets/overlay_dialog.h"

namespace YesNo {
constexpr int kNo = 0, kYes = 1;
OverlayDialog::Frame frame(ColorToken dim, ColorToken boxFill, bool dismissible = true);
}  // namespace YesNo
