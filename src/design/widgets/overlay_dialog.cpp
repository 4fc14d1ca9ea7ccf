#include "design/widgets/overlay_dialog.h"

#include "design/widgets/box_shadow.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

OverlayDialog::OverlayDialog(QWidget *window, Frame frame)
    : QWidget(window), frame_(std::move(frame)), box_(new QWidget(this)) {
    setAttribute(Qt::WA_NoMousePropagation);
    if (!window) return;
    window->installEventFilter(this);
    setGeometry(window->rect());
}

OverlayDialog::~OverlayDialog() {
    // Nobody waits for ever on a dialog that went without an answer.
    if (!answered_) {
        answered_ = true;
        Q_EMIT answered(frame_.none);
    }
}

void OverlayDialog::closeWith(QObject *owner) {
    if (!owner) return;
    connect(owner, &QObject::destroyed, this, [this] {
        // What had the keys may be going with the owner: they stay where Qt puts them.
        ownerGone_ = true;
        dismiss();
    });
}

void OverlayDialog::open() {
    pressedOnDim_ = false;
    setGeometry(parentWidget()->rect());
    show();
    raise();
    takeFocus();
    relayout();
}

void OverlayDialog::takeFocus() {
    QWidget *focus = window()->focusWidget();
    if (focus != this && !isAncestorOf(focus)) focusBefore_ = focus;
    setFocus();
}

void OverlayDialog::giveFocusBack() {
    QWidget *focus = window()->focusWidget();
    if (ownerGone_ || (focus != this && !isAncestorOf(focus))) return;
    QWidget *back = focusBefore_;
    if (back && (back == this || isAncestorOf(back) || !back->isVisible() || !back->isEnabled())) back = nullptr;
    // Another dialog still over the window keeps the keys, whatever had them before this one.
    OverlayDialog *top = nullptr;
    const QList<OverlayDialog *> dialogs = window()->findChildren<OverlayDialog *>(Qt::FindDirectChildrenOnly);
    for (auto it = dialogs.crbegin(); it != dialogs.crend() && !top; ++it) {
        if (*it != this && (*it)->isVisible() && !(*it)->isAnswered() && (*it)->frame().takesKeys) top = *it;
    }
    if (top && !(back && (back == top || top->isAncestorOf(back)))) back = top;
    if (back) back->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<int> OverlayDialog::awaitAnswer(QPointer<QWidget> context, OverlayDialog *dialog) {
    const int none = dialog ? dialog->frame().none : 0;
    const int code = co_await awaitAnswer(context, dialog, &OverlayDialog::answered, none);
    co_return code;
}

OverlayDialog *OverlayDialog::openPage(QWidget *owner, const QString &name, const PageMaker &make, ColorToken dim) {
    if (!owner || !make) return nullptr;
    Frame f;
    f.dim = std::move(dim);
    f.placement = Placement::fill;
    f.dimTap = DimTap::holds;
    f.escapeCloses = false;
    auto *layer = new OverlayDialog(owner->window(), f);
    layer->setObjectName(name);
    layer->closeWith(owner);
    QPointer<OverlayDialog> self(layer);
    QWidget *page = make(layer->box(), [self] {
        // The layer is deleted later: the close may come from inside one of the page's own slots.
        if (self) self->answer(self->frame().none);
    });
    if (!page) {
        delete layer;
        return nullptr;
    }
    layer->setContent(page);
    layer->open();
    return layer;
}

void OverlayDialog::setContent(QWidget *content) {
    auto *fill = new QVBoxLayout(box_);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSpacing(0);
    fill->addWidget(content);
}

bool OverlayDialog::answer(int code) {
    if (answered_) return false;
    answered_ = true;
    giveFocusBack();
    hide();
    deleteLater();
    Q_EMIT answered(code);
    return true;
}

void OverlayDialog::dismiss() {
    answer(frame_.none);
}

int OverlayDialog::boxHeightFor(int width, int) {
    if (frame_.height > 0) return frame_.height;
    QLayout *layout = box_->layout();
    return layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : box_->sizeHint().height();
}

void OverlayDialog::relayout() {
    if (frame_.placement == Placement::fill) {
        box_->setGeometry(rect());
        update();
        return;
    }
    const int widest = frame_.width > 0 ? frame_.width : box_->sizeHint().width();
    const int w = qMax(0, qMin(widest, width() - 2 * frame_.sideMargin));
    if (frame_.fixedWidth) box_->setFixedWidth(w);
    int room = frame_.maxHeight;
    if (frame_.verticalMargin >= 0) room = qMin(room, height() - 2 * frame_.verticalMargin);
    if (frame_.maxHeightFraction > 0) room = qMin(room, int(height() * frame_.maxHeightFraction));
    room = qMax(0, room);
    const int h = qMax(0, qMin(boxHeightFor(w, room), room));
    const int top = frame_.placement == Placement::bottomSheet ? height() - h : (height() - h) / 2;
    box_->setGeometry((width() - w) / 2, top, w, h);
    update();
}

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void OverlayDialog::resizeEvent(QResizeEvent *) {
    relayout();
}

void OverlayDialog::mousePressEvent(QMouseEvent *event) {
    event->accept();
    pressedOnDim_ = event->button() == Qt::LeftButton && !box_->geometry().contains(event->position().toPoint());
    if (box_->geometry().contains(event->position().toPoint())) return;
    if (frame_.dimTap == DimTap::closes) dismiss();
}

void OverlayDialog::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    const bool tap =
        pressedOnDim_ && event->button() == Qt::LeftButton && rect().contains(at) && !box_->geometry().contains(at);
    pressedOnDim_ = false;
    event->accept();
    if (tap && frame_.dimTap == DimTap::closesOnRelease) dismiss();
}

void OverlayDialog::mouseDoubleClickEvent(QMouseEvent *event) {
    // Qt sends the second press of a double click here instead of as a press; a press on the dim
    // counts only as one of its own (the first half of the click landed before the dialog showed).
    event->accept();
    pressedOnDim_ = false;
}

void OverlayDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && frame_.escapeCloses && !answered_) {
        event->accept();
        cancel();
        return;
    }
    if (!frame_.takesKeys) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool OverlayDialog::focusNextPrevChild(bool next) {
    // The dialog's controls in the window's Tab order; from the last the focus goes round to the
    // first, never onto the page under the dim.
    if (!isVisible()) return QWidget::focusNextPrevChild(next);  // going: the keys move out
    QList<QWidget *> stops;
    for (QWidget *w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) stops << w;
    }
    if (stops.isEmpty()) return true;
    QWidget *current = QApplication::focusWidget();
    qsizetype at = stops.indexOf(current);
    if (at < 0 && current && isAncestorOf(current)) {
        // A view of the dialog that takes no Tab stop of its own (a clicked field's frame): the
        // focus goes on from where it lies in the chain.
        for (QWidget *w = current->nextInFocusChain(); w != current; w = w->nextInFocusChain()) {
            if (const qsizetype i = stops.indexOf(w); i >= 0) {
                at = next ? i - 1 : i;
                break;
            }
        }
    }
    const qsizetype n = stops.size();
    const qsizetype target = at < 0 ? (next ? 0 : n - 1) : ((next ? at + 1 : at - 1) % n + n) % n;
    stops[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

OverlayDialog *OverlayDialog::modalIn(QWidget *window) {
    if (!window) return nullptr;
    const QList<OverlayDialog *> dialogs = window->findChildren<OverlayDialog *>(Qt::FindDirectChildrenOnly);
    // Raised last is drawn on top.
    for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it) {
        OverlayDialog *d = *it;
        if (d->isVisible() && !d->isAnswered() && d->frame().takesKeys) return d;
    }
    return nullptr;
}

void OverlayDialog::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (frame_.dim) p.fillRect(rect(), frame_.dim(this));
    if (!frame_.boxFill || frame_.placement == Placement::fill) return;
    p.setRenderHint(QPainter::Antialiasing);
    const qreal inset = frame_.borderWidth / 2;
    const QRectF box = QRectF(box_->geometry()).adjusted(inset, inset, -inset, -inset);
    if (frame_.shadow) BoxShadows::paint(p, box, frame_.radius, frame_.shadow(this));
    QPainterPath path;
    path.addRoundedRect(box, frame_.radius, frame_.radius);
    p.fillPath(path, frame_.boxFill(this));
    if (frame_.borderWidth > 0 && frame_.boxBorder) {
        p.setPen(QPen(frame_.boxBorder(this), frame_.borderWidth));
        p.drawPath(path);
    }
}
