#pragma once

// The options of a task page under test: its calls on `backend` (the stand-in's REST API when
// none), timers the test fires, no reload on tab changes, and the first loads only when asked.

#include "features/tasks/task_tree_view.h"
#include "features/tasks/tasks_page.h"
#include "task_fakes.h"
#include "user_input.h"

#include <QCoreApplication>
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

// Clicks a row's button, scrolling it into view first.
inline bool clickButton(TaskTreeView *tree, int row, RowAction action, int child = -1) {
    tree->scrollTo(tree->treeModel()->index(row));
    QCoreApplication::processEvents();
    const std::optional<QRect> r = tree->buttonRect(row, action, child);
    if (!r) return false;
    return userinput::click(tree->viewport(), {}, r->center());
}

inline int rowOfTask(TaskTreeModel *model, const QString &taskId) {
    for (int i = 0; i < model->rowCount(); ++i) {
        if (!model->entry(i).isFooter && model->entry(i).group.root.taskId == taskId) return i;
    }
    return -1;
}

inline int childIndex(const TaskTreeEntry &e, const QString &taskId) {
    for (int i = 0; i < e.group.children.size(); ++i) {
        if (e.group.children.at(i).taskId == taskId) return i;
    }
    return -1;
}
