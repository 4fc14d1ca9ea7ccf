#pragma once

// The lower part of the account tab: the mode switch, then in cash mode the form, the order card
// or the success card of the RechargeFlow, and in coupon mode the embedded redeem form.

#include "data/models/coupon_models.h"

#include <QWidget>
#include <functional>
#include <optional>

class AppButton;
class StyledButton;
class QAbstractButton;
class QLayout;
class QLineEdit;
class QVBoxLayout;
class RechargeFlow;
class RedeemCouponDialog;
class StyledText;

class RechargeSection : public QWidget {
    Q_OBJECT
public:
    explicit RechargeSection(RechargeFlow *flow, QWidget *parent = nullptr);

    // What the cash mode shows: "form", "order" or "success"; "coupon" in coupon mode.
    QString shownView() const;
    QList<QAbstractButton *> presetChips() const { return presetChips_; }
    QLineEdit *customField() const { return custom_; }
    QWidget *customBox() const { return customBox_; }
    StyledText *creditsValue() const { return credits_; }
    StyledText *errorBox() const { return errorText_; }
    AppButton *submitButton() const { return submit_; }
    QAbstractButton *modeButton(int mode) const;
    RedeemCouponDialog *redeemForm() const { return redeem_; }
    QWidget *orderCard() const { return orderCard_; }
    QWidget *successCard() const { return successCard_; }
    // A control of the order or success card by its object name ("OrderCancel", "OrderPaid",
    // "OrderOpenAlipay", "OrderBack", "SuccessBack").
    QAbstractButton *cardButton(const QString &name) const;

    static constexpr int kRevealMargin = 12;  // kept clear below "确认核销" when the form is scrolled to

Q_SIGNALS:
    void couponRedeemed(const RedeemResult &result);  // by the embedded coupon form

private:
    // What the order or success card shows; the card is built again only when this changes, so a
    // poll answer that changes nothing keeps the card, its pressed button and its focus.
    struct ShownCard {
        int view = 0;
        QString orderNo;
        double payAmount = 0, creditAmount = 0;
        QString payMethod;
        int payStatus = 0;
        std::optional<QString> prepaidId;
        bool operator==(const ShownCard &) const = default;
    };
    ShownCard shownCardNow() const;
    void buildForm();
    void buildCustomBox();
    QLayout *buildCreditsLine();
    QWidget *buildErrorBox();
    void rebuildPresets();
    void refreshForm();
    void refreshMode();
    void revealRedeem();
    void refreshOrder();
    // The cards of the current order (recharge_order_cards.cpp).
    QWidget *buildOrderCard();
    QWidget *buildSuccessCard();
    QWidget *alipayBlock();

    RechargeFlow *flow_;
    QList<QAbstractButton *> modeButtons_;
    QWidget *cash_;
    QVBoxLayout *cashLayout_;
    QWidget *form_;
    QWidget *presetsHost_;
    QList<QAbstractButton *> presetChips_;
    QWidget *customBox_;
    QLineEdit *custom_;
    StyledText *credits_;
    QWidget *errorBox_;
    StyledText *errorText_;
    AppButton *submit_;
    QWidget *orderCard_ = nullptr;
    QWidget *successCard_ = nullptr;
    RedeemCouponDialog *redeem_ = nullptr;
    QList<double> shownPresets_;
    std::optional<ShownCard> shownCard_;
};
