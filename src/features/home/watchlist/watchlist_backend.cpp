/*
 * Wraps a REST stocks client for the watchlist and races a task against a timeout.
 * RestWatchlistBackend forwards list, add, remove and pin to `stocks_`, which is built on the same
 * DioClient. Code search builds a StockCompanyApi on that client for each call. awaitWithinTimer
 * shares one Race between a detached coroutine that runs the task and a single-shot timer.
 * Whichever side finishes first sets its flag and resumes the waiting caller, and the later side
 * sees the flag and does nothing. The caller gets false on timeout, the task's exception if it
 * threw, and true otherwise.
 */
#include "features/home/watchlist/watchlist_backend.h"

#include "data/network/dio_client.h"

#include <QObject>
#include <QTimer>
#include <exception>

RestWatchlistBackend::RestWatchlistBackend(DioClient &client) : client_(client), stocks_(client) {}
// The default form uses the process-wide DioClient::instance() for both the stock calls and the
// code search.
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
    co_return co_await api.fallbackSearch(std::move(code));
}

namespace {

// The pending single shot belongs to the context object; deleting it cancels the shot, also from
// inside the shot's own callback (Qt's single-shot object is separate and deletes itself).
class QtWatchlistTimer : public WatchlistTimer {
public:
    QtWatchlistTimer(std::chrono::milliseconds interval, std::function<void()> fire) : context_(new QObject) {
        QTimer::singleShot(interval, context_.get(), std::move(fire));
    }

private:
    std::unique_ptr<QObject> context_;
};

struct Race {
    bool ended = false;
    bool timedOut = false;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    std::unique_ptr<WatchlistTimer> limit;

    // std::exchange clears `waiter` before resuming, so a second wake does nothing. A wake before
    // anyone waits is also a no-op.
    void wake() {
        if (auto h = std::exchange(waiter, std::coroutine_handle<>())) h.resume();
    }
};

struct RaceWait {
    std::shared_ptr<Race> race;
    // When the task or the timer has already decided the race, the caller goes on without
    // suspending.
    bool await_ready() const noexcept { return race->ended || race->timedOut; }
    void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
    void await_resume() const noexcept {}
};

}  // namespace

std::unique_ptr<WatchlistTimer> WatchlistTimers::startSingleShot(std::chrono::milliseconds interval,
                                                                 std::function<void()> fire) {
    return std::make_unique<QtWatchlistTimer>(interval, std::move(fire));
}

QCoro::Task<bool> awaitWithinTimer(QCoro::Task<> task, std::shared_ptr<WatchlistTimers> timers,
                                   std::chrono::milliseconds limit) {
    auto race = std::make_shared<Race>();
    // The inner coroutine owns the task and the race while it runs. It catches any exception into
    // `error`, so a failure reaches the caller instead of escaping here.
    [](QCoro::Task<> t, std::shared_ptr<Race> r) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            r->error = std::current_exception();
        }
        // If the timer fired first, the caller has already resumed and returned false, so a late
        // finish is ignored.
        if (r->timedOut) co_return;
        r->ended = true;
        // Destroying the timer deletes its context object, which cancels the pending shot.
        r->limit.reset();
        r->wake();
    }(std::move(task), race);
    // If the task finished while being started, no timer is created at all.
    if (!race->ended) {
        // The callback holds only a weak_ptr. It does nothing if the race is gone or the task has
        // already ended.
        race->limit = timers->startSingleShot(limit, [w = std::weak_ptr<Race>(race)] {
            const auto r = w.lock();
            if (!r || r->ended) return;
            r->timedOut = true;
            r->wake();
        });
        co_await RaceWait{race};
    }
    // A timeout wins over an error, so an exception thrown after the limit is never rethrown.
    if (race->timedOut) co_return false;
    if (race->error) std::rethrow_exception(race->error);
    co_return true;
}
