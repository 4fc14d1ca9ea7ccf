#pragma once

#include "design/tokens/update_palette.h"
#include "design/widgets/color_token.h"
#include "design/widgets/overlay_dialog.h"
#include "design/widgets/styled_button.h"

#include <QWidget>

// The frame the update prompts share: a dimmed layer over the whole window with a rounded box in
// its middle, as wide as asked and as high as its content (at most the window's height less a
// margin). A click outside the box dismisses the prompt when it allows it; Escape is its cancel.
namespace UpdateDialogs {
constexpr int kRadius = 14, kPadding = 24, kMargin = 24;
OverlayDialog::Frame frame(QWidget *window, int boxWidth, bool dismissible);
}  // namespace UpdateDialogs

// A colour of the update palette, read at paint time.
inline ColorToken updateTone(QColor UpdatePalette::DialogStyle::*member) {
    return [member](const QWidget *w) { return UpdatePalette::dialogOf(w).*member; };
}
