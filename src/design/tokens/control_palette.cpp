#include "design/tokens/control_palette.h"

#include "design/tokens/app_colors.h"

namespace ControlPalette {

CheckBoxStyle CheckBoxStyle::of(Brightness brightness) {
    const AppTheme &theme = AppTheme::of(brightness);
    return {.fill = theme.inputFill,
            .border = AppColors::textSecondary(brightness),
            .focusBorder = theme.primary,
            .checkedFill = AppColors::brandBlue(),
            .tick = theme.onPrimary,
            .text = AppColors::textSecondary(brightness)};
}

FocusRingStyle FocusRingStyle::of(Brightness brightness) {
    const AppTheme &theme = AppTheme::of(brightness);
    // On the dark canvas the lighter blue stands out as the brand blue does on the light one.
    return {.ring = brightness == Brightness::dark ? theme.secondary : theme.primary, .inner = theme.surface};
}

SegmentedStyle SegmentedStyle::of(Brightness brightness) {
    // The track is the same dark slate in both themes.
    return {.track = AppColors::segmentedFill(),
            .selectedFrom = AppColors::brandBlue(),
            .selectedTo = AppColors::brandCyan(),
            .selectedText = AppColors::onPrimaryFill(brightness),
            .text = AppColors::textTertiary(brightness),
            .selectedGlows = AppElevation::brandGlows()};
}

TimePickerStyle TimePickerStyle::of(Brightness brightness) {
    return {.arrow = AppColors::textSecondary(brightness), .disabledArrow = AppColors::textQuaternary(brightness)};
}

}  // namespace ControlPalette
