// Credit and coupon routes: the account and its status, the ledger, rate and presets, cash recharge
// orders (with a mock cashier page), and coupons with redemption.
#include "standin/credit_state.h"
#include "standin/server.h"

#include <QJsonArray>
#include <QJsonObject>

namespace standin {

namespace {

// {records, total, pages, current, size} of a 1-based page.
QJsonObject page(const QList<QJsonObject> &all, const Request &r) {
    // A missing or sub-1 pageNum becomes 1; pageSize defaults to 10 only when absent, and
    // otherwise is clamped to 1..100, so "0" or "abc" gives 1 and "500" gives 100.
    const int pageNum = qMax(1, r.queryValue(QStringLiteral("pageNum")).toInt());
    const int pageSize = qBound(
        1, r.queryValue(QStringLiteral("pageSize")).isEmpty() ? 10 : r.queryValue(QStringLiteral("pageSize")).toInt(),
        100);
    QJsonArray records;
    // The start index is computed in qsizetype. Example: 23 items, size 10, page 3 starts at 20
    // and yields items 20..22; a page past the end yields no records while total and pages are
    // still reported.
    for (qsizetype i = qsizetype(pageNum - 1) * pageSize; i < all.size() && records.size() < pageSize; ++i)
        records.append(all[i]);
    const qsizetype total = all.size();
    // pages rounds up, e.g. (23 + 10 - 1) / 10 = 3, and current echoes the clamped page, not the
    // raw query value.
    return {{QStringLiteral("records"), records},
            {QStringLiteral("total"), qint64(total)},
            {QStringLiteral("pages"), qint64((total + pageSize - 1) / pageSize)},
            {QStringLiteral("current"), pageNum},
            {QStringLiteral("size"), pageSize}};
}

// The coupon service speaks {code: 0, message, data}.
Reply couponOk(const QJsonValue &data) {
    // Coupon successes put code 0 and message "success" into the envelope, the shape the coupon
    // service uses.
    return Reply::envelope(data, 0, QStringLiteral("success"));
}
Reply couponRefusal(int code, const QString &message) {
    // Refusals keep the same three keys with data null, so the client reads the business code
    // (4301, 4004, ...) from the body.
    return Reply::json(QJsonObject{
        {QStringLiteral("code"), code}, {QStringLiteral("message"), message}, {QStringLiteral("data"), QJsonValue()}});
}

}  // namespace

void installCreditRoutes(Server &server) {
    // Every route reaches the state through st(), so when payPageBase is empty it is filled from
    // the server's own base URL before any order or page link is built.
    const auto st = [&server]() -> CreditState & {
        CreditState &s = server.state<CreditState>();
        if (s.payPageBase.isEmpty()) s.payPageBase = server.baseUrl().toString();
        return s;
    };

    server.route("GET", QStringLiteral("/api/credit/account"),
                 [st](const Request &) { return Reply::envelope(st().accountJson()); });
    server.route("GET", QStringLiteral("/api/credit/account/status"),
                 [st](const Request &) { return Reply::envelope(st().statusJson()); });

    server.route("GET", QStringLiteral("/api/credit/transactions"), [st](const Request &r) {
        // The type filter compares integers; start and end compare strings against the first 10
        // characters of txTime, so yyyy-MM-dd bounds work lexicographically and are inclusive at
        // both ends.
        const QString type = r.queryValue(QStringLiteral("type"));
        const QString start = r.queryValue(QStringLiteral("start"));
        const QString end = r.queryValue(QStringLiteral("end"));
        QList<QJsonObject> hits;
        for (const QJsonObject &tx : std::as_const(st().transactions)) {
            const QString day = tx.value(QStringLiteral("txTime")).toString().left(10);
            // A non-numeric type reads as 0 through toInt and then matches only transactions whose
            // txType is 0.
            if (!type.isEmpty() && tx.value(QStringLiteral("txType")).toInt() != type.toInt()) continue;
            if (!start.isEmpty() && day < start) continue;
            if (!end.isEmpty() && day > end) continue;
            hits << tx;
        }
        return Reply::envelope(page(hits, r));
    });

    server.route("GET", QStringLiteral("/api/credit/rate"), [st](const Request &) {
        return Reply::envelope(QJsonObject{{QStringLiteral("cnyToCredit"), st().cnyToCredit},
                                           {QStringLiteral("currency"), QStringLiteral("CNY")}});
    });

    // Preset ids and sort numbers follow list position: the first preset gets sort 1 and id 301,
    // the second sort 2 and id 302.
    server.route("GET", QStringLiteral("/api/sys-param/by-code/RECHARGE_PRESET"), [st](const Request &) {
        QJsonArray list;
        int sort = 0;
        for (const QString &v : std::as_const(st().presets)) {
            ++sort;
            list.append(QJsonObject{{QStringLiteral("id"), 300 + sort},
                                    {QStringLiteral("paramCode"), QStringLiteral("RECHARGE_PRESET")},
                                    {QStringLiteral("paramValue"), v},
                                    {QStringLiteral("sort"), sort}});
        }
        return Reply::envelope(QJsonObject{{QStringLiteral("paramCode"), QStringLiteral("RECHARGE_PRESET")},
                                           {QStringLiteral("paramName"), QStringLiteral("充值金额预设")},
                                           {QStringLiteral("list"), list}});
    });

    server.route("GET", QStringLiteral("/api/credit/recharge/orders"), [st](const Request &r) {
        // Orders are expired before the page is built, so a waiting order past its time is listed
        // in its expired state.
        st().expireOrders();
        return Reply::envelope(page(st().orders, r));
    });

    server.route("POST", QStringLiteral("/api/credit/recharge/orders"), [st](const Request &r) {
        CreditState &s = st();
        const QJsonObject body = r.json().toObject();
        const double amount = body.value(QStringLiteral("amount")).toDouble();
        const QString key = body.value(QStringLiteral("idempotencyKey")).toString();
        // When payMethodOverride is set it wins over the method the client sent; an empty result
        // falls back to "wechat".
        QString method =
            s.payMethodOverride.isEmpty() ? body.value(QStringLiteral("method")).toString() : s.payMethodOverride;
        if (method.isEmpty()) method = QStringLiteral("wechat");
        if (!(amount > 0) || amount > s.maxOrderAmount) return Reply::error(400, QStringLiteral("充值金额无效"));
        // A repeated idempotency key returns the order it first created instead of a new one; if
        // that order can no longer be found, a new order is created and the key is pointed at it.
        if (!key.isEmpty() && s.orderByIdempotencyKey.contains(key)) {
            if (const QJsonObject *o = s.order(s.orderByIdempotencyKey.value(key))) return Reply::envelope(*o);
        }
        const QJsonObject o = s.createOrder(amount, method);
        // Only non-empty keys are recorded, so requests without a key always create a fresh order.
        if (!key.isEmpty()) s.orderByIdempotencyKey.insert(key, o.value(QStringLiteral("orderNo")).toString());
        return Reply::envelope(o);
    });

    // Each status check counts: a waiting order is paid at the configured check, as if the user
    // had paid in the browser meanwhile.
    server.route("GET", QStringLiteral("/api/credit/recharge/orders/:orderNo"), [st](const Request &r) {
        // Expiry runs before the check is counted, and the order is read only after both, so this
        // very reply already shows any state change either of them made.
        const QString no = r.params.value(QStringLiteral("orderNo"));
        st().expireOrders();
        st().countCheck(no);
        const QJsonObject *o = st().order(no);
        return o ? Reply::envelope(*o) : Reply::error(404, QStringLiteral("订单不存在"));
    });

    server.route("POST", QStringLiteral("/api/credit/recharge/orders/:orderNo/confirm"), [st](const Request &r) {
        CreditState &s = st();
        const QString no = r.params.value(QStringLiteral("orderNo"));
        s.expireOrders();
        const QJsonObject *o = s.order(no);
        if (!o) return Reply::error(404, QStringLiteral("订单不存在"));
        // A waiting order (payStatus 0) is paid by confirming it; an already paid one (1) is
        // returned again unchanged; any other status is refused with 400.
        if (o->value(QStringLiteral("payStatus")).toInt() == 0) s.pay(no);
        if (o->value(QStringLiteral("payStatus")).toInt() != 1)
            return Reply::error(400, QStringLiteral("订单状态不允许确认"));
        return Reply::envelope(*s.order(no));
    });

    server.route("POST", QStringLiteral("/api/credit/recharge/orders/:orderNo/cancel"), [st](const Request &r) {
        // Only a waiting order (payStatus 0) can be cancelled; it becomes 2, so a second cancel of
        // the same order is refused.
        QJsonObject *o = st().order(r.params.value(QStringLiteral("orderNo")));
        if (!o) return Reply::error(404, QStringLiteral("订单不存在"));
        if (o->value(QStringLiteral("payStatus")).toInt() != 0)
            return Reply::error(400, QStringLiteral("订单状态不允许取消"));
        o->insert(QStringLiteral("payStatus"), 2);
        return Reply::envelope(*o);
    });

    // The mock cashier page's form posts here.
    server.route("POST", QStringLiteral("/pay/mock/:orderNo"), [st](const Request &r) {
        // The bool that pay returns chooses the page text; the page declares utf-8 both in the
        // meta tag and the content type so the Chinese message renders.
        const bool paid = st().pay(r.params.value(QStringLiteral("orderNo")));
        const QString text = paid ? QStringLiteral("支付成功，请返回客户端。") : QStringLiteral("订单不可支付。");
        return Reply::raw(
            QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p>%1</p></body></html>")
                .arg(text)
                .toUtf8(),
            "text/html; charset=utf-8");
    });

    server.route("GET", QStringLiteral("/api/coupon/my"), [st](const Request &) {
        const CreditState &s = st();
        // Both coupon routes refuse with business code 4301 until wechatBound is set.
        if (!s.wechatBound) return couponRefusal(4301, QStringLiteral("请先绑定微信账号"));
        QJsonArray list;
        for (const QJsonObject &c : s.coupons) list.append(c);
        return couponOk(list);
    });

    server.route("POST", QStringLiteral("/api/coupon/redeem"), [st](const Request &r) {
        CreditState &s = st();
        if (!s.wechatBound) return couponRefusal(4301, QStringLiteral("请先绑定微信账号"));
        // The code is trimmed so surrounding whitespace in the client's input still finds the
        // coupon.
        const QString code = r.json().toObject().value(QStringLiteral("couponCode")).toString().trimmed();
        QJsonObject *c = s.coupon(code);
        if (!c) return couponRefusal(4004, QStringLiteral("券码不存在"));
        const int status = c->value(QStringLiteral("status")).toInt();
        const QString expire = c->value(QStringLiteral("expireAt")).toString();
        const QDateTime now = QDateTime::currentDateTime();
        // Checks run in order: redeemed (2), voided (4), then expired (status 3 or expireAt before
        // now), so a redeemed coupon past its expiry still reports as redeemed.
        if (status == 2) return couponRefusal(4002, QStringLiteral("该优惠券已核销"));
        if (status == 4) return couponRefusal(4005, QStringLiteral("该优惠券已作废"));
        if (status == 3 || (!expire.isEmpty() && QDateTime::fromString(expire, Qt::ISODate) < now))
            return couponRefusal(4003, QStringLiteral("该优惠券已过期"));
        const double face = c->value(QStringLiteral("faceValue")).toDouble();
        // Credits are face value times the rate, rounded to two places: face 50 at a rate of 10
        // gives 500.00.
        const double credits = CreditState::round2(face * s.cnyToCredit);
        // The redeem number is "CR" followed by the current time down to milliseconds.
        const QString redeemNo = QStringLiteral("CR%1").arg(now.toString(QStringLiteral("yyyyMMddHHmmsszzz")));
        // The ledger entry is booked before the coupon is marked, and newBalance below is read
        // from s.balance after book has run.
        s.book(1, credits, QStringLiteral("coupon_redeem"), redeemNo, QString(), 0, 0, 0.0,
               QStringLiteral("现金券兑换：%1").arg(c->value(QStringLiteral("batchName")).toString()), now);
        // Status 2 makes any later redeem of this code fail with 4002.
        c->insert(QStringLiteral("status"), 2);
        c->insert(QStringLiteral("creditAmount"), credits);
        c->insert(QStringLiteral("redeemedAt"), CreditState::isoText(now));
        return couponOk(QJsonObject{{QStringLiteral("couponCode"), code},
                                    {QStringLiteral("faceValue"), face},
                                    {QStringLiteral("creditAmount"), credits},
                                    {QStringLiteral("newBalance"), s.balance},
                                    {QStringLiteral("redeemedAt"), CreditState::isoText(now)},
                                    {QStringLiteral("redeemOrderNo"), redeemNo}});
    });
}

}  // namespace standin
