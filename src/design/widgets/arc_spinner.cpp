#include "design/widgets/arc_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

ArcStroke ArcStroke::scaled(int size) {
    const qreal width = qMax(2.0, size / 10.0);
    return {width, width / 2 + 1};
}

ArcSpinner::ArcSpinner(int size, ColorToken colour, ArcStroke stroke, QWidget *parent)
    : QWidget(parent), colour_(std::move(colour)), stroke_(stroke), anim_(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    anim_->setStartValue(0.0);
    anim_->setEndValue(360.0);
    anim_->setDuration(900);
    anim_->setLoopCount(-1);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

bool ArcSpinner::isTurning() const {
    return anim_->state() == QAbstractAnimation::Running;
}

void ArcSpinner::showEvent(QShowEvent *) {
    anim_->start();
}

void ArcSpinner::hideEvent(QHideEvent *) {
    anim_->stop();
}

void ArcSpinner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour_(this), stroke_.width, Qt::SolidLine, Qt::RoundCap));
    const qreal i = stroke_.inset;
    p.drawArc(QRectF(rect()).adjusted(i, i, -i, -i), int(-anim_->currentValue().toDouble() * 16), 270 * 16);
}
