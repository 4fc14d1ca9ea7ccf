// The task page's state with a backend and timers settled by hand: the cached first page and its
// retries, the poll and its due rule, search, paging, refreshIfStale, cache clears and tab
// switches, rerun and delete with their optimistic edits.
#include "data/local/cache_event_bus.h"
#include "data/local/local_cache.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/toast.h"
#include "features/home/home_shell_state.h"
#include "features/tasks/tasks_page_state.h"
#include "task_fakes.h"
#include "test_env.h"
#include "test_main.h"
#include "utils/clock.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const qint64 kNow = QDateTime(QDate(2025, 3, 5), QTime(9, 30, 0)).toMSecsSinceEpoch();

// Builds one TasksPageState over a fake backend and hand-fired timers. Members are destroyed in
// reverse order, so state goes before the timers and backend it was given.
struct Fixture {
    // Requests made through this backend stay pending until a case answers or fails them, unless
    // one of its auto hooks (autoList, autoTemplates, autoActions) answers at once.
    std::shared_ptr<FakeTaskBackend> backend = std::make_shared<FakeTaskBackend>();
    // Nothing runs by itself on these timers: a poll tick, a retry wait or a load limit happens
    // only when a case fires it with the matching duration.
    std::shared_ptr<ManualTaskTimers> timers = std::make_shared<ManualTaskTimers>();
    qint64 now = kNow;
    std::unique_ptr<TasksPageState> state;

    // followTabs is passed straight to the deps; tabSwitchReloads and comingBackKeepsLoadedPages
    // build with true and expect a change of CurrentTabNotifier to reload the list.
    explicit Fixture(bool followTabs = false) {
        TasksPageDeps deps;
        deps.backend = backend;
        deps.timers = timers;
        // The lambda reads now on every call through the captured this, so a case moves time with
        // f.now += 1500. A copy of the Fixture would leave the state reading the original's now.
        deps.nowMs = [this] { return now; };
        deps.followTabs = followTabs;
        state = std::make_unique<TasksPageState>(deps);
    }
    // Fires the poll timer once.
    void tick() { QVERIFY(timers->fire(TasksPageState::pollInterval)); }
};

// With the user that init sets, this is cache_tasks_10001, as cacheFirstThenPageOne checks;
// cacheTasks and cachedTasks write and read under it.
QString key() {
    return TasksPageState::tasksCacheKey();
}
// Writes rows before a Fixture is built, so start finds them as an earlier session's cache.
void cacheTasks(const QList<TaskItem> &rows) {
    LocalCache::saveList<TaskItem>(key(), rows);
}
// Reads back what the state last wrote, so a case can check which answers reach the cache and
// which do not.
QList<TaskItem> cachedTasks() {
    return LocalCache::loadList<TaskItem>(key(), &TaskItem::fromJson);
}

// Lists the messages the shared toast notifier holds; init resets the notifier, so a case sees
// only its own toasts.
QStringList toasts() {
    QStringList out;
    for (const ToastMessage &t : ToastNotifier::instance().state()) out << t.message;
    return out;
}

// Substring match over every logged line, so a check can pin a prefix and leave the error text
// after the separator free.
bool logged(const testenv::TestEnv &env, const QString &part) {
    for (const QString &line : env.logLines()) {
        if (line.contains(part)) return true;
    }
    return false;
}

// The fake timers record every wait they were asked for, load limits included; dropping the waits
// equal to loadLimit leaves the retry waits. Retry waits are multiples of 2000 ms, so with the
// default 10 s the wait after five failures (5 × 2000) would be dropped too; the 9 s that init
// sets matches none of them.
QList<qint64> retryWaits(const ManualTaskTimers &timers) {
    QList<qint64> out;
    for (qint64 w : timers.waits()) {
        if (w != TasksPageState::loadLimit.count()) out << w;
    }
    return out;
}

}  // namespace

class TestTasksPageState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every case: each case gets a signed-in user, an empty toast list and a reset
    // current tab, so one case's state does not leak into the next.
    void init() {
        // A limit apart from every retry wait, so the two are told apart.
        TasksPageState::loadLimit = 9s;
        // The user id decides the cache file names, which several cases check as
        // cache_tasks_10001.
        UserNotifier::instance().setUser(UserInfo{QStringLiteral("10001")});
        ToastNotifier::instance().resetForTests();
        CurrentTabNotifier::instance().resetForTests();
    }
    // Puts loadLimit back to its default and signs the user out after every case, so the shortened
    // limit and the user do not outlast it.
    void cleanup() {
        TasksPageState::loadLimit = 10s;
        UserNotifier::instance().clear();
    }

    // The cached rows show at once, then page 1 replaces them and becomes the cache.
    void cacheFirstThenPageOne() {
        testenv::TestEnv env(false);
        QCOMPARE(key(), QStringLiteral("cache_tasks_10001"));
        cacheTasks({Row("old1"), Row("old2")});
        Fixture f;
        // A newly built state reports loading before start; start clears it once the cache is
        // read, before any answer arrives.
        QVERIFY(f.state->isLoading());
        f.state->start();
        QVERIFY(!f.state->isLoading());
        QCOMPARE(idsOf(f.state->tasks()), (QStringList{"old1", "old2"}));
        // total follows the cached row count until an answer brings the server's total.
        QCOMPARE(f.state->total(), 2);
        // start asks for page 1 with no keyword. The call stays pending until it is answered
        // below, so the checks in between see the cached view alone.
        const auto call = f.backend->last(QStringLiteral("list"));
        QCOMPARE(call->page, 1);
        QCOMPARE(call->keyword, std::nullopt);
        // Rows written by cacheTasks still count as stale here; only page 1's answer makes the key
        // fresh, as checked below.
        QVERIFY(LocalCache::isStale(key()));

        // Ten rows of 25 in all: a full page with more left, so hasMore is true and the next page
        // to ask for is 2.
        FakeTaskBackend::answer(call, page(manyRows(QStringLiteral("n"), 10), 25));
        QCOMPARE(f.state->tasks().size(), 10);
        QCOMPARE(f.state->total(), 25);
        QVERIFY(f.state->hasMore());
        QCOMPARE(f.state->nextPage(), 2);
        // The answered page 1 replaces the cache row for row.
        QCOMPARE(idsOf(cachedTasks()), idsOf(f.state->tasks()));
        QVERIFY(!LocalCache::isStale(key()));
        QVERIFY(logged(env, QStringLiteral("[INFO] [TasksPage] 任务列表加载成功: items=10, total=25")));
        // Polling is on once the first page has landed.
        QVERIFY(f.state->isPolling());
    }

    // First start without a cache: loading until the (empty) cache is read, then empty until page 1.
    void emptyCacheFirstStart() {
        testenv::TestEnv env(false);
        Fixture f;
        QSignalSpy changed(f.state.get(), &TasksPageState::tasksChanged);
        f.state->start();
        QVERIFY(!f.state->isLoading());
        QVERIFY(f.state->tasks().isEmpty());
        QCOMPARE(f.state->total(), 0);
        // An empty page with a total of 0.
        FakeTaskBackend::answer(f.backend->last(QStringLiteral("list")), page({}, 0));
        QVERIFY(f.state->tasks().isEmpty());
        // An empty first page is written too: the cache is the last first page.
        QVERIFY(QFile::exists(env.supportFile(key() + QStringLiteral(".json"))));
    }

    void hasMoreRule_data() {
        // Each row gives the rows returned on page 1 and the server's total. hasMore needs a full
        // page of 10 rows and also fewer rows loaded than the total: 9 of 25 and none of 15 miss
        // the first, 10 of 10 misses the second.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("10 of 25") << 10 << 25 << true;
        QTest::newRow("9 of 25: a short page ends it") << 9 << 25 << false;
        QTest::newRow("10 of 10") << 10 << 10 << false;
        QTest::newRow("none of 15") << 0 << 15 << false;
    }
    void hasMoreRule() {
        QFETCH(int, rows);
        QFETCH(int, total);
        QFETCH(bool, hasMore);
        testenv::TestEnv env(false);
        Fixture f;
        // The auto answer lets loadTasks finish inside testenv::run, so rows and total, captured
        // by reference, are still alive when the lambda is called.
        f.backend->autoList = [&](int, std::optional<QString>) {
            return page(manyRows(QStringLiteral("r"), rows), total);
        };
        testenv::run(f.state->loadTasks());
        QCOMPARE(f.state->hasMore(), hasMore);
        // total is taken from the answer as sent, even when hasMore is false.
        QCOMPARE(f.state->total(), total);
    }

    // A failing first page keeps the cached rows; it is tried 3 times, 2 s apart.
    void firstPageRetries() {
        testenv::TestEnv env(false);
        // This cached row must survive all three failures.
        cacheTasks({Row("cached")});
        Fixture f;
        // Every list request fails at once, so each attempt ends before its retry wait is
        // scheduled.
        f.backend->failLists = true;
        f.state->start();
        // The first attempt runs inside start and leaves a single 2000 ms retry wait.
        QCOMPARE(f.backend->count(QStringLiteral("list")), 1);
        QCOMPARE(retryWaits(*f.timers), (QList<qint64>{2000}));
        QVERIFY(f.timers->fire(2000ms));
        // Each fire starts the next attempt, which fails in turn and schedules one more wait, up
        // to the third attempt.
        QCOMPARE(f.backend->count(QStringLiteral("list")), 2);
        QCOMPARE(retryWaits(*f.timers), (QList<qint64>{2000}));
        QVERIFY(f.timers->fire(2000ms));
        QCOMPARE(f.backend->count(QStringLiteral("list")), 3);
        // After the third failure no wait is left: the first page gives up, with failures at 3.
        QVERIFY(retryWaits(*f.timers).isEmpty());
        QCOMPARE(f.state->failures(), 3);
        QCOMPARE(idsOf(f.state->tasks()), QStringList{"cached"});
        // Loading ended with the cache read, not with a successful answer.
        QVERIFY(!f.state->isLoading());
        QVERIFY(logged(env, QStringLiteral("[WARN] [TasksPage] 加载任务列表失败（静默，保留缓存）| ")));
    }

    // A failing poll waits 2 s times the failures so far before its retry, at most 30 s.
    void pollRetryWaits_data() {
        // earlier counts the failures before the poll. The wait is min(30000, 2000 × (earlier +
        // 1)): 3 earlier give 4 × 2000 = 8000, 13 give 28000, 14 give 30000, and 20 give 42000,
        // cut to 30000.
        QTest::addColumn<int>("earlier");
        QTest::addColumn<qint64>("wait");
        QTest::newRow("none earlier") << 0 << qint64(2000);
        QTest::newRow("3 earlier: 8 s") << 3 << qint64(8000);
        QTest::newRow("13 earlier: 28 s") << 13 << qint64(28000);
        QTest::newRow("14 earlier: the 30 s cap") << 14 << qint64(30000);
        QTest::newRow("20 earlier: still 30 s") << 20 << qint64(30000);
    }
    void pollRetryWaits() {
        QFETCH(int, earlier);
        QFETCH(qint64, wait);
        testenv::TestEnv env(false);
        Fixture f;
        // A first page that succeeds, so failures start from 0.
        f.backend->autoList = [](int, std::optional<QString>) {
            return page({Row("run").status(TaskStatus::running)}, 1);
        };
        testenv::run(f.state->loadTasks());
        f.backend->failLists = true;
        // Each failed "加载更多" counts once and never retries.
        for (int i = 0; i < earlier; ++i) testenv::run(f.state->loadTasks(true));
        QCOMPARE(f.state->failures(), earlier);
        QVERIFY(retryWaits(*f.timers).isEmpty());

        // pollTick is called directly, so no timer needs firing; its failure adds one to failures
        // and schedules a retry.
        f.state->pollTick();
        QCOMPARE(f.state->failures(), earlier + 1);
        QCOMPARE(retryWaits(*f.timers), QList<qint64>{wait});
        QVERIFY(logged(env, QStringLiteral("[WARN] [TasksPage] 轮询加载任务失败（连续 %1 次）| ").arg(earlier + 1)));
        // The next retry waits for one failure more.
        QVERIFY(f.timers->fire(std::chrono::milliseconds(wait)));
        // After that retry fails the count is earlier + 2, so the wait is min(30000, 2000 ×
        // (earlier + 2)). With 3 earlier this gives 10000, which retryWaits keeps only because
        // loadLimit is 9 s here.
        QCOMPARE(retryWaits(*f.timers), QList<qint64>{qMin<qint64>(30000, 2000 * (earlier + 2))});
    }

    void dueRule_data() {
        // status is the int value of a TaskStatus. The rows pin the due rule: running is always
        // due; pending is due with no start time, or with a start 4 s or 4.5 s ahead, but not 6 s
        // ahead; success or failed alone is not due.
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("startOffsetMs");  // -1: no start time
        QTest::addColumn<bool>("polls");
        QTest::newRow("running") << int(TaskStatus::running) << qint64(-1) << true;
        QTest::newRow("pending, 4 s ahead") << int(TaskStatus::pending) << qint64(4000) << true;
        QTest::newRow("pending, 6 s ahead") << int(TaskStatus::pending) << qint64(6000) << false;
        QTest::newRow("pending, no start") << int(TaskStatus::pending) << qint64(-1) << true;
        QTest::newRow("success alone") << int(TaskStatus::success) << qint64(-1) << false;
        QTest::newRow("failed alone") << int(TaskStatus::failed) << qint64(-1) << false;
    }
    void dueRule() {
        QFETCH(int, status);
        QFETCH(qint64, startOffsetMs);
        QFETCH(bool, polls);
        testenv::TestEnv env(false);
        Row row(QStringLiteral("t"));
        row.status(TaskStatus(status));
        // The start is written as yyyy-MM-dd HH:mm:ss text built from kNow plus the offset.
        if (startOffsetMs >= 0)
            row.start(
                QDateTime::fromMSecsSinceEpoch(kNow + startOffsetMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        Fixture f;
        f.backend->autoList = [&](int, std::optional<QString>) { return page({row}, 1); };
        // start also asks for templates; the auto answer keeps that request from staying open.
        f.backend->autoTemplates = [] { return QList<TaskTemplate>{}; };
        f.state->start();
        // Counting from after start leaves only the tick's own list request to measure.
        const int before = f.backend->count(QStringLiteral("list"));
        f.tick();
        QCOMPARE(f.backend->count(QStringLiteral("list")) - before, polls ? 1 : 0);
        if (startOffsetMs == 6000) {
            // Once the start comes within 5 s, the poll runs.
            f.now += 1500;
            f.tick();
            QCOMPARE(f.backend->count(QStringLiteral("list")) - before, 1);
        }
    }

    // A start time that cannot be read counts as due; the poll goes on.
    void unreadableStartKeepsPolling() {
        testenv::TestEnv env(false);
        Fixture f;
        f.backend->autoList = [](int, std::optional<QString>) {
            return page({Row("t").status(TaskStatus::pending).start("尽快")}, 1);
        };
        f.backend->autoTemplates = [] { return QList<TaskTemplate>{}; };
        f.state->start();
        f.tick();
        f.tick();
        // One request from start plus one for each tick.
        QCOMPARE(f.backend->count(QStringLiteral("list")), 3);
        QVERIFY(f.state->isPolling());
    }

    // Polls never overlap, and never show a cache they do not write.
    void pollsDoNotOverlap() {
        testenv::TestEnv env(false);
        // Both cached rows are running, so the state has reason to poll once page 1 lands.
        cacheTasks({Row("x").status(TaskStatus::running), Row("y").status(TaskStatus::running)});
        Fixture f;
        f.backend->autoTemplates = [] { return QList<TaskTemplate>{}; };
        f.state->start();
        // Page 1 is answered by hand with the same two running rows, which also makes it the
        // cache.
        FakeTaskBackend::answer(f.backend->last(QStringLiteral("list")),
                                page({Row("x").status(TaskStatus::running), Row("y").status(TaskStatus::running)}, 2));

        // Both rows are running, so the tick asks again; its answer is held back to keep the poll
        // open.
        f.tick();
        QCOMPARE(f.backend->count(QStringLiteral("list")), 2);
        QVERIFY(f.state->isPollLoadRunning());
        f.tick();  // the first poll has not answered: no second one
        f.tick();
        QCOMPARE(f.backend->count(QStringLiteral("list")), 2);
        FakeTaskBackend::answer(f.backend->last(QStringLiteral("list")),
                                page({Row("x").status(TaskStatus::success), Row("y").status(TaskStatus::running)}, 2));
        QVERIFY(!f.state->isPollLoadRunning());
        // The poll's answer shows x as finished in the list.
        QCOMPARE(f.state->tasks().at(0).status, TaskStatus::success);
        // The poll did not write the cache, and the next poll does not redraw from it.
        QCOMPARE(cachedTasks().at(0).status, TaskStatus::running);
        f.tick();
        // y is still running, so the tick polls again.
        QCOMPARE(f.backend->count(QStringLiteral("list")), 3);
        QCOMPARE(f.state->tasks().at(0).status, TaskStatus::success);

        // A poll in its retry wait still counts as running.
        FakeTaskBackend::fail(f.backend->last(QStringLiteral("list")));
        // The failure leaves exactly one retry wait.
        QCOMPARE(retryWaits(*f.timers).size(), 1);
        f.tick();
        // A tick during the retry wait asks for nothing, so the count stays at 3.
        QCOMPARE(f.backend->count(QStringLiteral("list")), 3);
        // Firing the recorded wait runs the retry, the fourth list request.
        QVERIFY(f.timers->fire(std::chrono::milliseconds(retryWaits(*f.timers).first())));
        QCOMPARE(f.backend->count(QStringLiteral("list")), 4);
        // Rows built without a status, which the final tick finds not due.
        FakeTaskBackend::answer(f.backend->last(QStringLiteral("list")), page({Row("x"), Row("y")}, 2));
        // A successful answer sets failures back to 0.
        QCOMPARE(f.state->failures(), 0);
        f.tick();  // nothing is due any more
        QCOMPARE(f.backend->count(QStringLiteral("list")), 4);
    }

    // "加载更多" asks for the next page once, however often it is tapped meanwhile.
    void loadMoreOnce() {
        testenv::TestEnv env(false);
        Fixture f;
        // 10 of 25, so a page 2 exists.
        f.backend->autoList = [](int, std::optional<QString>) { return page(manyRows(QStringLiteral("p"), 10), 25); };
        testenv::run(f.state->loadTasks());
        // With the auto answer off, the page 2 request stays pending while loadMore is called
        // again.
        f.backend->autoList = nullptr;
        f.state->loadMore();
        f.state->loadMore();
        // Page 1 plus one page 2 request: the second loadMore found one under way and asked for
        // nothing.
        QCOMPARE(f.backend->count(QStringLiteral("list")), 2);
        QCOMPARE(f.backend->last(QStringLiteral("list"))->page, 2);
        FakeTaskBackend::answer(f.backend->last(QStringLiteral("list")), page(manyRows(QStringLiteral("q"), 10), 25));
        // Appended, not replaced: 10 + 10.
        QCOMPARE(f.state->tasks().size(), 20);
        f.state->loadMore();
        // nextPage moved on to 3 only once page 2 was answered.
        QCOMPARE(f.backend->last(QStringLiteral("list"))->page, 3);
        // A failed append does not retry and leaves the rows as they were.
        FakeTaskBackend::fail(f.backend->last(QStringLiteral("list")));
        QCOMPARE(f.state->tasks().size(), 20);
        QCOMPARE(f.backend->count(QStringLiteral("list")), 3);
        QVERIFY(retryWaits(*f.timers).isEmpty());
    }

    // A task added on top between two pages pushes page 1's last row onto page 2: "加载更多" shows
    // it once.
    void loadMoreShowsAPushedRowOnce() {
        testenv::TestEnv env(false);
        Fixture f;
        const QList<TaskItem> first = manyRows(QStringLiteral("p"), 10);
        f.backend->autoList = [&](int, std::optional<QString>) { return page(first, 25); };
        testenv::run(f.state->loadTasks());
        f.backend->autoList = nullptr;
        f.state->loadMore();
        QList<TaskItem> second = manyRows(QStringLiteral("q"), 9);
        // Page 2 now starts with p10, which page 1 already showed, and then q1…q9; the total rises
        // to 26.
        second.prepend(first.last());
        FakeTaskBackend::answer(f.backend->last(QStringLiteral("list")), page(second, 26));
        QStringList ids;
        for (const TaskItem &t : f.state->tasks()) ids << t.taskId;
        // 10 + 10 rows arrive, and the repeated p10 is kept once: 19, all distinct.
        QCOMPARE(ids.size(), 19);
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 19);
        QCOMPARE(ids.at(9), QStringLiteral("p10"));
        QCOMPARE(ids.at(10), QStringLiteral("q1"));
        // nextPage still moves on to 3 because page 2 was full, and 19 of 26 leaves more.
        QCOMPARE(f.state->nextPage(), 3);
        QVERIFY(f.state->hasMore());
    }

    // A poll after "加载更多" refreshes every loaded page and keeps the next-page position; a row
    // that moved onto the next page between the two requests shows once.
    void pollKeepsFurtherPages() {
        testenv::TestEnv env(false);
        Fixture f;
        QList<TaskItem> first = manyRows(QStringLiteral("p"), 10);
        // One running row keeps the poll due.
        first[0].status = TaskStatus::running;
        QList<TaskItem> second = manyRows(QStringLiteral("q"), 10);
        f.backend->autoList = [&](int p, std::optional<QString>) { return page(p == 1 ? first : second, 25); };
        f.backend->autoTemplates = [] { return QList<TaskTemplate>{}; };
        // start and loadMore finish at once through the auto answers: 20 rows, next page 3.
        f.state->start();
        f.state->loadMore();
        QCOMPARE(f.state->tasks().size(), 20);
        QCOMPARE(f.state->nextPage(), 3);

        // The running task ends; between the poll's two requests a new task comes on top, which
        // pushes p10 onto page 2.
        first[0].status = TaskStatus::success;
        // The answer holds page 1 as it stands, and only then changes the server's lists for the
        // next request: "new" goes on top of page 1, p10 moves to the head of page 2, and q10
        // drops off it. The poll so sees p1…p10 and then p10, q1…q9.
        f.backend->autoList = [&](int p, std::optional<QString>) {
            if (p != 1) return page(second, 26);
            const TaskListResponse answer = page(first, 25);
            first.prepend(Row("new").status(TaskStatus::running));
            second.prepend(first.takeLast());
            second.removeLast();
            return answer;
        };
        const int before = f.backend->count(QStringLiteral("list"));
        f.tick();
        // The poll refreshes both loaded pages, page 1 first and then page 2.
        QCOMPARE(f.backend->count(QStringLiteral("list")) - before, 2);
        QCOMPARE(f.backend->callsOf(QStringLiteral("list")).at(before)->page, 1);
        QCOMPARE(f.backend->last(QStringLiteral("list"))->page, 2);
        // 10 + 10 rows with p10 kept once make 19; "new" is not shown, since it joined after page
        // 1 was answered.
        QCOMPARE(f.state->tasks().size(), 19);
        QCOMPARE(f.state->tasks().first().status, TaskStatus::success);
        QCOMPARE(f.state->tasks().at(9).taskId, QStringLiteral("p10"));
        QCOMPARE(f.state->tasks().at(10).taskId, QStringLiteral("q1"));
        // The poll keeps nextPage at 3, so the next loadMore asks for page 3, not page 2 again.
        QCOMPARE(f.state->nextPage(), 3);
        QVERIFY(f.state->hasMore());
        f.state->loadMore();
        QCOMPARE(f.backend->last(QStringLiteral("list"))->page, 3);
    }

    // A poll whose answer comes after a further page was added is dropped: it would take that page
    // off again. The next tick refreshes all three pages.
    void pollAnswerAfterLoadMoreDropped() {
        testenv::TestEnv env(false);
        Fixture f;
        // Page 1 has a running head, so every tick polls; other pages come back as "q<page>-"
        // rows, with a total of 35.
        QList<TaskItem> first = manyRows(QStringLiteral("p"), 10);
        first[0].status = TaskStatus::running;
        f.backend->autoList = [&](int p, std::optional<QString>) {
            return page(p == 1 ? first : manyRows(QStringLiteral("q%1-").arg(p), 10), 35);
        };
        f.backend->autoTemplates = [] { return QList<TaskTemplate>{}; };
        f.state->start();
        // Through the auto answers the list now holds pages 1 and 2: 20 rows, next page 3.
        f.state->loadMore();
        // With the auto answers off, the poll's page 1 request is held.
        f.backend->autoList = nullptr;
        f.tick();  // asks for page 1, which waits
        const auto pollCall = f.backend->last(QStringLiteral("list"));
        QCOMPARE(pollCall->page, 1);
        // loadMore asks for page 3 while the poll is out; it is answered at once with ten r rows.
        f.state->loadMore();
        FakeTaskBackend::answer(f.backend->last(QStringLiteral("list")), page(manyRows(QStringLiteral("r"), 10), 35));
        QCOMPARE(f.state->tasks().size(), 30);
        // The poll's page 1 answer arrives after page 3 was added.
        FakeTaskBackend::answer(pollCall, page(first, 35));
        // The latest list request is answered too; either way the rows stay at 30, nextPage at 4,
        // and no poll counts as running.
        FakeTaskBackend::answer(f.backend->last(QStringLiteral("list")), page(manyRows(QStringLiteral("q"), 10), 35));
        QCOMPARE(f.state->tasks().size(), 30);
        QCOMPARE(f.state->nextPage(), 4);
        QVERIFY(!f.state->isPollLoadRunning());
        // Pages 2 and 3 now come back as "s" rows, so refreshed pages can be told apart from what
        // loadMore added.
        f.backend->autoList = [&](int p, std::optional<QString>) {
            return page(p == 1 ? first : manyRows(QStringLiteral("s%1-").arg(p), 10), 35);
        };
        const int before = f.backend->count(QStringLiteral("list"));
        f.tick();
        // Three loaded pages, three requests.
        QCOMPARE(f.backend->count(QStringLiteral("list")) - before, 3);
        QCOMPARE(f.state->tasks().size(), 30);
        // The last row is the tenth of the refreshed page 3, so page 3 came from this poll.
        QCOMPARE(f.state->tasks().last().taskId, QStringLiteral("s3-10"));
    }

    // The last search typed wins: a late answer for "a" never overwrites "ab".
    void lateSearchAnswerDropped() {
        testenv::TestEnv env(false);
        Fixture f;
        f.backend->autoTemplates = [] { return QList<TaskTemplate>{}; };
        f.state->start();
        // start's page 1 is answered by hand with three rows.
        FakeTaskBackend::answer(f.backend->last(QStringLiteral("list")), page(manyRows(QStringLiteral("all"), 3), 3));

        // Each setKeyword sends its own request at once, without waiting for the previous one.
        f.state->setKeyword(QStringLiteral("a"));
        const auto forA = f.backend->last(QStringLiteral("list"));
        f.state->setKeyword(QStringLiteral("ab"));
        const auto forAb = f.backend->last(QStringLiteral("list"));
        QCOMPARE(forA->keyword, std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(forAb->keyword, std::optional<QString>(QStringLiteral("ab")));
        // One request from start plus one for each keyword.
        QCOMPARE(f.backend->count(QStringLiteral("list")), 3);

        // The answers come out of order: "ab" first, then the older "a".
        FakeTaskBackend::answer(forAb, page({Row("ab-1")}, 1));
        FakeTaskBackend::answer(forA, page({Row("a-1"), Row("a-2")}, 2));
        QCOMPARE(idsOf(f.state->tasks()), QStringList{"ab-1"});
        QCOMPARE(f.state->total(), 1);
        // The search answer is written to the cache like any first page; the dropped "a" answer is
        // not.
        QCOMPARE(idsOf(cachedTasks()), QStringList{"ab-1"});

        // A late failure is not counted and not retried either.
        f.state->setKeyword(QStringLiteral("abc"));
        const auto forAbc = f.backend->last(QStringLiteral("list"));
        f.state->setKeyword(QStringLiteral("abcd"));
        // The superseded "abc" request fails after "abcd" was typed.
        FakeTaskBackend::fail(forAbc);
        QCOMPARE(f.state->failures(), 0);
        QVERIFY(retryWaits(*f.timers).isEmpty());

        QSignalSpy cleared(f.state.get(), &TasksPageState::keywordCleared);
        f.state->clearKeyword();
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(f.state->keyword(), QString());
        // Clearing sends a fresh request with no keyword at all, not with an empty one.
        QCOMPARE(f.backend->last(QStringLiteral("list"))->keyword, std::nullopt);
        FakeTaskBackend::answer(f.backend->last(QStringLiteral("list")), page(manyRows(QStringLiteral("all"), 3), 3));
        QCOMPARE(f.state->tasks().size(), 3);
    }

    // The keyword is sent exactly as typed.
    void keywordAsTyped() {
        testenv::TestEnv env(false);
        Fixture f;
        f.backend->autoList = [](int, std::optional<QString>) { return page({}, 0); };
        // The surrounding spaces are kept, not trimmed.
        f.state->setKeyword(QStringLiteral(" 茅台 "));
        QCOMPARE(f.backend->last(QStringLiteral("list"))->keyword, std::optional<QString>(QStringLiteral(" 茅台 ")));
        // A keyword counts as a filter even with spaces around it.
        QVERIFY(f.state->hasFilter());
    }

    // A refresh while one runs returns at once; only the one that set the guard clears it.
    void refreshIfStaleGuard() {
        testenv::TestEnv env(false);
        Fixture f;
        bool firstDone = false;
        const auto first = [&]() -> QCoro::Task<> {
            co_await f.state->refreshIfStale();
            firstDone = true;
        };
        // running holds the first call's coroutine, so it stays alive while its requests are
        // pending.
        auto running = first();
        // A fresh Fixture has no cached rows or templates, so both keys are stale and both loads
        // are asked for.
        QVERIFY(f.state->isRefreshing());
        QCOMPARE(f.backend->count(QStringLiteral("list")), 1);
        QCOMPARE(f.backend->count(QStringLiteral("templates")), 1);
        // These calls find the guard set and end at once, so testenv::run can finish them while
        // both requests are still open.
        testenv::run(f.state->refreshIfStale());
        testenv::run(f.state->refreshIfStale());
        QVERIFY(f.state->isRefreshing());
        // Still the one list request: the calls that met the guard asked for nothing.
        QCOMPARE(f.backend->count(QStringLiteral("list")), 1);

        FakeTaskBackend::answer(f.backend->last(QStringLiteral("list")), page({Row("a")}, 1));
        // The list answer alone does not end the refresh; it also waits for the templates.
        QVERIFY(!firstDone);
        FakeTaskBackend::answerTemplates(f.backend->last(QStringLiteral("templates")), {});
        QVERIFY(firstDone);
        // The guard drops only when the first call ends.
        QVERIFY(!f.state->isRefreshing());

        // Both keys are fresh now: nothing to load.
        testenv::run(f.state->refreshIfStale());
        QCOMPARE(f.backend->count(QStringLiteral("list")), 1);
        QCOMPARE(f.backend->count(QStringLiteral("templates")), 1);
    }

    void templates() {
        testenv::TestEnv env(false);
        // Builds a template whose name follows its id, with an optional sortOrder.
        const auto templ = [](qint64 id, std::optional<qint64> order) {
            TaskTemplate t;
            t.id = id;
            t.templateName = QStringLiteral("T%1").arg(id);
            t.sortOrder = order;
            return t;
        };
        Fixture f;
        // The template hook is set inside the coroutine before loadTemplates, and testenv::run
        // drives it to its end.
        testenv::run([&]() -> QCoro::Task<> {
            f.backend->autoTemplates = [&] {
                return QList<TaskTemplate>{templ(1, 3), templ(2, std::nullopt), templ(3, 1)};
            };
            co_await f.state->loadTemplates();
        }());
        QList<qint64> ids;
        for (const TaskTemplate &t : f.state->templates()) ids << t.id;
        // Orders 3, none and 1 come out as ids 3, 1, 2: ascending sortOrder, with the template
        // that has none last.
        QCOMPARE(ids, (QList<qint64>{3, 1, 2}));
        // The cache keeps the server's order.
        const QList<TaskTemplate> cached =
            LocalCache::loadList<TaskTemplate>(TasksPageState::templatesCacheKey(), &TaskTemplate::fromJson);
        // In the cache the server's first template, id 1, is still first.
        QCOMPARE(cached.first().id, 1);
        QVERIFY(!LocalCache::isStale(TasksPageState::templatesCacheKey()));

        // A load that runs into its 10 s limit keeps what was shown.
        f.backend->autoTemplates = nullptr;
        bool done = false;
        const auto loadLate = [&]() -> QCoro::Task<> {
            co_await f.state->loadTemplates();
            done = true;
        };
        auto late = loadLate();
        // This reload does not raise the templates loading flag.
        QVERIFY(!f.state->isTemplatesLoading());
        // Firing the limit ends loadTemplates, so done turns true with no answer at all.
        QVERIFY(f.timers->fire(TasksPageState::loadLimit));
        QVERIFY(done);
        QCOMPARE(f.state->templates().size(), 3);
        QVERIFY(logged(env, QStringLiteral("[WARN] [TasksPage] _loadTemplates timeout (10s), keep cached")));
        // Its answer, arriving after the limit, changes nothing.
        FakeTaskBackend::answerTemplates(f.backend->last(QStringLiteral("templates")), {});
        QCOMPARE(f.state->templates().size(), 3);

        // A failing request also leaves the three templates shown.
        f.backend->failTemplates = true;
        testenv::run(f.state->loadTemplates());
        QCOMPARE(f.state->templates().size(), 3);
        QVERIFY(logged(env, QStringLiteral("[WARN] [TasksPage] _loadTemplates failed (silent, keep cache) | ")));
    }

    // A list load past its 10 s limit fails like any other: the cached rows stay and it retries.
    void listTimeLimit() {
        testenv::TestEnv env(false);
        // The cached row is what must stay shown after the timeout and the late answer.
        cacheTasks({Row("cached")});
        Fixture f;
        // load holds the coroutine, so it stays alive until the limit fires.
        auto load = f.state->loadTasks();
        // The limit here is the 9 s from init, which the logged timeout message shows as 0:00:09.
        QVERIFY(f.timers->fire(TasksPageState::loadLimit));
        // A timeout counts as one failure, like a failed request.
        QCOMPARE(f.state->failures(), 1);
        QVERIFY(logged(env, QStringLiteral("TimeoutException after 0:00:09.000000: Future not completed")));
        // The first list request, answered after its limit, is ignored: the shown rows stay the
        // cached ones.
        FakeTaskBackend::answer(f.backend->callsOf(QStringLiteral("list")).front(), page({Row("late")}, 1));
        QCOMPARE(idsOf(f.state->tasks()), QStringList{"cached"});
    }

    // A cache clear empties the lists and shows the spinner until the (now empty) cache is read.
    void cacheCleared() {
        testenv::TestEnv env(false);
        Fixture f;
        f.backend->autoList = [](int, std::optional<QString>) { return page({Row("a"), Row("b")}, 2); };
        // One blank template, so there is something for the clear to empty.
        f.backend->autoTemplates = [] { return QList<TaskTemplate>{TaskTemplate{}}; };
        // subscribe is called before start, so the cache clear below reaches the state.
        f.state->subscribe();
        f.state->start();
        QCOMPARE(f.state->tasks().size(), 2);
        // With the auto answers off, the reload after the clear stays pending, so the list stays
        // empty while the redraws are recorded.
        f.backend->autoList = nullptr;
        f.backend->autoTemplates = nullptr;

        QList<QPair<bool, int>> seen;  // (loading, rows) at each redraw
        connect(f.state.get(), &TasksPageState::tasksChanged, this, [&] {
            seen.append({f.state->isLoading(), int(f.state->tasks().size())});
        });
        // The clear event may be delivered later through the event loop, so QTRY_VERIFY waits
        // until a redraw has been seen.
        LocalCache::clearUserCache(QStringLiteral("10001"));
        QTRY_VERIFY(!seen.isEmpty());
        // First redraw: emptied with the spinner on. Second: the empty cache has been read,
        // spinner off, still no rows.
        QCOMPARE(seen.first(), qMakePair(true, 0));
        QCOMPARE(seen.at(1), qMakePair(false, 0));
        QVERIFY(f.state->templates().isEmpty());
        QVERIFY(logged(env, QStringLiteral("[INFO] [TasksPage] 收到缓存清除事件，清空自动化列表并重新加载")));
        // One list and one templates request from start, and one of each from the clear.
        QCOMPARE(f.backend->count(QStringLiteral("list")), 2);
        QCOMPARE(f.backend->count(QStringLiteral("templates")), 2);
    }

    void tabSwitchReloads() {
        testenv::TestEnv env(false);
        Fixture f(true);
        f.backend->autoList = [](int, std::optional<QString>) { return page({}, 0); };
        f.state->subscribe();
        // Switching to another tab asks for nothing.
        CurrentTabNotifier::instance().set(PageKey::chat);
        QCOMPARE(f.backend->count(QStringLiteral("list")), 0);
        // Coming to the tasks tab reloads the list once.
        CurrentTabNotifier::instance().set(PageKey::tasks);
        QCOMPARE(f.backend->count(QStringLiteral("list")), 1);
        // Leaving it again asks for nothing more.
        CurrentTabNotifier::instance().set(PageKey::watchlist);
        QCOMPARE(f.backend->count(QStringLiteral("list")), 1);
    }

    // Every road that reloads the list on coming back (the tab shown again, its stale refresh)
    // asks again for each page "加载更多" loaded, and keeps them.
    void comingBackKeepsLoadedPages_data() {
        QTest::addColumn<QString>("road");
        QTest::newRow("tab shown again") << "tab";
        QTest::newRow("stale refresh") << "stale";
    }
    void comingBackKeepsLoadedPages() {
        QFETCH(QString, road);
        testenv::TestEnv env(false);
        Fixture f(true);
        const QList<TaskItem> first = manyRows(QStringLiteral("p"), 10);
        const QList<TaskItem> second = manyRows(QStringLiteral("q"), 10);
        // 10 + 10 + 5 rows, with a total of 25.
        const QList<TaskItem> third = manyRows(QStringLiteral("r"), 5);
        f.backend->autoList = [&](int p, std::optional<QString>) {
            return page(p == 1 ? first : p == 2 ? second : third, 25);
        };
        f.backend->autoTemplates = [] { return QList<TaskTemplate>{}; };
        f.state->subscribe();
        // start and two loadMore calls load all 25 rows; the five-row third page ends hasMore.
        f.state->start();
        f.state->loadMore();
        f.state->loadMore();
        QCOMPARE(f.state->tasks().size(), 25);
        // The tasks tab is left first, so coming back is a real change of tab.
        CurrentTabNotifier::instance().set(PageKey::chat);
        // Counting from here lists only the requests made on coming back.
        const int before = f.backend->count(QStringLiteral("list"));
        if (road == QLatin1String("tab")) {
            CurrentTabNotifier::instance().set(PageKey::tasks);
        } else {
            // Moves Clock 21 minutes ahead, which this case expects to make the cached list stale
            // for refreshIfStale; the Fixture's own now does not move.
            const qint64 later = Clock::nowMs() + 21 * 60 * 1000;
            Clock::setNowForTests([later] { return later; });
            testenv::run(f.state->refreshIfStale());
        }
        // Runs the events either road posted, so their requests are made before counting.
        QVERIFY(testenv::drainPosted());
        QList<int> pages;
        for (int i = before; i < f.backend->count(QStringLiteral("list")); ++i)
            pages << f.backend->callsOf(QStringLiteral("list")).at(i)->page;
        // Each loaded page is asked for again, in order.
        QCOMPARE(pages, (QList<int>{1, 2, 3}));
        QCOMPARE(f.state->tasks().size(), 25);
        // nextPage stays at 4 and hasMore stays false.
        QCOMPARE(f.state->nextPage(), 4);
        QVERIFY(!f.state->hasMore());
    }

    // A first page answered once another user signed in goes into the cache of the user who
    // asked, with its fetch time; the new user's cache stays as it was.
    void answerCachedForTheUserWhoAsked() {
        testenv::TestEnv env(false);
        Fixture f;
        // load keeps the coroutine alive across the change of user.
        auto load = f.state->loadTasks();
        const auto call = f.backend->last(QStringLiteral("list"));
        QVERIFY(call);
        // The user signs out and another signs in while page 1 is still pending.
        UserNotifier::instance().clear();
        UserNotifier::instance().setUser(UserInfo{QStringLiteral("20002")});
        FakeTaskBackend::answer(call, page({Row("a1")}, 1));
        // The answer ends the load even though the user changed.
        QVERIFY(load.isReady());
        const QString asked = QStringLiteral("cache_tasks_10001");
        QCOMPARE(idsOf(LocalCache::loadList<TaskItem>(asked, &TaskItem::fromJson)), QStringList{"a1"});
        // The fetch time is recorded for 10001, so that key reads as fresh.
        QVERIFY(!LocalCache::isStale(asked));
        QVERIFY(!QFile::exists(env.supportFile(QStringLiteral("cache_tasks_20002.json"))));
        QVERIFY(LocalCache::isStale(QStringLiteral("cache_tasks_20002")));
    }

    void rerunRoutes_data() {
        // Columns: the task, the backend operation expected, the id it is sent with, and the toast
        // shown.
        QTest::addColumn<TaskItem>("task");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("toast");
        // A cron task with cron id 7 is triggered with that id, not with its own task id.
        QTest::newRow("cron task: its trigger") << TaskItem(Row("cron-next-7").cron(7).parent(3)) << "trigger"
                                                << "7"
                                                << "定时任务已触发";
        QTest::newRow("manual task: rerun") << TaskItem(Row("7001")) << "rerun"
                                            << "7001"
                                            << "任务已重跑";
        // A cron-sourced task without a cron id is rerun with its task id.
        QTest::newRow("cron task without its id: rerun") << TaskItem(Row("x").source(TaskSource::cron)) << "rerun"
                                                         << "x"
                                                         << "任务已重跑";
    }
    void rerunRoutes() {
        QFETCH(TaskItem, task);
        QFETCH(QString, op);
        QFETCH(QString, sent);
        QFETCH(QString, toast);
        testenv::TestEnv env(false);
        TaskItem shown = task;
        // Marked failed with an end time, so the later copy can be compared field by field.
        shown.status = TaskStatus::failed;
        shown.endTime = QStringLiteral("2025-03-05 10:00:00");
        Fixture f;
        f.backend->autoList = [&](int, std::optional<QString>) { return page({shown, Row("other")}, 2); };
        testenv::run(f.state->loadTasks());
        f.backend->autoList = nullptr;
        // The detail drawer is opened so the case can check that accepting closes it.
        f.state->openDetail(shown);
        // confirmRerun only sets the candidate; nothing is sent until acceptRerun.
        f.state->confirmRerun(shown);
        QVERIFY(f.state->rerunCandidate());
        f.state->acceptRerun();
        QVERIFY(!f.state->rerunCandidate());
        QVERIFY(!f.state->detailTask());
        // The operation and the id are chosen from the row and read from the last call of that
        // operation.
        QCOMPARE(f.backend->last(op)->id, sent);
        QCOMPARE(toasts(), QStringList{toast});
        // Running at once; the cached copy keeps every other field.
        TaskItem running = shown;
        running.status = TaskStatus::running;
        // Only the status changes; endTime and every other field stay, in the list and in the
        // cache.
        QCOMPARE(f.state->tasks().first(), running);
        QCOMPARE(cachedTasks().first(), running);
        // One request from loadTasks plus the reload after success.
        QCOMPARE(f.backend->count(QStringLiteral("list")), 2);  // the reload
        QVERIFY(logged(env, QStringLiteral("[INFO] [TasksPage] 重跑任务 ") + task.taskId));
    }

    void rerunFailure() {
        testenv::TestEnv env(false);
        Fixture f;
        f.backend->autoList = [](int, std::optional<QString>) {
            return page({Row("7001").status(TaskStatus::failed)}, 1);
        };
        testenv::run(f.state->loadTasks());
        // With autoActions off, the rerun request stays pending until it is failed below.
        f.backend->autoActions = false;
        // rerun holds the coroutine, keeping it alive while the request is out.
        auto rerun = f.state->handleRerun(f.state->tasks().first());
        FakeTaskBackend::fail(f.backend->last(QStringLiteral("rerun")));
        QCOMPARE(toasts(), QStringList{"重跑失败"});
        // A failed rerun marks no row running.
        QCOMPARE(f.state->tasks().first().status, TaskStatus::failed);
        QCOMPARE(f.backend->count(QStringLiteral("list")), 1);  // no reload
        QVERIFY(logged(env, QStringLiteral("[ERROR] [TasksPage] 重跑失败")));
    }

    // A rerun or trigger answered once its user signed out and another signed in says nothing to
    // the new user, marks no row and reloads nothing, whether the page went with the sign-out or
    // is still shown.
    void rerunAfterAnotherSignedIn_data() {
        QTest::addColumn<TaskItem>("task");
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<bool>("pageGoes");
        // This row's rerun goes out as a trigger, as in rerunRoutes.
        const TaskItem manual = Row("7001").status(TaskStatus::failed);
        const TaskItem cron = Row("cron-next-7").cron(7).status(TaskStatus::failed);
        // Each row pairs success or failure with whether the page state is destroyed before the
        // answer comes.
        QTest::newRow("rerun accepted, page still shown") << manual << "rerun" << true << false;
        QTest::newRow("rerun accepted, page went") << manual << "rerun" << true << true;
        QTest::newRow("rerun refused, page still shown") << manual << "rerun" << false << false;
        QTest::newRow("trigger accepted, page went") << cron << "trigger" << true << true;
        QTest::newRow("trigger refused, page went") << cron << "trigger" << false << true;
    }
    void rerunAfterAnotherSignedIn() {
        QFETCH(TaskItem, task);
        QFETCH(QString, op);
        QFETCH(bool, succeeds);
        QFETCH(bool, pageGoes);
        testenv::TestEnv env(false);
        Fixture f;
        f.backend->autoList = [&](int, std::optional<QString>) { return page({task}, 1); };
        testenv::run(f.state->loadTasks());
        // Snapshot of 10001's cache before the rerun, to check that the answer writes nothing
        // there.
        const QList<TaskItem> cachedBefore = cachedTasks();
        f.backend->autoActions = false;
        // rerun holds the coroutine, which outlives the state when f.state is reset below.
        auto rerun = f.state->handleRerun(task);
        const auto call = f.backend->last(op);
        QVERIFY(call);
        UserNotifier::instance().clear();
        UserNotifier::instance().setUser(UserInfo{QStringLiteral("20002")});
        // The state is destroyed while the request is still out.
        if (pageGoes) f.state.reset();
        if (succeeds) {
            FakeTaskBackend::succeed(call);
        } else {
            FakeTaskBackend::fail(call);
        }
        // Runs posted events, so anything the answer queued has run before the checks.
        QVERIFY(testenv::drainPosted());
        QCOMPARE(toasts(), QStringList());
        QCOMPARE(f.backend->count(QStringLiteral("list")), 1);  // no reload
        QVERIFY(logged(env, QStringLiteral("_handleRerun: 用户已变化，丢弃结果")));
        // The row can be checked only when the page state still exists.
        if (f.state) QCOMPARE(f.state->tasks().first().status, TaskStatus::failed);
        // Neither the new user's cache file nor the old user's cache is written.
        QVERIFY(!QFile::exists(env.supportFile(QStringLiteral("cache_tasks_20002.json"))));
        QCOMPARE(LocalCache::loadList<TaskItem>(QStringLiteral("cache_tasks_10001"), &TaskItem::fromJson),
                 cachedBefore);
    }

    void deleteSuccess() {
        testenv::TestEnv env(false);
        Fixture f;
        // c1 carries parent 5, the cron id of cron-5.
        const QList<TaskItem> rows{Row("cron-5").cron(5), Row("c1").cron(51).parent(5), Row("m")};
        f.backend->autoList = [&](int, std::optional<QString>) { return page(rows, 3); };
        testenv::run(f.state->loadTasks());
        f.backend->autoList = nullptr;
        // confirmDelete only sets the candidate; acceptDelete sends it.
        f.state->confirmDelete(rows.first());
        f.state->acceptDelete();
        QVERIFY(!f.state->deleteCandidate());
        QCOMPARE(f.backend->last(QStringLiteral("remove"))->id, QStringLiteral("cron-5"));
        // Deleting cron-5 takes its child c1 with it, in the list and in the cache.
        QCOMPARE(idsOf(f.state->tasks()), QStringList{"m"});
        QCOMPARE(idsOf(cachedTasks()), QStringList{"m"});
        QCOMPARE(toasts(), QStringList{"任务已删除"});
        // One request from loadTasks plus the reload.
        QCOMPARE(f.backend->count(QStringLiteral("list")), 2);  // the reload

        // A task without a cron id is deleted by its own id.
        f.backend->autoList = [](int, std::optional<QString>) { return page({}, 0); };
        // handleDelete is called directly, skipping the candidate step.
        testenv::run(f.state->handleDelete(Row("m")));
        QCOMPARE(f.backend->last(QStringLiteral("remove"))->id, QStringLiteral("m"));
    }

    // A failed delete restores only the rows it took; what a poll loaded meanwhile stays.
    void deleteRollbackWithPollBetween() {
        testenv::TestEnv env(false);
        Fixture f;
        // R has cron id 5 and c1 is its child; X is running, so ticks poll.
        const QList<TaskItem> rows{Row("R").cron(5), Row("c1").cron(51).parent(5),
                                   Row("X").status(TaskStatus::running)};
        f.backend->autoList = [&](int, std::optional<QString>) { return page(rows, 3); };
        f.backend->autoTemplates = [] { return QList<TaskTemplate>{}; };
        f.state->start();
        f.backend->autoList = nullptr;
        // The remove request stays pending until it is failed below.
        f.backend->autoActions = false;

        // deleting holds the coroutine, keeping it alive while the remove is out.
        auto deleting = f.state->handleDelete(rows.first());
        // R and its child leave at once, before the server answers.
        QCOMPARE(idsOf(f.state->tasks()), QStringList{"X"});
        f.tick();  // X is running: a poll
        // The poll's answer adds N and brings X back with the default status.
        FakeTaskBackend::answer(f.backend->last(QStringLiteral("list")), page({Row("N"), Row("X")}, 2));
        QCOMPARE(idsOf(f.state->tasks()), (QStringList{"N", "X"}));

        FakeTaskBackend::fail(f.backend->last(QStringLiteral("remove")));
        // R and c1 come back ahead of the poll's rows; N and X stay as the poll left them.
        QCOMPARE(idsOf(f.state->tasks()), (QStringList{"R", "c1", "N", "X"}));
        QCOMPARE(f.state->tasks().at(3).status, TaskStatus::success);  // the poll's row
        // The cache is rewritten to match the restored list.
        QCOMPARE(idsOf(cachedTasks()), idsOf(f.state->tasks()));
        QCOMPARE(toasts(), QStringList{"删除失败"});
        QVERIFY(logged(env, QStringLiteral("[ERROR] [TasksPage] 删除失败")));
    }

    // A delete that fails after a search was typed leaves the search result alone: the old rows
    // neither join it nor its cache.
    void deleteFailureAfterASearch() {
        testenv::TestEnv env(false);
        Fixture f;
        const QList<TaskItem> rows{Row("R").cron(5), Row("c1").cron(51).parent(5), Row("m")};
        f.backend->autoList = [&](int, std::optional<QString>) { return page(rows, 3); };
        f.backend->autoTemplates = [] { return QList<TaskTemplate>{}; };
        f.state->start();
        f.backend->autoList = nullptr;
        f.backend->autoActions = false;

        auto deleting = f.state->handleDelete(rows.first());
        // R and c1 are gone at once.
        QCOMPARE(idsOf(f.state->tasks()), QStringList{"m"});
        // The search is typed and answered while the delete is still out.
        f.state->setKeyword(QStringLiteral("ab"));
        FakeTaskBackend::answer(f.backend->last(QStringLiteral("list")), page({Row("ab-1")}, 1));
        QCOMPARE(idsOf(f.state->tasks()), QStringList{"ab-1"});

        FakeTaskBackend::fail(f.backend->last(QStringLiteral("remove")));
        // After the failure only the search result is shown and cached; R and c1 do not return.
        QCOMPARE(idsOf(f.state->tasks()), QStringList{"ab-1"});
        QCOMPARE(idsOf(cachedTasks()), QStringList{"ab-1"});
        QCOMPARE(toasts(), QStringList{"删除失败"});
    }

    // 删除, 重跑 and a new task reload every page the user loaded, as the poll does: the rows
    // "加载更多" added stay, and the next page is still the third.
    void rowActionsKeepLoadedPages_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("删除") << QStringLiteral("delete");
        QTest::newRow("重跑") << QStringLiteral("rerun");
        QTest::newRow("new task") << QStringLiteral("created");
    }
    void rowActionsKeepLoadedPages() {
        QFETCH(QString, action);
        testenv::TestEnv env(false);
        Fixture f;
        // 25 rows served ten per page: page p answers rows (p−1)×10 to (p−1)×10+9, with the
        // current size as the total.
        QList<TaskItem> all = manyRows(QStringLiteral("p"), 25);
        f.backend->autoList = [&](int p, std::optional<QString>) {
            return page(all.mid((p - 1) * 10, 10), all.size());
        };
        f.backend->autoTemplates = [] { return QList<TaskTemplate>{}; };
        f.state->start();
        f.state->loadMore();
        // Pages 1 and 2 are loaded: 20 rows, next page 3.
        QCOMPARE(f.state->tasks().size(), 20);
        const int before = f.backend->count(QStringLiteral("list"));

        if (action == QLatin1String("delete")) {
            // p3 leaves the server's list, so page 1's reload ends with p11 and page 2's with p21.
            const TaskItem gone = all.takeAt(2);
            testenv::run(f.state->handleDelete(gone));
        } else if (action == QLatin1String("rerun")) {
            // p15 sits on page 2.
            testenv::run(f.state->handleRerun(all.at(14)));
        } else {
            // The new row goes on top, which pushes p10 onto page 2 and p20 off it.
            all.prepend(Row("new").status(TaskStatus::running));
            f.state->onTaskCreated();
        }
        // Each action reloads pages 1 and 2, page 1 first.
        QCOMPARE(f.backend->count(QStringLiteral("list")) - before, 2);
        QCOMPARE(f.backend->callsOf(QStringLiteral("list")).at(before)->page, 1);
        QCOMPARE(f.backend->last(QStringLiteral("list"))->page, 2);
        // Whatever the action, the shown rows are the server's first 20 as they now stand.
        QCOMPARE(idsOf(f.state->tasks()), idsOf(all.mid(0, 20)));
        QCOMPARE(f.state->nextPage(), 3);
        // Full pages and 20 rows out of 24, 25 or 26 leave more to load.
        QVERIFY(f.state->hasMore());
        QCOMPARE(idsOf(cachedTasks()), idsOf(all.mid(0, 20)));
    }

    // An answer that still holds a row a delete is taking does not bring it back: while the delete
    // is under way its rows are left out of every answer, and once the server has taken them an
    // answer to a load asked before then is dropped (the delete's reload follows).
    void answerDoesNotBringADeletedRowBack_data() {
        QTest::addColumn<bool>("askedBefore");    // the poll asked before the delete, else during it
        QTest::addColumn<bool>("answeredAfter");  // the poll answered once the delete ended
        QTest::addColumn<bool>("deleteFails");
        QTest::newRow("asked before, answered during") << true << false << false;
        QTest::newRow("asked before, answered after") << true << true << false;
        QTest::newRow("asked during, answered during") << false << false << false;
        QTest::newRow("asked during, answered after") << false << true << false;
        // Nothing was deleted: the answer stands, with the row the delete put back.
        QTest::newRow("asked before, answered after a failed delete") << true << true << true;
    }
    void answerDoesNotBringADeletedRowBack() {
        QFETCH(bool, askedBefore);
        QFETCH(bool, answeredAfter);
        QFETCH(bool, deleteFails);
        testenv::TestEnv env(false);
        Fixture f;
        // D is the row to delete; X is running, so every tick polls.
        const QList<TaskItem> rows{Row("D"), Row("X").status(TaskStatus::running), Row("m")};
        f.backend->autoList = [&](int, std::optional<QString>) { return page(rows, 3); };
        f.backend->autoTemplates = [] { return QList<TaskTemplate>{}; };
        f.state->start();
        f.backend->autoList = nullptr;
        f.backend->autoActions = false;
        // Settles the pending remove request, failing or succeeding as the row says.
        const auto endDelete = [&] {
            if (deleteFails)
                FakeTaskBackend::fail(f.backend->last(QStringLiteral("remove")));
            else
                FakeTaskBackend::succeed(f.backend->last(QStringLiteral("remove")));
        };

        // With askedBefore, the poll request goes out before the delete starts; otherwise it goes
        // out just after.
        if (askedBefore) f.tick();
        auto deleting = f.state->handleDelete(rows.first());
        if (!askedBefore) f.tick();  // X is running: a poll
        // Either way the poll's request is the latest list request at this point.
        const auto poll = f.backend->last(QStringLiteral("list"));
        QVERIFY(f.state->isPollLoadRunning());
        // D left at once, whichever came first.
        QCOMPARE(idsOf(f.state->tasks()), (QStringList{"X", "m"}));
        if (answeredAfter) endDelete();
        // Only a delete that succeeded asks for a reload, so a new request shows up only when it
        // ended well before the poll's answer.
        const auto reload = f.backend->last(QStringLiteral("list"));
        QCOMPARE(reload != poll, answeredAfter && !deleteFails);

        FakeTaskBackend::answer(poll, page(rows, 3));  // the server still had D when it was asked
        QVERIFY(!f.state->isPollLoadRunning());
        if (deleteFails) {
            // The failed delete put D back, and the poll's rows stand: D, X, m.
            QCOMPARE(idsOf(f.state->tasks()), idsOf(rows));
            QCOMPARE(toasts(), QStringList{"删除失败"});
            return;
        }
        // QVERIFY2 prints the shown ids if D came back.
        QVERIFY2(!idsOf(f.state->tasks()).contains(QStringLiteral("D")), qPrintable(idsOf(f.state->tasks()).join(',')));
        // In the rows answered during the delete, the delete ends only now, which sends the reload
        // answered next.
        if (!answeredAfter) endDelete();
        // The reload answers without D.
        FakeTaskBackend::answer(f.backend->last(QStringLiteral("list")), page({rows.at(1), rows.at(2)}, 2));
        QCOMPARE(idsOf(f.state->tasks()), (QStringList{"X", "m"}));
        QCOMPARE(toasts(), QStringList{"任务已删除"});
    }

    // The detail drawer's task is the list's: a poll that finds it finished shows it finished there.
    void detailFollowsTheList() {
        testenv::TestEnv env(false);
        Fixture f;
        // X is running with a start in the past, so each tick polls.
        QList<TaskItem> rows{Row("X").status(TaskStatus::running).start("2025-03-05 09:00:00"), Row("m")};
        f.backend->autoList = [&](int, std::optional<QString>) { return page(rows, 2); };
        f.backend->autoTemplates = [] { return QList<TaskTemplate>{}; };
        f.state->start();
        // The drawer shows X.
        f.state->openDetail(rows.first());
        QSignalSpy overlays(f.state.get(), &TasksPageState::overlaysChanged);
        f.tick();  // the same rows: nothing to follow
        QCOMPARE(overlays.count(), 0);
        // X finishes on the server.
        rows[0].status = TaskStatus::success;
        rows[0].endTime = QStringLiteral("2025-03-05 09:04:00");
        f.tick();
        QCOMPARE(f.state->detailTask()->status, TaskStatus::success);
        QCOMPARE(f.state->detailTask()->endTime, QStringLiteral("2025-03-05 09:04:00"));
        // The drawer's change emits overlaysChanged exactly once.
        QCOMPARE(overlays.count(), 1);
    }

    void creationOverlays() {
        testenv::TestEnv env(false);
        Fixture f;
        // An empty auto answer for the reload that onTaskCreated makes.
        f.backend->autoList = [](int, std::optional<QString>) { return page({}, 0); };
        f.state->openPicker();
        QVERIFY(f.state->isPickerOpen());
        TaskTemplate t;
        t.id = 4;
        // chooseTemplate moves from the picker to the form and keeps the template.
        f.state->chooseTemplate(t);
        QVERIFY(!f.state->isPickerOpen());
        QVERIFY(f.state->isFormOpen());
        QCOMPARE(f.state->chosenTemplate()->id, 4);
        // onTaskCreated drops the chosen template and reloads the list once.
        f.state->onTaskCreated();
        QVERIFY(!f.state->chosenTemplate());
        QCOMPARE(f.backend->count(QStringLiteral("list")), 1);
        f.state->closeForm();
        QVERIFY(!f.state->isFormOpen());
    }
};

MIREL_TEST_MAIN(TestTasksPageState)
#include "tst_tasks_page_state.moc"
