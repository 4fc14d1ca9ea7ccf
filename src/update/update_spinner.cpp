/*
 * Draws a full ring in the palette's track colour with a 100-degree accent arc over it. A looping
 * animation turns the arc's start through 360 degrees every 900 ms, and it runs only while the
 * widget is shown.
 */
#include "update/update_spinner.h"

#include "design/tokens/update_palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

UpdateSpinner::UpdateSpinner(int size, QWidget *parent)
    : QWidget(parent), size_(size), turn_(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(900);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        angle_ = v.toReal();
        update();
    });
}

bool UpdateSpinner::isTurning() const {
    return turn_->state() == QAbstractAnimation::Running;
}

void UpdateSpinner::showEvent(QShowEvent *) {
    turn_->start();
}
void UpdateSpinner::hideEvent(QHideEvent *) {
    turn_->stop();
}

void UpdateSpinner::paintEvent(QPaintEvent *) {
    const auto style = UpdatePalette::dialogOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is a ninth of the size but at least 2 px, so a 36 px spinner draws 4 px lines.
    // Insetting by half a pen keeps the stroke inside the widget.
    const qreal pen = qMax(2.0, size_ / 9.0);
    const QRectF r = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    p.setPen(QPen(style.track, pen));
    p.drawEllipse(r);
    p.setPen(QPen(style.accent, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated angle
    // turns the arc clockwise.
    p.drawArc(r, int(-angle_ * 16), 100 * 16);
}
