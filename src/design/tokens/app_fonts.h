#pragma once

#include <QFont>
#include <QStringList>

// The client's type faces. "PingFang SC" is asked for first; where it is absent (Linux, most
// Windows machines) "Noto Sans CJK SC" stands in, so Chinese text keeps one look.
namespace AppFonts {

inline constexpr int kRegular = 400, kMedium = 500, kSemiBold = 600, kBold = 700;

// The type scale of the design, in logical pixels.
namespace Size {
inline constexpr qreal micro = 10;     // badges, the smallest marks
inline constexpr qreal tiny = 11;      // tags, footnotes
inline constexpr qreal caption = 12;   // secondary lines, hints, chips
inline constexpr qreal compact = 13;   // compact buttons, list details
inline constexpr qreal body = 14;      // body text, buttons
inline constexpr qreal emphasis = 15;  // emphasised body lines
inline constexpr qreal subtitle = 16;  // section titles, large buttons
inline constexpr qreal heading = 18;   // card and page headings
inline constexpr qreal title = 20;     // dialog titles
inline constexpr qreal headline = 24;  // the largest titles
}  // namespace Size

QStringList uiFamilies();
QStringList numberFamilies();  // "RobotoMono", then monospaced stand-ins (tabular figures)

// Sizes are logical pixels and may be fractional (the responsive sizes are).
QFont ui(qreal px, int weight = kRegular);
QFont number(qreal px, int weight = kRegular);
QFont icons(qreal px);  // the icon font compiled into the resources

// Sets a logical pixel size that may be fractional.
void setPixelSizeF(QFont &font, qreal px);
qreal pixelSizeF(const QFont &font);
QFont::Weight toQtWeight(int cssWeight);

}  // namespace AppFonts
