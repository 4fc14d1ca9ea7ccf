#pragma once

// An arc that turns while shown, for loading states: a three-quarter arc by default, or any look
// an ArcSpinnerStyle gives (a ring over its track, a stroke of its own, a colour by brightness).

#include "design/theme/app_theme.h"
#include "design/tokens/spinner_style.h"

#include <QWidget>
#include <functional>

class QPainter;
class QVariantAnimation;

class ArcSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ArcSpinner(ArcSpinnerStyle style, QWidget *parent = nullptr);
    ArcSpinner(int size, ColorToken colour, ArcStroke stroke = {}, QWidget *parent = nullptr);
    bool isTurning() const;
    const ArcSpinnerStyle &style() const { return style_; }
    QSize sizeHint() const override { return {style_.size, style_.size}; }

    // A colour read for the widget's brightness at each paint.
    static ColorToken byBrightness(std::function<QColor(Brightness)> colour);
    // Draws the spinner `angle` degrees into its turn inside `box`; `context` gives the colours'
    // theme.
    static void paintFrame(QPainter &p, const QRectF &box, const ArcSpinnerStyle &style, const QWidget *context,
                           qreal angle);
    // Draws the ring look in `color` into `box`; buttons show their busy state this way.
    static void paintRing(QPainter &p, const QRectF &box, const QColor &color, qreal angle);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ArcSpinnerStyle style_;
    QVariantAnimation *anim_;
};
