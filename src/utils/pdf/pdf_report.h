#pragma once

// A report laid out for the PDF export's pages: its blocks built into a document at the body's
// width (its tables as row blocks, laid out and drawn by PageTables), the document laid out once,
// and the pages cut from the heights it measured (pdf_pages.h). Each step reports how far it is,
// and a report may raise from there to stop the work.

#include "utils/markdown/markdown_tree.h"
#include "utils/pdf/pdf_pages.h"

#include <QPointF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QTextDocument;

namespace pdf {

struct PdfFonts;

class ReportLayout {
public:
    struct Steps {
        std::function<void(qreal done)> tables;   // the share of the tables fitted and laid out
        std::function<void(qreal done)> built;    // the share of the report's blocks built
        std::function<void(qreal done)> laidOut;  // the share of the document laid out
    };
    // `tree` is the page's tree of the report (pdfTree, its texts as the fonts show them); sizes in
    // device units of `unitsPerPoint`.
    ReportLayout(const markdown::Node &tree, const PdfFonts &fonts, qreal bodyWidth, qreal bodyHeight,
                 qreal unitsPerPoint, const Steps &steps = {});
    ~ReportLayout();
    ReportLayout(const ReportLayout &) = delete;
    ReportLayout &operator=(const ReportLayout &) = delete;

    const QList<Page> &pages() const;
    QTextDocument &document();
    // How many letters too wide for any line were set smaller.
    int tightened() const;
    // The first text the pages would not show whole (undrawnRun() with `sideRoom`, or a table
    // cell's line wider than its cell); none when all of it shows.
    std::optional<QString> undrawn(qreal sideRoom);
    // The report's text in the order the pages show it: the document's, with each table row's
    // cells (each after a line break) in place of its blocks.
    QString text();

    // Paints page `page`'s body with its top left corner at `topLeft`; the body may draw up to
    // `sideRoom` past its left and right edges. A table is let go once its last row is drawn.
    void paintBody(QPainter &painter, int page, const QPointF &topLeft, qreal sideRoom);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace pdf
