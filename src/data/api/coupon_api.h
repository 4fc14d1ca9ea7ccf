#pragma once

// The coupon service: the user's coupons and redeeming one by its code. Every failure (transport,
// HTTP, a refusal of the service, a parse failure) reaches the caller; nothing is logged here.

#include "data/models/coupon_models.h"
#include "data/network/dio_client.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <exception>

// A refusal of the coupon service: its code (4301: WeChat not bound; -1: the code was no integer)
// and message.
class CouponApiException : public std::exception {
public:
    CouponApiException(int code, QString message);
    int code() const { return code_; }
    const QString &message() const { return message_; }
    QString toString() const;  // "CouponApiException(<code>): <message>"
    const char *what() const noexcept override { return what_.constData(); }

private:
    int code_;
    QString message_;
    QByteArray what_;
};

class CouponApi {
public:
    explicit CouponApi(DioClient &client = DioClient::instance()) : client_(client) {}
    virtual ~CouponApi() = default;  // tests stand in for it

    virtual QCoro::Task<QList<MyCoupon>> listMyCoupons();
    virtual QCoro::Task<RedeemResult> redeem(QString couponCode);

    // No "code" or "success": the body as it is; one that says yes: its "data"; a refusal, also
    // one of an envelope that is its "data": CouponApiException.
    static QJsonValue unwrap(const QJsonValue &body);

private:
    DioClient &client_;
};
