#include "utils/pdf/pdf_pages.h"

#include "utils/markdown/markdown_document.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace pdf {

namespace {

// Below this, two heights are one (the layout's rounding, in device units).
constexpr qreal kEpsilon = 0.01;
// A repeated header takes at most this share of a page; a taller one is not repeated.
constexpr qreal kMostHeaderShare = 1.0 / 3;

// A stretch that a page end must not cut: a line, or a table row.
struct CutBand {
    qreal top = 0, bottom = 0;
    // For a line of a root-level heading: where the heading starts in the document (-1: no
    // heading), and the top of the run of headings it ends.
    int heading = -1;
    qreal headingRunTop = 0;
};

// A table whose header rows a page repeats where it cuts the table between its later rows.
struct HeaderTable {
    qreal top = 0, headerBottom = 0, bottom = 0;
};

// Bands sorted by their tops, overlapping ones joined: then their bottoms are sorted too. A joined
// band ends a heading run only when all of it does.
QList<CutBand> joined(QList<CutBand> bands) {
    std::sort(bands.begin(), bands.end(), [](const CutBand &a, const CutBand &b) { return a.top < b.top; });
    QList<CutBand> out;
    for (const CutBand &b : std::as_const(bands)) {
        if (!out.isEmpty() && b.top < out.last().bottom - kEpsilon) {
            CutBand &last = out.last();
            last.bottom = std::max(last.bottom, b.bottom);
            if (b.heading < 0 || last.heading < 0) {
                last.heading = -1;
            }
            continue;
        }
        out.append(b);
    }
    return out;
}

// The first of `bands` whose bottom is past `y`.
qsizetype firstEndingAfter(const QList<CutBand> &bands, qreal y) {
    return std::upper_bound(bands.begin(), bands.end(), y, [](qreal v, const CutBand &b) { return v < b.bottom; }) -
           bands.begin();
}

// Where a page that starts at `start` and may reach `limit` ends among `bands`: above the first
// band that does not fit, or at `limit` when that one starts later; `start` when the first band
// that does not fit starts the page (it is taller than the page).
qreal cutAmong(const QList<CutBand> &bands, qreal start, qreal limit) {
    const qsizetype i = firstEndingAfter(bands, limit + kEpsilon);
    if (i == bands.size()) return limit;
    if (bands[i].top <= start + kEpsilon) return start;
    return std::min(bands[i].top, limit);
}

struct Measured {
    QList<CutBand> lines;  // the lines and the parts of table rows, joined
    QList<HeaderTable> headers;
    qreal end = 0;  // of the content
};

RowBlock rowBlockOf(const QTextBlock &b, const QPointF &origin) {
    const QTextBlockFormat format = b.blockFormat();
    const QTextLine line = b.layout()->lineAt(0);
    RowBlock row;
    // The block's one line ends at its bottom, however tall the block is (MinimumHeight).
    row.bottom = origin.y() + line.y() + line.height();
    row.top = row.bottom - std::round(format.lineHeight() * 64) / 64;
    row.left = origin.x() + line.x();
    row.table = format.intProperty(markdown::kRowTableProperty);
    row.row = format.intProperty(markdown::kRowProperty);
    row.part = format.intProperty(markdown::kRowPartProperty);
    row.parts = format.intProperty(markdown::kRowPartsProperty);
    return row;
}

Measured measure(QTextDocument &doc) {
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    const QTextFrame *root = doc.rootFrame();
    QList<CutBand> lines;
    Measured m;
    // Whether the block before is a root-level heading, and the top of the run of them it ends.
    bool inRun = false;
    qreal runTop = 0;
    int table = -1;  // of the row block before
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout *l = b.layout();
        const QTextBlockFormat format = b.blockFormat();
        const bool heading = format.headingLevel() > 0 && doc.frameAt(b.position()) == root;
        if (!l || l->lineCount() == 0) {
            inRun = inRun && heading;
            continue;
        }
        const QPointF origin = layout->blockBoundingRect(b).topLeft();
        if (heading && !inRun) runTop = origin.y() + lineBox(l->lineAt(0), format).top;
        inRun = heading;
        if (format.hasProperty(markdown::kRowTableProperty)) {
            // Part of a table row: its line ends at its bottom.
            const RowBlock row = rowBlockOf(b, origin);
            lines.append({row.top, row.bottom});
            const bool header = format.boolProperty(markdown::kRowHeaderProperty);
            if (row.table != table) {
                m.headers.append({row.top, header ? row.bottom : row.top, row.bottom});
                table = row.table;
            } else {
                HeaderTable &t = m.headers.last();
                if (header) t.headerBottom = row.bottom;
                t.bottom = row.bottom;
            }
            continue;
        }
        table = -1;
        for (int i = 0; i < l->lineCount(); ++i) {
            const LineBox box = lineBox(l->lineAt(i), format);
            if (box.bottom <= box.top) continue;
            lines.append(
                {origin.y() + box.top, origin.y() + box.bottom, heading ? b.position() : -1, heading ? runTop : 0});
        }
    }
    // Tables with no header row repeat none.
    m.headers.removeIf([](const HeaderTable &t) { return t.headerBottom <= t.top + kEpsilon; });
    m.lines = joined(lines);
    m.end = m.lines.isEmpty() ? 0 : m.lines.last().bottom;
    return m;
}

// The table whose later rows `y` starts, where its header repeats.
std::optional<HeaderTable> headerAt(const QList<HeaderTable> &headers, qreal y) {
    auto it =
        std::upper_bound(headers.begin(), headers.end(), y, [](qreal v, const HeaderTable &t) { return v < t.top; });
    // Tables with headers are never nested in each other: the last one starting above is the one.
    if (it == headers.begin()) return std::nullopt;
    const HeaderTable &t = *(it - 1);
    if (y < t.headerBottom - kEpsilon || y >= t.bottom - kEpsilon) return std::nullopt;
    return t;
}

}  // namespace

void layOut(QTextDocument &doc, const std::function<void(qreal done)> &laidOut) {
    // Qt lays a document out lazily, as far as it is asked: asked step by step, the layout reports
    // its progress and can be stopped between steps.
    constexpr int kStep = 4000;
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    const int total = std::max(1, doc.characterCount());
    for (int at = kStep;; at += kStep) {
        const int upTo = std::min(at, total - 1);
        layout->blockBoundingRect(doc.findBlock(upTo));
        if (laidOut) laidOut(qreal(upTo + 1) / total);
        if (upTo >= total - 1) break;
    }
    layout->documentSize();
}

QList<Page> paginate(QTextDocument &doc, qreal pageHeight, const std::function<void(qreal)> &laidOut, PageRules rules) {
    layOut(doc, laidOut);
    const Measured m = measure(doc);
    const qreal docEnd = std::max(m.end, qreal(doc.documentLayout()->documentSize().height()));
    QList<Page> pages;
    qreal start = m.lines.isEmpty() ? 0 : m.lines.first().top;
    std::optional<HeaderTable> header;
    for (;;) {
        Page page;
        qreal at = 0;
        if (header && header->headerBottom - header->top <= pageHeight * kMostHeaderShare) {
            page.slices.append({header->top, header->headerBottom, 0});
            at = header->headerBottom - header->top;
        }
        const qreal limit = start + pageHeight - at;
        if (limit >= m.end - kEpsilon) {
            page.slices.append({start, std::max(start, std::min(docEnd, limit)), at});
            pages.append(page);
            break;
        }
        qreal cut = cutAmong(m.lines, start, limit);
        const bool forced = cut <= start + kEpsilon;
        if (forced) cut = limit;
        if (!forced) {
            // A table's header rows do not end a page: they start the next, with the table.
            auto t = std::upper_bound(m.headers.begin(), m.headers.end(), cut - kEpsilon,
                                      [](qreal v, const HeaderTable &h) { return v < h.top; });
            if (t != m.headers.begin()) {
                --t;
                if (cut <= t->headerBottom + kEpsilon && t->bottom > t->headerBottom + kEpsilon &&
                    t->top > start + kEpsilon)
                    cut = t->top;
            }
        }
        if (rules.headingsWithNext && !forced) {
            // The content just above the cut: a heading there starts the next page instead.
            const qsizetype i = firstEndingAfter(m.lines, cut + kEpsilon);
            if (i > 0 && m.lines[i - 1].heading >= 0 && m.lines[i - 1].headingRunTop > start + kEpsilon) {
                cut = m.lines[i - 1].headingRunTop;
                page.headingMoved = true;
            }
        }
        page.slices.append({start, cut, at});
        pages.append(page);
        // The next page starts where its content does (white space at a page's top is left out).
        const qsizetype next = firstEndingAfter(m.lines, cut + kEpsilon);
        if (next == m.lines.size()) break;
        start = std::max(cut, m.lines[next].top);
        header = headerAt(m.headers, start);
    }
    return pages;
}

QList<RowBlock> rowBlocks(QTextDocument &doc) {
    QList<RowBlock> out;
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.blockFormat().hasProperty(markdown::kRowTableProperty) && b.layout() && b.layout()->lineCount() > 0)
            out.append(rowBlockOf(b, layout->blockBoundingRect(b).topLeft()));
    return out;
}

LineBox lineBox(const QTextLine &line, const QTextBlockFormat &format) {
    if (format.lineHeightType() == QTextBlockFormat::FixedHeight) {
        // As the document sets such a line, in its units of 1/64: the box as tall as the format
        // says, the baseline four fifths down it.
        const qint64 height = qRound64(format.lineHeight() * 64);
        const qint64 above = qRound64((line.ascent() + std::max<qreal>(line.leading(), 0)) * 64) - height * 4 / 5;
        const qreal top = line.y() + qreal(above) / 64;
        return {top, top + qreal(height) / 64};
    }
    return {line.y(), line.y() + line.height()};
}

std::optional<UndrawnRun> undrawnRun(QTextDocument &doc, const QList<Page> &pages, qreal sideRoom) {
    QList<PageSlice> slices;
    for (const Page &p : pages) slices += p.slices;
    std::sort(slices.begin(), slices.end(), [](const PageSlice &a, const PageSlice &b) { return a.from < b.from; });
    // Whether some slice holds [top, bottom) whole.
    const auto held = [&](qreal top, qreal bottom) {
        auto it = std::upper_bound(slices.begin(), slices.end(), top + kEpsilon,
                                   [](qreal v, const PageSlice &s) { return v < s.from; });
        while (it != slices.begin()) {
            --it;
            if (it->from <= top + kEpsilon && bottom <= it->to + kEpsilon) return true;
            if (it->to < top) break;
        }
        return false;
    };
    const qreal width = doc.textWidth();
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
        const QTextBlockFormat format = b.blockFormat();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            if (line.textLength() == 0) continue;
            const LineBox box = lineBox(line, format);
            // The text as drawn: its advance from where the line aligns it (a mark's overhang past
            // its advance is no text of the line).
            const QRectF drawn = line.naturalTextRect().translated(origin);
            const qreal left = drawn.left(), right = left + line.horizontalAdvance();
            const bool outside = drawn.width() > 0 && (left < -sideRoom - 2 || right > width + sideRoom + 2);
            // Glyphs that reach further past their line's box than the box is tall are no text of
            // that line's page (a page holds the box).
            const qreal tall = box.bottom - box.top;
            const bool reaching = line.y() < box.top - tall || line.y() + line.height() > box.bottom + tall;
            if (tall <= 0 || !held(origin.y() + box.top, origin.y() + box.bottom) || outside || reaching)
                return UndrawnRun{b.position() + line.textStart(), line.textLength(),
                                  text.mid(line.textStart(), line.textLength())};
        }
    }
    return std::nullopt;
}

QString undrawnText(QTextDocument &doc, const QList<Page> &pages, qreal sideRoom) {
    const std::optional<UndrawnRun> run = undrawnRun(doc, pages, sideRoom);
    return run ? run->text : QString();
}

QList<int> headingsEndingPages(QTextDocument &doc, const QList<Page> &pages) {
    const Measured m = measure(doc);
    QList<int> out;
    for (qsizetype p = 0; p + 1 < pages.size(); ++p) {
        const PageSlice &own = pages[p].slices.last();
        // The last line of the page.
        const qsizetype i = firstEndingAfter(m.lines, own.to + kEpsilon);
        if (i == 0) continue;
        const CutBand &last = m.lines[i - 1];
        if (last.heading < 0 || last.headingRunTop <= own.from + kEpsilon) continue;
        out.append(last.heading);
    }
    return out;
}

}  // namespace pdf
