#pragma once

// The rows of the task list: one per tree group (a root with its children), then the paging line.
// Each root's expansion lives here, by the row's identity: it starts as the auto-expand value and
// follows it whenever that value changes; a toggle flips it. A new content touches only the rows
// whose group, expansion or text changed.

#include "features/tasks/task_tree.h"

#include <QAbstractListModel>
#include <QHash>
#include <QMap>
#include <optional>

struct TaskListFooter {
    QString text;
    bool link = false;  // "加载更多": a tap loads the next page
    bool operator==(const TaskListFooter &) const = default;
};

struct TaskTreeEntry {
    bool isFooter = false;
    TreeGroup group;
    bool expanded = false;
    TaskListFooter footer;
    QString identity;
    // The percent of each PDF export of the group's tasks that runs now, by task id.
    QMap<QString, int> exporting;
    bool operator==(const TaskTreeEntry &) const = default;

    bool hasChildren() const { return !isFooter && !group.children.isEmpty(); }
    std::optional<int> exportPercent(const QString &taskId) const;
};

class TaskTreeModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setContent(const QList<TreeGroup> &groups, bool autoExpand, const std::optional<TaskListFooter> &footer);
    void toggle(int row);
    // A running PDF export of `taskId` (one of several, told apart by `exportId`) and its percent;
    // none: that export has ended. The row shows the newest export still running, kept across new
    // contents while it runs.
    void setExportPercent(const QString &taskId, quint64 exportId, std::optional<int> percent);

    const TaskTreeEntry &entry(int row) const { return entries_.at(row); }
    const QList<TaskTreeEntry> &entries() const { return entries_; }
    int rowOf(const QString &identity) const;  // -1 when not shown

private:
    struct Expansion {
        bool expanded = false;
        bool autoExpand = false;
    };
    void apply(QList<TaskTreeEntry> next);

    QList<TaskTreeEntry> entries_;
    QHash<QString, Expansion> expansion_;
    QHash<QString, QMap<quint64, int>> runningExports_;  // per task, every export still running, by start
};
