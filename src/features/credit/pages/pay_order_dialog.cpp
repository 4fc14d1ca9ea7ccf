#include "features/credit/pages/pay_order_dialog.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/app_button.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/box_shadow.h"
#include "design/widgets/styled_text.h"
#include "features/credit/credit_icons.h"
#include "features/credit/pages/credit_widgets.h"
#include "features/credit/pages/order_widgets.h"
#include "features/credit/recharge_rules.h"
#include "utils/dialog_answer.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

PayOrderDialog::PayOrderDialog(QWidget *window, const RechargeOrder &order,
                               std::function<void(const RechargeOrder &)> openAlipay)
    : WindowOverlay(window, CreditPalette::transparent()), order_(order), openAlipay_(std::move(openAlipay)) {
    setObjectName(QStringLiteral("PayOrderDialog"));
    box_ = new QWidget(this);
    auto *col = new QVBoxLayout(box_);
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(12);

    auto *header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(
        new IconView(CreditIcons::glyph(CreditIcons::kPayment), 20, fixedColor(CreditPalette::brand()), box_));
    header->addWidget(
        creditText(QStringLiteral("订单支付"), 16, AppFonts::kSemiBold, tokenOf(AppColors::textPrimary), box_));
    header->addStretch(1);
    auto *close = new IconButton(CreditIcons::glyph(CreditIcons::kClose), 20, tokenOf(AppColors::textTertiary), box_);
    close->setObjectName(QStringLiteral("PayDialogClose"));
    close_ = close;
    connect(close, &QAbstractButton::clicked, this, [this] { finish(Outcome::closed); });
    header->addWidget(close);
    col->addLayout(header);
    col->addWidget(new CreditDivider(box_));

    col->addWidget(orderRow(QStringLiteral("订单号"), order_.orderNo, box_, true));
    col->addWidget(
        orderRow(QStringLiteral("支付金额"), RechargeRules::money(order_.payAmount) + QStringLiteral(" 元"), box_));
    col->addWidget(orderRow(QStringLiteral("到账积分"),
                            RechargeRules::money(order_.creditAmount) + QStringLiteral(" 积分"), box_));

    col->addWidget(order_.payMethod == QLatin1String("alipay") ? alipaySection() : wechatQrBlock(order_, box_, true),
                   1);

    auto *done = new AppButton(
        QStringLiteral("完成支付后点击关闭"), [this] { finish(Outcome::done); }, box_);
    done->setObjectName(QStringLiteral("PayDialogDone"));
    done->setIconGlyph(CreditIcons::glyph(CreditIcons::kCheck));
    done_ = done;
    col->addWidget(done);
    present();
}

PayOrderDialog::~PayOrderDialog() {
    if (!finished_) {
        finished_ = true;
        Q_EMIT finished(Outcome::closed);
    }
}

QWidget *PayOrderDialog::alipaySection() {
    if (RechargeRules::hasUsablePayment(order_.prepaidId)) {
        auto *section = new QWidget(box_);
        auto *col = new QVBoxLayout(section);
        col->setContentsMargins(0, 8, 0, 8);
        col->setSpacing(10);
        col->addStretch(1);
        col->addWidget(
            new IconView(CreditIcons::glyph(CreditIcons::kBrowser), 40, fixedColor(CreditPalette::brand()), section), 0,
            Qt::AlignHCenter);
        auto *hint = creditText(QStringLiteral("点击按钮跳转至支付宝收银台"), 14, AppFonts::kMedium,
                                tokenOf(AppColors::textPrimary), section);
        hint->setAlignment(Qt::AlignCenter);
        col->addWidget(hint);
        auto *open = new CreditButton(QStringLiteral("打开支付宝支付"), CreditButton::Kind::filled, section,
                                      CreditIcons::glyph(CreditIcons::kBrowser), 42);
        open->setObjectName(QStringLiteral("PayDialogOpenAlipay"));
        connect(open, &QAbstractButton::clicked, this, [this] {
            if (openAlipay_) openAlipay_(order_);
        });
        alipay_ = open;
        col->addWidget(open);
        col->addStretch(1);
        return section;
    }
    const QString why =
        RechargeRules::isPayPending(order_.prepaidId)
            ? QStringLiteral(
                  "支付宝未配置或客户端初始化失败\n请联系管理员检查环境变量：ALIPAY_APP_ID, ALIPAY_PRIVATE_KEY, "
                  "ALIPAY_PUBLIC_KEY, ALIPAY_NOTIFY_URL")
            : QStringLiteral("未能获取支付链接（prepaidId 为空），请联系管理员查看后端日志");
    return creditEmptyState(CreditIcons::glyph(CreditIcons::kWarning), fixedColor(CreditPalette::warning()),
                            {QStringLiteral("支付不可用"), why}, box_);
}

QCoro::Task<PayOrderDialog::Outcome> PayOrderDialog::show(QPointer<QWidget> context, RechargeOrder order,
                                                          std::function<void(const RechargeOrder &)> openAlipay) {
    if (!context) co_return Outcome::closed;
    auto *dialog = new PayOrderDialog(context->window(), order, std::move(openAlipay));
    dialog->closeWith(context);
    const Outcome outcome = co_await awaitDialogAnswer(dialog, &PayOrderDialog::finished, Outcome::closed);
    co_return outcome;
}

QList<PayOrderDialog *> PayOrderDialog::shownIn(QWidget *window) {
    QList<PayOrderDialog *> out;
    for (PayOrderDialog *d : window->findChildren<PayOrderDialog *>(Qt::FindDirectChildrenOnly)) {
        if (d->isVisible() && !d->finished_) out << d;
    }
    return out;
}

void PayOrderDialog::finish(Outcome outcome) {
    if (finished_) return;
    finished_ = true;
    hide();
    deleteLater();
    Q_EMIT finished(outcome);
}

void PayOrderDialog::resizeEvent(QResizeEvent *) {
    const int w = qMin(kMaxWidth, width() - 32);
    const int wanted =
        box_->layout()->hasHeightForWidth() ? box_->layout()->heightForWidth(w) : box_->sizeHint().height();
    const int h = std::min({int(kMaxHeight), height() - 32, qMax(wanted, 360)});
    box_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void PayOrderDialog::paintEvent(QPaintEvent *event) {
    WindowOverlay::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto s = CreditPalette::CardStyle::of(AppTheme::brightnessOf(this));
    const QRectF box = QRectF(box_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    BoxShadows::paint(p, box, 18, {BoxShadow{s.shadow, QPointF(0, 8), 28, 0}});
    p.setPen(QPen(s.border, 1));
    p.setBrush(s.fill);
    p.drawRoundedRect(box, 18, 18);
}
