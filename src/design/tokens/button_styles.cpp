/*
 * Builds the shared button presets. Each sets sizes, padding, radius and font, and stores a looks
 * callback. That callback turns its Tone functions into colours for the brightness it is given at
 * paint time. passwordEye refines the glyph preset; the others start from a default ButtonStyle.
 */
#include "design/tokens/button_styles.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/settings_icons.h"

namespace ButtonStyles {

ButtonStyle glyph(const QString &glyph, int size, Tone color) {
    ButtonStyle s;
    s.glyph = glyph;
    s.iconSize = size;
    s.sizing = ButtonSizing::pinned;
    // Only the normal look is set. Hover therefore falls back to it, and since no fill or border
    // is drawn, a press dims the glyph.
    s.looks = [color = std::move(color)](Brightness b) {
        ButtonLooks looks;
        looks.normal.text = color(b);
        return looks;
    };
    return s;
}

ButtonStyle passwordEye() {
    ButtonStyle s = glyph(SettingsIcons::glyph(SettingsIcons::kVisibilityOff), 18,
                          [](Brightness b) { return AppColors::textTertiary(b); });
    s.checkedGlyph = SettingsIcons::glyph(SettingsIcons::kVisibility);
    // Overrides the hint to 22 square around the 18 px glyph, keeping the preset's pinned sizing.
    s.width = s.height = 22;
    // With Qt::NoFocus the button takes keyboard focus neither by tab nor by click.
    s.focus = Qt::NoFocus;
    return s;
}

ButtonStyle outlinedFooter(Tone text, Tone outline) {
    ButtonStyle s;
    s.paddingH = 16;
    s.paddingV = 12;
    s.radius = AppRadius::control;
    s.fontSize = AppTheme::bodyMedium.size;
    s.fontWeight = AppFonts::kMedium;
    s.sizing = ButtonSizing::expanding;
    s.looks = [text = std::move(text), outline = std::move(outline)](Brightness b) {
        ButtonLooks looks;
        // Brace order is fill, border, text, icon. The icon is left invalid, so it takes the text
        // colour.
        looks.normal = {Qt::transparent, outline(b), text(b), {}};
        looks.hover = ButtonLook{AppColors::surfaceHover(b), outline(b), text(b), {}};
        return looks;
    };
    return s;
}

ButtonStyle yesNo(qreal fontSize, int fontWeight, Tone text, Tone fill) {
    ButtonStyle s;
    s.height = 36;
    s.paddingH = 16;
    s.radius = AppRadius::control;
    s.fontSize = fontSize;
    s.fontWeight = fontWeight;
    s.looks = [text = std::move(text), fill = std::move(fill)](Brightness b) {
        ButtonLooks looks;
        // An empty Tone tests false, and the button then sits on transparent, with the light fill
        // only under the pointer. With a fill given, hover looks the same as normal and only the
        // press layer differs.
        looks.normal = {fill ? fill(b) : QColor(Qt::transparent), Qt::transparent, text(b), {}};
        looks.hover = ButtonLook{fill ? fill(b) : AppColors::surfaceHover(b), Qt::transparent, text(b), {}};
        return looks;
    };
    return s;
}

}  // namespace ButtonStyles
