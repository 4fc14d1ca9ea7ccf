#include "features/scenario/credit_gate_dialog.h"

#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/scenario_palette.h"
#include "design/widgets/styled_text.h"
#include "utils/dialog_answer.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

enum class Look { plain, outlined, filled };

class GateButton : public QAbstractButton {
public:
    GateButton(const QString &text, Look look, QWidget *parent) : QAbstractButton(parent), look_(look) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setFont(AppFonts::ui(14, AppFonts::kMedium));
    }
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 36, 38}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const ScenarioPalette::DialogStyle s = ScenarioPalette::dialogOf(this);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool hover = underMouse();
        QColor text = s.plainText;
        switch (look_) {
            case Look::plain:
                p.setPen(Qt::NoPen);
                if (hover)
                    p.setBrush(s.plainHoverFill);
                else
                    p.setBrush(Qt::NoBrush);
                text = s.plainText;
                break;
            case Look::outlined:
                p.setPen(QPen(s.outlineBorder, 1));
                if (hover)
                    p.setBrush(s.outlineHoverFill);
                else
                    p.setBrush(Qt::NoBrush);
                text = s.outlineText;
                break;
            case Look::filled:
                p.setPen(Qt::NoPen);
                p.setBrush(hover ? s.filledHoverFill : s.filledFill);
                text = s.filledText;
                break;
        }
        p.drawRoundedRect(box, 10, 10);
        p.setFont(font());
        p.setPen(text);
        p.drawText(rect(), Qt::AlignCenter, this->text());
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    Look look_;
};

struct Spec {
    QString label;
    Look look;
    CreditChoice choice;
};

}  // namespace

QCoro::Task<CreditChoice> CreditGateDialog::ask(QPointer<QWidget> context, Kind kind, QString text) {
    if (!context) co_return CreditChoice::dismissed;
    auto *dialog = new CreditGateDialog(context->window(), kind, text);
    dialog->closeWith(context);
    const CreditChoice choice =
        co_await awaitDialogAnswer(dialog, &CreditGateDialog::finished, CreditChoice::dismissed);
    co_return choice;
}

CreditGateDialog::CreditGateDialog(QWidget *window, Kind kind, const QString &text)
    : WindowOverlay(window, ScenarioPalette::dialogOf(window).dim), kind_(kind), text_(text) {
    setObjectName(QStringLiteral("CreditGateDialog"));
    box_ = new QWidget(this);
    auto *col = new QVBoxLayout(box_);
    col->setContentsMargins(24, 22, 24, 18);
    col->setSpacing(14);

    auto *head = new QHBoxLayout();
    head->setSpacing(8);
    const bool low = kind == Kind::lowCredit;
    const ColorToken iconColour = [low](const QWidget *w) {
        const ScenarioPalette::DialogStyle s = ScenarioPalette::dialogOf(w);
        return low ? s.warningIcon : s.errorIcon;
    };
    head->addWidget(
        new IconView(AppIcons::named(low ? AppIcons::kWarning : AppIcons::kErrorSign), 24, iconColour, box_));
    head->addWidget(new StyledText(
                        title(), AppFonts::ui(18, AppFonts::kSemiBold),
                        [](const QWidget *w) { return ScenarioPalette::dialogOf(w).title; }, box_),
                    1);
    col->addLayout(head);

    auto *body = new StyledText(
        text_, AppFonts::ui(14), [](const QWidget *w) { return ScenarioPalette::dialogOf(w).text; }, box_);
    body->setWrap(true);
    body->setLineHeight(1.6);
    col->addWidget(body);
    col->addSpacing(4);

    const QList<Spec> specs = low ? QList<Spec>{{QStringLiteral("取消"), Look::plain, CreditChoice::dismissed},
                                                {QStringLiteral("去充值"), Look::outlined, CreditChoice::recharge},
                                                {QStringLiteral("继续"), Look::filled, CreditChoice::proceed}}
                                  : QList<Spec>{{QStringLiteral("我知道了"), Look::plain, CreditChoice::dismissed},
                                                {QStringLiteral("去充值"), Look::filled, CreditChoice::recharge}};
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    row->addStretch(1);
    for (const Spec &spec : specs) {
        auto *b = new GateButton(spec.label, spec.look, box_);
        const CreditChoice choice = spec.choice;
        connect(b, &QAbstractButton::clicked, this, [this, choice] { answer(choice); });
        row->addWidget(b);
        buttons_ << b;
    }
    col->addLayout(row);
    present();
}

CreditGateDialog::~CreditGateDialog() {
    // Nobody waits for ever on a dialog that went without an answer.
    if (!answered_) {
        answered_ = true;
        Q_EMIT finished(CreditChoice::dismissed);
    }
}

QString CreditGateDialog::title() const {
    return kind_ == Kind::lowCredit ? QStringLiteral("积分余额不足") : QStringLiteral("积分不足");
}

QAbstractButton *CreditGateDialog::button(const QString &label) const {
    for (QAbstractButton *b : buttons_) {
        if (b->text() == label) return b;
    }
    return nullptr;
}

QList<CreditGateDialog *> CreditGateDialog::shownIn(QWidget *window) {
    QList<CreditGateDialog *> out;
    for (CreditGateDialog *d : window->findChildren<CreditGateDialog *>(Qt::FindDirectChildrenOnly)) {
        if (d->isVisible() && !d->answered_) out << d;
    }
    return out;
}

void CreditGateDialog::answer(CreditChoice choice) {
    if (answered_) return;
    answered_ = true;
    hide();
    deleteLater();
    Q_EMIT finished(choice);
}

void CreditGateDialog::resizeEvent(QResizeEvent *) {
    const int w = qMin(420, width() - 48);
    box_->setFixedWidth(w);
    const int h = box_->heightForWidth(w) > 0 ? box_->heightForWidth(w) : box_->sizeHint().height();
    box_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void CreditGateDialog::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (!box_->geometry().contains(event->position().toPoint())) answer(CreditChoice::dismissed);
}

void CreditGateDialog::keyPressEvent(QKeyEvent *event) {
    event->accept();
    if (event->key() == Qt::Key_Escape) answer(CreditChoice::dismissed);
}

void CreditGateDialog::paintEvent(QPaintEvent *event) {
    WindowOverlay::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ScenarioPalette::DialogStyle s = ScenarioPalette::dialogOf(this);
    QPainterPath path;
    path.addRoundedRect(QRectF(box_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    p.fillPath(path, s.boxFill);
    p.setPen(QPen(s.boxBorder, 1));
    p.drawPath(path);
}
