#include "update/update_dialog_frame.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/update_palette.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

UpdateDialogFrame::UpdateDialogFrame(QWidget *window, int boxWidth, bool dismissible)
    : WindowOverlay(window, UpdatePalette::dialogOf(window).dim),
      box_(new QWidget(this)),
      boxWidth_(boxWidth),
      dismissible_(dismissible) {}

int UpdateDialogFrame::boxHeightFor(int availableHeight) {
    QLayout *layout = box_->layout();
    int h = box_->sizeHint().height();
    if (layout && layout->hasHeightForWidth()) h = layout->totalHeightForWidth(box_->width());
    return qMin(h, availableHeight);
}

void UpdateDialogFrame::relayout() {
    const int w = qMin(boxWidth_, width() - 2 * kMargin);
    box_->setFixedWidth(qMax(w, 0));
    const int h = boxHeightFor(height() - 2 * kMargin);
    box_->setGeometry((width() - box_->width()) / 2, (height() - h) / 2, box_->width(), h);
}

void UpdateDialogFrame::resizeEvent(QResizeEvent *) {
    relayout();
}

void UpdateDialogFrame::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (box_->geometry().contains(event->position().toPoint())) return;
    if (dismissible_) dismissed();
}

void UpdateDialogFrame::paintEvent(QPaintEvent *event) {
    WindowOverlay::paintEvent(event);
    const auto style = UpdatePalette::dialogOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(box_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.fillPath(path, style.boxFill);
    p.setPen(QPen(style.boxBorder, 1));
    p.drawPath(path);
}

UpdateTextButton::UpdateTextButton(const QString &text, bool accent, QWidget *parent)
    : QAbstractButton(parent), accent_(accent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFont(AppFonts::ui(14, AppFonts::kMedium));
}

QSize UpdateTextButton::sizeHint() const {
    return {QFontMetrics(font()).horizontalAdvance(text()) + 32, 38};
}

void UpdateTextButton::enterEvent(QEnterEvent *) {
    update();
}
void UpdateTextButton::leaveEvent(QEvent *) {
    update();
}

void UpdateTextButton::paintEvent(QPaintEvent *) {
    const auto style = UpdatePalette::dialogOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(style.quietHoverFill);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    QColor color = accent_ ? style.link : style.quietText;
    if (!isEnabled()) color.setAlphaF(color.alphaF() * 0.45);
    p.setFont(font());
    p.setPen(color);
    p.drawText(rect(), Qt::AlignCenter, text());
}

UpdateFilledButton::UpdateFilledButton(const QString &text, QWidget *parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFont(AppFonts::ui(14, AppFonts::kSemiBold));
}

QSize UpdateFilledButton::sizeHint() const {
    return {QFontMetrics(font()).horizontalAdvance(text()) + 40, 38};
}

void UpdateFilledButton::paintEvent(QPaintEvent *) {
    const auto style = UpdatePalette::dialogOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? style.accent : style.accentDisabled);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    p.setFont(font());
    p.setPen(isEnabled() ? style.onAccent : style.onAccentDisabled);
    p.drawText(rect(), Qt::AlignCenter, text());
}

UpdateSpinner::UpdateSpinner(int size, QWidget *parent)
    : QWidget(parent), size_(size), turn_(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(900);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        angle_ = v.toReal();
        update();
    });
}

void UpdateSpinner::showEvent(QShowEvent *) {
    turn_->start();
}
void UpdateSpinner::hideEvent(QHideEvent *) {
    turn_->stop();
}

void UpdateSpinner::paintEvent(QPaintEvent *) {
    const auto style = UpdatePalette::dialogOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = qMax(2.0, size_ / 9.0);
    const QRectF r = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    p.setPen(QPen(style.track, pen));
    p.drawEllipse(r);
    p.setPen(QPen(style.accent, pen, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(r, int(-angle_ * 16), 100 * 16);
}
