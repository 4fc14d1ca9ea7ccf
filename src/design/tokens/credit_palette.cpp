#include "design/tokens/credit_palette.h"

#include "design/tokens/app_colors.h"

namespace CreditPalette {

QColor brand() {
    return themeColor(0x2563EB);
}
QColor success() {
    return themeColor(0x22C55E);
}
QColor danger() {
    return themeColor(0xEF4444);
}
QColor warning() {
    return themeColor(0xF59E0B);
}
QColor info() {
    return themeColor(0x3B82F6);
}
QColor neutral() {
    return themeColor(0x737373);
}
QColor onColour() {
    return themeColor(0xFFFFFF);
}
QColor transparent() {
    return themeColor(0x000000, 0);
}
QColor qrModule() {
    return themeColor(0x000000);
}
QColor soft(const QColor &colour, int percent) {
    QColor c = colour;
    c.setAlpha(qRound(255.0 * percent / 100.0));
    return c;
}

CardStyle CardStyle::of(Brightness b) {
    const bool dark = b == Brightness::dark;
    return {.fill = AppColors::surface(b),
            .border = AppColors::borderSubtle(b),
            .shadow = themeColor(0x000000, dark ? 40 : 12),
            .backdrop = themeColor(0x000000, 54),
            .divider = AppColors::borderSubtle(b)};
}

BalanceCardStyle BalanceCardStyle::of(Brightness b) {
    const bool dark = b == Brightness::dark;
    return {.from = themeColor(dark ? 0x1E40AF : 0x3B82F6),
            .to = themeColor(dark ? 0x172554 : 0x1D4ED8),
            .text = themeColor(0xFFFFFF),
            .textSoft = themeColor(0xFFFFFF, 80),
            .pillFill = themeColor(0xFFFFFF, 18)};
}

SelectableStyle SelectableStyle::of(Brightness b) {
    const bool dark = b == Brightness::dark;
    return {.selectedFill = brand(),
            .selectedText = onColour(),
            .selectedBorder = brand(),
            .fill = dark ? themeColor(0xFFFFFF, 6) : themeColor(0xF5F7FA),
            .text = AppColors::textPrimary(b),
            .subText = AppColors::textTertiary(b),
            .border = AppColors::borderSubtle(b),
            .hover = AppColors::surfaceHover(b)};
}

NoticeStyle NoticeStyle::of(Brightness) {
    return {.errorFill = soft(danger(), 8),
            .errorBorder = soft(danger(), 40),
            .errorText = danger(),
            .warningFill = soft(warning(), 10),
            .warningIcon = warning(),
            .infoFill = soft(brand(), 8)};
}

ButtonStyle ButtonStyle::of(Brightness b) {
    return {.outline = AppColors::borderSubtle(b),
            .text = AppColors::textSecondary(b),
            .hover = AppColors::surfaceHover(b),
            .disabledText = AppColors::textQuaternary(b),
            .filled = brand(),
            .onFilled = onColour()};
}

}  // namespace CreditPalette
