/*
 * Reads the credit service's account, status amounts, transactions and recharge orders, writes the
 * account and transaction cache forms, and maps numeric codes to Chinese labels. Amounts go
 * through lenient number reads with per-field defaults. When "available" is missing it is derived
 * as balance minus frozen, so that field is worked out after those two. The account and order
 * readers require their key field before reading the rest, and the status reader requires one of
 * two keys.
 */
#include "data/models/credit_models.h"

namespace {
// Wraps a plain key for the json conversions that take a value rather than an object and key.
QJsonValue at(const QJsonObject &o, const char *key) {
    return o.value(QLatin1String(key));
}
}  // namespace

namespace {
// Falls back to def whenever lenientNumber gives none for the key.
double amount(const QJsonObject &o, const char *key, double def = 0.0) {
    return json::lenientNumber(o, QLatin1String(key)).value_or(def);
}
}  // namespace

CreditAccount CreditAccount::fromJson(const QJsonObject &o) {
    json::requireAnyKey(o, {QStringLiteral("balance")}, QStringLiteral("积分账户"));
    CreditAccount a;
    a.userId = json::toInt(at(o, "userId"));
    // Balance must be present and numeric; the other amounts fall back to defaults.
    a.balance = json::requiredLenientNumber(o, QStringLiteral("balance"));
    a.frozen = amount(o, "frozen");
    // Example: balance 100 and frozen 30 with no "available" give 70; a present "available" of 0
    // is kept as 0.
    a.available = amount(o, "available", a.balance - a.frozen);
    a.totalRecharged = amount(o, "totalRecharged");
    a.totalConsumed = amount(o, "totalConsumed");
    a.status = json::toInt(at(o, "status"));
    return a;
}

CreditStatusAmounts CreditStatusAmounts::fromJson(const QJsonObject &o) {
    // A status that names neither what is held nor what can be spent is no status: read as zero
    // credits it would block every run.
    json::requireAnyKey(o, {QStringLiteral("available"), QStringLiteral("balance")}, QStringLiteral("积分状态"));
    CreditStatusAmounts a;
    a.balance = amount(o, "balance");
    a.frozen = amount(o, "frozen");
    // Derived the same way as in CreditAccount, so balance and frozen must be read first.
    a.available = amount(o, "available", a.balance - a.frozen);
    // Missing thresholds take the class defaults rather than 0.
    a.warningThreshold = amount(o, "warningThreshold", kDefaultWarning);
    a.stopThreshold = amount(o, "stopThreshold", kDefaultStop);
    return a;
}

json::ObjectWriter CreditAccount::toOrderedJson() const {
    json::ObjectWriter w;
    w.add(u"userId", userId)
        .add(u"balance", balance)
        .add(u"frozen", frozen)
        .add(u"available", available)
        .add(u"totalRecharged", totalRecharged)
        .add(u"totalConsumed", totalConsumed)
        .add(u"status", status);
    return w;
}

CreditTransaction CreditTransaction::fromJson(const QJsonObject &o) {
    CreditTransaction t;
    // Checked before any field is read, so a record without "id" fails before the conversions run.
    json::requireAnyKey(o, {QStringLiteral("id")}, QStringLiteral("积分明细"));
    t.id = json::toInt(at(o, "id"));
    t.accountId = json::toInt(at(o, "accountId"));
    t.userId = json::toInt(at(o, "userId"));
    // txType is narrowed to int here and widened back for writing; typeLabel maps 1 to 6 and
    // anything else to "未知".
    t.txType = int(json::toInt(at(o, "txType")));
    t.amount = json::toDouble(at(o, "amount"));
    t.balanceAfter = json::toDouble(at(o, "balanceAfter"));
    t.frozenAfter = json::toDouble(at(o, "frozenAfter"));
    t.bizType = json::strictString(o, QStringLiteral("bizType"));
    t.bizId = json::strictString(o, QStringLiteral("bizId"));
    t.modelCode = json::strictString(o, QStringLiteral("modelCode"));
    t.promptTokens = json::toInt(at(o, "promptTokens"));
    t.completionTokens = json::toInt(at(o, "completionTokens"));
    t.unitPrice = json::toDouble(at(o, "unitPrice"));
    t.remark = json::strictString(o, QStringLiteral("remark"));
    // txTime stays as the server's text; nothing here parses it.
    t.txTime = json::strictString(o, QStringLiteral("txTime"));
    return t;
}

json::ObjectWriter CreditTransaction::toOrderedJson() const {
    json::ObjectWriter w;
    w.add(u"id", id)
        .add(u"accountId", accountId)
        .add(u"userId", userId)
        .add(u"txType", qint64(txType))
        .add(u"amount", amount)
        .add(u"balanceAfter", balanceAfter)
        .add(u"frozenAfter", frozenAfter)
        .add(u"bizType", bizType)
        .add(u"bizId", bizId)
        .add(u"modelCode", modelCode)
        .add(u"promptTokens", promptTokens)
        .add(u"completionTokens", completionTokens)
        .add(u"unitPrice", unitPrice)
        .add(u"remark", remark)
        .add(u"txTime", txTime);
    return w;
}

QString CreditTransaction::typeLabel(int txType) {
    switch (txType) {
        case 1:
            return QStringLiteral("充值");
        case 2:
            return QStringLiteral("消耗");
        case 3:
            return QStringLiteral("退款");
        case 4:
            return QStringLiteral("调整");
        case 5:
            return QStringLiteral("冻结");
        case 6:
            return QStringLiteral("解冻");
        default:
            return QStringLiteral("未知");
    }
}

RechargeOrder RechargeOrder::fromJson(const QJsonObject &o) {
    json::requireAnyKey(o, {QStringLiteral("orderNo")}, QStringLiteral("充值订单"));
    RechargeOrder r;
    r.orderNo = json::requiredNonEmptyString(o, QStringLiteral("orderNo"));
    r.userId = json::toInt(at(o, "userId"));
    r.payAmount = json::toDouble(at(o, "payAmount"));
    r.creditAmount = json::toDouble(at(o, "creditAmount"));
    // A missing payMethod reads as "wechat".
    r.payMethod = json::strictString(o, QStringLiteral("payMethod"), QStringLiteral("wechat"));
    // payStatus codes 0 to 4 have labels in payStatusLabel; any other reads as "未知".
    r.payStatus = int(json::toInt(at(o, "payStatus")));
    r.tradeNo = json::strictOptionalString(o, QStringLiteral("tradeNo"));
    r.prepaidId = json::strictOptionalString(o, QStringLiteral("prepaidId"));
    r.paidAt = json::strictOptionalString(o, QStringLiteral("paidAt"));
    r.createdAt = json::strictString(o, QStringLiteral("createdAt"));
    r.expireTime = json::strictOptionalString(o, QStringLiteral("expireTime"));
    return r;
}

QString RechargeOrder::payStatusLabel(int payStatus) {
    switch (payStatus) {
        case 0:
            return QStringLiteral("待支付");
        case 1:
            return QStringLiteral("已支付");
        case 2:
            return QStringLiteral("已取消");
        case 3:
            return QStringLiteral("已退款");
        case 4:
            return QStringLiteral("超时关闭");
        default:
            return QStringLiteral("未知");
    }
}

// Gives only the length, for example "len=32" for a 32-character id, so the id itself does not
// reach the log.
QString RechargeOrder::prepaidIdLogText() const {
    return prepaidId ? QStringLiteral("len=%1").arg(prepaidId->size()) : QStringLiteral("null");
}
