/*
 * Backs the scenario tab with REST calls for the agent lists, Qt single-shot timers, and
 * awaitWithinScenarioLimit, which races a task against a time limit. A shared Race records which
 * side finished first. The runner coroutine and the timer callback each set their flag only if the
 * other has not already been set, so at most one of ended or timedOut is ever true, and the later
 * side is ignored. The caller gets true when the task ended in time, with any error it threw
 * rethrown, and false on timeout.
 */
#include "features/home/scenario/scenario_backend.h"

#include "data/api/agent_api.h"
#include "data/network/dio_client.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <coroutine>
#include <exception>

RestScenarioBackend::RestScenarioBackend(DioClient &client) : client_(client) {}

// A client of its own for each call, on the shared HTTP client.
QCoro::Task<AgentsListResponse> RestScenarioBackend::list() {
    AgentApi api(client_);
    co_return co_await api.list();
}

QCoro::Task<AgentsListResponse> RestScenarioBackend::listPublic() {
    AgentApi api(client_);
    co_return co_await api.listPublic();
}

namespace {

// The pending shot belongs to the context object; deleting it cancels the shot.
class QtScenarioTimer : public ScenarioTimer {
public:
    // The context object owns the pending shot. Destroying this timer deletes the context, and Qt
    // then drops the shot, so a reset timer never fires.
    QtScenarioTimer(std::chrono::milliseconds interval, std::function<void()> fire) : context_(new QObject) {
        QTimer::singleShot(interval, context_.get(), std::move(fire));
    }

private:
    std::unique_ptr<QObject> context_;
};

// Shared by the runner coroutine, the timer callback and the awaiting coroutine.
struct Race {
    bool ended = false;
    bool timedOut = false;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    std::unique_ptr<ScenarioTimer> limit;

    void wake() {
        // waiter is cleared before the resume, so a second wake finds no handle and does nothing.
        if (auto h = std::exchange(waiter, std::coroutine_handle<>())) h.resume();
    }
};

struct RaceWait {
    std::shared_ptr<Race> race;
    // If the race is already decided there is no suspension at all.
    bool await_ready() const noexcept { return race->ended || race->timedOut; }
    void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
    void await_resume() const noexcept {}
};

}  // namespace

std::unique_ptr<ScenarioTimer> ScenarioTimers::startSingleShot(std::chrono::milliseconds interval,
                                                               std::function<void()> fire) {
    return std::make_unique<QtScenarioTimer>(interval, std::move(fire));
}

void ScenarioTimers::post(std::function<void()> work) {
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(work));
}

QCoro::Task<bool> awaitWithinScenarioLimit(QCoro::Task<> task, std::shared_ptr<ScenarioTimers> timers,
                                           std::chrono::milliseconds limit) {
    auto race = std::make_shared<Race>();
    // A QCoro task starts at once, so a task that completes without suspending sets ended before
    // the check below, and then no timer is started.
    [](QCoro::Task<> t, std::shared_ptr<Race> r) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            r->error = std::current_exception();
        }
        // Once the limit has won, the late result is dropped, and so is any error it carries.
        if (r->timedOut) co_return;
        r->ended = true;
        // Destroying the timer cancels its pending shot.
        r->limit.reset();
        r->wake();
    }(std::move(task), race);
    if (!race->ended) {
        // A weak reference, so a pending shot does not keep the Race alive. A shot that arrives
        // after the race ended does nothing.
        race->limit = timers->startSingleShot(limit, [w = std::weak_ptr<Race>(race)] {
            const auto r = w.lock();
            if (!r || r->ended) return;
            r->timedOut = true;
            r->wake();
        });
        RaceWait wait{race};  // named: GCC 12 destroys an aggregate temporary of an await twice
        co_await wait;
    }
    // A timeout returns false even if the task fails later. If the task threw before the limit,
    // the error is rethrown to the caller; if it just finished, the result is true.
    if (race->timedOut) co_return false;
    if (race->error) std::rethrow_exception(race->error);
    co_return true;
}
