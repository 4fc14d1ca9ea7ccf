/*
 * Draws the stock field of the cron form. A chip is a pill-shaped widget holding a stock's name
 * and a cross button whose taps others connect. The box is a clickable field that paints its
 * frame, plus the placeholder text while setEmpty(true) holds, and hosts the chips in content_,
 * which its owner fills. Its height comes from the vertical layout around content_, never below
 * the style's minHeight, and heightForWidth lets wrapped chip rows make it taller.
 */
#include "features/tasks/cron_stock_box.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/task_palette.h"
#include "design/widgets/field_frame.h"
#include "features/tasks/task_form_fields.h"
#include "features/tasks/task_mini_button.h"
#include "features/tasks/task_row_style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

// ---- stocks ----

CronStockChip::CronStockChip(const QString &label, QWidget *parent) : QWidget(parent) {
    const auto s = TaskPalette::StockChipStyle::of(AppTheme::brightnessOf(this));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(s.paddingLeft, s.paddingV, s.paddingRight, s.paddingV);
    row->setSpacing(s.gap);
    // The colour is a function of the widget, resolved against that widget's brightness, so the
    // label and cross follow the theme.
    const ColorToken blue = [](const QWidget *w) {
        return TaskPalette::StockChipStyle::of(AppTheme::brightnessOf(w)).ink;
    };
    row->addWidget(taskFormText(label, s.fontSize, blue, this, s.fontWeight));
    remove_ = new TaskMiniButton(TaskGlyphs::kClose, QString(), blue, this);
    row->addWidget(remove_);
}

void CronStockChip::paintEvent(QPaintEvent *) {
    const auto s = TaskPalette::StockChipStyle::of(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(s.fill);
    // A radius of half the height gives fully rounded ends: a 24 px tall chip gets 12 px corners.
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

CronStockBox::CronStockBox(QWidget *parent) : QAbstractButton(parent) {
    const auto s = TaskPalette::StockBoxStyle::of(AppTheme::brightnessOf(this));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    content_ = new QWidget(this);
    flow_ = new QVBoxLayout(this);
    flow_->setContentsMargins(s.paddingH, s.paddingV, s.paddingH, s.paddingV);
    flow_->addWidget(content_);
    // The parent layout asks the box's own layout for its height, which is only its margins while
    // no chip is chosen: without this floor the empty box would be cut to 16 px, its hint with it.
    setMinimumHeight(s.minHeight);
}

void CronStockBox::setEmpty(bool empty) {
    empty_ = empty;
    // Asks the parent layout to query the hints again, because the chips may have appeared or
    // gone.
    updateGeometry();
    update();
}

QSize CronStockBox::sizeHint() const {
    const auto s = TaskPalette::StockBoxStyle::of(AppTheme::brightnessOf(this));
    // The width comes from the style; the height is the layout's but at least minHeight.
    return {s.width, qMax(s.minHeight, flow_->sizeHint().height())};
}
int CronStockBox::heightForWidth(int width) const {
    const auto s = TaskPalette::StockBoxStyle::of(AppTheme::brightnessOf(this));
    // Example: with minHeight 40 and a layout that reports only its 16 px of margins, the box is
    // 40 high; two wrapped chip rows totalling 70 give 70.
    return qMax(s.minHeight, flow_->totalHeightForWidth(width));
}

QSize CronStockBox::minimumSizeHint() const {
    const auto s = TaskPalette::StockBoxStyle::of(AppTheme::brightnessOf(this));
    return {s.minWidth, s.minHeight};
}

void CronStockBox::paintEvent(QPaintEvent *) {
    const auto s = TaskPalette::StockBoxStyle::of(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFieldFrame(p, QRectF(rect()), s.frame);
    // The placeholder is drawn inset from both sides and vertically centred, and only while no
    // chip is chosen.
    if (empty_) {
        p.setPen(s.placeholder);
        p.setFont(AppFonts::ui(s.fontSize));
        p.drawText(rect().adjusted(s.placeholderInset, 0, -s.placeholderInset, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("点击选择自选股"));
    }
}
