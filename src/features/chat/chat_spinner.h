#pragma once

#include "design/theme/app_theme.h"

#include <QWidget>
#include <functional>

class QVariantAnimation;

// A small circular progress arc; it turns only while shown.
class ChatSpinner : public QWidget {
    Q_OBJECT
public:
    using ColorFor = std::function<QColor(Brightness)>;
    // A stroke of 0 takes one eighth of the size (at least 1.5).
    ChatSpinner(int size, ColorFor color, QWidget *parent = nullptr, qreal stroke = 0);
    bool isTurning() const;
    QSize sizeHint() const override { return QSize(size_, size_); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int size_;
    ColorFor color_;
    qreal stroke_;
    QVariantAnimation *turn_;
};
