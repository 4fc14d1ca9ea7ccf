#pragma once

// Colours of the conversation history views (the desktop sidebar with its user menu, and the
// narrow history page), one small style per painted part, built for a brightness.

#include "design/theme/app_theme.h"
#include "design/tokens/button_style.h"

#include <QColor>

namespace HistoryPalette {

// The three mode badges: a gradient from the top-left to the bottom-right, a soft shadow in the
// second colour, and the white icon and letter.
struct ModeTagStyle {
    QColor from, to, shadow, content;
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

// A history row of the sidebar, its hover buttons and its rename form.
struct SidebarRowStyle {
    QColor activeFill, hoverFill, accent;
    QColor title, time;
    QColor button, buttonHover, deleteIcon, confirmIcon, cancelIcon;
    QColor fieldFill, fieldBorder, fieldFocusBorder, fieldText;
    QColor endText;  // "没有更多了"
    static SidebarRowStyle of(Brightness b);
};

// The user tile, the collapsed user icon and the menu that opens from them.
struct UserMenuStyle {
    QColor badgeFrom, badgeTo, badgeBorder, initial;
    QColor name, openFill;
    QColor cardFill, cardBorder, shadow;
    QColor itemText, itemIcon, itemHover, danger, divider;
    static UserMenuStyle of(Brightness b);
};

// The history page: header, search band, cards, empty state, action sheet.
struct HistoryPageStyle {
    QColor title, subtitle;
    QColor button, onButton;  // the blue buttons
    QColor band;              // the narrow header's band
    QColor searchFill, searchText, searchHint, searchIcon;
    QColor bandButtonFill, onBandButton;
    QColor cardFill, activeFill, activeBorder, pinnedShadow;
    QColor cardTitle, activeTitle, time, handle;
    QColor pinChipFill, pinChipText;
    QColor emptyIcon, emptyTitle, emptyText, endText;
    QColor sheetFill, sheetHandle, sheetText, sheetIcon, accent, danger;
    static HistoryPageStyle of(Brightness b);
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
