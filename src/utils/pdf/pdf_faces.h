#pragma once

// Text of the PDF export drawn so that it shows and reads back as written: each character that the
// Chinese font lacks is drawn in the first fallback face that has it (font_locator.h), and each
// character that a face would name as another (it shares that character's glyph) in the further
// face that names it right (font_face.h).

#include <QList>
#include <QTextLayout>
#include <Qt>
#include <functional>

class QFont;
class QPainter;
class QRectF;
class QString;
class QTextDocument;

namespace pdf {

struct PdfFonts;

// Sets those characters of the document in their faces, each at its weight.
void useReadableFaces(QTextDocument &doc, const PdfFonts &fonts);

// The formats that set the characters of `text` (drawn at the weight `bold` says) in their faces.
QList<QTextLayout::FormatRange> readableFormats(const QString &text, bool bold, const PdfFonts &fonts);

// Whether a line of the laid-out text advances further than `width` (the layout widens a line to
// what it cannot break).
bool overfull(const QTextLayout &layout, qreal width);

// Each letter (with its marks) of a laid-out text wider than two ems of its font (`fontAt` gives
// the font at a position): where it starts, its length, and the pixel size that sets it two ems
// wide.
struct TighterLetter {
    int start = 0, length = 0, pixels = 0;
};
QList<TighterLetter> tooWideLetters(const QString &text, const QTextLayout &layout,
                                    const std::function<QFont(int position)> &fontAt);

// Sets tighter what a laid-out line cannot hold and cannot break: each letter (with its marks)
// wider than two of its font's ems, in a line longer than its width or in a table wider than the
// document, is made smaller until it is two ems wide. Gives how many; the layout of what changed is
// made again. Text is never left out or replaced.
int tightenUnbreakableRuns(QTextDocument &doc);

// Draws one line of `text` in `font` within `band`, aligned as `alignment` says (left, right or
// centred; top or bottom), with those characters in their faces.
void drawReadableLine(QPainter &painter, const QRectF &band, Qt::Alignment alignment, const QString &text,
                      const QFont &font, const PdfFonts &fonts);

}  // namespace pdf
