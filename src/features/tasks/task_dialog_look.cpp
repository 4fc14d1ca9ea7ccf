/*
 * Builds the frame shared by the task dialogs: a fixed dim colour, a box of the caller's width
 * with a one-pixel subtle border, 14 px corners and 16 px side margins.
 */
#include "features/tasks/task_dialog_look.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/task_palette.h"

OverlayDialog::Frame taskDialogFrame(int boxWidth, qreal maxHeightFraction) {
    OverlayDialog::Frame f;
    f.dim = fixedColor(TaskPalette::dim());
    f.width = boxWidth;
    f.sideMargin = 16;
    f.maxHeightFraction = maxHeightFraction;
    f.boxFill = tokenOf(AppColors::surface);
    f.boxBorder = tokenOf(AppColors::borderSubtle);
    f.borderWidth = 1;
    f.radius = 14;
    return f;
}
