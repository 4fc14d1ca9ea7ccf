/*
 * Paints the notice strip over the task list: a framed rounded rectangle, the notice icon, and the
 * fixed text cut with an ellipsis when the strip is too narrow for it. The full text is also set
 * as the tooltip, so it stays readable when cut.
 */
#include "features/tasks/task_notice_strip.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/task_palette.h"
#include "design/widgets/framed_rect.h"
#include "features/tasks/task_row_style.h"

#include <QPainter>

// ---- notice strip ----

TaskNoticeStrip::TaskNoticeStrip(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TaskNoticeStrip"));
    // The height is fixed from the style at construction; the width follows the layout.
    setFixedHeight(TaskPalette::noticeStrip(AppTheme::brightnessOf(this)).height);
    setToolTip(kText);
}

void TaskNoticeStrip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TaskPalette::NoticeStripStyle s = TaskPalette::noticeStrip(AppTheme::brightnessOf(this));
    paintFramedRect(p, QRectF(rect()), s.fill, s.border, s.borderWidth, s.radius);
    p.setPen(s.text);
    p.setFont(AppFonts::icons(s.iconSize));
    p.drawText(QRect(s.iconLeft, 0, s.iconBox, height()), Qt::AlignCenter, AppIcons::named(TaskGlyphs::kNotice));
    const QFont font = AppFonts::ui(s.textSize);
    p.setFont(font);
    const int textWidth = width() - s.textLeft - s.textRight;
    // The text is elided to the same width that its rectangle gets, so the ellipsis falls inside
    // textRight.
    p.drawText(QRect(s.textLeft, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font).elidedText(kText, Qt::ElideRight, textWidth));
}
