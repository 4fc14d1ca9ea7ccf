/*
 * Supplies the task overlay's colours: the drawer's dim layer, the detail and risk cards, the
 * report's Markdown rendering and the option hover. Each function picks fixed colours by
 * brightness or passes a shared AppColors token through.
 */
#include "design/tokens/task_overlay_palette.h"

#include "design/tokens/app_colors.h"

namespace TaskOverlayPalette {

QColor drawerDim() {
    return themeColor(0x000000, 38);
}

QColor detailCardFill(Brightness b) {
    return b == Brightness::dark ? themeColor(0xFFFFFF, 4) : themeColor(0xF8FAFC);
}
QColor detailCardBorder(Brightness b) {
    return AppColors::borderSubtle(b);
}

// The five colours are positional, so both sets must follow RiskCard's field order, and the light
// and dark sets keep the same order.
RiskCard riskCard(Brightness b) {
    if (b == Brightness::dark) {
        return {themeColor(0x3B2A10), themeColor(0x78501A), themeColor(0xF59E0B), themeColor(0xFBBF24),
                themeColor(0xE8D5B0)};
    }
    return {themeColor(0xFFFBEB), themeColor(0xFDE68A), themeColor(0xD97706), themeColor(0x92400E),
            themeColor(0x78350F)};
}

// Links, the heading accent and the quote bar share one fixed colour in both themes, and codeText
// is fixed too. codeFill, codeBorder, the inline code colours and the table colours change with
// brightness.
ReportMarkdown reportMarkdown(Brightness b) {
    const QColor blue = themeColor(0x2563EB);
    ReportMarkdown m;
    m.text = AppColors::textPrimary(b);
    m.heading = AppColors::textPrimary(b);
    m.headingAccent = blue;
    m.inlineCodeText = b == Brightness::dark ? themeColor(0x93C5FD) : blue;
    m.inlineCodeFill = b == Brightness::dark ? themeColor(0x3B82F6, 18) : themeColor(0x2563EB, 8);
    m.codeFill = b == Brightness::dark ? themeColor(0x0B1220) : themeColor(0x1E293B);
    m.codeBorder = b == Brightness::dark ? themeColor(0x334155) : themeColor(0x0F172A);
    m.codeText = themeColor(0xE2E8F0);
    m.quoteText = AppColors::textSecondary(b);
    m.quoteBar = blue;
    m.rule = AppColors::borderSubtle(b);
    m.tableBorder = b == Brightness::dark ? themeColor(0xFFFFFF, 14) : themeColor(0xE2E8F0);
    m.tableHeader = b == Brightness::dark ? themeColor(0xFFFFFF, 5) : themeColor(0xF8FAFC);
    m.link = blue;
    return m;
}

QColor optionHover(Brightness b) {
    return AppColors::surfaceHover(b);
}

}  // namespace TaskOverlayPalette
