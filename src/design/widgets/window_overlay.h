#pragma once

#include <QWidget>

// What a caller awaits of a layer: the layer's own answer, passed on by a direct connection. It
// lives with the awaiting call, not with the layer, so the (queued) wake-up still arrives when the
// layer is already deleted.
class OverlayAnswer : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void answered(bool yes);
};

// A modal layer over the whole of a window: it follows the window's size, dims what lies below,
// and swallows taps and keys that miss its content, so nothing behind it reacts and nothing but its
// own controls closes it.
class WindowOverlay : public QWidget {
    Q_OBJECT
public:
    explicit WindowOverlay(QWidget *window, QColor dim = QColor(0, 0, 0, 138));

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
