#pragma once

// Pieces of an order that the recharge section's order card and the pay dialog share.

#include "data/models/credit_models.h"

#include <QString>
#include <QWidget>

// A label (72 wide, small tertiary text) and its value (primary text, monospace when `mono`).
QWidget *orderRow(const QString &label, const QString &value, QWidget *parent, bool mono = false);
// The status pill of an order: its label on its colour.
QWidget *orderStatusPill(int payStatus, QWidget *parent);
// The QR code of a WeChat order's payment data, or an amber box that says it is unusable.
// `inDialog` picks the pay dialog's texts.
QWidget *wechatQrBlock(const RechargeOrder &order, QWidget *parent, bool inDialog);
// "支付金额：<payAmount> 元".
QWidget *payAmountLine(const RechargeOrder &order, QWidget *parent);
