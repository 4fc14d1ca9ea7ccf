/*
 * Builds the "订单支付" dialog for one order: a header with a close icon, rows for the order number,
 * pay amount and credits, a payment section chosen by pay method, and a done button. The close
 * icon and dismiss report closed, the done button reports done; finish emits finished only when
 * answer accepts the outcome, and the destructor emits closed if nothing was answered, so finished
 * is emitted at most once. show creates the dialog over the context's window and awaits that
 * signal. An "alipay" order gets a button that calls the openAlipay callback, any other pay method
 * the WeChat QR block.
 */
#include "features/credit/pages/pay_order_dialog.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/app_button.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/box_shadow.h"
#include "design/widgets/styled_text.h"
#include "features/credit/credit_icons.h"
#include "features/credit/pages/credit_widgets.h"
#include "features/credit/pages/order_widgets.h"
#include "features/credit/recharge_rules.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A shadowed card over a clear barrier that only the dialog's own buttons and Escape (its close
// button) close.
OverlayDialog::Frame payOrderFrame() {
    OverlayDialog::Frame f;
    // The card is at most kMaxWidth wide; its height is capped at kMaxHeight and further shaped by
    // boxHeightFor.
    f.width = PayOrderDialog::kMaxWidth;
    f.sideMargin = 16;
    f.verticalMargin = 16;
    f.maxHeight = PayOrderDialog::kMaxHeight;
    // Fill, border and shadow are resolved per widget, so the card follows the window's light or
    // dark brightness.
    f.boxFill = [](const QWidget *w) { return CreditPalette::CardStyle::of(AppTheme::brightnessOf(w)).fill; };
    f.boxBorder = [](const QWidget *w) { return CreditPalette::CardStyle::of(AppTheme::brightnessOf(w)).border; };
    f.borderWidth = 1;
    f.radius = 18;
    f.shadow = [](const QWidget *w) {
        return QList<BoxShadow>{
            BoxShadow{CreditPalette::CardStyle::of(AppTheme::brightnessOf(w)).shadow, QPointF(0, 8), 28, 0}};
    };
    f.dimTap = OverlayDialog::DimTap::holds;
    return f;
}

}  // namespace

PayOrderDialog::PayOrderDialog(QWidget *window, const RechargeOrder &order,
                               std::function<void(const RechargeOrder &)> openAlipay)
    : OverlayDialog(window, payOrderFrame()), order_(order), openAlipay_(std::move(openAlipay)) {
    setObjectName(QStringLiteral("PayOrderDialog"));
    auto *col = new QVBoxLayout(box());
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(12);

    auto *header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(
        new IconView(CreditIcons::glyph(CreditIcons::kPayment), 20, fixedColor(CreditPalette::brand()), box()));
    header->addWidget(creditText(QStringLiteral("订单支付"), AppFonts::Size::subtitle, AppFonts::kSemiBold,
                                 tokenOf(AppColors::textPrimary), box()));
    header->addStretch(1);
    auto *close = new StyledButton(
        ButtonStyles::glyph(CreditIcons::glyph(CreditIcons::kClose), 20, ButtonStyles::toneOf(AppColors::textTertiary)),
        box());
    close->setObjectName(QStringLiteral("PayDialogClose"));
    close_ = close;
    connect(close, &QAbstractButton::clicked, this, [this] { finish(Outcome::closed); });
    header->addWidget(close);
    col->addLayout(header);
    col->addWidget(new CreditDivider(box()));

    using RechargeRules::OrderField;
    addOrderRows(col, order_, {OrderField::orderNo, OrderField::payAmount, OrderField::creditAmount}, box());

    // Any pay method other than "alipay" gets the WeChat block in its dialog form; stretch 1 hands
    // this section the spare height.
    col->addWidget(order_.payMethod == QLatin1String("alipay") ? alipaySection() : wechatQrBlock(order_, box(), true),
                   1);

    auto *done = new AppButton(
        QStringLiteral("完成支付后点击关闭"), [this] { finish(Outcome::done); }, box());
    done->setObjectName(QStringLiteral("PayDialogDone"));
    done->setIconGlyph(CreditIcons::glyph(CreditIcons::kCheck));
    done_ = done;
    col->addWidget(done);
    // Called last, after every child of the box exists.
    open();
}

PayOrderDialog::~PayOrderDialog() {
    // Closing without an answer still emits closed, so an awaiting caller receives an outcome.
    if (!isAnswered()) Q_EMIT finished(Outcome::closed);
}

QWidget *PayOrderDialog::alipaySection() {
    // alipay_ is set only on this path, which is why openAlipayButton is null when the payment
    // data are not usable.
    if (RechargeRules::hasUsablePayment(order_.prepaidId)) {
        auto *section = new QWidget(box());
        auto *col = new QVBoxLayout(section);
        col->setContentsMargins(0, 8, 0, 8);
        col->setSpacing(10);
        col->addStretch(1);
        col->addWidget(
            new IconView(CreditIcons::glyph(CreditIcons::kBrowser), 40, fixedColor(CreditPalette::brand()), section), 0,
            Qt::AlignHCenter);
        auto *hint = creditText(QStringLiteral("点击按钮跳转至支付宝收银台"), AppFonts::Size::body, AppFonts::kMedium,
                                tokenOf(AppColors::textPrimary), section);
        hint->setAlignment(Qt::AlignCenter);
        col->addWidget(hint);
        auto *open = new StyledButton(
            CreditPalette::button(CreditPalette::ButtonKind::filled, 42, CreditIcons::glyph(CreditIcons::kBrowser)),
            QStringLiteral("打开支付宝支付"), section);
        open->setObjectName(QStringLiteral("PayDialogOpenAlipay"));
        connect(open, &QAbstractButton::clicked, this, [this] {
            // An empty callback makes the button do nothing.
            if (openAlipay_) openAlipay_(order_);
        });
        alipay_ = open;
        col->addWidget(open);
        col->addStretch(1);
        return section;
    }
    // isPayPending picks the configuration message; otherwise the message says prepaidId came back
    // empty.
    const QString why =
        RechargeRules::isPayPending(order_.prepaidId)
            ? QStringLiteral(
                  "支付宝未配置或客户端初始化失败\n请联系管理员检查环境变量：ALIPAY_APP_ID, ALIPAY_PRIVATE_KEY, "
                  "ALIPAY_PUBLIC_KEY, ALIPAY_NOTIFY_URL")
            : QStringLiteral("未能获取支付链接（prepaidId 为空），请联系管理员查看后端日志");
    return creditEmptyState(CreditIcons::glyph(CreditIcons::kWarning), fixedColor(CreditPalette::warning()),
                            {QStringLiteral("支付不可用"), why}, box());
}

QCoro::Task<PayOrderDialog::Outcome> PayOrderDialog::show(QPointer<QWidget> context, RechargeOrder order,
                                                          std::function<void(const RechargeOrder &)> openAlipay) {
    // With the context already gone no dialog is made and the result is closed.
    if (!context) co_return Outcome::closed;
    auto *dialog = new PayOrderDialog(context->window(), order, std::move(openAlipay));
    // closed is awaitAnswer's fallback outcome.
    const Outcome outcome = co_await awaitAnswer(context, dialog, &PayOrderDialog::finished, Outcome::closed);
    co_return outcome;
}

QList<PayOrderDialog *> PayOrderDialog::shownIn(QWidget *window) {
    return OverlayDialog::shownIn<PayOrderDialog>(window);
}

void PayOrderDialog::finish(Outcome outcome) {
    // A false answer means an outcome was already taken, so finished is not emitted a second time.
    if (answer(int(outcome))) Q_EMIT finished(outcome);
}

// At least 360 high, so the payment block has room.
int PayOrderDialog::boxHeightFor(int boxWidth, int room) {
    QLayout *layout = box()->layout();
    // The layout's heightForWidth is used when it has one, otherwise the box's size hint. The
    // result is then clamped, with `room` winning over the 360 floor: wanted 300 in room 540 gives
    // 360, wanted 700 gives 540, and room 320 gives 320.
    const int wanted = layout->hasHeightForWidth() ? layout->heightForWidth(boxWidth) : box()->sizeHint().height();
    return qMin(room, qMax(wanted, 360));
}
