#pragma once

#include <QColor>

// The frame of a box that looks like an input field: a rounded hairline around a fill, the line
// lying inside the box. The palettes build one per box for its theme and state.
struct FieldFrameStyle {
    QColor fill, border;
    qreal radius = 10, borderWidth = 1;
};
