#include "design/widgets/yes_no_button.h"

OverlayDialog::Frame YesNo::frame(ColorToken dim, ColorToken boxFill, bool dismissible) {
    OverlayDialog::Frame f;
    f.dim = std::move(dim);
    f.width = 400;
    f.sideMargin = 24;
    f.fixedWidth = true;
    f.boxFill = std::move(boxFill);
    f.radius = 14;
    f.dimTap = dismissible ? OverlayDialog::DimTap::closes : OverlayDialog::DimTap::holds;
    // Escape is the "no" button whether or not a tap outside may close it.
    f.none = kNo;
    return f;
}
