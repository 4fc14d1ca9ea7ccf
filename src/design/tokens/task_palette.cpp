/*
 * Builds the task area's colours and control styles: fixed hues for the status roles,
 * brightness-dependent picks for notices and fills, and style structs that mix these with the
 * shared AppColors, AppTheme and ControlPalette tokens. running() is the common accent, reused by
 * the loading arc, empty icon, report tile, buttons and most ::of builders, so changing it
 * recolours all of them. Every button builder copies taskDialogButtonFrame, overrides size or
 * padding, and sets a looks callback that is evaluated per brightness. Nothing is cached; each
 * call builds fresh values.
 */
#include "design/tokens/task_palette.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/control_palette.h"
#include "design/tokens/task_overlay_palette.h"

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

// Scales the ink's own alpha instead of setting a fixed one: an opaque ink (alpha 255) gives
// qRound(25.5) = 26, while a half-transparent ink (128) drops to 13.
QColor soft(const QColor &ink) {
    QColor c = ink;
    c.setAlpha(qRound(ink.alpha() * 0.1));
    return c;
}

// Dark picks a translucent amber, light a solid pale or deep amber; noticeStrip gathers the three
// notice colours into one style.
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

NoticeStripStyle noticeStrip(Brightness b) {
    return {.fill = noticeFill(b), .border = noticeBorder(b), .text = noticeText(b)};
}

LoadingStyle loading(Brightness b) {
    return {.arc = running(), .text = AppColors::textTertiary(b)};
}

EmptyIconStyle emptyIcon(Brightness b) {
    return {.fill = AppColors::primarySoftFill(b), .glyph = running()};
}

SearchFieldStyle searchField(Brightness b) {
    // The focus shows in the ring's colour, as on every other control.
    return {.fill = AppColors::surface(b),
            .border = AppColors::borderSubtle(b),
            .focusBorder = ControlPalette::FocusRingStyle::of(b).ring};
}

ReportTileStyle reportTile(Brightness b) {
    return {.fill = running(), .glyph = AppColors::onPrimaryFill(b)};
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
// Returns the same colours as codeFill; MiniButtonStyle::of uses it as its hover fill.
QColor actionHover(Brightness b) {
    return b == Brightness::dark ? themeColor(0xFFFFFF, 8) : themeColor(0x000000, 5);
}

namespace {
::ButtonStyle taskDialogButtonFrame() {
    ::ButtonStyle s;
    // The shared frame for the button builders below: 96 × 36, radius 10, medium body text, focus
    // policy Qt::NoFocus; cronSubmitButton, downloadButton and linkButton override parts of it
    // after copying.
    s.width = 96;
    s.height = 36;
    s.radius = 10;
    s.fontSize = AppFonts::Size::body;
    s.fontWeight = AppFonts::kMedium;
    s.focus = Qt::NoFocus;
    return s;
}
}  // namespace

::ButtonStyle dialogButton() {
    ::ButtonStyle s = taskDialogButtonFrame();
    // Only normal and hover are set, and the outline stays borderSubtle in both, so the hover
    // shows only as the surfaceHover fill.
    s.looks = [](Brightness b) {
        ButtonLooks looks;
        looks.normal = {Qt::transparent, AppColors::borderSubtle(b), AppColors::textSecondary(b), {}};
        looks.hover =
            ButtonLook{AppColors::surfaceHover(b), AppColors::borderSubtle(b), AppColors::textSecondary(b), {}};
        return looks;
    };
    return s;
}

::ButtonStyle dialogButton(const QColor &fill) {
    ::ButtonStyle s = taskDialogButtonFrame();
    // The lambda captures fill by value, so the style keeps its own copy of the caller's colour;
    // pressed uses fill.darker(110), about 91 % of its brightness, and no hover look is set.
    s.looks = [fill](Brightness b) {
        ButtonLooks looks;
        looks.normal = {fill, Qt::transparent, AppColors::onPrimaryFill(b), {}};
        looks.pressed = ButtonLook{fill.darker(110), Qt::transparent, AppColors::onPrimaryFill(b), {}};
        return looks;
    };
    return s;
}

::ButtonStyle cronSubmitButton() {
    ::ButtonStyle s = taskDialogButtonFrame();
    // Overrides the frame's 96 × 36 with 120 × 40; the disabled look comes from the current
    // AppTheme rather than from cron().
    s.width = 120;
    s.height = 40;
    s.looks = [](Brightness b) {
        const AppTheme &theme = AppTheme::of(b);
        ButtonLooks looks;
        looks.normal = {cron(), Qt::transparent, AppColors::onPrimaryFill(b), {}};
        looks.disabled = ButtonLook{theme.disabledButtonFill, Qt::transparent, theme.disabledButtonText, {}};
        return looks;
    };
    return s;
}

::ButtonStyle downloadButton(const QString &glyph) {
    ::ButtonStyle s = taskDialogButtonFrame();
    s.width = 0;
    s.paddingH = 16;
    s.glyph = glyph;
    s.iconSize = 16;
    s.iconGap = 6;
    s.align = Qt::AlignLeft;
    s.looks = [](Brightness b) {
        ButtonLooks looks;
        looks.normal = {running(), Qt::transparent, AppColors::onPrimaryFill(b), {}};
        // Hover and pressed are derived from running(): lighter(108) raises its brightness by 8 %
        // and darker(115) divides it by 1.15, so all three states follow any change to running().
        looks.hover = ButtonLook{running().lighter(108), Qt::transparent, AppColors::onPrimaryFill(b), {}};
        looks.pressed = ButtonLook{running().darker(115), Qt::transparent, AppColors::onPrimaryFill(b), {}};
        return looks;
    };
    return s;
}

::ButtonStyle linkButton() {
    ::ButtonStyle s = taskDialogButtonFrame();
    s.width = 0;
    s.paddingH = 16;
    s.looks = [](Brightness b) {
        ButtonLooks looks;
        looks.normal = {Qt::transparent, AppColors::borderAccent(b), running(), {}};
        looks.hover = ButtonLook{AppColors::primarySoftFill(b), AppColors::borderAccent(b), running(), {}};
        return looks;
    };
    return s;
}

MiniButtonStyle MiniButtonStyle::of(Brightness b) {
    return {.ink = AppColors::textTertiary(b), .hover = actionHover(b)};
}

FormatOptionStyle FormatOptionStyle::of(Brightness b) {
    return {.hover = TaskOverlayPalette::optionHover(b),
            .icon = running(),
            .title = AppColors::textPrimary(b),
            .hint = AppColors::textTertiary(b)};
}

StockChoiceStyle StockChoiceStyle::of(Brightness b) {
    return {.hover = AppColors::surfaceHover(b),
            .accent = running(),
            .tick = AppColors::onPrimaryFill(b),
            .ring = AppColors::textQuaternary(b),
            .name = AppColors::textPrimary(b),
            .code = AppColors::textTertiary(b)};
}

TemplateCardStyle TemplateCardStyle::of(Brightness b) {
    return {.fill = AppColors::surface(b),
            .hoverFill = AppColors::surfaceElevated(b),
            .border = AppColors::borderSubtle(b),
            .hoverBorder = AppColors::borderAccent(b),
            .tileFill = AppColors::primarySoftFill(b),
            .accent = running(),
            .name = AppColors::textPrimary(b),
            .detail = AppColors::textTertiary(b),
            .onButton = AppColors::onPrimaryFill(b)};
}

namespace {
// Shared by FieldBoxStyle and StockBoxStyle so the cron form's field boxes and stock box draw the
// same input fill and divider-coloured border.
FieldFrameStyle taskFieldFrame(Brightness b) {
    const AppTheme &theme = AppTheme::of(b);
    return {.fill = theme.inputFill, .border = theme.divider};
}
}  // namespace

FieldBoxStyle FieldBoxStyle::of(Brightness b) {
    const AppTheme &theme = AppTheme::of(b);
    return {.frame = taskFieldFrame(b),
            .icon = AppColors::textTertiary(b),
            .text = theme.textMain,
            .placeholder = theme.inputHint,
            .disabled = theme.disabledButtonText};
}

ComboBoxStyle ComboBoxStyle::of(Brightness b) {
    return {.caret = AppColors::textTertiary(b), .disabled = AppColors::textQuaternary(b)};
}

StockBoxStyle StockBoxStyle::of(Brightness b) {
    return {.frame = taskFieldFrame(b), .placeholder = AppTheme::of(b).inputHint};
}

// Ignores the brightness: the fill is running() at a tenth of its alpha and the ink is running()
// itself, so the chip is the same in both themes.
StockChipStyle StockChipStyle::of(Brightness) {
    return {.fill = soft(running()), .ink = running()};
}

// accentDisabled and ring both use textQuaternary, so a disabled checked mark takes the same grey
// as an unchecked ring.
ChoiceMarkStyle ChoiceMarkStyle::of(Brightness b) {
    return {.accent = running(),
            .accentDisabled = AppColors::textQuaternary(b),
            .ring = AppColors::textQuaternary(b),
            .tick = AppColors::onPrimaryFill(b),
            .label = AppColors::textPrimary(b),
            .labelDisabled = AppColors::textTertiary(b)};
}

}  // namespace TaskPalette
