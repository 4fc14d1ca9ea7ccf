#pragma once

#include "design/theme/app_theme.h"

#include <QColor>

class QWidget;

// Colour tokens. Each takes the widget being drawn (its palette tells the theme) or a brightness;
// nothing is stored.
namespace AppColors {

QColor textPrimary(Brightness b);
QColor textSecondary(Brightness b);
QColor textTertiary(Brightness b);
QColor textQuaternary(Brightness b);
QColor borderSubtle(Brightness b);
QColor borderAccent(Brightness b);
QColor surface(Brightness b);
QColor surfaceElevated(Brightness b);
QColor surfaceHover(Brightness b);
QColor primarySoftFill(Brightness b);
QColor onPrimaryFill(Brightness b);
// Laid over a pressed control's fill: a shade deeper in the light theme, brighter in the dark one.
QColor pressedLayer(Brightness b);

inline QColor textPrimary(const QWidget *c) {
    return textPrimary(AppTheme::brightnessOf(c));
}
inline QColor textSecondary(const QWidget *c) {
    return textSecondary(AppTheme::brightnessOf(c));
}
inline QColor textTertiary(const QWidget *c) {
    return textTertiary(AppTheme::brightnessOf(c));
}
inline QColor textQuaternary(const QWidget *c) {
    return textQuaternary(AppTheme::brightnessOf(c));
}
inline QColor borderSubtle(const QWidget *c) {
    return borderSubtle(AppTheme::brightnessOf(c));
}
inline QColor borderAccent(const QWidget *c) {
    return borderAccent(AppTheme::brightnessOf(c));
}
inline QColor surface(const QWidget *c) {
    return surface(AppTheme::brightnessOf(c));
}
inline QColor surfaceElevated(const QWidget *c) {
    return surfaceElevated(AppTheme::brightnessOf(c));
}
inline QColor surfaceHover(const QWidget *c) {
    return surfaceHover(AppTheme::brightnessOf(c));
}
inline QColor primarySoftFill(const QWidget *c) {
    return primarySoftFill(AppTheme::brightnessOf(c));
}
inline QColor onPrimaryFill(const QWidget *c) {
    return onPrimaryFill(AppTheme::brightnessOf(c));
}

// Fixed colours, the same in both themes.
inline QColor brandBlue() {
    return themeColor(0x2563EB);
}
inline QColor brandCyan() {
    return themeColor(0x00B5D8);
}  // end of the brand gradient
inline QColor glowStrong() {
    return themeColor(0x2563EB, 20);
}
inline QColor glowSoft() {
    return themeColor(0x2563EB, 12);
}
inline QColor red() {
    return themeColor(0xEF4444);
}
inline QColor green() {
    return themeColor(0x22C55E);
}
inline QColor amber() {
    return themeColor(0xF59E0B);
}
inline QColor segmentedFill() {
    return themeColor(0x1E293B);
}

}  // namespace AppColors

// Corner radii in use.
namespace AppRadius {
inline constexpr int narrowLogo = 7;
inline constexpr int toast = 8;
inline constexpr int control = 10;  // buttons, inputs, segments, the collapse toggle, footer buttons
inline constexpr int card = 14;     // surfaces, cards, confirmation dialogs
inline constexpr int dialog = 18;   // the dialog frame
inline constexpr qreal brandLogoFraction = 0.25;
}  // namespace AppRadius
