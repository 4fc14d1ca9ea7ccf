/*
 * Builds the watchlist tab's style structs from a brightness, mostly by picking AppColors tokens
 * and, where the two themes differ, a pair of fixed hues chosen through watchlistPaletteDark.
 * CardStyle, HeaderStyle, StateStyle and DialogStyle are built independently of each other. The
 * two button builders rebuild HeaderStyle or DialogStyle inside their looks callbacks, so their
 * colours follow the brightness at the time the looks are asked for.
 */
#include "design/tokens/watchlist_palette.h"

#include "design/tokens/app_colors.h"

namespace WatchlistPalette {

namespace {
bool watchlistPaletteDark(Brightness b) {
    return b == Brightness::dark;
}
}  // namespace

CardStyle CardStyle::of(Brightness b) {
    CardStyle s;
    s.fill = AppColors::surface(b);
    s.hoverFill = watchlistPaletteDark(b) ? themeColor(0x263248) : themeColor(0xF8FAFF);
    s.border = AppColors::borderSubtle(b);
    s.accentBorder = watchlistPaletteDark(b) ? themeColor(0x3B82F6, 70) : themeColor(0x2563EB, 55);
    // The hover shadow is a one-entry list: neutral black on dark, a blue tint on light, both with
    // the same offset and size values.
    s.hoverShadow = watchlistPaletteDark(b) ? QList<BoxShadow>{{themeColor(0x000000, 45), QPointF(0, 6), 18, 0}}
                                            : QList<BoxShadow>{{themeColor(0x2563EB, 14), QPointF(0, 6), 18, 0}};
    s.name = AppColors::textPrimary(b);
    s.code = AppColors::textTertiary(b);
    s.industry = AppColors::textSecondary(b);
    s.icon = AppColors::textTertiary(b);
    s.pinActive = AppColors::brandBlue();
    s.badgeFill = watchlistPaletteDark(b) ? themeColor(0x2563EB, 30) : themeColor(0x2563EB, 12);
    s.badgeText = watchlistPaletteDark(b) ? themeColor(0x93C5FD) : AppColors::brandBlue();
    s.chatFill = watchlistPaletteDark(b) ? themeColor(0x2563EB, 18) : themeColor(0x2563EB, 8);
    s.chatHoverFill = watchlistPaletteDark(b) ? themeColor(0x2563EB, 30) : themeColor(0x2563EB, 16);
    s.chatText = watchlistPaletteDark(b) ? themeColor(0x93C5FD) : AppColors::brandBlue();
    return s;
}

HeaderStyle HeaderStyle::of(Brightness b) {
    HeaderStyle s;
    s.accentBar = AppColors::brandBlue();
    s.title = AppColors::textPrimary(b);
    s.subtitle = AppColors::textTertiary(b);
    s.bannerFrom = AppColors::brandBlue();
    s.bannerTo = themeColor(0x3B82F6);
    s.bannerButtonFill = themeColor(0xFFFFFF, 20);
    s.bannerButtonText = themeColor(0xFFFFFF);
    s.searchFill = AppColors::surface(b);
    s.searchBorder = AppColors::borderSubtle(b);
    s.searchFocusBorder = AppColors::brandBlue();
    s.searchIcon = AppColors::textTertiary(b);
    s.searchText = AppColors::textPrimary(b);
    s.searchHint = AppColors::textQuaternary(b);
    // Only the banner's search field changes fill with brightness; the banner gradient and its
    // button stay blue and white in both themes.
    s.bannerSearchFill = watchlistPaletteDark(b) ? themeColor(0x0F172A) : themeColor(0xFFFFFF);
    return s;
}

StateStyle StateStyle::of(Brightness b) {
    StateStyle s;
    s.icon = AppColors::textQuaternary(b);
    s.title = AppColors::textSecondary(b);
    s.text = AppColors::textTertiary(b);
    s.spinner = AppColors::brandBlue();
    return s;
}

DialogStyle DialogStyle::of(Brightness b) {
    DialogStyle s;
    s.dim = themeColor(0x000000, 54);
    s.boxFill = AppColors::surface(b);
    s.title = AppColors::textPrimary(b);
    s.titleIcon = AppColors::brandBlue();
    s.hint = AppColors::textTertiary(b);
    s.rowHover = AppColors::surfaceHover(b);
    s.divider = AppColors::borderSubtle(b);
    s.name = AppColors::textPrimary(b);
    s.code = AppColors::textTertiary(b);
    s.industry = AppColors::textTertiary(b);
    s.addText = watchlistPaletteDark(b) ? themeColor(0x60A5FA) : AppColors::brandBlue();
    s.addHoverFill = AppColors::primarySoftFill(b);
    s.addedText = AppColors::textQuaternary(b);
    s.addingText = AppColors::textTertiary(b);
    // These copies must come after the addText assignment; placed earlier they would copy the
    // still-default colour.
    s.moreText = s.addText;
    s.closeText = s.addText;
    s.closeHoverFill = AppColors::primarySoftFill(b);
    s.danger = AppColors::red();
    return s;
}

::ButtonStyle bannerButton(const QString &glyph) {
    ::ButtonStyle s;
    s.height = 40;
    s.paddingH = 14;
    s.radius = 10;
    s.fontSize = AppFonts::Size::body;
    s.fontWeight = AppFonts::kMedium;
    s.glyph = glyph;
    s.iconSize = 18;
    s.iconGap = 6;
    s.sizing = ButtonSizing::preferred;
    s.looks = [](Brightness b) {
        const HeaderStyle h = HeaderStyle::of(b);
        QColor thicker = h.bannerButtonFill;
        // The hover fill multiplies the normal fill's alpha by 1.6, capped at 1.0 because
        // setAlphaF takes only 0 to 1: alpha 0.5 becomes 0.8, and any alpha from 0.625 up ends at
        // 1.0.
        thicker.setAlphaF(qMin(1.0, thicker.alphaF() * 1.6));
        ButtonLooks looks;
        looks.normal = {h.bannerButtonFill, Qt::transparent, h.bannerButtonText, {}};
        looks.hover = ButtonLook{thicker, Qt::transparent, h.bannerButtonText, {}};
        return looks;
    };
    return s;
}

::ButtonStyle dialogCloseButton() {
    ::ButtonStyle s;
    s.height = 36;
    s.paddingH = 16;
    s.radius = 10;
    s.fontSize = AppFonts::Size::compact;
    s.fontWeight = AppFonts::kMedium;
    s.looks = [](Brightness b) {
        const DialogStyle d = DialogStyle::of(b);
        ButtonLooks looks;
        // Text only until the pointer enters; hover adds closeHoverFill, the same primarySoftFill
        // as the add button's hover.
        looks.normal = {Qt::transparent, Qt::transparent, d.closeText, {}};
        looks.hover = ButtonLook{d.closeHoverFill, Qt::transparent, d.closeText, {}};
        return looks;
    };
    return s;
}

}  // namespace WatchlistPalette
