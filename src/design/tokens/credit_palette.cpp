/*
 * Builds the account centre's colours for a brightness. It starts from a few fixed colours and
 * translucent variants made by soft(), and most widget styles draw on AppColors, AppTheme and the
 * shared SelectableStyle so that chips, amount boxes, coupons and date boxes stay in step. The
 * button, chip and modeSegment factories set a ::ButtonStyle's geometry once and attach a looks
 * lambda that rebuilds the colours for whatever brightness the button is painted in. Nothing is
 * cached: each of() call builds fresh values.
 */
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
// Copies the colour and replaces its alpha outright, with no scaling of any alpha it already had.
// The percent maps from 0..100 onto 0..255 with rounding, so 8 gives 255 × 0.08 = 20.4, which
// becomes 20, and 40 gives 102. Callers here pass values from 8 to 60.
QColor soft(const QColor &colour, int percent) {
    QColor c = colour;
    c.setAlpha(qRound(255.0 * percent / 100.0));
    return c;
}

// Only the shadow differs by theme, and it is stronger on the dark canvas. The backdrop is the
// same in both themes, and the divider reuses the border colour.
CardStyle CardStyle::of(Brightness b) {
    const bool dark = b == Brightness::dark;
    return {.fill = AppColors::surface(b),
            .border = AppColors::borderSubtle(b),
            .shadow = themeColor(0x000000, dark ? 40 : 12),
            .backdrop = themeColor(0x000000, 54),
            .divider = AppColors::borderSubtle(b)};
}

// Reads the card's divider, so a change to CardStyle's divider colour carries over to every
// divider.
DividerStyle DividerStyle::of(Brightness b) {
    return {.colour = CardStyle::of(b).divider};
}

ScrollBarStyle ScrollBarStyle::of(Brightness b) {
    return {.handle = AppColors::textQuaternary(b), .handleHover = AppColors::textTertiary(b)};
}

// In the dark theme the dark modules are set on white to keep their contrast. In the light theme
// the ground stays transparent and whatever lies behind shows through.
QrCodeStyle QrCodeStyle::of(Brightness b) {
    return {.ground = b == Brightness::dark ? onColour() : transparent(), .module = qrModule()};
}

// Only the two gradient ends change with the theme. The text is opaque white, and textSoft and
// pillFill are translucent white in both themes.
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
    // The selected look is brand blue in both themes. The unselected fill is translucent white
    // over the dark canvas and an opaque light grey in the light theme.
    return {.selectedFill = brand(),
            .selectedText = onColour(),
            .selectedBorder = brand(),
            .fill = dark ? themeColor(0xFFFFFF, 6) : themeColor(0xF5F7FA),
            .text = AppColors::textPrimary(b),
            .subText = AppColors::textTertiary(b),
            .border = AppColors::borderSubtle(b),
            .hover = AppColors::surfaceHover(b)};
}

// The brightness is unnamed and ignored. Every notice colour is a fixed colour or a soft() tint of
// one, so the boxes look the same in both themes.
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

::ButtonStyle button(ButtonKind kind, int height, const QString &glyph, qreal textSize) {
    ::ButtonStyle s;
    s.height = height;
    s.paddingH = 16;
    // The corner radius is capped at half the height, so a short button turns into a pill. A
    // height of 40 gives min(10, 20) = 10, and a height of 16 gives 8.
    s.radius = qMin<qreal>(10, height / 2.0);
    s.fontSize = textSize;
    s.fontWeight = AppFonts::kMedium;
    s.glyph = glyph;
    // The icon is 4 px larger than the label and truncated to int, so a textSize of 14 gives 18
    // and 13.5 gives 17.
    s.iconSize = int(textSize + 4);
    s.iconGap = 6;
    s.sizing = ButtonSizing::preferred;
    s.minimumIsHint = true;
    s.focus = Qt::NoFocus;
    // The lambda captures kind by value and resolves the colours only when the button is painted,
    // so a theme switch needs no new style.
    s.looks = [kind](Brightness b) {
        const ButtonStyle c = ButtonStyle::of(b);
        ButtonLooks looks;
        switch (kind) {
            case ButtonKind::filled:
                looks.normal = {c.filled, transparent(), c.onFilled, {}};
                // Hover only darkens the brand fill through QColor::darker(108); the text stays
                // onFilled.
                looks.hover = ButtonLook{c.filled.darker(108), transparent(), c.onFilled, {}};
                looks.disabled = ButtonLook{AppColors::surfaceHover(b), transparent(), c.disabledText, {}};
                break;
            case ButtonKind::outlined:
            // Outlined and danger buttons share one branch. Danger swaps the outline for red at 60
            // % and the ink for red, but the disabled look is the neutral one for both kinds.
            case ButtonKind::danger: {
                const bool danger = kind == ButtonKind::danger;
                const QColor outline = danger ? soft(CreditPalette::danger(), 60) : c.outline;
                const QColor ink = danger ? CreditPalette::danger() : c.text;
                looks.normal = {transparent(), outline, ink, {}};
                looks.hover = ButtonLook{c.hover, outline, ink, {}};
                looks.disabled = ButtonLook{transparent(), c.outline, c.disabledText, {}};
                break;
            }
            case ButtonKind::text:
                // A text button never gets a frame, and only hover gives it a fill.
                looks.normal = {transparent(), transparent(), brand(), {}};
                looks.hover = ButtonLook{c.hover, transparent(), brand(), {}};
                looks.disabled = ButtonLook{transparent(), transparent(), c.disabledText, {}};
                break;
        }
        return looks;
    };
    return s;
}

::ButtonStyle chip(int height) {
    ::ButtonStyle s;
    s.height = height;
    s.paddingH = 14;
    s.radius = -1;
    s.fontSize = AppFonts::Size::compact;
    s.fontWeight = AppFonts::kMedium;
    // The checked chip switches to semibold on top of its filled colours.
    s.checkedWeight = AppFonts::kSemiBold;
    s.focus = Qt::NoFocus;
    // Every colour comes from SelectableStyle, so chips match the other selectable items; no
    // disabled look is set.
    s.looks = [](Brightness b) {
        const SelectableStyle c = SelectableStyle::of(b);
        ButtonLooks looks;
        looks.normal = {c.fill, c.border, c.text, {}};
        looks.hover = ButtonLook{c.hover, c.border, c.text, {}};
        looks.checked = ButtonLook{c.selectedFill, c.selectedBorder, c.selectedText, {}};
        return looks;
    };
    return s;
}

::ButtonStyle modeSegment(const QString &glyph) {
    ::ButtonStyle s;
    s.height = 40;
    s.radius = 10;
    s.fontSize = AppFonts::Size::body;
    s.fontWeight = AppFonts::kMedium;
    s.checkedWeight = AppFonts::kSemiBold;
    s.glyph = glyph;
    s.iconSize = 18;
    s.iconGap = 6;
    s.sizing = ButtonSizing::shared;
    s.focus = Qt::NoFocus;
    // Only normal and checked looks are set, so an unchecked segment shows no fill at all.
    s.looks = [](Brightness b) {
        const SelectableStyle c = SelectableStyle::of(b);
        ButtonLooks looks;
        looks.normal = {transparent(), transparent(), AppColors::textSecondary(b), {}};
        looks.checked = ButtonLook{c.selectedFill, transparent(), c.selectedText, {}};
        return looks;
    };
    return s;
}

BalanceChipStyle BalanceChipStyle::of(Brightness b) {
    const AppTheme &theme = AppTheme::of(b);
    // When the theme leaves surfaceContainerHighest invalid (unset), the chip falls back to the
    // plain surface colour.
    return {.fill = theme.surfaceContainerHighest.isValid() ? theme.surfaceContainerHighest : theme.surface,
            .border = AppColors::borderSubtle(b),
            .loading = AppColors::textTertiary(b),
            .normal = brand(),
            .warning = CreditPalette::warning(),
            .critical = CreditPalette::danger(),
            .unit = AppColors::textTertiary(b)};
}

CenterTabStyle CenterTabStyle::of(Brightness b) {
    return {.text = AppColors::textTertiary(b), .selected = brand()};
}

AmountChipStyle AmountChipStyle::of(Brightness b) {
    // This is a field-for-field copy of SelectableStyle, except that the unit uses the fainter
    // subText.
    const SelectableStyle c = SelectableStyle::of(b);
    return {.fill = c.fill,
            .hover = c.hover,
            .border = c.border,
            .text = c.text,
            .unit = c.subText,
            .selectedFill = c.selectedFill,
            .selectedBorder = c.selectedBorder,
            .selectedText = c.selectedText};
}

CustomAmountBoxStyle CustomAmountBoxStyle::of(Brightness b) {
    const SelectableStyle c = SelectableStyle::of(b);
    return {.fill = c.fill, .border = c.border, .selectedBorder = c.selectedBorder};
}

CustomAmountHintStyle CustomAmountHintStyle::of(Brightness b) {
    return {.text = AppColors::textTertiary(b)};
}

// The chip is always drawn in its chosen look: a soft 8 % brand fill with the selected border.
PayMethodChipStyle PayMethodChipStyle::of(Brightness b) {
    return {.fill = soft(brand(), 8),
            .border = SelectableStyle::of(b).selectedBorder,
            .icon = brand(),
            .label = AppColors::textPrimary(b)};
}

CouponOptionStyle CouponOptionStyle::of(Brightness b) {
    const SelectableStyle c = SelectableStyle::of(b);
    // A chosen coupon gets a soft brand fill, and its badge tint rises from 10 % to 16 %.
    return {.fill = c.fill,
            .border = c.border,
            .mark = AppColors::textTertiary(b),
            .selectedFill = soft(brand(), 8),
            .selectedBorder = c.selectedBorder,
            .selectedMark = brand(),
            .badgeFill = soft(brand(), 10),
            .selectedBadgeFill = soft(brand(), 16),
            .badgeText = brand(),
            .name = AppColors::textPrimary(b),
            .expiry = AppColors::textTertiary(b)};
}

// Order cards and coupon cards share the same three text colours.
OrderCardStyle OrderCardStyle::of(Brightness b) {
    return {.title = AppColors::textPrimary(b),
            .detail = AppColors::textTertiary(b),
            .faded = AppColors::textQuaternary(b)};
}

CouponCardStyle CouponCardStyle::of(Brightness b) {
    return {.title = AppColors::textPrimary(b),
            .detail = AppColors::textTertiary(b),
            .faded = AppColors::textQuaternary(b)};
}

CreditRecordStyle CreditRecordStyle::of(Brightness b) {
    return {.title = AppColors::textPrimary(b), .detail = AppColors::textTertiary(b)};
}

DateBoxStyle DateBoxStyle::of(Brightness b) {
    const SelectableStyle c = SelectableStyle::of(b);
    // The frame is built inline, so it keeps FieldFrameStyle's default radius and border width.
    return {.frame = {.fill = c.fill, .border = c.border},
            .hoverFill = c.hover,
            .icon = AppColors::textTertiary(b),
            .date = AppColors::textPrimary(b),
            .placeholder = AppColors::textQuaternary(b)};
}

}  // namespace CreditPalette
