#pragma once

// How a report document is cut into pages. The document is laid out once, at the body's width and
// without pages, and the page ends are chosen from the heights it measured: a page ends above the
// first line (or part of a table row: DocumentStyle::tablesAsRows) that would run past its end, so
// no line is ever cut; a heading never ends a page (it starts the next, with the headings directly
// above it, unless they fill their page from its top); a table's header rows never end a page
// either; and a table cut between its rows repeats its header rows at the top of the next page.

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QTextBlockFormat;
class QTextDocument;
class QTextLine;

namespace pdf {

// A stretch of the document, [from, to) in document coordinates, drawn `at` that far below the
// top of the page's body.
struct PageSlice {
    qreal from = 0, to = 0;
    qreal at = 0;
    bool operator==(const PageSlice &) const = default;
};

struct Page {
    QList<PageSlice> slices;    // a table's header rows, then the page's own stretch
    bool headingMoved = false;  // the page ends earlier than it could have, for a heading
    bool operator==(const Page &) const = default;
};

struct PageRules {
    bool headingsWithNext = true;
};

// Lays the document out at its text width as far as it is not yet, step by step: `laidOut` hears
// each step's end as a share of the document (0..1) and may raise to stop. The document must have
// a text width and no page height.
void layOut(QTextDocument &doc, const std::function<void(qreal done)> &laidOut = {});

// Lays the document out (as layOut does), then cuts it into pages of `pageHeight`.
QList<Page> paginate(QTextDocument &doc, qreal pageHeight, const std::function<void(qreal done)> &laidOut = {},
                     PageRules rules = {});

// A block that stands for part of a table row (DocumentStyle::tablesAsRows): where the layout put
// it (its line's left edge), and what it stands for.
struct RowBlock {
    qreal top = 0, bottom = 0, left = 0;
    int table = 0, row = 0, part = 0, parts = 1;
};
// The document's row blocks, in its order (and so from the top down).
QList<RowBlock> rowBlocks(QTextDocument &doc);

// The box of a laid-out line in its block: a line of a fixed height (the report's lines) as tall as
// its format says, where the document sets it; any other its glyphs' height. Page ends fall between
// these boxes.
struct LineBox {
    qreal top = 0, bottom = 0;
};
LineBox lineBox(const QTextLine &line, const QTextBlockFormat &format);

// The first text the pages would not show whole: a block with text but without lines, a line
// whose box no slice holds whole or whose glyphs reach further above or below it than it is tall,
// or one that reaches more than `sideRoom` past the body's left or right edge. Empty when
// everything is drawn.
struct UndrawnRun {
    int position = 0, length = 0;
    QString text;
};
std::optional<UndrawnRun> undrawnRun(QTextDocument &doc, const QList<Page> &pages, qreal sideRoom = 0);
QString undrawnText(QTextDocument &doc, const QList<Page> &pages, qreal sideRoom = 0);

// The root-level headings (their first characters' positions) that end a page: their last line is
// the page's last, and text follows on the next page. A run of headings that starts its page is
// allowed to end it only when it fills the page.
QList<int> headingsEndingPages(QTextDocument &doc, const QList<Page> &pages);

}  // namespace pdf
