#pragma once

// Colours of the conversation history views (the desktop sidebar with its user menu, and the
// narrow history page), one small style per painted part, built for a brightness.

#include "design/theme/app_theme.h"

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

}  // namespace HistoryPalette
