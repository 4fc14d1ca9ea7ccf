/*
 * Turns the flat task list into display groups and performs the list edits around it.
 * buildTreeData filters by keyword and groups rows under the root whose cronTaskId equals their
 * parentTaskId. removeForDelete takes a delete's rows off the list and records their old
 * positions, and restoreRemoved uses those positions with the pre-delete list to put the rows
 * back. appendNewRows joins a fetched page by taskId, while rowIdentity and childMayDelete supply
 * row keys and the child delete rule.
 */
#include "features/tasks/task_tree.h"

#include <QHash>
#include <QSet>
#include <algorithm>

QList<TreeGroup> buildTreeData(const QList<TaskItem> &tasks, const QString &keyword) {
    QList<TaskItem> rows = tasks;
    // Filtering works on cronTaskIds. A name match keeps every row with that cronTaskId, plus the
    // root whose cronTaskId is the match's parentTaskId, so a matching child still shows under its
    // root.
    if (!keyword.isEmpty()) {
        const QString k = keyword.toLower();
        QSet<qint64> matched;
        for (const TaskItem &t : tasks) {
            if (t.cronTaskId && t.taskName.toLower().contains(k)) matched.insert(*t.cronTaskId);
        }
        QSet<qint64> kept = matched;
        for (const TaskItem &t : tasks) {
            if (t.cronTaskId && matched.contains(*t.cronTaskId) && t.parentTaskId) kept.insert(*t.parentTaskId);
        }
        rows.removeIf([&kept](const TaskItem &t) { return t.cronTaskId && !kept.contains(*t.cronTaskId); });
    }

    QList<TaskItem> roots;
    QList<qint64> parentOrder;  // parent ids in order of first occurrence
    QHash<qint64, QList<TaskItem>> byParent;
    for (const TaskItem &t : std::as_const(rows)) {
        if (!t.parentTaskId) {
            roots.append(t);
            continue;
        }
        auto it = byParent.find(*t.parentTaskId);
        if (it == byParent.end()) {
            parentOrder.append(*t.parentTaskId);
            it = byParent.insert(*t.parentTaskId, {});
        }
        it->append(t);
    }
    // Stable: roots with equal chainIndex (missing counts as 0) keep their list order.
    std::stable_sort(roots.begin(), roots.end(), [](const TaskItem &a, const TaskItem &b) {
        return a.chainIndex.value_or(0) < b.chainIndex.value_or(0);
    });

    QList<TreeGroup> groups;
    QSet<qint64> rootCronIds;
    for (const TaskItem &root : std::as_const(roots)) {
        TreeGroup g{root, {}};
        if (root.cronTaskId) {
            rootCronIds.insert(*root.cronTaskId);
            // A root without a cronTaskId gets no children. startTime is compared as text,
            // descending.
            g.children = byParent.value(*root.cronTaskId);
            std::stable_sort(g.children.begin(), g.children.end(), [](const TaskItem &a, const TaskItem &b) {
                return a.startTime.value_or(QString()) > b.startTime.value_or(QString());
            });
        }
        groups.append(std::move(g));
    }
    // Buckets whose parent is not among the roots still show: their first row heads the group and
    // the rest follow unsorted. Every bucket was created with a row in it, so takeFirst never sees
    // an empty list.
    for (qint64 parent : std::as_const(parentOrder)) {
        if (rootCronIds.contains(parent)) continue;
        QList<TaskItem> members = byParent.value(parent);
        TreeGroup g{members.takeFirst(), members};
        groups.append(std::move(g));
    }
    return groups;
}

bool childMayDelete(const TaskItem &child, const QList<TaskItem> &children) {
    if (children.isEmpty()) return true;
    // Example: chainIndexes 2, 0 and 1 give lowest 0, so only the child at 0 may be deleted.
    // Children tying at the lowest all may be deleted.
    qint64 lowest = children.first().chainIndex.value_or(0);
    for (const TaskItem &c : children) lowest = std::min(lowest, c.chainIndex.value_or(0));
    return child.chainIndex.value_or(0) == lowest;
}

QString rowIdentity(const TaskItem &task) {
    // Cron id 42 at chainIndex 3 gives "c42#3". The c/t prefix keeps cron ids and taskIds apart.
    const QString base =
        task.cronTaskId ? QStringLiteral("c%1").arg(*task.cronTaskId) : QStringLiteral("t") + task.taskId;
    return base + QLatin1Char('#') + QString::number(task.chainIndex.value_or(0));
}

DeleteRemoval removeForDelete(const QList<TaskItem> &tasks, const TaskItem &task) {
    QSet<QString> ids{task.taskId};
    bool takesRoot = false;
    if (!task.parentTaskId) {
        if (task.cronTaskId) {
            for (const TaskItem &t : tasks) {
                if (t.parentTaskId == task.cronTaskId) ids.insert(t.taskId);
            }
        }
    } else {
        // Counts the child itself when it is in the list. Fewer than 2 therefore means it is the
        // last row under its parent, and its root goes too.
        const auto siblings = std::count_if(tasks.begin(), tasks.end(),
                                            [&](const TaskItem &t) { return t.parentTaskId == task.parentTaskId; });
        takesRoot = siblings < 2;
    }
    DeleteRemoval out;
    for (int i = 0; i < tasks.size(); ++i) {
        const TaskItem &t = tasks.at(i);
        const bool root = takesRoot && !t.parentTaskId && t.cronTaskId == task.parentTaskId;
        if (ids.contains(t.taskId) || root) {
            out.removedIndexes.append(i);
        } else {
            out.remaining.append(t);
        }
    }
    return out;
}

QList<TaskItem> restoreRemoved(const QList<TaskItem> &current, const QList<TaskItem> &before,
                               const QList<int> &removedIndexes) {
    QList<TaskItem> out = current;
    const auto indexOf = [&out](const QString &taskId) {
        for (int i = 0; i < out.size(); ++i) {
            if (out.at(i).taskId == taskId) return i;
        }
        return -1;
    };
    // With ascending indexes, each restored row anchors the next. Example: before [A,B,C,D],
    // removed 1 and 2, current [A,D]: B lands after A, then C after B, giving back [A,B,C,D].
    for (int i : removedIndexes) {
        if (i < 0 || i >= before.size()) continue;
        const TaskItem &row = before.at(i);
        if (indexOf(row.taskId) >= 0) continue;  // back already
        // After the nearest earlier row that is on the list now; at the top when there is none.
        int at = 0;
        for (int j = i - 1; j >= 0; --j) {
            const int found = indexOf(before.at(j).taskId);
            if (found >= 0) {
                at = found + 1;
                break;
            }
        }
        out.insert(at, row);
    }
    return out;
}

QList<TaskItem> appendNewRows(QList<TaskItem> loaded, const QList<TaskItem> &page) {
    QSet<QString> ids;
    for (const TaskItem &t : std::as_const(loaded)) ids.insert(t.taskId);
    // Repeats within the page itself are dropped as well; the first one is kept.
    for (const TaskItem &t : page) {
        if (!ids.contains(t.taskId)) {
            ids.insert(t.taskId);
            loaded.append(t);
        }
    }
    return loaded;
}
