#pragma once

// Colours of the shared design widgets that the common tokens do not name, as one small style per
// painted widget.

#include "design/theme/app_theme.h"

#include <QColor>
#include <QString>

namespace WidgetPalette {

// The brand logo's tile and its texts, on a dark ground (the splash, the narrow app bar) or a light one.
struct BrandLogoStyle {
    QColor tileFill, tileBorder, tileShadow;
    QColor name, slogan;
    static BrandLogoStyle of(bool onDark);
};

// The dialog frame: the scrim over the window and the box's shadow.
struct DialogStyle {
    QColor scrim, shadow;
    static DialogStyle of(Brightness brightness);
};

// The amber notice box of the risk footer.
struct RiskNoticeStyle {
    QColor fill, border;
    static RiskNoticeStyle of(Brightness brightness);
};

// What a window overlay dims the window with, unless told otherwise.
QColor overlayDim();

// A dialog's filled button for a destructive action, and its plain red variant.
struct DangerButtonStyle {
    QColor fill, onFill, text;
    static DangerButtonStyle of(Brightness brightness);
};

// The dark snack bar with its message.
struct SnackBarStyle {
    QColor fill, text;
    static SnackBarStyle of(Brightness brightness);
};

// A page of running text (the legal documents): its ground and the rule under its bar.
struct DocumentPageStyle {
    QColor background, rule;
    static DocumentPageStyle of(Brightness brightness);
};

// A box of facts (the About page) with its link colour and the faint line between its rows.
struct InfoBoxStyle {
    QColor fill, link, rule;
    static InfoBoxStyle of(Brightness brightness);
};

// A faint line as a style sheet background, from a colour with its alpha.
QString styleSheetColor(const QColor &color);

}  // namespace WidgetPalette
