/*
 * Fetches the stock and company dictionary, and searches it by code as a fallback. Both calls
 * catch every exception and log it as an error with the current stack. They then return
 * StockDictAllResult::failure() or an empty list instead of throwing. getAll can send the
 * dictionary version the caller already holds in the X-Dict-Version header. The result's success,
 * updated and version fields are logged alongside the item count.
 */
#include "data/api/stock_company_api.h"

#include "data/api/api_query.h"
#include "data/models/json_reader.h"
#include "data/network/dio_client.h"
#include "utils/logger.h"

#include <QJsonArray>

namespace {

const QString kStockCompanyApiTag = QStringLiteral("StockCompanyApi");

QString stockCompanyApiBoolText(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

StockCompanyApi::StockCompanyApi(DioClient &client) : client_(client) {}
StockCompanyApi::StockCompanyApi() : client_(DioClient::instance()) {}

QCoro::Task<StockDictAllResult> StockCompanyApi::getAll(std::optional<qint64> version) {
    try {
        RequestOptions options;
        // With no version the header is left out. For example, version 42 sends "X-Dict-Version:
        // 42".
        if (version) options.headers.append({QByteArrayLiteral("X-Dict-Version"), QByteArray::number(*version)});
        const HttpResponse r = co_await client_.get(QStringLiteral("/api/kline/stock-company/all"), std::move(options));
        const StockDictAllResult result = StockDictAllResult::fromJson(r.data);
        Logger::i(kStockCompanyApiTag,
                  QStringLiteral("getAll: success=%1, updated=%2, version=%3, items=%4")
                      .arg(stockCompanyApiBoolText(result.success), stockCompanyApiBoolText(result.updated))
                      .arg(result.version)
                      .arg(result.items.size()));
        co_return result;
    } catch (const std::exception &e) {
        const QString error = errorText(e);
        Logger::e(kStockCompanyApiTag, QStringLiteral("getAll failed: ") + error, error, Logger::currentStack());
        // A failure becomes a result value instead of an exception, so callers must test its
        // fields rather than catch.
        co_return StockDictAllResult::failure();
    }
}

QCoro::Task<QList<StockDictItem>> StockCompanyApi::fallbackSearch(QString keyword) {
    // Keywords shorter than two characters send no request and give an empty list. For example,
    // "6" gives {} while "60" is searched.
    if (keyword.size() < 2) co_return {};
    try {
        // Options with non-trivial members are built outside the co_await expression: GCC 12 destroys
        // temporaries of a braced initializer there twice.
        RequestOptions options;
        options.query = exactQuery(QStringLiteral("keyword"), keyword);
        const HttpResponse r =
            co_await client_.get(QStringLiteral("/api/kline/stock-company/search/code"), std::move(options));
        // An answer that is not an object, or whose "data" is not an array, gives an empty list.
        // This is indistinguishable from a search with no matches.
        if (!r.data.isObject()) co_return {};
        const QJsonValue data = r.data.toObject().value(QStringLiteral("data"));
        if (!data.isArray()) co_return {};
        co_return StockDictItem::listFromArray(data.toArray());
    } catch (const std::exception &e) {
        const QString error = errorText(e);
        Logger::e(kStockCompanyApiTag, QStringLiteral("fallbackSearch(code) failed: ") + error, error,
                  Logger::currentStack());
        co_return {};
    }
}
