/*
 * Implements the REST side of the credit service on the shared HTTP client. Each method builds a
 * path, and a query or JSON body where it needs one, then awaits a single call bounded by
 * callLimit (presetsLimit for presets) and turns the answer into a model. unwrap strips an
 * envelope unless the body already holds a payload key. creditApiPayload then insists on an
 * object, so a payload that is no object fails before any fromJson runs. Only getRechargePresets
 * catches failures. getCreditRate reads even a refused answer, and the two order commands check
 * the envelope through apienvelope::requireDone.
 */
#include "data/api/credit_api.h"

#include "data/models/json_reader.h"
#include "data/models/json_writer.h"
#include "data/network/api_envelope.h"
#include "utils/logger.h"

#include <QUrl>
#include <cmath>

// Request options are always a named variable: GCC 12 destroys an aggregate temporary that is
// built inside a co_await expression twice (a double free once it holds a query or headers).
namespace {
const QString kCreditApiTag = QStringLiteral("CreditApi");
const QString kOrders = QStringLiteral("/api/credit/recharge/orders");

// Every read that needs a record goes through here: unwrap, then requireObject labelled "answer".
// An array, string or null payload therefore fails with that label instead of becoming an empty
// model.
QJsonObject creditApiPayload(const HttpResponse &r) {
    return json::requireObject(RestCreditApi::unwrap(r.data), QStringLiteral("answer"));
}
}  // namespace

QJsonValue RestCreditApi::unwrap(const QJsonValue &body) {
    if (!body.isObject()) return body;
    const QJsonObject o = body.toObject();
    // The payload keys are checked before "data", so a body that has one of them keeps its own
    // "data" member. For example, {"records":[],"data":1} stays whole, while
    // {"code":200,"data":{"balance":5}} gives {"balance":5}.
    for (const char *key : {"records", "orderNo", "balance", "totalConsumed"}) {
        if (o.contains(QLatin1String(key))) return body;
    }
    // An object with none of these keys and no "data", such as {} or an error object, comes back
    // unchanged, and the caller's shape checks decide what it means.
    if (o.contains(QStringLiteral("data"))) return o.value(QStringLiteral("data"));
    return body;
}

QString RestCreditApi::orderPath(const QString &orderNo, const QString &suffix) {
    // The order number is percent-encoded as one segment, so a "/" or "?" in it stays inside the
    // segment. For example, "A/1" with suffix "/confirm" gives
    // "/api/credit/recharge/orders/A%2F1/confirm".
    return kOrders + QLatin1Char('/') + QString::fromUtf8(QUrl::toPercentEncoding(orderNo)) + suffix;
}

QCoro::Task<CreditAccount> RestCreditApi::getAccount() {
    RequestOptions options{.limit = callLimit};
    const HttpResponse r = co_await client_.get(QStringLiteral("/api/credit/account"), std::move(options));
    co_return CreditAccount::fromJson(creditApiPayload(r));
}

QCoro::Task<QJsonObject> RestCreditApi::getAccountStatus() {
    RequestOptions options{.limit = callLimit};
    const HttpResponse r = co_await client_.get(QStringLiteral("/api/credit/account/status"), std::move(options));
    const QJsonObject payload = creditApiPayload(r);
    CreditStatusAmounts::fromJson(payload);  // an object that is no status fails here, before anyone reads it
    co_return payload;
}

QCoro::Task<PageResult<CreditTransaction>> RestCreditApi::getTransactions(int pageNum, int pageSize,
                                                                          std::optional<int> type,
                                                                          std::optional<QString> start,
                                                                          std::optional<QString> end) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("pageNum"), QString::number(pageNum));
    q.addQueryItem(QStringLiteral("pageSize"), QString::number(pageSize));
    // Filters are added only when set. pageNum and pageSize always go, unchecked.
    if (type) q.addQueryItem(QStringLiteral("type"), QString::number(*type));
    if (start) q.addQueryItem(QStringLiteral("start"), *start);
    if (end) q.addQueryItem(QStringLiteral("end"), *end);
    RequestOptions options{.limit = callLimit, .query = q};
    const HttpResponse r = co_await client_.get(QStringLiteral("/api/credit/transactions"), std::move(options));
    co_return PageResult<CreditTransaction>::fromJson(creditApiPayload(r), &CreditTransaction::fromJson);
}

QCoro::Task<QJsonObject> RestCreditApi::getCreditRate() {
    RequestOptions options{.limit = callLimit};
    // The rate never fails on the answer's shape: a refusal or a page reads as no rate.
    const HttpResponse r =
        co_await apienvelope::evenIfRefused(client_.get(QStringLiteral("/api/credit/rate"), std::move(options)));
    // toObject gives an empty object whenever the unwrapped value is not an object, for example an
    // array or null.
    co_return unwrap(r.data).toObject();
}

QCoro::Task<QList<double>> RestCreditApi::getRechargePresets() {
    try {
        RequestOptions options{.limit = presetsLimit};
        const HttpResponse r =
            co_await client_.get(QStringLiteral("/api/sys-param/by-code/RECHARGE_PRESET"), std::move(options));
        const QJsonValue body = unwrap(r.data);
        // A wrong top-level shape is only warned about and gives an empty list. A non-object entry
        // inside the list throws from requireObject and lands in the catch below, so one bad entry
        // empties the whole result.
        if (!body.isObject() || !body.toObject().value(QStringLiteral("list")).isArray()) {
            Logger::w(kCreditApiTag, QStringLiteral("getRechargePresets: UC 响应格式异常，返回空列表"));
            co_return {};
        }
        const QJsonArray list = body.toObject().value(QStringLiteral("list")).toArray();
        QList<double> out;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QJsonObject item = json::requireObject(list.at(i), QStringLiteral("[%1]").arg(i));
            bool ok = false;
            // paramValue is read through json::toText, trimmed and parsed. Entries that do not
            // parse, are not finite, or are zero or below are dropped. For example, " 50 " keeps
            // 50, while "0" and "abc" are skipped.
            const double amount = json::toText(item.value(QStringLiteral("paramValue"))).trimmed().toDouble(&ok);
            if (ok && std::isfinite(amount) && amount > 0) out << amount;
        }
        co_return out;
    } catch (const std::exception &e) {
        Logger::e(kCreditApiTag, QStringLiteral("getRechargePresets: 调用 UC 参数接口失败"), errorText(e));
    }
    co_return {};
}

QCoro::Task<PageResult<RechargeOrder>> RestCreditApi::getRechargeOrders() {
    QUrlQuery q;
    // Always the first page of ten orders; callers cannot page further.
    q.addQueryItem(QStringLiteral("pageNum"), QStringLiteral("1"));
    q.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("10"));
    RequestOptions options{.limit = callLimit, .query = q};
    const HttpResponse r = co_await client_.get(kOrders, std::move(options));
    co_return PageResult<RechargeOrder>::fromJson(creditApiPayload(r), &RechargeOrder::fromJson);
}

QCoro::Task<RechargeOrder> RestCreditApi::createRechargeOrder(double amount, QString idempotencyKey) {
    json::ObjectWriter body;
    // The members are written in this order, and the method is always "alipay".
    body.add(u"amount", amount).add(u"method", QStringLiteral("alipay")).add(u"idempotencyKey", idempotencyKey);
    RequestOptions options{.limit = callLimit};
    const HttpResponse r = co_await client_.post(kOrders, body.bytes(), std::move(options));
    const QJsonValue data = unwrap(r.data);
    // Only the payload's keys are logged, not their values. A payload that is no object is warned
    // about here, then requireObject throws.
    if (data.isObject()) {
        Logger::i(kCreditApiTag,
                  QStringLiteral("createRechargeOrder response keys: ") + json::keyList(data.toObject()));
    } else {
        Logger::w(kCreditApiTag, QStringLiteral("createRechargeOrder response is not a Map: ") + json::kindName(data));
    }
    const RechargeOrder order = RechargeOrder::fromJson(json::requireObject(data, QStringLiteral("answer")));
    Logger::i(kCreditApiTag, QStringLiteral("createRechargeOrder: orderNo=%1, payStatus=%2, prepaidId=%3")
                                 .arg(order.orderNo)
                                 .arg(order.payStatus)
                                 .arg(order.prepaidIdLogText()));
    co_return order;
}

QCoro::Task<RechargeOrder> RestCreditApi::getRechargeOrder(QString orderNo) {
    RequestOptions options{.limit = callLimit};
    const HttpResponse r = co_await client_.get(orderPath(orderNo), std::move(options));
    const RechargeOrder order = RechargeOrder::fromJson(creditApiPayload(r));
    // The prepaid id is logged only through prepaidIdLogText, never as the raw field.
    Logger::i(kCreditApiTag, QStringLiteral("getRechargeOrder: orderNo=%1, payStatus=%2, prepaidId=%3")
                                 .arg(order.orderNo)
                                 .arg(order.payStatus)
                                 .arg(order.prepaidIdLogText()));
    co_return order;
}

QCoro::Task<> RestCreditApi::confirmPaid(QString orderNo) {
    RequestOptions options{.limit = callLimit};
    const HttpResponse r =
        co_await client_.post(orderPath(orderNo, QStringLiteral("/confirm")), QByteArray(), std::move(options));
    // empty = true lets an answer with no payload count as done. A refusal still fails the call.
    apienvelope::requireDone(r, {.empty = true});  // the answer carries nothing more
}

QCoro::Task<> RestCreditApi::cancelRechargeOrder(QString orderNo) {
    RequestOptions options{.limit = callLimit};
    const HttpResponse r =
        co_await client_.post(orderPath(orderNo, QStringLiteral("/cancel")), QByteArray(), std::move(options));
    apienvelope::requireDone(r, {.empty = true});  // the answer carries nothing more
}
