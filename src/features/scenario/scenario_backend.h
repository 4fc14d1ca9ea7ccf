#pragma once

// What the scenario tab needs of the server and of timers, as small interfaces, so its state can
// be driven by fakes in tests. The defaults are the agent client on the shared HTTP client and
// QTimer.

#include "data/models/agent_models.h"

#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>

class DioClient;

class ScenarioBackend {
public:
    virtual ~ScenarioBackend() = default;
    // Both raise when the request fails.
    virtual QCoro::Task<AgentsListResponse> list() = 0;
    virtual QCoro::Task<AgentsListResponse> listPublic() = 0;
};

class RestScenarioBackend : public ScenarioBackend {
public:
    explicit RestScenarioBackend(DioClient &client);
    QCoro::Task<AgentsListResponse> list() override;
    QCoro::Task<AgentsListResponse> listPublic() override;

private:
    DioClient &client_;
};

// A pending one-shot timer; destroying the handle cancels it.
class ScenarioTimer {
public:
    virtual ~ScenarioTimer() = default;
};

class ScenarioTimers {
public:
    virtual ~ScenarioTimers() = default;
    // `fire` runs once after `interval` unless the handle is destroyed first.
    virtual std::unique_ptr<ScenarioTimer> startSingleShot(std::chrono::milliseconds interval,
                                                           std::function<void()> fire);
    // `work` runs on the next turn of the event loop, whoever asked for it.
    virtual void post(std::function<void()> work);
};

// Runs `task` and waits for it at most `limit` on `timers` (which the caller keeps alive): true
// when it ended in time (what it threw is rethrown), false when the limit came first (the task
// goes on; its end is dropped).
QCoro::Task<bool> awaitWithinScenarioLimit(QCoro::Task<> task, std::shared_ptr<ScenarioTimers> timers,
                                           std::chrono::milliseconds limit);
