#include "design/widgets/modal_card.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/settings_palette.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

class DimTapHold : public QObject {
public:
    explicit DimTapHold(BaseDialog *dialog) : QObject(dialog), dialog_(dialog) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != dialog_) return false;
        const QEvent::Type t = event->type();
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (dialog_->boxGeometry().contains(mouse->position().toPoint())) return false;
        event->accept();
        return true;
    }

private:
    BaseDialog *dialog_;
};

}  // namespace

void holdDimTaps(BaseDialog *dialog) {
    if (dialog) dialog->installEventFilter(new DimTapHold(dialog));
}

ModalCard::ModalCard(QWidget *window, const QString &title, int contentWidth, const QString &titleGlyph)
    : WindowOverlay(window, SettingsPalette::dimLayer()), contentWidth_(contentWidth) {
    hide();
    card_ = new QWidget(this);
    auto *col = new QVBoxLayout(card_);
    col->setContentsMargins(kPadding, kPadding - 2, kPadding, kPadding - 6);
    col->setSpacing(16);
    auto *head = new QHBoxLayout();
    head->setSpacing(8);
    if (!titleGlyph.isEmpty())
        head->addWidget(new IconView(titleGlyph, 22, fixedColor(AppColors::brandBlue()), card_), 0, Qt::AlignVCenter);
    title_ = new StyledText(title, AppFonts::ui(18, AppFonts::kSemiBold), tokenOf(AppColors::textPrimary), card_);
    head->addWidget(title_, 1);
    col->addLayout(head);
    body_ = new QVBoxLayout();
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(12);
    col->addLayout(body_, 1);
    buttons_ = new QHBoxLayout();
    buttons_->setSpacing(8);
    buttons_->addStretch(1);
    col->addLayout(buttons_);
}

void ModalCard::open() {
    present();
    relayout();
}

void ModalCard::close() {
    if (closed_) return;
    closed_ = true;
    hide();
    deleteLater();
    Q_EMIT closed();
}

QString ModalCard::title() const {
    return title_->text();
}

void ModalCard::setTitle(const QString &title) {
    title_->setText(title);
}

void ModalCard::relayout() {
    const int w = qMin(contentWidth_ + 2 * kPadding, width() - 2 * kMargin);
    card_->setFixedWidth(qMax(0, w));
    const int wanted = card_->hasHeightForWidth() ? card_->heightForWidth(w) : card_->sizeHint().height();
    const int h = qMin(wanted, height() - 2 * kMargin);
    card_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    update();
}

void ModalCard::resizeEvent(QResizeEvent *) {
    relayout();
}

void ModalCard::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (!card_->geometry().contains(event->position().toPoint())) close();
}

void ModalCard::keyPressEvent(QKeyEvent *event) {
    event->accept();
    if (event->key() == Qt::Key_Escape) close();
}

void ModalCard::paintEvent(QPaintEvent *event) {
    WindowOverlay::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(card_->geometry()), kRadius, kRadius);
    p.fillPath(path, SettingsPalette::modalFill(AppTheme::brightnessOf(this)));
}
