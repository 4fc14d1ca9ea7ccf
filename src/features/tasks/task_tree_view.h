#pragma once

// The task list on screen: the tree model drawn by its delegate, taps on a row's buttons and on
// the root row, and the pointer's hover over a button.

#include "data/models/task_models.h"
#include "features/tasks/task_tree_delegate.h"

#include <QListView>
#include <optional>

class TaskTreeView : public QListView {
    Q_OBJECT
public:
    explicit TaskTreeView(TaskTreeModel *model, QWidget *parent = nullptr);

    TaskTreeModel *treeModel() const { return model_; }
    // Where a row's button lies in viewport coordinates; none when the row does not show it.
    std::optional<QRect> buttonRect(int row, RowAction action, int child = -1) const;
    QRect rowRect(int row) const { return visualRect(model_->index(row)); }
    // Acts on a tap at `pos` (viewport coordinates), as a click there would.
    void tapAt(const QPoint &pos);

Q_SIGNALS:
    // A row's buttons, for the task of that row (a root or one of its runs).
    void detailRequested(const TaskItem &task);
    void rerunRequested(const TaskItem &task);
    void exportRequested(const TaskItem &task);
    void deleteRequested(const TaskItem &task);
    void reportRequested(const TaskItem &task);
    void loadMoreRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;

private:
    void setHover(int row, int button);

    TaskTreeModel *model_;
    TaskTreeDelegate *delegate_;
    QPoint pressPos_;
    bool pressed_ = false;
};
