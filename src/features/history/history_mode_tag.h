#pragma once

// The small badge of a history row that tells how the conversation was held: with an agent
// directly, in deep mode, or as a quick answer.

#include "design/tokens/history_palette.h"

#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

namespace HistoryModeTag {

enum class Kind { agentDirect, deep, quick };

// Agent-direct first, then mode "agent"; anything else is a quick answer.
Kind kindOf(bool isAgentDirect, const QString &mode);

struct Info {
    QString letter;
    int codePoint;
    QString tooltip;
};
Info of(Kind kind);
HistoryPalette::ModeTagStyle style(Kind kind);

inline constexpr QSize kSize{HistoryPalette::ModeTagStyle{}.width, HistoryPalette::ModeTagStyle{}.height};
// The badge in `box` (kSize): its shadow, the gradient, the white icon and letter.
void paint(QPainter &painter, const QRectF &box, Kind kind);

}  // namespace HistoryModeTag
