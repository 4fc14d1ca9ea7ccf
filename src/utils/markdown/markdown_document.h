#pragma once

// Builds a QTextDocument from a Markdown element tree (markdown_tree.h) in a given style. The same
// builder serves the answer bubbles, the report viewer and the PDF export; each brings its own
// style. The document is built through the cursor API, never from HTML, and holds no image or other
// resource, so showing it fetches nothing.

#include "utils/markdown/markdown_tree.h"

#include <QColor>
#include <QFont>
#include <QTextFormat>
#include <array>
#include <optional>

class QTextDocument;
class QUrl;

namespace markdown {

struct DocumentStyle {
    QFont body;
    QColor text;
    qreal lineHeight = 1.6;       // line box as a multiple of the font size
    qreal tableLineHeight = 1.5;  // in table cells
    qreal codeLineHeight = 1.5;   // in code blocks
    qreal blockSpacing = 8;       // below paragraphs, lists, quotes, code blocks and tables
    qreal listItemSpacing = 4;    // between the items of a list

    std::array<QFont, 6> headings;  // h1..h6
    std::array<QColor, 6> headingColors;
    qreal headingLineHeight = 1.4;
    qreal headingTopSpacing = 12;

    QFont inlineCode;
    QColor inlineCodeText;
    QColor inlineCodeBackground;

    QFont codeBlock;
    QColor codeBlockText;
    QColor codeBlockBackground;
    QColor codeBlockBorder;
    qreal codeBlockPadding = 12;
    // Off: the frame carries no background or border (a view that draws rounded boxes paints them
    // under the frame it finds by kCodeBlockProperty).
    bool codeBlockBoxInDocument = true;
    qreal codeBlockRadius = 8;  // the corners of the box such a view paints

    QColor quoteText;
    QColor quoteBar;
    qreal quoteBarWidth = 2;
    qreal quotePadding = 12;

    QColor rule;
    QColor tableBorder;
    QColor tableHeaderBackground;  // invalid: none
    qreal tableCellPadding = 6;
    qreal tableBorderWidth = 1;
    bool tableFullWidth = false;     // tables span the text width (else as wide as their content)
    std::optional<QFont> tableFont;  // cell text; none: the body font
    // Above 0: tables outside quotes are built in parts of this many rows and sized by their view
    // (markdown_tables.h); a streaming table is then laid out again only in its last part.
    int tablePartRows = 0;
    // On: the document holds no table text. Each table stands as one empty block per part of each
    // row, as tall as the row's "heights" attribute says, marked with the table's "rows" number,
    // the row and the part (kRowTableProperty and after); the page that shows the document draws
    // the rows.
    bool tablesAsRows = false;
    qreal ruleWidth = 1;

    QColor link;
    bool linkUnderline = true;
    QColor emphasis;  // invalid: the surrounding colour
    bool emphasisItalic = true;
    qreal listIndent = 22;
    // Empty: bullets are the list's own discs. Otherwise this text is written before each item of
    // an unordered list, hanging in the indent like the numbers of an ordered one.
    QString bulletMarker;
    // Empty: a task item's state is Qt's box. Otherwise the item is written with one of these in
    // place of the bullet (after the number of an ordered one).
    QString taskDoneMarker, taskOpenMarker;
    bool listMarkerBold = false;  // numbers and written bullets in bold

    bool operator==(const DocumentStyle &) const = default;
};

// Set (true) on the frame format of every code block.
inline constexpr int kCodeBlockProperty = QTextFormat::UserProperty + 1;
// Set (true) on the table format of each horizontal rule (a one-cell table with a top border).
inline constexpr int kRuleProperty = QTextFormat::UserProperty + 2;
// Set on each block that stands for part of a table row (DocumentStyle::tablesAsRows): the table's
// number, the row (0 the first), the part of the row (0 the first), how many parts it has, and
// whether it is a header row.
inline constexpr int kRowTableProperty = QTextFormat::UserProperty + 6;
inline constexpr int kRowProperty = QTextFormat::UserProperty + 7;
inline constexpr int kRowPartProperty = QTextFormat::UserProperty + 8;
inline constexpr int kRowPartsProperty = QTextFormat::UserProperty + 9;
inline constexpr int kRowHeaderProperty = QTextFormat::UserProperty + 10;  // true: a header row

// Builds one document again and again as its text grows: when a new tree shares its first top-level
// nodes with the one built before (in the same style), only the nodes from the first that differs
// (and the one that was last) are built anew; of a table built in parts, only the parts from the
// first that differs (and the one that was last). The result is the same as a build from scratch.
// Tables built in parts are sized for the document's text width as it is at the build.
//
// A long document is built a few nodes at a time: `count` builds only the first that many top-level
// nodes (all when negative), and the next build of the same tree (the same `root` again) with a
// larger count goes on from where this one ended, without comparing the nodes built.
class DocumentBuilder {
public:
    explicit DocumentBuilder(QTextDocument &document);
    void build(const Node &root, const DocumentStyle &style, int count = -1);
    // How many top-level nodes the document holds (of the tree built last).
    int builtCount() const { return builtCount_; }
    // The first top-level node the last build made anew (0: all of them), and its first part made
    // anew (0 unless it is a table built in parts).
    int rebuiltFrom() const { return rebuiltFrom_; }
    int rebuiltFromPart() const { return rebuiltFromPart_; }

    struct Checkpoint {
        int position = 0;    // where the content of the node (or of its part) starts
        bool fresh = false;  // an empty block waits there for it
        int node = 0;        // the top-level node
        int part = 0;        // the part of a table built in parts
    };

private:
    QTextDocument &doc_;
    QList<Node> previous_;  // of the tree built last; its first builtCount_ are in the document
    int builtCount_ = 0;
    QList<Checkpoint> checkpoints_;
    DocumentStyle style_;
    bool built_ = false;
    int rebuiltFrom_ = 0;
    int rebuiltFromPart_ = 0;
};

// Replaces the document's content.
void build(const Node &root, QTextDocument &document, const DocumentStyle &style);
void build(const QString &markdownText, QTextDocument &document, const DocumentStyle &style);

// A link a view may hand to the system browser: http or https with a host.
bool isOpenableLink(const QUrl &url);

}  // namespace markdown
