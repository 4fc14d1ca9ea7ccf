#include "utils/pdf/pdf_table_fit.h"

#include "utils/markdown/markdown_lists.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <numeric>
#include <utility>

namespace pdf {

using markdown::Node;

namespace {

bool hasTag(const Node &n, const char *tag) {
    return n.tag == QLatin1String(tag);
}

// The widest run of `t` that a line cannot break.
qreal widestUnbreakable(const QString &t, const QFontMetricsF &metrics) {
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, t);
    qreal widest = 0;
    qsizetype start = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        widest = std::max(widest, metrics.horizontalAdvance(t.mid(start, at - start).trimmed()));
        start = at;
    }
    return widest;
}

// The lines of a cell's text (the page's cells hold text and line breaks).
QStringList cellTextLines(const Node &cell) {
    QStringList lines{QString()};
    for (const Node &c : cell.children) {
        if (hasTag(c, "br"))
            lines.append(QString());
        else
            lines.last() += c.plainText();
    }
    return lines;
}

// Characters a column may keep on a line before its text wraps, at the least (in ems): at the
// page's measure, and where a table is fitted to the body by wrapping.
constexpr qreal kReadableEms = 6;
constexpr qreal kWrappedEms = 4;
// The smallest cell text a fitted table is set in (7 pt of the page's 9), reached in these steps.
constexpr qreal kCellTextFloor = 7.0 / 9.0;
constexpr int kCellTextSteps = 4;
// Quotes indent their content up to this depth (as the document builder does).
constexpr int kQuoteLevelsIndented = 8;

// Each column's widest word and widest line, at the page's size.
struct ColumnText {
    QList<qreal> word, line;
};

using ColumnGroups = QList<std::pair<int, int>>;  // first column, count

class TableFitter {
public:
    TableFitter(const markdown::DocumentStyle &style, qreal width, const std::function<void()> &eachTable)
        : style_(style),
          width_(width),
          eachTable_(eachTable),
          cell_(style.tableFont.value_or(style.body)),
          header_(cell_),
          marker_(style.body) {
        header_.setWeight(QFont::DemiBold);
        if (style.listMarkerBold) marker_.setWeight(QFont::Bold);
    }

    QList<Node> blocks(const QList<Node> &nodes, qreal left, int quotes) const {
        QList<Node> out;
        for (const Node &n : nodes) {
            if (hasTag(n, "table")) {
                out += fit(n, left);
                if (eachTable_) eachTable_();
                continue;
            }
            Node copy = n;
            if (hasTag(n, "ul") || hasTag(n, "ol")) {
                // Where the builder sets the items' blocks: one indent in, and right of markers
                // wider than the indent.
                const qreal itemLeft = left + style_.listIndent + markdown::listMarkerShift(n, style_, marker_);
                for (Node &li : copy.children) li.children = blocks(li.children, itemLeft, quotes);
            } else if (hasTag(n, "blockquote")) {
                const qreal step = quotes < kQuoteLevelsIndented ? style_.quoteBarWidth + style_.quotePadding : 0;
                copy.children = blocks(n.children, left + step, quotes + 1);
            }
            out.append(std::move(copy));
        }
        return out;
    }

private:
    // Measured once: the sizes and measures tried below scale these.
    ColumnText measure(const QList<const Node *> &rows, int columns) const {
        const QFontMetricsF cellMetrics(cell_), headerMetrics(header_);
        ColumnText text{QList<qreal>(columns, 0), QList<qreal>(columns, 0)};
        for (const Node *tr : rows)
            for (int c = 0; c < tr->children.size(); ++c) {
                const Node &cell = tr->children[c];
                const QFontMetricsF &m = hasTag(cell, "th") ? headerMetrics : cellMetrics;
                for (const QString &t : cellTextLines(cell)) {
                    text.word[c] = std::max(text.word[c], widestUnbreakable(t, m));
                    text.line[c] = std::max(text.line[c], m.horizontalAdvance(t));
                }
            }
        return text;
    }

    // The room each column asks for with its text at `scale` of the page's size, keeping up to
    // `ems` of it on a line; with its cell's padding and borders. `breakWords`: a word wider than
    // that breaks inside itself (the layout breaks it anywhere), so it asks for no more.
    QList<qreal> needs(const ColumnText &text, qreal scale, qreal ems, bool breakWords = false) const {
        const qreal em = cell_.pixelSize() > 0 ? cell_.pixelSize() : QFontMetricsF(cell_).height();
        QList<qreal> out;
        for (qsizetype c = 0; c < text.word.size(); ++c) {
            const qreal line = std::min(text.line[c], ems * em);
            out << scale * (breakWords ? line : std::max(text.word[c], line)) + 2 * style_.tableCellPadding +
                       2 * style_.tableBorderWidth;
        }
        return out;
    }

    static qreal total(const QList<qreal> &widths) { return std::accumulate(widths.begin(), widths.end(), qreal(0)); }

    // The scale of the cell text `step` steps towards the floor, as the builder sets it (whole
    // pixels).
    qreal scaleAt(int step) const {
        const qreal wanted = 1 - step * (1 - kCellTextFloor) / kCellTextSteps;
        const int pixels = cell_.pixelSize();
        return pixels > 0 ? qreal(qRound(pixels * wanted)) / pixels : wanted;
    }

    QList<Node> fit(const Node &table, qreal left) const {
        QList<const Node *> rows;
        for (const Node &section : table.children)
            for (const Node &tr : section.children) rows.append(&tr);
        int columns = 0;
        for (const Node *tr : rows) columns = std::max(columns, int(tr->children.size()));
        const ColumnText text = measure(rows, columns);
        const qreal room = width_ - left - 2 * style_.tableBorderWidth;
        // The table spans the room it has, borders included.
        Node sized = table;
        sized.attributes.append({QString(kTableWidthAttribute), QString::number(width_ - left, 'g', 10)});
        const QList<qreal> readable = needs(text, 1, kReadableEms);
        if (total(readable) <= room) return {sized};
        // Whole, wrapped to fewer characters a line and then in smaller text; then with the words
        // too long for their columns broken inside themselves.
        for (const bool breakWords : {false, true})
            for (int step = 0; step <= kCellTextSteps; ++step) {
                const qreal scale = scaleAt(step);
                if (total(needs(text, scale, kWrappedEms, breakWords)) > room) continue;
                Node fitted = sized;
                if (step > 0) fitted.attributes.append({QStringLiteral("scale"), QString::number(scale, 'g', 6)});
                return {fitted};
            }
        // Split at the page's size, long words broken; the label columns lead every part.
        const QList<qreal> parted = needs(text, 1, kReadableEms, true);
        const int labels = labelColumns(rows, parted, room);
        qreal labelWidth = 0;
        for (int c = 0; c < labels; ++c) labelWidth += parted[c];
        const ColumnGroups groups = groupColumns(parted, labels, room - labelWidth);
        if (groups.size() <= 1) return {sized};
        QList<Node> out;
        for (const auto &[first, count] : groups) {
            QList<int> shown;
            for (int c = 0; c < labels; ++c) shown << c;
            for (int c = first; c < first + count; ++c) shown << c;
            out.append(columnsOf(sized, shown));
        }
        return out;
    }

    // Whether the text of a body cell is a figure: digits with their signs, separators, percent
    // and unit signs.
    static bool isFigure(const QString &text) {
        static const QRegularExpression figure(
            QStringLiteral(R"(^[+\-−±]?[¥$€£]?\d[\d,.，]*\s*(%|‰|x|倍|亿|万|元|pp|bp)?$)"));
        return figure.match(text.trimmed()).hasMatch();
    }

    // How many leading columns label the rows: the text columns before the first column of
    // figures (one whose body cells are mostly figures), at least the first,
    // and as many of them as leave room for the widest other column.
    static int labelColumns(const QList<const Node *> &rows, const QList<qreal> &needs, qreal room) {
        const int columns = int(needs.size());
        auto figures = [&](int c) {
            int cells = 0, numbers = 0;
            for (qsizetype r = 1; r < rows.size(); ++r) {
                if (c >= rows[r]->children.size()) continue;
                const QString t = rows[r]->children[c].plainText().trimmed();
                if (t.isEmpty()) continue;
                ++cells;
                if (isFigure(t)) ++numbers;
            }
            return cells > 0 && 2 * numbers >= cells;
        };
        int labels = 1;
        while (labels < columns - 1 && !figures(labels)) ++labels;
        if (labels == columns - 1 && !figures(labels)) labels = 1;  // no column of figures
        const auto widestAfter = [&](int from) { return *std::max_element(needs.begin() + from, needs.end()); };
        qreal used = 0;
        for (int c = 0; c < labels; ++c) {
            used += needs[c];
            if (c > 0 && used + widestAfter(c + 1) > room) return c;
        }
        return labels;
    }

    // Groups of consecutive columns from `first` on, each within `room` (or of one column): as few
    // as a greedy fill gives, of sizes differing by one at most where they fit so (the last would
    // often be a narrow rest).
    static ColumnGroups groupColumns(const QList<qreal> &needs, int first, qreal room) {
        const int columns = int(needs.size());
        ColumnGroups groups;
        qreal used = 0;
        for (int c = first; c < columns; ++c) {
            if (groups.isEmpty() || used + needs[c] > room) {
                groups.append({c, 0});
                used = 0;
            }
            ++groups.last().second;
            used += needs[c];
        }
        if (groups.size() <= 1) return groups;
        const int parts = int(groups.size()), base = (columns - first) / parts, larger = (columns - first) % parts;
        ColumnGroups even;
        for (int g = 0, from = first; g < parts; ++g) {
            const int size = base + (g < larger ? 1 : 0);
            qreal width = 0;
            for (int c = from; c < from + size; ++c) width += needs[c];
            if (width > room && size > 1) return groups;
            even.append({from, size});
            from += size;
        }
        return even;
    }

    // A table of the given columns of `table`, with all its rows.
    static Node columnsOf(const Node &table, const QList<int> &shown) {
        Node part = Node::element(table.tag);
        part.attributes = table.attributes;
        for (const Node &section : table.children) {
            Node s = Node::element(section.tag);
            s.attributes = section.attributes;
            for (const Node &tr : section.children) {
                Node row = Node::element(tr.tag);
                row.attributes = tr.attributes;
                // Every row keeps a cell in each column of the part, so the part's rows line up.
                for (const int c : shown)
                    row.children.append(c < tr.children.size() ? tr.children[c] : Node::element(QStringLiteral("td")));
                s.children.append(std::move(row));
            }
            part.children.append(std::move(s));
        }
        return part;
    }

    const markdown::DocumentStyle &style_;
    const qreal width_;
    const std::function<void()> &eachTable_;
    QFont cell_, header_, marker_;
};

}  // namespace

Node fitTablesToWidth(const Node &tree, const markdown::DocumentStyle &style, qreal width,
                      const std::function<void()> &eachTable) {
    Node out = tree;
    out.children = TableFitter(style, width, eachTable).blocks(tree.children, 0, 0);
    return out;
}

}  // namespace pdf
