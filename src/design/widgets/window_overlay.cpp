/*
 * Builds a full-window dimming layer on OverlayDialog with its box hidden; presses and keys are
 * accepted, so none reach the window below.
 */
#include "design/widgets/window_overlay.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

OverlayDialog::Frame windowOverlayFrame(QColor dim) {
    OverlayDialog::Frame f;
    f.dim = fixedColor(dim);
    f.placement = OverlayDialog::Placement::fill;
    return f;
}

}  // namespace

WindowOverlay::WindowOverlay(QWidget *window, QColor dim) : OverlayDialog(window, windowOverlayFrame(dim)) {
    box()->hide();
}

void WindowOverlay::ownerGone() {
    answer(frame().none);
}

void WindowOverlay::mousePressEvent(QMouseEvent *event) {
    event->accept();
}

void WindowOverlay::keyPressEvent(QKeyEvent *event) {
    event->accept();
}

// Empty on purpose: subclasses place their own contents.
void WindowOverlay::resizeEvent(QResizeEvent *) {}
