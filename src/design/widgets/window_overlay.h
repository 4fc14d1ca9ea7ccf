#pragma once

#include "design/tokens/widget_palette.h"

#include <QWidget>

// A modal layer over the whole of a window: it follows the window's size, dims what lies below,
// and swallows taps and keys that miss its content, so nothing behind it reacts and nothing but its
// own controls closes it.
class WindowOverlay : public QWidget {
    Q_OBJECT
public:
    explicit WindowOverlay(QWidget *window, QColor dim = WidgetPalette::overlayDim());

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Shows the layer over the window and takes the keyboard focus.
    void present();

private:
    QColor dim_;
};
