#pragma once

// Tables sized and ruled by the view that shows them. A style with `tablePartRows` builds each
// table that is not inside a quote as parts of that many rows, one below the other, with the
// narrowest and the natural width of every column measured as it is built; fitTables() then gives
// every part of a table the same column widths for the width the document is shown at, so the
// parts read as one table. A long table that grows (a streaming answer) is then laid out again only
// in its last part. The parts carry no borders: the view draws their grid (tableGrid()), which
// costs a fraction of the collapsed borders Qt draws cell by cell.
//
// The widths are Qt's own rule for a table as wide as its content: every column at least its
// narrowest (its longest word), the room left shared out up to the natural widths. A table whose
// words do not fit is wider than the text (its view scrolls it sideways): then every column takes
// its natural width, up to a readable measure; words are never broken.

#include <QFont>
#include <QList>
#include <QTextFormat>
#include <limits>
#include <optional>

class QTextDocument;
class QTextTable;

namespace markdown {

// On the table format of each part: its number (0 starts a table), and the narrowest and the
// natural width of each column in it and the parts before it (QList<QTextLength>).
inline constexpr int kTablePartProperty = QTextFormat::UserProperty + 3;
inline constexpr int kColumnMinWidthsProperty = QTextFormat::UserProperty + 4;
inline constexpr int kColumnMaxWidthsProperty = QTextFormat::UserProperty + 5;

struct Node;
struct DocumentStyle;

// The font of a table's cells: the style's table font, at the size the table's "scale" attribute
// gives as a fraction of it (a page that fits the table sets it); none: the surrounding text's.
std::optional<QFont> tableCellFont(const Node &table, const DocumentStyle &style);

// The rows of a table node, the header's first.
QList<const Node *> tableRows(const Node &table);
// The first part of a table built in parts of `perPart` rows that differs between two versions of
// it (the parts after it differ too, and a part that becomes the last differs); -1 when the
// columns differ, so it is built anew.
int firstChangedPart(const Node &before, const Node &after, int perPart);

// Column widths in `available` pixels for columns of these narrowest and natural widths; `fill`:
// the table spans the width, the room beyond the natural widths shared out evenly.
QList<qreal> fitColumnWidths(const QList<qreal> &minimum, const QList<qreal> &natural,
                             qreal available = std::numeric_limits<qreal>::infinity(), bool fill = false);

// The narrowest and the natural width of each column, cell padding included.
struct ColumnWidths {
    QList<qreal> narrowest, natural;
    bool operator==(const ColumnWidths &) const = default;
};

// The widths recorded on a part: of its own columns and those of the parts before it.
ColumnWidths recordedWidths(const QTextFormat &part);
void recordWidths(QTextFormat &part, const ColumnWidths &widths);
// The widths of the cells of `part` (built, not yet laid out), joined to those of `before`.
ColumnWidths measureTablePart(const QTextTable &part, qreal cellPadding, const ColumnWidths &before);

// The column widths for a table of `format` with columns of `widths` at a text width of `width`
// (negative: unbounded).
QList<QTextLength> fittedColumns(const QTextTableFormat &format, const ColumnWidths &widths, qreal width);

// Sets the column widths of every measured table at the top of `document` for a text width of
// `width` (negative: unbounded); tables already at those widths are left alone.
void fitTables(QTextDocument &document, qreal width);

// The lines of the grid of a table part as laid out: the rows' tops and its bottom, the columns'
// left edges and its right, in document coordinates.
struct TableGrid {
    QList<qreal> rows, columns;
};
TableGrid tableGrid(const QTextTable &part);

}  // namespace markdown
