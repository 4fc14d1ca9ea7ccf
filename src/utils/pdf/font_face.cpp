#include "utils/pdf/font_face.h"

#include "utils/logger.h"
#include "utils/pdf/font_tables.h"

#include <QtEndian>
#include <algorithm>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace pdf::fontface {

namespace {

class Reader {
public:
    explicit Reader(const QByteArray &data) : d_(data) {}
    quint16 u16(qint64 at) const {
        check(at, 2);
        return qFromBigEndian<quint16>(d_.constData() + at);
    }
    quint32 u32(qint64 at) const {
        check(at, 4);
        return qFromBigEndian<quint32>(d_.constData() + at);
    }
    QByteArray bytes(qint64 at, qint64 length) const {
        check(at, length);
        return d_.mid(at, length);
    }
    void check(qint64 at, qint64 length) const {
        if (at < 0 || length < 0 || at + length > d_.size()) throw Malformed("font data ends early");
    }

private:
    const QByteArray &d_;
};

struct Table {
    quint32 tag = 0;
    quint32 offset = 0;
    quint32 length = 0;
};

struct Face {
    quint32 version = 0;
    std::vector<Table> tables;
    const Table *find(quint32 t) const {
        for (const Table &table : tables)
            if (table.tag == t) return &table;
        return nullptr;
    }
};

std::vector<quint32> faceOffsets(const Reader &r) {
    if (r.u32(0) == fontFaceTag("ttcf")) {
        const quint32 count = r.u32(8);
        if (count == 0 || count > 256) throw Malformed("bad collection");
        std::vector<quint32> offsets;
        for (quint32 i = 0; i < count; ++i) offsets.push_back(r.u32(12 + 4 * i));
        return offsets;
    }
    return {0};
}

Face readFace(const Reader &r, quint32 at) {
    Face f;
    f.version = r.u32(at);
    if (f.version != 0x00010000 && f.version != fontFaceTag("OTTO") && f.version != fontFaceTag("true"))
        throw Malformed("not a TrueType or OpenType font");
    const quint16 count = r.u16(at + 4);
    for (quint16 i = 0; i < count; ++i) {
        const qint64 rec = at + 12 + 16 * i;
        Table t{r.u32(rec), r.u32(rec + 8), r.u32(rec + 12)};
        r.check(t.offset, t.length);
        f.tables.push_back(t);
    }
    return f;
}

QString utf16be(const QByteArray &raw) {
    QString s;
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
        s.append(QChar(char16_t((quint8(raw[i]) << 8) | quint8(raw[i + 1]))));
    return s;
}

// A name record of the Windows platform, English where given.
std::optional<QString> nameOf(const Reader &r, const Face &f, quint16 nameId) {
    const Table *t = f.find(fontFaceTag("name"));
    if (!t) return std::nullopt;
    const quint16 count = r.u16(t->offset + 2);
    const quint32 strings = t->offset + r.u16(t->offset + 4);
    std::optional<QString> any;
    for (quint16 i = 0; i < count; ++i) {
        const qint64 rec = t->offset + 6 + 12 * i;
        const quint16 platform = r.u16(rec), encoding = r.u16(rec + 2), language = r.u16(rec + 4);
        if (r.u16(rec + 6) != nameId || platform != 3 || (encoding != 1 && encoding != 10)) continue;
        const QString value = utf16be(r.bytes(strings + r.u16(rec + 10), r.u16(rec + 8)));
        if (language == 0x0409) return value;
        if (!any) any = value;
    }
    return any;
}

CharMap readFormat4(const Reader &r, quint32 at) {
    CharMap map;
    const quint16 segments = r.u16(at + 6) / 2;
    const qint64 ends = at + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                 ranges = deltas + 2 * segments;
    for (quint16 i = 0; i < segments; ++i) {
        const quint16 end = r.u16(ends + 2 * i), start = r.u16(starts + 2 * i), delta = r.u16(deltas + 2 * i);
        const quint16 rangeOffset = r.u16(ranges + 2 * i);
        for (quint32 c = start; c <= end && c != 0xFFFF; ++c) {
            quint16 g = 0;
            if (rangeOffset == 0) {
                g = quint16(c + delta);
            } else {
                g = r.u16(ranges + 2 * i + rangeOffset + 2 * (c - start));
                if (g != 0) g = quint16(g + delta);
            }
            if (g != 0) map.insert_or_assign(map.end(), c, g);  // segments run in order: placed at once
        }
    }
    return map;
}

CharMap readFormat12(const Reader &r, quint32 at) {
    CharMap map;
    const quint32 groups = r.u32(at + 12);
    for (quint32 i = 0; i < groups; ++i) {
        const qint64 g = at + 16 + 12 * qint64(i);
        const quint32 start = r.u32(g), end = r.u32(g + 4), glyph = r.u32(g + 8);
        if (end < start || end > 0x10FFFF) throw Malformed("bad character map group");
        for (quint32 c = start; c <= end; ++c)
            if (const quint32 gid = glyph + (c - start); gid != 0 && gid <= 0xFFFF)
                map.insert_or_assign(map.end(), c, quint16(gid));  // groups run in order: placed at once
    }
    return map;
}

// The Unicode map: a full-range subtable where there is one, else the BMP one.
// The font's own BMP subtable (format 4), kept where a rebuilt one would not fit its format.
QByteArray originalFormat4(const Reader &r, const Face &f) {
    const Table *t = f.find(fontFaceTag("cmap"));
    if (!t) return {};
    const quint16 count = r.u16(t->offset + 2);
    for (quint16 i = 0; i < count; ++i) {
        const qint64 rec = t->offset + 4 + 8 * i;
        const quint32 at = t->offset + r.u32(rec + 4);
        if (r.u16(rec) == 3 && r.u16(rec + 2) == 1 && r.u16(at) == 4) return r.bytes(at, r.u16(at + 2));
    }
    return {};
}

CharMap readCharMap(const Reader &r, const Face &f) {
    const Table *t = f.find(fontFaceTag("cmap"));
    if (!t) return {};
    const quint16 count = r.u16(t->offset + 2);
    std::optional<quint32> full, bmp;
    for (quint16 i = 0; i < count; ++i) {
        const qint64 rec = t->offset + 4 + 8 * i;
        const quint16 platform = r.u16(rec), encoding = r.u16(rec + 2);
        const quint32 at = t->offset + r.u32(rec + 4);
        const quint16 format = r.u16(at);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (!unicode) continue;
        if (format == 12 && !full) full = at;
        if (format == 4 && !bmp) bmp = at;
    }
    if (full) return readFormat12(r, *full);
    if (bmp) return readFormat4(r, *bmp);
    return {};
}

CharMap withoutSharedRadicals(const CharMap &map) {
    // One flag per glyph id: a CJK font maps some 65,000 characters.
    std::vector<bool> usedElsewhere(0x10000, false);
    for (const auto &[c, g] : map)
        if (!isRadical(c)) usedElsewhere[g] = true;
    CharMap out;
    for (const auto &[c, g] : map)
        if (!isRadical(c) || !usedElsewhere[g]) out.emplace_hint(out.end(), c, g);
    return out;
}

constexpr char32_t kFirstPrivateCode = 0xE000, kLastPrivateCode = 0xF8FF;

// The PDF writer names each glyph of an embedded font by the lowest BMP code that the font maps to
// it, and a glyph that only characters above U+FFFF map to by none: such a character would be drawn
// but never read back. Each gets a private-use code of the BMP on its glyph, in every face of the
// collection where no BMP character names that glyph already (the same code in every face, and in
// `codes` from an earlier collection of the family where it is free here); the text layer maps the
// code back to the character. Codes the font maps itself are left alone.
void addPrivateCodes(const CharMap &original, std::vector<CharMap> &maps, std::map<char32_t, char16_t> &codes) {
    std::unordered_set<char16_t> taken;
    for (const auto &[c, code] : codes) taken.insert(code);
    char32_t next = kFirstPrivateCode;
    for (CharMap &map : maps) {
        std::vector<bool> named(0x10000, false);  // by glyph id
        for (auto it = map.begin(); it != map.end() && it->first <= 0xFFFF; ++it) named[it->second] = true;
        std::vector<std::pair<char32_t, quint16>> added;
        for (auto it = map.lower_bound(0x10000); it != map.end(); ++it) {
            if (named[it->second]) continue;
            auto code = codes.find(it->first);
            if (code != codes.end() && original.count(code->second)) continue;
            if (code == codes.end()) {
                while (next <= kLastPrivateCode && (original.count(next) || taken.count(char16_t(next)))) ++next;
                if (next > kLastPrivateCode) break;
                code = codes.emplace(it->first, char16_t(next)).first;
                taken.insert(char16_t(next++));
            }
            added.emplace_back(code->second, it->second);
            named[it->second] = true;
        }
        for (const auto &[code, glyph] : added) map.emplace(code, glyph);
    }
}

std::vector<std::pair<char32_t, char32_t>> rangesOf(const CharMap &map) {
    std::vector<std::pair<char32_t, char32_t>> ranges;
    for (const auto &[c, g] : map) {
        if (!ranges.empty() && ranges.back().second + 1 == c)
            ranges.back().second = c;
        else
            ranges.emplace_back(c, c);
    }
    return ranges;
}

}  // namespace

QString postScriptStem(const QString &family) {
    QString out;
    for (const QChar c : family)
        if (c.unicode() < 128 && c.isLetterOrNumber()) out.append(c);
    return out;
}

bool isRadical(char32_t c) {
    return c >= 0x2E80 && c <= 0x2FDF;
}

QStringList faceFamilies(const QByteArray &file) {
    QStringList families;
    try {
        const Reader r(file);
        for (const quint32 at : faceOffsets(r)) families.append(nameOf(r, readFace(r, at), 1).value_or(QString()));
    } catch (const Malformed &) {
        return {};
    }
    return families;
}

std::map<char32_t, quint16> characterMap(const QByteArray &file, int index) {
    try {
        const Reader r(file);
        const std::vector<quint32> offsets = faceOffsets(r);
        if (index < 0 || index >= int(offsets.size())) return {};
        return readCharMap(r, readFace(r, offsets[index]));
    } catch (const Malformed &) {
        return {};
    }
}

QList<std::array<int, 3>> characterMapSubtables(const QByteArray &file, int index) {
    QList<std::array<int, 3>> out;
    try {
        const Reader r(file);
        const std::vector<quint32> offsets = faceOffsets(r);
        if (index < 0 || index >= int(offsets.size())) return {};
        const Face face = readFace(r, offsets[index]);
        const Table *t = face.find(fontFaceTag("cmap"));
        if (!t) return {};
        for (quint16 i = 0; i < r.u16(t->offset + 2); ++i) {
            const qint64 rec = t->offset + 4 + 8 * i;
            out.append({r.u16(rec), r.u16(rec + 2), r.u16(t->offset + r.u32(rec + 4))});
        }
    } catch (const Malformed &) {
        return {};
    }
    return out;
}

namespace {

// The names of a face called `family`. Its PostScript name is the family without its spaces,
// then the style ("Mirel PDF Sans 1 Alt 2" gives "MirelPDFSans1Alt2-Bold"): the PDF writer names
// the embedded font by it, or by the family where its font engine does not read the name, and the
// text layer finds the face again by that stem (pdf_text_map.h).
std::vector<std::pair<quint16, QString>> faceNames(const Reader &r, const Face &face, const QString &family,
                                                   bool bold) {
    const QString style = bold ? QStringLiteral("Bold") : QStringLiteral("Regular");
    std::vector<std::pair<quint16, QString>> names;
    auto keep = [&](quint16 id) {
        if (const auto v = nameOf(r, face, id)) names.emplace_back(id, *v);
    };
    keep(0);
    names.emplace_back(1, family);
    names.emplace_back(2, style);
    names.emplace_back(3, family + QLatin1Char(' ') + style);
    names.emplace_back(4, family + QLatin1Char(' ') + style);
    keep(5);
    names.emplace_back(6, postScriptStem(family) + QLatin1Char('-') + style);
    keep(13);
    keep(14);
    return names;
}

// The tables of `face` with the given map and names, its weight marked as `bold`, sorted by tag.
Tables faceTables(const Reader &r, const Face &face, const CharMap &map,
                  const std::vector<std::pair<quint16, QString>> &names, bool bold) {
    Tables tables;
    for (const Table &t : face.tables) {
        if (t.tag == fontFaceTag("DSIG")) continue;  // a signature no longer matches
        QByteArray data = r.bytes(t.offset, t.length);
        if (t.tag == fontFaceTag("cmap")) {
            data = cmapTable(map, originalFormat4(r, face));
        } else if (t.tag == fontFaceTag("name")) {
            data = nameTable(names);
        } else if (t.tag == fontFaceTag("head")) {
            if (data.size() < 54) throw Malformed("font header too short");
            set32(data, 8, 0);  // checkSumAdjustment: set for a font written alone
            quint16 macStyle = quint16((quint8(data.at(44)) << 8) | quint8(data.at(45)));
            set16(data, 44, bold ? (macStyle | 1) : (macStyle & ~1));
        } else if (t.tag == fontFaceTag("OS/2") && data.size() >= 64) {
            set16(data, 4, bold ? 700 : 400);
            quint16 selection = quint16((quint8(data.at(62)) << 8) | quint8(data.at(63)));
            const bool italic = selection & 1;
            selection &= ~((1 << 5) | (1 << 6));
            selection |= bold ? (1 << 5) : (italic ? 0 : (1 << 6));
            set16(data, 62, selection);
        }
        tables.emplace_back(t.tag, std::move(data));
    }
    if (!std::any_of(tables.begin(), tables.end(), [](const auto &t) { return t.first == fontFaceTag("name"); }))
        tables.emplace_back(fontFaceTag("name"), nameTable(names));
    std::sort(tables.begin(), tables.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return tables;
}

// The characters the cleaned map names as another, each with the face that names it right: a
// glyph's reader is its lowest character in the cleaned map; the others of that glyph (the
// radicals left out included), lowest first, go to faces 1, 2, ….
std::map<char32_t, int> alternatesOf(const CharMap &original, const CharMap &cleaned) {
    // By glyph id; no character is U+FFFFFFFF.
    constexpr char32_t kNone = 0xFFFFFFFF;
    std::vector<char32_t> reader(0x10000, kNone);
    for (const auto &[c, g] : cleaned)
        if (reader[g] == kNone) reader[g] = c;  // the map is ordered: the first is the lowest
    std::vector<int> taken(0x10000, 0);
    std::map<char32_t, int> out;
    for (const auto &[c, g] : original) {
        if (reader[g] == kNone || reader[g] == c) continue;
        out.emplace_hint(out.end(), c, ++taken[g]);
    }
    return out;
}

// Face `index` of the file, which has a character map and a header.
Face checkedFace(const Reader &r, int index) {
    const std::vector<quint32> offsets = faceOffsets(r);
    if (index < 0 || index >= int(offsets.size())) throw Malformed("no such face");
    Face face = readFace(r, offsets[index]);
    if (!face.find(fontFaceTag("cmap")) || !face.find(fontFaceTag("head")))
        throw Malformed("no character map or header");
    return face;
}

}  // namespace

std::optional<QByteArray> standaloneFace(const QByteArray &file, int index, const QString &family, bool bold,
                                         QString *error) {
    try {
        const Reader r(file);
        const Face face = checkedFace(r, index);
        const CharMap map = withoutSharedRadicals(readCharMap(r, face));
        if (map.empty()) throw Malformed("no Unicode character map");
        return writeFont(face.version, faceTables(r, face, map, faceNames(r, face, family, bold), bold));
    } catch (const Malformed &e) {
        if (error) *error = errorText(e);
        return std::nullopt;
    }
}

std::optional<FaceCollection> faceCollection(const QByteArray &file, int index, const QString &family, bool bold,
                                             QString *error, std::map<char32_t, char16_t> *privateCodes) {
    try {
        const Reader r(file);
        const Face face = checkedFace(r, index);
        const CharMap original = readCharMap(r, face);
        CharMap map = withoutSharedRadicals(original);
        if (map.empty()) throw Malformed("no Unicode character map");

        FaceCollection out;
        out.alternates = alternatesOf(original, map);
        int faces = 1;
        for (const auto &[c, k] : out.alternates) faces = std::max(faces, k + 1);
        std::vector<CharMap> maps(faces);
        maps[0] = std::move(map);  // a CJK font maps some 65,000 characters: no copy
        for (const auto &[c, k] : out.alternates) maps[k].emplace(c, original.at(c));
        std::map<char32_t, char16_t> codes = privateCodes ? *privateCodes : std::map<char32_t, char16_t>();
        addPrivateCodes(original, maps, codes);
        out.coverage = rangesOf(original);

        // The first face's tables; the others differ only in their map and names.
        Tables shared;
        std::vector<Tables> own(faces);
        for (auto &t : faceTables(r, face, maps[0], faceNames(r, face, family, bold), bold)) {
            if (t.first == fontFaceTag("cmap") || t.first == fontFaceTag("name"))
                own[0].push_back(std::move(t));
            else
                shared.push_back(std::move(t));
        }
        out.families.append(family);
        for (int k = 1; k < faces; ++k) {
            const QString name = alternateFamily(family, k);
            out.families.append(name);
            own[k].emplace_back(fontFaceTag("cmap"), cmapTable(maps[k], {}));
            own[k].emplace_back(fontFaceTag("name"), nameTable(faceNames(r, face, name, bold)));
        }
        out.data = writeCollection(face.version, shared, own);
        for (const auto &[c, code] : codes)
            if (!original.count(code)) out.privateCodes.emplace(code, c);
        if (privateCodes) *privateCodes = std::move(codes);
        return out;
    } catch (const Malformed &e) {
        if (error) *error = errorText(e);
        return std::nullopt;
    }
}

QString alternateFamily(const QString &family, int face) {
    return face == 0 ? family : family + QStringLiteral(" Alt %1").arg(face);
}

}  // namespace pdf::fontface
