#pragma once

#include <QFont>
#include <QStringList>

// The client's type faces. "PingFang SC" is asked for first; where it is absent (Linux, most
// Windows machines) "Noto Sans CJK SC" stands in, so Chinese text keeps one look.
namespace AppFonts {

inline constexpr int kRegular = 400, kMedium = 500, kSemiBold = 600, kBold = 700;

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
