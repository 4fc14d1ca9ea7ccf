#include "features/tasks/task_mini_button.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/task_palette.h"

#include <QPainter>

TaskMiniButton::TaskMiniButton(char16_t glyph, const QString &tooltip, std::function<void()> onTap, ColorToken color,
                               QWidget *parent)
    : QAbstractButton(parent), glyph_(glyph), onTap_(std::move(onTap)), color_(std::move(color)) {
    setToolTip(tooltip);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onTap_) onTap_();
    });
}

void TaskMiniButton::setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TaskMiniButton::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TaskMiniButton::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TaskMiniButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hovered_ && onTap_) {
        p.setPen(Qt::NoPen);
        p.setBrush(TaskPalette::actionHover(AppTheme::brightnessOf(this)));
        p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    }
    p.setFont(AppFonts::icons(kIcon));
    p.setPen(color_ ? color_(this) : AppColors::textTertiary(this));
    p.drawText(rect(), Qt::AlignCenter, QString(QChar(glyph_)));
}
