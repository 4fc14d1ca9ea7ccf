/*
 * Shows a modal yes/no question as an overlay on a window and reports the answer once. ask()
 * builds the dialog over the context's window and awaits `finished` through an OverlayAnswer. The
 * constructor lays out a centred box with a title, wrapped text, and cancel and confirm buttons.
 * Cancel, confirm, an outside click or Escape (both only when dismissible) all funnel into
 * answer(), and `answered_` lets only the first one emit. The destructor emits false if nothing
 * answered, so an awaiting ask() is always resumed. DialogButton paints its own filled, hover or
 * plain look from the danger-button palette.
 */
#include "features/home/widgets/confirm_dialog.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/widget_palette.h"
#include "design/widgets/styled_text.h"
#include "design/widgets/window_overlay.h"

#include <QAbstractButton>
#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

class DialogButton : public QAbstractButton {
public:
    DialogButton(const QString &text, bool red, bool filled, QWidget *parent)
        : QAbstractButton(parent), red_(red), filled_(filled) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setFont(AppFonts::ui(13, red ? AppFonts::kSemiBold : AppFonts::kMedium));
    }
    // The width is the text's advance plus 32 px of padding, and the height is fixed. For example,
    // 40 px of text gives 72×36.
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 32, 36}; }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto style = WidgetPalette::DangerButtonStyle::of(AppTheme::brightnessOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (filled_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(style.fill);
            painter.drawRoundedRect(QRectF(rect()), 10, 10);
        } else if (underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppColors::surfaceHover(this));
            painter.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        painter.setFont(font());
        // A filled button uses the on-fill colour. An unfilled red button uses the danger text
        // colour, and any other button uses the secondary text colour.
        painter.setPen(filled_ ? style.onFill : red_ ? style.text : AppColors::textSecondary(this));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool red_, filled_;
};

}  // namespace

QCoro::Task<bool> ConfirmDialog::ask(QPointer<QWidget> context, Options options) {
    // A context that is already deleted answers no without showing anything.
    if (!context) co_return false;
    auto *dialog = new ConfirmDialog(context->window(), std::move(options));
    dialog->closeWith(context);
    OverlayAnswer answer;
    // `finished` is relayed to the local OverlayAnswer so qCoro can await a single signal. That
    // includes the false sent from the destructor.
    connect(dialog, &ConfirmDialog::finished, &answer, &OverlayAnswer::answered);
    const bool yes = co_await qCoro(&answer, &OverlayAnswer::answered);
    co_return yes;
}

ConfirmDialog::ConfirmDialog(QWidget *window, Options options) : WindowOverlay(window), options_(std::move(options)) {
    setObjectName(QStringLiteral("ConfirmDialog"));
    box_ = new QWidget(this);
    auto *col = new QVBoxLayout(box_);
    col->setContentsMargins(24, 24, 24, 16);
    col->setSpacing(16);
    col->addWidget(new StyledText(options_.title, AppFonts::ui(options_.titleSize, AppFonts::kSemiBold),
                                  tokenOf(AppColors::textPrimary), box_));
    auto *text = new StyledText(options_.text, AppFonts::ui(13), tokenOf(AppColors::textSecondary), box_);
    text->setWrap(true);
    text->setLineHeight(1.5);
    col->addWidget(text);
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    row->addStretch(1);
    cancel_ = new DialogButton(options_.cancelText, false, false, box_);
    confirm_ = new DialogButton(options_.confirmText, true, options_.confirmFilled, box_);
    row->addWidget(cancel_);
    row->addWidget(confirm_);
    col->addLayout(row);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { answer(false); });
    connect(confirm_, &QAbstractButton::clicked, this, [this] { answer(true); });
    present();
}

ConfirmDialog::~ConfirmDialog() {
    // Nobody waits for ever on a dialog that went without an answer.
    if (!answered_) {
        answered_ = true;
        Q_EMIT finished(false);
    }
}

QList<ConfirmDialog *> ConfirmDialog::shownIn(QWidget *window) {
    QList<ConfirmDialog *> out;
    for (ConfirmDialog *d : window->findChildren<ConfirmDialog *>(Qt::FindDirectChildrenOnly)) {
        // Hidden dialogs are left out, and so are dialogs that answered but still wait for
        // deleteLater.
        if (d->isVisible() && !d->answered_) out << d;
    }
    return out;
}

void ConfirmDialog::answer(bool yes) {
    // Repeated clicks or Escape presses after the first answer do nothing.
    if (answered_) return;
    answered_ = true;
    hide();
    // Deletion is deferred, so emitting after it is still safe. When the destructor runs later,
    // `answered_` is set and it does not emit again.
    deleteLater();
    Q_EMIT finished(yes);
}

void ConfirmDialog::resizeEvent(QResizeEvent *) {
    // The box is at most 400 px wide and keeps 24 px free on each side. For example, a 300 px
    // window gives 252 px, while a 1000 px window gives 400 px centred at x=300.
    const int boxWidth = qMin(400, width() - 48);
    box_->setFixedWidth(boxWidth);
    const int boxHeight =
        box_->heightForWidth(boxWidth) > 0 ? box_->heightForWidth(boxWidth) : box_->sizeHint().height();
    box_->setGeometry((width() - boxWidth) / 2, (height() - boxHeight) / 2, boxWidth, boxHeight);
}

void ConfirmDialog::mousePressEvent(QMouseEvent *event) {
    // Every press is accepted so it never reaches widgets under the overlay, including presses
    // inside the box.
    event->accept();
    if (box_->geometry().contains(event->position().toPoint())) return;  // inside the box
    if (options_.dismissible) answer(false);
}

void ConfirmDialog::keyPressEvent(QKeyEvent *event) {
    // Every key is accepted. Only Escape on a dismissible dialog answers no.
    event->accept();
    if (event->key() == Qt::Key_Escape && options_.dismissible) answer(false);
}

void ConfirmDialog::paintEvent(QPaintEvent *event) {
    WindowOverlay::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The box's rounded surface is painted by the overlay itself, over whatever WindowOverlay
    // drew. The box's child widgets then paint on top.
    path.addRoundedRect(QRectF(box_->geometry()), 14, 14);
    painter.fillPath(path, AppColors::surface(this));
}
