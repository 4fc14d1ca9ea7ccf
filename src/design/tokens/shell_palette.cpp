/*
 * Builds one style struct per home-shell widget from a brightness. It mixes fixed colours,
 * branched on the private dark test, with shared AppColors and AppTheme tokens. Several builders
 * derive from others instead of repeating colours: the bell from AppBarStyle and BadgeStyle, the
 * window buttons from TitleBarStyle, the account header from the app bar's strip, the avatar
 * letter from the header, and the spinner from the account card. Changing a source style therefore
 * moves its dependants too. Builders whose brightness parameter is unnamed return the same colours
 * in both themes.
 */
#include "design/tokens/shell_palette.h"

#include "design/tokens/app_colors.h"

namespace ShellPalette {

namespace {
bool shellPaletteIsDark(Brightness brightness) {
    return brightness == Brightness::dark;
}
}  // namespace

FrameBackground FrameBackground::of(Brightness brightness) {
    // The two themes differ only in the gradient's two stops.
    if (shellPaletteIsDark(brightness)) return {.top = themeColor(0x152037), .bottom = themeColor(0x0F172A)};
    return {.top = themeColor(0xF8F9FC), .bottom = themeColor(0xF5F7FA)};
}

AppBarStyle AppBarStyle::of(Brightness brightness) {
    const bool dark = shellPaletteIsDark(brightness);
    // In light, the bar fill and the strip's top are the same brand blue, and in dark they are one
    // fixed colour, so the bar and the strip meet in one colour in either theme.
    return {.fill = dark ? themeColor(0x1E3A5F) : AppColors::brandBlue(),
            .stripTop = dark ? themeColor(0x1E3A5F) : AppColors::brandBlue(),
            .stripBottom = dark ? themeColor(0x1A3352) : themeColor(0x1D4ED8),
            .content = themeColor(0xFFFFFF),
            .contentMuted = themeColor(0xFFFFFF, 70),
            .logoFallback = themeColor(0xFFFFFF, 20)};
}

NavItemStyle NavItemStyle::of(Brightness brightness) {
    return {.selected = AppColors::brandBlue(), .unselected = AppColors::textTertiary(brightness)};
}

// The brightness is ignored, so the badge is red with white text in both themes.
BadgeStyle BadgeStyle::of(Brightness) {
    return {.fill = AppColors::red(), .text = themeColor(0xFFFFFF)};
}

NotificationBellStyle NotificationBellStyle::of(Brightness brightness) {
    const BadgeStyle badge = BadgeStyle::of(brightness);
    // The bell takes the app bar's content colour, so it follows whatever is drawn on that bar.
    return {.bell = AppBarStyle::of(brightness).content, .badgeFill = badge.fill, .badgeText = badge.text};
}

QColor panelBackdrop(bool narrow) {
    // An alpha of 77 out of 255 dims the narrow frame by about 30 %, while the desktop gets a
    // fully transparent backdrop.
    return narrow ? QColor(0, 0, 0, 77) : QColor(Qt::transparent);
}

CollapseToggleStyle CollapseToggleStyle::of(Brightness brightness) {
    const AppTheme &theme = AppTheme::of(brightness);
    QColor border = theme.outlineVariant;
    // Halves whatever alpha the theme's outline has: an opaque outline at 1.0 becomes 0.5, and one
    // at 0.4 becomes 0.2.
    border.setAlphaF(border.alphaF() * 0.5);
    // The shadow's alpha is 38 of 255 in dark, about 15 %, and 15 of 255 in light, about 6 %.
    return {.shadow = QColor(0, 0, 0, shellPaletteIsDark(brightness) ? 38 : 15),
            .fill = theme.surfaceContainerHigh,
            .hoverFill = theme.surfaceContainerHighest,
            .border = border,
            .chevron = AppColors::textSecondary(brightness)};
}

TitleBarStyle TitleBarStyle::of(Brightness brightness) {
    const bool dark = shellPaletteIsDark(brightness);
    // Dark: the theme's navy surface and its high step as the rule, like the sidebar beside it.
    return {.fill = dark ? themeColor(0x1E293B) : themeColor(0xFFFFFF),
            .bottomBorder = dark ? themeColor(0x334155) : themeColor(0xE0E0E0),
            .buttonHover = dark ? themeColor(0xFFFFFF, 10) : themeColor(0x000000, 5),
            .closeHover = themeColor(0xE81123),
            .closeHoverIcon = themeColor(0xFFFFFF)};
}

WindowButtonStyle WindowButtonStyle::of(Brightness brightness) {
    // Hover and close colours are read from the title bar, so the window buttons always match the
    // bar they sit in.
    const TitleBarStyle bar = TitleBarStyle::of(brightness);
    return {.icon = AppColors::textPrimary(brightness),
            .hover = bar.buttonHover,
            .closeHover = bar.closeHover,
            .closeHoverIcon = bar.closeHoverIcon};
}

AccountHeaderStyle AccountHeaderStyle::of(Brightness brightness) {
    const AppBarStyle bar = AppBarStyle::of(brightness);
    // The header's gradient reuses the app bar's strip stops, so both follow one pair of colours
    // per theme.
    return {.gradientStart = bar.stripTop,
            .gradientEnd = bar.stripBottom,
            .content = themeColor(0xFFFFFF),
            .contentMuted = themeColor(0xFFFFFF, 80),
            .pillFill = themeColor(0xFFFFFF, 20)};
}

AccountAvatarStyle AccountAvatarStyle::of(Brightness brightness) {
    return {.ring = themeColor(0xFFFFFF, 40),
            .fill = themeColor(0xFFFFFF, 20),
            .letter = AccountHeaderStyle::of(brightness).content};
}

AccountSpinnerStyle AccountSpinnerStyle::of(Brightness brightness) {
    // The spinner's arc takes the card's accent, so it changes whenever AccountCardStyle does.
    return {.arc = AccountCardStyle::of(brightness).accent};
}

// The colours are the same in both themes: accent and frozen text are shared tokens, and the two
// pill fills are fixed translucent colours.
AccountCardStyle AccountCardStyle::of(Brightness) {
    return {.accent = AppColors::brandBlue(),
            .balancePillFill = themeColor(0x2563EB, 12),
            .onAccent = themeColor(0xFFFFFF),
            .frozenPillFill = themeColor(0xF59E0B, 15),
            .frozen = AppColors::amber()};
}

// The shortcut tiles take no brightness, and each is a fixed two-stop gradient with a white glyph.
ShortcutTileStyle ShortcutTileStyle::recharge() {
    return {.from = themeColor(0x22C55E), .to = themeColor(0x16A34A), .glyph = themeColor(0xFFFFFF)};
}
ShortcutTileStyle ShortcutTileStyle::coupons() {
    return {.from = themeColor(0xF59E0B), .to = themeColor(0xD97706), .glyph = themeColor(0xFFFFFF)};
}
ShortcutTileStyle ShortcutTileStyle::bills() {
    return {.from = themeColor(0x8B5CF6), .to = themeColor(0x7C3AED), .glyph = themeColor(0xFFFFFF)};
}
ShortcutTileStyle ShortcutTileStyle::mcp() {
    return {.from = themeColor(0x3B82F6), .to = themeColor(0x1D4ED8), .glyph = themeColor(0xFFFFFF)};
}

MenuIconStyle MenuIconStyle::of(Brightness) {
    return {.theme = themeColor(0x64748B),
            .privacy = AppColors::brandBlue(),
            .channels = themeColor(0x0EA5E9),
            .clearCache = AppColors::red(),
            .glyph = themeColor(0xFFFFFF)};
}

AccountMenuRowStyle AccountMenuRowStyle::of(Brightness brightness) {
    // The row's glyph reuses the icon tiles' glyph colour, and the shared hover token serves as
    // the pressed fill.
    return {.glyph = MenuIconStyle::of(brightness).glyph,
            .label = AppColors::textPrimary(brightness),
            .pressedFill = AppColors::surfaceHover(brightness),
            .chevron = AppColors::textTertiary(brightness)};
}

ThemeSwitchStyle ThemeSwitchStyle::of(Brightness brightness) {
    return {.track = shellPaletteIsDark(brightness) ? themeColor(0xFFFFFF, 10) : themeColor(0xF1F5F9),
            .knob = themeColor(0xFFFFFF),
            .knobShadow = QColor(0, 0, 0, 20),
            .selectedText = AppColors::brandBlue(),
            .text = AppColors::textTertiary(brightness)};
}

// Takes no brightness: one grey at alpha 40 of 255 serves both themes.
QColor menuSeparator() {
    return QColor(128, 128, 128, 40);
}

ToastStyle ToastStyle::of(Brightness brightness) {
    const AppTheme &theme = AppTheme::of(brightness);
    // The info kind follows the theme's primary and draws in onPrimary. Success and error use the
    // shared green and red with white drawn on them.
    return {.successFill = AppColors::green(),
            .errorFill = AppColors::red(),
            .infoFill = theme.primary,
            .onFill = themeColor(0xFFFFFF),
            .onInfo = theme.onPrimary,
            .shadow = themeColor(0x000000, 20)};
}

ButtonStyle accountPill(const QString &glyph, QColor fill, QColor ink) {
    ButtonStyle s;
    s.height = 28;
    s.paddingH = 12;
    s.radius = -1;
    s.fontSize = AppFonts::Size::caption;
    s.fontWeight = AppFonts::kMedium;
    s.glyph = glyph;
    s.iconSize = 12;
    s.iconGap = 4;
    s.align = Qt::AlignLeft;
    // Qt::NoFocus keeps the pill from taking keyboard focus.
    s.focus = Qt::NoFocus;
    // Captures fill and ink by value and ignores the brightness, so the pill keeps the caller's
    // colours in both themes.
    s.looks = [fill, ink](Brightness) {
        ButtonLooks looks;
        looks.normal = {.fill = fill, .text = ink};
        return looks;
    };
    return s;
}

}  // namespace ShellPalette
