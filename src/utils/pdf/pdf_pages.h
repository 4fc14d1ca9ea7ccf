#pragma once

// How a laid-out report document is cut into pages: where headings force a new page, where each
// page's content ends, and whether every text that was laid out is drawn on some page. The page
// height is the document's page size.

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QTextDocument;

namespace pdf {

// A heading never ends a page: when the block after a heading starts on the next page, the heading
// (with the headings directly above it) starts that page. The document is laid out again from each
// moved heading on, and in full after a pass that moved any, until none moves. True when any moved.
bool keepHeadingsWithNext(QTextDocument &doc);

// Splits every block that runs across a page's end where the page ends (the lines keep their
// places): Qt also draws the line just above a page's clip, which would write the last line of a
// page into the next page's text a second time, out of sight. True when any was split.
bool splitBlocksAtPageEnds(QTextDocument &doc);

// Both rules above, again and again until neither changes anything: a moved heading moves what
// follows it to other page ends, and the full layout after a split may place later lines a little
// differently. False when kPageRuleRounds rounds still changed something (the rounds always end).
// `afterRound`, when given, is called after every round (an export's progress and its way out).
inline constexpr int kPageRuleRounds = 12;
bool applyPageRules(QTextDocument &doc, const std::function<void()> &afterRound = {});
// Whether no block runs across a page's end and no heading ends a page (but one whose run fills
// its page from the top).
bool meetsPageRules(QTextDocument &doc);

// The bottom of the laid-out lines on each of the `pages` pages, in document coordinates.
QList<qreal> contentBottoms(QTextDocument &doc, int pages);
// The top of the laid-out lines on each page, and one more entry past the last page (the page's end).
QList<qreal> contentTops(QTextDocument &doc, int pages);

// The first text the pages would not show whole: a block with text but without lines, a line
// without height, below the last page, across a page's end or past its left or right edge (the
// body's clip would cut it). Empty when everything is drawn.
QString undrawnText(QTextDocument &doc);
// The same text as its place in the document.
struct UndrawnRun {
    int position = 0, length = 0;
    QString text;
};
std::optional<UndrawnRun> undrawnRun(QTextDocument &doc);

}  // namespace pdf
