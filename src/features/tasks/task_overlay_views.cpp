#include "features/tasks/task_overlay_views.h"

#include "features/home/shell_views.h"
#include "features/notices/channel_bind_page.h"
#include "features/tasks/task_detail_drawer.h"
#include "features/tasks/task_report_export.h"
#include "features/tasks/task_report_viewer.h"

TaskOverlayViews TaskOverlayViews::defaults() {
    TaskOverlayViews v;
    v.detailDrawer = [](QWidget *page, const TaskItem &task, std::function<void()> onClose) -> QWidget * {
        return new TaskDetailDrawer(page, task, std::move(onClose));
    };
    v.reportViewer = [](QWidget *page, const TaskItem &task, std::function<void()> onClose,
                        std::function<void(const TaskItem &)> onExport) -> QWidget * {
        return new TaskReportViewer(page, task, std::move(onClose), std::move(onExport));
    };
    v.exportReport = [](QPointer<QWidget> page, TaskItem task, ReportExportWatch watch) -> QCoro::Task<> {
        return exportTaskReport(std::move(page), std::move(task), {}, std::move(watch));
    };
    v.accountCenter = [](QWidget *parent, std::function<void()> onClose, int initialTab) -> QWidget * {
        return ShellViewFactory::defaults().accountCenter(parent, std::move(onClose), initialTab, 0);
    };
    v.channelManager = [](QWidget *parent, std::function<void()> onClose) -> QWidget * {
        return new ChannelBindPage(std::move(onClose), parent);
    };
    return v;
}
