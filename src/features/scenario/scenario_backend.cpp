/*
 * Default implementations of the scenario tab's server and timer interfaces. Agent lists come from
 * AgentApi on the shared client, and timers come from Qt. The limited wait ties a timeout timer to
 * awaitWithinLimit.
 */
#include "features/scenario/scenario_backend.h"

#include "data/api/agent_api.h"
#include "data/network/dio_client.h"
#include "utils/qt_timer_handles.h"
#include "utils/time_limit.h"

#include <QCoreApplication>
#include <QTimer>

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

std::unique_ptr<ScenarioTimer> ScenarioTimers::startSingleShot(std::chrono::milliseconds interval,
                                                               std::function<void()> fire) {
    // The returned handle owns a Qt single-shot timer, and destroying the handle cancels it.
    return std::make_unique<QtSingleShot<ScenarioTimer>>(interval, std::move(fire));
}

void ScenarioTimers::post(std::function<void()> work) {
    // With a zero interval and the application object as context, the work runs on the next
    // event-loop turn, however long its requester lives.
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(work));
}

QCoro::Task<bool> awaitWithinScenarioLimit(QCoro::Task<> task, std::shared_ptr<ScenarioTimers> timers,
                                           std::chrono::milliseconds limit) {
    // The lambda keeps its own shared reference to timers. The unique_ptr handle becomes a
    // shared_ptr<void>, so awaitWithinLimit owns the timer, and releasing it cancels the timeout.
    return awaitWithinLimit(std::move(task), [timers, limit](std::function<void()> onLimit) -> std::shared_ptr<void> {
        return timers->startSingleShot(limit, std::move(onLimit));
    });
}
