#pragma once

// Colours of the shared design widgets that the common tokens do not name, as one small style per
// painted widget.

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"

#include <QColor>
#include <QString>

namespace WidgetPalette {

// The brand logo's tile and its texts, on a dark ground (the splash, the narrow app bar) or a light
// one. The tile's corner and the image's inset are fractions of the tile's side.
struct BrandLogoStyle {
    QColor tileFill, tileBorder, tileShadow;
    QColor name, slogan;
    qreal radiusRatio = 0.25, imageInsetRatio = 0.15, borderWidth = 0.5;
    qreal shadowDrop = 2, shadowBlur = 8;
    static BrandLogoStyle of(bool onDark);
};

// The dialog frame: the scrim over the window and the box's shadow.
struct DialogStyle {
    QColor scrim, shadow;
    static DialogStyle of(Brightness brightness);
};

// The amber notice box of the risk footer, rounded, in a hairline.
struct RiskNoticeStyle {
    QColor fill, border;
    qreal radius = 10;
    static RiskNoticeStyle of(Brightness brightness);
};

// What a window overlay dims the window with, unless told otherwise.
QColor overlayDim();

// A dialog's filled button for a destructive action, and its plain red variant.
struct DangerButtonStyle {
    QColor fill, onFill, text;
    static DangerButtonStyle of(Brightness brightness);
};

// The dark snack bar with its message on one line, paddingH from its sides; the bar is as wide as
// its text, but leaves windowMargin free on both sides of the window, and lies bottomGap above
// the window's bottom.
struct SnackBarStyle {
    QColor fill, text;
    int height = 48, paddingH = 24, windowMargin = 16, bottomGap = 24;
    qreal textSize = AppFonts::Size::body;
    static SnackBarStyle of(Brightness brightness);
};

// A page of running text (the legal documents): its ground and the rule under its bar.
struct DocumentPageStyle {
    QColor background, rule;
    static DocumentPageStyle of(Brightness brightness);
};

// A box of facts (the About page) with its hairline border, its link colour and the faint line
// between its rows.
struct InfoBoxStyle {
    QColor fill, border, link, rule;
    qreal radius = 14;
    static InfoBoxStyle of(Brightness brightness);
};

// A faint line as a style sheet background, from a colour with its alpha.
QString styleSheetColor(const QColor &color);

}  // namespace WidgetPalette
