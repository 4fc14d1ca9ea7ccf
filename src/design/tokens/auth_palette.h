#pragma once

// Colours of the sign-in screens (the login page, the consent dialog, the WeChat dialog) and the
// splash, as one small style per painted widget, built for its brightness.

#include "design/theme/app_theme.h"
#include "design/tokens/button_style.h"

#include <QColor>

namespace AuthPalette {

// The login page's own window buttons, over its background.
struct WindowButtonStyle {
    QColor hover, closeHover, closeHoverIcon;
    static WindowButtonStyle of(Brightness brightness);
};

// The login page: its background gradient and glows, the accent under the title, the error
// banner, the success message bar, the WeChat tile, links and the WeChat status.
struct LoginStyle {
    QColor backgroundStart, backgroundEnd;
    QColor glowBlue, glowSky;
    QColor accent;  // the short line under the title: this colour, fading out to both ends
    QColor errorFill, errorBorder, error;
    QColor successFill, onSuccess;
    QColor wechat, wechatTile;
    QColor link, success;
    static LoginStyle of(Brightness brightness);
};

// The privacy consent dialog: its buttons, its icon, rules, the summary box and the document links.
struct ConsentStyle {
    QColor buttonFill, onButton, buttonBorder;
    QColor icon, rule, summaryFill, summaryBorder;
    QColor link;
    static ConsentStyle of(Brightness brightness);
};

// The WeChat sign-in dialog: its shadow, the faint line that fades out to both ends, and the WeChat
// green of its header tile and wash (each drawn at its own opacity).
struct WeChatDialogStyle {
    QColor shadow, rule, brand;
    static WeChatDialogStyle of(Brightness brightness);
};

// The splash: the white of its texts and particles, the glowing line and glows, the background.
struct SplashStyle {
    QColor content;  // white; its opacity varies
    QColor line, glowLight, glowDeep;
    QColor backdropStops[4];  // the diagonal background gradient, at 0, 0.4, 0.7 and 1
    static SplashStyle of(Brightness brightness);
};

// `color` at `alpha` (0..255).
QColor withAlpha(QColor color, int alpha);
// A style sheet colour, with its alpha.
QString css(const QColor &color);

// A document link of the consent dialog: its glyph and underlined title in the link colour, a
// chevron at the end.
::ButtonStyle consentLinkRow(const QString &glyph);

// A 46 × 48 window button of the login page's top strip: the glyph in the text colour, on a faint
// fill under the pointer; the close button turns red with a white glyph.
::ButtonStyle windowButton(const QString &glyph, int iconSize, bool isClose);

}  // namespace AuthPalette
