#pragma once

// The text layer of a PDF the writer made, completed for characters above U+FFFF.
//
// The writer names each embedded glyph by a BMP code only (its ToUnicode map), so an emoji or a rare
// ideograph is drawn but reads back as nothing. Our faces also map each such character at a
// private-use code of its own (font_face.h), which the writer then names the glyph by; this step
// names those glyphs by their characters again, in an incremental update of the file.

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace pdf {

// Private-use code → character, per stem of the PostScript names of the faces that use them.
using PrivateCodesByStem = std::map<QString, std::shared_ptr<const std::map<char16_t, char32_t>>>;

// `pdf` with the ToUnicode map of every font whose name's stem (up to its first "-") is in `codes`
// naming the private-use codes of that table by their characters; unchanged when no map names one.
// None when the file is not laid out as the writer lays it out (its cross-reference table, its font
// dictionaries or its maps cannot be read).
std::optional<QByteArray> withPrivateCodesNamed(const QByteArray &pdf, const PrivateCodesByStem &codes);

}  // namespace pdf
