#pragma once

// Pieces of an order that the recharge section's order card and the pay dialog share.

#include "data/models/credit_models.h"
#include "features/credit/recharge_rules.h"

#include <QString>
#include <QWidget>

class QBoxLayout;

// A label (72 wide, small tertiary text) and its value (primary text, monospace for the order number).
QWidget *orderRow(const RechargeRules::OrderLine &line, QWidget *parent);
// The rows of `fields` of `order`, one under the other.
void addOrderRows(QBoxLayout *column, const RechargeOrder &order, const QList<RechargeRules::OrderField> &fields,
                  QWidget *parent);
// The status pill of an order: its label on its colour.
QWidget *orderStatusPill(int payStatus, QWidget *parent);
// The QR code of a WeChat order's payment data, or an amber box that says it is unusable.
// `inDialog` picks the pay dialog's texts.
QWidget *wechatQrBlock(const RechargeOrder &order, QWidget *parent, bool inDialog);
// "支付金额：<payAmount> 元".
QWidget *payAmountLine(const RechargeOrder &order, QWidget *parent);
