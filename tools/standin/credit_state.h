/*
 * Keeps one user's credit account, ledger, recharge orders and coupons in memory as JSON objects,
 * loaded at construction from the credit seed data with every time placed relative to now. book is
 * the one method that moves balance, frozen and the totals; consume and pay both go through it,
 * and round2 rounds each figure to cents. A new order waits with payStatus 0 until pay runs,
 * either directly or once countCheck has counted paidAfterChecks status checks. expireOrders moves
 * waiting orders past their expireTime to status 4. Lookups by order number or coupon code return
 * pointers into the lists.
 */
#pragma once

// The stand-in's credit account, ledger, recharge orders and coupons (one demo user), seeded from
// seed/credit.json.

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <cmath>
#include <optional>

#include "standin/seed.h"

namespace standin {

struct CreditState {
    qint64 userId = 10001;
    qint64 accountId = 20001;
    // These four change only through book, and each is rounded to two decimals after every change.
    double balance = 0.0;
    double frozen = 0.0;
    double totalRecharged = 0.0;
    double totalConsumed = 0.0;
    // Copied from the seed and reported as status by accountJson; it is separate from the level
    // that statusJson works out.
    int accountStatus = 1;
    double warningThreshold = 10.0;
    double stopThreshold = 1.0;
    // createOrder and the seeded orders set creditAmount to round2(payAmount × cnyToCredit), so
    // 12.5 at the default of 10 gives 125 credits.
    double cnyToCredit = 10.0;
    QStringList presets;
    bool alipayConfigured = true;  // false: orders carry the "PAY_PENDING" placeholder payload
    bool wechatBound = true;       // false: the coupon service refuses with 4301
    QString payPageBase;           // where the mock cashier page posts to (the server's own address)
    QString payMethodOverride;     // "wechat": new orders are WeChat orders with a QR payload
    QString wechatPayload;         // a WeChat order's QR payload in place of the demo link
    // A waiting order is paid at this many status checks (0: only through the cashier page or a
    // confirmation), and closes (status 4) this long after it was made.
    int paidAfterChecks = 3;
    // Used by createOrder only; seeded orders expire 15 minutes after creation, or expireInDays
    // from now.
    qint64 orderLifetimeSecs = 900;
    double maxOrderAmount = 100000;
    // Status checks per order number; operator[] in countCheck starts an order at zero on its
    // first check.
    QHash<QString, int> checksByOrder;

    QList<QJsonObject> transactions;  // newest first
    QList<QJsonObject> orders;        // newest first
    QHash<QString, QString> orderByIdempotencyKey;
    QList<QJsonObject> coupons;
    // Ledger ids run on from here, one per book call, seeded entries included.
    qint64 nextTxId = 880001;
    // Only newOrderNo uses this; seeded orders number their suffix from 9001 instead.
    int orderCounter = 0;

    // Both use local time without fractions; book sorts on the fixed-width timeText form, and
    // expireOrders parses it.
    static QString timeText(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
    static QString isoText(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }
    // Rounds half away from zero to cents: 3.14159 gives 3.14, and -0.125 becomes -12.5, then -13,
    // then -0.13.
    static double round2(double v) { return std::round(v * 100.0) / 100.0; }

    CreditState() { seed(); }

    double available() const { return round2(balance - frozen); }

    QJsonObject accountJson() const {
        return {{QStringLiteral("userId"), userId},
                {QStringLiteral("balance"), balance},
                {QStringLiteral("frozen"), frozen},
                {QStringLiteral("available"), available()},
                {QStringLiteral("totalRecharged"), totalRecharged},
                {QStringLiteral("totalConsumed"), totalConsumed},
                {QStringLiteral("status"), accountStatus}};
    }

    QJsonObject statusJson() const {
        const double a = available();
        // The checks go from the stop threshold up: with thresholds 10 and 1, available 1 is
        // critical, 5 is warning and 10 is normal, and canExecute holds only above 1.
        const QString level = a <= stopThreshold     ? QStringLiteral("critical")
                              : a < warningThreshold ? QStringLiteral("warning")
                                                     : QStringLiteral("normal");
        return {{QStringLiteral("balance"), balance},
                {QStringLiteral("frozen"), frozen},
                {QStringLiteral("available"), a},
                {QStringLiteral("warningThreshold"), warningThreshold},
                {QStringLiteral("stopThreshold"), stopThreshold},
                {QStringLiteral("status"), level},
                {QStringLiteral("canExecute"), a > stopThreshold}};
    }

    // Books one ledger entry at `when` (newest first) and moves the balance.
    QJsonObject book(int txType, double amount, const QString &bizType, const QString &bizId, const QString &modelCode,
                     qint64 promptTokens, qint64 completionTokens, double unitPrice, const QString &remark,
                     const QDateTime &when = QDateTime::currentDateTime()) {
        // Types 5 and 6 touch only frozen, with the sign reversed: amount -3 raises frozen by 3,
        // so available falls by 3 while balance stays put.
        if (txType == 5 || txType == 6)
            frozen = round2(frozen - amount);  // freezing moves credits out of "available"
        else
            balance = round2(balance + amount);
        if (txType == 1) totalRecharged = round2(totalRecharged + amount);
        // Usage amounts are negative, so subtracting adds to the total: amount -2.5 lowers balance
        // by 2.5 and raises totalConsumed by 2.5.
        if (txType == 2) totalConsumed = round2(totalConsumed - amount);
        // balanceAfter and frozenAfter are read after the update above, so they show the figures
        // this entry leaves behind.
        QJsonObject tx{{QStringLiteral("id"), nextTxId++},
                       {QStringLiteral("accountId"), accountId},
                       {QStringLiteral("userId"), userId},
                       {QStringLiteral("txType"), txType},
                       {QStringLiteral("amount"), amount},
                       {QStringLiteral("balanceAfter"), balance},
                       {QStringLiteral("frozenAfter"), frozen},
                       {QStringLiteral("bizType"), bizType},
                       {QStringLiteral("bizId"), bizId},
                       {QStringLiteral("modelCode"), modelCode},
                       {QStringLiteral("promptTokens"), promptTokens},
                       {QStringLiteral("completionTokens"), completionTokens},
                       {QStringLiteral("unitPrice"), unitPrice},
                       {QStringLiteral("remark"), remark},
                       {QStringLiteral("txTime"), timeText(when)}};
        // Keep the ledger sorted newest first even for back-dated seed entries.
        qsizetype at = 0;
        // Plain string comparison orders the times correctly because timeText is fixed width; the
        // new entry goes before any entry of equal time, so among equal times the latest booking
        // comes first.
        while (at < transactions.size() && transactions[at].value(QStringLiteral("txTime")).toString() >
                                               tx.value(QStringLiteral("txTime")).toString())
            ++at;
        transactions.insert(at, tx);
        return tx;
    }

    // A model run's cost.
    void consume(double credits, const QString &modelCode, const QString &bizId, const QString &remark) {
        // Token counts follow from the credits: 2 credits give 1800 prompt and 620 completion
        // tokens, at a fixed unit price of 0.002.
        const qint64 prompt = qint64(credits * 900), completion = qint64(credits * 310);
        book(2, -round2(credits), QStringLiteral("chat_run"), bizId, modelCode, prompt, completion, 0.002, remark);
    }

    // Builds RC, then the current local time to the second, then the counter padded to at least
    // four digits; counter 7 ends in 0007, and orders made in the same second still differ.
    QString newOrderNo() {
        ++orderCounter;
        return QStringLiteral("RC%1%2")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")))
            .arg(orderCounter, 4, 10, QLatin1Char('0'));
    }

    // A linear search that returns the first match as a pointer into orders, or null for an
    // unknown number.
    QJsonObject *order(const QString &orderNo) {
        for (QJsonObject &o : orders) {
            if (o.value(QStringLiteral("orderNo")).toString() == orderNo) return &o;
        }
        return nullptr;
    }

    // Unpaid orders close once their time is up.
    void expireOrders() {
        const QDateTime now = QDateTime::currentDateTime();
        for (QJsonObject &o : orders) {
            // Only waiting orders can close; paid or already closed ones are left as they are.
            if (o.value(QStringLiteral("payStatus")).toInt() != 0) continue;
            const QDateTime expire = QDateTime::fromString(o.value(QStringLiteral("expireTime")).toString(),
                                                           QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // An expireTime that does not parse in the timeText format leaves the order waiting.
            if (expire.isValid() && expire <= now) o.insert(QStringLiteral("payStatus"), 4);
        }
    }

    // One status check of an order by the client; a waiting order is paid at the configured check.
    void countCheck(const QString &orderNo) {
        const QJsonObject *o = order(orderNo);
        // Unknown orders and orders no longer waiting are not counted.
        if (!o || o->value(QStringLiteral("payStatus")).toInt() != 0) return;
        const int checks = ++checksByOrder[orderNo];
        // With the default of 3, the first two checks leave the order waiting and the third pays
        // it; a value of 0 or below never pays here.
        if (paidAfterChecks > 0 && checks >= paidAfterChecks) pay(orderNo);
    }

    QJsonObject createOrder(double amount, const QString &method) {
        const QString no = newOrderNo();
        const QDateTime now = QDateTime::currentDateTime();
        QString payload;
        // An unconfigured payment setup takes precedence over the method: every order then gets
        // the PAY_PENDING_ payload.
        if (!alipayConfigured) {
            payload = QStringLiteral("PAY_PENDING_") + no;
        } else if (method == QLatin1String("alipay")) {
            // The alipay payload is a form posting to payPageBase/pay/mock/<order number>, with
            // the amount shown to two decimals.
            payload = QStringLiteral(
                          "<!DOCTYPE html><html><head><meta "
                          "charset=\"utf-8\"><title>支付宝收银台（演示）</title></head><body>"
                          "<form name=\"punchout_form\" method=\"post\" action=\"%1/pay/mock/%2\">"
                          "<p>订单 %2，应付 %3 元</p><input type=\"submit\" value=\"确认支付\"></form></body></html>")
                          .arg(payPageBase, no, QString::number(amount, 'f', 2));
        } else {
            // Any other method gets wechatPayload when it is set, and otherwise a weixin link
            // ending in the order number's last eight characters.
            payload =
                wechatPayload.isEmpty() ? QStringLiteral("weixin://wxpay/bizpayurl?pr=") + no.right(8) : wechatPayload;
        }
        QJsonObject o{{QStringLiteral("orderNo"), no},
                      {QStringLiteral("userId"), userId},
                      {QStringLiteral("payAmount"), amount},
                      {QStringLiteral("creditAmount"), round2(amount * cnyToCredit)},
                      {QStringLiteral("payMethod"), method},
                      {QStringLiteral("payStatus"), 0},
                      {QStringLiteral("tradeNo"), QJsonValue::Null},
                      {QStringLiteral("prepaidId"), payload},
                      {QStringLiteral("paidAt"), QJsonValue::Null},
                      {QStringLiteral("createdAt"), timeText(now)},
                      {QStringLiteral("expireTime"), timeText(now.addSecs(orderLifetimeSecs))}};
        // Prepending keeps orders newest first; expireTime is orderLifetimeSecs after now, 900
        // seconds by default.
        orders.prepend(o);
        return o;
    }

    // Marks an unpaid order paid and credits the account; false when it is not payable.
    bool pay(const QString &orderNo) {
        QJsonObject *o = order(orderNo);
        // Only a waiting order can be paid, so a second pay of the same order returns false and
        // credits nothing.
        if (!o || o->value(QStringLiteral("payStatus")).toInt() != 0) return false;
        const QDateTime now = QDateTime::currentDateTime();
        o->insert(QStringLiteral("payStatus"), 1);
        o->insert(QStringLiteral("paidAt"), timeText(now));
        o->insert(QStringLiteral("tradeNo"), QStringLiteral("2025%1").arg(now.toMSecsSinceEpoch()));
        // Credits the creditAmount stored when the order was made, not a fresh conversion, and
        // books it at the same now as paidAt.
        book(1, o->value(QStringLiteral("creditAmount")).toDouble(), QStringLiteral("recharge"), orderNo, QString(), 0,
             0, 0.0, QStringLiteral("现金充值 %1 元").arg(o->value(QStringLiteral("payAmount")).toDouble(), 0, 'f', 2),
             now);
        return true;
    }

    // A linear search by couponCode; the first match wins, and null means no such code.
    QJsonObject *coupon(const QString &code) {
        for (QJsonObject &c : coupons) {
            if (c.value(QStringLiteral("couponCode")).toString() == code) return &c;
        }
        return nullptr;
    }

private:
    // The demo data of tools/standin/seed/credit.json, with times relative to now.
    void seed() {
        // Each setting falls back to its current default when its key is missing or holds another
        // JSON type.
        const QJsonObject data = standin::seed(QStringLiteral("credit"));
        const QDateTime now = QDateTime::currentDateTime();
        // Shifts today back by daysAgo and sets the HH:mm time plus 12 seconds: daysAgo 2 and
        // 09:30 give 09:30:12 two days ago.
        const auto at = [&now](int daysAgo, const QString &time) {
            QDateTime t = now.addDays(-daysAgo);
            t.setTime(QTime::fromString(time, QStringLiteral("HH:mm")).addSecs(12));
            return t;
        };
        const QJsonObject account = data.value(QStringLiteral("account")).toObject();
        userId = account.value(QStringLiteral("userId")).toInteger(userId);
        accountId = account.value(QStringLiteral("accountId")).toInteger(accountId);
        accountStatus = account.value(QStringLiteral("status")).toInt(accountStatus);
        warningThreshold = account.value(QStringLiteral("warningThreshold")).toDouble(warningThreshold);
        stopThreshold = account.value(QStringLiteral("stopThreshold")).toDouble(stopThreshold);
        cnyToCredit = data.value(QStringLiteral("cnyToCredit")).toDouble(cnyToCredit);
        for (const QJsonValue &v : data.value(QStringLiteral("presets")).toArray()) presets << v.toString();
        wechatBound = data.value(QStringLiteral("wechatBound")).toBool(wechatBound);
        const QJsonObject rules = data.value(QStringLiteral("orderRules")).toObject();
        paidAfterChecks = rules.value(QStringLiteral("paidAfterChecks")).toInt(paidAfterChecks);
        orderLifetimeSecs = rules.value(QStringLiteral("lifetimeSeconds")).toInteger(orderLifetimeSecs);
        maxOrderAmount = rules.value(QStringLiteral("maxAmount")).toDouble(maxOrderAmount);

        // Oldest first, so every balanceAfter follows from the one before.
        for (const QJsonValue &v : data.value(QStringLiteral("ledger")).toArray()) {
            const QJsonObject e = v.toObject();
            const int txType = e.value(QStringLiteral("txType")).toInt();
            const double amount = e.value(QStringLiteral("amount")).toDouble();
            const double credits = std::fabs(amount);
            // Usage entries get the same token and price figures as consume; other types book zero
            // tokens.
            const bool usage = txType == 2;
            // Booking through book builds balance and the totals up from zero, one entry at a
            // time.
            book(txType, amount, e.value(QStringLiteral("bizType")).toString(),
                 e.value(QStringLiteral("bizId")).toString(), e.value(QStringLiteral("model")).toString(),
                 usage ? qint64(credits * 900) : 0, usage ? qint64(credits * 310) : 0, usage ? 0.002 : 0.0,
                 e.value(QStringLiteral("remark")).toString(),
                 at(e.value(QStringLiteral("daysAgo")).toInt(), e.value(QStringLiteral("time")).toString()));
        }

        // Seeded order numbers use the creation time and 9001 plus the order's position in the
        // file.
        int n = 0;
        for (const QJsonValue &v : data.value(QStringLiteral("orders")).toArray()) {
            const QJsonObject e = v.toObject();
            const QDateTime created =
                at(e.value(QStringLiteral("daysAgo")).toInt(), e.value(QStringLiteral("time")).toString());
            const int status = e.value(QStringLiteral("status")).toInt();
            const double amount = e.value(QStringLiteral("amount")).toDouble();
            const QString method = e.value(QStringLiteral("method")).toString();
            const QString no =
                QStringLiteral("RC%1%2").arg(created.toString(QStringLiteral("yyyyMMddHHmmss"))).arg(9001 + n++);
            const QString payload = e.value(QStringLiteral("payload")).toString();
            QJsonValue prepaid;
            // Payload values other than qr and pending leave prepaidId null.
            if (payload == QLatin1String("qr")) prepaid = QStringLiteral("weixin://wxpay/bizpayurl?pr=") + no.right(8);
            if (payload == QLatin1String("pending")) prepaid = QStringLiteral("PAY_PENDING_") + no;
            // expireInDays counts from now, not from creation; without it, a seeded waiting order
            // older than 15 minutes closes at the next expireOrders.
            const QDateTime expire = e.contains(QStringLiteral("expireInDays"))
                                         ? now.addDays(e.value(QStringLiteral("expireInDays")).toInt())
                                         : created.addSecs(15 * 60);
            // Appended in file order, so the list keeps the file's order; tradeNo and paidAt are
            // set only for status 1 or 3, with paidAt two minutes after creation.
            orders.append(QJsonObject{
                {QStringLiteral("orderNo"), no},
                {QStringLiteral("userId"), userId},
                {QStringLiteral("payAmount"), amount},
                {QStringLiteral("creditAmount"), round2(amount * cnyToCredit)},
                {QStringLiteral("payMethod"), method},
                {QStringLiteral("payStatus"), status},
                {QStringLiteral("tradeNo"), status == 1 || status == 3
                                                ? QJsonValue(QStringLiteral("2025%1").arg(created.toMSecsSinceEpoch()))
                                                : QJsonValue()},
                {QStringLiteral("prepaidId"), prepaid},
                {QStringLiteral("paidAt"),
                 status == 1 || status == 3 ? QJsonValue(timeText(created.addSecs(120))) : QJsonValue()},
                {QStringLiteral("createdAt"), timeText(created)},
                {QStringLiteral("expireTime"), timeText(expire)}});
        }

        for (const QJsonValue &v : data.value(QStringLiteral("coupons")).toArray()) {
            const QJsonObject e = v.toObject();
            // A numeric day count becomes an isoText time that many days ago; any other value
            // gives null.
            const auto days = [&](const char *key) -> QJsonValue {
                const QJsonValue d = e.value(QLatin1String(key));
                return d.isDouble() ? QJsonValue(isoText(now.addDays(-d.toInt()))) : QJsonValue();
            };
            // Unlike the claimed and redeemed days, expireInDays counts forward from now.
            const QJsonValue expire = e.value(QStringLiteral("expireInDays"));
            coupons << QJsonObject{
                {QStringLiteral("couponCode"), e.value(QStringLiteral("code")).toString()},
                {QStringLiteral("batchName"), e.value(QStringLiteral("batch")).toString()},
                {QStringLiteral("faceValue"), e.value(QStringLiteral("face")).toDouble()},
                {QStringLiteral("creditAmount"), e.value(QStringLiteral("credits")).toDouble()},
                {QStringLiteral("status"), e.value(QStringLiteral("status")).toInt()},
                {QStringLiteral("claimedAt"), days("claimedDaysAgo")},
                {QStringLiteral("redeemedAt"), days("redeemedDaysAgo")},
                {QStringLiteral("expireAt"),
                 expire.isDouble() ? QJsonValue(isoText(now.addDays(expire.toInt()))) : QJsonValue()}};
        }
    }
};

}  // namespace standin
