#pragma once

// "任务详情": the drawer over the task page for one root task. It fetches the task's detail once
// when it opens and shows it merged with the row (task_detail_rules.h); a spinner while loading,
// "加载详情失败" when the fetch fails. The dimmed area, the cross and "关闭" all close it. The row
// follows the list: a task that ends under the open drawer shows its new status and times.

#include "data/models/task_models.h"
#include "features/tasks/task_detail_rules.h"
#include "features/tasks/task_page_layers.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <functional>
#include <optional>

class QAbstractButton;
class QScrollArea;
class QStackedWidget;
class StyledText;
class TaskLoadingView;
class TaskStatusBadge;

// Fetches a task's detail by its row id; the default asks the task centre.
using TaskDetailFetch = std::function<QCoro::Task<QJsonObject>(QString taskId)>;
TaskDetailFetch defaultTaskDetailFetch();

// One label-and-value line of the drawer: the label in a column 80 wide, the value wrapping beside it.
class TaskDetailRowView : public QWidget {
    Q_OBJECT
public:
    TaskDetailRowView(const QString &label, const QString &value, QWidget *parent = nullptr);
    QString label() const;
    QString value() const;
    void setValue(const QString &value);
    static constexpr int kLabelWidth = 80;

private:
    StyledText *label_;
    StyledText *value_;
};

class TaskDetailDrawer : public TaskPageLayer {
    Q_OBJECT
public:
    enum class Phase { loading, shown, failed };

    TaskDetailDrawer(QWidget *page, TaskItem task, TaskDetailFetch fetch = {});

    Phase phase() const { return phase_; }
    const TaskItem &task() const { return task_; }
    // The same task as the list now has it; the detail fetched at the opening stays.
    void setTask(TaskItem task);
    QString errorText() const;
    // What the body shows (once the detail is in).
    const TaskDetailContent &content() const { return content_; }
    QList<TaskDetailRowView *> rowViews() const;
    QAbstractButton *closeButton() const { return close_; }    // the cross in the header
    QAbstractButton *footerButton() const { return footer_; }  // "关闭"

    static constexpr int kWidth = 520;
    static constexpr qreal kMaxHeightFraction = 0.85;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dismiss() override;

private:
    QCoro::Task<> loadDetail();
    void showDetail(const QJsonObject &detail);
    void showError(const QString &text);
    void placePanel();
    QWidget *buildContent();

    TaskItem task_;
    TaskDetailFetch fetch_;
    Phase phase_ = Phase::loading;
    quint64 loadGeneration_ = 0;
    QJsonObject detail_;
    TaskDetailContent content_;

    QWidget *header_ = nullptr;
    QWidget *footerBar_ = nullptr;
    QStackedWidget *body_ = nullptr;
    TaskLoadingView *spinner_ = nullptr;
    StyledText *error_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *rowsCard_ = nullptr;
    StyledText *title_ = nullptr;
    TaskStatusBadge *badge_ = nullptr;
    QAbstractButton *close_ = nullptr;
    QAbstractButton *footer_ = nullptr;
};
