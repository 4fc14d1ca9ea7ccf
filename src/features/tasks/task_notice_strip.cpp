#include "features/tasks/task_notice_strip.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/task_palette.h"
#include "features/tasks/task_row_style.h"

#include <QPainter>

// ---- notice strip ----

TaskNoticeStrip::TaskNoticeStrip(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TaskNoticeStrip"));
    setFixedHeight(36);
    setToolTip(kText);
}

void TaskNoticeStrip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Brightness b = AppTheme::brightnessOf(this);
    p.setPen(QPen(TaskPalette::noticeBorder(b), 1));
    p.setBrush(TaskPalette::noticeFill(b));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setPen(TaskPalette::noticeText(b));
    p.setFont(AppFonts::icons(16));
    p.drawText(QRect(12, 0, 18, height()), Qt::AlignCenter, AppIcons::named(TaskGlyphs::kNotice));
    const QFont font = AppFonts::ui(AppFonts::Size::compact);
    p.setFont(font);
    const int x = 36;
    p.drawText(QRect(x, 0, width() - x - 12, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font).elidedText(kText, Qt::ElideRight, width() - x - 12));
}
