/*
 * A fixed-size spinner widget that turns only between being shown and hidden; isTurning reports
 * whether its animation runs.
 */
#pragma once

#include <QWidget>

class QVariantAnimation;

// A turning arc in the accent colour.
class UpdateSpinner : public QWidget {
    Q_OBJECT
public:
    explicit UpdateSpinner(int size, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }
    bool isTurning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int size_;
    // The arc's start in degrees, 0 to 360, set by the animation.
    qreal angle_ = 0;
    QVariantAnimation *turn_;
};
