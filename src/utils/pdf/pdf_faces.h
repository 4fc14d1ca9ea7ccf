#pragma once

// Text of the PDF export drawn so that it shows and reads back as written: each character that the
// Chinese font lacks is drawn in the first fallback face that has it (font_locator.h), and each
// character that a face would name as another (it shares that character's glyph) in the further
// face that names it right (font_face.h).

#include <Qt>

class QFont;
class QPainter;
class QRectF;
class QString;
class QTextDocument;

namespace pdf {

struct PdfFonts;

// Sets those characters of the document in their faces, each at its weight.
void useReadableFaces(QTextDocument &doc, const PdfFonts &fonts);

// Puts the placeholder, in a face that draws it, in place of `length` characters at `position`.
void replaceWithPlaceholder(QTextDocument &doc, int position, int length, const PdfFonts &fonts);

// Draws one line of `text` in `font` within `band`, aligned as `alignment` says (left, right or
// centred; top or bottom), with those characters in their faces.
void drawReadableLine(QPainter &painter, const QRectF &band, Qt::Alignment alignment, const QString &text,
                      const QFont &font, const PdfFonts &fonts);

}  // namespace pdf
