#pragma once

// The colours of the watchlist tab, its cards and its two dialogs, one style struct per painted
// widget, built for a brightness.

#include "design/theme/app_theme.h"
#include "design/tokens/app_elevation.h"
#include "design/tokens/button_style.h"

#include <QColor>
#include <QList>

class QWidget;

namespace WatchlistPalette {

// A stock card of the grid.
struct CardStyle {
    QColor fill, hoverFill;
    QColor border, accentBorder;  // the accent border of a pinned or hovered card
    QList<BoxShadow> hoverShadow;
    QColor name, code, industry;
    QColor icon, pinActive;
    QColor badgeFill, badgeText;
    QColor chatFill, chatHoverFill, chatText;
    // Cards stand gap apart; their content lies padding inside the card. The pin and remove
    // targets (control square) close the first line, the remove one removeShift past the padding;
    // the pinned badge, the name and the code precede them textGap apart; the industry line lies
    // industryGap under the first, and the chat button chatBottom above the card's bottom.
    int gap = 12;
    qreal padding = 14, radius = 12, borderWidth = 1, pinnedBorderWidth = 1.5;
    qreal control = 24, removeShift = 4, textGap = 6;
    qreal badgePadding = 10, badgeHeight = 18, badgeRadius = 4;
    qreal industryGap = 6, industryHeight = 18;
    qreal chatHeight = 30, chatBottom = 12, chatRadius = 8;
    qreal chatIconWidth = 16, chatIconGap = 6, chatIconSize = 15, chatTextSlack = 2;
    qreal pinIconSize = 17, removeIconSize = 18, outlineWidth = 1.3;
    qreal nameSize = AppFonts::Size::emphasis, codeSize = AppFonts::Size::caption;
    qreal badgeSize = AppFonts::Size::tiny, industrySize = AppFonts::Size::caption;
    qreal chatSize = AppFonts::Size::compact;
    int nameWeight = AppFonts::kSemiBold, badgeWeight = AppFonts::kSemiBold, chatWeight = AppFonts::kMedium;

    static CardStyle of(Brightness b);
};

// The headers (the desktop one's accent bar, the compact one's rounded banner) and the search
// fields, whose border thickens while focused.
struct HeaderStyle {
    QColor accentBar, title, subtitle;
    QColor bannerFrom, bannerTo;  // the compact header's blue banner
    QColor bannerButtonFill, bannerButtonText;
    QColor searchFill, searchBorder, searchFocusBorder, searchIcon, searchText, searchHint;
    QColor bannerSearchFill;  // the search field on the banner
    int accentBarWidth = 4, accentBarHeight = 22;
    qreal accentBarRadius = 2, bannerRadius = 14;
    int searchHeight = 40;
    qreal searchRadius = 10, searchBorderWidth = 1, searchFocusBorderWidth = 1.5;

    static HeaderStyle of(Brightness b);
};

// Empty, no-result and loading states.
struct StateStyle {
    QColor icon, title, text, spinner;

    static StateStyle of(Brightness b);
};

// The add-stock dialog and its result rows.
struct DialogStyle {
    QColor dim;  // the layer behind the dialog
    QColor boxFill, title, titleIcon, hint;
    QColor rowHover, divider;
    QColor name, code, industry;
    QColor addText, addHoverFill, addedText, addingText, moreText;
    QColor closeText, closeHoverFill;
    QColor danger;  // the removal dialog's trash icon and its confirm button
    // A result row: its hover plate rowInsetV inside the row, the name over the code and the
    // industry (industryGap after the code) from rowPadding in, ending textGap before the add
    // button, which stands buttonRight short of the row's end; the "加载更多" row's button centred.
    int rowHeight = 60, moreRowHeight = 52;
    qreal rowInsetV = 2, rowRadius = 8, buttonRadius = 8;
    int rowPadding = 12, textGap = 8, nameTop = 9, nameHeight = 22, codeTop = 32, codeHeight = 18, codeSlack = 2;
    int industryGap = 10;
    int buttonRight = 8, buttonWidth = 72, buttonHeight = 30, moreWidth = 120, moreHeight = 32;
    qreal nameSize = AppFonts::Size::body, codeSize = AppFonts::Size::caption, industrySize = AppFonts::Size::caption;
    qreal buttonSize = AppFonts::Size::compact;
    int nameWeight = AppFonts::kMedium, buttonWeight = AppFonts::kMedium;

    static DialogStyle of(Brightness b);
};

inline CardStyle cardOf(const QWidget *w) {
    return CardStyle::of(AppTheme::brightnessOf(w));
}
inline HeaderStyle headerOf(const QWidget *w) {
    return HeaderStyle::of(AppTheme::brightnessOf(w));
}
inline StateStyle stateOf(const QWidget *w) {
    return StateStyle::of(AppTheme::brightnessOf(w));
}
inline DialogStyle dialogOf(const QWidget *w) {
    return DialogStyle::of(AppTheme::brightnessOf(w));
}

// "添加自选" on the compact header's banner, 40 high: `glyph` and the label on a translucent fill
// that thickens under the pointer.
::ButtonStyle bannerButton(const QString &glyph);
// "关闭" of the add-stock dialog: a text button in the accent colour, lit under the pointer.
::ButtonStyle dialogCloseButton();

}  // namespace WatchlistPalette
