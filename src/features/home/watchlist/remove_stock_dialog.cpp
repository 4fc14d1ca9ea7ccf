#include "features/home/watchlist/remove_stock_dialog.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/watchlist_palette.h"
#include "design/widgets/styled_text.h"

#include <QAbstractButton>
#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kTrashGlyph = 58534;

class DialogButton : public QAbstractButton {
public:
    DialogButton(const QString &text, bool danger, QWidget *parent) : QAbstractButton(parent), danger_(danger) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setFont(AppFonts::ui(14, danger ? AppFonts::kSemiBold : AppFonts::kMedium));
    }
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 32, 36}; }

protected:
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::surfaceHover(this));
            p.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        p.setFont(font());
        p.setPen(danger_ ? WatchlistPalette::dialogOf(this).danger : AppColors::textSecondary(this));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool danger_;
};

}  // namespace

QCoro::Task<bool> RemoveStockDialog::ask(QPointer<QWidget> context, QString code, QString name) {
    if (!context) co_return false;
    auto *dialog = new RemoveStockDialog(context->window(), code, name);
    dialog->closeWith(context);  // the watchlist (and the shell) going answers no
    // The wake-up is queued: awaited on an object of this call, it still comes after the dialog
    // was deleted.
    OverlayAnswer answer;
    connect(dialog, &RemoveStockDialog::finished, &answer, &OverlayAnswer::answered);
    const bool yes = co_await qCoro(&answer, &OverlayAnswer::answered);
    co_return yes;
}

QString RemoveStockDialog::textFor(const QString &code, const QString &name) {
    return QStringLiteral("确认删除 %1（%2）吗？").arg(name, code);
}

RemoveStockDialog::RemoveStockDialog(QWidget *window, const QString &code, const QString &name)
    : WindowOverlay(window, WatchlistPalette::DialogStyle::of(Brightness::light).dim), text_(textFor(code, name)) {
    setObjectName(QStringLiteral("RemoveStockDialog"));
    box_ = new QWidget(this);
    auto *col = new QVBoxLayout(box_);
    col->setContentsMargins(24, 22, 24, 16);
    col->setSpacing(16);
    auto *head = new QHBoxLayout();
    head->setSpacing(8);
    head->addWidget(new IconView(
        AppIcons::glyph(kTrashGlyph, true), 22, [](const QWidget *w) { return WatchlistPalette::dialogOf(w).danger; },
        box_));
    head->addWidget(new StyledText(QStringLiteral("删除自选"), AppFonts::ui(18, AppFonts::kSemiBold),
                                   tokenOf(AppColors::textPrimary), box_),
                    1);
    col->addLayout(head);
    auto *label = new StyledText(text_, AppFonts::ui(14), tokenOf(AppColors::textSecondary), box_);
    label->setWrap(true);
    label->setLineHeight(1.5);
    col->addWidget(label);
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    row->addStretch(1);
    cancel_ = new DialogButton(QStringLiteral("取消"), false, box_);
    confirm_ = new DialogButton(QStringLiteral("删除"), true, box_);
    row->addWidget(cancel_);
    row->addWidget(confirm_);
    col->addLayout(row);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { answer(false); });
    connect(confirm_, &QAbstractButton::clicked, this, [this] { answer(true); });
    present();
}

RemoveStockDialog::~RemoveStockDialog() {
    if (!answered_) {
        answered_ = true;
        Q_EMIT finished(false);
    }
}

QList<RemoveStockDialog *> RemoveStockDialog::shownIn(QWidget *window) {
    QList<RemoveStockDialog *> out;
    for (RemoveStockDialog *d : window->findChildren<RemoveStockDialog *>(Qt::FindDirectChildrenOnly)) {
        if (d->isVisible() && !d->answered_) out << d;
    }
    return out;
}

void RemoveStockDialog::answer(bool yes) {
    if (answered_) return;
    answered_ = true;
    hide();
    deleteLater();
    Q_EMIT finished(yes);
}

void RemoveStockDialog::resizeEvent(QResizeEvent *) {
    const int w = qMin(400, width() - 48);
    box_->setFixedWidth(w);
    const int h = box_->heightForWidth(w) > 0 ? box_->heightForWidth(w) : box_->sizeHint().height();
    box_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void RemoveStockDialog::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (!box_->geometry().contains(event->position().toPoint())) answer(false);
}

void RemoveStockDialog::keyPressEvent(QKeyEvent *event) {
    event->accept();
    if (event->key() == Qt::Key_Escape) answer(false);
}

void RemoveStockDialog::paintEvent(QPaintEvent *event) {
    WindowOverlay::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(box_->geometry()), 14, 14);
    p.fillPath(path, WatchlistPalette::dialogOf(this).boxFill);
}
