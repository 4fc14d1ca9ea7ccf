#pragma once

#include "design/tokens/field_frame_style.h"
#include "design/widgets/framed_rect.h"

#include <QPainter>

// Draws the field frame over the whole of `box`; the boxes of the task form and the date boxes of
// the account centre paint theirs through here, so they keep one look.
inline void paintFieldFrame(QPainter &p, const QRectF &box, const FieldFrameStyle &style) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintFramedRect(p, box, style.fill, style.border, style.borderWidth, style.radius);
    p.restore();
}
