#pragma once

#include "data/models/stock_models.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <chrono>

class DioClient;
struct HttpResponse;

// The user's watchlist on the server. Every call has a limit of `callLimit` on the whole exchange.
// `list` raises what the request raises; the three writes never raise and answer false both for a
// refusal and for a failure (the log line tells which).
class UserStockApi {
public:
    static inline std::chrono::milliseconds callLimit{8000};
    static inline const QString kCachePrefix = QStringLiteral("cache_watchlist_");

    explicit UserStockApi(DioClient &client);
    UserStockApi();  // on DioClient::instance()

    QCoro::Task<QList<UserStockItem>> list();
    QCoro::Task<bool> add(QString stockCode, QString stockName, QString py);
    QCoro::Task<bool> remove(QString stockCode);
    // An empty code sends no "stockCode", which clears the pinned stock.
    QCoro::Task<bool> pin(QString stockCode);

    // The watchlist cache key: the signed-in user's id (the caller reads it from the user provider),
    // else the client's user id (both trimmed), else "default".
    static QString cacheKey(const QString &signedInUserId, const DioClient &client);
    static QString cacheKey(const QString &signedInUserId);  // with DioClient::instance()
    static QString cacheKeyFor(const QString &userId) { return kCachePrefix + userId; }

private:
    static bool parseBoolResult(const HttpResponse &answer, bool fallback);

    DioClient &client_;
};
