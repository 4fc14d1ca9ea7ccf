#include "design/widgets/window_overlay.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

WindowOverlay::WindowOverlay(QWidget *window, QColor dim) : QWidget(window), dim_(dim) {
    setAttribute(Qt::WA_NoMousePropagation);
    window->installEventFilter(this);
    setGeometry(window->rect());
}

void WindowOverlay::present() {
    setGeometry(parentWidget()->rect());
    show();
    raise();
    setFocus();
}

void WindowOverlay::closeWith(QObject *owner) {
    if (owner) connect(owner, &QObject::destroyed, this, &WindowOverlay::ownerGone);
}

void WindowOverlay::ownerGone() {
    hide();
    deleteLater();
}

bool WindowOverlay::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void WindowOverlay::mousePressEvent(QMouseEvent *event) {
    event->accept();
}

void WindowOverlay::keyPressEvent(QKeyEvent *event) {
    event->accept();
}

void WindowOverlay::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), dim_);
}
