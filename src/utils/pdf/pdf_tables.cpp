/*
 * Lays out the page tree's tables for drawing by hand: each cell becomes a QTextLayout in the cell
 * or header font, and the columns are sized to the table's width. Rows are then broken into lines
 * of one fixed height. layOut returns a copy of the tree in which each laid-out table gets a
 * "rows" attribute, its index in the stored tables, and each of its rows gets a "heights"
 * attribute. draw, rowText and release take that index, so layOut must run first. release frees a
 * table's layouts, after which draw paints only its rules. The counts read by tightened() and
 * overflowing() gather over every table laid out.
 */
#include "utils/pdf/pdf_tables.h"

#include "utils/markdown/markdown_tables.h"
#include "utils/pdf/font_locator.h"
#include "utils/pdf/pdf_faces.h"
#include "utils/pdf/pdf_table_fit.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace pdf {

using markdown::Node;

namespace {

// Where a line's baseline sits in its line box, as the document sets lines of a fixed height.
constexpr qreal kBaselineShare = 0.8;

// A cell laid out at its column's width; left is the x its lines are drawn from.
struct Cell {
    std::unique_ptr<QTextLayout> text;  // none for an empty cell
    qreal left = 0;                     // of its text, from the table's left edge
};

// lines is the most lines of any of its cells. A cut row is drawn as `lines` parts of one line
// each.
struct Row {
    std::vector<Cell> cells;
    int lines = 1;
    bool header = false;
    bool cut = false;  // drawn in parts of one line
};

// Holds columns + 1 edges. The last one also includes the table's right border, so it is the
// table's whole width.
struct LaidOutTable {
    QList<qreal> edges;  // the columns' left edges and the table's right edge
    qreal lineHeight = 0;
    std::vector<Row> rows;
};

// Falls back to the point size, used in the same units, when the font has no pixel size.
qreal pixelSizeOf(const QFont &font) {
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

// The text of a cell of the page's tree: its text, its line breaks as line separators.
QString cellText(const Node &cell) {
    QString out;
    for (const Node &c : cell.children) {
        // Text nodes keep their raw text. A br becomes a line separator, where the layout always
        // breaks a line.
        if (c.isText())
            out += c.text;
        else if (c.tag == QLatin1String("br"))
            out += QChar::LineSeparator;
        else
            out += c.plainText();
    }
    return out;
}

// Any other value, or no align attribute, aligns left.
Qt::Alignment alignmentOf(const Node &cell) {
    const QString align = cell.attribute(QStringLiteral("align"));
    if (align == QLatin1String("center")) return Qt::AlignHCenter;
    if (align == QLatin1String("right")) return Qt::AlignRight;
    return Qt::AlignLeft;
}

// Lays `layout` out in lines of `width`, each `lineHeight` tall.
void breakLines(QTextLayout &layout, qreal width, qreal lineHeight) {
    layout.beginLayout();
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++count) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, count * lineHeight + kBaselineShare * lineHeight - line.ascent()));
    }
    layout.endLayout();
}

}  // namespace

// The stored tables are indexed by each table node's "rows" attribute. overflowing holds only the
// first overfull line found over all tables.
struct PageTables::Impl {
    const markdown::DocumentStyle &style;
    const PdfFonts &fonts;
    std::vector<LaidOutTable> tables;
    int tightened = 0;
    QString overflowing;

    Impl(const markdown::DocumentStyle &s, const PdfFonts &f) : style(s), fonts(f) {}

    // Works on a copy and recurses into every element's children, so tables inside lists and
    // quotes are laid out too. eachTable runs after each table, once that table is stored.
    QList<Node> blocks(const QList<Node> &nodes, qreal width, qreal tallest, const std::function<void()> &eachTable) {
        QList<Node> out = nodes;
        for (Node &n : out) {
            if (n.isText()) continue;
            if (n.tag == QLatin1String("table")) {
                table(n, width, tallest);
                if (eachTable) eachTable();
            } else if (!n.children.isEmpty()) {
                n.children = blocks(n.children, width, tallest, eachTable);
            }
        }
        return out;
    }

    // A cell's layout in `font`, with its characters in their faces.
    std::unique_ptr<QTextLayout> cellLayout(const Node &cell, const QFont &font) const {
        const QString text = cellText(cell);
        if (text.isEmpty()) return nullptr;
        auto layout = std::make_unique<QTextLayout>(text, font);
        QTextOption option(alignmentOf(cell));
        // Words longer than the column break anywhere. Design metrics keep the widths measured
        // here equal to those drawn.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        // Marks runs of characters with the faces that can show them; the header's weight is
        // passed on.
        const QList<QTextLayout::FormatRange> faces = readableFormats(text, font.weight() >= QFont::DemiBold, fonts);
        if (!faces.isEmpty()) layout->setFormats(faces);
        return layout;
    }

    void table(Node &n, qreal width, qreal tallest) {
        const QList<const Node *> rows = markdown::tableRows(n);
        int columns = 0;
        for (const Node *tr : rows) columns = std::max(columns, int(tr->children.size()));
        // A table with no rows or cells is left without a "rows" attribute.
        if (rows.isEmpty() || columns == 0) return;
        bool ok = false;
        // The width chosen by pdf_table_fit, borders included. Without it the body's width is
        // used.
        const qreal tableWidth = n.attribute(QString(kTableWidthAttribute)).toDouble(&ok);
        LaidOutTable t;
        // Only the rows of a leading thead count as header rows.
        const int headerRows =
            n.children.first().tag == QLatin1String("thead") ? int(n.children.first().children.size()) : 0;
        const QFont cellFont = markdown::tableCellFont(n, style).value_or(style.body);
        QFont headerFont = cellFont;
        headerFont.setWeight(QFont::DemiBold);
        // Rounded to whole units, so tableLineHeight 1.5 at 9 px gives 14, not 13.5.
        t.lineHeight = std::round(style.tableLineHeight * pixelSizeOf(cellFont));
        const qreal border = style.tableBorderWidth, padding = style.tableCellPadding;

        // Each cell laid out on one line: its longest word and its whole line.
        constexpr qreal kUnbounded = 1e9;
        QList<qreal> narrowest(columns, 0), natural(columns, 0);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            Row row;
            row.header = r < headerRows;
            for (int c = 0; c < columns; ++c) {
                Cell cell;
                if (c < rows[r]->children.size())
                    cell.text = cellLayout(rows[r]->children[c], row.header ? headerFont : cellFont);
                if (cell.text) {
                    // An unbounded width breaks lines only at line separators. minimumWidth then
                    // gives the longest unbreakable run, and each line's natural width gives the
                    // column's most.
                    breakLines(*cell.text, kUnbounded, t.lineHeight);
                    // A letter wider than two ems is set smaller before it widens its column.
                    tighten(*cell.text, kUnbounded, t.lineHeight);
                    qreal line = 0;
                    for (int i = 0; i < cell.text->lineCount(); ++i)
                        line = std::max(line, cell.text->lineAt(i).naturalTextWidth());
                    narrowest[c] = std::max(narrowest[c], cell.text->minimumWidth());
                    natural[c] = std::max(natural[c], line);
                }
                row.cells.push_back(std::move(cell));
            }
            t.rows.push_back(std::move(row));
        }
        // The columns' widths, each with its padding and its left border (the table's right border
        // comes off the last).
        const qreal room = (ok && tableWidth > 0 ? tableWidth : width) - border;
        // Each width holds the column's left border and padding. With a width of 300 and a border
        // of 1, room is 299, the widths sum to 299, and the right border brings the last edge to
        // 300.
        QList<qreal> least, most;
        for (int c = 0; c < columns; ++c) {
            least << std::ceil(narrowest[c]) + 2 * padding + border;
            most << std::ceil(natural[c]) + 2 * padding + border;
        }
        QList<qreal> widths;
        const qreal leastTotal = std::accumulate(least.begin(), least.end(), qreal(0));
        // When even the longest words do not fit, each least is floored in proportion. Least
        // values of 100 and 300 in a room of 299 give 74 and 224, and the unit left over goes to
        // the last column.
        if (leastTotal <= room) {
            widths = markdown::fitColumnWidths(least, most, room, true);
        } else {
            // Its words do not fit (the fitter had them broken): every column in proportion.
            for (const qreal w : least) widths << std::floor(w * room / leastTotal);
        }
        const qreal used = std::accumulate(widths.begin(), widths.end(), qreal(0));
        // Width lost to rounding is added to the last column, but nothing is taken away if the
        // widths exceed the room.
        widths.last() += std::max<qreal>(0, room - used);
        t.edges << 0;
        for (const qreal w : std::as_const(widths)) t.edges << t.edges.last() + w;
        t.edges.last() += border;

        // Each cell in its column.
        for (qsizetype r = 0; r < qsizetype(t.rows.size()); ++r) {
            Row &row = t.rows[r];
            int lines = 1;
            for (int c = 0; c < columns; ++c) {
                Cell &cell = row.cells[c];
                // Text starts inside the column's left border and padding.
                cell.left = t.edges[c] + border + padding;
                if (!cell.text) continue;
                // The last column also gives up the table's right border.
                const qreal inner =
                    t.edges[c + 1] - t.edges[c] - border - 2 * padding - (c == columns - 1 ? border : 0);
                // A line width of at least 1 is kept even when padding and borders use up the
                // column.
                breakLines(*cell.text, std::max<qreal>(1, inner), t.lineHeight);
                if (overflowing.isEmpty() && overfull(*cell.text, inner)) {
                    for (int i = 0; i < cell.text->lineCount(); ++i) {
                        const QTextLine line = cell.text->lineAt(i);
                        // A line counts as overfull only when it passes the inner width by more
                        // than one unit.
                        if (line.horizontalAdvance() > inner + 1) {
                            overflowing = cell.text->text().mid(line.textStart(), line.textLength());
                            break;
                        }
                    }
                }
                lines = std::max(lines, cell.text->lineCount());
            }
            row.lines = lines;
            const bool lastRow = r == qsizetype(t.rows.size()) - 1;
            // With border 1, padding 4, lineHeight 14 and three lines, a row that is not last is 1
            // + 8 + 42 = 51 tall. The last row adds the bottom border.
            const qreal height = border + 2 * padding + lines * t.lineHeight + (lastRow ? border : 0);
            // Only a row of several lines taller than the tallest space is cut. A one-line row
            // stays whole at any height.
            row.cut = height > tallest && lines > 1;
            QStringList heights;
            if (!row.cut) {
                heights << QString::number(height, 'g', 10);
            } else {
                // In the 51-high example, a cut row's parts are 19, 14 and 18: the first part
                // carries the top border and padding, and the last part carries the bottom
                // padding.
                for (int i = 0; i < lines; ++i) {
                    qreal h = t.lineHeight;
                    if (i == 0) h += border + padding;
                    if (i == lines - 1) h += padding + (lastRow ? border : 0);
                    heights << QString::number(h, 'g', 10);
                }
            }
            // The tree's rows, in the order tableRows() gives them.
            rowNode(n, int(r)).attributes.append({QStringLiteral("heights"), heights.join(QLatin1Char(' '))});
        }
        // Set after the table is stored, so the index matches its place in tables.
        n.attributes.append({QStringLiteral("rows"), QString::number(tables.size())});
        tables.push_back(std::move(t));
    }

    // Counts r through the sections in order. The row index must be below the table's total rows.
    static Node &rowNode(Node &table, int r) {
        for (Node &section : table.children) {
            if (r < section.children.size()) return section.children[r];
            r -= int(section.children.size());
        }
        Q_UNREACHABLE();
    }

    // Sets smaller the letters of a laid-out cell wider than two ems, and lays it out again.
    void tighten(QTextLayout &layout, qreal width, qreal lineHeight) {
        // Each letter tooWideLetters returns gets a format range with a smaller pixel size. These
        // ranges are added after the existing face formats.
        const QFont font = layout.font();
        const QList<TighterLetter> letters = tooWideLetters(layout.text(), layout, [&font](int) { return font; });
        if (letters.isEmpty()) return;
        QList<QTextLayout::FormatRange> formats = layout.formats();
        for (const TighterLetter &t : letters) {
            QTextLayout::FormatRange range;
            range.start = t.start;
            range.length = t.length;
            range.format.setProperty(QTextFormat::FontPixelSize, t.pixels);
            formats.append(range);
        }
        layout.setFormats(formats);
        // Counts letters rather than cells, over all tables.
        tightened += int(letters.size());
        breakLines(layout, width, lineHeight);
    }
};

PageTables::PageTables(const markdown::DocumentStyle &style, const PdfFonts &fonts)
    : d_(std::make_unique<Impl>(style, fonts)) {}

PageTables::~PageTables() = default;

// The table nodes in the returned tree carry the attributes that draw, rowText and release rely
// on.
Node PageTables::layOut(const Node &tree, qreal width, qreal tallest, const std::function<void()> &eachTable) {
    Node out = tree;
    out.children = d_->blocks(tree.children, width, tallest, eachTable);
    return out;
}

int PageTables::tightened() const {
    return d_->tightened;
}

QString PageTables::overflowing() const {
    return d_->overflowing;
}

int PageTables::rowCount(int table) const {
    return table >= 0 && table < int(d_->tables.size()) ? int(d_->tables[table].rows.size()) : 0;
}

// Each cell, empty ones included, is preceded by a line separator, so a row of three cells gives
// three separators.
QString PageTables::rowText(int table, int row) const {
    QString out;
    if (table < 0 || table >= int(d_->tables.size())) return out;
    const LaidOutTable &t = d_->tables[table];
    if (row < 0 || row >= int(t.rows.size())) return out;
    for (const Cell &cell : t.rows[row].cells) {
        out += QChar::LineSeparator;
        if (cell.text) out += cell.text->text();
    }
    return out;
}

void PageTables::draw(QPainter &painter, const QPointF &at, int table, int row, int part) const {
    if (table < 0 || table >= int(d_->tables.size())) return;
    const LaidOutTable &t = d_->tables[table];
    if (row < 0 || row >= int(t.rows.size()) || t.edges.isEmpty()) return;
    const Row &r = t.rows[row];
    const markdown::DocumentStyle &style = d_->style;
    const qreal border = style.tableBorderWidth, padding = style.tableCellPadding;
    const bool lastRow = row == int(t.rows.size()) - 1;
    // A part outside the row is clamped to its first or last part.
    const int parts = r.cut ? r.lines : 1;
    part = std::clamp(part, 0, parts - 1);
    // The part's lines, and where it starts in the row.
    const int firstLine = r.cut ? part : 0, endLine = r.cut ? part + 1 : r.lines;
    const qreal offset = part == 0 ? 0 : border + padding + part * t.lineHeight;
    qreal height = (endLine - firstLine) * t.lineHeight;
    if (part == 0) height += border + padding;
    if (part == parts - 1) height += padding + (lastRow ? border : 0);
    const qreal width = t.edges.last();

    const QBrush rule = style.tableBorder;
    for (qsizetype e = 0; e < t.edges.size(); ++e) {
        // The right border is drawn inside the table's last edge.
        const qreal x = e == t.edges.size() - 1 ? t.edges[e] - border : t.edges[e];
        painter.fillRect(QRectF(at.x() + x, at.y(), border, height), rule);
    }
    if (part == 0) painter.fillRect(QRectF(at.x(), at.y(), width, border), rule);
    // The row's bottom line: the next row's top one where it follows, and closes a page cut after
    // this row.
    if (part == parts - 1)
        painter.fillRect(QRectF(at.x(), at.y() + height - (lastRow ? border : 0), width, border), rule);

    painter.setPen(style.text);
    // The text's top is the row's top moved inside the top border and padding.
    const qreal textTop = at.y() - offset + border + padding;
    for (const Cell &cell : r.cells) {
        if (!cell.text) continue;
        // Cells with fewer lines than the row simply stop drawing.
        for (int i = firstLine; i < endLine && i < cell.text->lineCount(); ++i)
            cell.text->lineAt(i).draw(&painter, QPointF(at.x() + cell.left, textTop));
    }
}

// Only the layouts are freed. After this, draw paints only the rules and rowText gives only
// separators.
void PageTables::release(int table) {
    if (table < 0 || table >= int(d_->tables.size())) return;
    for (Row &r : d_->tables[table].rows)
        for (Cell &cell : r.cells) cell.text.reset();
}

}  // namespace pdf
