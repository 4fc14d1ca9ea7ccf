#pragma once

// What the task page needs of the outside world, behind small interfaces so tests can settle every
// answer and every timer by hand: the task centre's calls and the page's timers.

#include "data/models/task_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DioClient;

class TaskPageBackend {
public:
    virtual ~TaskPageBackend() = default;
    virtual QCoro::Task<TaskListResponse> list(int page, std::optional<QString> keyword) = 0;
    virtual QCoro::Task<QList<TaskTemplate>> getTemplates() = 0;
    virtual QCoro::Task<> rerun(QString taskId) = 0;
    virtual QCoro::Task<> triggerCronTask(qint64 cronTaskId) = 0;
    virtual QCoro::Task<> remove(QString taskId) = 0;
};

// The task centre over the shared HTTP client.
std::shared_ptr<TaskPageBackend> makeRestTaskPageBackend(DioClient &client);

// A running timer; destroying the handle stops it.
class TaskPageTimer {
public:
    virtual ~TaskPageTimer() = default;
};

class TaskPageTimers {
public:
    virtual ~TaskPageTimers() = default;
    // `fire` runs after `interval`, once or every interval until the handle is destroyed. A callback
    // may destroy its own handle.
    virtual std::unique_ptr<TaskPageTimer> start(std::chrono::milliseconds interval, bool repeating,
                                                 std::function<void()> fire);
};
