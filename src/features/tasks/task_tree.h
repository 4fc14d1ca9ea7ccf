#pragma once

// The task tree from the flat list, the list edits of a delete, and the joining of pages: pure
// functions.

#include "data/models/task_models.h"

#include <QList>
#include <QString>

struct TreeGroup {
    TaskItem root;
    QList<TaskItem> children;
    bool operator==(const TreeGroup &) const = default;
};

// Roots (rows without a parent) ordered by chainIndex, each with the rows whose parentTaskId is
// its cronTaskId, latest start first; then one group per parent id that no root carries, headed by
// its first row. A keyword keeps the rows without a cronTaskId, the rows whose name holds it (any
// case), and the roots those rows hang under.
QList<TreeGroup> buildTreeData(const QList<TaskItem> &tasks, const QString &keyword);

// A child may be deleted when its chainIndex (none as 0) is the smallest among the group's children.
bool childMayDelete(const TaskItem &child, const QList<TaskItem> &children);

// What keeps a row's expansion across rebuilds: its cronTaskId (else its taskId) and chainIndex.
QString rowIdentity(const TaskItem &task);

// The rows a delete of `task` takes off the screen: a root with every row under its cronTaskId; a
// child alone, or with its root when it is the last row under that parent.
struct DeleteRemoval {
    QList<TaskItem> remaining;
    QList<int> removedIndexes;  // positions in the list before the removal, ascending
};
DeleteRemoval removeForDelete(const QList<TaskItem> &tasks, const TaskItem &task);

// Puts the removed rows of a failed delete back into `current` at their old places (after the row
// that preceded them before the removal). Rows that came back meanwhile (same taskId) stay as
// they are now, and so does every row that was loaded since.
QList<TaskItem> restoreRemoved(const QList<TaskItem> &current, const QList<TaskItem> &before,
                               const QList<int> &removedIndexes);

// The next page's rows after `loaded`, but for those already loaded (same taskId): a row that
// moved across the page boundary between two page requests shows once.
QList<TaskItem> appendNewRows(QList<TaskItem> loaded, const QList<TaskItem> &page);
