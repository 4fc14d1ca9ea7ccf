/*
 * Builds the chat screen's colour styles for a brightness, one per painted part. They are mostly
 * picked from AppColors and AppTheme tokens, with a dark check choosing alphas or tints where the
 * themes differ. Several builders reuse another's result: the thinking chip and the tool-step
 * header copy chip(). The spinner factory wraps a brightness-based colour into one asked for per
 * widget. Apart from the spinner, only colours are set here; sizes and spacing are the struct
 * defaults.
 */
#include "design/tokens/chat_palette.h"

#include "design/tokens/app_colors.h"

#include <algorithm>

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

ArcSpinnerStyle spinner(int size, std::function<QColor(Brightness)> colour, qreal stroke) {
    // A stroke of 0 or less is derived from the size. Size 24 gives 3, while size 8 gives 1, which
    // is raised to the 1.5 floor.
    const qreal width = stroke > 0 ? stroke : std::max(1.5, size / 8.0);
    ArcSpinnerStyle s;
    s.size = size;
    s.stroke = {width, width};
    s.turnMs = 1000;
    // The colour is resolved for each widget from the brightness its theme reports when the
    // callback is called. Widgets under different themes can therefore share one style.
    s.colour = [colour = std::move(colour)](const QWidget *w) { return colour(AppTheme::brightnessOf(w)); };
    return s;
}

AvatarStyle avatar(Brightness b) {
    // Positional: user fill, assistant fill, letter, user ring.
    return {AppColors::surfaceElevated(b), AppColors::primarySoftFill(b), AppColors::brandBlue(),
            AppColors::borderAccent(b)};
}

UserBubbleStyle userBubble(Brightness b) {
    // Positional: the gradient runs from brand blue to brand cyan, then the text, then a
    // translucent white selection the same in both themes.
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

ThinkingChipStyle thinkingChip(Brightness b) {
    // Copied field by field, because ThinkingChipStyle does not contain a ChipStyle. Its spinner
    // is brand blue in both themes.
    const ChipStyle c = chip(b);
    ThinkingChipStyle s;
    s.fill = c.fill;
    s.border = c.border;
    s.icon = c.icon;
    s.text = c.text;
    s.spinner = AppColors::brandBlue();
    return s;
}

NoticeStyle notice(Brightness b) {
    NoticeStyle s;
    // Dark takes higher alphas: 12 against 8 for the fill, 35 against 30 for the border.
    s.fill = themeColor(0xF59E0B, chatPaletteDark(b) ? 12 : 8);
    s.border = themeColor(0xF59E0B, chatPaletteDark(b) ? 35 : 30);
    s.icon = AppColors::amber();
    s.text = chatPaletteDark(b) ? AppColors::amber() : themeColor(0x92400E);
    return s;
}

RiskCardStyle riskCard(Brightness b) {
    RiskCardStyle s;
    // Unlike notice(), the fill and border alphas are the same in both themes; only the title's
    // colour changes.
    s.fill = themeColor(0xF59E0B, 10);
    s.border = themeColor(0xF59E0B, 20);
    s.icon = AppColors::amber();
    s.title = chatPaletteDark(b) ? AppColors::amber() : themeColor(0x92400E);
    s.text = AppColors::textSecondary(b);
    return s;
}

CreditCardStyle creditCard(Brightness b) {
    // Light uses an opaque tint. Dark uses warningOrange()'s hue at 10, with a border at 35
    // against light's 25.
    return {chatPaletteDark(b) ? themeColor(0xF97316, 10) : themeColor(0xFFF7ED),
            themeColor(0xF97316, chatPaletteDark(b) ? 35 : 25), warningOrange(), AppColors::textPrimary(b)};
}

ToolStepsHeaderStyle ToolStepsHeaderStyle::of(Brightness b) {
    // Same colours as chip(), so the header matches the thinking chip beside it.
    const ChipStyle c = chip(b);
    ToolStepsHeaderStyle s;
    s.fill = c.fill;
    s.border = c.border;
    s.icon = c.icon;
    s.text = c.text;
    return s;
}

SmallButtonStyle smallButton(Brightness b) {
    SmallButtonStyle s;
    s.fill = AppColors::brandBlue();
    s.text = AppColors::onPrimaryFill(b);
    return s;
}

CopyButtonStyle copyButton(Brightness b) {
    CopyButtonStyle s;
    s.hoverFill = AppTheme::of(b).surfaceContainerHigh;
    s.icon = AppColors::textTertiary(b);
    // The label's fill is the same in both themes; only its text follows onPrimaryFill.
    s.labelFill = copiedLabelFill();
    s.labelText = AppColors::onPrimaryFill(b);
    return s;
}

MarkdownColors markdown(Brightness b) {
    const AppTheme &t = AppTheme::of(b);
    // Positional, in MarkdownColors' field order. Brand blue serves inline code, the quote bar and
    // links. outlineVariant serves both the code border and the rule.
    return {AppColors::textPrimary(b),     AppColors::textPrimary(b), AppColors::brandBlue(),
            t.surfaceContainerHigh,        t.outlineVariant,          AppColors::textSecondary(b),
            AppColors::brandBlue(),        t.outlineVariant,          t.outline,
            AppColors::surfaceElevated(b), AppColors::brandBlue()};
}

SendButtonStyle SendButtonStyle::of(Brightness b) {
    SendButtonStyle s;
    s.start = AppColors::brandBlue();
    s.end = AppColors::brandCyan();
    s.icon = AppColors::onPrimaryFill(b);
    // The disabled state is a flat fill; the gradient stops apply only while enabled.
    s.disabledFill = AppTheme::of(b).surfaceContainerHighest;
    s.disabledIcon = AppColors::textTertiary(b);
    return s;
}

StopButtonStyle StopButtonStyle::of(Brightness b) {
    StopButtonStyle s;
    // A translucent tint, 18 on dark against 10 on light, behind the red square.
    s.fill = themeColor(0xEF4444, chatPaletteDark(b) ? 18 : 10);
    s.icon = AppColors::red();
    return s;
}

InputStyle input(Brightness b) {
    InputStyle s;
    // Light uses plain white instead of a surface token; dark uses the low container.
    s.fill = chatPaletteDark(b) ? AppTheme::of(b).surfaceContainerLow : themeColor(0xFFFFFF);
    s.border = AppColors::borderSubtle(b);
    s.shadow = themeColor(0x000000, chatPaletteDark(b) ? 30 : 6);
    s.glowStrong = AppColors::glowStrong();
    s.glowSoft = AppColors::glowSoft();
    s.text = AppColors::textPrimary(b);
    // The hint and the prompt share the quaternary text colour.
    s.hint = AppColors::textQuaternary(b);
    s.prompt = AppColors::textQuaternary(b);
    s.modeBlue = AppColors::brandBlue();
    s.modeGold = modeGold();
    s.modeText = AppColors::textPrimary(b);
    s.modeDescription = AppColors::textSecondary(b);
    return s;
}

WelcomeStyle welcome(Brightness b) {
    // Positional: the badge gradient's two stops take higher alphas on dark (22 and 18 against 14
    // and 10). Then come the icon, title, description, pill fill, border, text and dot, and the
    // line.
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
