/*
 * Builds the colour sets for the sign-in screens, window buttons, consent page and splash, and two
 * button styles. Most sets are fixed colours, and only a few fields change with brightness. Each
 * button style's looks is a lambda that rebuilds its colours from a brightness, so one style
 * serves both themes.
 */
#include "design/tokens/auth_palette.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_icons.h"

#include <QString>

namespace AuthPalette {

namespace {
bool authPaletteIsDark(Brightness brightness) {
    return brightness == Brightness::dark;
}

// Replaces the alpha rather than scaling it, and takes a percentage: atPercent(brand, 8) gives an
// alpha of about 0.08 × 255 ≈ 20, whatever the colour's alpha was before.
QColor atPercent(QColor color, int percent) {
    color.setAlphaF(percent / 100.0);
    return color;
}
}  // namespace

// Unlike atPercent, this takes alpha on the 0–255 scale and replaces the old value.
QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

QString css(const QColor &color) {
    // Alpha is written as the 0–255 integer, not as a 0–1 fraction, e.g. QColor(239,68,68,26)
    // gives "rgba(239,68,68,26)".
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

WindowButtonStyle WindowButtonStyle::of(Brightness brightness) {
    // The hover is about 10 % white in dark and 5 % black in light (alpha 26 and 13 of 255); the
    // close button's hover colours ignore the brightness.
    return {.hover = authPaletteIsDark(brightness) ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 13),
            .closeHover = themeColor(0xE81123),
            .closeHoverIcon = themeColor(0xFFFFFF)};
}

LoginStyle LoginStyle::of(Brightness brightness) {
    // Only the background gradient and the two glows depend on brightness, and the glows are
    // stronger in dark (alpha 40 and 32 against 30 and 26).
    const bool dark = authPaletteIsDark(brightness);
    return {.backgroundStart = dark ? themeColor(0x0F172A) : themeColor(0xF0F6FF),
            .backgroundEnd = dark ? themeColor(0x152037) : themeColor(0xF8FAFC),
            .glowBlue = QColor(59, 130, 246, dark ? 40 : 30),
            .glowSky = QColor(56, 189, 248, dark ? 32 : 26),
            .accent = themeColor(0x3B82F6),
            .errorFill = QColor(239, 68, 68, 26),
            .errorBorder = QColor(239, 68, 68, 51),
            .error = AppColors::red(),
            .successFill = AppColors::green(),
            .onSuccess = themeColor(0xFFFFFF),
            .wechat = themeColor(0x07C160),
            .wechatTile = QColor(7, 193, 96, 26),
            .link = AppColors::brandBlue(),
            .success = AppColors::green()};
}

// Ignores the brightness: every consent colour is fixed, and the greys are translucent mid-grey.
ConsentStyle ConsentStyle::of(Brightness) {
    return {.buttonFill = AppColors::brandBlue(),
            .onButton = themeColor(0xFFFFFF),
            .buttonBorder = QColor(128, 128, 128, 90),
            .icon = AppColors::brandBlue(),
            .rule = QColor(128, 128, 128, 50),
            .summaryFill = QColor(37, 99, 235, 10),
            .summaryBorder = QColor(128, 128, 128, 50),
            .link = AppColors::brandBlue()};
}

CaptchaBoxStyle CaptchaBoxStyle::of(Brightness brightness) {
    // Fill and content come from the shared tokens, so the box follows the theme's surfaces.
    return {.fill = AppColors::surfaceHover(brightness), .content = AppColors::textTertiary(brightness)};
}

WeChatDialogStyle WeChatDialogStyle::of(Brightness) {
    // The wash fades from the brand colour at 8 % to 2 %, alpha about 20 and 5.
    const QColor brand = themeColor(0x07C160);
    return {.shadow = QColor(0, 0, 0, 40),
            .rule = QColor(128, 128, 128, 60),
            .brand = brand,
            .washTop = atPercent(brand, 8),
            .washBottom = atPercent(brand, 2)};
}

WeChatHeaderTileStyle WeChatHeaderTileStyle::of(Brightness brightness) {
    // Reuses the dialog's brand colour, so the tile and the dialog stay in step; the fill is that
    // colour at 12 %.
    const QColor brand = WeChatDialogStyle::of(brightness).brand;
    return {.fill = atPercent(brand, 12), .glyph = brand};
}

SplashStyle SplashStyle::of(Brightness) {
    // The same in both themes; the backdrop has four stops and ends on the brand cyan.
    return {
        .content = themeColor(0xFFFFFF),
        .line = themeColor(0x60A5FA),
        .glowLight = themeColor(0x60A5FA),
        .glowDeep = AppColors::brandBlue(),
        .backdropStops = {themeColor(0x3B82F6), themeColor(0x60A5FA), themeColor(0x38BDF8), AppColors::brandCyan()}};
}

::ButtonStyle consentLinkRow(const QString &glyph) {
    ::ButtonStyle s;
    // A left-aligned, underlined row sized to its content, with a leading glyph and a chevron at
    // its end.
    s.height = 36;
    s.fontSize = AppFonts::Size::compact;
    s.fontWeight = AppFonts::kMedium;
    s.underline = true;
    s.glyph = glyph;
    s.trailingGlyph = AppIcons::named(0xe5cc);  // chevron_right
    s.iconSize = 18;
    s.iconGap = 8;
    s.align = Qt::AlignLeft;
    s.sizing = ButtonSizing::preferred;
    // Only the normal look is set, built from transparent, the consent link colour and the
    // tertiary text colour, and it is rebuilt each time the looks are asked for a brightness.
    s.looks = [](Brightness b) {
        const QColor link = ConsentStyle::of(b).link;
        ButtonLooks looks;
        looks.normal = {Qt::transparent, Qt::transparent, link, link, AppColors::textTertiary(b)};
        return looks;
    };
    return s;
}

::ButtonStyle windowButton(const QString &glyph, int iconSize, bool isClose) {
    ::ButtonStyle s;
    // A pinned 46 × 48 box whose size does not follow its content.
    s.width = 46;
    s.height = 48;
    s.glyph = glyph;
    s.iconSize = iconSize;
    s.sizing = ButtonSizing::pinned;
    s.focus = Qt::NoFocus;  // as the title bar's: the window's own, no Tab stops
    // isClose is captured by value, so each button keeps its own choice: on hover the close button
    // turns to the close colour with a white icon, and the others get the brightness's translucent
    // hover with primary text.
    s.looks = [isClose](Brightness b) {
        const WindowButtonStyle style = WindowButtonStyle::of(b);
        ButtonLooks looks;
        looks.normal.text = AppColors::textPrimary(b);
        looks.hover = ButtonLook{.fill = isClose ? style.closeHover : style.hover,
                                 .text = isClose ? style.closeHoverIcon : AppColors::textPrimary(b)};
        return looks;
    };
    return s;
}

}  // namespace AuthPalette
