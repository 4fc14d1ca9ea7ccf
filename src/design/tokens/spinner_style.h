#pragma once

// What a turning arc draws: its size, stroke, sweep, speed and colours. The shared looks are built
// here; a screen with a look of its own builds it beside its palette.

#include "design/widgets/color_token.h"

struct ArcStroke {
    qreal width = 2.5;
    qreal inset = 3;  // from the widget's edge to the middle of the stroke
    // A stroke that grows with the spinner: a tenth of its size, at least 2.
    static ArcStroke scaled(int size);
    // The ring's stroke: a ninth of its diameter, at least 1.5, lying just inside the box.
    static ArcStroke ring(qreal diameter);
};

struct ArcSpinnerStyle {
    int size = 24;  // the widget's fixed size and size hint
    ArcStroke stroke;
    // Degrees, anticlockwise from three o'clock: where the arc starts at rest and how far it runs
    // (a negative sweep runs clockwise). A turn moves the start clockwise.
    qreal phase = 0, sweep = 270;
    int turnMs = 900;  // one full turn
    ColorToken colour;
    ColorToken track;  // the whole circle under the arc; empty: none

    // A three-quarter arc, for loading states.
    static ArcSpinnerStyle arc(int size, ColorToken colour, ArcStroke stroke = {});
    // A short arc from twelve o'clock over a faint track of its own colour, once a second.
    static ArcSpinnerStyle ring(int size, ColorToken colour);
};
