#include "utils/pdf/pdf_report.h"

#include "design/tokens/report_palette.h"
#include "utils/markdown/markdown_document.h"
#include "utils/pdf/font_locator.h"
#include "utils/pdf/pdf_faces.h"
#include "utils/pdf/pdf_markdown.h"
#include "utils/pdf/pdf_table_fit.h"
#include "utils/pdf/pdf_tables.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>

namespace pdf {

namespace {

// Top-level blocks built between two reports of the progress: at least this many, and the
// document in at most kBuildSteps steps (Qt scans the whole document's frames after each).
constexpr int kBlocksPerStep = 48;
constexpr int kBuildSteps = 32;
// A page below a repeated header (a third of a page at most) holds a row this tall; a taller one
// is cut into parts a page can end between.
constexpr qreal kTallestRowShare = 2.0 / 3;
// Below this, two heights are one (device units).
constexpr qreal kRowSlack = 0.01;

// How many tables the blocks hold, in lists and quotes too.
int tablesIn(const QList<markdown::Node> &blocks) {
    int n = 0;
    for (const markdown::Node &b : blocks) {
        if (b.isText()) continue;
        n += b.tag == QLatin1String("table") ? 1 : tablesIn(b.children);
    }
    return n;
}

}  // namespace

struct ReportLayout::Impl {
    const PdfFonts fonts;  // the tables' cells are laid out in them
    markdown::DocumentStyle style;
    PageTables tables;
    QTextDocument doc;
    QList<Page> pages;
    QList<RowBlock> rows;
    int tightened = 0;

    // A block with lines, and how far they reach (a line may reach above its block's top).
    struct TextBlock {
        qreal top = 0, bottom = 0;
        QPointF origin;
        QTextBlock block;
    };
    QList<TextBlock> texts;  // from the top down
    // What the frames draw: the backgrounds of code blocks, the bars of quotes and the rules.
    struct Fill {
        QRectF rect;
        QBrush brush;
    };
    QList<Fill> fills;

    void collect() {
        QAbstractTextDocumentLayout *layout = doc.documentLayout();
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            const QTextLayout *lines = b.layout();
            if (!lines || lines->lineCount() == 0 || b.text().isEmpty()) continue;
            if (b.blockFormat().hasProperty(markdown::kRowTableProperty)) continue;
            const QRectF rect = layout->blockBoundingRect(b);
            const QTextBlockFormat format = b.blockFormat();
            const LineBox first = lineBox(lines->lineAt(0), format);
            const LineBox last = lineBox(lines->lineAt(lines->lineCount() - 1), format);
            texts.append({std::min(rect.top(), rect.top() + first.top),
                          std::max(rect.bottom(), rect.top() + last.bottom), rect.topLeft(), b});
        }
        QList<QTextFrame *> frames = doc.rootFrame()->childFrames();
        for (qsizetype k = 0; k < frames.size(); ++k) {
            QTextFrame *frame = frames[k];
            frames += frame->childFrames();
            const QTextFrameFormat f = frame->frameFormat();
            const auto *table = qobject_cast<QTextTable *>(frame);
            if (!table) {
                // A code block: its background inside its margins and border.
                if (f.background().style() == Qt::NoBrush) continue;
                const qreal b = f.border();
                fills.append({layout->frameBoundingRect(frame).adjusted(f.leftMargin() + b, f.topMargin() + b,
                                                                        -f.rightMargin() - b, -f.bottomMargin() - b),
                              f.background()});
                continue;
            }
            if (table->rows() != 1 || table->columns() != 1) continue;
            // A quote's bar or a rule: the sides of its one cell that have a border, around the
            // cell's text and padding.
            const QTextTableCell cell = table->cellAt(0, 0);
            const QTextTableCellFormat c = cell.format().toTableCellFormat();
            const QRectF first = layout->blockBoundingRect(cell.firstCursorPosition().block());
            const QRectF last = layout->blockBoundingRect(cell.lastCursorPosition().block());
            const QRectF padded(QPointF(first.left() - c.leftPadding(), first.top() - c.topPadding()),
                                QPointF(first.right() + c.rightPadding(), last.bottom() + c.bottomPadding()));
            auto side = [&](qreal width, const QBrush &brush, const QRectF &rect) {
                if (width > 0 && brush.style() != Qt::NoBrush && brush.color().alpha() > 0) fills.append({rect, brush});
            };
            side(c.leftBorder(), c.leftBorderBrush(),
                 QRectF(padded.left() - c.leftBorder(), padded.top(), c.leftBorder(), padded.height()));
            side(c.topBorder(), c.topBorderBrush(),
                 QRectF(padded.left() - c.leftBorder(), padded.top() - c.topBorder(),
                        padded.width() + c.leftBorder() + c.rightBorder(), c.topBorder()));
        }
    }

    Impl(const PdfFonts &f, qreal unitsPerPoint)
        : fonts(f), style(pdfStyle(fonts.family, unitsPerPoint)), tables(style, fonts) {}
};

ReportLayout::ReportLayout(const markdown::Node &shownTree, const PdfFonts &fonts, qreal bodyWidth, qreal bodyHeight,
                           qreal unitsPerPoint, const Steps &steps)
    : d_(std::make_unique<Impl>(fonts, unitsPerPoint)) {
    d_->style.tablesAsRows = true;
    // The tables are fitted to the width (a wide one split into several) and then laid out: the
    // fitting is the lesser share of their time.
    constexpr qreal kFittedShare = 0.4;
    const int toFit = std::max(1, tablesIn(shownTree.children));
    int fitted = 0;
    const markdown::Node fittedTree = fitTablesToWidth(shownTree, d_->style, bodyWidth, [&] {
        if (steps.tables) steps.tables(kFittedShare * ++fitted / toFit);
    });
    const int toLayOut = std::max(1, tablesIn(fittedTree.children));
    int laid = 0;
    const markdown::Node tree = d_->tables.layOut(fittedTree, bodyWidth, kTallestRowShare * bodyHeight, [&] {
        if (steps.tables) steps.tables(kFittedShare + (1 - kFittedShare) * ++laid / toLayOut);
    });
    QTextDocument &doc = d_->doc;
    // Laid out without a paint device: every size in the style is in the writer's units already
    // (fonts in pixels), and a device would scale lengths by its resolution again.
    doc.setUseDesignMetrics(true);
    // Built without a page: nothing is laid out until the whole document stands.
    doc.setPageSize(QSizeF(0, 0));
    markdown::DocumentBuilder builder(doc);
    const int blocks = int(tree.children.size());
    const int perStep = std::max(kBlocksPerStep, (blocks + kBuildSteps - 1) / kBuildSteps);
    for (int built = 0; built < blocks || built == 0;) {
        built = std::min(blocks, built + perStep);
        builder.build(tree, d_->style, built);
        if (steps.built) steps.built(blocks > 0 ? qreal(built) / blocks : 1);
        if (blocks == 0) break;
    }
    useReadableFaces(doc, fonts);
    // One layout at the body's width, without pages; the pages are cut from what it measured.
    doc.setTextWidth(bodyWidth);
    layOut(doc, steps.laidOut);
    d_->tightened = tightenUnbreakableRuns(doc) + d_->tables.tightened();
    d_->pages = paginate(doc, bodyHeight);
    d_->rows = rowBlocks(doc);
    d_->collect();
}

ReportLayout::~ReportLayout() = default;

const QList<Page> &ReportLayout::pages() const {
    return d_->pages;
}

QTextDocument &ReportLayout::document() {
    return d_->doc;
}

int ReportLayout::tightened() const {
    return d_->tightened;
}

std::optional<QString> ReportLayout::undrawn(qreal sideRoom) {
    if (const std::optional<UndrawnRun> run = undrawnRun(d_->doc, d_->pages, sideRoom)) return run->text;
    if (!d_->tables.overflowing().isEmpty()) return d_->tables.overflowing();
    return std::nullopt;
}

QString ReportLayout::text() {
    QString out;
    for (QTextBlock b = d_->doc.begin(); b.isValid(); b = b.next()) {
        if (b != d_->doc.begin()) out += QLatin1Char('\n');
        const QTextBlockFormat format = b.blockFormat();
        if (!format.hasProperty(markdown::kRowTableProperty)) {
            out += b.text();
            continue;
        }
        if (format.intProperty(markdown::kRowPartProperty) == 0)
            out += d_->tables.rowText(format.intProperty(markdown::kRowTableProperty),
                                      format.intProperty(markdown::kRowProperty));
    }
    out.replace(QChar::LineSeparator, QLatin1Char('\n'));
    out.replace(QChar::Nbsp, QLatin1Char(' '));
    return out;
}

void ReportLayout::paintBody(QPainter &painter, int page, const QPointF &topLeft, qreal sideRoom) {
    if (page < 0 || page >= d_->pages.size()) return;
    const qreal width = d_->doc.textWidth();
    const QColor text = ReportPalette::pdf().text;
    for (const PageSlice &slice : d_->pages[page].slices) {
        painter.save();
        painter.translate(topLeft.x(), topLeft.y() + slice.at - slice.from);
        // The frames' fills as far as the slice reaches.
        const QRectF clip(-sideRoom, slice.from, width + 2 * sideRoom, std::max<qreal>(0, slice.to - slice.from));
        for (const Impl::Fill &fill : std::as_const(d_->fills))
            if (fill.rect.bottom() > slice.from && fill.rect.top() < slice.to)
                painter.fillRect(fill.rect & clip, fill.brush);
        // The lines whose boxes the slice holds, whole (a glyph may reach past its line's box): each
        // line is drawn on one page only (the document's own drawing would also draw the line just
        // above its clip).
        painter.setPen(text);
        auto block = std::lower_bound(d_->texts.begin(), d_->texts.end(), slice.from,
                                      [](const Impl::TextBlock &b, qreal y) { return b.bottom <= y; });
        for (; block != d_->texts.end() && block->top < slice.to; ++block) {
            const QTextLayout *lines = block->block.layout();
            const QTextBlockFormat format = block->block.blockFormat();
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                const LineBox box = lineBox(line, format);
                if (block->origin.y() + box.top < slice.from - kRowSlack ||
                    block->origin.y() + box.bottom > slice.to + kRowSlack)
                    continue;
                line.draw(&painter, block->origin);
            }
        }
        // The table rows that lie in the slice; a row's bottom line may reach just below it.
        auto row = std::lower_bound(d_->rows.begin(), d_->rows.end(), slice.from - kRowSlack,
                                    [](const RowBlock &r, qreal y) { return r.top < y; });
        for (; row != d_->rows.end() && row->bottom <= slice.to + kRowSlack; ++row) {
            d_->tables.draw(painter, QPointF(row->left, row->top), row->table, row->row, row->part);
            if (row->part == row->parts - 1 && row->row == d_->tables.rowCount(row->table) - 1)
                d_->tables.release(row->table);
        }
        painter.restore();
    }
}

}  // namespace pdf
