/*
 * Keeps the task page's state: it fills the list from the per-user cache and then from the
 * backend, page by page, retries failed loads, polls while a task is due, and carries out reruns,
 * deletes, searches and the creation gates. Each answer flows through loadTasksInternal into
 * tasks_ and out as tasksChanged, which also refreshes the open detail drawer. keywordGeneration_,
 * nextPage_, deletesDone_ and deleting_ are shared by every load and action in flight: each
 * coroutine takes them before it awaits and compares them after, so a late answer that no longer
 * fits the page is dropped. The page calls start once, after construction.
 */
#include "features/tasks/tasks_page_state.h"

#include "data/api/task_api.h"
#include "data/local/cache_event_bus.h"
#include "data/local/local_cache.h"
#include "data/network/api_error.h"
#include "data/network/dio_client.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/toast.h"
#include "features/home/home_shell_state.h"
#include "features/tasks/task_rules.h"
#include "features/tasks/task_time_limit.h"
#include "utils/async.h"
#include "utils/clock.h"
#include "utils/coro_guard.h"
#include "utils/coro_quietly.h"
#include "utils/logger.h"
#include "utils/time_limit.h"

#include <QCoro/QCoroSignal>
#include <QTimer>
#include <algorithm>
#include <exception>

using namespace std::chrono_literals;

namespace {

const QString kTasksPageStateTag = QStringLiteral("TasksPage");

// An answer is for the user who asked: after a sign-out, or with someone else signed in, it says
// and changes nothing.
bool tasksPageStateStillFor(const std::optional<QString> &askedFor, const QString &what) {
    // Both sides are optionals, so two signed-out states, both empty, count as the same user.
    if (UserNotifier::instance().signedInId() == askedFor) return true;
    Logger::i(kTasksPageStateTag, what + QStringLiteral(": 用户已变化，丢弃结果"));
    return false;
}

}  // namespace

// Only unset dependencies get defaults, so a test can inject just the backend or just the timers.
TasksPageState::TasksPageState(TasksPageDeps deps, QObject *parent) : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.backend) deps_.backend = makeRestTaskPageBackend(DioClient::instance());
    if (!deps_.timers) deps_.timers = std::make_shared<TaskPageTimers>();
    if (!deps_.nowMs) deps_.nowMs = &Clock::nowMs;
    // The gate is filled entry by entry, so a caller can replace a single gate step and keep the
    // default for the rest.
    const CreateGateDeps gate = CreateGateDeps::defaults();
    if (!deps_.gate.fetchCreditStatus) deps_.gate.fetchCreditStatus = gate.fetchCreditStatus;
    if (!deps_.gate.availableCredit) deps_.gate.availableCredit = gate.availableCredit;
    if (!deps_.gate.listWatchlist) deps_.gate.listWatchlist = gate.listWatchlist;
    if (!deps_.gate.watchlistCacheKey) deps_.gate.watchlistCacheKey = gate.watchlistCacheKey;
    // Every change of the rows also updates the task shown in the detail drawer.
    connect(this, &TasksPageState::tasksChanged, this, &TasksPageState::followDetail);
}

TasksPageState::~TasksPageState() {
    disconnect(cacheClearedSub_);
    disconnect(tabSub_);
}

// The key comes from the user signed in at the moment of the call, so a key taken before an await
// still names the user who asked.
QString TasksPageState::tasksCacheKey() {
    return TaskItem::cacheKey(UserNotifier::instance().state());
}
QString TasksPageState::templatesCacheKey() {
    return TaskTemplate::cacheKey(UserNotifier::instance().state());
}

int TasksPageState::mainTaskCount() const {
    return ::mainTaskCount(tasks_);
}

void TasksPageState::subscribe() {
    // cacheClearedSub_ marks that subscribing happened, so a second call, such as the one from
    // start, adds no duplicate connections.
    if (cacheClearedSub_) return;
    cacheClearedSub_ =
        connect(&CacheEventBus::instance(), &CacheEventBus::cacheCleared, this, &TasksPageState::onCacheCleared);
    if (deps_.followTabs)
        tabSub_ =
            connect(&CurrentTabNotifier::instance(), &CurrentTabNotifier::changed, this, &TasksPageState::onTabChanged);
}

void TasksPageState::start() {
    // A second start would begin a second poll timer and load everything twice.
    if (started_) return;
    started_ = true;
    subscribe();
    detach(loadTasks());
    detach(loadTemplates());
    startPolling();
}

// ---- loads ----

// A load that a newer search replaced ends quietly for its asker.
QCoro::Task<> TasksPageState::loadTasks(bool append, bool saveCache) {
    // A first-page load with kLoadRetries retries that saves the answer to the cache.
    co_await quietly(loadTasksInternal(append, kLoadRetries, saveCache, false, false));
}

void TasksPageState::applyCachedTasks(const QString &key) {
    const QList<TaskItem> cached = LocalCache::loadList<TaskItem>(key, &TaskItem::fromJson);
    // An empty cache keeps whatever rows are already shown, yet the loading flag still drops.
    if (!cached.isEmpty()) tasks_ = cached;
    loading_ = false;
    // The cache counts as one complete page: "加载更多" stays hidden until a network answer sets
    // hasMore_.
    nextPage_ = 1;
    total_ = cached.size();
    hasMore_ = false;
    Q_EMIT tasksChanged();
}

void TasksPageState::saveTasks(const QString &key) const {
    LocalCache::saveList<TaskItem>(key, tasks_);
}

QCoro::Task<> TasksPageState::reloadLoadedPages() {
    // Reloads every loaded page, saves the answer, and asks again if paging moved meanwhile.
    co_await quietly(loadTasksInternal(false, kLoadRetries, true, false, false, true));
}

QList<TaskItem> TasksPageState::withoutDeleting(QList<TaskItem> rows) const {
    // Rows of a delete still under way are kept out of every answer, so a load cannot bring them
    // back.
    if (!deleting_.isEmpty()) rows.removeIf([this](const TaskItem &t) { return deleting_.contains(t.taskId); });
    return rows;
}

QCoro::Task<> TasksPageState::loadTasksInternal(bool append, int retriesLeft, bool saveCache, bool silent, bool poll,
                                                bool keepPages) {
    // The guard drops this load once the search text has changed since it began.
    const quint64 generation = keywordGeneration_;
    CoroGuard guard(this, [this, generation] { return keywordGeneration_ == generation; });
    std::shared_ptr<TaskPageBackend> backend = deps_.backend;
    std::shared_ptr<TaskPageTimers> timers = deps_.timers;
    // The answer is the asking user's: a switch of user meanwhile must not give it to the next one.
    const QString key = tasksCacheKey();
    // A poll and a reload of the loaded pages both fetch every page shown so far.
    const bool allPages = poll || keepPages;
    for (;;) {
        // A poll or a reload of the loaded pages does not show the cache: showing it would undo
        // what the last load drew, and its paging.
        if (!append && !allPages) applyCachedTasks(key);
        const int page = append ? nextPage_ : 1;
        // Every page the user has loaded, so "加载更多" keeps what it added.
        const int lastPage = allPages ? std::max(1, nextPage_ - 1) : page;
        // Taken before any await so the checks below can tell whether paging or a delete moved
        // meanwhile.
        const int pagingAtStart = nextPage_;
        const quint64 deletesAtStart = deletesDone_;
        // An empty search sends no keyword at all.
        const std::optional<QString> keyword = keyword_.isEmpty() ? std::nullopt : std::optional<QString>(keyword_);
        QString error;
        try {
            TaskListResponse answer = co_await guard(withinLimit(timers, backend->list(page, keyword), loadLimit));
            // Only the last page's size tells whether more can follow, so it is tracked separately
            // from the merged rows.
            qsizetype lastPageRows = answer.items.size();
            for (int more = page + 1; more <= lastPage; ++more) {
                const TaskListResponse further =
                    co_await guard(withinLimit(timers, backend->list(more, keyword), loadLimit));
                answer.items = appendNewRows(answer.items, further.items);
                lastPageRows = further.items.size();
            }
            // A delete went through since this load asked: the answer may still hold its rows, and
            // the delete's own reload shows the list as it is now.
            if (deletesDone_ != deletesAtStart) co_return;
            // Another page came or the list was loaded anew meanwhile: what was fetched no longer
            // matches the pages shown. The next tick refreshes them; a reload asks again.
            if (allPages && nextPage_ != pagingAtStart) {
                if (poll) co_return;
                // A reload loops and asks for the pages as they now stand; lastPage is recomputed
                // from the new nextPage_.
                continue;
            }
            answer.items = withoutDeleting(std::move(answer.items));
            Logger::i(
                kTasksPageStateTag,
                QStringLiteral("任务列表加载成功: items=%1, total=%2").arg(answer.items.size()).arg(answer.total));
            if (append) {
                // A task added on top since the last page pushes that page's last row onto this one.
                tasks_ = appendNewRows(std::move(tasks_), answer.items);
            } else {
                tasks_ = answer.items;
                total_ = answer.total;
            }
            nextPage_ = lastPage + 1;
            // With 30 rows of a total of 45 and a full last page more may follow; a short last
            // page ends paging even while total_ says more.
            hasMore_ = tasks_.size() < total_ && lastPageRows >= TaskApi::kPageSize;
            loading_ = false;
            Q_EMIT tasksChanged();
            // Only a load from page 1 touches the cache; an appended page is never saved alone.
            if (!append) {
                if (saveCache) saveTasks(key);
                LocalCache::setLastFetchTs(key);
            }
            // A success ends the run of failures, so the next poll failure waits the shortest time
            // again.
            failures_ = 0;
            co_return;
        } catch (const std::exception &e) {
            error = errorText(e);
        }
        // An answer for a keyword that was replaced meanwhile is no longer wanted, nor its retry.
        guard.check();
        ++failures_;
        // The log is chosen by saveCache: a cached load's failure is silent, while a poll's
        // failure reports how many came in a row.
        Logger::w(kTasksPageStateTag,
                  saveCache ? QStringLiteral("加载任务列表失败（静默，保留缓存）| %1").arg(error)
                            : QStringLiteral("轮询加载任务失败（连续 %1 次）| %2").arg(failures_).arg(error));
        // A further page never retries: hasMore_ is left as it was, so the user can tap again.
        if (retriesLeft <= 0 || append) {
            // A silent load leaves the page untouched unless it still shows loading.
            if (!silent || loading_) {
                loading_ = false;
                Q_EMIT tasksChanged();
            }
            co_return;
        }
        // Cached loads wait retryDelay each time; a poll waits retryDelay times its failure count,
        // clamped to 1–15: the third failure waits 6 s, the fifteenth and later 30 s.
        const auto wait = saveCache ? retryDelay : retryDelay * std::clamp(failures_, 1, kMaxBackoffFactor);
        co_await guard(sleep(wait));
        --retriesLeft;
    }
}

QCoro::Task<> TasksPageState::sleep(std::chrono::milliseconds interval) {
    auto signal = std::make_shared<TaskEndSignal>();
    // The timer lives in this frame; the callback holds the signal only weakly, so it cannot keep
    // the signal alive past the coroutine.
    std::unique_ptr<TaskPageTimer> timer =
        deps_.timers->start(interval, false, [weak = std::weak_ptr<TaskEndSignal>(signal)] {
            if (const auto s = weak.lock()) Q_EMIT s->ended();
        });
    co_await qCoro(signal.get(), &TaskEndSignal::ended);
}

QCoro::Task<> TasksPageState::loadTemplates() {
    co_await loadTemplatesInternal(false);
}

QCoro::Task<> TasksPageState::loadTemplatesInternal(bool silent) {
    // A failure is only logged, whatever silent says.
    Q_UNUSED(silent);  // a template load shows no failure either way
    CoroGuard guard(this);
    const QString key = templatesCacheKey();
    // The cached templates show at once; the network answer replaces them below.
    const QList<TaskTemplate> cached = LocalCache::loadList<TaskTemplate>(key, &TaskTemplate::fromJson);
    if (!cached.isEmpty()) templates_ = sortTemplates(cached);
    templatesLoading_ = false;
    Q_EMIT templatesChanged();

    std::shared_ptr<TaskPageBackend> backend = deps_.backend;
    try {
        const QList<TaskTemplate> answer = co_await withinLimit(deps_.timers, backend->getTemplates(), loadLimit);
        // The page's fields change only while this object still exists.
        if (guard.stands()) {
            templates_ = sortTemplates(answer);
            templatesLoading_ = false;
            Q_EMIT templatesChanged();
        }
        // The cache is written even once the page went, so the next page starts from this answer.
        LocalCache::saveList<TaskTemplate>(key, answer);
        LocalCache::setLastFetchTs(key);
    } catch (const std::exception &e) {
        Logger::w(kTasksPageStateTag,
                  isTimeLimit(e) ? QStringLiteral("_loadTemplates timeout (10s), keep cached")
                                 : QStringLiteral("_loadTemplates failed (silent, keep cache) | %1").arg(errorText(e)));
    }
}

QCoro::Task<> TasksPageState::refreshIfStale() {
    // refreshing_ makes a second call return at once; it must be cleared on every exit, which
    // onAbandon covers.
    if (refreshing_) co_return;
    refreshing_ = true;
    CoroGuard guard(this);
    guard.onAbandon([this, &guard] {
        // Cleared only when the object still exists, since the flag is its member.
        if (guard.object()) refreshing_ = false;
    });
    const bool tasksStale = LocalCache::isStale(tasksCacheKey());
    const bool templatesStale = LocalCache::isStale(templatesCacheKey());
    // Both start before either is awaited, so they run side by side.
    std::optional<QCoro::Task<>> tasks, templates;
    // The pages "加载更多" added stay loaded.
    if (tasksStale) tasks.emplace(quietly(loadTasksInternal(false, 0, true, true, false, true)));
    if (templatesStale) templates.emplace(loadTemplatesInternal(true));
    if (tasks) co_await guard(std::move(*tasks));
    if (templates) co_await guard(std::move(*templates));
    refreshing_ = false;
}

void TasksPageState::loadMore() {
    // A second tap while the next page is on its way would append that page twice.
    if (!hasMore_ || loading_ || appendInFlight_) return;
    // appendInFlight_ keeps a second tap from appending the same page twice.
    detach(runAppend());
}

QCoro::Task<> TasksPageState::runAppend() {
    CoroGuard guard(this);
    guard.onAbandon([this, &guard] {
        // Without this reset an abandoned append would block "加载更多" for good.
        if (guard.object()) appendInFlight_ = false;
    });
    appendInFlight_ = true;
    co_await guard(loadTasks(true));
    appendInFlight_ = false;
}

void TasksPageState::startPolling() {
    // The timer is owned by pollTimer_; it runs while this object lives, and isPolling reports
    // whether it was started.
    pollTimer_ = deps_.timers->start(pollInterval, true, [this] { pollTick(); });
}

void TasksPageState::pollTick() {
    // One poll load at a time: a slow answer or a retry wait is not stacked by later ticks.
    if (pollInFlight_ || !anyTaskDue(tasks_, now())) return;
    detach(runPoll());
}

QCoro::Task<> TasksPageState::runPoll() {
    CoroGuard guard(this);
    guard.onAbandon([this, &guard] {
        // Without this reset an abandoned poll would stop every later tick.
        if (guard.object()) pollInFlight_ = false;
    });
    pollInFlight_ = true;
    // saveCache is false, so a poll's failures back off by the count of failures in a row.
    co_await guard(loadTasksInternal(false, kLoadRetries, false, false, true));
    pollInFlight_ = false;
}

void TasksPageState::onCacheCleared() {
    Logger::i(kTasksPageStateTag, QStringLiteral("收到缓存清除事件，清空自动化列表并重新加载"));
    // Rows and templates empty at once with their loading flags set, so nothing of the cleared
    // cache stays on screen.
    tasks_.clear();
    templates_.clear();
    loading_ = true;
    templatesLoading_ = true;
    Q_EMIT tasksChanged();
    Q_EMIT templatesChanged();
    detach(loadTasks());
    detach(loadTemplates());
}

void TasksPageState::onTabChanged(PageKey previous, PageKey current) {
    // Coming back keeps the place: every page the user had loaded is asked again.
    if (current == PageKey::tasks && previous != PageKey::tasks) detach(reloadLoadedPages());
}

// ---- search ----

void TasksPageState::setKeyword(const QString &keyword) {
    keyword_ = keyword;
    // A new generation makes any load in flight for the old text drop its answer.
    ++keywordGeneration_;
    // Resetting paging also makes a poll or reload in flight see that paging moved, so it drops or
    // asks again.
    nextPage_ = 1;
    Q_EMIT tasksChanged();
    detach(loadTasks());
}

void TasksPageState::clearKeyword() {
    keyword_.clear();
    ++keywordGeneration_;
    nextPage_ = 1;
    // Sent before tasksChanged so the search fields empty before the page redraws the list.
    Q_EMIT keywordCleared();
    Q_EMIT tasksChanged();
    detach(loadTasks());
}

// ---- overlays ----

void TasksPageState::openDetail(const TaskItem &task) {
    detailTask_ = task;
    Q_EMIT overlaysChanged();
}
void TasksPageState::closeDetail() {
    detailTask_.reset();
    Q_EMIT overlaysChanged();
}
void TasksPageState::openReport(const TaskItem &task) {
    reportTask_ = task;
    Q_EMIT overlaysChanged();
}
void TasksPageState::closeReport() {
    reportTask_.reset();
    Q_EMIT overlaysChanged();
}
void TasksPageState::confirmRerun(const TaskItem &task) {
    rerunCandidate_ = task;
    Q_EMIT overlaysChanged();
}
void TasksPageState::cancelRerun() {
    rerunCandidate_.reset();
    Q_EMIT overlaysChanged();
}
void TasksPageState::acceptRerun() {
    if (!rerunCandidate_) return;
    // The candidate is copied before the reset, which destroys it, and the dialog closes before
    // the rerun starts.
    const TaskItem task = *rerunCandidate_;
    rerunCandidate_.reset();
    Q_EMIT overlaysChanged();
    detach(handleRerun(task));
}
void TasksPageState::confirmDelete(const TaskItem &task) {
    deleteCandidate_ = task;
    Q_EMIT overlaysChanged();
}
void TasksPageState::cancelDelete() {
    deleteCandidate_.reset();
    Q_EMIT overlaysChanged();
}
void TasksPageState::acceptDelete() {
    if (!deleteCandidate_) return;
    const TaskItem task = *deleteCandidate_;
    deleteCandidate_.reset();
    Q_EMIT overlaysChanged();
    detach(handleDelete(task));
}

// ---- row actions ----

QCoro::Task<> TasksPageState::handleRerun(TaskItem task) {
    CoroGuard guard(this);
    Logger::i(kTasksPageStateTag, QStringLiteral("重跑任务 ") + task.taskId);
    closeDetail();
    std::shared_ptr<TaskPageBackend> backend = deps_.backend;
    // A task that reruns through its trigger fires the scheduled task by cronTaskId; any other
    // reruns by its own taskId.
    const bool trigger = rerunsThroughTrigger(task);
    // The signed-in user and the cache key are taken before the await, so an answer after a switch
    // of user is dropped.
    const std::optional<QString> askedFor = UserNotifier::instance().signedInId();
    const QString key = tasksCacheKey();
    QString error;
    bool sent = false;
    try {
        if (trigger) {
            co_await backend->triggerCronTask(*task.cronTaskId);
        } else {
            co_await backend->rerun(task.taskId);
        }
        sent = true;
    } catch (const std::exception &e) {
        error = errorText(e);
    }
    if (!sent) Logger::e(kTasksPageStateTag, QStringLiteral("重跑失败"), error);
    if (!tasksPageStateStillFor(askedFor, QStringLiteral("_handleRerun"))) co_return;
    // The toasts follow the user, not the page: they are shown also once the page went.
    if (!sent) {
        ToastNotifier::instance().show(QStringLiteral("重跑失败"), ToastType::error);
        co_return;
    }
    ToastNotifier::instance().show(trigger ? QStringLiteral("定时任务已触发") : QStringLiteral("任务已重跑"),
                                   ToastType::success);
    // Checked only after the toast, so the toast still shows once the page went.
    guard.check();
    // The row shows as running at once and is saved so; the reload below then brings the server's
    // state.
    tasks_ = markedRunning(tasks_, task.taskId);
    Q_EMIT tasksChanged();
    saveTasks(key);
    co_await reloadLoadedPages();
}

QCoro::Task<> TasksPageState::handleDelete(TaskItem task) {
    CoroGuard guard(this);
    Logger::i(kTasksPageStateTag, QStringLiteral("删除任务 ") + task.taskId);
    closeDetail();
    // The list before the removal lets a failed delete put back exactly the rows it took.
    const QList<TaskItem> before = tasks_;
    const quint64 generation = keywordGeneration_;
    const QString key = tasksCacheKey();
    const DeleteRemoval removal = removeForDelete(tasks_, task);
    QStringList taken;
    for (const int i : removal.removedIndexes) taken << before.at(i).taskId;
    tasks_ = removal.remaining;
    // Counted per id: a row taken by two overlapping deletes stays hidden until both end.
    for (const QString &id : std::as_const(taken)) ++deleting_[id];
    Q_EMIT tasksChanged();

    std::shared_ptr<TaskPageBackend> backend = deps_.backend;
    QString error;
    bool deleted = false;
    try {
        co_await backend->remove(deleteIdOf(task));
        deleted = true;
    } catch (const std::exception &e) {
        error = errorText(e);
    }
    // The counts live in this object, so they are only lowered while it exists.
    if (guard.stands()) {
        for (const QString &id : std::as_const(taken)) {
            if (--deleting_[id] <= 0) deleting_.remove(id);
        }
    }
    if (!deleted) {
        Logger::e(kTasksPageStateTag, QStringLiteral("删除失败"), error);
        // The row stays hidden on failure only if the page went, since nothing is left to show it.
        guard.check();
        // Only the rows this delete took come back; what a poll loaded meanwhile stays. A search
        // typed meanwhile shows another list, which the server's own answer fills.
        if (generation == keywordGeneration_) {
            tasks_ = restoreRemoved(tasks_, before, removal.removedIndexes);
            Q_EMIT tasksChanged();
            saveTasks(key);
        }
        ToastNotifier::instance().show(QStringLiteral("删除失败"), ToastType::error);
        co_return;
    }
    guard.check();
    // A load asked before this moment may have been answered before the server took the rows.
    ++deletesDone_;
    saveTasks(key);
    ToastNotifier::instance().show(QStringLiteral("任务已删除"), ToastType::success);
    co_await reloadLoadedPages();
}

// ---- creation ----

QCoro::Task<> TasksPageState::startCreate() {
    CoroGuard guard(this);
    const CreateGateDeps gate = deps_.gate;
    co_await gate.fetchCreditStatus();
    const double available = gate.availableCredit();
    // Zero credit also blocks; the dialog is asked for only while the page exists.
    if (available <= 0) {
        if (guard.stands()) Q_EMIT creditDialogRequested(available);
        co_return;
    }
    guard.check();
    // Only with credit left is the watchlist asked, so a blocked user makes no second request.
    const bool hasStocks = co_await guard(checkHasStocks(gate));
    if (!hasStocks) {
        Q_EMIT noStocksDialogRequested();
        co_return;
    }
    openPicker();
}

void TasksPageState::openPicker() {
    pickerOpen_ = true;
    Q_EMIT overlaysChanged();
}
void TasksPageState::closePicker() {
    pickerOpen_ = false;
    Q_EMIT overlaysChanged();
}
void TasksPageState::chooseTemplate(const TaskTemplate &templ) {
    chosenTemplate_ = templ;
    // Picker to form in a single change, so one overlaysChanged covers both.
    pickerOpen_ = false;
    formOpen_ = true;
    Q_EMIT overlaysChanged();
}
void TasksPageState::closeForm() {
    formOpen_ = false;
    chosenTemplate_.reset();
    Q_EMIT overlaysChanged();
}
void TasksPageState::onTaskCreated() {
    chosenTemplate_.reset();
    // Only the chosen template is dropped here; the reload keeps every loaded page and shows the
    // new task.
    Q_EMIT overlaysChanged();
    detach(reloadLoadedPages());
}

void TasksPageState::followDetail() {
    if (!detailTask_) return;
    // If the task is no longer in the list, the drawer keeps its last copy.
    for (const TaskItem &t : std::as_const(tasks_)) {
        if (t.taskId != detailTask_->taskId) continue;
        // Only a real change of the row sends overlaysChanged, so an unchanged poll redraws no
        // overlay.
        if (!(t == *detailTask_)) {
            detailTask_ = t;
            Q_EMIT overlaysChanged();
        }
        return;
    }
}
