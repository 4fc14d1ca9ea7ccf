#include "features/home/tasks/task_overlay_views.h"

#include "features/home/pages/channel_bind_page.h"
#include "features/home/shell_views.h"
#include "features/home/tasks/task_page_layers.h"
#include "utils/logger.h"

TaskOverlayViews TaskOverlayViews::defaults() {
    TaskOverlayViews v;
    v.detailDrawer = [](QWidget *page, const TaskItem &task, std::function<void()> onClose) -> QWidget * {
        auto *w = new TaskOverlayPlaceholder(page, QStringLiteral("任务详情"), task.taskName, std::move(onClose));
        w->setObjectName(QStringLiteral("TaskDetailDrawer"));
        return w;
    };
    v.reportViewer = [](QWidget *page, const TaskItem &task, std::function<void()> onClose,
                        std::function<void(const TaskItem &)>) -> QWidget * {
        auto *w = new TaskOverlayPlaceholder(page, task.taskName, QStringLiteral("由澜策®智能体自动生成"),
                                             std::move(onClose));
        w->setObjectName(QStringLiteral("TaskReportViewer"));
        return w;
    };
    v.exportReport = [](QPointer<QWidget>, TaskItem task) -> QCoro::Task<> {
        Logger::i(QStringLiteral("TasksPage"), QStringLiteral("export of %1 is not wired yet").arg(task.taskId));
        co_return;
    };
    v.accountCenter = [](QWidget *window, std::function<void()> onClose, int initialTab) -> QWidget * {
        return ShellViewFactory::defaults().accountCenter(window, std::move(onClose), initialTab, 0);
    };
    v.channelManager = [](QWidget *window, std::function<void()> onClose) -> QWidget * {
        return new ChannelBindPage(std::move(onClose), window);
    };
    return v;
}
