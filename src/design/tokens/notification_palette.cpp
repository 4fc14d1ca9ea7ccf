#include "design/tokens/notification_palette.h"

namespace NotificationPalette {

namespace {
bool notificationPaletteDark(Brightness b) {
    return b == Brightness::dark;
}
}  // namespace

QColor hoverFill(Brightness b) {
    return themeColor(0x2563EB, notificationPaletteDark(b) ? 12 : 6);
}
QColor blueTint(Brightness b) {
    return themeColor(0x2563EB, notificationPaletteDark(b) ? 18 : 10);
}
QColor greenTint(Brightness b) {
    return themeColor(0x22C55E, notificationPaletteDark(b) ? 18 : 12);
}
QColor greenBorder(Brightness b) {
    return themeColor(0x22C55E, notificationPaletteDark(b) ? 55 : 45);
}
QColor dimLayer() {
    return themeColor(0x000000, 54);
}
QColor onAccent() {
    return themeColor(0xFFFFFF);
}

}  // namespace NotificationPalette
