/*
 * Draws a three-quarter arc that a looping animation turns once a second while the widget is
 * shown. showEvent starts the animation and hideEvent stops it. Each value change asks for a
 * repaint, and paintEvent reads the current angle from the animation.
 */
#include "features/chat/chat_spinner.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

ChatSpinner::ChatSpinner(int size, ColorFor color, QWidget *parent, qreal stroke)
    : QWidget(parent), size_(size), color_(std::move(color)), stroke_(stroke) {
    setFixedSize(size, size);
    turn_ = new QVariantAnimation(this);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(1000);
    // A loop count of -1 repeats without end until hideEvent stops it.
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

bool ChatSpinner::isTurning() const {
    return turn_->state() == QAbstractAnimation::Running;
}

void ChatSpinner::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    turn_->start();
}

void ChatSpinner::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    turn_->stop();
}

void ChatSpinner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With stroke 0, a size of 24 gives 3 and a size of 8 gives 1.5.
    const qreal stroke = stroke_ > 0 ? stroke_ : std::max(1.5, size_ / 8.0);
    QPen pen(color_(AppTheme::brightnessOf(this)), stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF r = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    const qreal start = turn_->currentValue().toReal();
    // Qt angles are in sixteenths of a degree and run counter-clockwise, so the negated start
    // turns the arc clockwise.
    p.drawArc(r, int(-start * 16), 270 * 16);
}
