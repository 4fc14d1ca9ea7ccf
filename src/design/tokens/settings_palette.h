#pragma once

#include "design/theme/app_theme.h"
#include "design/tokens/button_style.h"

#include <QColor>

// Colours of the settings dialog and the MCP manager that the shared tokens do not hold: the
// switch, the tinted boxes and badges, and the short notice at the bottom of the window. The full
// colours (brand blue, green, red) are the shared ones.
namespace SettingsPalette {

// The on/off switch: a pill track (outlined while off) and a round thumb thumbInset inside it.
struct SwitchColors {
    QColor trackOn, trackOff, thumbOn, thumbOff, border;
    qreal borderWidth = 1, thumbInset = 3;
};
SwitchColors switchColors(Brightness b, bool enabled);

// A box that groups the settings rows: a faint fill in a hairline, the same line between rows.
struct SectionStyle {
    QColor fill, border, divider;
    qreal radius = 12;
    static SectionStyle of(Brightness b);
};

// The profile avatar: the picture cropped to a circle, or the initial on a plain disc.
struct AvatarStyle {
    QColor disc, initial;
    qreal initialSize = 28;  // above the type scale, to fill the disc
    int initialWeight = AppFonts::kSemiBold;
    static AvatarStyle of(Brightness b);
};

// A server row of the MCP manager: a rounded card `gap` apart from the next, keeping `scrollRoom`
// free for the scroll bar; the puzzle-piece tile, the name (with the "默认开启" badge) over the
// description, the "?" help disc and the key button of a server that needs a key, and the switch.
// Name, badge and description stand at offsets from the card's centre line.
struct McpRowStyle {
    QColor card, border, tile, tileGlyph, name, description, badgeFill, badgeText, helpFill, helpGlyph, keyText;
    int rowHeight = 80, gap = 8, pad = 14, scrollRoom = 10;
    int tileSize = 40, textGap = 12;
    int switchGap = 12, keyHeight = 28, keyTextRoom = 20, helpSize = 24, helpGap = 6, buttonsGap = 10;
    int nameTop = -21, nameHeight = 22, descriptionTop = 3, descriptionHeight = 18;
    int badgeGap = 8, badgeTop = -19, badgeHeight = 18, badgeTextRoom = 12;
    int switchSlopH = 4, switchSlopV = 6, helpSlop = 2;  // the pointer may miss these by that much
    qreal cardRadius = 12, borderWidth = 1, tileRadius = 10, badgeRadius = 9;
    qreal tileGlyphSize = 22;
    qreal nameSize = AppFonts::Size::body, descriptionSize = AppFonts::Size::caption;
    qreal badgeSize = AppFonts::Size::tiny, keySize = AppFonts::Size::compact, helpGlyphSize = AppFonts::Size::compact;
    int nameWeight = AppFonts::kSemiBold, badgeWeight = AppFonts::kMedium, keyWeight = AppFonts::kMedium;
    int helpGlyphWeight = AppFonts::kSemiBold;
    static McpRowStyle of(Brightness b);
};

// The help dialog's tinted box around the two contact lines.
struct McpLinkBoxStyle {
    QColor fill;
    qreal radius = 10;
    static McpLinkBoxStyle of(Brightness b);
};

// The short notice: the text on a dark rounded label `bottomMargin` above the window's bottom.
struct BottomNoticeStyle {
    QColor fill, text;
    int height = 40, textRoom = 40, bottomMargin = 32;
    qreal radius = 10;
    qreal textSize = AppFonts::Size::compact;
    static BottomNoticeStyle of();
};

QColor tileFill(Brightness b);     // the square behind a server's puzzle piece
QColor greenTint(Brightness b);    // ground of the "默认开启" badge and the save check
QColor blueTint(Brightness b);     // the help dialog's link box, the "?" button
QColor sectionFill(Brightness b);  // the boxes that group the settings rows
QColor avatarDisc(Brightness b);   // the plain disc behind the avatar's letter
QColor onAccent();                 // white on the brand blue
QColor modalFill(Brightness b);    // the small dialogs over the settings and MCP dialogs
QColor noticeFill();               // the short notice at the bottom of the window
QColor noticeText();
QColor dimLayer();  // black at 54 %

// A link as underlined brand-blue text on one line, cut in the middle when too long.
::ButtonStyle linkText();
// A row of the About page's agreements: its glyph, the title and a chevron; lit under the pointer.
::ButtonStyle agreementRow(const QString &glyph);
// "检查更新": 64 × 22, the link colour.
::ButtonStyle checkUpdateButton();

}  // namespace SettingsPalette
