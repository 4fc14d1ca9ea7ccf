#pragma once

// A parsed Markdown tree as a compact text, for comparing trees in tests, and a plain style to
// build documents in.

#include "utils/markdown/markdown_document.h"
#include "utils/markdown/markdown_tree.h"

#include <QString>
#include <QStringList>

namespace markdown_dump {

// tag[attr=value](children), text in quotes.
inline QString dump(const markdown::Node &n) {
    if (n.isText()) return QLatin1Char('"') + n.text + QLatin1Char('"');
    QString s = n.tag;
    for (const auto &[k, v] : n.attributes) s += QStringLiteral("[%1=%2]").arg(k, v);
    if (!n.children.isEmpty()) {
        QStringList parts;
        for (const markdown::Node &c : n.children) parts << dump(c);
        s += QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return s;
}

// Plain sizes and colours: what a test of the builder needs of a style, and nothing of a theme.
inline markdown::DocumentStyle plainStyle() {
    markdown::DocumentStyle s;
    s.body.setPixelSize(14);
    for (QFont &h : s.headings) h.setPixelSize(18);
    s.inlineCode.setPixelSize(13);
    s.codeBlock.setPixelSize(13);
    s.text = Qt::black;
    s.link = Qt::blue;
    s.codeBlockBackground = Qt::lightGray;
    s.quoteBar = Qt::blue;
    s.tableBorder = Qt::gray;
    return s;
}

}  // namespace markdown_dump
