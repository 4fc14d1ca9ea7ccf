#include "data/api/coupon_api.h"

#include "data/models/json_reader.h"
#include "data/models/json_writer.h"
#include "data/network/api_envelope.h"

CouponApiException::CouponApiException(int code, QString message) : code_(code), message_(std::move(message)) {
    what_ = toString().toUtf8();
}

QString CouponApiException::toString() const {
    return QStringLiteral("CouponApiException(%1): %2").arg(code_).arg(message_);
}

namespace {

// A 2xx answer that is no JSON is no answer of the service.
void requireJson(const HttpResponse &r) {
    if (apienvelope::isNotJson(r)) throw apienvelope::UnreadableAnswer(r);
}

}  // namespace

QJsonValue CouponApi::unwrap(const QJsonValue &body) {
    const apienvelope::Reading reading = apienvelope::read(body);
    const QJsonObject o = body.toObject();
    // A "code" key that holds null says no more yes than any other code but 0 or 200.
    if (reading.verdict == apienvelope::Verdict::silent && !apienvelope::namesCode(body)) return body;
    // The refusing envelope: the answer's own, else one that is its "data".
    QJsonObject refusing = o;
    if (reading.verdict == apienvelope::Verdict::accepted) {
        const QJsonValue data = o.value(QStringLiteral("data"));
        if (!data.isObject() || apienvelope::read(data).verdict != apienvelope::Verdict::refused) return data;
        refusing = data.toObject();
    }
    // "message" in its text form, whatever its kind; else the envelope's other texts.
    const QJsonValue message = refusing.value(QStringLiteral("message"));
    const QString text = json::isAbsent(message) ? apienvelope::read(refusing).message : json::toText(message);
    throw CouponApiException(apienvelope::codeNumber(refusing),
                             text.isEmpty() ? QStringLiteral("优惠券服务异常") : text);
}

QCoro::Task<QList<MyCoupon>> CouponApi::listMyCoupons() {
    // A refusal carries the coupon service's own code for its error.
    const HttpResponse r = co_await apienvelope::evenIfRefused(client_.get(QStringLiteral("/api/coupon/my")));
    requireJson(r);
    const QJsonValue data = unwrap(r.data);
    if (data.isArray()) co_return json::readStrictList<MyCoupon>(data.toArray(), &MyCoupon::fromJson);
    // An envelope that says yes with no data is an empty list; any other object must be a page
    // (records, or at least its total): one that is neither ({} or a gateway's object) says
    // nothing about the user's coupons, and an empty list would replace the cached ones.
    if (json::isAbsent(data) && apienvelope::read(r.data).verdict == apienvelope::Verdict::accepted) co_return {};
    const QJsonObject page = json::requireObject(data, QStringLiteral("answer"));
    json::requireAnyKeyNamed(page, {QStringLiteral("records"), QStringLiteral("total")}, QStringLiteral("优惠券列表"));
    co_return json::readStrictList<MyCoupon>(json::strictArray(page, QStringLiteral("records")), &MyCoupon::fromJson);
}

QCoro::Task<RedeemResult> CouponApi::redeem(QString couponCode) {
    json::ObjectWriter body;
    body.add(u"couponCode", couponCode);
    const HttpResponse r =
        co_await apienvelope::evenIfRefused(client_.post(QStringLiteral("/api/coupon/redeem"), body.bytes()));
    requireJson(r);
    const QJsonValue data = unwrap(r.data);
    // A redeem is done only when the service says so: an answer that says nothing credited nothing.
    if (apienvelope::read(r.data).verdict == apienvelope::Verdict::silent) throw apienvelope::UnreadableAnswer(r);
    co_return RedeemResult::fromJson(json::requireObject(data, QStringLiteral("answer")));
}
