#pragma once

// The overlays the task page hosts over its content, as the page sees them: what it gives each and
// when it builds it. The page builds an overlay while its state is set and destroys it when the
// state clears; each fills the page (the page keeps its geometry) and draws its own dimmed layer.
// The account centre and the channel manager are the home shell's own pages, which the page only
// asks for. The defaults are the real views; tests give their own.

#include "data/models/task_models.h"
#include "features/tasks/task_page_layers.h"
#include "features/tasks/task_report_export.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

struct TaskOverlayViews {
    // The detail drawer ("任务详情") for `task`; its closeRequested clears the page's detail task.
    std::function<TaskPageLayer *(QWidget *page, const TaskItem &task)> detailDrawer;
    // The report viewer for a finished task; onExport is the page's export action (the viewer stays
    // open), onClose clears the page's report task.
    std::function<QWidget *(QWidget *page, const TaskItem &task, std::function<void()> onClose,
                            std::function<void(const TaskItem &)> onExport)>
        reportViewer;
    // The export of a task's report (rows' "导出" and the viewer's download): its dialogs open over
    // `page`, it tells the user through toasts and never fails to its caller; `watch` follows it.
    std::function<QCoro::Task<>(QPointer<QWidget> page, TaskItem task, ReportExportWatch watch)> exportReport;

    // Shows the account centre for a recharge on `initialTab` (0: "账户"); onClosed runs when it is
    // closed. The default is the home shell's own page, with whatever the user left in it.
    using AccountCenter = std::function<void(QWidget *context, int initialTab, std::function<void()> onClosed)>;
    AccountCenter accountCenter;
    // Shows the channel manager for the cron-task form; onClosed runs when it is closed. The
    // default is the home shell's own page.
    using ChannelManager = std::function<void(QWidget *context, std::function<void()> onClosed)>;
    ChannelManager channelManager;

    static TaskOverlayViews defaults();
};
