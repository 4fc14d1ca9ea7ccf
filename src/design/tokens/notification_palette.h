#pragma once

#include "design/theme/app_theme.h"

#include <QColor>

// Colours of the notice panel, the bell and the channel screens that the shared tokens do not
// hold: tints laid under status boxes and icons, the hover fill of a notice and the dim layer of
// the binding dialogs. The full colours (brand blue, green, red, amber) are the shared ones.
namespace NotificationPalette {

QColor hoverFill(Brightness b);    // light brand blue under a hovered notice
QColor blueTint(Brightness b);     // icon ground of a provider that is not bound, tip boxes
QColor greenTint(Brightness b);    // "已连接" pill, bound provider icon ground, bound-address box
QColor greenBorder(Brightness b);  // border of a bound provider card and of the bound-address box
QColor dimLayer();                 // black at 54 %, under the binding dialogs and the channel card
QColor onAccent();                 // white text and figures on red, green and blue fills

}  // namespace NotificationPalette
