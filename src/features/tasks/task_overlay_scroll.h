#pragma once

#include "design/widgets/slim_scroll_bar.h"

class QScrollArea;
class QWidget;

// The scroll area of a task overlay's body: frameless, transparent, vertical only, with the slim bar.
QScrollArea *taskOverlayScroll(QWidget *parent);

// The task lists' slim scroll bar: flush with the edge, rounder, one quiet colour.
inline constexpr SlimScrollBarLook kTaskScrollBar{
    .margins = {0, 0, 0, 0}, .radius = 4, .colours = &ScrollBarPalette::SlimBarStyle::quiet};
