#pragma once

// The rules of the cash recharge and of the order screens, as plain functions: the amount and the
// credits it buys, the checks before an order is made, what a pay status means, the payment data,
// the order time format, the presets setting and the cashier page's file name.

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

struct RechargeOrder;

namespace RechargeRules {

inline constexpr double kMaxAmount = 100000;   // yuan, one order at most
inline constexpr double kDefaultAmount = 100;  // chosen before the user picks a chip
inline const QList<double> kDefaultPresets{50, 100, 200};
inline constexpr int kCustomMaxLength = 4;  // digits of the custom amount

// The chosen preset, or the custom text (trimmed, parsed; 0 when it does not parse).
double finalAmount(double selectedAmount, bool useCustomAmount, const QString &customText);
// 0 while no rate is known.
double creditAmount(double finalAmount, double creditRate);
// The toast text of the first check that fails before an order is made; none when all pass.
std::optional<QString> validate(double finalAmount, double creditRate);

// 2 decimals ("100.00").
QString money(double value);
// No decimals, for the preset chips and coupon face values ("50").
QString whole(double value);

// Pay status: its label, whether polling ends, whether the order was paid.
QString payStatusLabel(int payStatus);
bool endsPolling(int payStatus);
// The pill colour: amber while waiting, green once paid, otherwise the quaternary text colour
// (given, as it depends on the theme).
QColor payStatusColour(int payStatus, const QColor &quaternary);
// "微信支付" for "wechat", else "支付宝".
QString payMethodLabel(const QString &payMethod);

// Usable payment data: present, not empty, not the server's "PAY_PENDING" placeholder.
bool hasUsablePayment(const std::optional<QString> &prepaidId);
bool isPayPending(const std::optional<QString> &prepaidId);

// An ISO 8601 date-time text written as "yyyy-MM-dd HH:mm:ss" in the time it states (no zone
// conversion); "-" for an empty text; a text that is no date-time is shown as it is.
QString formatOrderTime(const QString &text);

// The fields of an order its screens show (the order card, the success card, the pay dialog, the
// orders list), each as one label and one value.
enum class OrderField { orderNo, payAmount, creditAmount, payMethod, createdAt, paidAt };
struct OrderLine {
    OrderField field;
    QString label, value;
    bool operator==(const OrderLine &) const = default;
};
// "订单号" and the number; "支付金额" and "<payAmount, 2 decimals> 元"; "到账积分" and
// "<creditAmount, 2 decimals> 积分"; "支付方式" and its label; "创建时间" and "支付时间" with their
// times (formatOrderTime). None for a paid time the order does not have.
std::optional<OrderLine> orderLine(const RechargeOrder &order, OrderField field);
// The lines of `fields` in their order, those the order lacks left out.
QList<OrderLine> orderLines(const RechargeOrder &order, const QList<OrderField> &fields);

// The "recharge_presets" setting: JSON text of a list of numbers. None when it does not decode to
// a non-empty list of numbers.
std::optional<QList<double>> parsePresets(const QString &settingText);
QString presetsText(const QList<double> &presets);

// "alipay_pay_<orderNo>.html" with the order number reduced to [A-Za-z0-9_-] ("order" when
// nothing is left), so a server text can never leave the folder or name another file.
QString cashierFileName(const QString &orderNo);

}  // namespace RechargeRules
