#pragma once

// "自动化", the task list tab: the header with "模版创建任务", the search, the notice strip, and the
// task tree with its paging line, or the loading view, or the empty state; over it the page's
// overlays (detail drawer, delete and rerun confirmations, creation, report viewer). Its state
// lives in TasksPageState; this is only the view of it.

#include "features/home/shell_views.h"
#include "features/tasks/cron_task_form_state.h"
#include "features/tasks/task_overlay_views.h"
#include "features/tasks/task_tree_model.h"
#include "features/tasks/tasks_page_state.h"

#include <QPointer>
#include <functional>

class QStackedWidget;
class StyledText;
class AppButton;
class TaskSearchField;
class TaskEmptyView;
class TaskLoadingView;
class TaskTreeView;

struct TasksPageOptions {
    TasksPageDeps deps;
    TaskOverlayViews overlays;  // empty entries take the defaults
    CronFormDeps formDeps;      // for the cron-task form; empty entries take its defaults
    bool autoStart = true;      // start the first loads after the first frame
};

class TasksPage : public TasksTabView {
    Q_OBJECT
public:
    explicit TasksPage(TasksPageOptions options = {}, QWidget *parent = nullptr);

    QCoro::Task<> refreshIfStale() override;

    TasksPageState *state() const { return state_; }
    TaskTreeView *tree() const { return tree_; }
    TaskTreeModel *treeModel() const { return model_; }
    // Which body is shown: "loading", "list" or "empty".
    QString bodyMode() const;
    bool isWide() const { return wide_; }
    TaskSearchField *searchField() const;  // the one shown for this width
    AppButton *createButton() const;       // the one shown for this width
    TaskEmptyView *emptyView() const { return empty_; }
    // The overlay shown for a state, or null: "detail", "delete", "rerun", "picker", "form", "report".
    QWidget *overlay(const QString &name) const;

    static constexpr int kWideWidth = 1000;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fillDefaultOverlays();
    void buildHeader();
    QWidget *buildBody();
    void connectState();
    void updateWidth();
    void refreshList();
    void syncOverlays();
    void placeOverlays();
    void startExport(const TaskItem &task, QWidget *viewer);
    void startCreate();
    void showCreditDialog(double available);
    void showNoStocksDialog();
    void openRechargeModal();

    TaskOverlayViews overlays_;
    CronFormDeps formDeps_;
    TasksPageState *state_;
    TaskTreeModel *model_;

    QWidget *wideHeader_ = nullptr;
    QWidget *narrowHeader_ = nullptr;
    QWidget *searchBar_ = nullptr;
    TaskSearchField *wideSearch_ = nullptr;
    TaskSearchField *narrowSearch_ = nullptr;
    AppButton *wideCreate_ = nullptr;
    AppButton *narrowCreate_ = nullptr;
    QStackedWidget *body_ = nullptr;
    TaskLoadingView *loading_ = nullptr;
    TaskTreeView *tree_ = nullptr;
    TaskEmptyView *empty_ = nullptr;
    bool wide_ = true;

    struct Shown {
        QPointer<QWidget> widget;
        QString taskId;  // the task it was built for
    };
    Shown detail_, delete_, rerun_, picker_, form_, report_;
};
