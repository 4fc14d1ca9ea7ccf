/*
 * Builds the cash mode's order and success cards from the RechargeFlow's current order, for
 * RechargeSection::refreshOrder to place in the cash column. buildOrderCard stacks a header with
 * the status pill, the order rows and a payment block chosen by pay method, then the cancel and
 * "已完成支付" buttons while the order is unpaid; alipayBlock picks one of three states from payStatus
 * and prepaidId. Each builder dereferences flow_->currentOrder() without a check, so an order must
 * exist whenever these run. Buttons only call the flow (cancelOrder, checkNow, openCashier,
 * backFromPaidOrder, dismissSuccess) and never edit the card; the section rebuilds it once the
 * flow's orderChanged signal reports a changed ShownCard.
 */
#include "features/credit/pages/recharge_section.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/app_button.h"
#include "design/widgets/styled_text.h"
#include "features/credit/credit_icons.h"
#include "features/credit/pages/credit_widgets.h"
#include "features/credit/pages/order_widgets.h"
#include "features/credit/pages/recharge_widgets.h"
#include "features/credit/recharge_flow.h"
#include "features/credit/recharge_rules.h"
#include "utils/async.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The cash mode's cards for the current order: the order card with its payment block, and the
// success card of a paid order.

QWidget *RechargeSection::buildOrderCard() {
    // Needs a current order: refreshOrder calls this whenever the flow's cash view is order.
    const RechargeOrder &order = *flow_->currentOrder();
    // The host holds the card and the button row under it, so removing the host takes both away
    // together.
    auto *host = new QWidget(cash_);
    host->setObjectName(QStringLiteral("RechargeOrderCard"));
    auto *outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);
    // The fill and border are per-widget colour tokens, so the card follows the theme of whatever
    // widget it sits in.
    auto *card = new RoundedBox(rechargeSectionCardFill(), rechargeSectionCardBorder(), 14, host);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(18, 16, 18, 16);
    col->setSpacing(8);
    auto *header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(
        new IconView(CreditIcons::glyph(CreditIcons::kReceipt), 18, fixedColor(CreditPalette::brand()), card));
    header->addWidget(rechargeSectionTitle(QStringLiteral("订单信息"), card));
    header->addStretch(1);
    // The pill mirrors payStatus, the same value that decides below whether the action buttons
    // appear.
    header->addWidget(orderStatusPill(order.payStatus, card));
    col->addLayout(header);
    using RechargeRules::OrderField;
    // The rows come in this order; the success card reads creditAmount and payAmount through
    // RechargeRules::orderLine as well.
    addOrderRows(col, order,
                 {OrderField::orderNo, OrderField::payAmount, OrderField::creditAmount, OrderField::payMethod}, card);
    col->addSpacing(4);
    col->addWidget(new CreditDivider(card));
    col->addSpacing(4);
    // Only the exact string "alipay" gets the Alipay block; every other pay method, including an
    // empty one, falls to wechatQrBlock.
    col->addWidget(order.payMethod == QLatin1String("alipay") ? alipayBlock() : wechatQrBlock(order, card, false));
    outer->addWidget(card);

    // The buttons exist only for payStatus 0; a paid order (status 1) gets its own back button
    // inside alipayBlock, and any other status gets none.
    if (order.payStatus == 0) {
        auto *buttons = new QHBoxLayout();
        buttons->setSpacing(12);
        auto *cancel = new StyledButton(CreditPalette::button(CreditPalette::ButtonKind::outlined, 42),
                                        QStringLiteral("取消订单"), host);
        cancel->setObjectName(QStringLiteral("OrderCancel"));
        // Disabled while the flow submits; refreshOrder re-applies this to an unchanged card,
        // which is not rebuilt for the flag alone.
        cancel->setEnabled(!flow_->isSubmitting());
        // The card does not remove itself: cancelOrder's result is handed to detach, and the card
        // changes only through the flow's signals.
        connect(cancel, &QAbstractButton::clicked, this, [this] { detach(flow_->cancelOrder()); });
        auto *paid = new StyledButton(
            CreditPalette::button(CreditPalette::ButtonKind::filled, 42, CreditIcons::glyph(CreditIcons::kCheck)),
            QStringLiteral("已完成支付"), host);
        paid->setObjectName(QStringLiteral("OrderPaid"));
        // "已完成支付" asks the flow to check the payment now rather than marking the order paid here.
        connect(paid, &QAbstractButton::clicked, this, [this] { detach(flow_->checkNow()); });
        buttons->addWidget(cancel, 1);
        buttons->addWidget(paid, 1);
        outer->addLayout(buttons);
    }
    return host;
}

// Returns early for a paid order with a success line and a back button; otherwise shows the
// cashier button when the order has a usable payment, or a cancel button when it has not, and
// those two end with the pay amount line.
QWidget *RechargeSection::alipayBlock() {
    const RechargeOrder &order = *flow_->currentOrder();
    auto *block = new QWidget(cash_);
    auto *col = new QVBoxLayout(block);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(8);
    // Every text in the block shares this parent and centred alignment.
    const auto line = [block](const QString &text, qreal size, int weight, ColorToken colour) {
        return rechargeCentred(creditText(text, size, weight, std::move(colour), block));
    };
    // The paid branch returns before the pay amount line, so a paid Alipay order shows only the
    // success state.
    if (order.payStatus == 1) {
        col->addWidget(new IconView(CreditIcons::glyph(CreditIcons::kCheckCircle), 44,
                                    fixedColor(CreditPalette::success()), block),
                       0, Qt::AlignHCenter);
        col->addWidget(line(QStringLiteral("支付成功"), AppFonts::Size::subtitle, AppFonts::kSemiBold,
                            fixedColor(CreditPalette::success())));
        col->addWidget(line(QStringLiteral("积分已到账，请返回充值界面"), AppFonts::Size::compact, AppFonts::kRegular,
                            tokenOf(AppColors::textSecondary)));
        auto *back = new StyledButton(CreditPalette::button(CreditPalette::ButtonKind::outlined, 42),
                                      QStringLiteral("返回"), block);
        back->setObjectName(QStringLiteral("OrderBack"));
        // Leaving a paid order is up to the flow; the block only reports the press.
        connect(back, &QAbstractButton::clicked, this, [this] { flow_->backFromPaidOrder(); });
        col->addWidget(back);
        return block;
    }
    // hasUsablePayment judges prepaidId; without a usable one no cashier can be opened, so the
    // block offers only cancellation.
    if (RechargeRules::hasUsablePayment(order.prepaidId)) {
        col->addWidget(
            new IconView(CreditIcons::glyph(CreditIcons::kBrowser), 40, fixedColor(CreditPalette::brand()), block), 0,
            Qt::AlignHCenter);
        col->addWidget(line(QStringLiteral("点击下方按钮跳转至支付宝收银台"), AppFonts::Size::body, AppFonts::kMedium,
                            tokenOf(AppColors::textPrimary)));
        col->addWidget(line(QStringLiteral("在浏览器中完成支付后，本页面将自动刷新"), AppFonts::Size::caption,
                            AppFonts::kRegular, tokenOf(AppColors::textTertiary)));
        auto *open = new StyledButton(
            CreditPalette::button(CreditPalette::ButtonKind::filled, 42, CreditIcons::glyph(CreditIcons::kBrowser)),
            QStringLiteral("打开支付宝支付"), block);
        open->setObjectName(QStringLiteral("OrderOpenAlipay"));
        connect(open, &QAbstractButton::clicked, this, [this] {
            // The order is fetched again on click rather than captured, since the block holds no
            // copy and the flow may have dropped the order by then.
            if (flow_->currentOrder()) flow_->openCashier(*flow_->currentOrder());
        });
        col->addWidget(open);
    } else {
        col->addWidget(
            new IconView(CreditIcons::glyph(CreditIcons::kWarning), 40, fixedColor(CreditPalette::warning()), block), 0,
            Qt::AlignHCenter);
        col->addWidget(line(QStringLiteral("支付参数异常"), AppFonts::Size::emphasis, AppFonts::kSemiBold,
                            fixedColor(CreditPalette::warning())));
        col->addWidget(line(QStringLiteral("未能获取支付链接，请取消订单后重新充值"), AppFonts::Size::caption,
                            AppFonts::kRegular, tokenOf(AppColors::textTertiary)));
        auto *cancel = new StyledButton(CreditPalette::button(CreditPalette::ButtonKind::danger, 40),
                                        QStringLiteral("取消订单"), block);
        cancel->setObjectName(QStringLiteral("OrderBlockCancel"));
        // Same submitting rule as the order card's cancel; refreshOrder finds this button by
        // "OrderBlockCancel" to keep it current.
        cancel->setEnabled(!flow_->isSubmitting());
        connect(cancel, &QAbstractButton::clicked, this, [this] { detach(flow_->cancelOrder()); });
        col->addWidget(cancel, 0, Qt::AlignHCenter);
    }
    col->addWidget(payAmountLine(order, block));
    return block;
}

// Needs a current order, like buildOrderCard; shows a check in a circle, the credited amount and
// what was paid.
QWidget *RechargeSection::buildSuccessCard() {
    const RechargeOrder &order = *flow_->currentOrder();
    auto *card = new RoundedBox(rechargeSectionCardFill(), rechargeSectionCardBorder(), 14, cash_);
    card->setObjectName(QStringLiteral("RechargeSuccessCard"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(24, 28, 24, 22);
    col->setSpacing(10);
    // A radius of 36, half the 72-px side set below, makes the box a circle; the empty border
    // token draws no outline.
    auto *circle = new RoundedBox(fixedColor(CreditPalette::soft(CreditPalette::success(), 14)), {}, 36, card);
    circle->setFixedSize(72, 72);
    auto *circleLayout = new QVBoxLayout(circle);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    circleLayout->addWidget(
        new IconView(CreditIcons::glyph(CreditIcons::kCheck), 40, fixedColor(CreditPalette::success()), circle), 0,
        Qt::AlignCenter);
    col->addWidget(circle, 0, Qt::AlignHCenter);
    col->addWidget(rechargeCentred(creditText(QStringLiteral("充值成功"), AppFonts::Size::title, AppFonts::kBold,
                                              tokenOf(AppColors::textPrimary), card)));
    using RechargeRules::OrderField;
    // Both lines are dereferenced unchecked, so orderLine must yield creditAmount and payAmount
    // for every order reaching this card.
    const RechargeRules::OrderLine credits = *RechargeRules::orderLine(order, OrderField::creditAmount);
    const RechargeRules::OrderLine paid = *RechargeRules::orderLine(order, OrderField::payAmount);
    // Credits show as "到账 " plus the formatted value, while the paid line uses the line's own
    // label, a space and the value.
    auto *credited = rechargeCentred(creditText(QStringLiteral("到账 ") + credits.value, AppFonts::Size::subtitle,
                                                AppFonts::kSemiBold, fixedColor(CreditPalette::brand()), card));
    credited->setObjectName(QStringLiteral("SuccessCredits"));
    col->addWidget(credited);
    col->addWidget(rechargeCentred(creditText(paid.label + QLatin1Char(' ') + paid.value, AppFonts::Size::compact,
                                              AppFonts::kRegular, tokenOf(AppColors::textTertiary), card)));
    col->addSpacing(8);
    auto *back = new AppButton(
        QStringLiteral("返回"), [this] { flow_->dismissSuccess(); }, card);
    back->setObjectName(QStringLiteral("SuccessBack"));
    col->addWidget(back);
    return card;
}
