/*
 * Holds the task list as a flat row model: one entry per tree group plus an optional paging
 * footer. setContent rebuilds the entries from groups, carrying each row's expansion across
 * rebuilds by its identity. apply swaps the entries in with a single remove-and-insert run, so
 * untouched rows keep their place in the view. toggle and setExportPercent change single rows in
 * place. Export progress is kept per task and export id in runningExports_ and copied into the
 * entries that hold that task.
 */
#include "features/tasks/task_tree_model.h"

#include <QSet>
#include <algorithm>

namespace {
const QString kFooterIdentity = QStringLiteral("\x01footer");

bool holdsTask(const TreeGroup &g, const QString &taskId) {
    return g.root.taskId == taskId ||
           std::any_of(g.children.begin(), g.children.end(), [&](const TaskItem &c) { return c.taskId == taskId; });
}

// The percent each task of the group shows: that of its newest export still running.
QMap<QString, int> exportsOf(const TreeGroup &g, const QHash<QString, QMap<quint64, int>> &running) {
    QMap<QString, int> out;
    for (auto it = running.begin(); it != running.end(); ++it)
        if (holdsTask(g, it.key())) out.insert(it.key(), it.value().last());
    return out;
}
}  // namespace

std::optional<int> TaskTreeEntry::exportPercent(const QString &taskId) const {
    const auto it = exporting.find(taskId);
    if (it == exporting.end()) return std::nullopt;
    return *it;
}

int TaskTreeModel::rowCount(const QModelIndex &parent) const {
    // Flat list: no row has children.
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant TaskTreeModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= entries_.size() || role != Qt::DisplayRole) return {};
    const TaskTreeEntry &e = entries_.at(index.row());
    return e.isFooter ? e.footer.text : e.group.root.taskName;
}

int TaskTreeModel::rowOf(const QString &identity) const {
    for (int i = 0; i < entries_.size(); ++i) {
        if (entries_.at(i).identity == identity) return i;
    }
    return -1;
}

void TaskTreeModel::setContent(const QList<TreeGroup> &groups, bool autoExpand,
                               const std::optional<TaskListFooter> &footer) {
    QList<TaskTreeEntry> next;
    QHash<QString, Expansion> kept;
    for (const TreeGroup &g : groups) {
        TaskTreeEntry e;
        e.group = g;
        e.identity = rowIdentity(g.root);
        Expansion x = expansion_.value(e.identity, Expansion{autoExpand, autoExpand});
        // Stored state is kept only when the identity is known and autoExpand matches the value it
        // was stored under. A change of autoExpand resets every row to the new default, including
        // rows toggled by hand.
        if (!expansion_.contains(e.identity) || x.autoExpand != autoExpand) x = Expansion{autoExpand, autoExpand};
        kept.insert(e.identity, x);
        e.expanded = x.expanded;
        e.exporting = exportsOf(g, runningExports_);
        next.append(std::move(e));
    }
    // A row's state lives only as long as its identity stays in the tree.
    expansion_ = kept;
    if (footer) {
        TaskTreeEntry f;
        f.isFooter = true;
        f.footer = *footer;
        // A fixed identity lets apply match the footer across rebuilds.
        f.identity = kFooterIdentity;
        next.append(std::move(f));
    }
    apply(std::move(next));
}

void TaskTreeModel::toggle(int row) {
    if (row < 0 || row >= entries_.size() || !entries_.at(row).hasChildren()) return;
    TaskTreeEntry &e = entries_[row];
    e.expanded = !e.expanded;
    // Saved so the next setContent keeps it.
    expansion_[e.identity].expanded = e.expanded;
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i);
}

void TaskTreeModel::setExportPercent(const QString &taskId, quint64 exportId, std::optional<int> percent) {
    QMap<quint64, int> &running = runningExports_[taskId];
    if (percent)
        running.insert(exportId, *percent);
    else
        running.remove(exportId);
    // Empty maps are removed, which exportsOf relies on.
    if (running.isEmpty()) runningExports_.remove(taskId);
    for (int row = 0; row < entries_.size(); ++row) {
        TaskTreeEntry &e = entries_[row];
        if (e.isFooter || !holdsTask(e.group, taskId)) continue;
        const QMap<QString, int> now = exportsOf(e.group, runningExports_);
        // Only rows whose shown percents changed are signalled.
        if (now == e.exporting) continue;
        e.exporting = now;
        const QModelIndex i = index(row);
        Q_EMIT dataChanged(i, i);
    }
}

void TaskTreeModel::apply(QList<TaskTreeEntry> next) {
    // Rows kept at both ends are updated in place; only the run between them is replaced.
    const int oldSize = int(entries_.size()), newSize = int(next.size());
    int head = 0;
    while (head < oldSize && head < newSize && entries_.at(head).identity == next.at(head).identity) ++head;
    int tail = 0;
    while (tail < oldSize - head && tail < newSize - head &&
           entries_.at(oldSize - 1 - tail).identity == next.at(newSize - 1 - tail).identity)
        ++tail;

    QList<int> changed;
    for (int i = 0; i < head; ++i) {
        // Same identity does not mean same content, so kept rows are compared in full.
        if (!(entries_.at(i) == next.at(i))) changed.append(i);
    }
    for (int k = 0; k < tail; ++k) {
        if (!(entries_.at(oldSize - 1 - k) == next.at(newSize - 1 - k))) changed.append(newSize - 1 - k);
    }

    const int removeCount = oldSize - head - tail, insertCount = newSize - head - tail;
    if (removeCount > 0) {
        beginRemoveRows({}, head, head + removeCount - 1);
        entries_.remove(head, removeCount);
        endRemoveRows();
    }
    if (insertCount > 0) {
        beginInsertRows({}, head, head + insertCount - 1);
        for (int k = 0; k < insertCount; ++k) entries_.insert(head + k, next.at(head + k));
        endInsertRows();
    }
    // The kept rows now sit at their new positions.
    for (int i = 0; i < newSize; ++i) {
        // Tail rows moved from oldSize-1-k to newSize-1-k. After the remove and insert they sit
        // there, so both ends can be overwritten by index.
        if (i < head || i >= newSize - tail) entries_[i] = next.at(i);
    }
    std::sort(changed.begin(), changed.end());
    // Signalled after the structural change, so the rows are new positions.
    for (int row : std::as_const(changed)) {
        const QModelIndex i = index(row);
        Q_EMIT dataChanged(i, i);
    }
}
