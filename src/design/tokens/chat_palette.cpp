#include "design/tokens/chat_palette.h"

#include "design/tokens/app_colors.h"

namespace ChatPalette {

namespace {
bool chatPaletteDark(Brightness b) {
    return b == Brightness::dark;
}
}  // namespace

QColor modeGold() {
    return themeColor(0xE3A812);
}
QColor runningStepIcon() {
    return themeColor(0x2563EB, 70);
}
QColor copiedLabelFill() {
    return themeColor(0x000000, 87);
}
QColor warningOrange() {
    return themeColor(0xF97316);
}

AvatarStyle avatar(Brightness b) {
    return {AppColors::surfaceElevated(b), AppColors::primarySoftFill(b), AppColors::brandBlue(),
            AppColors::borderAccent(b)};
}

UserBubbleStyle userBubble(Brightness b) {
    return {AppColors::brandBlue(), AppColors::brandCyan(), AppColors::onPrimaryFill(b), themeColor(0xFFFFFF, 35)};
}

ChipStyle chip(Brightness b) {
    return {AppColors::surfaceElevated(b), AppColors::borderSubtle(b), AppColors::textSecondary(b),
            AppColors::textSecondary(b)};
}

ToolStepsStyle toolSteps(Brightness b) {
    return {AppColors::surfaceElevated(b), AppColors::borderSubtle(b), AppColors::textSecondary(b), runningStepIcon(),
            AppColors::textSecondary(b)};
}

NoticeStyle notice(Brightness b) {
    const QColor text = chatPaletteDark(b) ? AppColors::amber() : themeColor(0x92400E);
    return {themeColor(0xF59E0B, chatPaletteDark(b) ? 12 : 8), themeColor(0xF59E0B, chatPaletteDark(b) ? 35 : 30),
            AppColors::amber(), text, text};
}

NoticeStyle riskCard(Brightness b) {
    return {themeColor(0xF59E0B, 10), themeColor(0xF59E0B, 20), AppColors::amber(), AppColors::textSecondary(b),
            chatPaletteDark(b) ? AppColors::amber() : themeColor(0x92400E)};
}

CreditCardStyle creditCard(Brightness b) {
    return {chatPaletteDark(b) ? themeColor(0xF97316, 10) : themeColor(0xFFF7ED),
            themeColor(0xF97316, chatPaletteDark(b) ? 35 : 25), warningOrange(), AppColors::textPrimary(b)};
}

SmallButtonStyle smallButton(Brightness b) {
    return {AppColors::brandBlue(), AppColors::onPrimaryFill(b)};
}

CopyButtonStyle copyButton(Brightness b) {
    return {AppTheme::of(b).surfaceContainerHigh, AppColors::textTertiary(b), copiedLabelFill(),
            AppColors::onPrimaryFill(b)};
}

MarkdownColors markdown(Brightness b) {
    const AppTheme &t = AppTheme::of(b);
    return {AppColors::textPrimary(b),     AppColors::textPrimary(b), AppColors::brandBlue(),
            t.surfaceContainerHigh,        t.outlineVariant,          AppColors::textSecondary(b),
            AppColors::brandBlue(),        t.outlineVariant,          t.outline,
            AppColors::surfaceElevated(b), AppColors::brandBlue()};
}

InputStyle input(Brightness b) {
    InputStyle s;
    s.fill = chatPaletteDark(b) ? AppTheme::of(b).surfaceContainerLow : themeColor(0xFFFFFF);
    s.border = AppColors::borderSubtle(b);
    s.shadow = themeColor(0x000000, chatPaletteDark(b) ? 30 : 6);
    s.glowStrong = AppColors::glowStrong();
    s.glowSoft = AppColors::glowSoft();
    s.text = AppColors::textPrimary(b);
    s.hint = AppColors::textQuaternary(b);
    s.prompt = AppColors::textQuaternary(b);
    s.sendStart = AppColors::brandBlue();
    s.sendEnd = AppColors::brandCyan();
    s.sendIcon = AppColors::onPrimaryFill(b);
    s.sendDisabledFill = AppTheme::of(b).surfaceContainerHighest;
    s.sendDisabledIcon = AppColors::textTertiary(b);
    s.stopFill = themeColor(0xEF4444, chatPaletteDark(b) ? 18 : 10);
    s.stopIcon = AppColors::red();
    s.modeBlue = AppColors::brandBlue();
    s.modeGold = modeGold();
    s.modeText = AppColors::textPrimary(b);
    s.modeDescription = AppColors::textSecondary(b);
    return s;
}

WelcomeStyle welcome(Brightness b) {
    return {themeColor(0x2563EB, chatPaletteDark(b) ? 22 : 14),
            themeColor(0x00B5D8, chatPaletteDark(b) ? 18 : 10),
            AppColors::brandBlue(),
            AppColors::textPrimary(b),
            AppColors::textTertiary(b),
            AppColors::primarySoftFill(b),
            AppColors::borderAccent(b),
            AppColors::brandBlue(),
            themeColor(0x06B6D4),
            AppColors::brandBlue()};
}

}  // namespace ChatPalette
