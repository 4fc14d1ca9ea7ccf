#pragma once

// The OpenType tables and files that the face rewrite (font_face.h) writes: big-endian fields,
// the character map and name tables, and a font or a collection put together from its tables.

#include <QByteArray>
#include <QString>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pdf::fontface {

// Font data that cannot be read or written as the format says.
struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr quint32 fontFaceTag(const char (&t)[5]) {
    return (quint32(quint8(t[0])) << 24) | (quint32(quint8(t[1])) << 16) | (quint32(quint8(t[2])) << 8) |
           quint32(quint8(t[3]));
}

using CharMap = std::map<char32_t, quint16>;
using Tables = std::vector<std::pair<quint32, QByteArray>>;  // tag → data

void put16(QByteArray &b, quint16 v);
void put32(QByteArray &b, quint32 v);
void set16(QByteArray &b, qsizetype at, quint16 v);
void set32(QByteArray &b, qsizetype at, quint32 v);

// A full-range subtable of the map (the one text engines pick) and a BMP one for systems that ask
// for it: rebuilt, or `ownFormat4` (the font's own) when a rebuilt one does not fit its format.
QByteArray cmapTable(const CharMap &map, const QByteArray &ownFormat4);
// Windows-platform, US-English records of the given name IDs.
QByteArray nameTable(const std::vector<std::pair<quint16, QString>> &names);

// A font of the tables (sorted by tag), its header's checksum adjustment set.
QByteArray writeFont(quint32 version, const Tables &tables);
// One collection of faces that differ only in the tables each gives of its own (its map and
// names); the other tables are stored once and shared.
QByteArray writeCollection(quint32 version, const Tables &shared, const std::vector<Tables> &own);

}  // namespace pdf::fontface
