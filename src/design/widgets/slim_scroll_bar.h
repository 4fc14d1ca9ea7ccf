#pragma once

// A slim scroll bar without arrows, in the colours of the area's theme, restyled whenever
// the theme's brightness changes.

#include "design/theme/app_theme.h"
#include "design/tokens/scroll_bar_palette.h"

#include <QMargins>
#include <QString>

class QAbstractScrollArea;

struct SlimScrollBarLook {
    int width = 8;
    QMargins margins{0, 4, 2, 4};  // around the groove, inside the bar's width
    int radius = 3;
    int minHandle = 32;
    ScrollBarPalette::SlimBarStyle (*colours)(Brightness) = &ScrollBarPalette::SlimBarStyle::of;
};

// The bar's style sheet for one brightness; a horizontal bar takes `width` as its height.
QString slimScrollBarSheet(const SlimScrollBarLook &look, Brightness brightness,
                           Qt::Orientation orientation = Qt::Vertical);

// Styles the area's vertical bar now and again on every change of brightness. A null area is ignored.
void useSlimScrollBar(QAbstractScrollArea *area, const SlimScrollBarLook &look = {});
