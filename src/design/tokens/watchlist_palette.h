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
