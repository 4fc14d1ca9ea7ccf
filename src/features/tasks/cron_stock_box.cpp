#include "features/tasks/cron_stock_box.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/task_palette.h"
#include "features/tasks/task_form_fields.h"
#include "features/tasks/task_mini_button.h"
#include "features/tasks/task_row_style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

// ---- stocks ----

CronStockChip::CronStockChip(const QString &label, QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 3, 6, 3);
    row->setSpacing(4);
    const ColorToken blue = [](const QWidget *) { return TaskPalette::running(); };
    row->addWidget(taskFormText(label, AppFonts::Size::compact, blue, this, AppFonts::kMedium));
    remove_ = new TaskMiniButton(TaskGlyphs::kClose, QString(), {}, blue, this);
    row->addWidget(remove_);
}

void CronStockChip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(TaskPalette::soft(TaskPalette::running()));
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

CronStockBox::CronStockBox(QWidget *parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    content_ = new QWidget(this);
    flow_ = new QVBoxLayout(this);
    flow_->setContentsMargins(10, 8, 10, 8);
    flow_->addWidget(content_);
    // The parent layout asks the box's own layout for its height, which is only its margins while
    // no chip is chosen: without this floor the empty box would be cut to 16 px, its hint with it.
    setMinimumHeight(TaskFieldBox::kHeight);
}

void CronStockBox::setEmpty(bool empty) {
    empty_ = empty;
    updateGeometry();
    update();
}

QSize CronStockBox::sizeHint() const {
    return {200, qMax(TaskFieldBox::kHeight, flow_->sizeHint().height())};
}
int CronStockBox::heightForWidth(int width) const {
    return qMax(TaskFieldBox::kHeight, flow_->totalHeightForWidth(width));
}

QSize CronStockBox::minimumSizeHint() const {
    return {100, TaskFieldBox::kHeight};
}

void CronStockBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = AppTheme::of(this);
    p.setPen(QPen(theme.divider, 1));
    p.setBrush(theme.inputFill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    if (empty_) {
        p.setPen(theme.inputHint);
        p.setFont(AppFonts::ui(AppFonts::Size::body));
        p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("点击选择自选股"));
    }
}
