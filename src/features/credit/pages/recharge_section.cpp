/*
 * Builds the recharge area of the account tab and keeps it in step with a RechargeFlow: a
 * two-segment mode switch, a cash column with the form and at most one order or success card, and
 * in coupon mode an embedded RedeemCouponDialog. The flow's formChanged, orderChanged and
 * modeChanged signals drive refreshForm, refreshOrder and refreshMode, and the constructor runs
 * all three once so the widgets start from the flow's state. Clicks and edits are passed to the
 * flow, and what the widgets show comes back through these refreshes. refreshOrder rebuilds a card
 * only when its ShownCard snapshot changes, and refreshForm rebuilds the preset chips only when
 * the flow's preset list differs from the last one drawn.
 */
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

RechargeSection::RechargeSection(RechargeFlow *flow, QWidget *parent) : QWidget(parent), flow_(flow) {
    setObjectName(QStringLiteral("RechargeSection"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);

    // The track takes the selectable style's fill, resolved from the brightness of the widget it
    // paints.
    auto *track = new RoundedBox(
        [](const QWidget *w) { return CreditPalette::SelectableStyle::of(AppTheme::brightnessOf(w)).fill; },
        rechargeSectionCardBorder(), 12, this);
    auto *segments = new QHBoxLayout(track);
    segments->setContentsMargins(4, 4, 4, 4);
    segments->setSpacing(4);
    // The array index is the mode number given to the flow: refreshMode shows the cash column for
    // 0 and the redeem form for 1.
    const struct {
        char16_t glyph;
        const char *label;
    } modes[] = {{CreditIcons::kWallet, "现金充值"}, {CreditIcons::kGift, "现金券充值"}};
    for (int mode = 0; mode < 2; ++mode) {
        auto *segment = new StyledButton(CreditPalette::modeSegment(CreditIcons::glyph(modes[mode].glyph)),
                                         QString::fromUtf8(modes[mode].label), track);
        // refreshMode sets each segment's checked state from the flow's mode.
        segment->setCheckedByOwner(true);
        segment->setObjectName(QStringLiteral("RechargeMode%1").arg(mode));
        connect(segment, &QAbstractButton::clicked, this, [this, mode] {
            flow_->setRechargeMode(mode);
            // refreshMode may also run again through modeChanged; a second run changes nothing,
            // because it builds the redeem form only when none exists and removes it only when one
            // does.
            refreshMode();
        });
        segments->addWidget(segment);
        modeButtons_ << segment;
    }
    col->addWidget(track);

    // cash_ holds the form and the cards, so hiding it hides the whole cash mode at once.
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
    // refreshOrder calls refreshForm again after placing a card, and refreshMode comes last so the
    // redeem form reads the flow's current rate.
    refreshForm();
    refreshOrder();
    refreshMode();
}

QAbstractButton *RechargeSection::modeButton(int mode) const {
    // value yields null for a mode outside the built segments.
    return modeButtons_.value(mode);
}

QString RechargeSection::shownView() const {
    // Coupon mode wins over the cash view; the empty string after the switch is reached only for a
    // cash view outside the three.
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
    // Searches the order card, then the success card; refreshOrder keeps at most one of them, and
    // the result is null when neither exists or no button has the name.
    for (QWidget *card : {orderCard_, successCard_}) {
        if (!card) continue;
        if (auto *b = card->findChild<QAbstractButton *>(name)) return b;
    }
    return nullptr;
}

// The cash mode's form, top to bottom: the amounts, the pay method, the credits, the error and
// "确认充值".
void RechargeSection::buildForm() {
    form_ = new QWidget(cash_);
    auto *col = new QVBoxLayout(form_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(rechargeSectionTitle(QStringLiteral("选择金额"), form_));
    presetsHost_ = new QWidget(form_);
    // The FlowLayout becomes presetsHost_'s layout, which rebuildPresets casts back to FlowLayout.
    new FlowLayout(presetsHost_, 10, 10);
    col->addWidget(presetsHost_);
    // Must come before rebuildPresets, which moves customBox_ to the end of the chip row and reads
    // its size hint.
    buildCustomBox();
    rebuildPresets();

    col->addSpacing(4);
    col->addWidget(rechargeSectionTitle(QStringLiteral("支付方式"), form_));
    auto *method = new RechargePayMethodChip(form_);
    method->setObjectName(QStringLiteral("PayMethodAlipay"));
    // The form has a single pay method, so the chip always sets "alipay".
    connect(method, &QAbstractButton::clicked, this, [this] { flow_->setPayMethod(QStringLiteral("alipay")); });
    col->addWidget(method, 0, Qt::AlignLeft);

    col->addLayout(buildCreditsLine());
    col->addWidget(buildErrorBox());
    // Built without a callback; refreshForm sets its label and press callback from the submitting
    // flag.
    submit_ = new AppButton(QStringLiteral("确认充值"), {}, form_);
    submit_->setObjectName(QStringLiteral("RechargeSubmit"));
    col->addWidget(submit_);
}

// The custom amount box at the end of the presets' row: "或输入", the field, "元".
void RechargeSection::buildCustomBox() {
    // Parented to presetsHost_, but placed in the row only by rebuildPresets.
    auto *box = new RechargeCustomBox(flow_, presetsHost_);
    box->setObjectName(QStringLiteral("CustomAmountBox"));
    customBox_ = box;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    row->addWidget(creditText(QStringLiteral("或输入"), AppFonts::Size::compact, AppFonts::kRegular,
                              tokenOf(AppColors::textTertiary), box));
    auto *customField = new RechargeCustomAmountField(flow_, box);
    customField->setHint(QStringLiteral("金额"));
    custom_ = customField;
    custom_->setObjectName(QStringLiteral("CustomAmount"));
    custom_->setMaxLength(RechargeRules::kCustomMaxLength);
    // Allows zero to four digits and nothing else: "12a" and "12345" are both rejected, on top of
    // the maximum length.
    custom_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), custom_));
    custom_->setInputMethodHints(Qt::ImhDigitsOnly);
    custom_->setFont(AppFonts::number(AppFonts::Size::emphasis, AppFonts::kBold));
    custom_->setFixedWidth(48);
    custom_->setFrame(false);
    // Clear in both themes: a theme switch hands the field a new palette, so no base colour is read.
    custom_->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; padding: 0px; background: transparent; font-size: 15px; }"));
    // Lets a press on the box hand focus to the field.
    box->field = custom_;
    row->addWidget(custom_);
    row->addWidget(creditText(QStringLiteral("元"), AppFonts::Size::compact, AppFonts::kRegular,
                              tokenOf(AppColors::textTertiary), box));
    // textEdited fires only for user edits, so the setText in refreshForm does not echo back into
    // the flow.
    connect(custom_, &QLineEdit::textEdited, this, [this](const QString &text) { flow_->setCustomText(text); });
}

// "到账积分", the credits the amount buys, "积分".
QLayout *RechargeSection::buildCreditsLine() {
    auto *creditsRow = new QHBoxLayout();
    creditsRow->setSpacing(8);
    creditsRow->addWidget(creditText(QStringLiteral("到账积分"), AppFonts::Size::compact, AppFonts::kRegular,
                                     tokenOf(AppColors::textSecondary), form_));
    // Starts empty; refreshForm writes the formatted credit amount.
    credits_ = new AppNumText(QString(), AppFonts::Size::title, AppFonts::kBold, fixedColor(CreditPalette::brand()),
                              Qt::ElideNone, std::nullopt, form_);
    credits_->setObjectName(QStringLiteral("RechargeCredits"));
    creditsRow->addWidget(credits_);
    creditsRow->addWidget(creditText(QStringLiteral("积分"), AppFonts::Size::compact, AppFonts::kRegular,
                                     tokenOf(AppColors::textTertiary), form_));
    creditsRow->addStretch(1);
    return creditsRow;
}

// The red box of the recharge error, shown while there is one.
QWidget *RechargeSection::buildErrorBox() {
    // Each call reads NoticeStyle for the widget's brightness, so the fill and border tokens below
    // both follow the theme.
    const auto notice = [](const QWidget *w) { return CreditPalette::NoticeStyle::of(AppTheme::brightnessOf(w)); };
    errorBox_ = new RoundedBox([notice](const QWidget *w) { return notice(w).errorFill; },
                               [notice](const QWidget *w) { return notice(w).errorBorder; }, 10, form_);
    auto *errRow = new QHBoxLayout(errorBox_);
    errRow->setContentsMargins(12, 10, 12, 10);
    errorText_ = creditText(QString(), AppFonts::Size::compact, AppFonts::kRegular, fixedColor(CreditPalette::danger()),
                            errorBox_);
    errorText_->setObjectName(QStringLiteral("RechargeError"));
    errorText_->setWrap(true);
    errRow->addWidget(errorText_);
    return errorBox_;
}

void RechargeSection::rebuildPresets() {
    // Remembers the list drawn so refreshForm can tell when the flow's presets have changed.
    shownPresets_ = flow_->presets();
    auto *flow = static_cast<FlowLayout *>(presetsHost_->layout());
    for (QAbstractButton *chip : std::as_const(presetChips_)) {
        flow->removeWidget(chip);
        // deleteLater keeps a chip alive until control returns to the event loop, so a rebuild
        // reached from the chip's own click does not delete it mid-slot.
        chip->deleteLater();
    }
    presetChips_.clear();
    // Taken out and added back after the new chips, so the custom box stays last in the row.
    flow->removeWidget(customBox_);
    for (double amount : std::as_const(shownPresets_)) {
        auto *chip = new RechargeAmountChip(amount, presetsHost_);
        connect(chip, &QAbstractButton::clicked, this, [this, amount] {
            flow_->selectPreset(amount);
            // clear emits no textEdited, so this empties the field without sending the flow a
            // custom text.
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
    // Equal lists skip the rebuild, so chips keep their hover and pressed state across refreshes.
    if (flow_->presets() != shownPresets_) rebuildPresets();
    for (int i = 0; i < presetChips_.size(); ++i)
        presetChips_[i]->setChecked(flow_->isPresetSelected(shownPresets_[i]));
    // setText only on a difference, since it moves the cursor to the end and would disturb typing
    // in the middle of the field.
    if (custom_->text() != flow_->customText()) custom_->setText(flow_->customText());
    // The box's border follows the flow's custom-amount choice, so it is repainted on each
    // refresh.
    customBox_->update();
    credits_->setText(RechargeRules::money(flow_->creditAmount()));
    errorBox_->setVisible(flow_->rechargeError().has_value());
    errorText_->setText(flow_->rechargeError().value_or(QString()));
    submit_->setLabel(flow_->isSubmitting() ? QStringLiteral("提交中...") : QStringLiteral("确认充值"));
    // While submitting the press callback is empty, so repeated presses cannot start a second
    // submit.
    submit_->setOnPressed(flow_->isSubmitting() ? std::function<void()>()
                                                : std::function<void()>([this] { detach(flow_->submit()); }));
    // The embedded redeem form, when present, follows the flow's current credit rate.
    if (redeem_) redeem_->setCreditRate(flow_->creditRate());
}

void RechargeSection::refreshMode() {
    const int mode = flow_->rechargeMode();
    for (int i = 0; i < modeButtons_.size(); ++i) modeButtons_[i]->setChecked(i == mode);
    cash_->setVisible(mode == 0);
    // Mode 1 builds the redeem form once; mode 0 tears it down, so it is rebuilt from the flow's
    // state each time coupon mode is entered.
    if (mode == 1 && !redeem_) {
        // The embedded form shows the credits only once the rate is known (never a guessed one).
        redeem_ = new RedeemCouponDialog(RedeemCouponOptions{std::nullopt, flow_->creditRate(), true}, this);
        connect(redeem_, &RedeemCouponDialog::redeemed, this, &RechargeSection::couponRedeemed);
        redeem_->setFixedHeight(RedeemCouponDialog::kEmbeddedHeight);
        // Added to the section's own column, below the mode switch and the hidden cash column.
        static_cast<QVBoxLayout *>(layout())->addWidget(redeem_);
        revealRedeem();
    } else if (mode == 0 && redeem_) {
        // Hidden at once, since deleteLater removes it only when control returns to the event
        // loop.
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
        // Flushes the pending layout requests so the redeem form has its final geometry before it
        // is measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Scrolls the nearest QScrollArea ancestor only; with none, nothing moves.
        for (QWidget *w = self->parentWidget(); w; w = w->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(w)) {
                area->ensureWidgetVisible(self->redeem_->confirmButton(), 0, kRevealMargin);
                return;
            }
        }
    });
}

// For the form view, or with no current order, only view is set and the order fields keep their
// defaults, so such snapshots compare equal.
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
    // An unchanged snapshot keeps the card; e.g. a poll that returns the same order number,
    // amounts, method, status and prepaidId changes nothing here.
    if (shownCard_ == shown) {
        // Only the cancel buttons follow the submitting flag.
        for (const QString &name : {QStringLiteral("OrderCancel"), QStringLiteral("OrderBlockCancel")}) {
            if (QAbstractButton *cancel = cardButton(name)) cancel->setEnabled(!flow_->isSubmitting());
        }
        refreshForm();
        return;
    }
    shownCard_ = shown;
    // Both pointers are cleared so cardButton never finds a button of a card being deleted.
    for (QWidget **card : {&orderCard_, &successCard_}) {
        if (!*card) continue;
        cashLayout_->removeWidget(*card);
        (*card)->hide();
        (*card)->deleteLater();  // may be inside one of its own buttons' slots
        *card = nullptr;
    }
    const auto view = flow_->cashView();
    // The form shows only in the form view; the order and success views replace it with their
    // card.
    form_->setVisible(view == RechargeFlow::CashView::form);
    if (view == RechargeFlow::CashView::order) {
        orderCard_ = buildOrderCard();
        cashLayout_->addWidget(orderCard_);
    } else if (view == RechargeFlow::CashView::success) {
        successCard_ = buildSuccessCard();
        cashLayout_->addWidget(successCard_);
    }
    // Runs after the cards are rebuilt so the form's fields and submit button also reflect the
    // flow's state.
    refreshForm();
}
