#include "utils/time_limit.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <coroutine>
#include <exception>
#include <memory>

namespace {
struct Watch {
    QPointer<TaskEndSignal> signal;
    bool ended = false;
    std::exception_ptr error;
};
}  // namespace

QCoro::Task<bool> awaitWithin(QCoro::Task<> task, std::chrono::milliseconds limit) {
    auto watch = std::make_shared<Watch>();
    auto *signal = new TaskEndSignal;
    watch->signal = signal;
    [](QCoro::Task<> running, std::shared_ptr<Watch> watched) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
            watched->error = std::current_exception();
        }
        watched->ended = true;
        if (watched->signal) Q_EMIT watched->signal->ended();
    }(std::move(task), watch);
    if (!watch->ended) co_await qCoro(signal, &TaskEndSignal::ended, limit);
    // Later: the end may be this very emission.
    signal->deleteLater();
    watch->signal = nullptr;
    if (!watch->ended) co_return false;
    if (watch->error) std::rethrow_exception(watch->error);
    co_return true;
}

namespace {

struct Race {
    bool ended = false;
    bool timedOut = false;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    std::shared_ptr<void> limit;

    void wake() {
        if (auto h = std::exchange(waiter, std::coroutine_handle<>())) h.resume();
    }
};

struct RaceWait {
    std::shared_ptr<Race> race;
    bool await_ready() const noexcept { return race->ended || race->timedOut; }
    void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
    void await_resume() const noexcept {}
};

// Runs the raced task; when it ends first, it wakes the waiter. A function of its own rather than a
// lambda: it outlives the call that starts it.
QCoro::Task<> runRace(QCoro::Task<> task, std::shared_ptr<Race> race) {
    try {
        co_await std::move(task);
    } catch (...) {
        race->error = std::current_exception();
    }
    if (race->timedOut) co_return;
    race->ended = true;
    race->limit.reset();
    race->wake();
}

}  // namespace

QCoro::Task<bool> awaitWithinLimit(QCoro::Task<> task, LimitStarter startLimit) {
    auto race = std::make_shared<Race>();
    runRace(std::move(task), race);
    if (!race->ended) {
        race->limit = startLimit([w = std::weak_ptr<Race>(race)] {
            const auto r = w.lock();
            if (!r || r->ended) return;
            r->timedOut = true;
            r->wake();
        });
        // A named awaiter: GCC 12 destroys a member of a braced temporary awaiter twice (here the
        // shared pointer, which freed the race while its task still ran).
        RaceWait wait{race};
        co_await wait;
    }
    if (race->timedOut) co_return false;
    if (race->error) std::rethrow_exception(race->error);
    co_return true;
}
