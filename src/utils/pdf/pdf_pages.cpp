#include "utils/pdf/pdf_pages.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <algorithm>

namespace pdf {

namespace {

bool isRootHeading(const QTextBlock &b, const QTextFrame *root) {
    return b.blockFormat().headingLevel() > 0 && QTextCursor(b).currentFrame() == root;
}

int pageOf(qreal y, qreal pageHeight) {
    return int(y / pageHeight);
}

// Calls visit(page, rect) for every laid-out line, with the page its baseline falls on.
template <typename Visit>
void forEachLaidOutLine(QTextDocument &doc, int pages, Visit visit) {
    const qreal pageHeight = doc.pageSize().height();
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout *lines = b.layout();
        if (!lines) continue;
        const QPointF origin = layout->blockBoundingRect(b).topLeft();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const QRectF r = line.rect().translated(origin);
            visit(std::clamp(pageOf(r.top() + line.ascent(), pageHeight), 0, pages - 1), r);
        }
    }
}

}  // namespace

bool keepHeadingsWithNext(QTextDocument &doc) {
    const qreal pageHeight = doc.pageSize().height();
    if (pageHeight <= 0) return false;
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    const QTextFrame *root = doc.rootFrame();
    // The page of a block's first line: a block that does not fit keeps its top on the page before
    // and has its lines moved on.
    auto firstLinePage = [&](const QTextBlock &b) {
        const QRectF rect = layout->blockBoundingRect(b);
        const QTextLayout *lines = b.layout();
        if (!lines || lines->lineCount() == 0) return pageOf(rect.top(), pageHeight);
        const QTextLine line = lines->lineAt(0);
        return pageOf(rect.top() + line.y() + line.ascent(), pageHeight);
    };
    // Qt lays a document out lazily, as far as it is asked for. A moved heading marks everything
    // from it to the end as changed, so the layout starts again from there and goes on lazily: a
    // change of the heading alone would leave the blocks past the laid-out part without lines. Each
    // move costs the layout from the heading to where the scan reads next, not the whole document.
    // A pass that moved headings is followed by a fresh full layout and another pass, until nothing
    // moves: the pages always come from a full layout.
    bool any = false;
    for (bool moved = true, again = false; moved; again = true) {
        if (again) doc.setPageSize(doc.pageSize());
        moved = false;
        for (QTextBlock b = doc.begin(); b.isValid() && b.next().isValid(); b = b.next()) {
            if (!isRootHeading(b, root)) continue;
            const int page = firstLinePage(b);
            if (firstLinePage(b.next()) == page) continue;
            // Headings directly above this one move with it.
            QTextBlock first = b;
            while (first.previous().isValid() && isRootHeading(first.previous(), root)) first = first.previous();
            const qreal top = layout->blockBoundingRect(first).top();
            if (top - firstLinePage(first) * pageHeight < 1) continue;  // already at a page's top
            QTextBlockFormat format = first.blockFormat();
            if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) continue;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor cursor(first);
            cursor.beginEditBlock();
            cursor.setBlockFormat(format);
            doc.markContentsDirty(first.position(), doc.characterCount() - first.position());
            cursor.endEditBlock();
            moved = true;
            any = true;
        }
    }
    return any;
}

bool splitBlocksAtPageEnds(QTextDocument &doc) {
    const qreal pageHeight = doc.pageSize().height();
    if (pageHeight <= 0) return false;
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    struct Split {
        int position;
        QTextBlockFormat format;
        QTextCharFormat charFormat;
    };
    QList<Split> splits;
    // The lines are read from the blocks themselves: a block the lazy layout has not reached yet
    // would have none, and would run across its page's end unsplit.
    doc.pageCount();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout *lines = b.layout();
        if (!lines || lines->lineCount() < 2) continue;
        const qreal top = layout->blockBoundingRect(b).top();
        auto pageOfLine = [&](int i) {
            const QTextLine line = lines->lineAt(i);
            return pageOf(top + line.y() + line.ascent(), pageHeight);
        };
        QTextBlockFormat rest = b.blockFormat();
        rest.setTopMargin(0);
        rest.setTextIndent(0);
        rest.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        rest.setMarker(QTextBlockFormat::MarkerType::NoMarker);
        rest.setHeadingLevel(b.blockFormat().headingLevel());
        if (const QTextList *list = b.textList()) rest.setIndent(list->format().indent());
        for (int i = 1; i < lines->lineCount(); ++i)
            if (pageOfLine(i) != pageOfLine(i - 1))
                splits.append({b.position() + lines->lineAt(i).textStart(), rest, b.charFormat()});
    }
    if (splits.isEmpty()) return false;
    // Without a page size Qt does not lay out during the edit; the page size given back lays the
    // document out once, in full.
    const QSizeF pageSize = doc.pageSize();
    doc.setPageSize(QSizeF());
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (qsizetype i = splits.size() - 1; i >= 0; --i) {
        cursor.setPosition(splits[i].position);
        // A line broken by a line separator: the new block breaks it, and the separator kept at
        // the end of the block before would add an empty line there, which moves everything after
        // it down by a line.
        if (doc.characterAt(splits[i].position - 1) == QChar::LineSeparator) cursor.deletePreviousChar();
        QTextBlockFormat before = cursor.blockFormat();
        before.setBottomMargin(0);
        cursor.setBlockFormat(before);
        cursor.insertBlock(splits[i].format, splits[i].charFormat);
        if (QTextList *list = cursor.block().textList()) list->remove(cursor.block());
    }
    cursor.endEditBlock();
    doc.setPageSize(pageSize);
    return true;
}

bool applyPageRules(QTextDocument &doc, const std::function<void()> &afterRound) {
    // Each round starts from a full layout: a moved heading shifts what follows it, and a full
    // layout after a split may place the lines after it a little differently. A round that
    // changes nothing only reads the layout.
    for (int round = 0; round < kPageRuleRounds; ++round) {
        const bool moved = keepHeadingsWithNext(doc);
        const bool split = splitBlocksAtPageEnds(doc);
        if (afterRound) afterRound();
        if (!moved && !split) return true;
    }
    return false;
}

bool meetsPageRules(QTextDocument &doc) {
    const qreal pageHeight = doc.pageSize().height();
    if (pageHeight <= 0) return true;
    doc.pageCount();
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    const QTextFrame *root = doc.rootFrame();
    auto pageOfLine = [&](const QTextBlock &b, int i) {
        const QTextLine line = b.layout()->lineAt(i);
        return pageOf(layout->blockBoundingRect(b).top() + line.y() + line.ascent(), pageHeight);
    };
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout *lines = b.layout();
        if (!lines || lines->lineCount() == 0) continue;
        if (pageOfLine(b, lines->lineCount() - 1) != pageOfLine(b, 0)) return false;
        if (!isRootHeading(b, root) || !b.next().isValid()) continue;
        const QTextBlock next = b.next();
        if (!next.layout() || next.layout()->lineCount() == 0) continue;
        if (pageOfLine(next, 0) == pageOfLine(b, 0)) continue;
        // Allowed only where the heading run starts its page already (a run taller than a page).
        QTextBlock first = b;
        while (first.previous().isValid() && isRootHeading(first.previous(), root)) first = first.previous();
        const qreal top = layout->blockBoundingRect(first).top();
        const bool startsPage = (first.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) ||
                                top - pageOf(top, pageHeight) * pageHeight < 1;
        if (!startsPage) return false;
    }
    return true;
}

QList<qreal> contentBottoms(QTextDocument &doc, int pages) {
    QList<qreal> bottoms(pages, 0);
    if (pages <= 0) return bottoms;
    forEachLaidOutLine(doc, pages,
                       [&](int page, const QRectF &r) { bottoms[page] = std::max(bottoms[page], r.bottom()); });
    return bottoms;
}

QList<qreal> contentTops(QTextDocument &doc, int pages) {
    const qreal pageHeight = doc.pageSize().height();
    QList<qreal> tops;
    for (int p = 0; p <= pages; ++p) tops.append((p + 1) * pageHeight);
    if (pages <= 0) return tops;
    forEachLaidOutLine(doc, pages, [&](int page, const QRectF &r) { tops[page] = std::min(tops[page], r.top()); });
    return tops;
}

QString undrawnText(QTextDocument &doc) {
    const std::optional<UndrawnRun> run = undrawnRun(doc);
    return run ? run->text : QString();
}

std::optional<UndrawnRun> undrawnRun(QTextDocument &doc) {
    const qreal pageHeight = doc.pageSize().height(), pageWidth = doc.pageSize().width();
    constexpr qreal slack = 2;  // of the layout's rounding, in the document's units
    const int pages = doc.pageCount();
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        if (text.trimmed().isEmpty()) continue;
        const QTextLayout *lines = b.layout();
        if (!lines || lines->lineCount() == 0) return UndrawnRun{b.position(), int(text.size()), text};
        const QTextLine last = lines->lineAt(lines->lineCount() - 1);
        if (const int end = last.textStart() + last.textLength(); end < text.size())
            return UndrawnRun{b.position() + end, int(text.size()) - end, text.mid(end)};
        const QPointF origin = layout->blockBoundingRect(b).topLeft();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            if (line.textLength() == 0) continue;
            const QRectF r = line.rect().translated(origin);
            // A line belongs to the page of its baseline (a fixed line height may lift its top a
            // little above the page's); its descent must end on that page too.
            const qreal baseline = r.top() + line.ascent();
            const int page = pageOf(baseline, pageHeight);
            const bool crossesEnd = baseline + line.descent() > (page + 1) * pageHeight + 1;
            // The drawn text lies within the page's width, or the clip cuts it at either side.
            const QRectF drawn = line.naturalTextRect().translated(origin);
            const bool outside = drawn.width() > 0 && (drawn.left() < -slack || drawn.right() > pageWidth + slack);
            if (r.height() <= 0 || baseline < 0 || page >= pages || crossesEnd || outside)
                return UndrawnRun{b.position() + line.textStart(), line.textLength(),
                                  text.mid(line.textStart(), line.textLength())};
        }
    }
    return std::nullopt;
}

}  // namespace pdf
