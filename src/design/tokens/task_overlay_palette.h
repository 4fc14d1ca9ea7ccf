#pragma once

#include "design/theme/app_theme.h"

#include <QColor>

// Colours of the task page's detail drawer and report viewer that the shared tokens do not hold.
namespace TaskOverlayPalette {

// The lighter layer (black at 38 %) behind the detail drawer.
QColor drawerDim();
// The drawer's inner card of rows.
QColor detailCardFill(Brightness b);
QColor detailCardBorder(Brightness b);

// The risk card under a report: fill, border, icon, title and text.
struct RiskCard {
    QColor fill, border, icon, title, text;
    qreal radius = 10, borderWidth = 1;
    int iconSize = 16;
};
RiskCard riskCard(Brightness b);

// The report's Markdown.
struct ReportMarkdown {
    QColor text, heading, headingAccent, inlineCodeText, inlineCodeFill, codeFill, codeBorder, codeText, quoteText,
        quoteBar, rule, tableBorder, tableHeader, link;
};
ReportMarkdown reportMarkdown(Brightness b);

// The options of the export-format choice under the pointer.
QColor optionHover(Brightness b);

}  // namespace TaskOverlayPalette
