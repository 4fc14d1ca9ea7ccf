/*
 * Gives colours and button styles for a brightness to the chat history sidebar and its rows, the
 * history page and its action sheet, the user menu and tile, and the rename fields. Mode tags come
 * from one helper that turns two colours into a gradient tag. SidebarNavStyle copies its colours
 * from SidebarStyle. The sheetEntry, dialogButton, pillButton and userMenuEntry factories fix the
 * geometry and return a looks lambda that reads HistoryPageStyle or UserMenuStyle at paint time. A
 * look that is not set (disabled, and hover in some buttons) stays default-constructed.
 */
#include "design/tokens/history_palette.h"

#include "design/tokens/app_colors.h"

namespace HistoryPalette {

namespace {
bool historyPaletteDark(Brightness b) {
    return b == Brightness::dark;
}
// The braces fill ModeTagStyle's members in declaration order: the gradient from `from` to `to`,
// then `to` in translucent form, then white. Reordering those members would silently shuffle these
// colours.
ModeTagStyle historyPaletteTag(quint32 from, quint32 to) {
    return {themeColor(from), themeColor(to), themeColor(to, 35), themeColor(0xFFFFFF)};
}
}  // namespace

ModeTagStyle agentDirectTag() {
    return historyPaletteTag(0xF59E0B, 0xF97316);
}
ModeTagStyle deepTag() {
    return historyPaletteTag(0x2563EB, 0x1D4ED8);
}
ModeTagStyle quickTag() {
    return historyPaletteTag(0x00B5D8, 0x0088A8);
}

SidebarStyle SidebarStyle::of(Brightness b) {
    const AppTheme &theme = AppTheme::of(b);
    // The theme outline is copied and its alpha overwritten with 0.15 on dark or 0.20 on light,
    // whatever alpha the outline had before.
    QColor border = theme.outline;
    border.setAlphaF(historyPaletteDark(b) ? 0.15 : 0.20);
    return {.fill = theme.surfaceContainerLow,
            .border = border,
            .selectedFill = AppColors::primarySoftFill(b),
            .accent = AppColors::brandBlue(),
            .label = AppColors::textSecondary(b),
            .icon = AppColors::textTertiary(b),
            .headerText = AppColors::textSecondary(b),
            .headerIcon = AppColors::textTertiary(b),
            .newChatIcon = AppColors::textSecondary(b),
            .emptyText = AppColors::textTertiary(b)};
}

SidebarNavStyle SidebarNavStyle::of(Brightness b) {
    // Built from SidebarStyle, so the navigation items cannot drift from the sidebar's selection
    // colours.
    const SidebarStyle sidebar = SidebarStyle::of(b);
    return {
        .selectedFill = sidebar.selectedFill, .accent = sidebar.accent, .label = sidebar.label, .icon = sidebar.icon};
}

SidebarRowStyle SidebarRowStyle::of(Brightness b) {
    // Delete and cancel icons share the red, and confirm is green.
    return {.activeFill = AppColors::surfaceElevated(b),
            .hoverFill = AppColors::primarySoftFill(b),
            .accent = AppColors::brandBlue(),
            .title = AppColors::textSecondary(b),
            .time = AppColors::textTertiary(b),
            .button = AppColors::textTertiary(b),
            .buttonHover = AppColors::surfaceHover(b),
            .deleteIcon = AppColors::red(),
            .confirmIcon = AppColors::green(),
            .cancelIcon = AppColors::red(),
            .endText = AppColors::textQuaternary(b)};
}

UserMenuStyle UserMenuStyle::of(Brightness b) {
    return {.itemText = AppColors::textPrimary(b),
            .itemIcon = AppColors::textSecondary(b),
            .itemHover = AppColors::surfaceHover(b),
            .danger = AppColors::red()};
}

UserTileStyle UserTileStyle::of(Brightness b) {
    // The badge fades from translucent brand blue into the elevated surface, more strongly on dark
    // (30 against 18).
    return {.badgeFrom = themeColor(0x2563EB, historyPaletteDark(b) ? 30 : 18),
            .badgeTo = AppColors::surfaceElevated(b),
            .badgeBorder = AppColors::borderSubtle(b),
            .initial = AppColors::brandBlue(),
            .name = AppColors::textSecondary(b),
            .openFill = AppColors::surfaceElevated(b)};
}

UserMenuCardStyle UserMenuCardStyle::of(Brightness b) {
    // The card's shadow is heavier on the dark canvas (40 against 14).
    return {.fill = AppTheme::of(b).surfaceContainerHighest,
            .border = AppColors::borderSubtle(b),
            .divider = AppColors::borderSubtle(b),
            .shadow = themeColor(0x000000, historyPaletteDark(b) ? 40 : 14)};
}

FieldBoxStyle FieldBoxStyle::renameDialog(Brightness b) {
    return {
        .fill = AppTheme::of(b).inputFill, .border = AppColors::borderSubtle(b), .focusBorder = AppColors::brandBlue()};
}

// Unlike renameDialog, which keeps FieldBoxStyle's default geometry, the inline sidebar field
// overrides the radius with 6 and the inset with 0.5.
FieldBoxStyle FieldBoxStyle::sidebarRename(Brightness b) {
    return {.fill = AppTheme::of(b).inputFill,
            .border = AppColors::borderSubtle(b),
            .focusBorder = AppColors::brandBlue(),
            .radius = 6,
            .inset = 0.5};
}

ActionSheetStyle ActionSheetStyle::of(Brightness b) {
    return {.fill = AppTheme::of(b).surfaceContainerHigh, .handle = AppColors::textQuaternary(b)};
}

HistoryPageStyle HistoryPageStyle::of(Brightness b) {
    // The band and the search fill switch colour with the theme, while the band button is
    // translucent white in both.
    return {.title = AppColors::textPrimary(b),
            .subtitle = AppColors::textTertiary(b),
            .button = AppColors::brandBlue(),
            .onButton = AppColors::onPrimaryFill(b),
            .band = historyPaletteDark(b) ? themeColor(0x1A3352) : themeColor(0x1D4ED8),
            .searchFill = historyPaletteDark(b) ? themeColor(0x0F172A) : themeColor(0xFFFFFF),
            .searchText = AppColors::textPrimary(b),
            .searchHint = AppColors::textTertiary(b),
            .searchIcon = AppColors::textTertiary(b),
            .bandButtonFill = themeColor(0xFFFFFF, 20),
            .onBandButton = themeColor(0xFFFFFF),
            .emptyIcon = AppColors::textQuaternary(b),
            .emptyTitle = AppColors::textSecondary(b),
            .emptyText = AppColors::textTertiary(b),
            .sheetText = AppColors::textPrimary(b),
            .sheetIcon = AppColors::textSecondary(b),
            .accent = AppColors::brandBlue(),
            .danger = AppColors::red()};
}

HistoryCardStyle HistoryCardStyle::of(Brightness b) {
    // The active fill and the pin chip use fixed translucent brand tints in both themes; only the
    // pinned shadow grows on dark.
    return {.fill = AppTheme::of(b).surfaceContainerHigh,
            .activeFill = themeColor(0x2563EB, 10),
            .activeBorder = AppColors::brandBlue(),
            .pinnedShadow = themeColor(0x2563EB, historyPaletteDark(b) ? 30 : 18),
            .title = AppColors::textPrimary(b),
            .activeTitle = AppColors::brandBlue(),
            .time = AppColors::textTertiary(b),
            .handle = AppColors::textTertiary(b),
            .pinChipFill = themeColor(0x2563EB, 12),
            .pinChipText = AppColors::brandBlue(),
            .button = AppColors::brandBlue(),
            .onButton = AppColors::onPrimaryFill(b),
            .accent = AppColors::brandBlue(),
            .endText = AppColors::textQuaternary(b)};
}

ButtonStyle sheetEntry(const QString &glyph, SheetTone tone) {
    ButtonStyle s;
    s.height = 52;
    s.paddingH = 26;  // the glyph centred 36 px in, the label from 64 px
    s.radius = 10;
    s.fillInset = {8, 2, 8, 2};
    s.fontSize = AppFonts::Size::emphasis;
    s.glyph = glyph;
    s.iconSize = 20;
    // With paddingH 26, iconSize 20 and iconGap 18, the label starts at 26 + 20 + 18 = 64.
    // Changing any of the three moves the label off that column.
    s.iconGap = 18;
    s.align = Qt::AlignLeft;
    s.sizing = ButtonSizing::preferred;
    s.focus = Qt::NoFocus;
    // The tone picks the colours: danger makes text and icon red, accent changes only the icon,
    // and any other tone uses the sheet text and icon. The normal look has no fill until hover.
    s.looks = [tone](Brightness b) {
        const HistoryPageStyle style = HistoryPageStyle::of(b);
        const QColor text = tone == SheetTone::danger ? style.danger : style.sheetText;
        const QColor icon = tone == SheetTone::danger   ? style.danger
                            : tone == SheetTone::accent ? style.accent
                                                        : style.sheetIcon;
        ButtonLooks looks;
        looks.normal = {.text = text, .icon = icon};
        looks.hover = ButtonLook{.fill = AppColors::surfaceHover(b), .text = text, .icon = icon};
        return looks;
    };
    return s;
}

// Unlike the other factories, this one leaves focus, glyph and sizing at ButtonStyle's defaults.
ButtonStyle dialogButton(bool primary) {
    ButtonStyle s;
    s.height = 36;
    s.paddingH = 18;
    s.radius = 10;
    s.fontSize = AppFonts::Size::compact;
    s.fontWeight = primary ? AppFonts::kSemiBold : AppFonts::kMedium;
    s.looks = [primary](Brightness b) {
        const HistoryPageStyle style = HistoryPageStyle::of(b);
        ButtonLooks looks;
        // The primary button gets only a filled normal look with no hover change. The secondary
        // one has no fill until the pointer is over it.
        if (primary) {
            looks.normal = {.fill = style.button, .text = style.onButton};
        } else {
            looks.normal = {.text = AppColors::textSecondary(b)};
            looks.hover = ButtonLook{.fill = AppColors::surfaceHover(b), .text = AppColors::textSecondary(b)};
        }
        return looks;
    };
    return s;
}

// The member pointers let a caller choose which HistoryPageStyle colours serve as the fill and the
// content. Passing &HistoryPageStyle::bandButtonFill and &HistoryPageStyle::onBandButton, for
// example, gives the translucent band button; they are looked up afresh for each brightness.
ButtonStyle pillButton(const QString &glyph, QColor HistoryPageStyle::*fill, QColor HistoryPageStyle::*content) {
    ButtonStyle s;
    s.height = 38;
    s.paddingH = 20;
    s.radius = 10;
    s.fontSize = AppFonts::Size::body;
    s.fontWeight = AppFonts::kMedium;
    s.glyph = glyph;
    s.iconSize = 18;
    s.iconGap = 6;
    s.focus = Qt::NoFocus;
    s.looks = [fill, content](Brightness b) {
        const HistoryPageStyle style = HistoryPageStyle::of(b);
        ButtonLooks looks;
        // Only a normal look is set, with the content colour going to the text alone; hover and
        // the icon colour stay default.
        looks.normal = {.fill = style.*fill, .text = style.*content};
        return looks;
    };
    return s;
}

ButtonStyle userMenuEntry(const QString &glyph, bool danger) {
    ButtonStyle s;
    s.height = 36;
    s.paddingH = 12;  // the glyph from 12 px, the label from 40 px
    s.radius = 8;
    s.fontSize = AppFonts::Size::compact;
    s.glyph = glyph;
    s.iconSize = 16;
    // With paddingH 12, iconSize 16 and iconGap 12, the label lands at 12 + 16 + 12 = 40.
    s.iconGap = 12;
    s.align = Qt::AlignLeft;
    s.sizing = ButtonSizing::preferred;
    s.focus = Qt::NoFocus;
    s.looks = [danger](Brightness b) {
        const UserMenuStyle style = UserMenuStyle::of(b);
        // Danger entries turn both the text and the icon red; hover keeps them and adds only the
        // item hover fill.
        const QColor text = danger ? style.danger : style.itemText;
        const QColor icon = danger ? style.danger : style.itemIcon;
        ButtonLooks looks;
        looks.normal = {.text = text, .icon = icon};
        looks.hover = ButtonLook{.fill = style.itemHover, .text = text, .icon = icon};
        return looks;
    };
    return s;
}

}  // namespace HistoryPalette
