#pragma once

// The options of a task page under test: its calls on `backend` (the stand-in's REST API when
// none), timers the test fires, no reload on tab changes, and the first loads only when asked.

#include "features/tasks/tasks_page.h"
#include "task_fakes.h"

#include <memory>

inline TasksPageOptions testTasksPageOptions(std::shared_ptr<TaskPageBackend> backend = nullptr,
                                             bool autoStart = false) {
    TasksPageOptions options;
    options.deps.backend = std::move(backend);
    options.deps.timers = std::make_shared<ManualTaskTimers>();
    options.deps.followTabs = false;
    options.autoStart = autoStart;
    return options;
}
