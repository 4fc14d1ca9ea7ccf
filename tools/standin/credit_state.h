#pragma once

// The stand-in's credit account, ledger, recharge orders and coupons (one demo user).

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <cmath>
#include <optional>

namespace standin {

struct CreditState {
    qint64 userId = 10001;
    qint64 accountId = 20001;
    double balance = 0.0;
    double frozen = 0.0;
    double totalRecharged = 0.0;
    double totalConsumed = 0.0;
    int accountStatus = 1;
    double warningThreshold = 10.0;
    double stopThreshold = 1.0;
    double cnyToCredit = 10.0;
    QStringList presets{QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("500"),
                        QStringLiteral("1000")};
    bool alipayConfigured = true;  // false: orders carry the "PAY_PENDING" placeholder payload
    bool wechatBound = true;       // false: the coupon service refuses with 4301
    QString payPageBase;           // where the mock cashier page posts to (the server's own address)

    QList<QJsonObject> transactions;  // newest first
    QList<QJsonObject> orders;        // newest first
    QHash<QString, QString> orderByIdempotencyKey;
    QList<QJsonObject> coupons;
    qint64 nextTxId = 880001;
    int orderCounter = 0;

    static QString timeText(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
    static QString isoText(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }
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
        if (txType == 5 || txType == 6)
            frozen = round2(frozen - amount);  // freezing moves credits out of "available"
        else
            balance = round2(balance + amount);
        if (txType == 1) totalRecharged = round2(totalRecharged + amount);
        if (txType == 2) totalConsumed = round2(totalConsumed - amount);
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
        while (at < transactions.size() && transactions[at].value(QStringLiteral("txTime")).toString() >
                                               tx.value(QStringLiteral("txTime")).toString())
            ++at;
        transactions.insert(at, tx);
        return tx;
    }

    // A model run's cost.
    void consume(double credits, const QString &modelCode, const QString &bizId, const QString &remark) {
        const qint64 prompt = qint64(credits * 900), completion = qint64(credits * 310);
        book(2, -round2(credits), QStringLiteral("chat_run"), bizId, modelCode, prompt, completion, 0.002, remark);
    }

    QString newOrderNo() {
        ++orderCounter;
        return QStringLiteral("RC%1%2")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")))
            .arg(orderCounter, 4, 10, QLatin1Char('0'));
    }

    QJsonObject *order(const QString &orderNo) {
        for (QJsonObject &o : orders) {
            if (o.value(QStringLiteral("orderNo")).toString() == orderNo) return &o;
        }
        return nullptr;
    }

    // Unpaid orders close after 15 minutes.
    void expireOrders() {
        const QDateTime now = QDateTime::currentDateTime();
        for (QJsonObject &o : orders) {
            if (o.value(QStringLiteral("payStatus")).toInt() != 0) continue;
            const QDateTime expire = QDateTime::fromString(o.value(QStringLiteral("expireTime")).toString(),
                                                           QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (expire.isValid() && expire < now) o.insert(QStringLiteral("payStatus"), 4);
        }
    }

    QJsonObject createOrder(double amount, const QString &method) {
        const QString no = newOrderNo();
        const QDateTime now = QDateTime::currentDateTime();
        QString payload;
        if (!alipayConfigured) {
            payload = QStringLiteral("PAY_PENDING_") + no;
        } else if (method == QLatin1String("alipay")) {
            payload = QStringLiteral(
                          "<!DOCTYPE html><html><head><meta "
                          "charset=\"utf-8\"><title>支付宝收银台（演示）</title></head><body>"
                          "<form name=\"punchout_form\" method=\"post\" action=\"%1/pay/mock/%2\">"
                          "<p>订单 %2，应付 %3 元</p><input type=\"submit\" value=\"确认支付\"></form></body></html>")
                          .arg(payPageBase, no, QString::number(amount, 'f', 2));
        } else {
            payload = QStringLiteral("weixin://wxpay/bizpayurl?pr=") + no.right(8);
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
                      {QStringLiteral("expireTime"), timeText(now.addSecs(15 * 60))}};
        orders.prepend(o);
        return o;
    }

    // Marks an unpaid order paid and credits the account; false when it is not payable.
    bool pay(const QString &orderNo) {
        QJsonObject *o = order(orderNo);
        if (!o || o->value(QStringLiteral("payStatus")).toInt() != 0) return false;
        const QDateTime now = QDateTime::currentDateTime();
        o->insert(QStringLiteral("payStatus"), 1);
        o->insert(QStringLiteral("paidAt"), timeText(now));
        o->insert(QStringLiteral("tradeNo"), QStringLiteral("2025%1").arg(now.toMSecsSinceEpoch()));
        book(1, o->value(QStringLiteral("creditAmount")).toDouble(), QStringLiteral("recharge"), orderNo, QString(), 0,
             0, 0.0, QStringLiteral("现金充值 %1 元").arg(o->value(QStringLiteral("payAmount")).toDouble(), 0, 'f', 2),
             now);
        return true;
    }

    QJsonObject *coupon(const QString &code) {
        for (QJsonObject &c : coupons) {
            if (c.value(QStringLiteral("couponCode")).toString() == code) return &c;
        }
        return nullptr;
    }

private:
    void seed() {
        const QDateTime now = QDateTime::currentDateTime();
        const auto ago = [&now](int days, int hour, int minute) {
            QDateTime t = now.addDays(-days);
            t.setTime(QTime(hour, minute, 12));
            return t;
        };
        struct Entry {
            int days, hour, minute, txType;
            double amount;
            const char *bizType, *bizId, *model, *remark;
        };
        // Oldest first, so every balanceAfter follows from the one before.
        const Entry entries[] = {
            {40, 9, 30, 1, 500.0, "coupon_redeem", "CR202501050001", "", "新用户注册礼现金券兑换"},
            {36, 20, 17, 1, 2000.0, "recharge", "RC202501080001", "", "现金充值 200.00 元"},
            {33, 10, 2, 2, -3.42, "chat_run", "run-0001", "deepseek-v3", "速答：贵州茅台(600519)最新估值水平"},
            {31, 14, 40, 2, -18.6, "chat_run", "run-0002", "deepseek-r1", "深度研究：宁德时代(300750)产业链格局"},
            {29, 9, 51, 2, -2.15, "chat_run", "run-0003", "deepseek-v3", "速答：招商银行(600036)分红政策"},
            {27, 16, 8, 2, -25.3, "chat_run", "run-0004", "deepseek-r1", "深度研究：比亚迪(002594)技术面与资金面"},
            {24, 11, 27, 2, -4.08, "chat_run", "run-0005", "qwen-max", "速答：中国平安(601318)保险业务结构"},
            {21, 15, 33, 2, -31.75, "task_run", "task-0001", "deepseek-r1", "定时任务：自选股每日复盘"},
            {19, 10, 45, 2, -2.6, "chat_run", "run-0006", "deepseek-v3", "速答：隆基绿能(601012)产能情况"},
            {16, 13, 12, 2, -22.4, "chat_run", "run-0007", "deepseek-r1", "深度研究：半导体设备国产化进展"},
            {14, 9, 5, 2, -3.9, "chat_run", "run-0008", "qwen-max", "速答：五粮液(000858)渠道库存"},
            {12, 20, 18, 2, -28.1, "task_run", "task-0002", "deepseek-r1", "定时任务：自选股每日复盘"},
            {11, 8, 0, 3, 6.5, "refund", "task-0002", "deepseek-r1", "任务中断退款"},
            {10, 17, 40, 4, 20.0, "adjust", "ADJ-0001", "", "客服补偿"},
            {9, 10, 36, 2, -1.85, "chat_run", "run-0009", "deepseek-v3", "速答：美的集团(000333)海外收入占比"},
            {7, 14, 22, 2, -19.95, "chat_run", "run-0010", "deepseek-r1", "深度研究：中际旭创(300308)光模块需求"},
            {5, 9, 48, 2, -3.3, "chat_run", "run-0011", "deepseek-v3", "速答：长江电力(600900)来水情况"},
            {3, 15, 10, 2, -26.7, "task_run", "task-0003", "deepseek-r1", "定时任务：自选股每日复盘"},
            {2, 11, 3, 2, -2.45, "chat_run", "run-0012", "qwen-max", "速答：紫金矿业(601899)铜金产量"},
            {1, 16, 55, 2, -17.2, "chat_run", "run-0013", "deepseek-r1", "深度研究：贵州茅台(600519)基本面分析"},
            {0, 9, 20, 5, -12.0, "freeze", "task-0004", "deepseek-r1", "定时任务运行预冻结"},
        };
        for (const Entry &e : entries) {
            const double credits = std::fabs(e.amount);
            const bool usage = e.txType == 2;
            book(e.txType, e.amount, QString::fromUtf8(e.bizType), QString::fromUtf8(e.bizId),
                 QString::fromUtf8(e.model), usage ? qint64(credits * 900) : 0, usage ? qint64(credits * 310) : 0,
                 usage ? 0.002 : 0.0, QString::fromUtf8(e.remark), ago(e.days, e.hour, e.minute));
        }

        const auto seedOrder = [&](int days, double amount, int status, const QString &method) {
            QJsonObject o{
                {QStringLiteral("orderNo"), QStringLiteral("RC%1%2")
                                                .arg(ago(days, 20, 15).toString(QStringLiteral("yyyyMMddHHmmss")))
                                                .arg(9000 + days)},
                {QStringLiteral("userId"), userId},
                {QStringLiteral("payAmount"), amount},
                {QStringLiteral("creditAmount"), round2(amount * cnyToCredit)},
                {QStringLiteral("payMethod"), method},
                {QStringLiteral("payStatus"), status},
                {QStringLiteral("tradeNo"),
                 status == 1 ? QJsonValue(QStringLiteral("2025010822001410001")) : QJsonValue()},
                {QStringLiteral("prepaidId"), QJsonValue::Null},
                {QStringLiteral("paidAt"), status == 1 ? QJsonValue(timeText(ago(days, 20, 17))) : QJsonValue()},
                {QStringLiteral("createdAt"), timeText(ago(days, 20, 15))},
                {QStringLiteral("expireTime"), timeText(ago(days, 20, 30))}};
            orders.append(o);
        };
        seedOrder(6, 100.0, 4, QStringLiteral("alipay"));
        seedOrder(20, 50.0, 2, QStringLiteral("alipay"));
        seedOrder(36, 200.0, 1, QStringLiteral("alipay"));

        const auto couponJson = [&](const QString &code, const QString &batch, double face, double credits, int status,
                                    int claimedDaysAgo, std::optional<int> redeemedDaysAgo,
                                    std::optional<int> expireInDays) {
            return QJsonObject{{QStringLiteral("couponCode"), code},
                               {QStringLiteral("batchName"), batch},
                               {QStringLiteral("faceValue"), face},
                               {QStringLiteral("creditAmount"), credits},
                               {QStringLiteral("status"), status},
                               {QStringLiteral("claimedAt"), isoText(now.addDays(-claimedDaysAgo))},
                               {QStringLiteral("redeemedAt"),
                                redeemedDaysAgo ? QJsonValue(isoText(now.addDays(-*redeemedDaysAgo))) : QJsonValue()},
                               {QStringLiteral("expireAt"),
                                expireInDays ? QJsonValue(isoText(now.addDays(*expireInDays))) : QJsonValue()}};
        };
        coupons << couponJson(QStringLiteral("MRLSPRING2025A8"), QStringLiteral("春季投研体验活动"), 50.0, 0.0, 1, 3,
                              std::nullopt, 27)
                << couponJson(QStringLiteral("MRLVIP88"), QStringLiteral("VIP 专享券"), 100.0, 0.0, 1, 1, std::nullopt,
                              std::nullopt)
                << couponJson(QStringLiteral("MRLNEWUSER0016"), QStringLiteral("新用户注册礼"), 50.0, 500.0, 2, 41, 40,
                              10)
                << couponJson(QStringLiteral("MRLWINTER24X9"), QStringLiteral("冬季回馈"), 30.0, 0.0, 3, 90,
                              std::nullopt, -30);
    }
};

}  // namespace standin
