#include "features/tasks/task_report_style.h"

#include "design/tokens/app_fonts.h"
#include "design/tokens/task_overlay_palette.h"

namespace task_report {

markdown::DocumentStyle markdownStyle(Brightness brightness) {
    const TaskOverlayPalette::ReportMarkdown c = TaskOverlayPalette::reportMarkdown(brightness);
    markdown::DocumentStyle s;
    s.body = AppFonts::ui(AppFonts::Size::body);
    s.text = c.text;
    s.lineHeight = 1.8;
    s.tableLineHeight = 1.6;
    s.codeLineHeight = 1.6;
    s.blockSpacing = 10;
    s.listItemSpacing = 4;
    const qreal sizes[6] = {22, 18, 16, 14, 14, 14};
    for (int i = 0; i < 6; ++i) {
        s.headings[i] = AppFonts::ui(sizes[i], AppFonts::kSemiBold);
        s.headingColors[i] = i == 0 ? c.headingAccent : c.heading;
    }
    s.headingLineHeight = 1.4;
    s.headingTopSpacing = 14;
    s.inlineCode = AppFonts::number(AppFonts::Size::compact);
    s.inlineCodeText = c.inlineCodeText;
    s.inlineCodeBackground = c.inlineCodeFill;
    s.codeBlock = AppFonts::number(AppFonts::Size::compact);
    s.codeBlockText = c.codeText;
    s.codeBlockBackground = c.codeFill;
    s.codeBlockBorder = c.codeBorder;
    s.codeBlockPadding = 14;
    s.codeBlockBoxInDocument = false;  // MarkdownView draws the rounded panels
    s.quoteText = c.quoteText;
    s.quoteBar = c.quoteBar;
    s.quoteBarWidth = 4;
    s.quotePadding = 14;
    s.rule = c.rule;
    s.tableBorder = c.tableBorder;
    s.tableHeaderBackground = c.tableHeader;
    s.tableCellPadding = 8;
    s.tableFont = AppFonts::ui(AppFonts::Size::compact);  // header cells semi-bold
    s.link = c.link;
    s.linkUnderline = true;
    // A written bullet with an en space after it (Qt's own disc sits a narrow space from the text),
    // hanging in an indent twice as wide: a bullet's text stays where the disc list put it, and the
    // numbers of an ordered list hang the same way.
    s.listIndent = 44;
    s.bulletMarker = QStringLiteral("•\u2002");
    return s;
}

}  // namespace task_report
