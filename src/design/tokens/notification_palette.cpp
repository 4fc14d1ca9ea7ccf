/*
 * Builds the colours of the notice panel, the bell and the channel screens for a brightness. The
 * free functions return single tints, and each style's of() fills only its colour fields, so the
 * sizes keep the defaults declared in the header. Dark takes stronger alphas of the same hues than
 * light. The full colours come from the shared AppColors and AppTheme, so these styles follow any
 * change made there.
 */
#include "design/tokens/notification_palette.h"

#include "design/tokens/app_colors.h"

namespace NotificationPalette {

namespace {
// Only Brightness::dark counts as dark; any other value picks the light alpha.
bool notificationPaletteDark(Brightness b) {
    return b == Brightness::dark;
}
}  // namespace

QColor hoverFill(Brightness b) {
    // The second argument of themeColor is an alpha in percent: the header calls the dim layer,
    // built with 54, black at 54 %. The hover tint is 12 % in dark and 6 % in light.
    return themeColor(0x2563EB, notificationPaletteDark(b) ? 12 : 6);
}
QColor blueTint(Brightness b) {
    return themeColor(0x2563EB, notificationPaletteDark(b) ? 18 : 10);
}
QColor greenTint(Brightness b) {
    return themeColor(0x22C55E, notificationPaletteDark(b) ? 18 : 12);
}
QColor greenBorder(Brightness b) {
    return themeColor(0x22C55E, notificationPaletteDark(b) ? 55 : 45);
}
QColor dimLayer() {
    return themeColor(0x000000, 54);
}
QColor onAccent() {
    return themeColor(0xFFFFFF);
}

AccentButtonStyle AccentButtonStyle::of(Brightness b) {
    const AppTheme &theme = AppTheme::of(b);
    // Designated initializers must follow declaration order. Fields left out keep the header's
    // defaults.
    return {.disabledFill = theme.disabledButtonFill, .disabledText = theme.disabledButtonText, .onFill = onAccent()};
}

BellStyle BellStyle::of(Brightness b) {
    return {.glyph = AppColors::textSecondary(b),
            .hover = AppColors::surfaceHover(b),
            .badge = AppColors::red(),
            .badgeBorder = AppTheme::of(b).canvas,
            .figures = onAccent()};
}

NoticePanelStyle NoticePanelStyle::of(Brightness b) {
    return {.fill = AppColors::surface(b), .divider = AppColors::borderSubtle(b)};
}

NoticeCardStyle NoticeCardStyle::of(Brightness b) {
    return {.dot = AppColors::brandBlue(),
            .glyph = AppColors::brandBlue(),
            .failureGlyph = AppColors::amber(),
            .title = AppColors::textPrimary(b),
            .content = AppColors::textSecondary(b),
            .time = AppColors::textTertiary(b),
            .hover = hoverFill(b),
            .divider = AppColors::borderSubtle(b),
            .deleteGlyph = AppColors::textTertiary(b)};
}

}  // namespace NotificationPalette
