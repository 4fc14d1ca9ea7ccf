/*
 * Builds the widgets that show one recharge order: labelled rows, a status pill, the pay amount
 * line and the WeChat payment block. Labels and values come from RechargeRules::orderLines and
 * orderLine, so these functions only lay out and colour what those return. wechatQrBlock checks
 * the order's prepaidId to choose between a QR code and a warning, and `inDialog` picks that
 * warning's form and whether the title and amount line appear. Every widget is created under the
 * given parent; only addOrderRows also adds to a layout.
 */
#include "features/credit/pages/order_widgets.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/styled_text.h"
#include "features/credit/credit_icons.h"
#include "features/credit/pages/credit_widgets.h"
#include "features/credit/pages/qr_code_view.h"
#include "features/credit/recharge_rules.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QWidget *orderRow(const RechargeRules::OrderLine &line, QWidget *parent) {
    // Only the order number's value uses the number font; every other value uses the UI font.
    const bool mono = line.field == RechargeRules::OrderField::orderNo;
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(8);
    auto *l =
        creditText(line.label, AppFonts::Size::caption, AppFonts::kRegular, tokenOf(AppColors::textTertiary), row);
    // A fixed label width makes the values of stacked rows start at the same x, so they read as
    // one column.
    l->setFixedWidth(72);
    h->addWidget(l);
    auto *v = new StyledText(line.value,
                             mono ? AppFonts::number(AppFonts::Size::compact, AppFonts::kMedium)
                                  : AppFonts::ui(AppFonts::Size::compact, AppFonts::kMedium),
                             tokenOf(AppColors::textPrimary), row);
    v->setObjectName(QStringLiteral("OrderRowValue"));
    // Stretch 1 gives the value all the width the label leaves.
    h->addWidget(v, 1);
    return row;
}

void addOrderRows(QBoxLayout *column, const RechargeOrder &order, const QList<RechargeRules::OrderField> &fields,
                  QWidget *parent) {
    // Rows are added in the order orderLines returns them, each parented to `parent` rather than
    // to the layout's widget.
    for (const RechargeRules::OrderLine &line : RechargeRules::orderLines(order, fields))
        column->addWidget(orderRow(line, parent));
}

QWidget *orderStatusPill(int payStatus, QWidget *parent) {
    // The colour is a function of a widget, so it is worked out against that widget's theme;
    // textQuaternary of the same widget is what payStatusColour receives as its second argument.
    const auto colour = [payStatus](const QWidget *w) {
        return RechargeRules::payStatusColour(payStatus, AppColors::textQuaternary(w));
    };
    // The pill's fill is the status colour softened to 14 and its text the full colour, so both
    // follow the same status.
    auto *pill = new CreditPill(
        {}, RechargeRules::payStatusLabel(payStatus),
        [colour](const QWidget *w) { return CreditPalette::soft(colour(w), 14); }, colour, parent, 12);
    pill->setObjectName(QStringLiteral("OrderStatusPill"));
    return pill;
}

QWidget *payAmountLine(const RechargeOrder &order, QWidget *parent) {
    // The label and value of the payAmount line are joined with a full-width colon into one
    // centred text.
    const RechargeRules::OrderLine amount = *RechargeRules::orderLine(order, RechargeRules::OrderField::payAmount);
    auto *t = creditText(amount.label + QStringLiteral("：") + amount.value, AppFonts::Size::compact, AppFonts::kMedium,
                         tokenOf(AppColors::textSecondary), parent);
    t->setAlignment(Qt::AlignCenter);
    return t;
}

QWidget *wechatQrBlock(const RechargeOrder &order, QWidget *parent, bool inDialog) {
    auto *block = new QWidget(parent);
    auto *col = new QVBoxLayout(block);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(10);
    const bool usable = RechargeRules::hasUsablePayment(order.prepaidId);
    // Outside the dialog the title always shows; in the dialog only with a scannable code, because
    // the dialog's failure state carries its own heading.
    if (!inDialog || usable) {
        auto *title = creditText(QStringLiteral("请用微信扫码支付"), AppFonts::Size::body, AppFonts::kMedium,
                                 tokenOf(AppColors::textPrimary), block);
        title->setAlignment(Qt::AlignCenter);
        col->addWidget(title);
    }
    if (usable) {
        auto *qr = new QrCodeView(*order.prepaidId, block);
        qr->setObjectName(QStringLiteral("OrderQrCode"));
        col->addWidget(qr, 0, Qt::AlignHCenter);
    } else if (inDialog) {
        col->addWidget(creditEmptyState(CreditIcons::glyph(CreditIcons::kWarning), fixedColor(CreditPalette::warning()),
                                        {QStringLiteral("支付参数异常"), QStringLiteral("请关闭后重新充值")}, block));
    } else {
        // On the card, the warning sits in an amber box of the QR code's own size, so the block
        // keeps the same footprint with or without a code.
        auto *box = new RoundedBox(fixedColor(CreditPalette::soft(CreditPalette::warning(), 10)),
                                   fixedColor(CreditPalette::soft(CreditPalette::warning(), 40)), 12, block);
        box->setFixedSize(QrCodeView::kSize, QrCodeView::kSize);
        auto *inner = new QVBoxLayout(box);
        inner->addStretch(1);
        inner->addWidget(
            new IconView(CreditIcons::glyph(CreditIcons::kWarning), 36, fixedColor(CreditPalette::warning()), box), 0,
            Qt::AlignHCenter);
        for (const QString &line : {QStringLiteral("支付参数异常"), QStringLiteral("请取消订单后重新充值")}) {
            auto *t =
                creditText(line, AppFonts::Size::caption, AppFonts::kMedium, fixedColor(CreditPalette::warning()), box);
            t->setAlignment(Qt::AlignCenter);
            inner->addWidget(t);
        }
        inner->addStretch(1);
        col->addWidget(box, 0, Qt::AlignHCenter);
    }
    // The amount line is added only outside the dialog; the pay dialog lists the pay amount among
    // its own order rows.
    if (!inDialog) col->addWidget(payAmountLine(order, block));
    return block;
}
