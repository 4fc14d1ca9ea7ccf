#include "layout/collapse_toggle_button.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/shell_palette.h"

#include <QPainter>
#include <QPainterPath>

CollapseToggleBtn::CollapseToggleBtn(QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("CollapseToggleBtn"));
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void CollapseToggleBtn::setCollapsed(bool collapsed) {
    collapsed_ = collapsed;
    update();
}

void CollapseToggleBtn::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CollapseToggleBtn::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CollapseToggleBtn::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = AppTheme::of(this);
    // Square on the left, rounded on the right; the shadow falls 1 px to the right.
    const auto shape = [](const QRectF &r) {
        QPainterPath path;
        const qreal rad = kRadius;
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right() - rad, r.top());
        path.arcTo(QRectF(r.right() - 2 * rad, r.top(), 2 * rad, 2 * rad), 90, -90);
        path.lineTo(r.right(), r.bottom() - rad);
        path.arcTo(QRectF(r.right() - 2 * rad, r.bottom() - 2 * rad, 2 * rad, 2 * rad), 0, -90);
        path.lineTo(r.left(), r.bottom());
        path.closeSubpath();
        return path;
    };
    const QRectF box = QRectF(rect()).adjusted(0, 0.5, -2, -0.5);
    painter.fillPath(shape(box.translated(1, 0)), ShellPalette::CollapseToggleStyle::of(theme.brightness).shadow);
    painter.fillPath(shape(box), hovered_ ? theme.surfaceContainerHighest : theme.surfaceContainerHigh);
    QColor border = theme.outlineVariant;
    border.setAlphaF(border.alphaF() * 0.5);
    painter.setPen(QPen(border, 0.5));
    QPainterPath edge;
    edge.moveTo(box.left(), box.top());
    edge.lineTo(box.right() - kRadius, box.top());
    edge.arcTo(QRectF(box.right() - 2 * kRadius, box.top(), 2 * kRadius, 2 * kRadius), 90, -90);
    edge.lineTo(box.right(), box.bottom() - kRadius);
    edge.arcTo(QRectF(box.right() - 2 * kRadius, box.bottom() - 2 * kRadius, 2 * kRadius, 2 * kRadius), 0, -90);
    edge.lineTo(box.left(), box.bottom());
    painter.drawPath(edge);
    painter.setFont(AppFonts::icons(14));
    painter.setPen(AppColors::textSecondary(this));
    painter.drawText(box, Qt::AlignCenter, AppIcons::named(collapsed_ ? 0xe5cc : 0xe5cb));  // chevron right / left
}
