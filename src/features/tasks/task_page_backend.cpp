/*
 * Provides the real implementations behind the task page's backend and timer interfaces. The REST
 * backend forwards each call to a TaskApi that it owns over the given client. The default timer
 * factory wraps the callback in a Qt timer handle.
 */
#include "features/tasks/task_page_backend.h"

#include "data/api/task_api.h"
#include "utils/qt_timer_handles.h"

namespace {

class TaskPageBackendRestBackend : public TaskPageBackend {
public:
    explicit TaskPageBackendRestBackend(DioClient &client) : api_(client) {}
    // Passes std::nullopt for TaskApi::list's second argument, so the page lists by page number
    // and optional keyword alone.
    QCoro::Task<TaskListResponse> list(int page, std::optional<QString> keyword) override {
        return api_.list(page, std::nullopt, std::move(keyword));
    }
    QCoro::Task<QList<TaskTemplate>> getTemplates() override { return api_.getTemplates(); }
    QCoro::Task<> rerun(QString taskId) override { return api_.rerun(std::move(taskId)); }
    QCoro::Task<> triggerCronTask(qint64 cronTaskId) override { return api_.triggerCronTask(cronTaskId); }
    QCoro::Task<> remove(QString taskId) override { return api_.remove(std::move(taskId)); }

private:
    TaskApi api_;
};

}  // namespace

std::shared_ptr<TaskPageBackend> makeRestTaskPageBackend(DioClient &client) {
    return std::make_shared<TaskPageBackendRestBackend>(client);
}

std::unique_ptr<TaskPageTimer> TaskPageTimers::start(std::chrono::milliseconds interval, bool repeating,
                                                     std::function<void()> fire) {
    return std::make_unique<QtTimerHandle<TaskPageTimer>>(interval, repeating, std::move(fire));
}
