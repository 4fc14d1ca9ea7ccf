#pragma once

// The button looks the design widgets share; features build theirs in their palette files.

#include "design/tokens/button_style.h"

#include <QColor>
#include <functional>

namespace ButtonStyles {

using Tone = std::function<QColor(Brightness)>;
inline Tone toneOf(QColor (*token)(Brightness)) {
    return token;
}

// A glyph of the icon font alone, `size` square: no padding, no frame.
ButtonStyle glyph(const QString &glyph, int size, Tone color);
// The eye of a password field, 22 square: crossed out, open while checked.
ButtonStyle passwordEye();
// A full-width text button with an outline (the dialog footers), filled under the pointer.
ButtonStyle outlinedFooter(Tone text, Tone outline);
// A button of a yes/no box's row, 36 high: on `fill` when given, else on a light fill under the pointer.
ButtonStyle yesNo(qreal fontSize, int fontWeight, Tone text, Tone fill = {});

}  // namespace ButtonStyles
