#pragma once

// Colours of the home shell's frames (title bar, sidebar toggle, narrow app bar, bottom
// navigation, badges), as one small style per painted widget, built for its brightness.

#include "design/theme/app_theme.h"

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
    static AppBarStyle of(Brightness brightness);
};

// An item of the bottom navigation.
struct NavItemStyle {
    QColor selected, unselected;
    static NavItemStyle of(Brightness brightness);
};

// A red count badge (the bell's unread count).
struct BadgeStyle {
    QColor fill, text;
    static BadgeStyle of(Brightness brightness);
};

// The backdrop under the notice panel: dimmed on the narrow frame, clear on the desktop.
QColor panelBackdrop(bool narrow);

// The sidebar's collapse tab: its shadow.
struct CollapseToggleStyle {
    QColor shadow;
    static CollapseToggleStyle of(Brightness brightness);
};

// The desktop title bar and its window buttons.
struct TitleBarStyle {
    QColor fill, bottomBorder;
    QColor buttonHover;                 // minimise and maximise
    QColor closeHover, closeHoverIcon;  // close
    static TitleBarStyle of(Brightness brightness);
};

// The account tab ("我的"): the blue header, the account card's pills, the shortcut tiles, the
// menu rows' icon tiles and the theme switch.
struct AccountHeaderStyle {
    QColor gradientStart, gradientEnd;
    QColor content, contentMuted;  // the name; the id line
    QColor avatarRing, avatarFill;
    QColor pillFill;  // the sign-out pill
    static AccountHeaderStyle of(Brightness brightness);
};

struct AccountCardStyle {
    QColor accent;  // the spinner, the balance pill's text, the recharge pill
    QColor balancePillFill, onAccent;
    QColor frozenPillFill, frozen;
    static AccountCardStyle of(Brightness brightness);
};

// A shortcut tile's gradient and glyph.
struct ShortcutTileStyle {
    QColor from, to, glyph;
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

struct ThemeSwitchStyle {
    QColor track, knob, knobShadow, selectedText;
    static ThemeSwitchStyle of(Brightness brightness);
};

// The faint line between menu rows.
QColor menuSeparator();

// A toast card: its fill by kind (the info kind takes the theme's primary), what is drawn on it,
// and its shadow.
struct ToastStyle {
    QColor successFill, errorFill, onFill, shadow;
    static ToastStyle of(Brightness brightness);
};

}  // namespace ShellPalette
