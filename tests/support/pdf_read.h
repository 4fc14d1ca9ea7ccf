#pragma once

// PDFs read back the way a person's viewer would: the text layer through pdftotext, the document
// facts through pdfinfo and pdffonts, and pages as pictures through pdftoppm (poppler-utils).

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace pdfread {

// The text of pages first..last (0: to the end), NFKC-normalised (CJK fonts name some glyphs by
// their radicals), tabs as spaces.
QString text(const QString &pdfPath, int firstPage = 1, int lastPage = 0);
// The same with every white space removed, for comparing CJK lines whose spacing the reader guesses.
QString compactText(const QString &pdfPath, int firstPage = 1, int lastPage = 0);
// The text exactly as pdftotext gives it.
QString rawText(const QString &pdfPath, int firstPage = 1, int lastPage = 0);
// The text in the order the pages draw it (pdftotext -raw), where a reading-order pass would join a
// line that ends with a hyphen to the next without it.
QString drawnText(const QString &pdfPath);
// A line of text where pdftotext finds it on its page: its words joined by spaces, and the box
// around them in points from the page's top left.
struct Line {
    QString text;
    QRectF box;
};
struct PageLines {
    QSizeF size;
    QList<Line> lines;  // in pdftotext's reading order
};
// Every page's lines (pdftotext -bbox-layout), hidden text included: pdftotext reads what the
// content draws, clipped or not.
QList<PageLines> lines(const QString &pdfPath);

// Every page's words where pdftotext finds them (boxes in points from the page's top left).
struct Word {
    QString text;
    QRectF box;
};
QList<QList<Word>> words(const QString &pdfPath);
// The share of drawn pixels (any channel clearly below white) of `box` (in points) on `image`, a page
// rendered at `dpi`: near 0 where nothing is drawn.
qreal inkIn(const QImage &image, const QRectF &box, int dpi);

// pdfinfo's "Key: value" lines.
QHash<QString, QString> info(const QString &pdfPath);
int pageCount(const QString &pdfPath);
// The names of the embedded fonts (pdffonts), with whether each is embedded.
QStringList fonts(const QString &pdfPath);
// Page `page` rendered at `dpi`; saved as <name>.png in the screenshot folder when a name is given.
QImage page(const QString &pdfPath, int page, int dpi = 72, const QString &name = QString());
// Occurrences of `needle` in `haystack`.
int count(const QString &haystack, const QString &needle);
// Writes to `path` the system's CJK face with glyphs that reach far below their lines (a descent of
// 30 em), so a laid-out page would not hold them; false when it cannot.
bool writeDeepDescentFont(const QString &path);

}  // namespace pdfread
