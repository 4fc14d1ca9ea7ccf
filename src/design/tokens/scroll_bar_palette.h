#pragma once

// Colours of the slim scroll bar's handle, per theme brightness.

#include "design/theme/app_theme.h"

#include <QColor>

namespace ScrollBarPalette {

struct SlimBarStyle {
    QColor handle, handleHover;

    // A subtle border-coloured handle that darkens under the pointer (dialogs, panels, pages).
    static SlimBarStyle of(Brightness b);
    // One quiet text colour, hovered or not (the task lists).
    static SlimBarStyle quiet(Brightness b);
    // Translucent ink over whatever lies beneath (the stock cards).
    static SlimBarStyle ink(Brightness b);
};

}  // namespace ScrollBarPalette
