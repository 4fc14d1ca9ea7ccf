#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

// Fills a rounded box and strokes its border inside `box`: the stroke is centred half its width in,
// so the whole border stays within the widget. Leaves the painter's pen and brush set to them.
inline void paintFramedRect(QPainter &p, const QRectF &box, const QColor &fill, const QColor &border, qreal borderWidth,
                            qreal radius) {
    const qreal half = borderWidth / 2;
    p.setPen(QPen(border, borderWidth));
    p.setBrush(fill);
    p.drawRoundedRect(box.adjusted(half, half, -half, -half), radius, radius);
}
