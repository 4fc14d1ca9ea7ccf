#pragma once

// GitHub-flavoured Markdown (tables, strikethrough, autolinks, task lists) parsed by cmark-gfm into a
// small element tree with HTML's tag names, so every renderer (screen, PDF) maps the same tree.
//
// Raw HTML is never interpreted: an HTML block or inline tag becomes its literal text. Images keep
// their address only as an attribute; nothing here loads anything.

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
    // "tight" ("true", a list whose items hold no blank lines).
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

}  // namespace markdown
