#pragma once

// What the primary button (AppButton) draws and measures, for a brightness.

#include "design/theme/app_theme.h"
#include "design/tokens/app_elevation.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/spinner_style.h"

#include <QColor>
#include <QList>

// The brand gradient (left to right) with its glows while enabled, the grey high surface and a
// greyed label when not; a loading button turns the spinner in the label's colour.
struct AppButtonStyle {
    static constexpr int kMinHeight = 44;

    QColor gradientStart, gradientEnd, label;
    QColor disabledFill, disabledLabel;
    QList<BoxShadow> glows;
    int minHeight = kMinHeight, paddingH = 20, paddingV = 12;
    qreal radius = 10, iconSize = 18, iconGap = 8;
    qreal labelSize = AppFonts::Size::body;
    int labelWeight = AppFonts::kSemiBold;
    ArcSpinnerStyle spinner;

    static AppButtonStyle of(Brightness b);
};
