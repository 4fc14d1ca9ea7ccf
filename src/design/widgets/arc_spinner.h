#pragma once

// A three-quarter arc that turns while shown, for loading states.

#include "design/widgets/color_token.h"

#include <QWidget>

class QVariantAnimation;

struct ArcStroke {
    qreal width = 2.5;
    qreal inset = 3;  // from the widget's edge to the middle of the stroke
    // A stroke that grows with the spinner: a tenth of its size, at least 2.
    static ArcStroke scaled(int size);
};

class ArcSpinner : public QWidget {
    Q_OBJECT
public:
    ArcSpinner(int size, ColorToken colour, ArcStroke stroke = {}, QWidget *parent = nullptr);
    bool isTurning() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ColorToken colour_;
    ArcStroke stroke_;
    QVariantAnimation *anim_;
};
