/*
 * Fills the report palettes. pdf() takes no brightness and returns fixed colours, so the exported
 * page looks the same under either theme. fileCard() and formatMenu() take a brightness and draw
 * on the shared surface, border and text colours. Only colour fields are set; the sizes keep the
 * header's defaults.
 */
#include "design/tokens/report_palette.h"

#include "design/tokens/app_colors.h"

namespace ReportPalette {

namespace {
bool reportPaletteDark(Brightness b) {
    return b == Brightness::dark;
}
}  // namespace

PdfColors pdf() {
    PdfColors c;
    c.text = themeColor(0x000000);
    c.titleFooter = themeColor(0x757575);
    // One colour per heading in array order; the fifth and sixth are the same value.
    c.headings = {themeColor(0x0D47A1), themeColor(0x1565C0), themeColor(0x1976D2),
                  themeColor(0x424242), themeColor(0x616161), themeColor(0x616161)};
    c.codeText = themeColor(0x212121);
    c.codeBackground = themeColor(0xF5F5F5);
    c.quoteBar = themeColor(0x64B5F6);
    c.rule = themeColor(0xBDBDBD);
    c.emphasis = themeColor(0x616161);
    c.inlineCode = themeColor(0xD32F2F);
    c.link = themeColor(0x1976D2);
    return c;
}

FileCardStyle fileCard(Brightness b) {
    const QColor blue = AppTheme::of(b).primary;
    FileCardStyle s;
    s.fill = AppColors::surfaceElevated(b);
    s.hoverFill = AppColors::surfaceHover(b);
    s.border = AppColors::borderSubtle(b);
    // The badge ground is a tint at 18 % alpha in dark and 10 % in light.
    s.badgeFill = themeColor(0x2563EB, reportPaletteDark(b) ? 18 : 10);
    s.badgeIcon = blue;
    s.name = AppColors::textPrimary(b);
    s.meta = AppColors::textSecondary(b);
    s.action = blue;
    s.buttonFill = blue;
    s.buttonHoverFill = themeColor(0x1D4ED8);
    s.buttonText = AppColors::onPrimaryFill(b);
    s.spinner = blue;
    return s;
}

FormatMenuStyle formatMenu(Brightness b) {
    // This brace list is positional, so it must follow FormatMenuStyle's declaration order: fill,
    // border, hoverFill, icon, label, hint. Reordering either side would swap colours without any
    // compile error.
    return {AppColors::surface(b),   AppColors::borderSubtle(b), AppColors::surfaceHover(b),
            AppTheme::of(b).primary, AppColors::textPrimary(b),  AppColors::textTertiary(b)};
}

}  // namespace ReportPalette
