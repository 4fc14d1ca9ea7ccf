#pragma once

// The task page without its widgets: the loaded tasks and templates with their caches, the first
// page with its retries, further pages, the search keyword, the poll while a task is due, the
// refresh of a stale tab, the reload after a cache clear or a switch to the tab, the row actions
// (rerun, delete) and which overlay is open. The page (TasksPage) only draws this state and
// forwards input to it.
//
// "Shown" is the life of this object: every step after an await checks that it still exists.
// A keyword generation moves on each change of the search text, so an answer for an older keyword
// is dropped and never overwrites the newer one. While a delete is under way its rows are kept out
// of every answer; once the server confirms it, an answer to a load asked before then may still
// hold them and is dropped (the delete's own reload follows). The open detail drawer's task follows
// the list.

#include "data/models/task_models.h"
#include "features/tasks/task_create_gate.h"
#include "features/tasks/task_page_backend.h"
#include "features/tasks/task_tree.h"
#include "layout/page_key.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct TasksPageDeps {
    std::shared_ptr<TaskPageBackend> backend;  // default: the task centre on DioClient::instance()
    std::shared_ptr<TaskPageTimers> timers;    // default: QTimer
    std::function<qint64()> nowMs;             // default: Clock::nowMs
    bool followTabs = true;                    // reload whenever the tasks tab is chosen
    CreateGateDeps gate;                       // empty entries: CreateGateDeps::defaults()
};

class TasksPageState : public QObject {
    Q_OBJECT
public:
    // Named intervals; tests shrink them or drive the timers by hand.
    static inline std::chrono::milliseconds pollInterval{5000};
    static inline std::chrono::milliseconds loadLimit{10000};
    static inline std::chrono::milliseconds retryDelay{2000};
    static constexpr int kLoadRetries = 2;
    static constexpr int kMaxBackoffFactor = 15;  // a poll's retry waits at most 15 × 2 s

    explicit TasksPageState(TasksPageDeps deps = {}, QObject *parent = nullptr);
    ~TasksPageState() override;

    // Creation: the cache-cleared subscription and the tab listening.
    void subscribe();
    // After the page's first frame: the first task and template loads and the poll.
    void start();

    // ---- loads ----
    QCoro::Task<> loadTasks(bool append = false, bool saveCache = true);
    QCoro::Task<> loadTemplates();
    // A reload of what is older than the cache window; a call while one runs returns at once.
    QCoro::Task<> refreshIfStale();
    void loadMore();  // "加载更多": ignored while a further page is on its way
    void pollTick();
    void onCacheCleared();
    void onTabChanged(PageKey previous, PageKey current);

    // ---- search ----
    void setKeyword(const QString &keyword);  // each change of the field's text
    void clearKeyword();                      // the clear icon and "清除筛选条件"

    // ---- row actions and overlays ----
    void openDetail(const TaskItem &task);
    void closeDetail();
    void openReport(const TaskItem &task);
    void closeReport();
    void confirmRerun(const TaskItem &task);
    void cancelRerun();
    void acceptRerun();
    void confirmDelete(const TaskItem &task);
    void cancelDelete();
    void acceptDelete();
    QCoro::Task<> handleRerun(TaskItem task);
    QCoro::Task<> handleDelete(TaskItem task);

    // ---- creation ----
    // "模版创建任务": the credit gate, then the watchlist gate, then the picker. A blocked gate asks
    // the page for its dialog.
    QCoro::Task<> startCreate();
    void openPicker();
    void closePicker();
    void chooseTemplate(const TaskTemplate &templ);
    void closeForm();
    void onTaskCreated();

    // ---- state ----
    const QList<TaskItem> &tasks() const { return tasks_; }
    const QList<TaskTemplate> &templates() const { return templates_; }
    bool isLoading() const { return loading_; }
    bool isTemplatesLoading() const { return templatesLoading_; }
    const QString &keyword() const { return keyword_; }
    bool hasFilter() const { return !keyword_.isEmpty(); }
    int nextPage() const { return nextPage_; }
    qint64 total() const { return total_; }
    bool hasMore() const { return hasMore_; }
    int failures() const { return failures_; }
    bool isRefreshing() const { return refreshing_; }
    bool isPolling() const { return bool(pollTimer_); }
    bool isPollLoadRunning() const { return pollInFlight_; }
    int mainTaskCount() const;
    QList<TreeGroup> tree() const { return buildTreeData(tasks_, keyword_); }

    const std::optional<TaskItem> &detailTask() const { return detailTask_; }
    const std::optional<TaskItem> &deleteCandidate() const { return deleteCandidate_; }
    const std::optional<TaskItem> &rerunCandidate() const { return rerunCandidate_; }
    const std::optional<TaskItem> &reportTask() const { return reportTask_; }
    bool isPickerOpen() const { return pickerOpen_; }
    bool isFormOpen() const { return formOpen_; }
    const std::optional<TaskTemplate> &chosenTemplate() const { return chosenTemplate_; }

    static QString tasksCacheKey();      // "cache_tasks_<userId|default>"
    static QString templatesCacheKey();  // "cache_templates_<userId|default>"

Q_SIGNALS:
    void tasksChanged();      // the rows, the loading flag, paging or the keyword
    void templatesChanged();  // the templates or their loading flag
    void overlaysChanged();   // which overlay is open, and for which task
    void keywordCleared();    // the search fields are to be emptied
    void creditDialogRequested(double available);
    void noStocksDialogRequested();

private:
    // poll: every loaded page, without the cache, and dropped when paging moved meanwhile.
    // keepPages: every loaded page, without the cache, asked again when paging moved meanwhile:
    // the reload after a row action or a new task keeps what "加载更多" added.
    QCoro::Task<> loadTasksInternal(bool append, int retriesLeft, bool saveCache, bool silent, bool poll,
                                    bool keepPages = false);
    QCoro::Task<> reloadLoadedPages();
    QList<TaskItem> withoutDeleting(QList<TaskItem> rows) const;
    void followDetail();
    QCoro::Task<> loadTemplatesInternal(bool silent);
    QCoro::Task<> runPoll();
    QCoro::Task<> runAppend();
    QCoro::Task<> sleep(std::chrono::milliseconds interval);
    void startPolling();
    void applyCachedTasks(const QString &key);
    void saveTasks(const QString &key) const;
    qint64 now() const { return deps_.nowMs(); }

    TasksPageDeps deps_;

    QList<TaskItem> tasks_;
    QList<TaskTemplate> templates_;
    bool loading_ = true;
    bool templatesLoading_ = true;
    QString keyword_;
    quint64 keywordGeneration_ = 0;
    int nextPage_ = 1;
    qint64 total_ = 0;
    bool hasMore_ = false;
    int failures_ = 0;
    bool refreshing_ = false;
    std::unique_ptr<TaskPageTimer> pollTimer_;
    bool pollInFlight_ = false;
    bool appendInFlight_ = false;
    quint64 deletesDone_ = 0;
    QHash<QString, int> deleting_;  // taskId → deletes under way that took the row

    std::optional<TaskItem> detailTask_, deleteCandidate_, rerunCandidate_, reportTask_;
    bool pickerOpen_ = false;
    bool formOpen_ = false;
    std::optional<TaskTemplate> chosenTemplate_;

    QMetaObject::Connection cacheClearedSub_;
    QMetaObject::Connection tabSub_;
    bool started_ = false;
};
