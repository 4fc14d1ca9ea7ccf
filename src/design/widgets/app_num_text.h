#pragma once

#include "design/widgets/styled_text.h"

#include <optional>

// One line of figures in "RobotoMono" with tabular figures (a monospaced stand-in where it is
// absent), line height 1.2, aligned to the start and cut by the given rule.
class AppNumText : public StyledText {
    Q_OBJECT
public:
    AppNumText(const QString &text, qreal fontSize, int fontWeight, ColorToken color,
               Qt::TextElideMode overflow = Qt::ElideRight, std::optional<qreal> letterSpacing = std::nullopt,
               QWidget *parent = nullptr);
    static constexpr qreal kLineHeight = 1.2;
};
