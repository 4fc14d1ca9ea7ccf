/*
 * Paints a rounded rectangle, resolving its colour tokens at each paint, so setColours only stores
 * them and asks for a repaint.
 */
#include "design/widgets/rounded_box.h"

#include <QPainter>

RoundedBox::RoundedBox(ColorToken fill, ColorToken border, qreal radius, QWidget *parent)
    : QWidget(parent), fill_(std::move(fill)), border_(std::move(border)), radius_(radius) {}

void RoundedBox::setColours(ColorToken fill, ColorToken border) {
    fill_ = std::move(fill);
    border_ = std::move(border);
    update();
}

void RoundedBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor border = border_ ? border_(this) : QColor();
    p.setPen(border.isValid() && border.alpha() ? QPen(border, 1) : QPen(Qt::NoPen));
    p.setBrush(fill_ ? QBrush(fill_(this)) : QBrush(Qt::NoBrush));
    // The stroke is centred on the path, so the half-pixel inset keeps the 1 px pen inside the
    // widget's rect and the border is not clipped at its edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}
