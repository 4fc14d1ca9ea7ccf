#pragma once

// OpenType/TrueType font files (.ttf, .otf) and collections (.ttc, .otc) read as data, and one
// face of such a file rewritten as a font of its own for the PDF export.
//
// The PDF writer tells readers which character each glyph stands for by looking the glyph up in
// the font's character map and taking the lowest code point that maps to it. CJK fonts map the
// radicals (U+2E80..U+2FDF) to the glyphs of the ideographs they look like, so "风险" would be
// copied out of the PDF as "⻛险" and a search for it would fail. The rewritten face leaves those
// radicals out of its map wherever an ideograph shares their glyph.
//
// Other characters share glyphs too ("‒" and "–", "〜" and "～", "·" and "•"): one glyph can name
// only one of them, so the face is written as a collection. Its first face names each glyph by
// its lowest character (radicals left out as above); every other character of a shared glyph is
// mapped, alone, in a further face of the same glyphs and metrics, where it is the one its glyph
// names. Text drawn in the face the collection gives for each character reads back as written.
//
// The writer names glyphs by BMP codes only: a character above U+FFFF (an emoji, a rare ideograph)
// is also mapped at a private-use code of its own on its glyph, and the text layer names the glyph
// by the character again (pdf_text_map.h).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace pdf::fontface {

// The family names (name ID 1, English where given) of the faces of a font file, in order; empty
// when the data is not a font.
QStringList faceFamilies(const QByteArray &file);

// Face `index` of `file` as a standalone font named `family`, style "Bold" or "Regular" with its
// weight marked to match (so a regular font can serve as the bold face), and the character map
// described above. None (and *error set) when the data cannot be read as a font.
std::optional<QByteArray> standaloneFace(const QByteArray &file, int index, const QString &family, bool bold,
                                         QString *error = nullptr);

struct FaceCollection {
    QByteArray data;                     // a font collection
    QStringList families;                // of its faces: `family`, then alternateFamily(family, 1), …
    std::map<char32_t, int> alternates;  // a character the first face names as another → its face
    std::vector<std::pair<char32_t, char32_t>> coverage;  // the face's own characters, as ranges
    std::map<char16_t, char32_t> privateCodes;            // a private-use code → the character it names
};

// Face `index` of `file` as such a collection (named, styled and marked as standaloneFace does).
// `privateCodes` (character → code), when given, holds the codes of another collection of the same
// family (its other weight): they are used again where they are free, and new ones are added, so
// one table serves every face of the family.
std::optional<FaceCollection> faceCollection(const QByteArray &file, int index, const QString &family, bool bold,
                                             QString *error = nullptr,
                                             std::map<char32_t, char16_t> *privateCodes = nullptr);
// The family of face `face` (0: the first) of a collection made for `family`.
QString alternateFamily(const QString &family, int face);
// The PostScript name of a face of `family` up to its style: the family's ASCII letters and digits.
QString postScriptStem(const QString &family);

// The character map of face `index`: code point → glyph. Empty when there is none.
std::map<char32_t, quint16> characterMap(const QByteArray &file, int index = 0);

// The character map's subtables of face `index` as (platform, encoding, format).
QList<std::array<int, 3>> characterMapSubtables(const QByteArray &file, int index = 0);

// The radicals that may be dropped from a map.
bool isRadical(char32_t codePoint);

}  // namespace pdf::fontface
