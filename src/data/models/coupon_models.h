#pragma once

// The coupon service's records. Numbers lenient, texts strict, times through readTime.

#include "data/models/json_writer.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

struct MyCoupon {
    QString couponCode;
    QString batchName;          // the campaign's name
    double faceValue = 0.0;     // yuan
    double creditAmount = 0.0;  // credits the redemption gave
    int status = 0;             // 1 to be used, 2 redeemed, 3 expired, 4 voided
    std::optional<QDateTime> claimedAt;
    std::optional<QDateTime> redeemedAt;
    std::optional<QDateTime> expireAt;

    // Needs a non-empty "couponCode".
    static MyCoupon fromJson(const QJsonObject &o);
    // The eight keys in field order, times as ISO-8601 texts or null: the cache form.
    json::ObjectWriter toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }

    // "Now" is read from Clock at the moment of the call.
    QString statusLabel() const;
    bool isUsable() const;
    // Codes of 9 or more characters show as first 4 + "****" + last 4.
    static QString displayCode(const QString &code);
    QString displayCode() const { return displayCode(couponCode); }

    // A text is trimmed; a non-empty one must parse as ISO-8601 (KindError otherwise). None, an
    // empty text or a value that is no text gives none.
    static std::optional<QDateTime> readTime(const QJsonObject &o, const QString &key);

    bool operator==(const MyCoupon &) const = default;
};

struct RedeemResult {
    QString couponCode;
    double creditAmount = 0.0;  // credits added

    // Needs "creditAmount" (a number or numeric text). "faceValue", "newBalance", "redeemedAt" and
    // "redeemOrderNo" are type-checked, not kept.
    static RedeemResult fromJson(const QJsonObject &o);
};
