/*
 * Scales fonts by window width in steps: 1.0 below 1000, 1.05 below 1600, 1.1 below 2200, and 1.15
 * beyond that; at 1800 px, rbase is 14 × 1.1 = 15.4.
 */
#include "design/tokens/app_text_style.h"

#include <QWidget>

namespace AppTextStyle {

double scaleFactor(double windowWidth) {
    if (windowWidth < 1000) return 1.0;
    if (windowWidth < 1600) return 1.05;
    if (windowWidth < 2200) return 1.1;
    return 1.15;
}

double scaleFactor(const QWidget *context) {
    if (!context) return 1.0;
    return scaleFactor(double(context->window()->width()));
}

}  // namespace AppTextStyle
