#pragma once

// The way into task creation: the credit balance must be above zero and the watchlist must hold a
// stock (the server's list, else the cached one; a check that cannot be made lets the user on).

#include "data/models/stock_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>

struct CreateGateDeps {
    std::function<QCoro::Task<>()> fetchCreditStatus;  // default: CreditStatusNotifier::fetch, never fails
    std::function<double()> availableCredit;           // default: the credit status's available value
    std::function<QCoro::Task<QList<UserStockItem>>()> listWatchlist;  // default: UserStockApi::list (8 s)
    std::function<QString()> watchlistCacheKey;                        // default: UserStockApi::cacheKey of the user

    static CreateGateDeps defaults();
};

// Whether the watchlist lets the user create a task; logs each step under the tag "TasksPage".
QCoro::Task<bool> checkHasStocks(CreateGateDeps deps);

// "您的积分余额不足（当前余额 <available, two decimals> 积分），请充值后再创建任务。"
QString creditShortText(double available);
