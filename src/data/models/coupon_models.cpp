/*
 * Reads coupon records and redemption results, writes the coupon cache form, and derives labels
 * and usability from the status code and the expiry compared with Clock's time at the call.
 * readTime is shared by both readers: text times are trimmed and parsed, and an unparsable one
 * fails with KindError. RedeemResult keeps only the code and credited amount, but checks the kinds
 * of its other keys.
 */
#include "data/models/coupon_models.h"

#include "data/models/json_reader.h"
#include "utils/clock.h"

std::optional<QDateTime> MyCoupon::readTime(const QJsonObject &o, const QString &key) {
    const QJsonValue v = o.value(key);
    // Unlike the strict text reads, a number or bool here gives none without an error.
    if (!v.isString()) return std::nullopt;
    const QString text = v.toString().trimmed();
    if (text.isEmpty()) return std::nullopt;
    const auto t = json::parseIsoDateTime(text);
    // The message names the key and the offending text.
    if (!t) throw json::KindError(QStringLiteral("Invalid date format (key \"%1\"): %2").arg(key, text));
    return t;
}

MyCoupon MyCoupon::fromJson(const QJsonObject &o) {
    json::requireAnyKey(o, {QStringLiteral("couponCode")}, QStringLiteral("优惠券"));
    MyCoupon c;
    c.couponCode = json::requiredNonEmptyString(o, QStringLiteral("couponCode"));
    c.batchName = json::strictString(o, QStringLiteral("batchName"));
    c.faceValue = json::toDouble(o.value(QStringLiteral("faceValue")));
    c.creditAmount = json::toDouble(o.value(QStringLiteral("creditAmount")));
    c.status = int(json::toInt(o.value(QStringLiteral("status"))));
    c.claimedAt = readTime(o, QStringLiteral("claimedAt"));
    c.redeemedAt = readTime(o, QStringLiteral("redeemedAt"));
    c.expireAt = readTime(o, QStringLiteral("expireAt"));
    return c;
}

json::ObjectWriter MyCoupon::toOrderedJson() const {
    // Turns a set time into ISO text and leaves none as none, so addOrNull writes null for it.
    const auto time = [](const std::optional<QDateTime> &t) {
        return t ? std::optional<QString>(json::isoText(*t)) : std::nullopt;
    };
    json::ObjectWriter w;
    w.add(u"couponCode", couponCode)
        .add(u"batchName", batchName)
        .add(u"faceValue", faceValue)
        .add(u"creditAmount", creditAmount)
        .add(u"status", qint64(status))
        .addOrNull(u"claimedAt", time(claimedAt))
        .addOrNull(u"redeemedAt", time(redeemedAt))
        .addOrNull(u"expireAt", time(expireAt));
    return w;
}

namespace {
// No expiry never counts as expired; an expiry equal to now in milliseconds is not yet expired.
bool expiredNow(const std::optional<QDateTime> &expireAt) {
    return expireAt && expireAt->toMSecsSinceEpoch() < Clock::nowMs();
}
}  // namespace

QString MyCoupon::statusLabel() const {
    switch (status) {
        case 1:
            // A coupon the server still calls usable shows as expired once its expireAt has passed
            // on this device.
            return expiredNow(expireAt) ? QStringLiteral("已过期") : QStringLiteral("待使用");
        case 2:
            return QStringLiteral("已核销");
        case 3:
            return QStringLiteral("已过期");
        case 4:
            return QStringLiteral("已作废");
        default:
            return QStringLiteral("未知");
    }
}

bool MyCoupon::isUsable() const {
    return status == 1 && !expiredNow(expireAt);
}

QString MyCoupon::displayCode(const QString &code) {
    // Example: "ABCDEFGHIJ" gives "ABCD****GHIJ"; an 8-character code is shown whole, since
    // masking it would hide nothing between the ends.
    if (code.size() < 9) return code;
    return code.left(4) + QStringLiteral("****") + code.right(4);
}

RedeemResult RedeemResult::fromJson(const QJsonObject &o) {
    // What a redemption gave is the answer: one that does not say it credited nothing.
    json::requireAnyKey(o, {QStringLiteral("creditAmount")}, QStringLiteral("核销结果"));
    RedeemResult r;
    r.couponCode = json::strictString(o, QStringLiteral("couponCode"));
    r.creditAmount = json::requiredLenientNumber(o, QStringLiteral("creditAmount"));
    // The four reads below only check kinds, and readTime also checks the format; their results
    // are dropped.
    json::strictOptionalDouble(o, QStringLiteral("faceValue"));
    json::strictOptionalDouble(o, QStringLiteral("newBalance"));
    MyCoupon::readTime(o, QStringLiteral("redeemedAt"));
    json::strictOptionalString(o, QStringLiteral("redeemOrderNo"));
    return r;
}
