#pragma once

// The painted controls of the recharge section (the amount chips, the custom amount box and its
// field, the pay-method chip) and the small pieces its form and its order cards share; the mode
// switch's segments are StyledButtons in CreditPalette::modeSegment.

#include "design/widgets/color_token.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>

class RechargeFlow;
class StyledText;

// A preset amount: the yuan with no decimals above "元" (CreditPalette::AmountChipStyle).
class RechargeAmountChip : public QAbstractButton {
public:
    RechargeAmountChip(double amount, QWidget *parent);
    QSize sizeHint() const override;

protected:
    // The owner decides what is selected; a tap only reports itself.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *event) override;
};

// The custom amount box: "或输入", the field, "元"; brand border while the custom amount is chosen.
class RechargeCustomBox : public QWidget {
public:
    RechargeCustomBox(RechargeFlow *flow, QWidget *parent);
    QLineEdit *field = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    RechargeFlow *flow_;
};

// The custom amount's field: the typed amount in the bold number font, its hint "金额" in the
// 13 px text of "或输入" and "元" and in their tertiary colour, on their line, so an empty field
// never reads as a typed value. A press in it or the focus coming to it chooses the custom amount,
// as a tap on the box does (the focus coming back with the window is no choice).
class RechargeCustomAmountField : public QLineEdit {
public:
    RechargeCustomAmountField(RechargeFlow *flow, QWidget *parent);
    // Kept here, not as the line edit's placeholder, which a style sheet would draw in the field's font.
    void setHint(const QString &hint);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    RechargeFlow *flow_;
    QString hint_;
};

// The only pay method: "支付宝" with a filled radio mark (CreditPalette::PayMethodChipStyle).
class RechargePayMethodChip : public QAbstractButton {
public:
    explicit RechargePayMethodChip(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A section title ("选择金额", "支付方式", "订单信息").
StyledText *rechargeSectionTitle(const QString &text, QWidget *parent);
// The fill and the border of the section's cards.
ColorToken rechargeSectionCardFill();
ColorToken rechargeSectionCardBorder();
// `w` with its text centred, when it is a text.
QWidget *rechargeCentred(QWidget *w);
