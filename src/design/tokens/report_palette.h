#pragma once

// Colours of the report files: the exported PDF page (fixed, it is printed on white whatever the
// theme) and the file card under an answer, one style struct per painted part.

#include "design/theme/app_theme.h"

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

// The file card: the card, its badge, texts and the "下载" button.
struct FileCardStyle {
    QColor fill, hoverFill, border;
    QColor badgeFill, badgeIcon;
    QColor name, meta, action;
    QColor buttonFill, buttonHoverFill, buttonText;
    QColor spinner;
};
FileCardStyle fileCard(Brightness b);

// The format menu below "下载".
struct FormatMenuStyle {
    QColor fill, border, hoverFill, icon, label, hint;
};
FormatMenuStyle formatMenu(Brightness b);

}  // namespace ReportPalette
