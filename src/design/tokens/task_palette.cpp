#include "design/tokens/task_palette.h"

namespace TaskPalette {

QColor running() {
    return themeColor(0x2563EB);
}
QColor done() {
    return themeColor(0x22C55E);
}
QColor failed() {
    return themeColor(0xEF4444);
}
QColor cron() {
    return themeColor(0xF59E0B);
}

QColor soft(const QColor &ink) {
    QColor c = ink;
    c.setAlpha(qRound(ink.alpha() * 0.1));
    return c;
}

QColor noticeFill(Brightness b) {
    return b == Brightness::dark ? themeColor(0xF59E0B, 12) : themeColor(0xFFFBEB);
}
QColor noticeBorder(Brightness b) {
    return b == Brightness::dark ? themeColor(0xF59E0B, 30) : themeColor(0xFDE68A);
}
QColor noticeText(Brightness b) {
    return b == Brightness::dark ? themeColor(0xFBBF24) : themeColor(0xB45309);
}
QColor runningNote(Brightness b) {
    return b == Brightness::dark ? themeColor(0xFBBF24) : themeColor(0xD97706);
}

QColor dim() {
    return themeColor(0x000000, 54);
}
QColor childFill(Brightness b) {
    return b == Brightness::dark ? themeColor(0xFFFFFF, 4) : themeColor(0xF8FAFC);
}
QColor codeFill(Brightness b) {
    return b == Brightness::dark ? themeColor(0xFFFFFF, 8) : themeColor(0x000000, 5);
}
QColor actionHover(Brightness b) {
    return b == Brightness::dark ? themeColor(0xFFFFFF, 8) : themeColor(0x000000, 5);
}

}  // namespace TaskPalette
