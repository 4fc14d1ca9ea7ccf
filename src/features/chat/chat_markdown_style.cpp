#include "features/chat/chat_markdown_style.h"

#include "design/tokens/app_fonts.h"
#include "design/tokens/chat_palette.h"

namespace chat_markdown {

namespace {

// `top` laid over the opaque `ground`.
QColor laidOver(const QColor &top, const QColor &ground) {
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + ground.redF() * (1 - a)),
                            float(top.greenF() * a + ground.greenF() * (1 - a)),
                            float(top.blueF() * a + ground.blueF() * (1 - a)));
}

}  // namespace

markdown::DocumentStyle style(Brightness brightness, double scale) {
    const ChatPalette::MarkdownColors c = ChatPalette::markdown(brightness);
    const qreal rsm = 13 * scale, rbase = 14 * scale, rmd = 16 * scale, rlg = 20 * scale;
    markdown::DocumentStyle s;
    s.body = AppFonts::ui(rbase);
    s.text = c.text;
    s.lineHeight = 1.6;
    s.blockSpacing = 8;
    s.listItemSpacing = 2;
    const qreal headingSizes[6] = {rlg, rmd, rbase, rbase, rbase, rbase};
    for (int i = 0; i < 6; ++i) {
        s.headings[i] = AppFonts::ui(headingSizes[i], AppFonts::kSemiBold);
        s.headingColors[i] = c.heading;
    }
    s.headingLineHeight = 1.4;
    s.headingTopSpacing = 8;
    s.inlineCode = AppFonts::number(rsm);
    s.inlineCodeText = c.inlineCode;
    s.inlineCodeBackground = c.codeSurface;
    s.codeBlock = AppFonts::number(rsm);
    s.codeBlockText = c.text;
    s.codeBlockBackground = c.codeSurface;
    s.codeBlockBorder = c.codeBorder;
    s.codeBlockPadding = 12;
    s.codeBlockBoxInDocument = false;  // MarkdownView draws the rounded boxes
    s.quoteText = c.quoteText;
    s.quoteBar = c.quoteBar;
    s.quoteBarWidth = 2;
    s.quotePadding = 12;
    s.rule = c.rule;
    // The view rules the tables itself (markdown_tables.h) in whole-pixel lines: the outline laid
    // over the canvas the answer sits on, as a translucent line costs a hundred times more to fill.
    s.tableBorder = laidOver(c.tableBorder, AppTheme::of(brightness).canvas);
    s.tableHeaderBackground = c.tableHeader;
    s.tableCellPadding = 6;
    // An answer streams: a long table is laid out again only in its last part of rows.
    s.tablePartRows = 8;
    s.link = c.link;
    s.linkUnderline = true;
    // A written bullet with an en space after it (Qt's own disc sits a narrow space from the text),
    // hanging in an indent twice as wide: a bullet's text stays where the disc list put it, and the
    // numbers of an ordered list hang the same way.
    s.listIndent = 44;
    s.bulletMarker = QStringLiteral("•\u2002");
    return s;
}

}  // namespace chat_markdown
