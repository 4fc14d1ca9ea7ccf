/*
 * Gives the checks run before a task is created. `defaults` wires credit status, balance,
 * watchlist listing and the watchlist cache key to the app's notifiers and `UserStockApi`.
 * `checkHasStocks` reaches them only through those functions. `creditShortText` formats the
 * shortage message.
 */
#include "features/tasks/task_create_gate.h"

#include "data/api/user_stock_api.h"
#include "data/local/local_cache.h"
#include "data/providers/user_notifier.h"
#include "features/credit/credit_providers.h"
#include "utils/logger.h"

#include <exception>

namespace {
const QString kTaskCreateGateTag = QStringLiteral("TasksPage");
}

CreateGateDeps CreateGateDeps::defaults() {
    CreateGateDeps d;
    // The singletons are looked up each time a function is called, not when `defaults` runs.
    d.fetchCreditStatus = [] { return CreditStatusNotifier::instance().fetch(); };
    d.availableCredit = [] { return CreditStatusNotifier::instance().state().available; };
    d.listWatchlist = []() -> QCoro::Task<QList<UserStockItem>> {
        UserStockApi api;
        co_return co_await api.list();
    };
    d.watchlistCacheKey = [] {
        const auto &user = UserNotifier::instance().state();
        // With no signed-in user, an empty user id is passed to `cacheKey`.
        return UserStockApi::cacheKey(user ? user->userId : QString());
    };
    return d;
}

QCoro::Task<bool> checkHasStocks(CreateGateDeps deps) {
    // Any `std::exception` from the request or the cache read is logged as a warning, and the
    // check then passes (true).
    QString error;
    try {
        const QList<UserStockItem> rows = co_await deps.listWatchlist();
        Logger::i(kTaskCreateGateTag, QStringLiteral("_checkHasStocks: API 返回 %1 条自选股").arg(rows.size()));
        if (!rows.isEmpty()) co_return true;
        // Only an empty answer asks the cache; a failed request lets the user on.
        const QList<UserStockItem> cached =
            LocalCache::loadList<UserStockItem>(deps.watchlistCacheKey(), &UserStockItem::fromJson);
        Logger::i(kTaskCreateGateTag, QStringLiteral("_checkHasStocks: 缓存有 %1 条自选股").arg(cached.size()));
        co_return !cached.isEmpty();
    } catch (const std::exception &e) {
        error = errorText(e);
    }
    Logger::w(kTaskCreateGateTag, QStringLiteral("检查自选股数量失败 | %1").arg(error));
    co_return true;
}

QString creditShortText(double available) {
    return QStringLiteral("您的积分余额不足（当前余额 %1 积分），请充值后再创建任务。")
        .arg(QString::number(available, 'f', 2));
}
