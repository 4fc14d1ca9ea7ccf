#pragma once

#include "design/theme/app_theme.h"

#include <QColor>
#include <QList>
#include <QPointF>

class QWidget;

// One shadow under a box: its colour, offset, blur radius and spread, as the designs give them.
struct BoxShadow {
    QColor color;
    QPointF offset;
    qreal blurRadius = 0;
    qreal spreadRadius = 0;
    bool operator==(const BoxShadow &o) const = default;
};

namespace AppElevation {
// The shadow list of a card.
QList<BoxShadow> cardOf(const QWidget *context);
QList<BoxShadow> cardOf(Brightness b);
// The two blue glows under an enabled primary button or a selected segment.
QList<BoxShadow> brandGlows();
}  // namespace AppElevation
