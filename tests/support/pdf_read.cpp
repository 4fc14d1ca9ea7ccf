/*
 * Reads a PDF back through poppler's command-line tools, each run as a child process: pdftotext
 * for plain, raw and boxed text, pdfinfo and pdffonts for document facts, and pdftoppm for page
 * images. Every call goes through runTool, so a missing, failing or slow tool yields empty output,
 * and the parsers then return empty results rather than errors. inkIn measures the drawn pixels
 * inside text boxes on a rendered page. writeDeepDescentFont patches a font's vertical metrics in
 * place.
 */
#include "pdf_read.h"

#include "screenshot.h"
#include "utils/pdf/font_face.h"
#include "utils/pdf/font_locator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace pdfread {

namespace {

// Waits at most 60 seconds; a timeout, a crash, a nonzero exit or a failed start all give an empty
// array.
QByteArray runTool(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return p.readAllStandardOutput();
}

// The last page is passed only when positive, so (3, 0) becomes "-f 3" and the tool reads to the
// end.
QStringList pageArgs(int first, int last) {
    QStringList a{QStringLiteral("-f"), QString::number(first)};
    if (last > 0) a << QStringLiteral("-l") << QString::number(last);
    return a;
}

// `face` with a descent of `descent` font units in every table that gives one.
QByteArray faceWithDescent(QByteArray face, qint16 descent) {
    auto u16 = [&face](qsizetype at) { return quint16((quint8(face.at(at)) << 8) | quint8(face.at(at + 1))); };
    auto u32 = [&u16](qsizetype at) { return (quint32(u16(at)) << 16) | u16(at + 2); };
    auto set16 = [&face](qsizetype at, qint16 value) {
        face[at] = char(quint16(value) >> 8);
        face[at + 1] = char(quint16(value) & 0xff);
    };
    // Walks the big-endian sfnt table directory: the table count is at offset 4, and 16-byte
    // records start at 12, each with its tag first and its table's offset at byte 8.
    for (int i = 0; i < u16(4); ++i) {
        const qsizetype record = 12 + 16 * i;
        const QByteArray tag = face.mid(record, 4);
        const qsizetype at = u32(record + 8);
        // hhea's descender is signed and negative below the baseline, so a descent of 30000 is
        // written as -30000; OS/2 sets its typo descender the same way, but its win descent as a
        // positive 30000.
        if (tag == "hhea") set16(at + 6, qint16(-descent));  // descender
        if (tag == "OS/2") {
            set16(at + 70, qint16(-descent));  // sTypoDescender
            set16(at + 76, descent);           // usWinDescent
        }
    }
    return face;
}

}  // namespace

bool writeDeepDescentFont(const QString &path) {
    QFile real(pdf::defaultFontCandidates().regular.last().path);
    if (!real.open(QIODevice::ReadOnly)) return false;
    const std::optional<QByteArray> face =
        pdf::fontface::standaloneFace(real.readAll(), 0, QStringLiteral("Deep Descent"), false);
    QFile out(path);
    // Patching only overwrites bytes, so the written size is checked against the extracted face's
    // own size.
    return face && out.open(QIODevice::WriteOnly) && out.write(faceWithDescent(*face, 30000)) == face->size();
}

QString rawText(const QString &pdfPath, int firstPage, int lastPage) {
    QStringList args = pageArgs(firstPage, lastPage);
    args << QStringLiteral("-enc") << QStringLiteral("UTF-8") << pdfPath << QStringLiteral("-");
    // The trailing "-" sends the text to standard output instead of a file.
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"), args));
}

QString drawnText(const QString &pdfPath) {
    return QString::fromUtf8(runTool(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath, QStringLiteral("-")}));
}

QString text(const QString &pdfPath, int firstPage, int lastPage) {
    QString t = rawText(pdfPath, firstPage, lastPage).normalized(QString::NormalizationForm_KC);
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return t;
}

QString compactText(const QString &pdfPath, int firstPage, int lastPage) {
    QString t = text(pdfPath, firstPage, lastPage);
    // Unicode property matching makes \s also catch non-ASCII spaces such as the ideographic
    // space.
    t.remove(QRegularExpression(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption));
    return t;
}

QList<PageLines> lines(const QString &pdfPath) {
    const QByteArray html =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), QStringLiteral("-enc"),
                                              QStringLiteral("UTF-8"), pdfPath, QStringLiteral("-")});
    QList<PageLines> pages;
    QXmlStreamReader xml(html);
    auto number = [&xml](const char *name) { return xml.attributes().value(QLatin1String(name)).toDouble(); };
    std::optional<Line> line;
    // Only page, line and word elements matter; the blocks and flows around them are passed over,
    // and a parse error ends the loop with the pages read so far.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("page")) {
                pages.append({QSizeF(number("width"), number("height")), {}});
            } else if (xml.name() == QLatin1String("line") && !pages.isEmpty()) {
                line =
                    Line{{}, QRectF(QPointF(number("xMin"), number("yMin")), QPointF(number("xMax"), number("yMax")))};
            } else if (xml.name() == QLatin1String("word") && line) {
                // readElementText consumes the word's end tag; words join with single spaces, so
                // "Net" then "sales" gives "Net sales".
                const QString word = xml.readElementText();
                line->text += (line->text.isEmpty() ? QString() : QStringLiteral(" ")) + word;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("line") && line) {
            pages.last().lines.append(*line);
            line.reset();
        }
    }
    return pages;
}

QList<QList<Word>> words(const QString &pdfPath) {
    QByteArray html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"),
                                                            QStringLiteral("UTF-8"), pdfPath, QStringLiteral("-")});
    // pdftotext writes a title above U+FFFF into the head as broken UTF-8, where the XML reader stops.
    const qsizetype head = html.indexOf("<head>"), headEnd = html.indexOf("</head>");
    // Removes through the end of "</head>", which is 7 characters: with <head> at 40 and </head>
    // at 120, bytes 40 to 126 go.
    if (head >= 0 && headEnd > head) html.remove(head, headEnd + 7 - head);
    QList<QList<Word>> pages;
    QXmlStreamReader xml(html);
    auto number = [&xml](const char *name) { return xml.attributes().value(QLatin1String(name)).toDouble(); };
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("page")) {
            pages.append(QList<Word>());
        } else if (xml.name() == QLatin1String("word") && !pages.isEmpty()) {
            const QRectF box(QPointF(number("xMin"), number("yMin")), QPointF(number("xMax"), number("yMax")));
            pages.last().append(Word{xml.readElementText(), box});
        }
    }
    return pages;
}

qreal inkIn(const QImage &image, const QRectF &box, int dpi) {
    // Points are 1/72 inch: at 144 dpi the box (10,20)-(30,40) covers pixels (20,40)-(60,80),
    // rounded outward and clipped to the image.
    const qreal scale = dpi / 72.0;
    const QRect pixels = QRectF(box.topLeft() * scale, box.bottomRight() * scale).toAlignedRect() & image.rect();
    // A box wholly off the image gives 0 instead of dividing by zero.
    if (pixels.isEmpty()) return 0;
    int dark = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < 200 || qGreen(p) < 200 || qBlue(p) < 200) ++dark;
        }
    return qreal(dark) / (pixels.width() * pixels.height());
}

QHash<QString, QString> info(const QString &pdfPath) {
    QHash<QString, QString> out;
    const QString all = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {pdfPath}));
    // Splits at the first colon only, so colons inside values such as times stay; lines without a
    // key are dropped, and a repeated key keeps its last value.
    for (const QString &line : all.split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0) out.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    return out;
}

int pageCount(const QString &pdfPath) {
    // Without a Pages line, as when pdfinfo fails, the count is -1.
    return info(pdfPath).value(QStringLiteral("Pages"), QStringLiteral("-1")).toInt();
}

QStringList fonts(const QString &pdfPath) {
    QStringList out;
    const QStringList lines =
        QString::fromUtf8(runTool(QStringLiteral("pdffonts"), {pdfPath})).split(QLatin1Char('\n'));
    // Skips the title line and the rule under it; short lines, such as the empty last one, are
    // dropped by the column check.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList cols = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The embedded flag is read fifth from the end because the columns after it (sub, uni and
        // the two-part object id) are single words, while the type before it may hold spaces.
        if (cols.size() >= 5) out << cols.first() + QStringLiteral(" emb=") + cols[cols.size() - 5];
    }
    return out;
}

QImage page(const QString &pdfPath, int pageNumber, int dpi, const QString &name) {
    QTemporaryDir dir;
    const QString prefix = dir.path() + QStringLiteral("/p");
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                         QString::number(pageNumber), QStringLiteral("-l"), QString::number(pageNumber),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), pdfPath, prefix});
    // -singlefile names the output exactly prefix.png; the temporary folder goes away on return,
    // after the image is loaded.
    QImage image(prefix + QStringLiteral(".png"));
    if (!name.isEmpty() && !image.isNull()) screenshot::save(image, name);
    return image;
}

int count(const QString &haystack, const QString &needle) {
    if (needle.isEmpty()) return 0;
    int n = 0;
    // Matches are counted without overlap: "aa" occurs twice in "aaaa".
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.size())) ++n;
    return n;
}

}  // namespace pdfread
