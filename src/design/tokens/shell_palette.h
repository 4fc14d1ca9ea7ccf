#pragma once

// Colours of the home shell's frames (title bar, sidebar toggle, narrow app bar, bottom
// navigation, badges), as one small style per painted widget, built for its brightness.

#include "design/theme/app_theme.h"
#include "design/tokens/button_style.h"

#include <QColor>

namespace ShellPalette {

// Both frames' background: a vertical gradient from top to bottom.
struct FrameBackground {
    QColor top, bottom;
    static FrameBackground of(Brightness brightness);
};

// The narrow frame's app bar, the gradient strip under it, and what is drawn on them.
struct AppBarStyle {
    QColor fill, stripTop, stripBottom;
    QColor content, contentMuted;  // titles, the bell; the slogan
    QColor logoFallback;           // the logo's box when its image is missing
    int logoSize = 28;
    qreal logoRadius = 7, logoIconSize = 16;
    qreal titleSize = 17;  // the page's title, between the type scale's steps
    int titleWeight = AppFonts::kSemiBold;
    static AppBarStyle of(Brightness brightness);
};

// An item of the bottom navigation: the icon over the label, both in one colour, the label
// bolder while selected.
struct NavItemStyle {
    QColor selected, unselected;
    qreal iconSize = 22;
    int iconTop = 7, iconHeight = 26;
    qreal labelSize = AppFonts::Size::tiny;
    int labelTop = 34, labelHeight = 16;
    int labelWeight = AppFonts::kRegular, selectedWeight = AppFonts::kSemiBold;
    static NavItemStyle of(Brightness brightness);
};

// A red count badge (the bell's unread count).
struct BadgeStyle {
    QColor fill, text;
    static BadgeStyle of(Brightness brightness);
};

// The narrow app bar's bell: the outline bell in the bar's content colour and its count badge, a
// pill at least badgeMin square, badgeInset from the bell's top right corner.
struct NotificationBellStyle {
    QColor bell, badgeFill, badgeText;
    qreal iconSize = 22;
    qreal badgeFontSize = AppFonts::Size::micro;
    int badgeWeight = AppFonts::kBold;
    int badgeMin = 16, badgePadding = 4, badgeInset = 4;
    static NotificationBellStyle of(Brightness brightness);
};

// The backdrop under the notice panel: dimmed on the narrow frame, clear on the desktop.
QColor panelBackdrop(bool narrow);

// The sidebar's collapse tab: its shadow, fill (lighter under the pointer), hairline and chevron.
struct CollapseToggleStyle {
    QColor shadow, fill, hoverFill, border, chevron;
    qreal radius = 10, borderWidth = 0.5, iconSize = 14;
    static CollapseToggleStyle of(Brightness brightness);
};

// The desktop title bar and its window buttons.
struct TitleBarStyle {
    QColor fill, bottomBorder;
    QColor buttonHover;                 // minimise and maximise
    QColor closeHover, closeHoverIcon;  // close
    static TitleBarStyle of(Brightness brightness);
};

// A window button of the title bar: its glyph, and the fill (and for close the glyph) under the
// pointer.
struct WindowButtonStyle {
    QColor icon, hover, closeHover, closeHoverIcon;
    qreal iconSize = 16;
    static WindowButtonStyle of(Brightness brightness);
};

// The account tab ("我的"): the blue header, the account card's pills, the shortcut tiles, the
// menu rows' icon tiles and the theme switch.
struct AccountHeaderStyle {
    QColor gradientStart, gradientEnd;
    QColor content, contentMuted;  // the name; the id line
    QColor pillFill;               // the sign-out pill
    int overlap = 36;              // how far the account card reaches down past the gradient's end
    int waveHeight = 28;           // the page-coloured wave at the gradient's bottom
    static AccountHeaderStyle of(Brightness brightness);
};

// The header's round avatar: the initial on a faint disc inside a ring.
struct AccountAvatarStyle {
    QColor ring, fill, letter;
    int size = 56;
    qreal ringWidth = 2;
    qreal letterSize = 22;  // between the scale's title and headline, to fill the disc
    int letterWeight = AppFonts::kBold;
    static AccountAvatarStyle of(Brightness brightness);
};

// The account card's small spinner: an open arc of `span` degrees, inset in its square, turning.
struct AccountSpinnerStyle {
    QColor arc;
    int size = 16;
    qreal inset = 2, stroke = 2, span = 270;
    static AccountSpinnerStyle of(Brightness brightness);
};

struct AccountCardStyle {
    QColor accent;  // the spinner, the balance pill's text, the recharge pill
    QColor balancePillFill, onAccent;
    QColor frozenPillFill, frozen;
    static AccountCardStyle of(Brightness brightness);
};

// A shortcut tile's gradient and glyph: the rounded square centred at the top, the label under it.
struct ShortcutTileStyle {
    QColor from, to, glyph;
    int width = 72, height = 80;  // the tile and its label
    qreal tileSize = 48, tileTop = 2, radius = 14, iconSize = 24;
    int labelTop = 56, labelHeight = 20;
    qreal labelSize = AppFonts::Size::caption;
    int labelWeight = AppFonts::kMedium;
    static ShortcutTileStyle recharge();
    static ShortcutTileStyle coupons();
    static ShortcutTileStyle bills();
    static ShortcutTileStyle mcp();
};

// The menu rows' icon tiles.
struct MenuIconStyle {
    QColor theme, privacy, channels, clearCache, glyph;
    static MenuIconStyle of(Brightness brightness);
};

// A menu row of the "我的" tab: the icon tile at the left, the label after it, the trailing view
// at the right; the hover fill while pressed.
struct AccountMenuRowStyle {
    QColor glyph, label, pressedFill, chevron;
    int height = 56, tileLeft = 16, tileSize = 32, tileGap = 12, paddingRight = 12, labelRoom = 120;
    qreal tileRadius = 9, iconSize = 18, chevronSize = 20;
    qreal labelSize = AppFonts::Size::body;
    int labelWeight = AppFonts::kMedium;
    static AccountMenuRowStyle of(Brightness brightness);
};

// The theme switch: two segments on a pill track, the current one raised on a knob.
struct ThemeSwitchStyle {
    QColor track, knob, knobShadow, selectedText, text;
    int width = 112, height = 30;
    qreal knobInset = 2;
    qreal fontSize = AppFonts::Size::caption;
    int fontWeight = AppFonts::kSemiBold;
    static ThemeSwitchStyle of(Brightness brightness);
};

// A pill of the "我的" tab, 28 high: a glyph and a caption-sized text in `ink` on `fill`, in the
// same colours in both themes (they lie on the blue header or the card).
ButtonStyle accountPill(const QString &glyph, QColor fill, QColor ink);

// The faint line between menu rows.
QColor menuSeparator();

// A toast card: its fill by kind (the info kind takes the theme's primary), what is drawn on it,
// and its shadow; the icon, then iconGap on the text, `padding` inside the rounded card. A long
// text wraps, but never narrower than minTextWidth.
struct ToastStyle {
    QColor successFill, errorFill, infoFill, onFill, onInfo, shadow;
    int paddingH = 16, paddingV = 12;
    qreal radius = 8, iconSize = 20, iconGap = 8, minTextWidth = 40;
    qreal textSize = AppFonts::Size::body;
    qreal shadowDrop = 2, shadowBlur = 8;
    static ToastStyle of(Brightness brightness);
};

}  // namespace ShellPalette
