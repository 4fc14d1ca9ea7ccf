#pragma once

// The credit service's records: the account, the balance status's amounts, one ledger entry, one
// cash recharge order and a page of a list. Numbers are read leniently (a number or a numeric
// text), texts strictly: a present text field of another kind fails the whole read with
// json::KindError. Each record needs its own fields (listed at its reader): an object without them
// is not that record, and reading it fails rather than giving zeros.

#include "data/models/json_reader.h"
#include "data/models/json_writer.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

struct CreditAccount {
    qint64 userId = 0;
    double balance = 0.0;  // frozen part included
    double frozen = 0.0;
    double available = 0.0;
    double totalRecharged = 0.0;
    double totalConsumed = 0.0;
    qint64 status = 0;  // the server's account state, stored only

    // Needs "balance"; "available" when present and not null, else balance minus frozen. Every
    // amount, present, must be a finite number or numeric text ("available": [] or "balance":
    // "NaN" fail the read).
    static CreditAccount fromJson(const QJsonObject &o);
    // The seven keys in field order, the cache form.
    json::ObjectWriter toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    bool operator==(const CreditAccount &) const = default;
};

// The amounts of a balance status answer (and of its cache form). Needs "available" or
// "balance"; every amount, present, a finite number or numeric text. Missing thresholds are the
// defaults 10 and 1; a missing "available" is balance minus frozen.
struct CreditStatusAmounts {
    static constexpr double kDefaultWarning = 10.0;
    static constexpr double kDefaultStop = 1.0;

    double balance = 0.0;
    double frozen = 0.0;
    double available = 0.0;
    double warningThreshold = kDefaultWarning;
    double stopThreshold = kDefaultStop;

    static CreditStatusAmounts fromJson(const QJsonObject &o);
};

struct CreditTransaction {
    qint64 id = 0;
    qint64 accountId = 0;
    qint64 userId = 0;
    int txType = 0;
    double amount = 0.0;  // positive in, negative out
    double balanceAfter = 0.0;
    double frozenAfter = 0.0;
    QString bizType;
    QString bizId;
    QString modelCode;
    qint64 promptTokens = 0;
    qint64 completionTokens = 0;
    double unitPrice = 0.0;
    QString remark;
    QString txTime;

    // Needs "id".
    static CreditTransaction fromJson(const QJsonObject &o);
    json::ObjectWriter toOrderedJson() const;  // the fifteen keys in field order
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    // "充值", "消耗", "退款", "调整", "冻结", "解冻", else "未知".
    static QString typeLabel(int txType);
    QString typeLabel() const { return typeLabel(txType); }
    bool operator==(const CreditTransaction &) const = default;
};

struct RechargeOrder {
    QString orderNo;
    qint64 userId = 0;
    double payAmount = 0.0;     // yuan
    double creditAmount = 0.0;  // credits the order gives
    QString payMethod = QStringLiteral("wechat");
    int payStatus = 0;
    std::optional<QString> tradeNo;
    std::optional<QString> prepaidId;  // payment page (alipay) or QR-code content
    std::optional<QString> paidAt;
    QString createdAt;
    std::optional<QString> expireTime;

    // Needs a non-empty "orderNo": an order without its number is no order.
    static RechargeOrder fromJson(const QJsonObject &o);
    // "待支付", "已支付", "已取消", "已退款", "超时关闭", else "未知".
    static QString payStatusLabel(int payStatus);
    QString payStatusLabel() const { return payStatusLabel(payStatus); }
    // Paid, cancelled and closed orders need no further polling.
    static bool payStatusIsFinal(int payStatus) { return payStatus == 1 || payStatus == 2 || payStatus == 4; }
    // "null", or "len=<n>": the payment payload itself is never logged.
    QString prepaidIdLogText() const;
    bool operator==(const RechargeOrder &) const = default;
};

template <class T>
struct PageResult {
    QList<T> records;
    qint64 total = 0;

    // Needs "records" or "total". "records" absent or null: empty; otherwise a list of objects.
    // "total", "pages", "current" and "size" must be integers when present (the last three are
    // checked, not kept).
    static PageResult fromJson(const QJsonObject &o, const std::function<T(const QJsonObject &)> &item) {
        json::requireAnyKeyNamed(o, {QStringLiteral("records"), QStringLiteral("total")}, QStringLiteral("分页结果"));
        PageResult page;
        page.records = json::readStrictList<T>(json::strictArray(o, QStringLiteral("records")), item);
        page.total = json::strictInt(o, QStringLiteral("total"), 0);
        for (const char *key : {"pages", "current", "size"}) json::strictOptionalInt(o, QLatin1String(key));
        return page;
    }
};
