/*
 * Computes arc strokes from a spinner's size and builds the two shared spinner looks. The arc look
 * keeps the struct's phase, sweep and speed, while the ring look sets its own values and adds a
 * faint track.
 */
#include "design/tokens/spinner_style.h"

#include <QtGlobal>

ArcStroke ArcStroke::scaled(int size) {
    // A size of 40 gives a width of 4 and an inset of 3, so the stroke's outer edge sits one pixel
    // inside the widget.
    const qreal width = qMax(2.0, size / 10.0);
    return {width, width / 2 + 1};
}

ArcStroke ArcStroke::ring(qreal diameter) {
    const qreal width = qMax<qreal>(1.5, diameter / 9);
    return {width, width / 2};
}

ArcSpinnerStyle ArcSpinnerStyle::arc(int size, ColorToken colour, ArcStroke stroke) {
    ArcSpinnerStyle s;
    s.size = size;
    s.stroke = stroke;
    s.colour = std::move(colour);
    return s;
}

ArcSpinnerStyle ArcSpinnerStyle::ring(int size, ColorToken colour) {
    ArcSpinnerStyle s;
    s.size = size;
    s.stroke = ArcStroke::ring(size);
    s.phase = 90;
    s.sweep = -100;
    s.turnMs = 1000;
    s.track = [colour](const QWidget *w) {
        QColor c = colour(w);
        c.setAlphaF(c.alphaF() * 0.2);
        return c;
    };
    s.colour = std::move(colour);
    return s;
}
