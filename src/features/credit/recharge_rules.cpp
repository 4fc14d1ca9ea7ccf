/*
 * Pure functions that turn recharge choices and order data into numbers and display text, keeping
 * no state of their own. The amount comes from a preset or from parsed custom text, and the
 * credits from that amount times the rate. validate then tests amount, cap and rate in that order.
 * Pay-status helpers defer to RechargeOrder, order lines pair a label with a formatted value,
 * presets round-trip through compact JSON, and the cashier file name is filtered out of the order
 * number.
 */
#include "features/credit/recharge_rules.h"

#include "data/models/credit_models.h"
#include "design/tokens/credit_palette.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTime>
#include <cmath>

namespace RechargeRules {

double finalAmount(double selectedAmount, bool useCustomAmount, const QString &customText) {
    if (!useCustomAmount) return selectedAmount;
    bool ok = false;
    // " 12.5 " trims and parses to 12.5, while "" or "abc" fail the parse and give 0. A parsed
    // infinity or NaN is also mapped to 0, so validate later rejects it as not positive.
    const double v = customText.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

double creditAmount(double finalAmount, double creditRate) {
    // For example, 100 yuan at a rate of 10 gives 1000 credits, and a rate of 0 or below gives 0.
    return creditRate > 0 ? finalAmount * creditRate : 0.0;
}

std::optional<QString> validate(double finalAmount, double creditRate) {
    // The negated comparisons also catch NaN, because NaN > 0 is false. With amount 0 and rate 0
    // the amount message wins, and exactly 100000 passes the cap while 100000.01 fails it.
    if (!(finalAmount > 0)) return QStringLiteral("请输入有效金额");
    if (finalAmount > kMaxAmount) return QStringLiteral("单笔充值金额不能超过 100,000 元");
    if (!(creditRate > 0)) return QStringLiteral("汇率未加载，请稍后重试");
    return std::nullopt;
}

QString money(double value) {
    // 'f' with precision 2 rounds and pads: 12.5 becomes "12.50". whole rounds in the same way, so
    // 49.6 becomes "50".
    return QString::number(value, 'f', 2);
}

QString whole(double value) {
    return QString::number(value, 'f', 0);
}

QString payStatusLabel(int payStatus) {
    return RechargeOrder::payStatusLabel(payStatus);
}

bool endsPolling(int payStatus) {
    return RechargeOrder::payStatusIsFinal(payStatus);
}

QColor payStatusColour(int payStatus, const QColor &quaternary) {
    // Only statuses 0 and 1 have colours of their own; any other value, such as 2, takes the
    // colour the caller passed.
    if (payStatus == 0) return CreditPalette::warning();
    if (payStatus == 1) return CreditPalette::success();
    return quaternary;
}

QString payMethodLabel(const QString &payMethod) {
    // The match is exact, so "WeChat" or an empty method also gets the Alipay label.
    return payMethod == QLatin1String("wechat") ? QStringLiteral("微信支付") : QStringLiteral("支付宝");
}

bool isPayPending(const std::optional<QString> &prepaidId) {
    // This is a prefix match, so any text that begins with the placeholder counts as pending.
    return prepaidId && prepaidId->startsWith(QLatin1String("PAY_PENDING"));
}

bool hasUsablePayment(const std::optional<QString> &prepaidId) {
    // An empty id is not pending, yet it still counts as unusable.
    return prepaidId && !prepaidId->isEmpty() && !isPayPending(prepaidId);
}

QString formatOrderTime(const QString &text) {
    if (text.isEmpty()) return QStringLiteral("-");
    // Date, optional time with optional seconds and fraction, optional zone; the stated wall time
    // is what is shown.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,]\d+)?)?\s*(?:Z|z|[+-]\d{2}(?::?\d{2})?)?)?\s*\z)"));
    // Missing time groups capture as empty text, which toInt reads as 0, so a date alone is shown
    // with 00:00:00. Fractions and zones are matched but dropped.
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return text;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // A text shaped right but out of range, such as month 13 or hour 25, fails validity and is
    // returned unchanged.
    if (!date.isValid() || !time.isValid()) return text;
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

std::optional<OrderLine> orderLine(const RechargeOrder &order, OrderField field) {
    switch (field) {
        case OrderField::orderNo:
            return OrderLine{field, QStringLiteral("订单号"), order.orderNo};
        case OrderField::payAmount:
            return OrderLine{field, QStringLiteral("支付金额"), money(order.payAmount) + QStringLiteral(" 元")};
        case OrderField::creditAmount:
            return OrderLine{field, QStringLiteral("到账积分"), money(order.creditAmount) + QStringLiteral(" 积分")};
        case OrderField::payMethod:
            return OrderLine{field, QStringLiteral("支付方式"), payMethodLabel(order.payMethod)};
        case OrderField::createdAt:
            return OrderLine{field, QStringLiteral("创建时间"), formatOrderTime(order.createdAt)};
        case OrderField::paidAt:
            if (!order.paidAt) return std::nullopt;
            return OrderLine{field, QStringLiteral("支付时间"), formatOrderTime(*order.paidAt)};
    }
    // Reached only for a value outside the enum's named cases.
    return std::nullopt;
}

QList<OrderLine> orderLines(const RechargeOrder &order, const QList<OrderField> &fields) {
    QList<OrderLine> lines;
    for (OrderField field : fields)
        if (std::optional<OrderLine> line = orderLine(order, field)) lines << *line;
    return lines;
}

std::optional<QList<double>> parsePresets(const QString &settingText) {
    const QJsonDocument doc = QJsonDocument::fromJson(settingText.toUtf8());
    // Anything but a JSON array, including an object or text that does not parse, gives none.
    if (!doc.isArray()) return std::nullopt;
    QList<double> out;
    for (const QJsonValue &v : doc.array()) {
        // One non-number element, such as "50" as a string or null, rejects the whole list rather
        // than being skipped.
        if (!v.isDouble()) return std::nullopt;
        out << v.toDouble();
    }
    if (out.isEmpty()) return std::nullopt;
    return out;
}

QString presetsText(const QList<double> &presets) {
    QJsonArray array;
    for (double v : presets) array.append(v);
    // The compact form has no spaces, so {50, 100, 200} becomes one bracketed line that
    // parsePresets can read back.
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString cashierFileName(const QString &orderNo) {
    QString safe;
    for (const QChar c : orderNo) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('-'))
            safe += c;
    }
    if (safe.isEmpty()) safe = QStringLiteral("order");
    return QStringLiteral("alipay_pay_") + safe + QStringLiteral(".html");
}

}  // namespace RechargeRules
