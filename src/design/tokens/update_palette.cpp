/*
 * Builds the update prompts' colours and their button and spinner styles from a brightness.
 * DialogStyle::of is the source the others draw on: NotesColors takes its link, ProgressBarStyle
 * its track and accent, and the spinner and button builders call it again inside their callbacks,
 * so each follows the brightness at the time it is asked rather than a stored copy.
 */
#include "design/tokens/update_palette.h"

#include "design/tokens/app_colors.h"

namespace UpdatePalette {

DialogStyle DialogStyle::of(Brightness b) {
    const bool dark = b == Brightness::dark;
    DialogStyle s;
    s.dim = themeColor(0x000000, 54);
    s.boxFill = AppColors::surface(b);
    s.boxBorder = AppColors::borderSubtle(b);
    s.title = AppColors::textPrimary(b);
    s.label = AppColors::textTertiary(b);
    s.value = AppColors::textPrimary(b);
    s.heading = AppColors::textSecondary(b);
    s.notes = AppColors::textPrimary(b);
    // Of the hues set directly here, only link, accentDisabled and track differ between
    // brightnesses; accent, success and failure stay the same in both.
    s.link = themeColor(dark ? 0x60A5FA : 0x2563EB);
    s.accent = themeColor(0x2563EB);
    s.onAccent = themeColor(0xFFFFFF);
    s.accentDisabled = themeColor(0x2563EB, dark ? 40 : 45);
    s.onAccentDisabled = themeColor(0xFFFFFF, 85);
    s.quietText = AppColors::textSecondary(b);
    s.quietHoverFill = AppColors::surfaceHover(b);
    s.track = themeColor(0x2563EB, dark ? 22 : 14);
    s.stageText = AppColors::textPrimary(b);
    s.failedText = themeColor(0xEF4444);
    s.reasonText = AppColors::textSecondary(b);
    s.success = themeColor(0x22C55E);
    s.failure = themeColor(0xEF4444);
    return s;
}

NotesColors NotesColors::of(Brightness b) {
    const AppTheme &t = AppTheme::of(b);
    NotesColors c;
    c.text = AppColors::textPrimary(b);
    c.heading = AppColors::textPrimary(b);
    c.inlineCode = AppColors::brandBlue();
    c.codeSurface = t.surfaceContainerHigh;
    c.codeBorder = t.outlineVariant;
    c.quoteText = AppColors::textSecondary(b);
    c.quoteBar = AppColors::brandBlue();
    c.rule = t.outlineVariant;
    c.tableBorder = t.outline;
    c.tableHeader = AppColors::surfaceElevated(b);
    c.link = DialogStyle::of(b).link;
    return c;
}

ProgressBarStyle ProgressBarStyle::of(Brightness b) {
    const DialogStyle dialog = DialogStyle::of(b);
    return {.track = dialog.track, .fill = dialog.accent};
}

ArcSpinnerStyle spinner(int size) {
    // The stroke is a ninth of the size, kept at least 2: size 18 gives 2, size 36 gives 4, and
    // size 10 gives max(2, 1.11) = 2.
    const qreal width = qMax(2.0, size / 9.0);
    ArcSpinnerStyle s;
    s.size = size;
    s.stroke = {width, width / 2};
    s.sweep = 100;
    // Both callbacks look up the widget's brightness through dialogOf each time they are called.
    s.colour = [](const QWidget *w) { return dialogOf(w).accent; };
    s.track = [](const QWidget *w) { return dialogOf(w).track; };
    return s;
}

::ButtonStyle textButton(bool accent) {
    ::ButtonStyle s;
    s.height = 38;
    s.paddingH = 16;
    s.radius = 10;
    s.fontSize = AppFonts::Size::body;
    s.fontWeight = AppFonts::kMedium;
    s.looks = [accent](Brightness b) {
        const DialogStyle d = DialogStyle::of(b);
        // Accent buttons use the link colour and quiet ones quietText; the disabled look scales
        // that colour's alpha by 0.45, so an opaque text becomes alpha 0.45.
        const QColor text = accent ? d.link : d.quietText;
        QColor faded = text;
        faded.setAlphaF(faded.alphaF() * 0.45);
        ButtonLooks looks;
        looks.normal = {Qt::transparent, Qt::transparent, text, {}};
        looks.hover = ButtonLook{d.quietHoverFill, Qt::transparent, text, {}};
        looks.disabled = ButtonLook{Qt::transparent, Qt::transparent, faded, {}};
        return looks;
    };
    return s;
}

::ButtonStyle filledButton() {
    ::ButtonStyle s;
    s.height = 38;
    s.paddingH = 20;
    s.radius = 10;
    s.fontSize = AppFonts::Size::body;
    s.fontWeight = AppFonts::kSemiBold;
    s.looks = [](Brightness b) {
        const DialogStyle d = DialogStyle::of(b);
        ButtonLooks looks;
        looks.normal = {d.accent, Qt::transparent, d.onAccent, {}};
        looks.disabled = ButtonLook{d.accentDisabled, Qt::transparent, d.onAccentDisabled, {}};
        return looks;
    };
    return s;
}

}  // namespace UpdatePalette
