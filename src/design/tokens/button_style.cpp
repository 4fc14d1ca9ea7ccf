/*
 * Derives a button's pressed look when none is given. The hover look, or else the normal one, is
 * the starting point. If it draws a box, the theme's pressed layer is composited onto its fill; if
 * not, its text, icon and trailing colours are faded. The two local helpers do the colour
 * arithmetic.
 */
#include "design/tokens/button_style.h"

#include "design/tokens/app_colors.h"

namespace {
// `top` laid over `bottom`, both possibly translucent (source-over).
QColor layered(const QColor &top, const QColor &bottom) {
    // Source-over alpha: a top at 0.2 over an opaque bottom gives 0.2 + 1 × 0.8 = 1.
    const qreal a = top.alphaF() + bottom.alphaF() * (1 - top.alphaF());
    // Both fully transparent: there is nothing to divide by.
    if (a <= 0) return Qt::transparent;
    const auto channel = [&](qreal t, qreal b) {
        return (t * top.alphaF() + b * bottom.alphaF() * (1 - top.alphaF())) / a;
    };
    return QColor::fromRgbF(float(channel(top.redF(), bottom.redF())), float(channel(top.greenF(), bottom.greenF())),
                            float(channel(top.blueF(), bottom.blueF())), float(a));
}

QColor dimmed(QColor c) {
    // Keeps 60% of the alpha: opaque becomes 0.6, and 0.5 becomes 0.3.
    if (c.isValid()) c.setAlphaF(c.alphaF() * 0.6f);
    return c;
}
}  // namespace

ButtonLook ButtonLooks::pressedLook(Brightness b) const {
    if (pressed) return *pressed;
    ButtonLook look = hover.value_or(normal);
    // A border alone counts as a box. The layer then goes over a transparent fill and shows as the
    // pressed layer itself.
    if (look.fill.alpha() > 0 || look.border.alpha() > 0) {
        look.fill = layered(AppColors::pressedLayer(b), look.fill);
    } else {
        // An invalid icon or trailing colour stays so: it takes the dimmed text's.
        look.text = dimmed(look.text);
        look.icon = dimmed(look.icon);
        look.trailing = dimmed(look.trailing);
    }
    return look;
}
