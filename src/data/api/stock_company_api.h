#pragma once

#include "data/models/stock_dict_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class DioClient;

// The server's stock-company resource. Requests go through the shared client and its per-path
// time-outs for "/api/kline/stock-company"; neither call sets a limit of its own. Neither fails:
// every failure is logged and gives the failure value or an empty list.
class StockCompanyApi {
public:
    explicit StockCompanyApi(DioClient &client);
    StockCompanyApi();                     // on DioClient::instance()
    virtual ~StockCompanyApi() = default;  // tests stand in for it

    // GET "/api/kline/stock-company/all", with "X-Dict-Version" when a version is given.
    virtual QCoro::Task<StockDictAllResult> getAll(std::optional<qint64> version = std::nullopt);
    // GET "/api/kline/stock-company/search/code?keyword=..."; shorter than 2 characters: no request.
    virtual QCoro::Task<QList<StockDictItem>> fallbackSearch(QString keyword);

private:
    DioClient &client_;
};
