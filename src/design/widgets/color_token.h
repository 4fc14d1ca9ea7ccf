#pragma once

#include <QColor>
#include <functional>

class QWidget;

// A colour read when a widget is drawn, so a theme switch takes effect at the next paint: a design
// token (AppColors::textPrimary) or a fixed colour.
using ColorToken = std::function<QColor(const QWidget *)>;

inline ColorToken tokenOf(QColor (*token)(const QWidget *)) {
    return token;
}
inline ColorToken fixedColor(const QColor &color) {
    return [color](const QWidget *) { return color; };
}
