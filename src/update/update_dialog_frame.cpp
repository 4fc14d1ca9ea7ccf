#include "update/update_dialog_frame.h"

#include "design/theme/app_theme.h"
#include "design/tokens/update_palette.h"

// Over the window's theme as it opens: the dim is the window's; the box follows the theme.
OverlayDialog::Frame UpdateDialogs::frame(QWidget *window, int boxWidth, bool dismissible) {
    OverlayDialog::Frame f;
    f.dim = fixedColor(UpdatePalette::dialogOf(window).dim);
    f.width = boxWidth;
    f.sideMargin = kMargin;
    f.verticalMargin = kMargin;
    f.fixedWidth = true;
    f.boxFill = updateTone(&UpdatePalette::DialogStyle::boxFill);
    f.boxBorder = updateTone(&UpdatePalette::DialogStyle::boxBorder);
    f.borderWidth = 1;
    f.radius = kRadius;
    f.dimTap = dismissible ? OverlayDialog::DimTap::closes : OverlayDialog::DimTap::holds;
    return f;
}
