/*
 * The base of the window-wide task dialogs: a dimmed WindowOverlay holding one child box that
 * subclasses fill, kept centred and sized by placeBox on each resize. answer() sets answered_,
 * hides the dialog, schedules its deletion and emits finished, and the answered_ guard makes every
 * later answer do nothing. The destructor emits finished(0) only when nothing answered, so each
 * dialog reports exactly once.
 */
#include "features/tasks/task_window_dialog.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/task_palette.h"

#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

TaskWindowDialog::TaskWindowDialog(QWidget *window, int boxWidth, bool dismissible, qreal maxHeightFraction)
    : WindowOverlay(window, TaskPalette::dim()),
      box_(new QWidget(this)),
      boxWidth_(boxWidth),
      dismissible_(dismissible),
      maxHeightFraction_(maxHeightFraction) {}

TaskWindowDialog::~TaskWindowDialog() {
    // Nobody waits for ever on a dialog that went without an answer.
    if (!answered_) {
        answered_ = true;
        Q_EMIT finished(0);
    }
}

void TaskWindowDialog::showDialog() {
    present();
    placeBox();
}

void TaskWindowDialog::answer(int code) {
    if (answered_) return;
    answered_ = true;
    hide();
    deleteLater();
    Q_EMIT finished(code);
}

void TaskWindowDialog::placeBox() {
    // Leaves at least 16 pixels on each side: with a 400-pixel window and a box width of 480, the
    // box gets 368.
    const int w = qMin(boxWidth_, width() - 32);
    QLayout *l = box_->layout();
    // A layout whose height depends on width is asked for its height at the chosen width;
    // otherwise the box's size hint is used.
    const int wanted = l && l->hasHeightForWidth() ? l->totalHeightForWidth(w) : box_->sizeHint().height();
    // Caps the height to a fraction of the overlay: an 800-pixel overlay with 0.9 allows at most
    // 720.
    const int h = qMin(wanted, int(height() * maxHeightFraction_));
    box_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void TaskWindowDialog::resizeEvent(QResizeEvent *) {
    placeBox();
}

void TaskWindowDialog::mousePressEvent(QMouseEvent *event) {
    event->accept();
    // Presses on the overlay inside the box's rect are swallowed; only presses outside the box can
    // close the dialog.
    if (box_->geometry().contains(event->position().toPoint())) return;
    if (dismissible_) answer(0);
}

void TaskWindowDialog::keyPressEvent(QKeyEvent *event) {
    event->accept();
    if (event->key() == Qt::Key_Escape && dismissible_) answer(0);
}

void TaskWindowDialog::paintEvent(QPaintEvent *event) {
    WindowOverlay::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the 1-pixel border sharp and inside the box's rect.
    path.addRoundedRect(QRectF(box_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.setPen(QPen(AppColors::borderSubtle(this), 1));
    p.setBrush(AppColors::surface(this));
    p.drawPath(path);
}
