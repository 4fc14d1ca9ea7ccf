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

    // The layer belongs to `owner` (the view that opened it): when the owner goes, the layer goes
    // too, so nothing of a closed screen stays over the next one.
    void closeWith(QObject *owner);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Shows the layer over the window and takes the keyboard focus.
    void present();
    // The owner went: hides and deletes the layer. Dialogs that answer someone answer first.
    virtual void ownerGone();

private:
    QColor dim_;
};
