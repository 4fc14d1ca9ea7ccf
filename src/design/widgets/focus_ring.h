#pragma once

// The look of a control that has the keyboard focus (ControlPalette::FocusRingStyle). A control
// shows it while it holds the focus that the keyboard or the app gave it (Tab, a dialog's first
// control, the window coming back to it); focus taken by a click shows nothing, the pointer being
// there, until a key is pressed on the control. The control installs the watch once and paints
// the ring last in its paint event.

#include <QObject>
#include <QRectF>

class QPainter;
class QWidget;

class FocusRing : public QObject {
    Q_OBJECT
public:
    // Watches `control`'s focus; repaints it as the ring comes and goes.
    static void install(QWidget *control);
    static bool shows(const QWidget *control);

    // The ring along the inside of `box` with its inner line, for a box that fills its control.
    static void paint(QPainter &p, const QRectF &box, qreal radius, const QWidget *control);
    // The ring alone, around `box` at the style's gap, for a control with room around its box.
    static void paintAround(QPainter &p, const QRectF &box, qreal radius, const QWidget *control);
    // What paintAround() needs on every side of the box.
    static qreal outset();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusRing(QWidget *control);
    void setVisible(bool visible);
    void repaint();

    QWidget *control_;
    bool visible_ = false;
};
