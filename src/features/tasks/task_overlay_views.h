#pragma once

// The overlays the task page hosts over its content, as the page sees them: what it gives each and
// when it builds it. The page builds an overlay while its state is set and destroys it when the
// state clears; each fills the page (the page keeps its geometry) and draws its own dimmed layer.
// The defaults are the real views; tests give their own.

#include "data/models/task_models.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

struct TaskOverlayViews {
    // The detail drawer ("任务详情") for `task`; onClose clears the page's detail task.
    std::function<QWidget *(QWidget *page, const TaskItem &task, std::function<void()> onClose)> detailDrawer;
    // The report viewer for a finished task; onExport is the page's export action (the viewer stays
    // open), onClose clears the page's report task.
    std::function<QWidget *(QWidget *page, const TaskItem &task, std::function<void()> onClose,
                            std::function<void(const TaskItem &)> onExport)>
        reportViewer;
    // The export of a task's report (rows' "导出" and the viewer's download): its dialogs open over
    // `page`, it tells the user through toasts and never fails to its caller.
    std::function<QCoro::Task<>(QPointer<QWidget> page, TaskItem task)> exportReport;

    // The account centre for a recharge, on `initialTab` (0: "账户"), shown over the whole window
    // until onClose; the default is the home shell's account-centre view.
    std::function<QWidget *(QWidget *window, std::function<void()> onClose, int initialTab)> accountCenter;
    // The channel manager card, shown over the whole window by the cron-task form until onClose.
    std::function<QWidget *(QWidget *window, std::function<void()> onClose)> channelManager;

    static TaskOverlayViews defaults();
};
