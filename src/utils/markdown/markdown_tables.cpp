#include "utils/markdown/markdown_tables.h"

#include "utils/markdown/markdown_document.h"
#include "utils/markdown/markdown_tree.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <utility>

namespace markdown {

namespace {

// Widths are kept in whole steps, so the widths of a table that grows change only when a new cell
// needs a step more than every cell before it (each change lays all of its parts out again).
constexpr qreal kWidthStep = 4;
// The widest a column of a table too wide for the text becomes (its text wraps beyond).
constexpr qreal kScrolledColumnMax = 320;

qreal upToStep(qreal w) {
    return std::ceil(w / kWidthStep) * kWidthStep;
}

QList<qreal> lengthsOf(const QTextFormat &format, int property) {
    QList<qreal> out;
    for (const QTextLength &l : format.lengthVectorProperty(property)) out.append(l.rawValue());
    return out;
}

QList<QTextLength> fixedLengths(const QList<qreal> &widths) {
    QList<QTextLength> out;
    out.reserve(widths.size());
    for (const qreal w : widths) out.append(QTextLength(QTextLength::FixedLength, w));
    return out;
}

// The narrowest and the natural width of one cell's text.
std::pair<qreal, qreal> cellTextWidths(const QTextTableCell &cell) {
    qreal narrowest = 0, natural = 0;
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
        const QTextBlock block = it.currentBlock();
        if (!block.isValid() || block.length() <= 1) continue;
        QTextLayout layout(block.text(), block.charFormat().font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.setFormats(block.textFormats());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(1e6);
            natural = std::max(natural, line.naturalTextWidth());
        }
        layout.endLayout();
        narrowest = std::max(narrowest, layout.minimumWidth());
    }
    return {narrowest, natural};
}

}  // namespace

std::optional<QFont> tableCellFont(const Node &table, const DocumentStyle &style) {
    bool ok = false;
    qreal scale = table.attribute(QStringLiteral("scale")).toDouble(&ok);
    if (!ok || scale <= 0) scale = 1;
    if (!style.tableFont && scale == 1) return std::nullopt;
    QFont font = style.tableFont.value_or(style.body);
    if (scale == 1) return font;
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * scale)));
    else
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

QList<const Node *> tableRows(const Node &table) {
    QList<const Node *> rows;
    for (const Node &section : table.children)
        for (const Node &tr : section.children) rows.append(&tr);
    return rows;
}

int firstChangedPart(const Node &before, const Node &after, int perPart) {
    if (before.tag != QLatin1String("table") || after.tag != QLatin1String("table")) return -1;
    const QList<const Node *> a = tableRows(before), b = tableRows(after);
    if (a.isEmpty() || b.isEmpty() || before.children.first().children.size() != after.children.first().children.size())
        return -1;
    auto columns = [](const QList<const Node *> &rows) {
        qsizetype n = 0;
        for (const Node *tr : rows) n = std::max(n, tr->children.size());
        return n;
    };
    if (columns(a) != columns(b)) return -1;
    qsizetype r = 0;
    while (r < a.size() && r < b.size() && *a[r] == *b[r]) ++r;
    // A part that becomes the last is built again: its spacing below changes.
    return int(std::min(r, b.size() - 1) / perPart);
}

QList<qreal> fitColumnWidths(const QList<qreal> &minimum, const QList<qreal> &natural, qreal available, bool fill) {
    QList<qreal> widths = minimum;
    qreal remaining = available;
    for (const qreal w : minimum) remaining -= w;
    if (remaining < 0) {
        // Too wide at its narrowest: the table scrolls, so its cells need not wrap to fit. Each
        // column takes its natural width, a long text up to a readable measure.
        for (qsizetype k = 0; k < widths.size(); ++k)
            widths[k] = std::max(minimum[k], std::min(natural.value(k), kScrolledColumnMax));
        return widths;
    }
    // As Qt shares out the room of a table: in rounds, each column up to its natural width.
    for (qreal last = -1; remaining > 0 && remaining != last;) {
        last = remaining;
        for (qsizetype k = 0; k < widths.size(); ++k) {
            const qreal share = std::min(natural.value(k) - widths[k], remaining / qreal(widths.size() - k));
            if (share <= 0) continue;
            widths[k] += share;
            remaining -= share;
        }
    }
    if (fill && std::isfinite(remaining) && remaining > 0)
        for (qreal &w : widths) w += remaining / qreal(widths.size());
    // Whole pixels, never below the narrowest.
    for (qsizetype k = 0; k < widths.size(); ++k) widths[k] = std::max(minimum[k], std::floor(widths[k]));
    return widths;
}

ColumnWidths recordedWidths(const QTextFormat &part) {
    return {lengthsOf(part, kColumnMinWidthsProperty), lengthsOf(part, kColumnMaxWidthsProperty)};
}

void recordWidths(QTextFormat &part, const ColumnWidths &widths) {
    part.setProperty(kColumnMinWidthsProperty, fixedLengths(widths.narrowest));
    part.setProperty(kColumnMaxWidthsProperty, fixedLengths(widths.natural));
}

ColumnWidths measureTablePart(const QTextTable &part, qreal cellPadding, const ColumnWidths &before) {
    ColumnWidths out = before;
    out.narrowest.resize(std::max<qsizetype>(out.narrowest.size(), part.columns()));
    out.natural.resize(std::max<qsizetype>(out.natural.size(), part.columns()));
    for (int r = 0; r < part.rows(); ++r) {
        for (int c = 0; c < part.columns(); ++c) {
            const auto [least, full] = cellTextWidths(part.cellAt(r, c));
            out.narrowest[c] = std::max(out.narrowest[c], upToStep(least + 2 * cellPadding));
            out.natural[c] = std::max(out.natural[c], upToStep(full + 2 * cellPadding));
        }
    }
    return out;
}

QList<QTextLength> fittedColumns(const QTextTableFormat &format, const ColumnWidths &widths, qreal width) {
    // The text width less the table's margins (a part has no border).
    const qreal available =
        width < 0 ? std::numeric_limits<qreal>::infinity() : width - format.leftMargin() - format.rightMargin();
    const bool fill = format.width().type() == QTextLength::PercentageLength;
    return fixedLengths(fitColumnWidths(widths.narrowest, widths.natural, available, fill));
}

void fitTables(QTextDocument &document, qreal width) {
    // One change for all the tables (the layout runs once, after the last), made only when a
    // width changes.
    QTextCursor edit(&document);
    bool editing = false;
    const QList<QTextFrame *> frames = document.rootFrame()->childFrames();
    for (qsizetype i = 0; i < frames.size();) {
        auto *first = qobject_cast<QTextTable *>(frames[i]);
        if (!first || !first->format().hasProperty(kTablePartProperty)) {
            ++i;
            continue;
        }
        // The parts of one table: the first and those after it that continue it.
        QList<QTextTable *> parts{first};
        for (++i; i < frames.size(); ++i) {
            auto *next = qobject_cast<QTextTable *>(frames[i]);
            if (!next || next->format().intProperty(kTablePartProperty) != int(parts.size())) break;
            parts.append(next);
        }
        ColumnWidths widths;
        for (QTextTable *part : parts) {
            const ColumnWidths own = recordedWidths(part->format());
            widths.narrowest.resize(std::max(widths.narrowest.size(), own.narrowest.size()));
            widths.natural.resize(std::max(widths.natural.size(), own.natural.size()));
            for (qsizetype c = 0; c < own.narrowest.size(); ++c)
                widths.narrowest[c] = std::max(widths.narrowest[c], own.narrowest[c]);
            for (qsizetype c = 0; c < own.natural.size(); ++c)
                widths.natural[c] = std::max(widths.natural[c], own.natural[c]);
        }
        const QList<QTextLength> constraints = fittedColumns(first->format(), widths, width);
        for (QTextTable *part : parts) {
            QTextTableFormat f = part->format();
            if (f.columnWidthConstraints() == constraints) continue;
            if (!std::exchange(editing, true)) edit.beginEditBlock();
            f.setColumnWidthConstraints(constraints);
            part->setFormat(f);
        }
    }
    if (editing) edit.endEditBlock();
}

TableGrid tableGrid(const QTextTable &part) {
    TableGrid grid;
    const QTextDocument *document = part.document();
    if (!document || part.rows() == 0 || part.columns() == 0) return grid;
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    // Read from the cells' text, which starts the cell padding inside each cell (the corner Qt gives
    // for the table is that of its first cell's text).
    const qreal padding = part.format().cellPadding();
    auto textRect = [&](int row, int column) {
        return layout->blockBoundingRect(part.cellAt(row, column).firstCursorPosition().block());
    };
    for (int c = 0; c < part.columns(); ++c) grid.columns.append(textRect(0, c).left() - padding);
    grid.columns.append(textRect(0, part.columns() - 1).right() + padding);
    for (int r = 0; r < part.rows(); ++r) grid.rows.append(textRect(r, 0).top() - padding);
    qreal bottom = grid.rows.last();
    for (int c = 0; c < part.columns(); ++c) {
        const QTextTableCell cell = part.cellAt(part.rows() - 1, c);
        bottom = std::max(bottom, layout->blockBoundingRect(cell.lastCursorPosition().block()).bottom() + padding);
    }
    grid.rows.append(bottom);
    return grid;
}

}  // namespace markdown
