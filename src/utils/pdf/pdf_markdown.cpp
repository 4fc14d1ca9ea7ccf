/*
 * Turns a parsed markdown tree into a smaller tree for the PDF export and builds the fonts and
 * style it is laid out with. pdfTree runs the root's children through Mapper, which keeps
 * headings, paragraphs, lists, code blocks, quotes, rules and tables. Mapper flattens inline
 * markup into strong, em, code and a elements of plain text, drops images, and passes every kept
 * string through the drawable function. It leaves out elements whose text comes out empty. pdfFont
 * sizes its fonts in pixels, as points times units per point, and pdfStyle fills a DocumentStyle
 * from the report palette with them.
 */
#include "utils/pdf/pdf_markdown.h"

#include "design/tokens/report_palette.h"

#include <algorithm>
#include <optional>

namespace pdf {

using markdown::Node;

namespace {

using Drawable = std::function<QString(const QString &)>;

bool is(const Node &n, const char *tag) {
    return n.tag == QLatin1String(tag);
}

// Only h1 to h6 pass: "h7" fails the digit range and "h10" fails the length check.
bool isHeading(const QString &tag) {
    return tag.size() == 2 && tag[0] == QLatin1Char('h') && tag[1] >= u'1' && tag[1] <= u'6';
}

// An empty drawable leaves the text as it is.
QString drawableText(const QString &text, const Drawable &drawable) {
    return drawable ? drawable(text) : text;
}

// Holds the drawable by reference, so a Mapper must not outlive it; pdfTree builds one only for
// the length of its call.
class Mapper {
public:
    explicit Mapper(const Drawable &drawable) : drawable_(drawable) {}

    QList<Node> blocks(const QList<Node> &nodes) {
        QList<Node> out;
        for (const Node &n : nodes)
            if (std::optional<Node> b = block(n)) out.append(std::move(*b));
        return out;
    }

private:
    Node text(const QString &t) const { return Node::textNode(t); }

    // One element holding the plain text of `n`, or none when that is empty.
    std::optional<Node> plain(const QString &tag, const QString &t) const {
        // The element gets a single text child, so inline markup nested inside a strong, em, code
        // or link is not kept apart.
        const QString shown = drawableText(t, drawable_);
        if (shown.isEmpty()) return std::nullopt;
        return Node::element(tag, {text(shown)});
    }

    // Unknown inline elements (anything not matched below) vanish but their children are still
    // walked, so their text survives. Text nodes here are not trimmed, which keeps the spaces
    // between runs.
    void runs(const QList<Node> &nodes, QList<Node> &out) const {
        for (const Node &n : nodes) {
            if (n.isText()) {
                const QString t = drawableText(n.text, drawable_);
                if (!t.isEmpty()) out.append(text(t));
            } else if (is(n, "strong") || is(n, "b")) {
                if (auto e = plain(QStringLiteral("strong"), n.plainText())) out.append(*e);
            } else if (is(n, "em") || is(n, "i")) {
                if (auto e = plain(QStringLiteral("em"), n.plainText())) out.append(*e);
            } else if (is(n, "code")) {
                if (auto e = plain(QStringLiteral("code"), n.plainText())) out.append(*e);
            } else if (is(n, "a")) {
                // The address is printed; the link itself is not kept, so the PDF opens nothing.
                const QString href = n.attribute(QStringLiteral("href"));
                // For example, label "docs" with href "x" gives "docs (x)"; without an href the
                // label alone is kept.
                const QString label = n.plainText() + (href.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(href));
                if (auto e = plain(QStringLiteral("a"), label)) out.append(*e);
            } else if (is(n, "br")) {
                out.append(Node::element(QStringLiteral("br")));
            } else if (is(n, "img")) {
                continue;
            } else {
                runs(n.children, out);
            }
        }
    }

    QList<Node> runsOf(const QList<Node> &nodes) const {
        QList<Node> out;
        runs(nodes, out);
        return out;
    }

    // Gives none when no run survives, so an empty or image-only paragraph is not emitted.
    std::optional<Node> paragraph(const QList<Node> &inlineNodes) const {
        QList<Node> r = runsOf(inlineNodes);
        if (r.isEmpty()) return std::nullopt;
        return Node::element(QStringLiteral("p"), std::move(r));
    }

    // Unknown block tags fall through to a paragraph of their children; a pre is kept even when
    // its text is empty.
    std::optional<Node> block(const Node &n) {
        if (n.isText()) {
            const QString t = drawableText(n.text.trimmed(), drawable_);
            if (t.isEmpty()) return std::nullopt;
            return Node::element(QStringLiteral("p"), {text(t)});
        }
        if (isHeading(n.tag)) {
            QList<Node> r = runsOf(n.children);
            if (r.isEmpty()) return std::nullopt;
            return Node::element(n.tag, std::move(r));
        }
        if (is(n, "p")) return paragraph(n.children);
        if (is(n, "ul") || is(n, "ol")) return list(n);
        if (is(n, "pre")) return Node::element(QStringLiteral("pre"), {text(drawableText(n.plainText(), drawable_))});
        if (is(n, "blockquote")) {
            QList<Node> inner = blocks(n.children);
            if (inner.isEmpty()) return std::nullopt;
            return Node::element(QStringLiteral("blockquote"), std::move(inner));
        }
        if (is(n, "hr")) return Node::element(QStringLiteral("hr"));
        if (is(n, "table")) return table(n);
        if (is(n, "img")) return std::nullopt;
        return paragraph(n.children);
    }

    // Only the ol start and the tight attributes are copied. Children that are neither text nor li
    // are skipped.
    std::optional<Node> list(const Node &n) {
        Node out = Node::element(n.tag);
        if (is(n, "ol") && n.hasAttribute(QStringLiteral("start")))
            out.attributes.append({QStringLiteral("start"), n.attribute(QStringLiteral("start"))});
        if (n.hasAttribute(QStringLiteral("tight")))
            out.attributes.append({QStringLiteral("tight"), n.attribute(QStringLiteral("tight"))});
        for (const Node &li : n.children) {
            if (li.isText()) {
                // Text kept below the nesting limit: an item of its own.
                if (std::optional<Node> p = block(li)) out.children.append(Node::element(QStringLiteral("li"), {*p}));
                continue;
            }
            if (!is(li, "li")) continue;
            Node item = Node::element(QStringLiteral("li"));
            // A task's state: the page writes its mark.
            if (li.hasAttribute(QStringLiteral("checked")))
                item.attributes.append({QStringLiteral("checked"), li.attribute(QStringLiteral("checked"))});
            // Collects each stretch of inline children between block children, so that each
            // stretch becomes one paragraph, in document order.
            QList<Node> pendingInline;
            auto flush = [&] {
                if (auto p = paragraph(pendingInline)) item.children.append(std::move(*p));
                pendingInline.clear();
            };
            for (const Node &c : li.children) {
                const bool blockChild =
                    !c.isText() && (is(c, "p") || is(c, "ul") || is(c, "ol") || is(c, "pre") || is(c, "blockquote") ||
                                    is(c, "hr") || is(c, "table") || isHeading(c.tag));
                if (!blockChild) {
                    pendingInline.append(c);
                    continue;
                }
                flush();
                if (std::optional<Node> b = block(c)) item.children.append(std::move(*b));
            }
            // The trailing stretch after the last block child. An item is appended even when
            // nothing in it survives.
            flush();
            out.children.append(std::move(item));
        }
        // A list whose items all were skipped is dropped.
        if (out.children.isEmpty()) return std::nullopt;
        return out;
    }

    // A cell's plain text, each line trimmed, with the line breaks between its lines.
    QList<Node> cellLines(const Node &cell) const {
        // Starts with one empty line so collectLines always has a last line to add to. For example
        // "a<br> b <br><br>" gives "a", " b ", "", ""; trimmed, with the empty lines at both ends
        // removed, it gives a, br, b. Empty lines inside stay, as an extra br each.
        QStringList lines{QString()};
        collectLines(cell, lines);
        for (QString &line : lines) line = drawableText(line.trimmed(), drawable_);
        while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        while (!lines.isEmpty() && lines.first().isEmpty()) lines.removeFirst();
        QList<Node> out;
        for (qsizetype k = 0; k < lines.size(); ++k) {
            if (k > 0) out.append(Node::element(QStringLiteral("br")));
            if (!lines[k].isEmpty()) out.append(text(lines[k]));
        }
        return out;
    }

    // Elements other than br add their text to the current line, whatever their depth.
    static void collectLines(const Node &n, QStringList &lines) {
        for (const Node &c : n.children) {
            if (c.isText())
                lines.last() += c.text;
            else if (is(c, "br"))
                lines.append(QString());
            else
                collectLines(c, lines);
        }
    }

    // Rows come from thead and tbody and from tr directly under the table, in that order of
    // appearance. The first row with any cell becomes the head, all its cells th; every later cell
    // becomes td.
    std::optional<Node> table(const Node &n) {
        QList<const Node *> rows;
        for (const Node &c : n.children) {
            if (is(c, "thead") || is(c, "tbody")) {
                for (const Node &tr : c.children)
                    if (is(tr, "tr")) rows.append(&tr);
            } else if (is(c, "tr")) {
                rows.append(&c);
            }
        }
        Node head = Node::element(QStringLiteral("thead"));
        Node body = Node::element(QStringLiteral("tbody"));
        for (const Node *tr : rows) {
            // Decided by whether the head is still empty, so a leading row with no th or td cell
            // does not take the head's place.
            const bool first = head.children.isEmpty();
            Node row = Node::element(QStringLiteral("tr"));
            for (const Node &cell : tr->children) {
                if (!is(cell, "th") && !is(cell, "td")) continue;
                Node out = Node::element(first ? QStringLiteral("th") : QStringLiteral("td"));
                out.children = cellLines(cell);
                row.children.append(std::move(out));
            }
            if (row.children.isEmpty()) continue;
            (first ? head : body).children.append(std::move(row));
        }
        // A table with no row holding a cell is dropped; one with only a head row keeps no tbody.
        if (head.children.isEmpty()) return std::nullopt;
        Node out = Node::element(QStringLiteral("table"), {std::move(head)});
        if (!body.children.isEmpty()) out.children.append(std::move(body));
        return out;
    }

    const Drawable &drawable_;
};

}  // namespace

Node pdfTree(const Node &root, const std::function<QString(const QString &)> &drawable) {
    return Node::element(QStringLiteral("body"), Mapper(drawable).blocks(root.children));
}

// The size is rounded to whole pixels: 11 points at 2 units per point gives 22 pixels.
QFont pdfFont(const QString &family, qreal points, bool bold, qreal unitsPerPoint) {
    QFont f(family);
    f.setPixelSize(qRound(points * unitsPerPoint));
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    // Only the loaded fonts draw; shaping is skipped where the text needs none, so every glyph
    // drawn is one the character map names (the PDF's text layer is built from that map).
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferNoShaping));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

markdown::DocumentStyle pdfStyle(const QString &family, qreal u) {
    const ReportPalette::PdfColors c = ReportPalette::pdf();
    auto font = [&](qreal pt, bool bold) { return pdfFont(family, pt, bold, u); };
    markdown::DocumentStyle s;
    s.body = font(11, false);
    s.text = c.text;
    s.lineHeight = 1.6;
    s.tableLineHeight = 1.4;
    s.codeLineHeight = 1.5;
    // Spacings, paddings and widths are given in points and scaled by `u` like the font sizes.
    s.blockSpacing = 6 * u;
    s.listItemSpacing = 3 * u;
    // Point sizes of h1 to h6, all drawn bold.
    const qreal sizes[6] = {22, 18, 15, 13, 12, 12};
    for (int i = 0; i < 6; ++i) {
        s.headings[i] = font(sizes[i], true);
        s.headingColors[i] = c.headings[i];
    }
    s.headingLineHeight = 1.3;
    s.headingTopSpacing = 12 * u;
    s.inlineCode = font(10, false);
    s.inlineCodeText = c.inlineCode;
    s.codeBlock = font(9, false);
    s.codeBlockText = c.codeText;
    s.codeBlockBackground = c.codeBackground;
    s.codeBlockPadding = 10 * u;
    s.codeBlockBoxInDocument = true;
    s.quoteText = c.text;
    s.quoteBar = c.quoteBar;
    s.quoteBarWidth = 3 * u;
    s.quotePadding = 12 * u;
    s.rule = c.rule;
    s.ruleWidth = 1 * u;
    s.tableBorder = c.rule;
    s.tableBorderWidth = 0.5 * u;
    s.tableFullWidth = true;
    s.tableCellPadding = 6 * u;
    s.tableFont = font(9, false);
    s.link = c.link;
    s.linkUnderline = true;
    s.emphasis = c.emphasis;
    s.emphasisItalic = false;
    s.listIndent = 20 * u;
    s.bulletMarker = QStringLiteral("• ");
    // Squares every face of the export draws (they are in GB 2312): a filled one for done.
    s.taskDoneMarker = QStringLiteral("■ ");
    s.taskOpenMarker = QStringLiteral("□ ");
    s.listMarkerBold = true;
    return s;
}

}  // namespace pdf
