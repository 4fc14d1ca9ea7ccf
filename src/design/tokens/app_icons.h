#pragma once

#include <QList>
#include <QString>

// The icon font. Screens name icons by the code point of the design's icon set; this is the one
// table that turns such a code point into the glyph of the same meaning in the bundled Material
// Icons font, in its regular and its filled form.
namespace AppIcons {

struct Entry {
    int codePoint;     // the design's code point
    char16_t regular;  // Material Icons glyph
    char16_t filled;   // the same meaning filled (the regular glyph where the font has one form)
    const char *meaning;
};

const QList<Entry> &table();
const Entry *find(int codePoint);
// The glyph for a design code point; empty for one the table does not know.
QString glyph(int codePoint, bool filled = false);

// Icons that the designs name by meaning rather than by code point.
inline constexpr char16_t kSettings = 0xe8b8;
inline constexpr char16_t kExtension = 0xe87b;
inline constexpr char16_t kInfo = 0xe88f;      // info, outlined
inline constexpr char16_t kInfoSign = 0xe88e;  // info, filled
inline constexpr char16_t kClose = 0xe5cd;
inline constexpr char16_t kCheckCircle = 0xe86c;  // check mark in a circle
inline constexpr char16_t kErrorSign = 0xe000;
inline constexpr char16_t kWarning = 0xe002;  // warning triangle, filled
inline constexpr char16_t kMinimize = 0xe931;
inline constexpr char16_t kMaximize = 0xe3c6;
inline constexpr char16_t kRestore = 0xe3e0;
inline constexpr char16_t kExpandLess = 0xe5ce;  // a chevron pointing up (a step up)
inline constexpr char16_t kExpandMore = 0xe5cf;  // a chevron pointing down (a step down)

inline QString named(char16_t glyph) {
    return QString(QChar(glyph));
}

}  // namespace AppIcons
