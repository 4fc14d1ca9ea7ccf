/*
 * Implements the yes/no dialog layer and its row buttons. answer is the only way out and runs
 * once, guarded by answered_: buttons wired by answerWith, a tap outside or Escape when
 * dismissible, and the owner going all end there, while destruction emits false itself.
 * awaitAnswer lets a coroutine wait on finished, defaulting to false.
 */
#include "design/widgets/yes_no_overlay.h"

#include "design/tokens/app_colors.h"
#include "utils/dialog_answer.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

YesNoButton::YesNoButton(const QString &label, const QFont &font, ColorToken text, ColorToken fill, QWidget *parent)
    : QAbstractButton(parent), text_(std::move(text)), fill_(std::move(fill)) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFont(font);
}

QSize YesNoButton::sizeHint() const {
    // Text width plus 16 px each side, 36 px high: 40 px of text gives 72×36.
    return {QFontMetrics(font()).horizontalAdvance(text()) + 32, 36};
}

void YesNoButton::enterEvent(QEnterEvent *) {
    update();
}

void YesNoButton::leaveEvent(QEvent *) {
    update();
}

void YesNoButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A given fill always paints; without one, the hover fill shows only under the mouse, which is
    // why enter and leave repaint.
    if (fill_ || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill_ ? fill_(this) : AppColors::surfaceHover(this));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    p.setFont(font());
    p.setPen(text_(this));
    p.drawText(rect(), Qt::AlignCenter, text());
}

YesNoOverlay::YesNoOverlay(QWidget *window, QColor dim, ColorToken boxFill, bool dismissible)
    : WindowOverlay(window, dim), box_(new QWidget(this)), boxFill_(std::move(boxFill)), dismissible_(dismissible) {}

YesNoOverlay::~YesNoOverlay() {
    // Nobody waits for ever on a dialog that went without an answer.
    if (!answered_) {
        answered_ = true;
        // Emits directly instead of calling answer, which would hide and schedule deletion of an
        // object already being destroyed.
        Q_EMIT finished(false);
    }
}

QCoro::Task<bool> YesNoOverlay::awaitAnswer(QPointer<QWidget> context, YesNoOverlay *dialog) {
    dialog->closeWith(context);
    const bool yes = co_await awaitDialogAnswer(dialog, &YesNoOverlay::finished, false);
    co_return yes;
}

void YesNoOverlay::answerWith(QAbstractButton *no, QAbstractButton *yes) {
    connect(no, &QAbstractButton::clicked, this, [this] { answer(false); });
    connect(yes, &QAbstractButton::clicked, this, [this] { answer(true); });
}

void YesNoOverlay::answer(bool yes) {
    if (answered_) return;
    answered_ = true;
    // Hides and schedules deletion before emitting; answered_ already blocks any later answer, the
    // destructor's included.
    hide();
    deleteLater();
    Q_EMIT finished(yes);
}

void YesNoOverlay::resizeEvent(QResizeEvent *) {
    // At most 400 wide with 24 px each side: a 300 px window gives 252.
    const int w = qMin(400, width() - 48);
    box_->setFixedWidth(w);
    const int h = box_->heightForWidth(w) > 0 ? box_->heightForWidth(w) : box_->sizeHint().height();
    box_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void YesNoOverlay::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (box_->geometry().contains(event->position().toPoint())) return;  // inside the box
    if (dismissible_) answer(false);
}

void YesNoOverlay::keyPressEvent(QKeyEvent *event) {
    event->accept();
    if (event->key() == Qt::Key_Escape && dismissible_) answer(false);
}

void YesNoOverlay::paintEvent(QPaintEvent *event) {
    WindowOverlay::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(box_->geometry()), 14, 14);
    p.fillPath(path, boxFill_(this));
}
