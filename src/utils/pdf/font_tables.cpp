/*
 * Builds OpenType binary data: big-endian field writers, a character map table whose BMP (format
 * 4) and full-range (format 12) subtables are made from runs of consecutive mappings, a name
 * table, and whole font or collection files from tag/data pairs. The font and collection writers
 * compute every table's offset before writing any data. Each table's data is padded to four bytes,
 * and those offsets count the padding. A font's head checksum adjustment is patched in only after
 * the whole file has been assembled.
 */
#include "utils/pdf/font_tables.h"

#include <QtEndian>
#include <cmath>
#include <optional>

namespace pdf::fontface {

namespace {

// A stretch of consecutive code points whose glyph IDs rise by one with each code point.
struct Run {
    char32_t first, last;
    quint16 glyph;  // of `first`; glyphs rise with the code points
};

// Relies on the map's ascending order. For example, {0x41→3, 0x42→4, 0x44→5} gives the runs
// [0x41..0x42 from glyph 3] and [0x44..0x44 from glyph 5].
std::vector<Run> runsOf(const CharMap &map, bool bmpOnly) {
    std::vector<Run> runs;
    for (const auto &[c, g] : map) {
        // Breaking here is enough because the map is ordered; 0xFFFF itself is left for the
        // closing segment.
        if (bmpOnly && c >= 0xFFFF) break;
        if (!runs.empty() && runs.back().last + 1 == c && runs.back().glyph + (c - runs.back().first) == g)
            runs.back().last = c;
        else
            runs.push_back({c, c, g});
    }
    return runs;
}

// A format-4 subtable of delta segments; none when the map needs more room than the format has.
std::optional<QByteArray> format4(const CharMap &map) {
    std::vector<Run> runs = runsOf(map, true);
    // Its delta of 1 wraps 0xFFFF to glyph 0 in 16-bit arithmetic.
    runs.push_back({0xFFFF, 0xFFFF, 0});  // the closing segment (maps to glyph 0)
    const qsizetype segments = qsizetype(runs.size());
    // A 14-byte header, a 2-byte pad and four 16-bit arrays with one entry per segment: 3 segments
    // give 16 + 24 = 40 bytes.
    const qsizetype length = 16 + 8 * segments;
    // The length field is 16 bits, so a map with too many runs cannot be written as format 4.
    if (length > 0xFFFF) return std::nullopt;
    // The largest power of two not above the segment count. With 5 segments, power is 4,
    // searchRange is 8, entrySelector is 2 and rangeShift is 2.
    int power = 1;
    while (power * 2 <= segments) power *= 2;
    QByteArray b;
    put16(b, 4);
    put16(b, quint16(length));
    put16(b, 0);
    put16(b, quint16(2 * segments));
    put16(b, quint16(2 * power));
    put16(b, quint16(std::log2(power)));
    put16(b, quint16(2 * segments - 2 * power));
    for (const Run &run : runs) put16(b, quint16(run.last));
    put16(b, 0);
    for (const Run &run : runs) put16(b, quint16(run.first));
    // Glyph minus code, taken modulo 65536, is the delta the reader adds to each code in the
    // segment.
    for (const Run &run : runs) put16(b, run.first == 0xFFFF ? 1 : quint16(run.glyph - run.first));
    // All range offsets are zero, so each glyph comes from its code plus the delta alone.
    for (qsizetype i = 0; i < segments; ++i) put16(b, 0);
    return b;
}

QByteArray format12(const CharMap &map) {
    const std::vector<Run> runs = runsOf(map, false);
    QByteArray b;
    put16(b, 12);
    put16(b, 0);
    // A 16-byte header plus 12 bytes per group.
    put32(b, quint32(16 + 12 * runs.size()));
    put32(b, 0);
    put32(b, quint32(runs.size()));
    for (const Run &run : runs) {
        put32(b, run.first);
        put32(b, run.last);
        put32(b, run.glyph);
    }
    return b;
}

quint32 checksum(const QByteArray &data) {
    // Word by word: the tables of a CJK font run to megabytes.
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    // The size rounded down to a multiple of four.
    const qsizetype size = data.size(), whole = size & ~qsizetype(3);
    quint32 sum = 0;
    for (qsizetype i = 0; i < whole; i += 4) sum += qFromBigEndian<quint32>(bytes + i);
    if (whole < size) {
        quint32 word = 0;
        // A short tail is zero-padded on the right: the trailing bytes AB CD count as 0xABCD0000.
        for (qsizetype k = whole; k < whole + 4; ++k) word = (word << 8) | (k < size ? bytes[k] : 0);
        sum += word;
    }
    return sum;
}

// With 10 tables, power is 8, searchRange is 128, entrySelector is 3 and rangeShift is 32.
void putDirectoryHeader(QByteArray &out, quint32 version, quint16 count) {
    int power = 1;
    while (power * 2 <= count) power *= 2;
    put32(out, version);
    put16(out, count);
    put16(out, quint16(16 * power));
    put16(out, quint16(std::log2(power)));
    put16(out, quint16(16 * count - 16 * power));
}

void pad4(QByteArray &out) {
    while (out.size() % 4) out.append('\0');
}

}  // namespace

void put16(QByteArray &b, quint16 v) {
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}
void put32(QByteArray &b, quint32 v) {
    put16(b, quint16(v >> 16));
    put16(b, quint16(v & 0xFFFF));
}
void set16(QByteArray &b, qsizetype at, quint16 v) {
    // Throws Malformed instead of writing past the end.
    if (at + 2 > b.size()) throw Malformed("table too short");
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}
void set32(QByteArray &b, qsizetype at, quint32 v) {
    set16(b, at, quint16(v >> 16));
    set16(b, at + 2, quint16(v & 0xFFFF));
}

QByteArray cmapTable(const CharMap &map, const QByteArray &ownFormat4) {
    std::optional<QByteArray> bmp = format4(map);
    if (!bmp && !ownFormat4.isEmpty()) bmp = ownFormat4;
    const QByteArray full = format12(map);
    QByteArray b;
    const quint16 count = bmp ? 3 : 2;
    // The subtables start after the 4-byte header and one 8-byte record per encoding.
    const quint32 first = 4 + 8 * count;
    put16(b, 0);
    put16(b, count);
    // Records in platform/encoding order; the two full-range records share one subtable.
    put16(b, 0);
    put16(b, 4);
    // The format-12 subtable follows the format-4 one when there is one.
    put32(b, first + (bmp ? quint32(bmp->size()) : 0));
    if (bmp) {
        put16(b, 3);
        put16(b, 1);
        put32(b, first);
    }
    put16(b, 3);
    put16(b, 10);
    put32(b, first + (bmp ? quint32(bmp->size()) : 0));
    // The append order must match the offsets written above.
    if (bmp) b += *bmp;
    b += full;
    return b;
}

QByteArray nameTable(const std::vector<std::pair<quint16, QString>> &names) {
    QByteArray strings;
    QByteArray records;
    for (const auto &[id, value] : names) {
        QByteArray encoded;
        // UTF-16 code units, big-endian, so characters above U+FFFF go in as surrogate pairs.
        for (const QChar ch : value) put16(encoded, ch.unicode());
        put16(records, 3);
        put16(records, 1);
        put16(records, 0x0409);
        put16(records, id);
        put16(records, quint16(encoded.size()));
        // The offset is relative to the start of the string storage.
        put16(records, quint16(strings.size()));
        strings += encoded;
    }
    QByteArray b;
    put16(b, 0);
    put16(b, quint16(names.size()));
    // The storage begins after the 6-byte header and the 12-byte records.
    put16(b, quint16(6 + records.size()));
    return b + records + strings;
}

// Tables are written in the order given; nothing here sorts them.
QByteArray writeFont(quint32 version, const Tables &tables) {
    QByteArray out;
    putDirectoryHeader(out, version, quint16(tables.size()));
    // The first table's data comes after the 12-byte header and one 16-byte record per table.
    quint32 at = 12 + 16 * quint32(tables.size());
    qsizetype headAt = -1;
    for (const auto &[t, data] : tables) {
        put32(out, t);
        put32(out, checksum(data));
        put32(out, at);
        put32(out, quint32(data.size()));
        if (t == fontFaceTag("head")) headAt = at;
        // The offset advances by the padded size, matching pad4 below, while the record keeps the
        // unpadded length.
        at += quint32((data.size() + 3) & ~3);
    }
    for (const auto &[t, data] : tables) {
        out += data;
        pad4(out);
    }
    // The adjustment field lies 8 bytes into head; it is set so that the whole file sums to
    // 0xB1B0AFBA.
    if (headAt >= 0) set32(out, headAt + 8, 0xB1B0AFBA - checksum(out));
    return out;
}

QByteArray writeCollection(quint32 version, const Tables &shared, const std::vector<Tables> &own) {
    const quint32 faces = quint32(own.size());
    QByteArray out;
    put32(out, fontFaceTag("ttcf"));
    put32(out, 0x00010000);
    put32(out, faces);
    // The collection header holds a tag, a version, a count and 4 bytes per face offset; each
    // face's directory then takes 12 bytes plus 16 per record.
    quint32 directories = 12 + 4 * faces;
    std::vector<quint32> directoryAt;
    for (const Tables &t : own) {
        directoryAt.push_back(directories);
        directories += 12 + 16 * quint32(shared.size() + t.size());
    }
    for (const quint32 at : directoryAt) put32(out, at);
    // Where each table's data lies: the shared ones first, then each face's own.
    quint32 at = directories;
    std::vector<quint32> sharedAt;
    // Shared data is stored once, after every directory, and each face points at the same offsets.
    for (const auto &[t, data] : shared) {
        sharedAt.push_back(at);
        at += quint32((data.size() + 3) & ~3);
    }
    std::vector<std::vector<quint32>> ownAt(faces);
    for (quint32 f = 0; f < faces; ++f)
        for (const auto &[t, data] : own[f]) {
            ownAt[f].push_back(at);
            at += quint32((data.size() + 3) & ~3);
        }
    std::vector<quint32> sharedSums;
    // Computed once and reused by every face.
    for (const auto &[t, data] : shared) sharedSums.push_back(checksum(data));
    for (quint32 f = 0; f < faces; ++f) {
        struct Record {
            quint32 tag, sum, at, length;
        };
        std::vector<Record> records;
        for (size_t i = 0; i < shared.size(); ++i)
            records.push_back({shared[i].first, sharedSums[i], sharedAt[i], quint32(shared[i].second.size())});
        for (size_t i = 0; i < own[f].size(); ++i)
            records.push_back(
                {own[f][i].first, checksum(own[f][i].second), ownAt[f][i], quint32(own[f][i].second.size())});
        // Each face mixes shared and own records, so they are sorted by tag here.
        std::sort(records.begin(), records.end(), [](const Record &a, const Record &b) { return a.tag < b.tag; });
        putDirectoryHeader(out, version, quint16(records.size()));
        for (const Record &rec : records) {
            put32(out, rec.tag);
            put32(out, rec.sum);
            put32(out, rec.at);
            put32(out, rec.length);
        }
    }
    // Data goes out in the same order the offsets were computed: shared tables first, then each
    // face's own.
    for (const auto &[t, data] : shared) {
        out += data;
        pad4(out);
    }
    for (const Tables &t : own)
        for (const auto &[tag, data] : t) {
            out += data;
            pad4(out);
        }
    return out;
}

}  // namespace pdf::fontface
