/*
 * Paints the sidebar's collapse tab as a shape with a square left side and rounded right corners.
 * It draws, in order, a shadow, a fill that changes on hover, an outline and a chevron chosen by
 * the collapsed state. Hover is tracked by the enter and leave overrides. Those overrides and
 * setCollapsed only store a flag and schedule a repaint; clicks come from QAbstractButton.
 */
#include "layout/collapse_toggle_button.h"

#include "design/theme/app_theme.h"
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
    // Unlike the bell, this repaints even when the value is unchanged.
    collapsed_ = collapsed;
    update();
}

void CollapseToggleBtn::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    // The base handlers still run after the flag is set.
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
    const auto style = ShellPalette::CollapseToggleStyle::of(AppTheme::brightnessOf(this));
    const qreal rad = style.radius;
    // Square on the left, rounded on the right; the shadow falls 1 px to the right. The hairline
    // leaves the left side open.
    const auto outline = [rad](const QRectF &r, bool closed) {
        QPainterPath path;
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right() - rad, r.top());
        // Sweeping -90 degrees from 90 traces the top-right corner clockwise.
        path.arcTo(QRectF(r.right() - 2 * rad, r.top(), 2 * rad, 2 * rad), 90, -90);
        path.lineTo(r.right(), r.bottom() - rad);
        path.arcTo(QRectF(r.right() - 2 * rad, r.bottom() - 2 * rad, 2 * rad, 2 * rad), 0, -90);
        path.lineTo(r.left(), r.bottom());
        // When left open, the path ends at the bottom-left, so the stroke draws no left edge.
        if (closed) path.closeSubpath();
        return path;
    };
    // The half-pixel inset at the top and bottom keeps the stroke inside the widget. The 2 px
    // taken off the right leave room for the shadow shifted 1 px; a 20 × 44 widget gives an 18 ×
    // 43 box.
    const QRectF box = QRectF(rect()).adjusted(0, 0.5, -2, -0.5);
    // The shadow is painted first, so the fill covers it except for a 1 px sliver on the right.
    painter.fillPath(outline(box.translated(1, 0), true), style.shadow);
    painter.fillPath(outline(box, true), hovered_ ? style.hoverFill : style.fill);
    painter.setPen(QPen(style.border, style.borderWidth));
    painter.drawPath(outline(box, false));
    painter.setFont(AppFonts::icons(style.iconSize));
    painter.setPen(style.chevron);
    painter.drawText(box, Qt::AlignCenter, AppIcons::named(collapsed_ ? 0xe5cc : 0xe5cb));  // chevron right / left
}
