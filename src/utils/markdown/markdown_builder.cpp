#include "utils/markdown/markdown_builder.h"

#include "utils/markdown/markdown_lists.h"
#include "utils/markdown/markdown_tables.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <algorithm>
#include <cmath>

namespace markdown {

namespace {

qreal pixelSize(const QFont &font) {
    if (font.pixelSize() > 0) return font.pixelSize();
    qreal dpi = 96;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
    return font.pointSizeF() * dpi / 72.0;
}

// A line box of `factor` times the font size, as the designs measure line height.
void setLineHeight(QTextBlockFormat &bf, qreal factor, const QFont &font) {
    bf.setLineHeight(std::round(factor * pixelSize(font)), QTextBlockFormat::FixedHeight);
}

// A border that must not show: a brush of no brush would be drawn in the default colour.
QBrush invisible(const QColor &base) {
    QColor c = base;
    c.setAlpha(0);
    return c;
}

// Quotes nest as one-cell tables up to this depth (each level of nested tables doubles the layout
// time); deeper quotes are indented inside the deepest one, up to the depth honoured.
constexpr int kQuoteFramesMax = 3;
constexpr int kQuoteDepthHonoured = 8;

bool isBlockTag(const QString &tag) {
    static const QStringList blocks = {QStringLiteral("p"),    QStringLiteral("h1"),         QStringLiteral("h2"),
                                       QStringLiteral("h3"),   QStringLiteral("h4"),         QStringLiteral("h5"),
                                       QStringLiteral("h6"),   QStringLiteral("ul"),         QStringLiteral("ol"),
                                       QStringLiteral("pre"),  QStringLiteral("blockquote"), QStringLiteral("hr"),
                                       QStringLiteral("table")};
    return blocks.contains(tag);
}

class Builder {
public:
    Builder(QTextDocument &doc, const DocumentStyle &style) : doc_(doc), style_(style), cursor_(&doc) {}

    // Builds `children` from the checkpoint `from` on: from the start of an emptied document, or in
    // place of what the previous build made from that node (or part of a table) on.
    void run(const QList<Node> &children, int end, int from, QList<DocumentBuilder::Checkpoint> &checkpoints) {
        checkpoints_ = &checkpoints;
        int fromNode = 0;
        int fromPart = 0;
        if (from == 0) {
            doc_.clear();
            doc_.setUndoRedoEnabled(false);
            doc_.setDocumentMargin(0);
            doc_.setDefaultFont(style_.body);
            doc_.setIndentWidth(style_.listIndent);
            QTextOption option = doc_.defaultTextOption();
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            doc_.setDefaultTextOption(option);
            checkpoints.clear();
            cursor_ = QTextCursor(&doc_);
            cursor_.beginEditBlock();
            fresh_ = true;
        } else {
            const DocumentBuilder::Checkpoint at = checkpoints[from];
            fromNode = at.node;
            fromPart = at.part;
            if (fromPart > 0) {
                // The part before, found while it is still known to the document (a frame made
                // inside an edit block is registered only at its end).
                QTextCursor before(&doc_);
                before.setPosition(at.position);
                if (before.movePosition(QTextCursor::PreviousBlock)) partBefore_ = before.currentTable();
            }
            checkpoints.resize(from);
            cursor_ = QTextCursor(&doc_);
            cursor_.beginEditBlock();
            cursor_.setPosition(at.position);
            cursor_.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor_.removeSelectedText();
            fresh_ = at.fresh;
        }
        QTextCharFormat base;
        base.setFont(style_.body);
        base.setForeground(style_.text);
        for (int i = fromNode; i < end; ++i) {
            topNode_ = i;
            topPart_ = i == fromNode ? fromPart : 0;
            checkpoints.append({cursor_.position(), fresh_, i, topPart_});
            atTop_ = true;
            block(children[i], base, Context{});
        }
        // A trailing empty block (after a frame or table) should take no room.
        if (fresh_) makeSpacer();
        trimLastSpacing();
        if (fresh_ && lastFrame_) {
            QTextFrameFormat ff = lastFrame_->frameFormat();
            ff.setBottomMargin(0);
            lastFrame_->setFrameFormat(ff);
        }
        cursor_.endEditBlock();
    }

private:
    struct Context {
        int indent = 0;      // list depth
        bool tight = false;  // paragraphs of a tight list item take no spacing
        bool inQuote = false;
        int quoteDepth = 0;
        qreal quoteIndent = 0;   // the indent of quotes nested past the last frame
        qreal markerIndent = 0;  // room for list numbers wider than the list indent
        // The list item reads right to left: Qt sets its indent and its hanging number on the
        // right, so the room for wide numbers goes there too.
        bool rightToLeft = false;
    };

    // The margin left of blocks beyond their list depth (taken as their indent).
    static qreal extraLeft(const Context &ctx) { return ctx.quoteIndent + (ctx.rightToLeft ? 0 : ctx.markerIndent); }
    static qreal extraRight(const Context &ctx) { return ctx.rightToLeft ? ctx.markerIndent : 0; }
    static void setSideMargins(QTextBlockFormat &bf, const Context &ctx) {
        if (extraLeft(ctx) > 0) bf.setLeftMargin(extraLeft(ctx));
        if (extraRight(ctx) > 0) bf.setRightMargin(extraRight(ctx));
    }
    // The left margin of a frame or table.
    qreal frameLeft(const Context &ctx) const {
        return ctx.indent * style_.listIndent + ctx.quoteIndent + ctx.markerIndent;
    }

    // Starts a block: the fresh empty block at the cursor is used when there is one.
    void startBlock(const QTextBlockFormat &bf, const QTextCharFormat &cf) {
        if (fresh_) {
            cursor_.setBlockFormat(bf);
            // Merged, not set: the first block of a table cell keeps the cell's own format there.
            cursor_.mergeBlockCharFormat(cf);
            cursor_.setCharFormat(cf);
            fresh_ = false;
        } else {
            cursor_.insertBlock(bf, cf);
        }
        lastFrame_ = nullptr;
    }

    // An empty block that takes (almost) no room: the one Qt keeps before and after frames.
    void makeSpacer() {
        QTextBlockFormat bf;
        bf.setLineHeight(0, QTextBlockFormat::FixedHeight);
        bf.setTopMargin(0);
        bf.setBottomMargin(0);
        cursor_.setBlockFormat(bf);
        QTextCharFormat cf;
        QFont tiny = style_.body;
        tiny.setPixelSize(1);
        cf.setFont(tiny);
        cursor_.mergeBlockCharFormat(cf);
    }

    // Leaves a frame or table: the cursor moves to the (empty) block after it.
    void leave(QTextFrame *frame) {
        cursor_ = frame->lastCursorPosition();
        cursor_.movePosition(QTextCursor::NextBlock);
        fresh_ = true;
        lastFrame_ = frame;
    }

    // Before a frame or table: an empty block at the cursor stays before it, so it must not show.
    // Returns the space to keep above it: none at the top of the document, a cell or a quote.
    qreal beforeFrame() {
        const bool atStart = fresh_ && !cursor_.block().previous().isValid();
        const bool atCellStart = fresh_ && cursor_.currentTable() &&
                                 cursor_.position() == cursor_.currentTable()->cellAt(cursor_).firstPosition();
        if (fresh_) makeSpacer();
        return atStart || atCellStart ? 0 : style_.blockSpacing / 2;
    }

    QTextBlockFormat paragraphFormat(const Context &ctx, qreal bottom) const {
        QTextBlockFormat bf;
        setLineHeight(bf, style_.lineHeight, style_.body);
        bf.setBottomMargin(bottom);
        bf.setIndent(ctx.indent);
        setSideMargins(bf, ctx);
        return bf;
    }

    void blocks(const QList<Node> &nodes, const QTextCharFormat &base, const Context &ctx) {
        for (const Node &n : nodes) block(n, base, ctx);
    }

    void block(const Node &n, const QTextCharFormat &base, const Context &ctx) {
        // Only a table that is itself a top-level node resumes at a part and marks its parts.
        const bool top = std::exchange(atTop_, false);
        const QString &tag = n.tag;
        if (n.isText() || !isBlockTag(tag)) {
            // Inline content where a block was expected (inside a list item of a tight list).
            startBlock(paragraphFormat(ctx, 0), base);
            inline_(n, base);
            return;
        }
        if (tag == QLatin1String("p")) {
            startBlock(paragraphFormat(ctx, ctx.tight ? 0 : style_.blockSpacing), base);
            inlines(n.children, base);
        } else if (tag.size() == 2 && tag[0] == QLatin1Char('h') && tag[1].isDigit()) {
            heading(n, base, ctx, tag[1].digitValue());
        } else if (tag == QLatin1String("ul") || tag == QLatin1String("ol")) {
            list(n, base, ctx);
        } else if (tag == QLatin1String("pre")) {
            codeBlock(n, ctx);
        } else if (tag == QLatin1String("blockquote")) {
            quote(n, base, ctx);
        } else if (tag == QLatin1String("hr")) {
            rule(ctx);
        } else if (tag == QLatin1String("table")) {
            table(n, base, ctx, top);
        }
    }

    void heading(const Node &n, const QTextCharFormat &base, const Context &ctx, int level) {
        const int i = qBound(1, level, 6) - 1;
        QTextBlockFormat bf;
        bf.setHeadingLevel(i + 1);
        setLineHeight(bf, style_.headingLineHeight, style_.headings[i]);
        bf.setTopMargin(cursor_.block().previous().isValid() || !fresh_ ? style_.headingTopSpacing : 0);
        bf.setBottomMargin(style_.blockSpacing);
        bf.setIndent(ctx.indent);
        setSideMargins(bf, ctx);
        QTextCharFormat cf = base;
        cf.setFont(style_.headings[i]);
        if (style_.headingColors[i].isValid() && !ctx.inQuote) cf.setForeground(style_.headingColors[i]);
        startBlock(bf, cf);
        inlines(n.children, cf);
    }

    void list(const Node &n, const QTextCharFormat &base, const Context &ctx) {
        Context inner = ctx;
        inner.indent = ctx.indent + 1;
        inner.tight = n.attribute(QStringLiteral("tight")) == QLatin1String("true");
        QTextList *bullets = nullptr;
        const int count = int(n.children.size());
        QTextCharFormat mf = base;
        if (style_.listMarkerBold) mf.setFontWeight(QFont::Bold);
        const QFontMetricsF markerMetrics(mf.font());
        auto markerOf = [&](int k) { return listMarkerText(n, k, style_); };
        inner.markerIndent += listMarkerShift(n, style_, mf.font());
        for (int i = 0; i < count; ++i) {
            const Node &li = n.children[i];
            const bool last = i == count - 1;
            inner.rightToLeft = li.plainText().isRightToLeft();
            // The item's first paragraph carries the marker; later blocks are indented under it.
            QTextBlockFormat bf = paragraphFormat(inner, last ? 0 : style_.listItemSpacing);
            const QString marker = markerOf(i);
            // A block in one of Qt's lists is indented by the list: its own indent would add to
            // that and set the item's text right of the blocks under it.
            if (marker.isEmpty()) bf.setIndent(0);
            // A task's state is Qt's box where the style writes no mark of it.
            if (li.hasAttribute(QStringLiteral("checked")) && style_.taskDoneMarker.isEmpty())
                bf.setMarker(li.attribute(QStringLiteral("checked")) == QLatin1String("true")
                                 ? QTextBlockFormat::MarkerType::Checked
                                 : QTextBlockFormat::MarkerType::Unchecked);
            startBlock(bf, base);
            if (!marker.isEmpty()) {
                // Numbers are written out (Qt's lists cannot start at another number), hanging
                // in the indent so wrapped lines align with the text.
                QTextBlockFormat numbered = cursor_.blockFormat();
                numbered.setTextIndent(-markerMetrics.horizontalAdvance(marker));
                cursor_.setBlockFormat(numbered);
                cursor_.insertText(marker, mf);
            } else {
                if (!bullets) {
                    QTextListFormat lf;
                    const QTextListFormat::Style styles[] = {QTextListFormat::ListDisc, QTextListFormat::ListCircle,
                                                             QTextListFormat::ListSquare};
                    lf.setStyle(styles[qMin(ctx.indent, 2)]);
                    lf.setIndent(inner.indent);
                    bullets = cursor_.createList(lf);
                } else {
                    bullets->add(cursor_.block());
                }
            }
            itemContent(li, base, inner);
        }
        // Space below the whole list, unless a list item's own spacing follows.
        if (!fresh_) {
            QTextBlockFormat bf = cursor_.blockFormat();
            bf.setBottomMargin(ctx.tight && ctx.indent > 0 ? 0 : style_.blockSpacing);
            cursor_.setBlockFormat(bf);
        }
    }

    // The content of one list item: its first paragraph goes into the marker's block. Text where
    // an item was expected (kept below the nesting limit) is the item's content.
    void itemContent(const Node &li, const QTextCharFormat &base, const Context &ctx) {
        bool first = true;
        const QList<Node> content = li.isText() ? QList<Node>{li} : li.children;
        for (const Node &c : content) {
            if (first) {
                first = false;
                if (c.tag == QLatin1String("p")) {
                    inlines(c.children, base);
                    continue;
                }
                if (c.isText() || !isBlockTag(c.tag)) {
                    inline_(c, base);
                    continue;
                }
            }
            if (c.isText() || !isBlockTag(c.tag)) {
                inline_(c, base);
                continue;
            }
            block(c, base, ctx);
        }
    }

    void codeBlock(const Node &n, const Context &ctx) {
        const qreal top = beforeFrame();
        QTextFrameFormat ff;
        ff.setTopMargin(top);
        ff.setProperty(kCodeBlockProperty, true);
        ff.setPadding(style_.codeBlockPadding);
        ff.setBottomMargin(style_.blockSpacing);
        ff.setLeftMargin(frameLeft(ctx));
        if (style_.codeBlockBoxInDocument) {
            if (style_.codeBlockBackground.isValid()) ff.setBackground(style_.codeBlockBackground);
            if (style_.codeBlockBorder.isValid()) {
                ff.setBorder(1);
                ff.setBorderBrush(style_.codeBlockBorder);
                ff.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            }
        }
        QTextFrame *frame = cursor_.insertFrame(ff);
        QTextBlockFormat bf;
        setLineHeight(bf, style_.codeLineHeight, style_.codeBlock);
        QTextCharFormat cf;
        cf.setFont(style_.codeBlock);
        cf.setForeground(style_.codeBlockText);
        cursor_.setBlockFormat(bf);
        cursor_.mergeBlockCharFormat(cf);
        QString code = n.plainText();
        if (code.endsWith(QLatin1Char('\n'))) code.chop(1);
        cursor_.insertText(code, cf);
        leave(frame);
    }

    void quote(const Node &n, const QTextCharFormat &base, const Context &ctx) {
        if (ctx.quoteDepth >= kQuoteFramesMax) {
            // Past the frames: an indent per level, in the same colours.
            Context inner = ctx;
            inner.quoteDepth = ctx.quoteDepth + 1;
            if (inner.quoteDepth <= kQuoteDepthHonoured)
                inner.quoteIndent += style_.quoteBarWidth + style_.quotePadding;
            QTextCharFormat cf = base;
            cf.setForeground(style_.quoteText);
            blocks(n.children, cf, inner);
            return;
        }
        const qreal top = beforeFrame();
        QTextTableFormat tf;
        tf.setTopMargin(top);
        // Cell borders are drawn only where the table has one; each side is then set per cell.
        tf.setBorder(style_.quoteBarWidth);
        tf.setBorderBrush(invisible(style_.quoteBar));
        tf.setBorderCollapse(true);
        tf.setCellSpacing(0);
        tf.setCellPadding(0);
        tf.setBottomMargin(style_.blockSpacing);
        tf.setLeftMargin(frameLeft(ctx));
        tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        QTextTable *t = cursor_.insertTable(1, 1, tf);
        QTextTableCellFormat cell;
        cell.setLeftBorder(style_.quoteBarWidth);
        cell.setLeftBorderBrush(style_.quoteBar);
        cell.setLeftBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        cell.setTopBorder(0);
        cell.setRightBorder(0);
        cell.setBottomBorder(0);
        cell.setLeftPadding(style_.quotePadding);
        cell.setTopPadding(2);
        cell.setBottomPadding(2);
        t->cellAt(0, 0).setFormat(cell);
        cursor_ = t->cellAt(0, 0).firstCursorPosition();
        fresh_ = true;
        QTextCharFormat cf = base;
        cf.setForeground(style_.quoteText);
        Context inner;
        inner.inQuote = true;
        inner.quoteDepth = ctx.quoteDepth + 1;
        blocks(n.children, cf, inner);
        trimLastSpacing();
        leave(t);
    }

    // A thin line: a table of one empty cell with only its top border.
    void rule(const Context &ctx) {
        beforeFrame();
        QTextTableFormat tf;
        tf.setProperty(kRuleProperty, true);
        tf.setBorder(style_.ruleWidth);
        tf.setBorderBrush(invisible(style_.text));
        tf.setBorderCollapse(true);
        tf.setCellSpacing(0);
        tf.setCellPadding(0);
        tf.setTopMargin(style_.blockSpacing / 2);
        tf.setBottomMargin(style_.blockSpacing);
        tf.setLeftMargin(frameLeft(ctx));
        tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        QTextTable *t = cursor_.insertTable(1, 1, tf);
        QTextTableCellFormat cell;
        cell.setTopBorder(style_.ruleWidth);
        cell.setTopBorderBrush(style_.rule.isValid() ? QBrush(style_.rule) : invisible(style_.text));
        cell.setTopBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        cell.setLeftBorder(0);
        cell.setRightBorder(0);
        cell.setBottomBorder(0);
        t->cellAt(0, 0).setFormat(cell);
        cursor_ = t->cellAt(0, 0).firstCursorPosition();
        makeSpacer();
        leave(t);
    }

    // A table; with the style's parts, one table per that many rows (a top-level table resumes at
    // the part the build starts from, and marks where each later part starts).
    void table(const Node &n, const QTextCharFormat &base, const Context &ctx, bool top) {
        const QList<const Node *> rows = tableRows(n);
        int columns = 0;
        for (const Node *tr : rows) columns = qMax(columns, int(tr->children.size()));
        if (rows.isEmpty() || columns == 0) return;
        if (style_.tablesAsRows) {
            rowBlocks(n, rows, ctx);
            return;
        }
        const int headerRows =
            n.children.first().tag == QLatin1String("thead") ? int(n.children.first().children.size()) : 0;
        const std::optional<QFont> cellFont = tableCellFont(n, style_);
        const bool inParts = style_.tablePartRows > 0 && !ctx.inQuote;
        const int perPart = inParts ? style_.tablePartRows : int(rows.size());
        const int parts = int((rows.size() + perPart - 1) / perPart);
        const int firstPart = top ? std::min(topPart_, parts - 1) : 0;
        // The widths of the columns so far: of the parts before, when the table resumes.
        ColumnWidths widths;
        if (inParts && firstPart > 0 && partBefore_ &&
            partBefore_->format().intProperty(kTablePartProperty) == firstPart - 1)
            widths = recordedWidths(partBefore_->format());
        QList<std::pair<QTextTable *, ColumnWidths>> built;
        for (int part = firstPart; part < parts; ++part) {
            if (top && part > firstPart) checkpoints_->append({cursor_.position(), fresh_, topNode_, part});
            const int from = part * perPart;
            const int to = std::min(int(rows.size()), from + perPart);
            QTextTableFormat tf;
            const qreal above = beforeFrame();
            tf.setTopMargin(part == 0 ? above : 0);
            if (inParts) {
                // Ruled by the view (markdown_tables.h).
                tf.setBorder(0);
            } else {
                tf.setBorder(style_.tableBorderWidth);
                tf.setBorderBrush(style_.tableBorder);
                tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                tf.setBorderCollapse(true);
            }
            tf.setCellSpacing(0);
            tf.setCellPadding(style_.tableCellPadding);
            tf.setBottomMargin(part == parts - 1 ? style_.blockSpacing : 0);
            tf.setLeftMargin(frameLeft(ctx));
            if (style_.tableFullWidth) tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            tf.setHeaderRowCount(std::max(0, std::min(headerRows - from, to - from)));
            if (inParts) tf.setProperty(kTablePartProperty, part);
            QTextTable *t = cursor_.insertTable(to - from, columns, tf);
            for (int r = from; r < to; ++r) tableRow(*t, r - from, *rows[r], base, cellFont);
            if (inParts) {
                widths = measureTablePart(*t, style_.tableCellPadding, widths);
                built.append({t, widths});
            }
            leave(t);
        }
        // The parts built take the widths of the whole table at the document's width now, so they
        // are laid out once; fitTables() sets the parts before when these differ from theirs.
        if (built.isEmpty()) return;
        const QList<QTextLength> columnsNow = fittedColumns(built.first().first->format(), widths, doc_.textWidth());
        for (const auto &[t, upTo] : built) {
            QTextTableFormat f = t->format();
            recordWidths(f, upTo);
            f.setColumnWidthConstraints(columnsNow);
            t->setFormat(f);
        }
    }

    // The table as empty blocks of its rows' heights, for the view to draw the rows on.
    void rowBlocks(const Node &n, const QList<const Node *> &rows, const Context &ctx) {
        const bool atStart = fresh_ && !cursor_.block().previous().isValid();
        const bool atCellStart = fresh_ && cursor_.currentTable() &&
                                 cursor_.position() == cursor_.currentTable()->cellAt(cursor_).firstPosition();
        const int number = n.attribute(QStringLiteral("rows")).toInt();
        const int headerRows =
            n.children.first().tag == QLatin1String("thead") ? int(n.children.first().children.size()) : 0;
        QTextCharFormat cf;
        QFont tiny = style_.body;
        tiny.setPixelSize(1);
        cf.setFont(tiny);
        // Qt sets an empty block just after a frame beside the frame, and with no height: the rows
        // start after a spacer in place of the empty block that waits there.
        if (fresh_) {
            makeSpacer();
            fresh_ = false;
        }
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QStringList heights =
                rows[r]->attribute(QStringLiteral("heights")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (qsizetype part = 0; part < heights.size(); ++part) {
                QTextBlockFormat bf;
                // At least this tall: the block's one (empty) line ends at its bottom.
                bf.setLineHeight(heights[part].toDouble(), QTextBlockFormat::MinimumHeight);
                const bool first = r == 0 && part == 0, last = r == rows.size() - 1 && part == heights.size() - 1;
                bf.setTopMargin(first && !atStart && !atCellStart ? style_.blockSpacing / 2 : 0);
                bf.setBottomMargin(last ? style_.blockSpacing : 0);
                bf.setLeftMargin(frameLeft(ctx));
                bf.setProperty(kRowTableProperty, number);
                bf.setProperty(kRowProperty, int(r));
                bf.setProperty(kRowPartProperty, int(part));
                bf.setProperty(kRowPartsProperty, int(heights.size()));
                if (r < headerRows) bf.setProperty(kRowHeaderProperty, true);
                startBlock(bf, cf);
            }
        }
        // Qt lays out an empty block just before a frame as no block: the last row must not be
        // that one. The block after it waits for what follows.
        cursor_.insertBlock(QTextBlockFormat(), cf);
        makeSpacer();
        fresh_ = true;
    }

    void tableRow(QTextTable &t, int r, const Node &tr, const QTextCharFormat &base, const std::optional<QFont> &font) {
        const QFont cellFont = font.value_or(style_.body);
        for (int c = 0; c < tr.children.size(); ++c) {
            const Node &cellNode = tr.children[c];
            const bool header = cellNode.tag == QLatin1String("th");
            QTextTableCell cell = t.cellAt(r, c);
            if (header && style_.tableHeaderBackground.isValid()) {
                QTextTableCellFormat cfmt = cell.format().toTableCellFormat();
                cfmt.setBackground(style_.tableHeaderBackground);
                cell.setFormat(cfmt);
            }
            cursor_ = cell.firstCursorPosition();
            QTextBlockFormat bf;
            setLineHeight(bf, style_.tableLineHeight, cellFont);
            const QString align = cellNode.attribute(QStringLiteral("align"));
            if (align == QLatin1String("center"))
                bf.setAlignment(Qt::AlignHCenter);
            else if (align == QLatin1String("right"))
                bf.setAlignment(Qt::AlignRight);
            QTextCharFormat cf = base;
            if (font) cf.setFont(*font);
            if (header) cf.setFontWeight(QFont::DemiBold);
            cursor_.setBlockFormat(bf);
            cursor_.mergeBlockCharFormat(cf);
            fresh_ = false;
            inlines(cellNode.children, cf);
        }
    }

    void inlines(const QList<Node> &nodes, const QTextCharFormat &fmt) {
        for (const Node &n : nodes) inline_(n, fmt);
    }

    void inline_(const Node &n, const QTextCharFormat &fmt) {
        if (n.isText()) {
            cursor_.insertText(n.text, fmt);
            return;
        }
        const QString &tag = n.tag;
        QTextCharFormat f = fmt;
        if (tag == QLatin1String("strong")) {
            f.setFontWeight(QFont::Bold);
        } else if (tag == QLatin1String("em")) {
            f.setFontItalic(style_.emphasisItalic);
            if (style_.emphasis.isValid()) f.setForeground(style_.emphasis);
        } else if (tag == QLatin1String("del")) {
            f.setFontStrikeOut(true);
        } else if (tag == QLatin1String("code")) {
            f.setFont(style_.inlineCode);
            f.setFontWeight(fmt.fontWeight());
            f.setForeground(style_.inlineCodeText);
            if (style_.inlineCodeBackground.isValid()) f.setBackground(style_.inlineCodeBackground);
        } else if (tag == QLatin1String("a")) {
            const QString href = n.attribute(QStringLiteral("href"));
            if (!href.isEmpty()) {
                f.setAnchor(true);
                f.setAnchorHref(href);
            }
            f.setForeground(style_.link);
            f.setFontUnderline(style_.linkUnderline);
        } else if (tag == QLatin1String("br")) {
            cursor_.insertText(QString(QChar::LineSeparator), fmt);
            return;
        } else if (tag == QLatin1String("img")) {
            // Never loaded: the alt text stands in its place.
            const QString alt = n.attribute(QStringLiteral("alt"));
            if (!alt.isEmpty()) cursor_.insertText(alt, fmt);
            return;
        } else if (isBlockTag(tag)) {
            // A block inside inline content (not produced by the parser): keep its text.
            cursor_.insertText(n.plainText(), fmt);
            return;
        }
        inlines(n.children, f);
    }

    // The last block of the document (or of a quote) takes no spacing below it.
    void trimLastSpacing() {
        QTextBlock last = cursor_.block();
        if (!last.isValid()) return;
        QTextCursor c(last);
        QTextBlockFormat bf = last.blockFormat();
        if (bf.bottomMargin() != 0) {
            bf.setBottomMargin(0);
            c.setBlockFormat(bf);
        }
    }

    QTextDocument &doc_;
    const DocumentStyle &style_;
    QTextCursor cursor_;
    bool fresh_ = true;
    QTextFrame *lastFrame_ = nullptr;  // the frame just left, while nothing follows it
    QList<DocumentBuilder::Checkpoint> *checkpoints_ = nullptr;
    QTextTable *partBefore_ = nullptr;  // of the table part the build resumes at
    int topNode_ = 0;                   // the top-level node being built
    int topPart_ = 0;                   // its first part to build
    bool atTop_ = false;                // the next block is that node
};

}  // namespace

void buildNodes(QTextDocument &document, const DocumentStyle &style, const QList<Node> &children, int end, int from,
                QList<DocumentBuilder::Checkpoint> &checkpoints) {
    Builder(document, style).run(children, std::min(end, int(children.size())), from, checkpoints);
}

}  // namespace markdown
