#pragma once

// The tables of the PDF export, laid out and drawn by the page rather than by the document: Qt's
// own table layout weighs on every cell of a report's many tables, and costs most of the export.
//
// Each cell's text is laid out once in its column, in the cell font (the fitted table's "scale"),
// the header row in its semibold weight, every line as tall as the style's table line height; the
// columns share the table's width as Qt shares it (each at least its longest word, the rest up to
// each column's text on one line, what is left evenly). A letter wider than two ems is set smaller
// (tooWideLetters). The grid is a thin line around every cell.
//
// The document holds an empty block of each row's height in the table's place
// (DocumentStyle::tablesAsRows); a row taller than a page can hold is cut into parts of one line
// of its cells each, so a page can end inside it.

#include "utils/markdown/markdown_document.h"
#include "utils/markdown/markdown_tree.h"

#include <QPointF>
#include <QString>
#include <functional>
#include <memory>

class QPainter;

namespace pdf {

struct PdfFonts;

class PageTables {
public:
    PageTables(const markdown::DocumentStyle &style, const PdfFonts &fonts);
    ~PageTables();
    PageTables(const PageTables &) = delete;
    PageTables &operator=(const PageTables &) = delete;

    // Lays out the cells of every table of `tree` (fitted to the page: each table's width is its
    // kTableWidthAttribute, else `width`) and gives the tree with each table numbered ("rows") and
    // each row's heights ("heights"). A row taller than `tallest` is cut into parts. `eachTable`,
    // when given, is called after each table (an exception from it ends the layout).
    markdown::Node layOut(const markdown::Node &tree, qreal width, qreal tallest,
                          const std::function<void()> &eachTable = {});

    // How many letters were set smaller to fit their cells.
    int tightened() const;
    // The first cell line that is still wider than its cell (its text), or empty.
    QString overflowing() const;
    // How many rows a table has.
    int rowCount(int table) const;
    // A row's text as a reader takes it: its cells' text in order, each after a line break.
    QString rowText(int table, int row) const;

    // Draws part `part` of a row with its top left corner at `at`: its cells' lines of that part
    // and the grid around them.
    void draw(QPainter &painter, const QPointF &at, int table, int row, int part) const;
    // Frees the layout of a table drawn whole.
    void release(int table);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace pdf
