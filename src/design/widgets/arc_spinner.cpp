/*
 * Turns an arc by running a looping 0–360 animation only while the widget is shown; each animation
 * value repaints the widget, and paintFrame draws the arc rotated by that angle. paintFrame and
 * paintRing are static, so other widgets can draw the same look into their own painter without
 * owning a spinner.
 */
#include "design/widgets/arc_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

ArcSpinner::ArcSpinner(ArcSpinnerStyle style, QWidget *parent)
    : QWidget(parent), style_(std::move(style)), anim_(new QVariantAnimation(this)) {
    setFixedSize(style_.size, style_.size);
    anim_->setStartValue(0.0);
    anim_->setEndValue(360.0);
    anim_->setDuration(style_.turnMs);
    // A loop count of -1 repeats the turn until stop().
    anim_->setLoopCount(-1);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

ArcSpinner::ArcSpinner(int size, ColorToken colour, ArcStroke stroke, QWidget *parent)
    : ArcSpinner(ArcSpinnerStyle::arc(size, std::move(colour), stroke), parent) {}

bool ArcSpinner::isTurning() const {
    return anim_->state() == QAbstractAnimation::Running;
}

ColorToken ArcSpinner::byBrightness(std::function<QColor(Brightness)> colour) {
    return [colour = std::move(colour)](const QWidget *w) { return colour(AppTheme::brightnessOf(w)); };
}

void ArcSpinner::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Starting on show and stopping on hide means a hidden spinner causes no repaints.
    anim_->start();
}

void ArcSpinner::hideEvent(QHideEvent *event) {
    anim_->stop();
    QWidget::hideEvent(event);
}

void ArcSpinner::paintFrame(QPainter &p, const QRectF &box, const ArcSpinnerStyle &style, const QWidget *context,
                            qreal angle) {
    const qreal i = style.stroke.inset;
    const QRectF r = box.adjusted(i, i, -i, -i);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    if (style.track) {
        p.setPen(QPen(style.track(context), style.stroke.width));
        p.drawEllipse(r);
    }
    p.setPen(QPen(style.colour(context), style.stroke.width, Qt::SolidLine, Qt::RoundCap));
    // Qt measures angles in sixteenths of a degree, counter-clockwise, so subtracting the angle
    // turns the arc clockwise; example: phase 90 at angle 30 starts at 60°, which is 960.
    p.drawArc(r, int((style.phase - angle) * 16), int(style.sweep * 16));
    p.restore();
}

void ArcSpinner::paintRing(QPainter &p, const QRectF &box, const QColor &color, qreal angle) {
    // No widget is passed as context, so the colour is given as a fixed token, and the stroke is
    // replaced with one scaled to the box width.
    ArcSpinnerStyle ring = ArcSpinnerStyle::ring(int(box.width()), fixedColor(color));
    ring.stroke = ArcStroke::ring(box.width());
    paintFrame(p, box, ring, nullptr, angle);
}

void ArcSpinner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // When the spinner is not turning, it is drawn at angle 0.
    paintFrame(p, QRectF(rect()), style_, this, isTurning() ? anim_->currentValue().toReal() : 0.0);
}
