/*
 * Builds shadow lists from colours at fixed opacities: one card shadow per brightness, and two
 * brand glows that do not depend on the theme.
 */
#include "design/tokens/app_elevation.h"

#include "design/tokens/app_colors.h"

namespace AppElevation {

namespace {
bool appElevationIsDark(const QWidget *context) {
    return AppTheme::brightnessOf(context) == Brightness::dark;
}
}  // namespace

QList<BoxShadow> cardOf(Brightness b) {
    // The dark card shadow is stronger and lower: 40 % black, 4 px down, blur 16, against 12 %, 2
    // px and blur 12 in light.
    if (b == Brightness::dark) return {{themeColor(0x000000, 40), QPointF(0, 4), 16, 0}};
    return {{themeColor(0x000000, 12), QPointF(0, 2), 12, 0}};
}

QList<BoxShadow> cardOf(const QWidget *context) {
    return cardOf(appElevationIsDark(context) ? Brightness::dark : Brightness::light);
}

QList<BoxShadow> brandGlows() {
    return {{AppColors::glowStrong(), QPointF(0, 2), 12, -2}, {AppColors::glowSoft(), QPointF(0, 0), 4, 0}};
}

}  // namespace AppElevation
