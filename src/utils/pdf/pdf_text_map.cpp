/*
 * Rewrites the ToUnicode maps of a PDF's Type0 fonts so that glyphs named by private-use codes
 * read back as their characters. fontsWithCodes picks the fonts whose BaseFont stem has a code
 * table, and objectOffsets reads the cross-reference table that startxref names. streamAt and
 * readToUnicode fetch and parse each map, and writeToUnicode writes a changed map out again.
 * withPrivateCodesNamed appends the new map objects, a cross-reference section for them and a
 * trailer pointing back at the old table, leaving the original bytes as they are; any step that
 * cannot read the file gives none.
 */
#include "utils/pdf/pdf_text_map.h"

#include <QRegularExpression>
#include <vector>

namespace pdf {

namespace {

// A font that fontsWithCodes found: `codes` points into the caller's PrivateCodesByStem, which
// must outlive it.
struct TextMapFont {
    int toUnicode = 0;  // object number of its map
    const std::map<char16_t, char32_t> *codes = nullptr;
};

// The byte offsets of the objects, from the cross-reference table that `startxref` points at.
std::optional<std::map<int, qsizetype>> objectOffsets(const QByteArray &pdf, qsizetype *xrefAt) {
    // The last startxref is the one that counts, since an incremental update appends a newer one
    // after the old.
    const qsizetype start = pdf.lastIndexOf("startxref");
    if (start < 0) return std::nullopt;
    bool ok = false;
    // Skips the nine letters of startxref and takes the first line after them, so
    // "startxref\n1234\n%%EOF" gives 1234, which must point at the word xref.
    const qsizetype at = pdf.mid(start + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || at < 0 || !pdf.mid(at, 4).startsWith("xref")) return std::nullopt;
    *xrefAt = at;
    std::map<int, qsizetype> offsets;
    qsizetype line = pdf.indexOf('\n', at) + 1;
    // Each subsection opens with a line "first count"; the first line that does not match,
    // normally trailer, ends the table.
    static const QRegularExpression section(QStringLiteral("^(\\d+) (\\d+)\\s*$"));
    while (line > 0 && line < pdf.size()) {
        const qsizetype end = pdf.indexOf('\n', line);
        if (end < 0) return std::nullopt;
        const QRegularExpressionMatch m = section.match(QString::fromLatin1(pdf.mid(line, end - line)));
        if (!m.hasMatch()) break;  // "trailer"
        const int first = m.captured(1).toInt(), count = m.captured(2).toInt();
        qsizetype entry = end + 1;
        // Entries are fixed 20-byte lines of a 10-digit offset, a generation and n or f. Only
        // in-use (n) entries get an offset, so a free object stays absent. With first 5 and count
        // 2, the entries belong to objects 5 and 6.
        for (int i = 0; i < count; ++i, entry += 20) {
            const QByteArray e = pdf.mid(entry, 20);
            if (e.size() < 18) return std::nullopt;
            if (e.at(17) == 'n') offsets[first + i] = e.left(10).toLongLong();
        }
        // The next subsection header follows right after this one's last entry.
        line = entry;
    }
    return offsets;
}

// The fonts whose names lead to a table of codes, with their ToUnicode objects.
std::vector<TextMapFont> fontsWithCodes(const QByteArray &pdf, const PrivateCodesByStem &codes) {
    // Captures a font dictionary's BaseFont name and the object number of its ToUnicode reference,
    // found later in the same dictionary with no ">" in between.
    static const QRegularExpression font(
        QStringLiteral("/Subtype\\s*/Type0\\s*/BaseFont\\s*/([^\\s/\\[\\]<>()]+)[^>]*?/ToUnicode\\s+(\\d+)\\s+0\\s+R"));
    std::vector<TextMapFont> out;
    for (qsizetype at = pdf.indexOf("/Type0"); at >= 0; at = pdf.indexOf("/Type0", at + 6)) {
        const qsizetype from = pdf.lastIndexOf("/Subtype", at);
        if (from < 0) continue;
        const QRegularExpressionMatch m = font.match(QString::fromLatin1(pdf.mid(from, 600)));
        // The match must start exactly at the /Subtype before this /Type0, so a /Type0 that stands
        // elsewhere is skipped.
        if (!m.hasMatch() || m.capturedStart() != 0) continue;
        // The stem is the name up to its first hyphen: "Face-Bold" looks up "Face".
        const QString stem = m.captured(1).section(QLatin1Char('-'), 0, 0);
        const auto table = codes.find(stem);
        if (table == codes.end() || !table->second) continue;
        out.push_back({m.captured(2).toInt(), table->second.get()});
    }
    return out;
}

// A ToUnicode stream's map: glyph → the UTF-16 text it names. None when a line cannot be read.
std::optional<std::map<quint16, std::u16string>> readToUnicode(const QByteArray &cmap) {
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]*)>"));
    // Splits hex into 16-bit units of four digits each; a trailing group shorter than four is
    // dropped, so "00410042" gives two units.
    auto units = [](const QString &h) {
        std::u16string s;
        for (qsizetype i = 0; i + 4 <= h.size(); i += 4) s.push_back(char16_t(h.mid(i, 4).toUShort(nullptr, 16)));
        return s;
    };
    std::map<quint16, std::u16string> map;
    // Tracks whether a line sits in a bfrange or a bfchar section; lines outside either are
    // ignored.
    enum { None, Ranges, Chars } block = None;
    for (const QByteArray &raw : cmap.split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.endsWith(QLatin1String("beginbfrange"))) {
            block = Ranges;
        } else if (line.endsWith(QLatin1String("beginbfchar"))) {
            block = Chars;
        } else if (line == QLatin1String("endbfrange") || line == QLatin1String("endbfchar")) {
            block = None;
        } else if (block != None && !line.isEmpty()) {
            QStringList parts;
            for (auto it = hex.globalMatch(line); it.hasNext();) parts << it.next().captured(1);
            const quint16 first = parts.value(0).toUShort(nullptr, 16);
            if (block == Chars) {
                // A bfchar line is exactly "<glyph> <text>".
                if (parts.size() != 2) return std::nullopt;
                map[first] = units(parts[1]);
                continue;
            }
            // A bfrange line is "<first> <last>" followed by either one base text or an array with
            // one text per glyph.
            if (parts.size() < 3) return std::nullopt;
            const quint16 last = parts[1].toUShort(nullptr, 16);
            if (last < first) return std::nullopt;
            if (line.contains(QLatin1Char('['))) {
                // The array must name every glyph of the range: <0003> <0005> needs three texts. g
                // is an int, so a range ending at FFFF still ends its loop.
                if (parts.size() - 2 != last - first + 1) return std::nullopt;
                for (int g = first; g <= last; ++g) map[quint16(g)] = units(parts[2 + g - first]);
            } else {
                // Without an array, each glyph in turn gets the base text with its last unit one
                // higher: <0003> <0005> <0041> gives 0041, 0042 and 0043. An empty base maps
                // nothing.
                std::u16string base = units(parts[2]);
                for (int g = first; g <= last && !base.empty(); ++g) {
                    map[quint16(g)] = base;
                    ++base.back();
                }
            }
        }
    }
    return map;
}

// Each UTF-16 unit as four upper-case hex digits.
QByteArray hex16(const std::u16string &s) {
    QByteArray out;
    for (const char16_t u : s) out += QByteArray::number(quint16(u), 16).rightJustified(4, '0').toUpper();
    return out;
}

// Writes every mapping as bfchar entries in glyph order, after the header of an Identity-UCS map
// with a two-byte code space.
QByteArray writeToUnicode(const std::map<quint16, std::u16string> &map) {
    QByteArray out =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<quint16, std::u16string>> entries(map.begin(), map.end());
    constexpr size_t kPerBlock = 100;  // the most a block may hold
    // 250 mappings give blocks of 100, 100 and 50.
    for (size_t i = 0; i < entries.size(); i += kPerBlock) {
        const size_t n = std::min(kPerBlock, entries.size() - i);
        out += QByteArray::number(qulonglong(n)) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k)
            out += '<' + hex16({char16_t(entries[k].first)}) + "> <" + hex16(entries[k].second) + ">\n";
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// Object `number` at `at`: a stream with a direct length, as the writer writes its maps.
std::optional<QByteArray> streamAt(const QByteArray &pdf, qsizetype at, int number) {
    // Only this layout is read: the header must start at the offset, its object number must agree,
    // and /Length must be a plain number.
    static const QRegularExpression head(
        QStringLiteral("^(\\d+)\\s+0\\s+obj\\s*<<\\s*/Length\\s+(\\d+)\\s*>>\\s*stream\\r?\\n"));
    const QString start = QString::fromLatin1(pdf.mid(at, 80));
    const QRegularExpressionMatch m = head.match(start);
    if (!m.hasMatch() || m.captured(1).toInt() != number) return std::nullopt;
    const qsizetype length = m.captured(2).toLongLong();
    const qsizetype data = at + m.capturedLength();
    // A length that runs past the end of the file gives none.
    if (data + length > pdf.size()) return std::nullopt;
    return pdf.mid(data, length);
}

}  // namespace

std::optional<QByteArray> withPrivateCodesNamed(const QByteArray &pdf, const PrivateCodesByStem &codes) {
    const std::vector<TextMapFont> fonts = fontsWithCodes(pdf, codes);
    // With no font to change, no cross-reference table is read and the file comes back unchanged.
    if (fonts.empty()) return pdf;
    qsizetype xrefAt = 0;
    const std::optional<std::map<int, qsizetype>> offsets = objectOffsets(pdf, &xrefAt);
    if (!offsets) return std::nullopt;

    std::map<int, QByteArray> replaced;
    for (const TextMapFont &f : fonts) {
        const auto at = offsets->find(f.toUnicode);
        // A map object missing from the table, or any map that cannot be read, fails the whole
        // update.
        if (at == offsets->end()) return std::nullopt;
        const std::optional<QByteArray> stream = streamAt(pdf, at->second, f.toUnicode);
        if (!stream) return std::nullopt;
        std::optional<std::map<quint16, std::u16string>> map = readToUnicode(*stream);
        if (!map) return std::nullopt;
        bool changed = false;
        for (auto &[glyph, text] : *map) {
            // Only a glyph named by one UTF-16 unit can carry a private-use code; a code found in
            // the font's table becomes its character, which above U+FFFF takes two units.
            if (text.size() != 1) continue;
            const auto c = f.codes->find(text.front());
            if (c == f.codes->end()) continue;
            text = QString::fromUcs4(&c->second, 1).toStdU16String();
            changed = true;
        }
        // A map with nothing to rename is left in place and not rewritten.
        if (changed) replaced[f.toUnicode] = writeToUnicode(*map);
    }
    if (replaced.empty()) return pdf;

    // The trailer's entries, less an earlier /Prev, carried into the update's trailer.
    const qsizetype trailer = pdf.indexOf("trailer", xrefAt);
    const qsizetype open = pdf.indexOf("<<", trailer), close = pdf.indexOf(">>", open);
    if (trailer < 0 || open < 0 || close < 0) return std::nullopt;
    static const QRegularExpression prev(QStringLiteral("/Prev\\s+\\d+"));
    const QByteArray entries =
        QString::fromLatin1(pdf.mid(open + 2, close - open - 2)).remove(prev).trimmed().toLatin1();

    QByteArray out = pdf;
    // The update starts on a line of its own.
    if (!out.endsWith('\n')) out += '\n';
    std::map<int, qsizetype> written;
    for (const auto &[number, cmap] : replaced) {
        // Each new object keeps its old number, so this later copy supersedes the earlier one; its
        // byte offset is noted for the new table.
        written[number] = out.size();
        out += QByteArray::number(number) + " 0 obj\n<< /Length " + QByteArray::number(cmap.size()) + " >>\nstream\n" +
               cmap + "\nendstream\nendobj\n";
    }
    const qsizetype newXref = out.size();
    out += "xref\n";
    // One subsection per object: object 12 written at offset 4567 gives "12 1" and "0000004567
    // 00000 n ", whose trailing space makes the entry 20 bytes.
    for (const auto &[number, at] : written)
        out += QByteArray::number(number) + " 1\n" + QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    // The trailer carries the old entries plus /Prev to the old table, and startxref now names the
    // new one.
    out += "trailer\n<<\n" + entries + "\n/Prev " + QByteArray::number(xrefAt) + "\n>>\nstartxref\n" +
           QByteArray::number(newXref) + "\n%%EOF\n";
    return out;
}

}  // namespace pdf
