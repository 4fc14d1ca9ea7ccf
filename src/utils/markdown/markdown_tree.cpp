#include "utils/markdown/markdown_tree.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <cstring>
#include <memory>

namespace markdown {

QString Node::attribute(const QString &name, const QString &fallback) const {
    for (const auto &[key, value] : attributes)
        if (key == name) return value;
    return fallback;
}

bool Node::hasAttribute(const QString &name) const {
    for (const auto &a : attributes)
        if (a.first == name) return true;
    return false;
}

namespace {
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

// Elements nest at most this deep; the text below is kept as text.
constexpr int kMaxTreeDepth = 32;

struct ParserDeleter {
    void operator()(cmark_parser *p) const { cmark_parser_free(p); }
};
struct NodeDeleter {
    void operator()(cmark_node *n) const { cmark_node_free(n); }
};

QString markdownTreeStr(const char *s) {
    return s ? QString::fromUtf8(s) : QString();
}

bool typeIs(cmark_node *node, const char *name) {
    const char *t = cmark_node_get_type_string(node);
    return t && std::strcmp(t, name) == 0;
}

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
    if (text.isEmpty()) return;
    if (!parent.children.isEmpty() && parent.children.last().isText()) {
        parent.children.last().text += text;
        return;
    }
    parent.children.append(Node::textNode(text));
}

// The text of everything below `node`, read without recursion; blocks and breaks become spaces.
QString textBelow(cmark_node *node) {
    QString out;
    cmark_iter *iter = cmark_iter_new(node);
    for (cmark_event_type e = cmark_iter_next(iter); e != CMARK_EVENT_DONE; e = cmark_iter_next(iter)) {
        cmark_node *n = cmark_iter_get_node(iter);
        if (n == node) continue;
        const cmark_node_type type = cmark_node_get_type(n);
        if (e == CMARK_EVENT_ENTER) {
            switch (type) {
                case CMARK_NODE_TEXT:
                case CMARK_NODE_CODE:
                case CMARK_NODE_HTML_INLINE:
                case CMARK_NODE_CODE_BLOCK:
                case CMARK_NODE_HTML_BLOCK:
                    out += markdownTreeStr(cmark_node_get_literal(n));
                    break;
                case CMARK_NODE_SOFTBREAK:
                case CMARK_NODE_LINEBREAK:
                    out += QLatin1Char(' ');
                    break;
                default:
                    break;
            }
        } else if ((type & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK && !out.endsWith(QLatin1Char(' '))) {
            out += QLatin1Char(' ');
        }
    }
    cmark_iter_free(iter);
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out.trimmed();
}

class Converter {
public:
    explicit Converter(bool softBreaksAsLineBreaks) : softBreaksAsLineBreaks_(softBreaksAsLineBreaks) {}

    // One top-level node of the document, as convertChildren() of the document converts it.
    void convertTopLevel(cmark_node *node, Node &out) {
        ++depth_;
        convert(node, out);
        --depth_;
    }

    void convertChildren(cmark_node *node, Node &out) {
        // Below a sane depth only the text is kept: the reader recurses, and 50,000 nested quotes
        // would overflow the stack. A list holds items only, so there the text is its one item.
        if (depth_ >= kMaxTreeDepth) {
            const QString kept = textBelow(node);
            if (kept.isEmpty() || (out.tag != QLatin1String("ul") && out.tag != QLatin1String("ol")))
                return addText(out, kept);
            Node item = Node::element(QStringLiteral("li"));
            addText(item, kept);
            out.children.append(std::move(item));
            return;
        }
        ++depth_;
        for (cmark_node *c = cmark_node_first_child(node); c; c = cmark_node_next(c)) convert(c, out);
        --depth_;
    }

private:
    void convert(cmark_node *node, Node &parent) {
        if (typeIs(node, "table")) return table(node, parent);
        if (typeIs(node, "strikethrough")) return element(node, parent, QStringLiteral("del"));

        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_PARAGRAPH:
                return element(node, parent, QStringLiteral("p"));
            case CMARK_NODE_HEADING:
                return element(node, parent,
                               QStringLiteral("h%1").arg(qBound(1, cmark_node_get_heading_level(node), 6)));
            case CMARK_NODE_BLOCK_QUOTE:
                return element(node, parent, QStringLiteral("blockquote"));
            case CMARK_NODE_LIST:
                return list(node, parent);
            case CMARK_NODE_ITEM: {
                Node li = Node::element(QStringLiteral("li"));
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
                const QString lang = info.section(QLatin1Char(' '), 0, 0);
                if (!lang.isEmpty())
                    code.attributes.append({QStringLiteral("class"), QStringLiteral("language-") + lang});
                addText(code, markdownTreeStr(cmark_node_get_literal(node)));
                parent.children.append(Node::element(QStringLiteral("pre"), {std::move(code)}));
                return;
            }
            case CMARK_NODE_HTML_BLOCK: {
                // Shown as it was written, never read as markup.
                QString literal = markdownTreeStr(cmark_node_get_literal(node));
                while (literal.endsWith(QLatin1Char('\n'))) literal.chop(1);
                Node p = Node::element(QStringLiteral("p"));
                addText(p, literal);
                parent.children.append(std::move(p));
                return;
            }
            case CMARK_NODE_THEMATIC_BREAK:
                parent.children.append(Node::element(QStringLiteral("hr")));
                return;
            case CMARK_NODE_TEXT:
            case CMARK_NODE_HTML_INLINE:
                addText(parent, markdownTreeStr(cmark_node_get_literal(node)));
                return;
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
                convertChildren(node, a);
                parent.children.append(std::move(a));
                return;
            }
            case CMARK_NODE_IMAGE: {
                Node img = Node::element(QStringLiteral("img"));
                Node alt;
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
        if (ordered && cmark_node_get_list_start(node) != 1)
            n.attributes.append({QStringLiteral("start"), QString::number(cmark_node_get_list_start(node))});
        if (cmark_node_get_list_tight(node)) n.attributes.append({QStringLiteral("tight"), QStringLiteral("true")});
        convertChildren(node, n);
        parent.children.append(std::move(n));
    }

    void table(cmark_node *node, Node &parent) {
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
            for (cmark_node *cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell), ++column) {
                Node cellNode = Node::element(header ? QStringLiteral("th") : QStringLiteral("td"));
                if (column < aligns.size() && !aligns[column].isEmpty())
                    cellNode.attributes.append({QStringLiteral("align"), aligns[column]});
                convertChildren(cell, cellNode);
                tr.children.append(std::move(cellNode));
            }
            (header ? head : body).children.append(std::move(tr));
        }
        if (!head.children.isEmpty()) tableNode.children.append(std::move(head));
        if (!body.children.isEmpty()) tableNode.children.append(std::move(body));
        parent.children.append(std::move(tableNode));
    }

    bool softBreaksAsLineBreaks_;
    int depth_ = 0;
};

cmark_parser *newParser() {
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

}  // namespace

Node parse(const QString &markdownText, bool softBreaksAsLineBreaks) {
    const QByteArray utf8 = markdownText.toUtf8();
    std::unique_ptr<cmark_parser, ParserDeleter> parser(newParser());
    cmark_parser_feed(parser.get(), utf8.constData(), size_t(utf8.size()));
    std::unique_ptr<cmark_node, NodeDeleter> root(cmark_parser_finish(parser.get()));
    Node body = Node::element(QStringLiteral("body"));
    if (root) Converter(softBreaksAsLineBreaks).convertChildren(root.get(), body);
    return body;
}

}  // namespace markdown
