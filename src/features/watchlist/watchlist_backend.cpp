/*
 * Implements the REST backend. list, add, remove and pin are forwarded to a UserStockApi on the
 * given DioClient, and code look-ups run on a StockCompanyApi. It also supplies the default Qt
 * single-shot timer for WatchlistTimers, and feeds those timers to awaitWithinLimit as its source
 * of time limits.
 */
#include "features/watchlist/watchlist_backend.h"

#include "data/network/dio_client.h"
#include "utils/qt_timer_handles.h"
#include "utils/time_limit.h"

RestWatchlistBackend::RestWatchlistBackend(DioClient &client) : client_(client), stocks_(client) {}
RestWatchlistBackend::RestWatchlistBackend() : RestWatchlistBackend(DioClient::instance()) {}

QCoro::Task<QList<UserStockItem>> RestWatchlistBackend::list() {
    return stocks_.list();
}
QCoro::Task<bool> RestWatchlistBackend::add(QString code, QString name, QString py) {
    return stocks_.add(std::move(code), std::move(name), std::move(py));
}
QCoro::Task<bool> RestWatchlistBackend::remove(QString code) {
    return stocks_.remove(std::move(code));
}
QCoro::Task<bool> RestWatchlistBackend::pin(QString code) {
    return stocks_.pin(std::move(code));
}

QCoro::Task<QList<StockDictItem>> RestWatchlistBackend::searchCode(QString code) {
    // A client of its own for each look-up, on the shared HTTP client.
    StockCompanyApi api(client_);
    // api is a local of the coroutine frame, so it stays alive across the co_await until the
    // search finishes.
    co_return co_await api.fallbackSearch(std::move(code));
}

std::unique_ptr<WatchlistTimer> WatchlistTimers::startSingleShot(std::chrono::milliseconds interval,
                                                                 std::function<void()> fire) {
    // The returned handle owns the Qt timer, and destroying the handle cancels the shot.
    return std::make_unique<QtSingleShot<WatchlistTimer>>(interval, std::move(fire));
}

QCoro::Task<bool> awaitWithinTimer(QCoro::Task<> task, std::shared_ptr<WatchlistTimers> timers,
                                   std::chrono::milliseconds limit) {
    // The lambda holds the timers by shared_ptr, so they stay alive as long as awaitWithinLimit
    // keeps the lambda. Each limit timer's handle is returned as a shared_ptr<void>, and releasing
    // it cancels that timer.
    return awaitWithinLimit(std::move(task), [timers, limit](std::function<void()> onLimit) -> std::shared_ptr<void> {
        return timers->startSingleShot(limit, std::move(onLimit));
    });
}
