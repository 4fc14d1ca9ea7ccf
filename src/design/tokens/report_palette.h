#pragma once

// Colours of the report files: the exported PDF page (fixed, it is printed on white whatever the
// theme) and the file card under an answer, one style struct per painted part with its measures.

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"

#include <QColor>
#include <array>

namespace ReportPalette {

// The PDF page.
struct PdfColors {
    QColor text;         // body text
    QColor titleFooter;  // the title header and the page footer
    std::array<QColor, 6> headings;
    QColor codeText, codeBackground;
    QColor quoteBar;
    QColor rule;  // horizontal rules and table lines
    QColor emphasis;
    QColor inlineCode;
    QColor link;
};
PdfColors pdf();

// The file card: the card, its badge, texts and the "下载" button. The name sits on the upper
// line and the meta line below it, between the badge and the button, `textGap` from either.
struct FileCardStyle {
    QColor fill, hoverFill, border;
    QColor badgeFill, badgeIcon;
    QColor name, meta, action;
    QColor buttonFill, buttonHoverFill, buttonText;
    QColor spinner;
    int height = 64, maxWidth = 480, minWidth = 240, padding = 12;
    qreal radius = 12, borderWidth = 1;
    qreal badgeSize = 40, badgeRadius = 10, badgeIconSize = 22;
    qreal textGap = 12, nameTop = 11, nameHeight = 22, metaTop = 35, metaHeight = 18;
    qreal nameSize = AppFonts::Size::body, metaSize = AppFonts::Size::caption;
    int nameWeight = AppFonts::kSemiBold, actionWeight = AppFonts::kBold;
    int buttonHeight = 32, buttonPaddingH = 12, buttonIconSize = 16, buttonGap = 4;
    qreal buttonRadius = 8;
    qreal buttonTextSize = AppFonts::Size::compact;
    int buttonTextWeight = AppFonts::kMedium;
    int spinnerSize = 18;
    int menuGap = 4;  // between the button and the format menu below it
};
FileCardStyle fileCard(Brightness b);

// The format menu below "下载": a row per format, its icon at the left and two lines of text.
struct FormatMenuStyle {
    QColor fill, border, hoverFill, icon, label, hint;
    int width = 232, rowHeight = 56, padding = 6;
    qreal radius = 10, rowRadius = 8, borderWidth = 1;
    int iconLeft = 10, iconBox = 24, textLeft = 44, textRight = 10, textInsetV = 9;
    qreal iconSize = 20;
    qreal labelSize = AppFonts::Size::body, hintSize = AppFonts::Size::caption;
    int labelWeight = AppFonts::kSemiBold;
};
FormatMenuStyle formatMenu(Brightness b);

}  // namespace ReportPalette
