#pragma once

#include "design/tokens/app_elevation.h"

#include <QGraphicsEffect>
#include <QList>
#include <QMarginsF>
#include <QRectF>

class QPainter;

// Soft shadows under rounded boxes, drawn like the designs describe them: the box moved by the
// offset, grown by the spread, and blurred with a Gaussian of the blur radius.
namespace BoxShadows {
// Gaussian sigma for a designer's blur radius.
qreal sigmaFor(qreal blurRadius);
// How far the shadows reach beyond the box on each side.
QMarginsF extent(const QList<BoxShadow> &shadows);
void paint(QPainter &painter, const QRectF &box, qreal radius, const QList<BoxShadow> &shadows);
}  // namespace BoxShadows

// Draws box shadows around a widget, outside its own rectangle (into its parent's area), so the
// shadow never takes layout space.
class BoxShadowEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit BoxShadowEffect(QObject *parent = nullptr);
    void setShadows(const QList<BoxShadow> &shadows);
    QList<BoxShadow> shadows() const { return shadows_; }
    void setRadius(qreal radius);
    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    QList<BoxShadow> shadows_;
    qreal radius_ = 0;
};
