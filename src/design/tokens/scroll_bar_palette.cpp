/*
 * Builds the slim scroll bar's handle colours for a brightness, either from shared border and text
 * tokens or, for ink, from fixed translucent black or white chosen by the dark test.
 */
#include "design/tokens/scroll_bar_palette.h"

#include "design/tokens/app_colors.h"

namespace ScrollBarPalette {

SlimBarStyle SlimBarStyle::of(Brightness b) {
    return {AppColors::borderSubtle(b), AppColors::textQuaternary(b)};
}

SlimBarStyle SlimBarStyle::quiet(Brightness b) {
    const QColor c = AppColors::textQuaternary(b);
    return {c, c};
}

SlimBarStyle SlimBarStyle::ink(Brightness b) {
    const bool dark = b == Brightness::dark;
    return {dark ? themeColor(0xFFFFFF, 18) : themeColor(0x000000, 18),
            dark ? themeColor(0xFFFFFF, 32) : themeColor(0x000000, 32)};
}

}  // namespace ScrollBarPalette
