#pragma once

// What the watchlist tab needs of the server and of timers, as small interfaces, so its state can be
// driven by fakes in tests. The defaults are the REST clients on the shared HTTP client and QTimer.

#include "data/api/stock_company_api.h"
#include "data/api/user_stock_api.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

class DioClient;

class WatchlistBackend {
public:
    virtual ~WatchlistBackend() = default;
    // Raises when the request fails.
    virtual QCoro::Task<QList<UserStockItem>> list() = 0;
    // Never raise: false for a refusal and for a failure.
    virtual QCoro::Task<bool> add(QString code, QString name, QString py) = 0;
    virtual QCoro::Task<bool> remove(QString code) = 0;
    virtual QCoro::Task<bool> pin(QString code) = 0;  // "" clears the pinned stock
    // Never raises: an empty list on failure.
    virtual QCoro::Task<QList<StockDictItem>> searchCode(QString code) = 0;
};

class RestWatchlistBackend : public WatchlistBackend {
public:
    explicit RestWatchlistBackend(DioClient &client);
    RestWatchlistBackend();  // on DioClient::instance()

    QCoro::Task<QList<UserStockItem>> list() override;
    QCoro::Task<bool> add(QString code, QString name, QString py) override;
    QCoro::Task<bool> remove(QString code) override;
    QCoro::Task<bool> pin(QString code) override;
    QCoro::Task<QList<StockDictItem>> searchCode(QString code) override;

private:
    DioClient &client_;
    UserStockApi stocks_;
};

// A pending one-shot timer; destroying the handle cancels it.
class WatchlistTimer {
public:
    virtual ~WatchlistTimer() = default;
};

class WatchlistTimers {
public:
    virtual ~WatchlistTimers() = default;
    // `fire` runs once after `interval` unless the handle is destroyed first; it may destroy its
    // own handle.
    virtual std::unique_ptr<WatchlistTimer> startSingleShot(std::chrono::milliseconds interval,
                                                            std::function<void()> fire);
};

// Awaits one timer of `timers` (which must outlive the wait).
class TimerWait {
public:
    TimerWait(WatchlistTimers &timers, std::chrono::milliseconds interval) : timers_(timers), interval_(interval) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        handle_ = timers_.startSingleShot(interval_, [h] { h.resume(); });
    }
    void await_resume() noexcept {}

private:
    WatchlistTimers &timers_;
    std::chrono::milliseconds interval_;
    std::unique_ptr<WatchlistTimer> handle_;
};

// Runs `task` and waits for it at most `limit` on `timers`: true when it ended in time (what it
// threw is rethrown), false when the limit came first (the task goes on; its end is dropped).
QCoro::Task<bool> awaitWithinTimer(QCoro::Task<> task, std::shared_ptr<WatchlistTimers> timers,
                                   std::chrono::milliseconds limit);
