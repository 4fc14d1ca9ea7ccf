#include "features/credit/pages/recharge_section.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/app_button.h"
#include "design/widgets/app_num_text.h"
#include "design/widgets/styled_text.h"
#include "features/credit/credit_icons.h"
#include "features/credit/pages/credit_widgets.h"
#include "features/credit/pages/order_widgets.h"
#include "features/credit/pages/recharge_widgets.h"
#include "features/credit/pages/redeem_coupon_dialog.h"
#include "features/credit/recharge_flow.h"
#include "features/credit/recharge_rules.h"
#include "utils/async.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

RechargeSection::RechargeSection(RechargeFlow *flow, std::function<void(const RedeemResult &)> onRedeemed,
                                 QWidget *parent)
    : QWidget(parent), flow_(flow), onRedeemed_(std::move(onRedeemed)) {
    setObjectName(QStringLiteral("RechargeSection"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);

    auto *track = new RoundedBox(
        [](const QWidget *w) { return CreditPalette::SelectableStyle::of(AppTheme::brightnessOf(w)).fill; },
        rechargeSectionCardBorder(), 12, this);
    auto *segments = new QHBoxLayout(track);
    segments->setContentsMargins(4, 4, 4, 4);
    segments->setSpacing(4);
    const struct {
        char16_t glyph;
        const char *label;
    } modes[] = {{CreditIcons::kWallet, "现金充值"}, {CreditIcons::kGift, "现金券充值"}};
    for (int mode = 0; mode < 2; ++mode) {
        auto *segment =
            new RechargeModeSegment(CreditIcons::glyph(modes[mode].glyph), QString::fromUtf8(modes[mode].label), track);
        segment->setObjectName(QStringLiteral("RechargeMode%1").arg(mode));
        connect(segment, &QAbstractButton::clicked, this, [this, mode] {
            flow_->setRechargeMode(mode);
            refreshMode();
        });
        segments->addWidget(segment);
        modeButtons_ << segment;
    }
    col->addWidget(track);

    cash_ = new QWidget(this);
    cashLayout_ = new QVBoxLayout(cash_);
    cashLayout_->setContentsMargins(0, 0, 0, 0);
    cashLayout_->setSpacing(12);
    buildForm();
    cashLayout_->addWidget(form_);
    col->addWidget(cash_);

    connect(flow_, &RechargeFlow::formChanged, this, &RechargeSection::refreshForm);
    connect(flow_, &RechargeFlow::orderChanged, this, &RechargeSection::refreshOrder);
    connect(flow_, &RechargeFlow::modeChanged, this, &RechargeSection::refreshMode);
    refreshForm();
    refreshOrder();
    refreshMode();
}

QAbstractButton *RechargeSection::modeButton(int mode) const {
    return modeButtons_.value(mode);
}

QString RechargeSection::shownView() const {
    if (flow_->rechargeMode() == 1) return QStringLiteral("coupon");
    switch (flow_->cashView()) {
        case RechargeFlow::CashView::form:
            return QStringLiteral("form");
        case RechargeFlow::CashView::order:
            return QStringLiteral("order");
        case RechargeFlow::CashView::success:
            return QStringLiteral("success");
    }
    return {};
}

QAbstractButton *RechargeSection::cardButton(const QString &name) const {
    for (QWidget *card : {orderCard_, successCard_}) {
        if (!card) continue;
        if (auto *b = card->findChild<QAbstractButton *>(name)) return b;
    }
    return nullptr;
}

void RechargeSection::buildForm() {
    form_ = new QWidget(cash_);
    auto *col = new QVBoxLayout(form_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(rechargeSectionTitle(QStringLiteral("选择金额"), form_));

    presetsHost_ = new QWidget(form_);
    new FlowLayout(presetsHost_, 10, 10);
    col->addWidget(presetsHost_);

    auto *box = new RechargeCustomBox(flow_, presetsHost_);
    box->setObjectName(QStringLiteral("CustomAmountBox"));
    customBox_ = box;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    row->addWidget(creditText(QStringLiteral("或输入"), 13, AppFonts::kRegular, tokenOf(AppColors::textTertiary), box));
    auto *customField = new RechargeCustomAmountField(flow_, box);
    customField->setHint(QStringLiteral("金额"));
    custom_ = customField;
    custom_->setObjectName(QStringLiteral("CustomAmount"));
    custom_->setMaxLength(RechargeRules::kCustomMaxLength);
    custom_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), custom_));
    custom_->setInputMethodHints(Qt::ImhDigitsOnly);
    custom_->setFont(AppFonts::number(15, AppFonts::kBold));
    custom_->setFixedWidth(48);
    custom_->setFrame(false);
    QPalette pal = custom_->palette();
    pal.setColor(QPalette::Base, CreditPalette::transparent());
    custom_->setPalette(pal);
    custom_->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; padding: 0px; background-color: palette(base); font-size: 15px; }"));
    box->field = custom_;
    row->addWidget(custom_);
    row->addWidget(creditText(QStringLiteral("元"), 13, AppFonts::kRegular, tokenOf(AppColors::textTertiary), box));
    connect(custom_, &QLineEdit::textEdited, this, [this](const QString &text) { flow_->setCustomText(text); });
    rebuildPresets();

    col->addSpacing(4);
    col->addWidget(rechargeSectionTitle(QStringLiteral("支付方式"), form_));
    auto *method = new RechargePayMethodChip(form_);
    method->setObjectName(QStringLiteral("PayMethodAlipay"));
    connect(method, &QAbstractButton::clicked, this, [this] { flow_->setPayMethod(QStringLiteral("alipay")); });
    col->addWidget(method, 0, Qt::AlignLeft);

    auto *creditsRow = new QHBoxLayout();
    creditsRow->setSpacing(8);
    creditsRow->addWidget(
        creditText(QStringLiteral("到账积分"), 13, AppFonts::kRegular, tokenOf(AppColors::textSecondary), form_));
    credits_ = new AppNumText(QString(), 20, AppFonts::kBold, fixedColor(CreditPalette::brand()), Qt::ElideNone,
                              std::nullopt, form_);
    credits_->setObjectName(QStringLiteral("RechargeCredits"));
    creditsRow->addWidget(credits_);
    creditsRow->addWidget(
        creditText(QStringLiteral("积分"), 13, AppFonts::kRegular, tokenOf(AppColors::textTertiary), form_));
    creditsRow->addStretch(1);
    col->addLayout(creditsRow);

    const auto notice = [](const QWidget *w) { return CreditPalette::NoticeStyle::of(AppTheme::brightnessOf(w)); };
    errorBox_ = new RoundedBox([notice](const QWidget *w) { return notice(w).errorFill; },
                               [notice](const QWidget *w) { return notice(w).errorBorder; }, 10, form_);
    auto *errRow = new QHBoxLayout(errorBox_);
    errRow->setContentsMargins(12, 10, 12, 10);
    errorText_ = creditText(QString(), 13, AppFonts::kRegular, fixedColor(CreditPalette::danger()), errorBox_);
    errorText_->setObjectName(QStringLiteral("RechargeError"));
    errorText_->setWrap(true);
    errRow->addWidget(errorText_);
    col->addWidget(errorBox_);

    submit_ = new AppButton(QStringLiteral("确认充值"), {}, form_);
    submit_->setObjectName(QStringLiteral("RechargeSubmit"));
    col->addWidget(submit_);
}

void RechargeSection::rebuildPresets() {
    shownPresets_ = flow_->presets();
    auto *flow = static_cast<FlowLayout *>(presetsHost_->layout());
    for (QAbstractButton *chip : std::as_const(presetChips_)) {
        flow->removeWidget(chip);
        chip->deleteLater();
    }
    presetChips_.clear();
    flow->removeWidget(customBox_);
    for (double amount : std::as_const(shownPresets_)) {
        auto *chip = new RechargeAmountChip(amount, presetsHost_);
        connect(chip, &QAbstractButton::clicked, this, [this, amount] {
            flow_->selectPreset(amount);
            custom_->clear();
        });
        flow->addWidget(chip);
        presetChips_ << chip;
    }
    // The custom box ends the same row.
    customBox_->setFixedWidth(customBox_->sizeHint().width());
    flow->addWidget(customBox_);
    presetsHost_->updateGeometry();
}

void RechargeSection::refreshForm() {
    if (flow_->presets() != shownPresets_) rebuildPresets();
    for (int i = 0; i < presetChips_.size(); ++i)
        presetChips_[i]->setChecked(flow_->isPresetSelected(shownPresets_[i]));
    if (custom_->text() != flow_->customText()) custom_->setText(flow_->customText());
    customBox_->update();
    credits_->setText(RechargeRules::money(flow_->creditAmount()));
    errorBox_->setVisible(flow_->rechargeError().has_value());
    errorText_->setText(flow_->rechargeError().value_or(QString()));
    submit_->setLabel(flow_->isSubmitting() ? QStringLiteral("提交中...") : QStringLiteral("确认充值"));
    submit_->setOnPressed(flow_->isSubmitting() ? std::function<void()>()
                                                : std::function<void()>([this] { detach(flow_->submit()); }));
    if (redeem_) redeem_->setCreditRate(flow_->creditRate());
}

void RechargeSection::refreshMode() {
    const int mode = flow_->rechargeMode();
    for (int i = 0; i < modeButtons_.size(); ++i) modeButtons_[i]->setChecked(i == mode);
    cash_->setVisible(mode == 0);
    if (mode == 1 && !redeem_) {
        // The embedded form shows the credits only once the rate is known (never a guessed one).
        redeem_ =
            new RedeemCouponDialog(RedeemCouponOptions{std::nullopt, flow_->creditRate(), onRedeemed_, true}, this);
        redeem_->setFixedHeight(RedeemCouponDialog::kEmbeddedHeight);
        static_cast<QVBoxLayout *>(layout())->addWidget(redeem_);
        revealRedeem();
    } else if (mode == 0 && redeem_) {
        redeem_->hide();
        redeem_->deleteLater();
        redeem_ = nullptr;
    }
}

void RechargeSection::revealRedeem() {
    // The form lies below the balance and the mode switch, 440 high: at the app's default size its
    // "确认核销" would lie half under the account centre's footer. The tab scrolls it into view,
    // once the layouts have made room for the form.
    QTimer::singleShot(0, this, [self = QPointer<RechargeSection>(this)] {
        if (!self || !self->redeem_) return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QWidget *w = self->parentWidget(); w; w = w->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(w)) {
                area->ensureWidgetVisible(self->redeem_->confirmButton(), 0, kRevealMargin);
                return;
            }
        }
    });
}

RechargeSection::ShownCard RechargeSection::shownCardNow() const {
    ShownCard shown;
    shown.view = int(flow_->cashView());
    if (shown.view == int(RechargeFlow::CashView::form) || !flow_->currentOrder()) return shown;
    const RechargeOrder &order = *flow_->currentOrder();
    shown.orderNo = order.orderNo;
    shown.payAmount = order.payAmount;
    shown.creditAmount = order.creditAmount;
    shown.payMethod = order.payMethod;
    shown.payStatus = order.payStatus;
    shown.prepaidId = order.prepaidId;
    return shown;
}

void RechargeSection::refreshOrder() {
    const ShownCard shown = shownCardNow();
    if (shownCard_ == shown) {
        // Only the cancel buttons follow the submitting flag.
        for (const QString &name : {QStringLiteral("OrderCancel"), QStringLiteral("OrderBlockCancel")}) {
            if (QAbstractButton *cancel = cardButton(name)) cancel->setEnabled(!flow_->isSubmitting());
        }
        refreshForm();
        return;
    }
    shownCard_ = shown;
    for (QWidget **card : {&orderCard_, &successCard_}) {
        if (!*card) continue;
        cashLayout_->removeWidget(*card);
        (*card)->hide();
        (*card)->deleteLater();  // may be inside one of its own buttons' slots
        *card = nullptr;
    }
    const auto view = flow_->cashView();
    form_->setVisible(view == RechargeFlow::CashView::form);
    if (view == RechargeFlow::CashView::order) {
        orderCard_ = buildOrderCard();
        cashLayout_->addWidget(orderCard_);
    } else if (view == RechargeFlow::CashView::success) {
        successCard_ = buildSuccessCard();
        cashLayout_->addWidget(successCard_);
    }
    refreshForm();
}

QWidget *RechargeSection::buildOrderCard() {
    const RechargeOrder &order = *flow_->currentOrder();
    auto *host = new QWidget(cash_);
    host->setObjectName(QStringLiteral("RechargeOrderCard"));
    auto *outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);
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
    header->addWidget(orderStatusPill(order.payStatus, card));
    col->addLayout(header);
    col->addWidget(orderRow(QStringLiteral("订单号"), order.orderNo, card, true));
    col->addWidget(
        orderRow(QStringLiteral("支付金额"), RechargeRules::money(order.payAmount) + QStringLiteral(" 元"), card));
    col->addWidget(
        orderRow(QStringLiteral("到账积分"), RechargeRules::money(order.creditAmount) + QStringLiteral(" 积分"), card));
    col->addWidget(orderRow(QStringLiteral("支付方式"), RechargeRules::payMethodLabel(order.payMethod), card));
    col->addSpacing(4);
    col->addWidget(new CreditDivider(card));
    col->addSpacing(4);
    col->addWidget(order.payMethod == QLatin1String("alipay") ? alipayBlock() : wechatQrBlock(order, card, false));
    outer->addWidget(card);

    if (order.payStatus == 0) {
        auto *buttons = new QHBoxLayout();
        buttons->setSpacing(12);
        auto *cancel = new CreditButton(QStringLiteral("取消订单"), CreditButton::Kind::outlined, host, {}, 42);
        cancel->setObjectName(QStringLiteral("OrderCancel"));
        cancel->setEnabled(!flow_->isSubmitting());
        connect(cancel, &QAbstractButton::clicked, this, [this] { detach(flow_->cancelOrder()); });
        auto *paid = new CreditButton(QStringLiteral("已完成支付"), CreditButton::Kind::filled, host,
                                      CreditIcons::glyph(CreditIcons::kCheck), 42);
        paid->setObjectName(QStringLiteral("OrderPaid"));
        connect(paid, &QAbstractButton::clicked, this, [this] { detach(flow_->checkNow()); });
        buttons->addWidget(cancel, 1);
        buttons->addWidget(paid, 1);
        outer->addLayout(buttons);
    }
    return host;
}

QWidget *RechargeSection::alipayBlock() {
    const RechargeOrder &order = *flow_->currentOrder();
    auto *block = new QWidget(cash_);
    auto *col = new QVBoxLayout(block);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(8);
    const auto line = [block](const QString &text, qreal size, int weight, ColorToken colour) {
        return rechargeCentred(creditText(text, size, weight, std::move(colour), block));
    };
    if (order.payStatus == 1) {
        col->addWidget(new IconView(CreditIcons::glyph(CreditIcons::kCheckCircle), 44,
                                    fixedColor(CreditPalette::success()), block),
                       0, Qt::AlignHCenter);
        col->addWidget(line(QStringLiteral("支付成功"), 16, AppFonts::kSemiBold, fixedColor(CreditPalette::success())));
        col->addWidget(line(QStringLiteral("积分已到账，请返回充值界面"), 13, AppFonts::kRegular,
                            tokenOf(AppColors::textSecondary)));
        auto *back = new CreditButton(QStringLiteral("返回"), CreditButton::Kind::outlined, block, {}, 42);
        back->setObjectName(QStringLiteral("OrderBack"));
        connect(back, &QAbstractButton::clicked, this, [this] { flow_->backFromPaidOrder(); });
        col->addWidget(back);
        return block;
    }
    if (RechargeRules::hasUsablePayment(order.prepaidId)) {
        col->addWidget(
            new IconView(CreditIcons::glyph(CreditIcons::kBrowser), 40, fixedColor(CreditPalette::brand()), block), 0,
            Qt::AlignHCenter);
        col->addWidget(line(QStringLiteral("点击下方按钮跳转至支付宝收银台"), 14, AppFonts::kMedium,
                            tokenOf(AppColors::textPrimary)));
        col->addWidget(line(QStringLiteral("在浏览器中完成支付后，本页面将自动刷新"), 12, AppFonts::kRegular,
                            tokenOf(AppColors::textTertiary)));
        auto *open = new CreditButton(QStringLiteral("打开支付宝支付"), CreditButton::Kind::filled, block,
                                      CreditIcons::glyph(CreditIcons::kBrowser), 42);
        open->setObjectName(QStringLiteral("OrderOpenAlipay"));
        connect(open, &QAbstractButton::clicked, this, [this] {
            if (flow_->currentOrder()) flow_->openCashier(*flow_->currentOrder());
        });
        col->addWidget(open);
    } else {
        col->addWidget(
            new IconView(CreditIcons::glyph(CreditIcons::kWarning), 40, fixedColor(CreditPalette::warning()), block), 0,
            Qt::AlignHCenter);
        col->addWidget(
            line(QStringLiteral("支付参数异常"), 15, AppFonts::kSemiBold, fixedColor(CreditPalette::warning())));
        col->addWidget(line(QStringLiteral("未能获取支付链接，请取消订单后重新充值"), 12, AppFonts::kRegular,
                            tokenOf(AppColors::textTertiary)));
        auto *cancel = new CreditButton(QStringLiteral("取消订单"), CreditButton::Kind::danger, block, {}, 40);
        cancel->setObjectName(QStringLiteral("OrderBlockCancel"));
        cancel->setEnabled(!flow_->isSubmitting());
        connect(cancel, &QAbstractButton::clicked, this, [this] { detach(flow_->cancelOrder()); });
        col->addWidget(cancel, 0, Qt::AlignHCenter);
    }
    col->addWidget(payAmountLine(order, block));
    return block;
}

QWidget *RechargeSection::buildSuccessCard() {
    const RechargeOrder &order = *flow_->currentOrder();
    auto *card = new RoundedBox(rechargeSectionCardFill(), rechargeSectionCardBorder(), 14, cash_);
    card->setObjectName(QStringLiteral("RechargeSuccessCard"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(24, 28, 24, 22);
    col->setSpacing(10);
    auto *circle = new RoundedBox(fixedColor(CreditPalette::soft(CreditPalette::success(), 14)), {}, 36, card);
    circle->setFixedSize(72, 72);
    auto *circleLayout = new QVBoxLayout(circle);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    circleLayout->addWidget(
        new IconView(CreditIcons::glyph(CreditIcons::kCheck), 40, fixedColor(CreditPalette::success()), circle), 0,
        Qt::AlignCenter);
    col->addWidget(circle, 0, Qt::AlignHCenter);
    col->addWidget(rechargeCentred(
        creditText(QStringLiteral("充值成功"), 20, AppFonts::kBold, tokenOf(AppColors::textPrimary), card)));
    auto *credited = rechargeCentred(
        creditText(QStringLiteral("到账 ") + RechargeRules::money(order.creditAmount) + QStringLiteral(" 积分"), 16,
                   AppFonts::kSemiBold, fixedColor(CreditPalette::brand()), card));
    credited->setObjectName(QStringLiteral("SuccessCredits"));
    col->addWidget(credited);
    col->addWidget(rechargeCentred(
        creditText(QStringLiteral("支付金额 ") + RechargeRules::money(order.payAmount) + QStringLiteral(" 元"), 13,
                   AppFonts::kRegular, tokenOf(AppColors::textTertiary), card)));
    col->addSpacing(8);
    auto *back = new AppButton(
        QStringLiteral("返回"), [this] { flow_->dismissSuccess(); }, card);
    back->setObjectName(QStringLiteral("SuccessBack"));
    col->addWidget(back);
    return card;
}
