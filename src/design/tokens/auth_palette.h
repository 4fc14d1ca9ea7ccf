#pragma once

// Colours of the sign-in screens (the login page, the consent dialog, the WeChat dialog) and the
// splash, as one small style per painted widget, built for its brightness.

#include "design/theme/app_theme.h"
#include "design/tokens/button_style.h"

#include <QColor>
#include <QPointF>

namespace AuthPalette {

// The login page's own window buttons, over its background.
struct WindowButtonStyle {
    QColor hover, closeHover, closeHoverIcon;
    static WindowButtonStyle of(Brightness brightness);
};

// The login page: its background gradient and glows, the accent under the title, the error
// banner, the success message bar, the WeChat tile, links and the WeChat status. A glow's centre
// is given as fractions of the page's width and height.
struct LoginStyle {
    QColor backgroundStart, backgroundEnd;
    QColor glowBlue, glowSky;
    QPointF glowBlueAt{0.15, 0.2}, glowSkyAt{0.85, 0.8};
    qreal glowBlueRadius = 260, glowSkyRadius = 300;
    QColor accent;  // the short line under the title: this colour, fading out to both ends
    QColor errorFill, errorBorder, error;
    QColor successFill, onSuccess;
    QColor wechat, wechatTile;
    QColor link, success;
    static LoginStyle of(Brightness brightness);
};

// The captcha box beside the code field: the picture on a rounded fill, or while there is none a
// turning arc, a refresh glyph or "点击加载" in the content colour.
struct CaptchaBoxStyle {
    QColor fill, content;
    int width = 100, height = 40;
    qreal radius = 8;
    qreal spinnerSize = 16, spinnerStroke = 2, spinnerSpan = 270;  // the arc's sweep in degrees
    qreal iconSize = 20;
    qreal textSize = AppFonts::Size::caption;
    static CaptchaBoxStyle of(Brightness brightness);
};

// The privacy consent dialog: its buttons, its icon, rules, the summary box and the document links.
struct ConsentStyle {
    QColor buttonFill, onButton, buttonBorder;
    QColor icon, rule, summaryFill, summaryBorder;
    QColor link;
    static ConsentStyle of(Brightness brightness);
};

// The WeChat sign-in dialog: its card and shadow, the green wash over its header that fades from
// washTop to washBottom, and the faint line under the header that fades out to both ends, ruleInset
// from the card's sides.
struct WeChatDialogStyle {
    QColor shadow, rule, brand;
    QColor washTop, washBottom;
    int width = 450, height = 540;
    qreal radius = 18, headerHeight = 84, ruleInset = 20;
    qreal shadowDrop = 12, shadowBlur = 32;
    static WeChatDialogStyle of(Brightness brightness);
};

// The dialog's header tile: the WeChat glyph in its green on a faint green rounded square.
struct WeChatHeaderTileStyle {
    QColor fill, glyph;
    int size = 44;
    qreal radius = 14, iconSize = 24;
    static WeChatHeaderTileStyle of(Brightness brightness);
};

// The splash: the white of its texts and particles, the glowing line and glows, the background.
// The logo stands `logoPad` inside its glow frame, which keeps `glowRoom` more above and beside it
// for the glows' blur; each glow's opacity is scaled by the pulse. The spinner's arc is
// `spinnerInset` inside its square, in the content white at `spinnerOpacity` percent.
struct SplashStyle {
    QColor content;  // white; its opacity varies
    QColor line, glowLight, glowDeep;
    QColor backdropStops[4];  // the diagonal background gradient, at backdropAt
    qreal backdropAt[4] = {0, 0.4, 0.7, 1};
    struct Glow {
        qreal opacity, blur, spread;
    };
    Glow lightGlow{0.25, 60, 10}, deepGlow{0.3, 40, 5};
    qreal glowFade = 0.2;  // how far inside the blur the glow starts fading
    int logoPad = 30, glowRoom = 70;
    int lineWidth = 40, lineHeight = 2;
    int spinnerSize = 32, spinnerOpacity = 80, spinnerSweep = 270;
    qreal spinnerStroke = 3, spinnerInset = 2.5;
    qreal particleSway = 10;  // how far a particle drifts to either side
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
