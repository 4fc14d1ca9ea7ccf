/*
 * Builds the colour sets for the shared widgets, one small style struct per widget, each from a
 * static of() factory. Only BrandLogoStyle (by its onDark flag), DocumentPageStyle and
 * InfoBoxStyle change their colours with the argument. DialogStyle, RiskNoticeStyle,
 * DangerButtonStyle and SnackBarStyle ignore their Brightness and return the same colours for both
 * themes. Fields that the factories do not set keep the defaults declared with the structs.
 */
#include "design/tokens/widget_palette.h"

#include "design/tokens/app_colors.h"

namespace WidgetPalette {

BrandLogoStyle BrandLogoStyle::of(bool onDark) {
    if (onDark) {
        return {.tileFill = themeColor(0xFFFFFF, 15),
                .tileBorder = themeColor(0xFFFFFF, 20),
                .tileShadow = themeColor(0x000000, 10),
                .name = themeColor(0xFFFFFF),
                .slogan = themeColor(0xFFFFFF, 80)};
    }
    // On a light ground, name and slogan stay default-constructed QColor values, which are invalid
    // (isValid() is false), unlike the explicit colours of the dark branch.
    return {.tileFill = themeColor(0x2563EB, 10),
            .tileBorder = themeColor(0x2563EB, 20),
            .tileShadow = themeColor(0x000000, 10),
            .name = QColor(),
            .slogan = QColor()};
}

DialogStyle DialogStyle::of(Brightness) {
    return {.scrim = themeColor(0x000000, 54), .shadow = themeColor(0x000000, 20)};
}

RiskNoticeStyle RiskNoticeStyle::of(Brightness) {
    return {.fill = themeColor(0xF59E0B, 10), .border = themeColor(0xF59E0B, 20)};
}

// Black at alpha 138 of 255, built directly rather than through themeColor.
QColor overlayDim() {
    return QColor(0, 0, 0, 138);
}

DangerButtonStyle DangerButtonStyle::of(Brightness) {
    return {.fill = AppColors::red(), .onFill = themeColor(0xFFFFFF), .text = AppColors::red()};
}

SnackBarStyle SnackBarStyle::of(Brightness) {
    return {.fill = themeColor(0x323232), .text = themeColor(0xFFFFFF)};
}

DocumentPageStyle DocumentPageStyle::of(Brightness brightness) {
    // Only the background depends on the brightness. The rule is the same translucent grey in both
    // themes.
    return {.background = brightness == Brightness::dark ? themeColor(0x1A1A1A) : themeColor(0xF8F9FA),
            .rule = QColor(128, 128, 128, 60)};
}

InfoBoxStyle InfoBoxStyle::of(Brightness brightness) {
    // Dark: a raised step of the theme's navy surfaces, not a neutral grey on them.
    return {.fill = brightness == Brightness::dark ? themeColor(0x263248) : themeColor(0xFFFFFF),
            .border = AppColors::borderSubtle(brightness),
            .link = AppColors::brandBlue(),
            .rule = QColor(128, 128, 128, 50)};
}

// Writes the alpha as an integer from 0 to 255, as Qt style sheets accept in rgba(). For example,
// QColor(128, 128, 128, 60) becomes "rgba(128,128,128,60)".
QString styleSheetColor(const QColor &color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

}  // namespace WidgetPalette
