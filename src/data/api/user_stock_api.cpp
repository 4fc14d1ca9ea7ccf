/*
 * Reads and changes the signed-in user's watchlist on the "/api/user-stock/" routes, each request
 * bounded by callLimit. The read logs and rethrows request failures, unwraps an optional "data"
 * key, then keeps only rows that parse, carry an id and a code, and have no delete time. The three
 * writes pass their request through apienvelope::evenIfRefused and hand the answer to
 * parseBoolResult with a fallback taken from the HTTP status; any exception is logged with a few
 * stack lines and becomes false. cacheKey and cacheKeyFor give the local cache key the watchlist
 * is stored under.
 */
#include "data/api/user_stock_api.h"

#include "data/api/api_query.h"
#include "data/models/json_reader.h"
#include "data/network/api_envelope.h"
#include "data/network/dio_client.h"
#include "utils/logger.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString kUserStockApiTag = QStringLiteral("UserStockApi");

// Text for the log lines.
QString userStockApiBoolText(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// "<head> failed | <error>" and the first 4 stack lines, each on its own line indented by two
// spaces (the first frame, this helper, is left out).
QString failedLine(const QString &head, const QString &error) {
    QString text = head + QStringLiteral(" failed | ") + error;
    // At most five frames are asked for; index 0 is skipped and k stops at 4, so five lines give
    // frames 1 to 4 and three lines give frames 1 and 2.
    const QStringList lines = Logger::currentStack(5).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype k = 1; k < lines.size() && k <= 4; ++k) text += QStringLiteral("\n  ") + lines[k];
    return text;
}

QString userStockApiFirstStackLine() {
    const QStringList lines = Logger::currentStack(2).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The caller's frame, or an empty text when the stack yields only one line.
    return lines.size() > 1 ? lines[1] : QString();
}

QString userStockApiRawText(const QJsonValue &v) {
    // An absent or null value prints as "null" in the log.
    return v.isNull() || v.isUndefined() ? QStringLiteral("null") : json::toText(v);
}

}  // namespace

UserStockApi::UserStockApi(DioClient &client) : client_(client) {}
UserStockApi::UserStockApi() : client_(DioClient::instance()) {}

QString UserStockApi::cacheKey(const QString &signedInUserId, const DioClient &client) {
    // For example "  u7 " gives "cache_watchlist_u7"; a blank id falls through to the client's id.
    if (const QString id = signedInUserId.trimmed(); !id.isEmpty()) return cacheKeyFor(id);
    // The client's id is read only when it is set; when it is blank as well, the key becomes
    // "cache_watchlist_default".
    if (client.userId()) {
        const QString id = client.userId()->trimmed();
        if (!id.isEmpty()) return cacheKeyFor(id);
    }
    return cacheKeyFor(QStringLiteral("default"));
}

QString UserStockApi::cacheKey(const QString &signedInUserId) {
    return cacheKey(signedInUserId, DioClient::instance());
}

// The writes read their answer's flags here, refused or not, so each is logged and read one way.
bool UserStockApi::parseBoolResult(const HttpResponse &answer, bool fallback) {
    // An empty answer proves nothing either way, so the caller's status-based guess decides: add
    // with status 201 and no body gives true.
    if (apienvelope::isEmpty(answer)) return fallback;
    // A gateway's page or any text that is no JSON says nothing was written.
    if (apienvelope::isNotJson(answer)) return false;
    // JSON that states no flag says nothing was written either.
    return apienvelope::flagAnswer(answer.data).value_or(false);
}

QCoro::Task<QList<UserStockItem>> UserStockApi::list() {
    HttpResponse r;
    try {
        // The failure is logged and rethrown, so list never turns a failed request into an empty
        // watchlist.
        r = co_await client_.get(QStringLiteral("/api/user-stock/list"), {.limit = callLimit});
    } catch (const std::exception &e) {
        Logger::w(kUserStockApiTag, Logger::failedRead(QStringLiteral("list"), errorText(e)));
        throw;
    }
    Logger::i(kUserStockApiTag,
              QStringLiteral("list() statusCode=%1 | rawType=%2").arg(r.status).arg(json::kindName(r.data)));

    QJsonValue rows = r.data;
    if (r.data.isObject()) {
        const QJsonValue data = r.data.toObject().value(QStringLiteral("data"));
        // A null or absent "data" leaves the whole body in rows: a bare array passes, while
        // {"data": null} reaches the array check as an object and fails.
        if (!data.isNull() && !data.isUndefined()) rows = data;
    }
    // An answer without the rows ({} or a gateway's object) says nothing about the watchlist.
    if (!rows.isArray()) {
        const QString text = QStringLiteral("list() data 不是 List，类型=%1").arg(json::kindName(rows));
        Logger::w(kUserStockApiTag, text);
        throw json::FormatError(text);
    }

    const QJsonArray array = rows.toArray();
    QList<UserStockItem> kept;
    kept.reserve(array.size());
    // Bad rows are dropped one by one with a log line instead of failing the list: non-objects,
    // rows fromJson rejects, rows with id 0 or no code, and rows with a delete time.
    for (qsizetype n = 0; n < array.size(); ++n) {
        const QJsonValue v = array.at(n);
        if (!v.isObject()) {
            Logger::w(kUserStockApiTag,
                      QStringLiteral("list() 第 %1 条不是 Map，类型=%2，跳过").arg(n).arg(json::kindName(v)));
            continue;
        }
        const QJsonObject o = v.toObject();
        UserStockItem item;
        try {
            item = UserStockItem::fromJson(o);
        } catch (const std::exception &e) {
            Logger::w(kUserStockApiTag,
                      QStringLiteral("跳过第 %1 条格式异常的自选股记录（已忽略，不影响整个列表加载）| %2\n  %3")
                          .arg(n)
                          .arg(errorText(e), userStockApiFirstStackLine()));
            continue;
        }
        const QJsonValue deleteTime = o.value(QStringLiteral("deleteTime"));
        // Worked out before the filters so the log line can show it; a null, absent or blank
        // delete time means the row is live.
        const bool deleted =
            !deleteTime.isNull() && !deleteTime.isUndefined() && !json::toText(deleteTime).trimmed().isEmpty();
        Logger::i(kUserStockApiTag,
                  QStringLiteral("list() 第 %1 条: id=%2 stockCode=%3 deleteTime=%4 hasDeleteTime=%5")
                      .arg(n)
                      .arg(item.id)
                      .arg(item.stockCode, userStockApiRawText(deleteTime), userStockApiBoolText(deleted)));
        // The id and code check runs first, so a row failing both is logged under this reason.
        if (item.id == 0 || item.stockCode.isEmpty()) {
            Logger::w(kUserStockApiTag, QStringLiteral("list() 第 %1 条过滤: id=0 或 stockCode 为空").arg(n));
            continue;
        }
        if (deleted) {
            Logger::w(kUserStockApiTag, QStringLiteral("list() 第 %1 条过滤: 有 deleteTime（逻辑删除）").arg(n));
            continue;
        }
        kept.append(item);
    }
    // rawLen counts every element of the array, skipped ones included.
    Logger::i(kUserStockApiTag, QStringLiteral("list() rawLen=%1 filteredLen=%2").arg(array.size()).arg(kept.size()));
    co_return kept;
}

QCoro::Task<bool> UserStockApi::add(QString stockCode, QString stockName, QString py) {
    // Shared by the two log lines and the failure line so they can be matched up.
    const QString head = QStringLiteral("add(stockCode=%1)").arg(stockCode);
    try {
        json::ObjectWriter body;
        body.add(u"stockCode", stockCode).add(u"stockName", stockName).add(u"py", py);
        RequestOptions options{.limit = callLimit};
        const HttpResponse r = co_await apienvelope::evenIfRefused(
            client_.post(QStringLiteral("/api/user-stock/add"), body.bytes(), std::move(options)));
        Logger::i(kUserStockApiTag, QStringLiteral("%1 statusCode=%2 | rawType=%3 | rawData=%4")
                                        .arg(head)
                                        .arg(r.status)
                                        .arg(json::kindName(r.data), userStockApiRawText(r.data)));
        // The fallback counts 200 and 201 as written for add; remove takes 200 and 204, pin 200
        // and 201.
        const bool ok = parseBoolResult(r, r.status == 200 || r.status == 201);
        Logger::i(kUserStockApiTag, QStringLiteral("%1 _parseBoolResult => %2").arg(head, userStockApiBoolText(ok)));
        co_return ok;
    } catch (const std::exception &e) {
        Logger::w(kUserStockApiTag, failedLine(head, errorText(e)));
        co_return false;
    }
}

QCoro::Task<bool> UserStockApi::remove(QString stockCode) {
    try {
        // Built outside the co_await expression: GCC 12 destroys the members of a braced temporary
        // there twice.
        RequestOptions options{.limit = callLimit};
        // The code travels in the query; the request body stays empty.
        options.query = exactQuery(QStringLiteral("stockCode"), stockCode);
        const HttpResponse r = co_await apienvelope::evenIfRefused(
            client_.del(QStringLiteral("/api/user-stock/remove"), {}, std::move(options)));
        co_return parseBoolResult(r, r.status == 200 || r.status == 204);
    } catch (const std::exception &e) {
        Logger::w(kUserStockApiTag, failedLine(QStringLiteral("remove(stockCode=%1)").arg(stockCode), errorText(e)));
        co_return false;
    }
}

QCoro::Task<bool> UserStockApi::pin(QString stockCode) {
    try {
        RequestOptions options{.limit = callLimit};
        if (!stockCode.isEmpty()) options.query = exactQuery(QStringLiteral("stockCode"), stockCode);
        const HttpResponse r = co_await apienvelope::evenIfRefused(
            client_.put(QStringLiteral("/api/user-stock/pin"), {}, std::move(options)));
        co_return parseBoolResult(r, r.status == 200 || r.status == 201);
    } catch (const std::exception &e) {
        // The failure line names the code even when it is empty.
        Logger::w(kUserStockApiTag, failedLine(QStringLiteral("pin(stockCode=%1)").arg(stockCode), errorText(e)));
        co_return false;
    }
}
