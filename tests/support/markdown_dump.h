#pragma once

// A parsed Markdown tree as a compact text, for comparing trees in tests.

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

}  // namespace markdown_dump
