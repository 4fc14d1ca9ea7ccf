/*
 * Turns Markdown text into the Node tree of HTML-named elements, using cmark-gfm with its table,
 * strikethrough, autolink and tasklist extensions, and re-parses a text that keeps growing at its
 * end. parseWithLines feeds the text to a new parser and passes each top-level block to Converter.
 * Converter recurses by node type and, past kMaxTreeDepth, flattens everything below through
 * keptBelow. For each output node it records the block's first and last line and whether a blank
 * line ends it for good. GrowingParser keeps the last text, tree and Lines, so a text that extends
 * the last one is parsed again only from a safe block on, or only at a trailing table's end in
 * parseTableEnd.
 */
#include "utils/markdown/markdown_tree.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <QRegularExpression>
#include <cstring>
#include <memory>

namespace markdown {

// Scans in insertion order, so with a repeated name the first value wins. An absent name gives
// `fallback`.
QString Node::attribute(const QString &name, const QString &fallback) const {
    for (const auto &[key, value] : attributes)
        if (key == name) return value;
    return fallback;
}

// Uses the same scan as attribute(), so an attribute whose value is empty still counts as present.
bool Node::hasAttribute(const QString &name) const {
    for (const auto &a : attributes)
        if (a.first == name) return true;
    return false;
}

namespace {
// Walks pre-order: a node's own text comes before its children's, so the result follows document
// order.
void appendText(const Node &n, QString &out) {
    if (n.isText()) out += n.text;
    for (const Node &c : n.children) appendText(c, out);
}
}  // namespace

QString Node::plainText() const {
    QString out;
    appendText(*this, out);
    return out;
}

Node Node::element(const QString &tag, QList<Node> children) {
    Node n;
    n.tag = tag;
    n.children = std::move(children);
    return n;
}

Node Node::textNode(const QString &text) {
    Node n;
    n.text = text;
    return n;
}

namespace {

// Elements nest at most this deep; below, the text is kept with its links and line breaks.
constexpr int kMaxTreeDepth = 32;

// These deleters let parseWithLines hold the parser and the tree in unique_ptr, so both are freed
// on every return, including the early one on a null root.
struct ParserDeleter {
    void operator()(cmark_parser *p) const { cmark_parser_free(p); }
};
struct NodeDeleter {
    void operator()(cmark_node *n) const { cmark_node_free(n); }
};

// cmark gives null for an absent literal or URL; it becomes a null QString, so the callers'
// isEmpty() checks treat absent and empty alike.
QString markdownTreeStr(const char *s) {
    return s ? QString::fromUtf8(s) : QString();
}

// Extension nodes (table, strikethrough, tasklist) are told apart by the type string their
// extension registers. A null type string never matches.
bool typeIs(cmark_node *node, const char *name) {
    const char *t = cmark_node_get_type_string(node);
    return t && std::strcmp(t, name) == 0;
}

// Any byte other than 'l', 'c' or 'r' gives an empty name, and table() then adds no "align"
// attribute.
QString alignName(uint8_t a) {
    switch (a) {
        case 'l':
            return QStringLiteral("left");
        case 'c':
            return QStringLiteral("center");
        case 'r':
            return QStringLiteral("right");
        default:
            return {};
    }
}

// Text kept as text; adjacent text nodes merge so a renderer sees one run.
void addText(Node &parent, const QString &text) {
    // Empty text adds no node. Adjacent runs merge, so adding "a" and then "b" leaves one child
    // "ab".
    if (text.isEmpty()) return;
    if (!parent.children.isEmpty() && parent.children.last().isText()) {
        parent.children.last().text += text;
        return;
    }
    parent.children.append(Node::textNode(text));
}

// Raw HTML that means something to a reader: a line break tag is a line break, and a comment shows
// nothing. Any other tag stays text.
bool isBreakTag(const QString &html) {
    // The pattern is anchored at both ends, so the whole literal must be one tag: "<br>", "<BR/>"
    // and "<br />" match, but "<br class=x>" stays text.
    static const QRegularExpression tag(QStringLiteral("^<br\\s*/?>$"), QRegularExpression::CaseInsensitiveOption);
    return tag.match(html).hasMatch();
}

bool isHtmlComment(const QString &html) {
    return html.startsWith(QLatin1String("<!--"));
}

// The text of raw HTML, comments removed (one left open runs to the end), line break tags (and with
// `linesAsBreaks` line ends) as "br" elements, appended to `parent`.
void addRawHtml(Node &parent, QString html, bool linesAsBreaks) {
    static const QRegularExpression comment(QStringLiteral("<!--.*?(-->|$)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tagOrLine(QStringLiteral("<br\\s*/?>|\n"),
                                              QRegularExpression::CaseInsensitiveOption);
    // Comments go first, so a break tag inside a comment never becomes a line break.
    html.remove(comment);
    qsizetype from = 0;
    // Each match emits the text before it, then a "br". For example, "a<br>b" gives "a", br, "b";
    // with `linesAsBreaks`, "a\nb" gives the same.
    for (QRegularExpressionMatchIterator it = (linesAsBreaks ? tagOrLine : tag).globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        addText(parent, html.mid(from, m.capturedStart() - from));
        parent.children.append(Node::element(QStringLiteral("br")));
        from = m.capturedEnd();
    }
    // The text after the last match, or all of it when nothing matched; addText drops it when it
    // is empty.
    addText(parent, html.mid(from));
}

bool isBreak(const Node &n) {
    return n.tag == QLatin1String("br");
}

// "<n>. " (or "<n>) ") for an item of an ordered list: its start plus the items before it.
QString itemNumber(cmark_node *item) {
    cmark_node *list = cmark_node_parent(item);
    if (!list || cmark_node_get_list_type(list) != CMARK_ORDERED_LIST) return {};
    // For example, a list starting at 3 whose item has two earlier siblings gives "5. ", and a ')'
    // delimiter gives "5) ". A bullet list or an item without a parent gives an empty string,
    // which callers read as no number.
    qint64 number = cmark_node_get_list_start(list);
    for (cmark_node *c = cmark_node_previous(item); c; c = cmark_node_previous(c)) ++number;
    const QChar delimiter = cmark_node_get_list_delim(list) == CMARK_PAREN_DELIM ? QLatin1Char(')') : QLatin1Char('.');
    return QString::number(number) + delimiter + QLatin1Char(' ');
}

// What is kept of everything below `node` past the nesting limit, read without recursion: its
// text with the numbers of ordered items, links with their addresses, and a line break for each
// break and between blocks.
QList<Node> keptBelow(cmark_node *node, bool softBreaksAsLineBreaks) {
    // `kept` collects the output runs; `link` is the one open link being filled until its
    // outermost EXIT.
    Node kept, link;
    int links = 0;  // links do not nest; any inside one is read as its text
    bool inLink = false;
    // Inside a link a break becomes a space, since the kept link holds only text. Outside one, a
    // "br" is added only after some content and never twice in a row, so several blocks closing
    // together give a single break.
    auto lineBreak = [&] {
        if (inLink) return addText(link, QStringLiteral(" "));
        if (!kept.children.isEmpty() && !isBreak(kept.children.last()))
            kept.children.append(Node::element(QStringLiteral("br")));
    };
    // Raw HTML is split into text and breaks with line ends as breaks, then each break goes
    // through lineBreak() so the no-double and inside-link rules still hold.
    auto raw = [&](const QString &html) {
        Node part;
        addRawHtml(part, html, true);
        for (const Node &c : std::as_const(part.children)) {
            if (isBreak(c))
                lineBreak();
            else
                addText(inLink ? link : kept, c.text);
        }
    };
    // cmark's iterator gives ENTER and EXIT events for containers and ENTER only for leaves. The
    // walk keeps no call stack, so any depth is read here. `node` itself is skipped so that its
    // own EXIT adds no break.
    cmark_iter *iter = cmark_iter_new(node);
    for (cmark_event_type e = cmark_iter_next(iter); e != CMARK_EVENT_DONE; e = cmark_iter_next(iter)) {
        cmark_node *n = cmark_iter_get_node(iter);
        if (n == node) continue;
        const cmark_node_type type = cmark_node_get_type(n);
        // Closing the outermost link appends it, but only when it holds text or has an href, so an
        // empty link without an address disappears. Closing any block container adds the break
        // between blocks.
        if (e == CMARK_EVENT_EXIT) {
            if (type == CMARK_NODE_LINK && --links == 0) {
                inLink = false;
                if (!link.children.isEmpty() || link.hasAttribute(QStringLiteral("href")))
                    kept.children.append(std::move(link));
            } else if ((type & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK) {
                lineBreak();
            }
            continue;
        }
        switch (type) {
            case CMARK_NODE_TEXT:
            case CMARK_NODE_CODE:
                addText(inLink ? link : kept, markdownTreeStr(cmark_node_get_literal(n)));
                break;
            case CMARK_NODE_CODE_BLOCK: {
                QString code = markdownTreeStr(cmark_node_get_literal(n));
                // Chopping the final newline keeps split() from giving an empty last line. For
                // example, "a\nb\n" gives "a", br, "b", br.
                if (code.endsWith(QLatin1Char('\n'))) code.chop(1);
                for (const QString &line : code.split(QLatin1Char('\n'))) {
                    addText(kept, line);
                    lineBreak();
                }
                break;
            }
            case CMARK_NODE_HTML_INLINE:
            case CMARK_NODE_HTML_BLOCK:
                raw(markdownTreeStr(cmark_node_get_literal(n)));
                break;
            case CMARK_NODE_SOFTBREAK:
                if (softBreaksAsLineBreaks)
                    lineBreak();
                else
                    addText(inLink ? link : kept, QStringLiteral(" "));
                break;
            case CMARK_NODE_LINEBREAK:
                lineBreak();
                break;
            case CMARK_NODE_ITEM:
                // An ordered item keeps its number, as the list would have shown it.
                if (const QString number = itemNumber(n); !number.isEmpty()) addText(inLink ? link : kept, number);
                break;
            case CMARK_NODE_LINK: {
                // Only the outermost link opens `link`. The counter still rises for inner ones, so
                // the matching EXIT events balance and only the outermost closes it.
                if (links++ > 0) break;
                inLink = true;
                link = Node::element(QStringLiteral("a"));
                const QString href = markdownTreeStr(cmark_node_get_url(n));
                if (!href.isEmpty()) link.attributes.append({QStringLiteral("href"), href});
                break;
            }
            default:
                break;
        }
    }
    cmark_iter_free(iter);
    // Trimming works like this: [" hi", br] loses its trailing break, then its leading space, and
    // gives ["hi"]. Text runs emptied by the trim are removed last.
    QList<Node> out = std::move(kept.children);
    while (!out.isEmpty() && isBreak(out.last())) out.removeLast();
    static const QRegularExpression leading(QStringLiteral("^\\s+")), trailing(QStringLiteral("\\s+$"));
    if (!out.isEmpty() && out.first().isText()) out.first().text.remove(leading);
    if (!out.isEmpty() && out.last().isText()) out.last().text.remove(trailing);
    out.removeIf([](const Node &c) { return c.isText() && c.text.isEmpty(); });
    return out;
}

// Maps cmark nodes to Node by type. `depth_` counts the levels of convertChildren() calls, so
// kMaxTreeDepth bounds the recursion. The soft-break choice is fixed per converter.
class Converter {
public:
    explicit Converter(bool softBreaksAsLineBreaks) : softBreaksAsLineBreaks_(softBreaksAsLineBreaks) {}

    // One top-level node of the document, as convertChildren() of the document converts it.
    void convertTopLevel(cmark_node *node, Node &out) {
        // Counting a top-level node as one level matches what convertChildren() on the document
        // root would count.
        ++depth_;
        convert(node, out);
        --depth_;
    }

    void convertChildren(cmark_node *node, Node &out) {
        // Below a sane depth only the text is kept, with its links and line breaks: the reader
        // recurses, and 50,000 nested quotes would overflow the stack. A list holds items only, so
        // there the text is its one item.
        if (depth_ >= kMaxTreeDepth) {
            // Nothing kept means nothing is added, not even an empty paragraph or item.
            QList<Node> kept = keptBelow(node, softBreaksAsLineBreaks_);
            if (kept.isEmpty()) return;
            // Where blocks belong, the kept runs are one paragraph of them.
            const bool list = out.tag == QLatin1String("ul") || out.tag == QLatin1String("ol");
            const bool blocks = out.tag == QLatin1String("body") || out.tag == QLatin1String("blockquote") ||
                                out.tag == QLatin1String("li");
            if (!list && !blocks) {
                for (Node &c : kept) {
                    if (c.isText())
                        addText(out, c.text);
                    else
                        out.children.append(std::move(c));
                }
                return;
            }
            out.children.append(Node::element(list ? QStringLiteral("li") : QStringLiteral("p"), std::move(kept)));
            return;
        }
        ++depth_;
        // `depth_` rises once for the whole run of siblings, so each level of nesting costs one
        // step toward the limit.
        for (cmark_node *c = cmark_node_first_child(node); c; c = cmark_node_next(c)) convert(c, out);
        --depth_;
    }

private:
    void convert(cmark_node *node, Node &parent) {
        // These are checked before the switch because extension nodes carry no core enum value of
        // their own to switch on.
        if (typeIs(node, "table")) return table(node, parent);
        if (typeIs(node, "strikethrough")) return element(node, parent, QStringLiteral("del"));

        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_PARAGRAPH:
                return element(node, parent, QStringLiteral("p"));
            case CMARK_NODE_HEADING:
                // The level is clamped, so the tag is always "h1" to "h6", even for a level
                // outside that range.
                return element(node, parent,
                               QStringLiteral("h%1").arg(qBound(1, cmark_node_get_heading_level(node), 6)));
            case CMARK_NODE_BLOCK_QUOTE:
                return element(node, parent, QStringLiteral("blockquote"));
            case CMARK_NODE_LIST:
                return list(node, parent);
            case CMARK_NODE_ITEM: {
                Node li = Node::element(QStringLiteral("li"));
                // Only a tasklist item gets "checked"; a plain list item has no such attribute at
                // all.
                if (typeIs(node, "tasklist"))
                    li.attributes.append(
                        {QStringLiteral("checked"), cmark_gfm_extensions_get_tasklist_item_checked(node)
                                                        ? QStringLiteral("true")
                                                        : QStringLiteral("false")});
                convertChildren(node, li);
                parent.children.append(std::move(li));
                return;
            }
            case CMARK_NODE_CODE_BLOCK: {
                Node code = Node::element(QStringLiteral("code"));
                const QString info = markdownTreeStr(cmark_node_get_fence_info(node)).trimmed();
                // The language is the first word of the trimmed info string: "cpp title" gives
                // class "language-cpp", and an empty info string adds no class.
                const QString lang = info.section(QLatin1Char(' '), 0, 0);
                if (!lang.isEmpty())
                    code.attributes.append({QStringLiteral("class"), QStringLiteral("language-") + lang});
                // The literal is kept whole, including any final newline, as one text node of
                // "code".
                addText(code, markdownTreeStr(cmark_node_get_literal(node)));
                parent.children.append(Node::element(QStringLiteral("pre"), {std::move(code)}));
                return;
            }
            case CMARK_NODE_HTML_BLOCK: {
                // Shown as it was written, never read as markup, but for comments and line breaks.
                QString literal = markdownTreeStr(cmark_node_get_literal(node));
                while (literal.endsWith(QLatin1Char('\n'))) literal.chop(1);
                Node p = Node::element(QStringLiteral("p"));
                addRawHtml(p, literal, false);
                while (!p.children.isEmpty() &&
                       (isBreak(p.children.last()) || p.children.last().text.trimmed().isEmpty()))
                    p.children.removeLast();
                if (!p.children.isEmpty()) parent.children.append(std::move(p));
                return;
            }
            case CMARK_NODE_THEMATIC_BREAK:
                parent.children.append(Node::element(QStringLiteral("hr")));
                return;
            case CMARK_NODE_TEXT:
                addText(parent, markdownTreeStr(cmark_node_get_literal(node)));
                return;
            case CMARK_NODE_HTML_INLINE: {
                // An inline HTML literal is a single tag: a lone break tag becomes "br", anything
                // opening with "<!--" is dropped whole, and everything else shows as literal text.
                const QString html = markdownTreeStr(cmark_node_get_literal(node));
                if (isBreakTag(html))
                    parent.children.append(Node::element(QStringLiteral("br")));
                else if (!isHtmlComment(html))
                    addText(parent, html);
                return;
            }
            case CMARK_NODE_SOFTBREAK:
                if (softBreaksAsLineBreaks_)
                    parent.children.append(Node::element(QStringLiteral("br")));
                else
                    addText(parent, QStringLiteral(" "));
                return;
            case CMARK_NODE_LINEBREAK:
                parent.children.append(Node::element(QStringLiteral("br")));
                return;
            case CMARK_NODE_CODE: {
                Node code = Node::element(QStringLiteral("code"));
                addText(code, markdownTreeStr(cmark_node_get_literal(node)));
                parent.children.append(std::move(code));
                return;
            }
            case CMARK_NODE_EMPH:
                return element(node, parent, QStringLiteral("em"));
            case CMARK_NODE_STRONG:
                return element(node, parent, QStringLiteral("strong"));
            case CMARK_NODE_LINK: {
                Node a = Node::element(QStringLiteral("a"));
                const QString href = markdownTreeStr(cmark_node_get_url(node));
                if (!href.isEmpty()) a.attributes.append({QStringLiteral("href"), href});
                // Link content goes through convertChildren(), so the depth limit applies inside
                // links too. An empty URL leaves the "a" without an href.
                convertChildren(node, a);
                parent.children.append(std::move(a));
                return;
            }
            case CMARK_NODE_IMAGE: {
                Node img = Node::element(QStringLiteral("img"));
                Node alt;
                // Alt text is converted into a scratch node and flattened to plain text, so
                // formatting inside it is lost. "src" is always set, even when empty.
                convertChildren(node, alt);
                img.attributes.append({QStringLiteral("src"), markdownTreeStr(cmark_node_get_url(node))});
                img.attributes.append({QStringLiteral("alt"), alt.plainText()});
                parent.children.append(std::move(img));
                return;
            }
            default:
                // Anything else keeps its content.
                convertChildren(node, parent);
                return;
        }
    }

    void element(cmark_node *node, Node &parent, const QString &tag) {
        Node n = Node::element(tag);
        convertChildren(node, n);
        parent.children.append(std::move(n));
    }

    void list(cmark_node *node, Node &parent) {
        const bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
        Node n = Node::element(ordered ? QStringLiteral("ol") : QStringLiteral("ul"));
        // "start" is written only when it differs from 1, so "3. x" gives start="3" and "1. x"
        // gives no attribute.
        if (ordered && cmark_node_get_list_start(node) != 1)
            n.attributes.append({QStringLiteral("start"), QString::number(cmark_node_get_list_start(node))});
        if (cmark_node_get_list_tight(node)) n.attributes.append({QStringLiteral("tight"), QStringLiteral("true")});
        convertChildren(node, n);
        parent.children.append(std::move(n));
    }

    void table(cmark_node *node, Node &parent) {
        // `aligns` has one entry per column. A null alignment array gives empty names, so no cell
        // gets "align".
        const int columns = cmark_gfm_extensions_get_table_columns(node);
        const uint8_t *rawAligns = cmark_gfm_extensions_get_table_alignments(node);
        QList<QString> aligns;
        for (int i = 0; i < columns; ++i) aligns.append(rawAligns ? alignName(rawAligns[i]) : QString());

        Node tableNode = Node::element(QStringLiteral("table"));
        Node head = Node::element(QStringLiteral("thead"));
        Node body = Node::element(QStringLiteral("tbody"));
        for (cmark_node *row = cmark_node_first_child(node); row; row = cmark_node_next(row)) {
            const bool header = cmark_gfm_extensions_get_table_row_is_header(row);
            Node tr = Node::element(QStringLiteral("tr"));
            int column = 0;
            // A row with more cells than `aligns` holds gives the extra cells no "align", since
            // the bound check skips them.
            for (cmark_node *cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell), ++column) {
                Node cellNode = Node::element(header ? QStringLiteral("th") : QStringLiteral("td"));
                if (column < aligns.size() && !aligns[column].isEmpty())
                    cellNode.attributes.append({QStringLiteral("align"), aligns[column]});
                convertChildren(cell, cellNode);
                tr.children.append(std::move(cellNode));
            }
            (header ? head : body).children.append(std::move(tr));
        }
        // An empty section is left out, so a table whose rows are all header rows has only
        // "thead".
        if (!head.children.isEmpty()) tableNode.children.append(std::move(head));
        if (!body.children.isEmpty()) tableNode.children.append(std::move(body));
        parent.children.append(std::move(tableNode));
    }

    bool softBreaksAsLineBreaks_;
    int depth_ = 0;
};

cmark_parser *newParser() {
    // Registering the core extensions runs once per process, through the initialiser of a
    // function-local static. Any extension that cannot be found is simply not attached.
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    Q_UNUSED(registered);
    // No CMARK_OPT_UNSAFE: raw HTML is never passed through.
    cmark_parser *parser = cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_VALIDATE_UTF8);
    for (const char *name : {"table", "strikethrough", "autolink", "tasklist"}) {
        if (cmark_syntax_extension *ext = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, ext);
    }
    return parser;
}

// The tree and the lines its top-level nodes take, from line 1 of `text`.
Node parseWithLines(const QString &text, bool softBreaks, GrowingParser::Lines &lines) {
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<cmark_parser, ParserDeleter> parser(newParser());
    cmark_parser_feed(parser.get(), utf8.constData(), size_t(utf8.size()));
    std::unique_ptr<cmark_node, NodeDeleter> root(cmark_parser_finish(parser.get()));
    Node body = Node::element(QStringLiteral("body"));
    // `lines` is reset before the early return, so a null root never leaves the previous arrays
    // behind.
    lines = {};
    if (!root) return body;
    Converter converter(softBreaks);
    cmark_node *last = nullptr;
    for (cmark_node *c = cmark_node_first_child(root.get()); c; c = cmark_node_next(c)) {
        // One top-level block can yield zero nodes (an HTML block that is only a comment) or more
        // (a block passed through the default case). Entries are added per node produced, so
        // starts, ends and closes stay index-aligned with body.children.
        const qsizetype before = body.children.size();
        converter.convertTopLevel(c, body);
        // Lists, indented code and raw HTML may take in what follows a blank line.
        const cmark_node_type type = cmark_node_get_type(c);
        int fenceLength = 0, fenceOffset = 0;
        char fenceChar = 0;
        const bool closes =
            type == CMARK_NODE_PARAGRAPH || type == CMARK_NODE_HEADING || type == CMARK_NODE_THEMATIC_BREAK ||
            type == CMARK_NODE_BLOCK_QUOTE || typeIs(c, "table") ||
            (type == CMARK_NODE_CODE_BLOCK && cmark_node_get_fenced(c, &fenceLength, &fenceOffset, &fenceChar));
        for (qsizetype k = before; k < body.children.size(); ++k) {
            lines.starts.append(cmark_node_get_start_line(c));
            lines.ends.append(cmark_node_get_end_line(c));
            lines.closes.append(closes);
        }
        last = c;
    }
    // The table markers are set only when the document ends in a table that produced a "table"
    // node and whose last row is a body row. They hold the header's line and the last row's line
    // for parseTableEnd().
    if (last && typeIs(last, "table") && !body.children.isEmpty() &&
        body.children.last().tag == QLatin1String("table")) {
        cmark_node *header = cmark_node_first_child(last);
        cmark_node *row = cmark_node_last_child(last);
        if (header && row && row != header && !cmark_gfm_extensions_get_table_row_is_header(row)) {
            lines.lastTableHeader = cmark_node_get_start_line(header);
            lines.lastTableRow = cmark_node_get_start_line(row);
        }
    }
    return body;
}

// Where line `line` of `text` starts (counted from 1); -1 past the end.
qsizetype lineOffset(const QString &text, int line) {
    qsizetype at = 0;
    for (int l = 1; l < line; ++l) {
        at = text.indexOf(QLatin1Char('\n'), at);
        if (at < 0) return -1;
        ++at;
    }
    return at;
}

}  // namespace

Node parse(const QString &markdownText, bool softBreaksAsLineBreaks) {
    GrowingParser::Lines lines;
    // Same parse as GrowingParser does; the line records are thrown away.
    return parseWithLines(markdownText, softBreaksAsLineBreaks, lines);
}

Node GrowingParser::parse(const QString &markdownText) {
    // The same text as last time returns the stored tree without parsing.
    if (parsed_ && markdownText == text_) return tree_;
    const int count = int(tree_.children.size());
    // The last node that nothing before it can take in: a blank line lies between it and a node
    // before that such a line ends.
    int from = count - 1;
    auto fresh = [this](int k) {
        return lines_.starts[k] > 0 && lines_.ends[k - 1] > 0 && lines_.ends[k - 1] < lines_.starts[k] - 1 &&
               lines_.closes[k - 1];
    };
    while (from > 0 && !fresh(from)) --from;
    // The incremental path needs an earlier parse, a restart point after the first node, and a new
    // text that only appends to the old. It also needs no '\r' and no "]:" anywhere, since a link
    // reference definition can change how earlier text parses.
    const bool extends = parsed_ && from > 0 && markdownText.startsWith(text_) &&
                         !markdownText.contains(QLatin1Char('\r')) && !markdownText.contains(QStringLiteral("]:"));
    bool done = false;
    // The table path runs only when the restart node is the last node and is the recorded trailing
    // table with a body row. If parseTableEnd() refuses, the general re-parse below still runs.
    if (extends && from == count - 1 && lines_.lastTableRow > 0 && lines_.lastTableHeader == lines_.starts.last()) {
        done = parseTableEnd(markdownText);
    }
    if (extends && !done) {
        // Parsed again from the line that node starts on.
        const int line = lines_.starts[from];
        // A start line past the text gives -1, and the whole text is then parsed below.
        const qsizetype at = lineOffset(markdownText, line);
        if (at >= 0) {
            Lines tail;
            const Node part = parseWithLines(markdownText.mid(at), softBreaks_, tail);
            // Nodes from `from` on are replaced by the tail's, with all four arrays cut to the
            // same length.
            tree_.children.resize(from);
            lines_.starts.resize(from);
            lines_.ends.resize(from);
            lines_.closes.resize(from);
            auto shifted = [line](int l) { return l > 0 ? l + line - 1 : 0; };
            for (qsizetype k = 0; k < part.children.size(); ++k) {
                tree_.children.append(part.children[k]);
                lines_.starts.append(shifted(tail.starts[k]));
                lines_.ends.append(shifted(tail.ends[k]));
                lines_.closes.append(tail.closes[k]);
            }
            // The table markers describe the tail's own trailing table, or are cleared when the
            // tail has none with a body row.
            lines_.lastTableHeader = tail.lastTableRow > 0 ? shifted(tail.lastTableHeader) : 0;
            lines_.lastTableRow = tail.lastTableRow > 0 ? shifted(tail.lastTableRow) : 0;
            done = true;
        }
    }
    if (done) {
        // partial_ counts incremental parses only; any other path parses the whole text again,
        // replacing both tree_ and lines_.
        ++partial_;
    } else {
        tree_ = parseWithLines(markdownText, softBreaks_, lines_);
    }
    text_ = markdownText;
    parsed_ = true;
    return tree_;
}

bool GrowingParser::parseTableEnd(const QString &markdownText) {
    // The header and delimiter rows, then the rows from the last on: each row is read from its
    // own line, under the header's columns.
    const qsizetype header = lineOffset(markdownText, lines_.lastTableHeader);
    const qsizetype rows = lineOffset(markdownText, lines_.lastTableHeader + 2);
    const qsizetype lastRow = lineOffset(markdownText, lines_.lastTableRow);
    if (header < 0 || rows <= header || lastRow < rows) return false;
    Lines tail;
    const Node part =
        parseWithLines(markdownText.mid(header, rows - header) + markdownText.mid(lastRow), softBreaks_, tail);
    const Node &before = tree_.children.last();
    if (part.children.isEmpty() || tail.starts.first() != 1 || part.children.first().tag != QLatin1String("table") ||
        part.children.first().children.size() != 2 || before.children.size() != 2 ||
        !(part.children.first().children.first() == before.children.first()))
        return false;
    auto map = [this](int line) {
        if (line <= 0) return 0;
        return line <= 2 ? lines_.lastTableHeader + line - 1 : lines_.lastTableRow + line - 3;
    };
    Node table = before;
    Node &body = table.children.last();
    // The old last body row is dropped and replaced by every reparsed row from it on. These carry
    // text appended to that row and any new rows. tbody exists only when it has rows, so
    // removeLast() has one to remove.
    body.children.removeLast();
    body.children.append(part.children.first().children.last().children);
    tree_.children.last() = std::move(table);
    // Only the table's end line moves; its start is unchanged.
    lines_.ends.last() = map(tail.ends.first());
    // Blocks that now follow the table are appended with mapped lines; index 0 is the table
    // itself.
    for (qsizetype k = 1; k < part.children.size(); ++k) {
        tree_.children.append(part.children[k]);
        lines_.starts.append(map(tail.starts[k]));
        lines_.ends.append(map(tail.ends[k]));
        lines_.closes.append(tail.closes[k]);
    }
    // While the table stays last, its header line is kept and its last row becomes the tail's.
    // Otherwise the markers describe a later trailing table, or are cleared.
    const bool tableLast = part.children.size() == 1;
    lines_.lastTableHeader = tableLast ? lines_.lastTableHeader : tail.lastTableRow > 0 ? map(tail.lastTableHeader) : 0;
    lines_.lastTableRow = tableLast ? map(tail.lastTableRow) : tail.lastTableRow > 0 ? map(tail.lastTableRow) : 0;
    return true;
}

}  // namespace markdown
