#include "utils/pdf/pdf_faces.h"

#include "utils/markdown/markdown_tables.h"
#include "utils/pdf/font_locator.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <cmath>

namespace pdf {

namespace {

bool drawnBold(const QFont &font) {
    // Qt takes the face of the nearest weight: the bold one from DemiBold on.
    return font.weight() >= QFont::DemiBold;
}

struct FaceRun {
    int start = 0;
    int length = 0;
    FaceChoice face;
    bool privateUse = false;  // holds a private-use character
};

// Qt's unshaped path finds no glyph for a private-use character, even in a face that maps it: text
// that holds one is shaped.
bool isPrivateUse(char32_t c) {
    return c >= 0xE000 && (c <= 0xF8FF || (c >= 0xF0000 && c <= 0x10FFFD && (c & 0xFFFE) != 0xFFFE));
}

bool isMark(QChar c) {
    // Asked after every character: Latin and the CJK ideographs, most of a report, hold no marks.
    if (const char16_t u = c.unicode(); u < 0x0300 || (u >= 0x3400 && u < 0xA000)) return false;
    const QChar::Category k = c.category();
    return k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining || k == QChar::Mark_Enclosing;
}

// Where the character at `i` (of `length` units) has combining marks after it: the face that draws
// it with all of them, else the face of the character itself, for all of it (marks that face lacks
// keep their own). Sets *end past the marks; none and *end at `i` for a character without marks.
std::optional<FaceChoice> letterFace(const QString &text, qsizetype i, int length, bool bold, const PdfFonts &fonts,
                                     qsizetype *end) {
    qsizetype e = i + length;
    while (e < text.size() && isMark(text[e])) ++e;
    *end = i;
    if (e == i + length || isMark(text[i]) || text[i].isSpace()) return std::nullopt;
    const std::u32string cluster = text.mid(i, e - i).toStdU32String();
    std::optional<FaceChoice> face = fonts.faceForCluster(cluster.data(), qsizetype(cluster.size()), bold);
    if (!face) {
        // The marks the letter's own face draws stay with it.
        face = fonts.faceFor(cluster[0], bold);
        if (!face) return std::nullopt;
        const PdfFamily *owner = fonts.ownerOf(cluster[0]);
        qsizetype k = 1;
        while (owner && k < qsizetype(cluster.size()) && owner->regular.draws(cluster[k])) ++k;
        e = i + length + (k - 1);  // marks are BMP characters
    }
    *end = e;
    return face;
}

// The runs of `text` (starting at `offset`) whose characters want another face than the Chinese
// font's own at the text's weight. Characters no face draws stay in it (the tree has none left).
void alternateRuns(const QString &text, int offset, bool bold, const PdfFonts &fonts, QList<FaceRun> &out) {
    char32_t before = 0;
    // The face of the letter whose combining marks follow, and the text index where they end.
    std::optional<FaceChoice> letter;
    qsizetype letterEnd = 0;
    PdfFonts::MainHint hint;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const int length = pair ? 2 : 1;
        // Most characters are the Chinese font's own, with no mark after them: nothing to choose.
        if (i >= letterEnd && !(i + length < text.size() && isMark(text[i + length])) &&
            fonts.plainInMain(c, bold, hint) && !isPrivateUse(c)) {
            before = PdfFonts::ownerAfter(before, c);
            i += length;
            continue;
        }
        if (i >= letterEnd) letter = letterFace(text, i, length, bold, fonts, &letterEnd);
        const std::optional<FaceChoice> face = i < letterEnd && letter ? letter : fonts.faceFor(c, before, bold);
        const bool privateUse = isPrivateUse(c);
        if (face && (face->family != fonts.family || face->regularWeight || privateUse)) {
            const bool joins = !out.isEmpty() && out.last().face.family == face->family &&
                               out.last().face.regularWeight == face->regularWeight &&
                               out.last().start + out.last().length == offset + i;
            if (joins) {
                out.last().length += length;
                out.last().privateUse = out.last().privateUse || privateUse;
            } else {
                out.append({int(offset + i), length, *face, privateUse});
            }
        }
        before = PdfFonts::ownerAfter(before, c);
        i += length;
    }
}

void setFace(QTextCharFormat &format, const FaceRun &run) {
    format.setFontFamilies(QStringList{run.face.family});
    if (run.face.regularWeight) format.setFontWeight(QFont::Normal);
    if (run.privateUse) format.setFontStyleStrategy(QFont::NoFontMerging);
}

QList<QTextLayout::FormatRange> faceRangesOf(const QList<FaceRun> &runs) {
    QList<QTextLayout::FormatRange> ranges;
    for (const FaceRun &run : runs) {
        QTextLayout::FormatRange range;
        range.start = run.start;
        range.length = run.length;
        setFace(range.format, run);
        ranges.append(range);
    }
    return ranges;
}

// Merges each range's format into the document's text there, in one edit.
void mergeFormats(QTextDocument &doc, const QList<QTextLayout::FormatRange> &ranges) {
    if (ranges.isEmpty()) return;
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (const QTextLayout::FormatRange &range : ranges) {
        cursor.setPosition(range.start);
        cursor.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(range.format);
    }
    cursor.endEditBlock();
}

}  // namespace

void useReadableFaces(QTextDocument &doc, const PdfFonts &fonts) {
    QList<FaceRun> runs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            alternateRuns(f.text(), f.position(), drawnBold(f.charFormat().font()), fonts, runs);
        }
    mergeFormats(doc, faceRangesOf(runs));
}

QList<QTextLayout::FormatRange> readableFormats(const QString &text, bool bold, const PdfFonts &fonts) {
    QList<FaceRun> runs;
    alternateRuns(text, 0, bold, fonts, runs);
    return faceRangesOf(runs);
}

namespace {

// A letter with its marks wider than this, in ems of its font, is no letter a line should hold.
constexpr qreal kWidestLetterEms = 2;

// The blocks whose lines cannot hold their text: those with a line longer than its width, and
// every block of a table wider than the document (its column grew to an unbreakable run).
QList<QTextBlock> overfullBlocks(QTextDocument &doc) {
    QList<QTextBlock> out;
    const qreal width = doc.textWidth();
    QList<QTextFrame *> frames = doc.rootFrame()->childFrames();
    QList<const QTextTable *> wide;
    for (qsizetype k = 0; k < frames.size(); ++k) {
        frames += frames[k]->childFrames();
        const auto *table = qobject_cast<const QTextTable *>(frames[k]);
        if (!table) continue;
        const markdown::TableGrid grid = markdown::tableGrid(*table);
        if (!grid.columns.isEmpty() && grid.columns.last() > width + 1) wide.append(table);
    }
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout *lines = b.layout();
        if (!lines) continue;
        // A line that reaches past the document's sides (the layout widens a line to what it
        // could not break).
        const qreal left = layout->blockBoundingRect(b).left();
        bool over = false;
        for (int i = 0; i < lines->lineCount() && !over; ++i) {
            const QTextLine line = lines->lineAt(i);
            const qreal start = left + line.naturalTextRect().left();
            over = start < -1 || start + line.horizontalAdvance() > width + 1;
        }
        if (!over && !wide.isEmpty()) {
            const QTextTable *table = QTextCursor(b).currentTable();
            over = table && wide.contains(table);
        }
        if (over) out.append(b);
    }
    return out;
}

}  // namespace

bool overfull(const QTextLayout &layout, qreal width) {
    for (int i = 0; i < layout.lineCount(); ++i)
        if (layout.lineAt(i).horizontalAdvance() > width + 1) return true;
    return false;
}

QList<TighterLetter> tooWideLetters(const QString &text, const QTextLayout &layout,
                                    const std::function<QFont(int position)> &fontAt) {
    QList<TighterLetter> out;
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype start = 0, end = letters.toNextBoundary(); end > 0; start = end, end = letters.toNextBoundary()) {
        if (end - start < 2) continue;
        const QTextLine line = layout.lineForTextPosition(int(start));
        if (!line.isValid()) continue;
        const qreal advance = std::abs(line.cursorToX(int(end)) - line.cursorToX(int(start)));
        const QFont font = fontAt(int(start));
        const qreal em = font.pixelSize() > 0 ? font.pixelSize() : QFontMetricsF(font).height();
        if (advance <= kWidestLetterEms * em || font.pixelSize() <= 0) continue;
        // The letter and its marks together: marks set apart from their letter in a size of their
        // own would be laid out as text of another font.
        out.append(
            {int(start), int(end - start), std::max(1, int(font.pixelSize() * kWidestLetterEms * em / advance))});
    }
    return out;
}

int tightenUnbreakableRuns(QTextDocument &doc) {
    QList<QTextLayout::FormatRange> edits;
    for (const QTextBlock &b : overfullBlocks(doc)) {
        const auto fontAt = [&b](int at) {
            QTextCursor c(b);
            c.setPosition(b.position() + at + 1);
            return c.charFormat().font();
        };
        for (const TighterLetter &t : tooWideLetters(b.text(), *b.layout(), fontAt)) {
            QTextLayout::FormatRange smaller;
            smaller.start = b.position() + t.start;
            smaller.length = t.length;
            smaller.format.setProperty(QTextFormat::FontPixelSize, t.pixels);
            edits.append(smaller);
        }
    }
    mergeFormats(doc, edits);
    return int(edits.size());
}

void drawReadableLine(QPainter &painter, const QRectF &band, Qt::Alignment alignment, const QString &text,
                      const QFont &font, const PdfFonts &fonts) {
    const QList<QTextLayout::FormatRange> formats = readableFormats(text, drawnBold(font), fonts);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(band.width());
    layout.endLayout();
    if (!line.isValid()) return;
    const qreal width = line.naturalTextWidth();
    qreal x = band.left();
    if (alignment & Qt::AlignRight) x = band.right() - width;
    if (alignment & Qt::AlignHCenter) x = band.center().x() - width / 2;
    const qreal y = (alignment & Qt::AlignBottom) ? band.bottom() - line.height() : band.top();
    layout.draw(&painter, QPointF(x, y));
}

}  // namespace pdf
