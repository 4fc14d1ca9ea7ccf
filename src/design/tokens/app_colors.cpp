/*
 * Defines each brightness-dependent colour token as a pair of fixed colours chosen by brightness;
 * borders and the pressed layer are translucent white in dark and translucent black in light.
 * Tokens whose Brightness parameter is unnamed return one colour in both themes.
 */
#include "design/tokens/app_colors.h"

namespace AppColors {

namespace {
// The dark value comes first, then the light one, the reverse of the Brightness enum's order;
// swapping them would swap every token's theme.
QColor appColorsPick(Brightness b, quint32 dark, quint32 light) {
    return themeColor(b == Brightness::dark ? dark : light);
}
}  // namespace

QColor textPrimary(Brightness b) {
    return appColorsPick(b, 0xE8E8E8, 0x262626);
}
QColor textSecondary(Brightness b) {
    return appColorsPick(b, 0xA6A6A6, 0x595959);
}
QColor textTertiary(Brightness b) {
    return appColorsPick(b, 0x737373, 0x8C8C8C);
}
QColor textQuaternary(Brightness b) {
    return appColorsPick(b, 0x525252, 0xBFBFBF);
}
QColor borderSubtle(Brightness b) {
    return b == Brightness::dark ? themeColor(0xFFFFFF, 16) : themeColor(0x000000, 12);
}
QColor borderAccent(Brightness) {
    return themeColor(0x2563EB, 25);
}
QColor surface(Brightness b) {
    return appColorsPick(b, 0x1E293B, 0xFFFFFF);
}
QColor surfaceElevated(Brightness b) {
    return appColorsPick(b, 0x263248, 0xF8F9FC);
}
QColor surfaceHover(Brightness b) {
    return appColorsPick(b, 0x334155, 0xEFF1F5);
}
QColor primarySoftFill(Brightness) {
    return themeColor(0x2563EB, 10);
}
QColor onPrimaryFill(Brightness) {
    return themeColor(0xFFFFFF);
}
QColor pressedLayer(Brightness b) {
    return b == Brightness::dark ? themeColor(0xFFFFFF, 12) : themeColor(0x000000, 8);
}

}  // namespace AppColors
