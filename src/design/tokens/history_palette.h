#pragma once

// Colours of the conversation history views (the desktop sidebar with its user menu, and the
// narrow history page), one small style per painted part, built for a brightness.

#include "design/theme/app_theme.h"
#include "design/tokens/button_style.h"

#include <QColor>

namespace HistoryPalette {

// The three mode badges: a gradient from the top-left to the bottom-right, a soft shadow in the
// second colour, the white icon iconWidth wide from iconLeft and the letter from letterLeft to
// letterRight short of the end.
struct ModeTagStyle {
    QColor from, to, shadow, content;
    int width = 34, height = 18;
    qreal radius = 5, shadowDrop = 2, shadowBlur = 6;
    qreal iconLeft = 4, iconWidth = 12, iconSize = 11;
    qreal letterLeft = 16, letterRight = 3, letterSize = AppFonts::Size::caption;
    int letterWeight = AppFonts::kSemiBold;
};
ModeTagStyle agentDirectTag();
ModeTagStyle deepTag();
ModeTagStyle quickTag();

// The sidebar's frame, navigation entries and history header.
struct SidebarStyle {
    QColor fill, border;
    QColor selectedFill, accent;  // selected entry: soft fill, bar, icon and label
    QColor label, icon;           // unselected entry
    QColor headerText, headerIcon, newChatIcon;
    QColor emptyText;
    static SidebarStyle of(Brightness b);
};

// A navigation entry of the sidebar: the full row (plate inset from its edges, the accent bar at
// the plate's left, glyph and label) or, compact, the glyph alone on a square plate.
struct SidebarNavStyle {
    QColor selectedFill, accent;  // selected: the plate, the bar, glyph and label
    QColor label, icon;
    int rowHeight = 40, compactHeight = 44;
    qreal insetH = 8, insetV = 2, compactPlate = 36, radius = 8;
    qreal barWidth = 3, barHeight = 16;
    qreal iconSize = 18, compactIconSize = 20;
    int iconLeft = 14, iconBox = 20, labelGap = 10;
    qreal labelSize = AppFonts::Size::body;
    int labelWeight = AppFonts::kRegular, selectedWeight = AppFonts::kSemiBold;
    static SidebarNavStyle of(Brightness b);
};

// A history row of the sidebar, its hover buttons and its rename form. The row's plate lies
// boxInsetH and boxInsetV inside the row; its content starts contentLead into the plate, where the
// active row's bar stands barLeft in. The title (and the time line under it) ends paddingRight
// short of the plate, before the pin mark or, under the pointer, hoverGap before the buttons.
struct SidebarRowStyle {
    QColor activeFill, hoverFill, accent;
    QColor title, time;
    QColor button, buttonHover, deleteIcon, confirmIcon, cancelIcon;
    QColor endText;  // "没有更多了"
    qreal boxInsetH = 8, boxInsetV = 1, radius = 8;
    int contentLead = 12, paddingRight = 8, tagGap = 8, hoverGap = 4;
    qreal barLeft = 3, barWidth = 3, barHeight = 18;
    qreal pinSize = 12;
    int pinWidth = 14, pinGap = 6;
    int titleTop = 7, titleHeight = 20, timeTop = 27, timeHeight = 16;
    qreal titleSize = AppFonts::Size::compact, timeSize = AppFonts::Size::caption;
    int titleWeight = AppFonts::kRegular, activeTitleWeight = AppFonts::kSemiBold;
    qreal buttonIconSize = 15, buttonHoverInset = 2, buttonHoverRadius = 6;
    int loadingFooterHeight = 36, moreFooterHeight = 8, endFooterHeight = 32;
    static SidebarRowStyle of(Brightness b);
};

// The entries of the menu that opens from the user tile or the collapsed user icon.
struct UserMenuStyle {
    QColor itemText, itemIcon, itemHover, danger;
    static UserMenuStyle of(Brightness b);
};

// The user tile (the full row, or compact the badge alone): the round badge with the initial,
// the name after it, and while the menu is open a rounded plate under the full row.
struct UserTileStyle {
    QColor badgeFrom, badgeTo, badgeBorder, initial;
    QColor name, openFill;
    int width = 260, height = 52, compactWidth = 48, compactHeight = 46;
    qreal badgeSize = 28, compactBadgeSize = 30, badgeLeft = 18, badgeRise = 2, badgeBorderWidth = 1;
    qreal plateInsetH = 8, plateTop = 4, plateBottom = 8, plateRadius = 10;
    int nameGap = 10, nameRight = 18;
    qreal initialSize = AppFonts::Size::compact, nameSize = AppFonts::Size::compact;
    int initialWeight = AppFonts::kSemiBold;
    static UserTileStyle of(Brightness b);
};

// The user menu's card: its entries `padding` inside a rounded card with a hairline and a shadow;
// the divider above the logout entry lies dividerDrop below the last entry before it, inset from
// the card's sides, in a gap of dividerGap.
struct UserMenuCardStyle {
    QColor fill, border, divider, shadow;
    qreal radius = 12, borderWidth = 0.5, dividerInset = 12;
    int padding = 6, dividerDrop = 6, dividerGap = 13;
    qreal shadowDrop = 6, shadowBlur = 20;
    static UserMenuCardStyle of(Brightness b);
};

// A text field's box drawn behind a frameless line edit: fill and border, bolder and blue while
// focused; the outline drawn `inset` from the box's edges.
struct FieldBoxStyle {
    QColor fill, border, focusBorder;
    qreal radius = 10, borderWidth = 1, focusBorderWidth = 1.5, inset = 0.75;
    static FieldBoxStyle renameDialog(Brightness b);   // the history page's rename dialog
    static FieldBoxStyle sidebarRename(Brightness b);  // a sidebar row's rename form
};

// The history page's bottom sheet: rounded at the top only, a handle centred near its top edge.
struct ActionSheetStyle {
    QColor fill, handle;
    qreal radius = 20, handleWidth = 36, handleHeight = 4, handleTop = 10;
    static ActionSheetStyle of(Brightness b);
};

// The history page: header, search band, cards, empty state, action sheet.
struct HistoryPageStyle {
    QColor title, subtitle;
    QColor button, onButton;  // the blue buttons
    QColor band;              // the narrow header's band
    QColor searchFill, searchText, searchHint, searchIcon;
    QColor bandButtonFill, onBandButton;
    QColor emptyIcon, emptyTitle, emptyText;
    QColor sheetText, sheetIcon, accent, danger;
    static HistoryPageStyle of(Brightness b);
};

// A card of the history page: a rounded plate insetH and insetV inside its row (blue-edged while
// active, a soft shadow while pinned), the menu handle's three bars in the first handleWidth, the
// "继续对话" pill resumeRight short of the plate's end, and between them the mode tag, the title
// with the pin chip after it and the time line under them, ending textGap before the pill.
struct HistoryCardStyle {
    QColor fill, activeFill, activeBorder, pinnedShadow;
    QColor title, activeTitle, time, handle;
    QColor pinChipFill, pinChipText;
    QColor button, onButton;  // the "继续对话" pill
    QColor accent, endText;   // the footers
    int height = 72, heightNoTime = 56;
    qreal insetH = 16, insetV = 5, radius = 14, borderWidth = 1;
    qreal shadowDrop = 2, shadowBlur = 10;
    int handleWidth = 40;
    qreal barWidth = 14, barHeight = 2, barPitch = 5, barRadius = 1;
    int resumeHeight = 30, resumeRight = 12, resumePadding = 12, resumeIconWidth = 14, resumeIconGap = 4;
    qreal resumeIconSize = 14, resumeSize = AppFonts::Size::caption;
    int resumeWeight = AppFonts::kMedium;
    int textGap = 12, lineTop = 12, lineRise = 10, tagDrop = 1, tagGap = 8;
    int titleHeight = 20;
    qreal titleSize = AppFonts::Size::body;
    int titleWeight = AppFonts::kMedium, activeTitleWeight = AppFonts::kSemiBold;
    int chipPadding = 12, chipGap = 6, chipDrop = 1, chipHeight = 18;
    qreal chipRadius = 5, chipSize = AppFonts::Size::tiny;
    int chipWeight = AppFonts::kMedium;
    int timeTop = 26, timeHeight = 16;
    qreal timeSize = AppFonts::Size::caption;
    int loadingFooterHeight = 48, moreFooterHeight = 16, endFooterHeight = 44;
    static HistoryCardStyle of(Brightness b);
};

// An entry of the history page's action sheet, 52 high: glyph and label on a hover plate.
enum class SheetTone { plain, accent, danger };
ButtonStyle sheetEntry(const QString &glyph, SheetTone tone);
// A button of the rename dialog: "确定" in blue, "取消" on the hover fill under the pointer.
ButtonStyle dialogButton(bool primary);
// A rounded button of the history page, 38 high: an optional glyph and the label on a fill.
ButtonStyle pillButton(const QString &glyph, QColor HistoryPageStyle::*fill, QColor HistoryPageStyle::*content);
// An entry of the sidebar's user menu, 36 high: glyph, label and the hover fill under it.
ButtonStyle userMenuEntry(const QString &glyph, bool danger);

}  // namespace HistoryPalette
