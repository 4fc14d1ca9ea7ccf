#pragma once

#include "design/tokens/field_frame_style.h"

#include <QPainter>

// Draws the field frame over the whole of `box`; the boxes of the task form and the date boxes of
// the account centre paint theirs through here, so they keep one look.
inline void paintFieldFrame(QPainter &p, const QRectF &box, const FieldFrameStyle &style) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal half = style.borderWidth / 2;
    p.setPen(QPen(style.border, style.borderWidth));
    p.setBrush(style.fill);
    p.drawRoundedRect(box.adjusted(half, half, -half, -half), style.radius, style.radius);
    p.restore();
}
