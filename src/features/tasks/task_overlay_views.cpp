/*
 * Fills a TaskOverlayViews with the factories the task page calls through its members. Each member
 * builds or opens one overlay from its arguments: the detail drawer, the report viewer, the report
 * export, the account centre or the channel binding. The first two return the new widget to the
 * caller.
 */
#include "features/tasks/task_overlay_views.h"

#include "features/credit/account_center.h"
#include "features/tasks/task_detail_drawer.h"
#include "features/tasks/task_report_export.h"
#include "features/tasks/task_report_viewer.h"
#include "layout/overlay_road.h"

TaskOverlayViews TaskOverlayViews::defaults() {
    TaskOverlayViews v;
    v.detailDrawer = [](QWidget *page, const TaskItem &task) -> TaskPageLayer * {
        return new TaskDetailDrawer(page, task);
    };
    v.reportViewer = [](QWidget *page, const TaskItem &task, std::function<void()> onClose,
                        std::function<void(const TaskItem &)> onExport) -> QWidget * {
        return new TaskReportViewer(page, task, std::move(onClose), std::move(onExport));
    };
    v.exportReport = [](QPointer<QWidget> page, TaskItem task, ReportExportWatch watch) -> QCoro::Task<> {
        // The third argument of exportTaskReport is left default-constructed, and the page and
        // watch are passed through.
        return exportTaskReport(std::move(page), std::move(task), {}, std::move(watch));
    };
    v.accountCenter = [](QWidget *context, int initialTab, std::function<void()> onClosed) {
        openAccountCenter(context, {.initialTab = initialTab, .onClosed = std::move(onClosed)});
    };
    v.channelManager = [](QWidget *context, std::function<void()> onClosed) {
        // The channel manager opens as the channelBind overlay through OverlayRoad, with onClosed
        // passed on.
        OverlayRoad::open(context, {.overlay = Overlay::channelBind, .onClosed = std::move(onClosed)});
    };
    return v;
}
