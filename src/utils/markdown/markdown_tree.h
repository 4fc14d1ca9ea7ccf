#pragma once

// GitHub-flavoured Markdown (tables, strikethrough, autolinks, task lists) parsed by cmark-gfm into a
// small element tree with HTML's tag names, so every renderer (screen, PDF) maps the same tree.
//
// Raw HTML is never interpreted: an HTML block or inline tag becomes its literal text, but for a
// line break tag (<br>, <br/>, <br />), which is a line break, and a comment, which shows nothing.
// Images keep their address only as an attribute; nothing here loads anything.

#include <QList>
#include <QString>
#include <utility>

namespace markdown {

struct Node {
    // Element tags: "body" (the root), "h1".."h6", "p", "ul", "ol", "li", "pre", "code", "blockquote",
    // "hr", "table", "thead", "tbody", "tr", "th", "td", "img", "strong", "em", "del", "a", "br".
    // An empty tag is a text node.
    QString tag;
    QString text;  // text nodes only
    // "href" (a), "src" and "alt" (img), "start" (ol), "checked" ("true"/"false", task list li),
    // "align" ("left", "center", "right"; th and td), "class" ("language-x", the code of a pre),
    // "tight" ("true", a list whose items hold no blank lines), "scale" (a table's cell text as a
    // fraction of the style's size; set by a page that fits the table, never by the parser), and
    // for a page that draws its tables itself (DocumentStyle::tablesAsRows) "rows" (a table's
    // number) and "heights" (a row's, one per part it is drawn in, separated by spaces).
    QList<std::pair<QString, QString>> attributes;
    QList<Node> children;

    bool isText() const { return tag.isEmpty(); }
    QString attribute(const QString &name, const QString &fallback = {}) const;
    bool hasAttribute(const QString &name) const;
    // The text of every text node below, in order.
    QString plainText() const;

    static Node element(const QString &tag, QList<Node> children = {});
    static Node textNode(const QString &text);
    bool operator==(const Node &) const = default;
};

// A line break inside a paragraph is a space, or with `softBreaksAsLineBreaks` a "br" (the PDF
// export keeps the report's lines as written).
Node parse(const QString &markdownText, bool softBreaksAsLineBreaks = false);

// Parses a text that grows at its end (a streaming answer) again and again, giving what parse()
// gives: a text that extends the one parsed before is parsed again only from the last top-level
// block that nothing before it can take in (the block before it is one a blank line ends, and one
// lies between them), and when that is the last block and a table, only its header and its rows
// from the last one on. Anything else is parsed whole: a text that does not extend the last one,
// or one that may define link references (they reach back).
class GrowingParser {
public:
    explicit GrowingParser(bool softBreaksAsLineBreaks = false) : softBreaks_(softBreaksAsLineBreaks) {}
    Node parse(const QString &markdownText);
    // How many of the parses since the start were of the text's end only (tests).
    int partialParses() const { return partial_; }

    struct Lines {
        QList<int> starts, ends;  // of each top-level node, counted from 1 (0: not known)
        QList<bool> closes;       // a blank line after the node ends it for good
        int lastTableHeader = 0;  // of a top-level table that is the last node: its header's line
        int lastTableRow = 0;     // and its last body row's (0: none)
    };

private:
    bool parseTableEnd(const QString &markdownText);

    bool softBreaks_;
    QString text_;
    Node tree_;
    Lines lines_;
    bool parsed_ = false;
    int partial_ = 0;
};

}  // namespace markdown
