/*
 * Fills the primary button's style for a brightness: the gradient, glows and label are the same in
 * both themes, and only the disabled colours come from the theme.
 */
#include "design/tokens/app_button_style.h"

#include "design/tokens/app_colors.h"

AppButtonStyle AppButtonStyle::of(Brightness b) {
    AppButtonStyle s;
    s.gradientStart = AppColors::brandBlue();
    s.gradientEnd = AppColors::brandCyan();
    s.label = AppColors::onPrimaryFill(b);
    s.disabledFill = AppTheme::of(b).surfaceContainerHigh;
    s.disabledLabel = AppTheme::of(b).disabledButtonText;
    s.glows = AppElevation::brandGlows();
    s.spinner = ArcSpinnerStyle::arc(18, fixedColor(s.label), {2, 1});
    s.spinner.turnMs = 1000;
    return s;
}
