/*
 * Builds the chat page's chrome styles for a brightness, mostly from theme and AppColors tokens.
 * It covers the header, its chip, the credit banner, the mode tabs, the loading and error states
 * and the snack bar. The four button presets store looks callbacks that call these same style
 * builders again at each paint, so their colours track the parts they sit in. Several builders
 * fill their structs by position, in the header's field order, so reordering a struct's colour
 * fields reassigns colours here.
 */
#include "design/tokens/chat_page_palette.h"

#include "design/tokens/app_colors.h"

namespace ChatPagePalette {

namespace {
bool chatPagePaletteDark(Brightness b) {
    return b == Brightness::dark;
}
}  // namespace

HeaderStyle header(Brightness b) {
    const AppTheme &theme = AppTheme::of(b);
    QColor fill = theme.surface;
    // A local copy: the theme's own surface colour is left untouched.
    fill.setAlphaF(0.9);
    return {.fill = fill,
            .shadow = themeColor(0x000000, chatPagePaletteDark(b) ? 20 : 4),
            .counts = AppColors::textTertiary(b)};
}

HeaderChipStyle headerChip(Brightness b) {
    return {.fill = AppTheme::of(b).surfaceContainerLow,
            .border = AppColors::borderSubtle(b),
            .text = AppColors::textSecondary(b),
            .icon = themeColor(0x2563EB)};
}

BannerStyle banner(Brightness b, bool critical) {
    // Positional, in the order fill, icon, text, extra, buttonFill, buttonText. In the light theme
    // one deep shade serves icon, text and extra. Dark uses separate tints for these and a
    // translucent fill. The button fill is the deep shade in both themes, with white text.
    if (critical) {
        const QColor deep = themeColor(0xB91C1C);
        return {chatPagePaletteDark(b) ? themeColor(0xEF4444, 14) : themeColor(0xFEF2F2),
                chatPagePaletteDark(b) ? themeColor(0xF87171) : deep,
                chatPagePaletteDark(b) ? themeColor(0xFCA5A5) : deep,
                chatPagePaletteDark(b) ? themeColor(0xFCA5A5) : deep,
                deep,
                themeColor(0xFFFFFF)};
    }
    const QColor deep = themeColor(0xC2410C);
    return {chatPagePaletteDark(b) ? themeColor(0xF97316, 14) : themeColor(0xFFF7ED),
            chatPagePaletteDark(b) ? themeColor(0xFB923C) : deep,
            chatPagePaletteDark(b) ? themeColor(0xFDBA74) : deep,
            chatPagePaletteDark(b) ? themeColor(0xFDBA74) : deep,
            deep,
            themeColor(0xFFFFFF)};
}

ModeTabsStyle modeTabs(Brightness b) {
    const AppTheme &theme = AppTheme::of(b);
    QColor border = theme.outline;
    border.setAlphaF(0.5);
    // Positional: dot, title and selected fill are all primary. Then come the selected content,
    // the idle border at half the outline's alpha, the idle content and the description.
    return {theme.primary,
            theme.primary,
            theme.primary,
            theme.onPrimary,
            border,
            AppColors::textSecondary(b),
            AppColors::textSecondary(b)};
}

StatusStyle status(Brightness b) {
    const AppTheme &theme = AppTheme::of(b);
    // Positional: spinner, loading text, error icon, error title, error text, then the retry
    // button's border, text and hover fill.
    return {theme.primary,
            AppColors::textTertiary(b),
            themeColor(0xEF4444),
            AppColors::textPrimary(b),
            AppColors::textTertiary(b),
            theme.outline,
            theme.primary,
            AppColors::primarySoftFill(b)};
}

// The brightness is ignored: the snack bar has the same fixed colours in both themes.
SnackBarStyle snackBar(Brightness) {
    return {themeColor(0x1E293B), themeColor(0xF59E0B), themeColor(0xFFFFFF), themeColor(0x3B82F6),
            themeColor(0x000000, 25)};
}

ButtonStyle bannerButton(bool critical) {
    ButtonStyle s;
    s.height = 30;
    s.paddingH = 14;
    s.radius = 6;
    s.fontSize = AppFonts::Size::compact;
    s.fontWeight = AppFonts::kMedium;
    s.sizing = ButtonSizing::fixed;
    // Only the flag is captured. The banner's colours are rebuilt for each paint's brightness, so
    // the button always matches its banner.
    s.looks = [critical](Brightness b) {
        const BannerStyle banner = ChatPagePalette::banner(b, critical);
        ButtonLooks looks;
        looks.normal = {banner.buttonFill, Qt::transparent, banner.buttonText, {}};
        // lighter(110) raises the fill's value by 10% under the pointer. A press starts from this
        // hover look and gets the pressed layer on top, because the fill is drawn.
        looks.hover = ButtonLook{banner.buttonFill.lighter(110), Qt::transparent, banner.buttonText, {}};
        return looks;
    };
    return s;
}

ButtonStyle modeTab(const QString &glyph) {
    ButtonStyle s;
    // Width and height are both set and sizing is pinned, so every tab is exactly 92 × 36 whatever
    // its label.
    s.width = 92;
    s.height = 36;
    // Half the 36 height, which makes the tab a pill.
    s.radius = 18;
    s.fontSize = AppTheme::bodyMedium.size;
    s.fontWeight = AppFonts::kSemiBold;
    s.glyph = glyph;
    s.iconSize = 16;
    s.iconGap = 6;
    s.sizing = ButtonSizing::pinned;
    s.looks = [](Brightness b) {
        const ModeTabsStyle tabs = modeTabs(b);
        ButtonLooks looks;
        looks.normal = {Qt::transparent, tabs.idleBorder, tabs.idleContent, {}};
        // Only normal and checked are given. Hover falls back to normal. The press starts from
        // normal and gets the pressed layer, since its idle border has alpha.
        looks.checked = ButtonLook{tabs.selectedFill, Qt::transparent, tabs.selectedContent, {}};
        return looks;
    };
    return s;
}

ButtonStyle retryButton(const QString &glyph) {
    ButtonStyle s;
    s.height = 36;
    s.paddingH = 16;
    s.radius = AppTheme::buttonRadius;
    s.fontSize = AppTheme::bodyMedium.size;
    s.fontWeight = AppFonts::kMedium;
    s.glyph = glyph;
    s.iconSize = 18;
    s.iconGap = 6;
    s.sizing = ButtonSizing::fixed;
    s.looks = [](Brightness b) {
        const StatusStyle st = status(b);
        ButtonLooks looks;
        looks.normal = {Qt::transparent, st.buttonBorder, st.buttonText, {}};
        // The border is the theme outline and the text is primary. Only the hover adds a fill, the
        // primary soft fill.
        looks.hover = ButtonLook{st.buttonHover, st.buttonBorder, st.buttonText, {}};
        return looks;
    };
    return s;
}

ButtonStyle snackBarAction() {
    ButtonStyle s;
    s.height = 32;
    s.paddingH = 8;
    s.fontSize = AppFonts::Size::body;
    s.fontWeight = AppFonts::kMedium;
    // Text only, with no fill or border, so a press dims the action colour instead of layering it.
    s.looks = [](Brightness b) {
        ButtonLooks looks;
        looks.normal.text = snackBar(b).action;
        return looks;
    };
    return s;
}

}  // namespace ChatPagePalette
