#include "data/api/coupon_api.h"

#include "data/models/json_reader.h"
#include "data/models/json_writer.h"

CouponApiException::CouponApiException(int code, QString message) : code_(code), message_(std::move(message)) {
    what_ = toString().toUtf8();
}

QString CouponApiException::toString() const {
    return QStringLiteral("CouponApiException(%1): %2").arg(code_).arg(message_);
}

QJsonValue CouponApi::unwrap(const QJsonValue &body) {
    if (!body.isObject()) return body;
    const QJsonObject o = body.toObject();
    if (!o.contains(QStringLiteral("code"))) return body;
    const QJsonValue code = o.value(QStringLiteral("code"));
    if (code.isDouble() && code.toDouble() == 0.0) return o.value(QStringLiteral("data"));
    const QJsonValue message = o.value(QStringLiteral("message"));
    throw CouponApiException(
        json::isWhole(code) ? int(code.toInteger(qint64(code.toDouble()))) : -1,
        message.isNull() || message.isUndefined() ? QStringLiteral("优惠券服务异常") : json::toText(message));
}

QCoro::Task<QList<MyCoupon>> CouponApi::listMyCoupons() {
    const HttpResponse r = co_await client_.get(QStringLiteral("/api/coupon/my"));
    const QJsonValue data = unwrap(r.data);
    if (data.isArray()) co_return json::readStrictList<MyCoupon>(data.toArray(), &MyCoupon::fromJson);
    if (data.isObject() && data.toObject().contains(QStringLiteral("records"))) {
        co_return json::readStrictList<MyCoupon>(json::strictArray(data.toObject(), QStringLiteral("records")),
                                                 &MyCoupon::fromJson);
    }
    co_return {};
}

QCoro::Task<RedeemResult> CouponApi::redeem(QString couponCode) {
    json::ObjectWriter body;
    body.add(u"couponCode", couponCode);
    const HttpResponse r = co_await client_.post(QStringLiteral("/api/coupon/redeem"), body.bytes());
    co_return RedeemResult::fromJson(json::requireObject(unwrap(r.data), QStringLiteral("answer")));
}
