#pragma once

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"

#include <QColor>

// Colours of the notice panel, the bell and the channel screens that the shared tokens do not
// hold: tints laid under status boxes and icons, the hover fill of a notice and the dim layer of
// the binding dialogs. The full colours (brand blue, green, red, amber) are the shared ones.
namespace NotificationPalette {

QColor hoverFill(Brightness b);    // light brand blue under a hovered notice
QColor blueTint(Brightness b);     // icon ground of a provider that is not bound, tip boxes
QColor greenTint(Brightness b);    // "已连接" pill, bound provider icon ground, bound-address box
QColor greenBorder(Brightness b);  // border of a bound provider card and of the bound-address box
QColor dimLayer();                 // black at 54 %, under the binding dialogs and the channel card
QColor onAccent();                 // white text and figures on red, green and blue fills

// The accent button of the notice panel and the channel screens: filled, outlined or plain text
// in the caller's accent, lighter or tinted under the pointer; a glyph or a busy ring before the
// text. The accent's own alpha is scaled by the factors below.
struct AccentButtonStyle {
    QColor disabledFill, disabledText, onFill;
    int height = 36, paddingH = 14, gap = 6;
    qreal radius = 10, glyphSize = 16, borderWidth = 1, ringInset = 1.5;
    int hoverLighter = 108;  // the filled look under the pointer, in QColor::lighter's percent
    qreal borderAlpha = 0.55, disabledBorderAlpha = 0.3, hoverAlpha = 0.08, disabledAlpha = 0.5;
    qreal textSize = AppFonts::Size::compact;
    int textWeight = AppFonts::kMedium;
    static AccentButtonStyle of(Brightness b);
};

// The bell of the title bar: its glyph in a rounded area lit under the pointer, and the red badge
// over its top right corner, at least `badgeMin` wide, `badgeInset` inside the corner.
struct BellStyle {
    QColor glyph, hover, badge, badgeBorder, figures;
    int size = 36, badgeMin = 16, badgeTextRoom = 8, badgeInset = 1;
    qreal radius = 10, iconSize = 20, badgeBorderWidth = 1.5;
    qreal badgeTextSize = AppFonts::Size::micro;
    int badgeTextWeight = AppFonts::kSemiBold;
    static BellStyle of(Brightness b);
};

// The floating notice panel: a rounded card, a hairline under its header.
struct NoticePanelStyle {
    QColor fill, divider;
    int width = 360, maxHeight = 480, dividerHeight = 1;
    int headerHeight = 54;  // the same with or without its two buttons
    int bottomRoom = 4;     // below the last notice
    int emptyBodyHeight = 200;
    int windowMargin = 8;  // kept free below the panel in the window
    qreal radius = 14;
    static NoticePanelStyle of(Brightness b);
};

// A notice of the panel: the unread dot, the glyph, the title, at most two lines of content and
// the time, one under the other from `textLeft`; the hover ground and, under the pointer, the
// delete glyph at the top right.
struct NoticeCardStyle {
    QColor dot, glyph, failureGlyph, title, content, time, hover, divider, deleteGlyph;
    int padH = 16, padV = 12, textLeft = 54, minTextWidth = 40;
    int titleHeight = 20, lineHeight = 19, timeHeight = 16, gap = 4;
    int glyphLeft = 30, glyphBox = 20, deleteSize = 24, deleteShiftRight = 6, deleteRaise = 2;
    qreal dotSize = 8, dividerWidth = 1;
    qreal glyphSize = 17, deleteGlyphSize = 16;
    qreal titleSize = AppFonts::Size::body, contentSize = AppFonts::Size::compact, timeSize = AppFonts::Size::tiny;
    static NoticeCardStyle of(Brightness b);
};

}  // namespace NotificationPalette
