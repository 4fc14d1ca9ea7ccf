#include "utils/pdf/pdf_faces.h"

#include "utils/pdf/font_locator.h"

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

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

}  // namespace

void useReadableFaces(QTextDocument &doc, const PdfFonts &fonts) {
    QList<FaceRun> runs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            alternateRuns(f.text(), f.position(), drawnBold(f.charFormat().font()), fonts, runs);
        }
    if (runs.isEmpty()) return;
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (const FaceRun &run : std::as_const(runs)) {
        cursor.setPosition(run.start);
        cursor.setPosition(run.start + run.length, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        setFace(format, run);
        cursor.mergeCharFormat(format);
    }
    cursor.endEditBlock();
}

void replaceWithPlaceholder(QTextDocument &doc, int position, int length, const PdfFonts &fonts) {
    QTextCursor cursor(&doc);
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    QTextCharFormat format = cursor.charFormat();
    const char32_t placeholder = fonts.placeholder();
    const bool bold = drawnBold(format.font());
    if (const std::optional<FaceChoice> face = fonts.faceFor(placeholder, bold)) {
        format.setFontFamilies(QStringList{face->family});
        format.setFontWeight(bold && !face->regularWeight ? QFont::Bold : QFont::Normal);
    }
    cursor.insertText(QString::fromUcs4(&placeholder, 1), format);
}

void drawReadableLine(QPainter &painter, const QRectF &band, Qt::Alignment alignment, const QString &text,
                      const QFont &font, const PdfFonts &fonts) {
    QList<FaceRun> runs;
    alternateRuns(text, 0, drawnBold(font), fonts, runs);
    QList<QTextLayout::FormatRange> formats;
    for (const FaceRun &run : std::as_const(runs)) {
        QTextLayout::FormatRange range;
        range.start = run.start;
        range.length = run.length;
        setFace(range.format, run);
        formats.append(range);
    }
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
