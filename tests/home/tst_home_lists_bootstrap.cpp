/*
 * Tests the background refill that runs after the cache is cleared, by running
 * HomeListsBootstrap::runAfterClearCache for a user id against a scripted server. The refill runs
 * five numbered steps in order: agents, watchlist, the first page of tasks, templates and the
 * first page of history. Each test reads back the captured log lines, the per-user cache files and
 * the requests the server received. init shortens the per-step time limit and the pause between
 * steps, and sets the user the refill runs for. A change of user while a step's request is open
 * stops the refill.
 */
#include "data/bootstrap/home_lists_bootstrap.h"
#include "data/local/conversation_cache.h"
#include "data/local/local_cache.h"
#include "data/providers/user_notifier.h"
#include "standin/stock_state.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QtTest>

using namespace std::chrono_literals;
using standin::Reply;
using standin::Request;

namespace {

// Request paths of the five steps as the server sees them; every step is a GET except the history
// search, which the tests script as a POST.
const QString kAgents = QStringLiteral("/api/uc/agents");
const QString kWatchlist = QStringLiteral("/api/user-stock/list");
const QString kTasks = QStringLiteral("/api/task-center/list");
const QString kTemplates = QStringLiteral("/api/task-center/templates");
const QString kSearch = QStringLiteral("/api/deerflow/api/threads/search");

// Substring match over every captured log line, so a test can check a line by its fixed part while
// timings and counts vary; false when nothing matching was logged.
bool hasLine(const testenv::TestEnv &env, const QString &part) {
    for (const QString &line : env.logLines()) {
        if (line.contains(part)) return true;
    }
    return false;
}

// A LocalCache key is stored as the key plus .json in the environment's support directory, so a
// test can check whether a step wrote its file at all instead of reading it through loadObjects.
QString cacheFile(const testenv::TestEnv &env, const QString &key) {
    return env.supportFile(key + QStringLiteral(".json"));
}

}  // namespace

class TestHomeListsBootstrap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Both values are static, so they hold for every refill started afterwards; the timing bounds
    // in slowStepIsCutOff are built from these same 300 and 80 ms.
    void init() {
        HomeListsBootstrap::stepLimit = 300ms;
        HomeListsBootstrap::stepPause = 80ms;
        // The refill runs for the user who cleared the cache.
        UserNotifier::instance().setUser(fixture::demoUser());
    }
    // Clears the user after each test so the next one starts from init's user and not from a
    // switched one.
    void cleanup() { UserNotifier::instance().clear(); }

    // Every endpoint gets the server's default answer here, so all five steps should succeed and
    // write their caches.
    void allFiveRefill() {
        testenv::TestEnv env;
        // The stand-in reads its stock dictionary (the client's whole packaged one) before the
        // steps are timed.
        (void)env.server().state<standin::StockState>();
        // testenv::run drives the refill's task, so every check below sees the finished run.
        testenv::run(HomeListsBootstrap::runAfterClearCache(QStringLiteral("10001")));
        QVERIFY(hasLine(env, QStringLiteral("[INFO] [HomeListsBootstrap] 开始后台静默拉取（清空缓存后）userId=10001")));
        // Each step logs its number and label followed by " 拉取成功 (", which is the fixed part of
        // the line that the check matches on.
        for (const char *label :
             {"1 智能体列表", "2 我的自选列表", "3 自动化任务首屏", "4 自动化模板", "5 历史对话首屏"})
            QVERIFY2(hasLine(env, QString::fromUtf8(label) + QStringLiteral(" 拉取成功 (")), label);
        // The summary counts successful steps out of the five.
        QVERIFY(hasLine(env, QStringLiteral("后台静默拉取完成：成功 5/5")));
        // Each cache key is a step prefix followed by the user id, so a refill for 10001 only
        // writes the _10001 keys.
        for (const char *key : {"cache_agents_10001", "cache_watchlist_10001", "cache_tasks_10001",
                                "cache_templates_10001", "cache_histories_10001"})
            QVERIFY2(!LocalCache::loadObjects(QLatin1String(key)).isEmpty(), key);
        QVERIFY(!ConversationCache::load(QStringLiteral("10001")).isEmpty());
        // The pages stamp when they load themselves, never the refill.
        QVERIFY(LocalCache::isStale(QStringLiteral("cache_tasks_10001")));
        QVERIFY(!QFile::exists(env.supportFile(QStringLiteral("cache_last_fetch_ts.json"))));
        // The history rows: pinned from the metadata, mode, agent-direct flag, the update time.
        const QList<HistItem> rows = ConversationCache::load(QStringLiteral("10001"));
        // At least one row must carry the pinned flag taken from the thread metadata, and its
        // title comes from the server's demo threads.
        const auto pinned = std::find_if(rows.begin(), rows.end(), [](const HistItem &r) { return r.pinned; });
        QVERIFY(pinned != rows.end());
        QCOMPARE(pinned->title, QStringLiteral("比亚迪近期技术面走势"));
        QVERIFY(std::any_of(rows.begin(), rows.end(),
                            [](const HistItem &r) { return r.isAgentDirect && r.mode == QLatin1String("agent"); }));
        // Every row must have a time, must not be active and must have status ok.
        QVERIFY(std::all_of(rows.begin(), rows.end(), [](const HistItem &r) {
            return !r.time.isEmpty() && !r.active && r.status == QLatin1String("ok");
        }));
    }

    // The agent list fails and the public list (the same request) answers: the step succeeds.
    void agentsFallBackToPublicList() {
        testenv::TestEnv env;
        // The trailing 1 limits the scripted 500 to one answer, so the second request to the same
        // path gets the server's normal list.
        env.server().script("GET", kAgents, Reply::error(500, QStringLiteral("down")), 1);
        testenv::run(HomeListsBootstrap::runAfterClearCache(QStringLiteral("10001")));
        // Two requests to the agents path: the failed one and the one that answered with the
        // public list.
        QCOMPARE(env.server().requestsTo(kAgents).size(), 2);
        QVERIFY(hasLine(env, QStringLiteral("1 智能体列表 拉取成功")));
        QVERIFY(!LocalCache::loadObjects(QStringLiteral("cache_agents_10001")).isEmpty());
    }

    // Empty answers write nothing and keep what was cached.
    void emptyAnswersKeepCaches() {
        testenv::TestEnv env;
        // Seeds one watchlist row before the run, so the test can show that an empty answer leaves
        // an existing cache untouched.
        LocalCache::saveValue(QStringLiteral("cache_watchlist_10001"),
                              QJsonArray{QJsonObject{{QStringLiteral("id"), 1}}});
        // Each endpoint is answered empty in its own shape: bare arrays for the watchlist and
        // templates, a list with total 0 for tasks, an object with an empty agents array, and the
        // search as plain JSON without the envelope.
        env.server().script("GET", kWatchlist, Reply::envelope(QJsonArray()));
        env.server().script(
            "GET", kTasks,
            Reply::envelope(QJsonObject{{QStringLiteral("list"), QJsonArray()}, {QStringLiteral("total"), 0}}));
        env.server().script("GET", kTemplates, Reply::envelope(QJsonArray()));
        env.server().script("POST", kSearch, Reply::json(QJsonArray()));
        env.server().script("GET", kAgents, Reply::envelope(QJsonObject{{QStringLiteral("agents"), QJsonArray()}}));
        testenv::run(HomeListsBootstrap::runAfterClearCache(QStringLiteral("10001")));
        // The seeded row survives because the empty watchlist answer writes nothing.
        QCOMPARE(LocalCache::loadObjects(QStringLiteral("cache_watchlist_10001")).size(), 1);
        for (const char *key :
             {"cache_agents_10001", "cache_tasks_10001", "cache_templates_10001", "cache_histories_10001"})
            QVERIFY2(!QFile::exists(cacheFile(env, QLatin1String(key))), key);
        // historyFile returns an optional path; the check passes when there is no path or when the
        // file at that path does not exist.
        QVERIFY(!ConversationCache::historyFile(QStringLiteral("10001")) ||
                !QFile::exists(*ConversationCache::historyFile(QStringLiteral("10001"))));
        // Each step logs its own line for an empty answer, so all five must appear.
        for (const char *line :
             {"智能体接口返回空（不自建空缓存，保留现有/无缓存）", "自选股接口返回空（不自建空缓存，保留现有/无缓存）",
              "自动化任务首屏返回空（不自建空缓存）", "自动化模板返回空（不自建空缓存）",
              "历史对话首屏返回空（不自建空缓存）"})
            QVERIFY2(hasLine(env, QString::fromUtf8(line)), line);
        // Empty answers still count as successes in the summary.
        QVERIFY(hasLine(env, QStringLiteral("后台静默拉取完成：成功 5/5")));
    }

    // A step cut off by its limit counts as done; the next one starts one pause later. The late
    // answer still writes its cache afterwards.
    void slowStepIsCutOff() {
        testenv::TestEnv env;
        QElapsedTimer clock;
        clock.start();
        // -1 marks that the handler has not been reached yet.
        qint64 tasksAt = -1, templatesAt = -1;
        // Records when the tasks request arrives and answers 900 ms later, three times the 300 ms
        // step limit.
        env.server().script("GET", kTasks, [&](const Request &) {
            tasksAt = clock.elapsed();
            return Reply::envelope(
                       QJsonObject{{QStringLiteral("list"),
                                    QJsonArray{QJsonObject{{QStringLiteral("taskId"), QStringLiteral("late-1")}}}}})
                .after(900);
        });
        env.server().script("GET", kTemplates, [&](const Request &) {
            templatesAt = clock.elapsed();
            return Reply::envelope(QJsonArray());
        });
        testenv::run(HomeListsBootstrap::runAfterClearCache(QStringLiteral("10001")));
        // The warning shows the step limit in seconds, taken from stepLimit.
        QVERIFY(hasLine(env, QStringLiteral("[WARN] [HomeListsBootstrap] 3 自动化任务首屏 超时（0.3s），已跳过")));
        // A step that is cut off still counts toward the five successes.
        QVERIFY(hasLine(env, QStringLiteral("后台静默拉取完成：成功 5/5")));
        // Example: tasks arrives at 20 ms, the step is cut off about 300 ms later and the next
        // step starts after the 80 ms pause, so templates arrives near 400 ms and the gap is about
        // 380; the bounds allow 340 to 529.
        const qint64 gap = templatesAt - tasksAt;
        // Measured from the arrival of the tasks request, a little after the step began.
        QVERIFY2(gap >= 300 + 80 - 40 && gap < 300 + 80 + 150, qPrintable(QString::number(gap)));
        // Right after the run the 900 ms answer has not arrived yet, so no tasks file exists.
        QVERIFY(!QFile::exists(cacheFile(env, QStringLiteral("cache_tasks_10001"))));
        // QTRY_VERIFY polls until the late answer lands and writes the cache, after the refill
        // itself has finished.
        QTRY_VERIFY(QFile::exists(cacheFile(env, QStringLiteral("cache_tasks_10001"))));
    }

    void allFail() {
        testenv::TestEnv env;
        // No answer count is given, so every request to these paths fails, including any second
        // attempt.
        for (const QString &path : {kAgents, kWatchlist, kTasks, kTemplates})
            env.server().script("GET", path, Reply::error(500, QStringLiteral("down")));
        env.server().script("POST", kSearch, Reply::error(500, QStringLiteral("down")));
        testenv::run(HomeListsBootstrap::runAfterClearCache(QStringLiteral("10001")));
        // Each failing step logs the same line with its step number, n from 1 to 5.
        for (int n = 1; n <= 5; ++n)
            QVERIFY2(hasLine(env, QStringLiteral("第 %1 步静默拉取失败（已忽略，继续后续步骤）| ").arg(n)),
                     qPrintable(QString::number(n)));
        // The history step also logs its own failure line under its label.
        QVERIFY(hasLine(env, QStringLiteral("5 历史对话首屏 失败（")));
        // The summary must be the very last line logged, with 0 successes out of 5.
        QVERIFY(env.logLines().last().endsWith(QStringLiteral("后台静默拉取完成：成功 0/5")));
    }

    // A sign-out and a sign-in as someone else while a step's request is open: that answer and
    // every later step are dropped, so nothing of the new user lands in the old user's caches.
    void userChangeStopsTheRefill() {
        testenv::TestEnv env;
        // The user id passed to the refill is hard-coded, so this guards that the fixture user
        // still has that id.
        QCOMPARE(fixture::demoUser().userId, QStringLiteral("10001"));
        // The watchlist handler signs in another user while its request is still open, before its
        // answer is returned.
        env.server().script("GET", kWatchlist, [](const Request &) {
            fixture::signInAsOtherUser(QString());
            return Reply::envelope(QJsonArray{QJsonObject{{QStringLiteral("stockCode"), QStringLiteral("600519")}}});
        });
        testenv::run(HomeListsBootstrap::runAfterClearCache(QStringLiteral("10001")));
        // The agents step finished before the switch, so its cache stays.
        QVERIFY(!LocalCache::loadObjects(QStringLiteral("cache_agents_10001")).isEmpty());
        // The watchlist was requested once, but its answer was dropped, so no file was written.
        QCOMPARE(env.server().requestsTo(kWatchlist).size(), 1);
        QVERIFY(!QFile::exists(cacheFile(env, QStringLiteral("cache_watchlist_10001"))));
        // No later step sent a request after the refill stopped.
        for (const QString &path : {kTasks, kTemplates, kSearch})
            QVERIFY2(env.server().requestsTo(path).isEmpty(), qPrintable(path));
        for (const char *key : {"cache_tasks_10001", "cache_templates_10001", "cache_histories_10001"})
            QVERIFY2(!QFile::exists(cacheFile(env, QLatin1String(key))), key);
        QVERIFY(!ConversationCache::historyFile(QStringLiteral("10001")) ||
                !QFile::exists(*ConversationCache::historyFile(QStringLiteral("10001"))));
        QVERIFY(hasLine(env, QStringLiteral("用户已变化，停止静默拉取 userId=10001")));
    }

    void noUserSkips() {
        testenv::TestEnv env;
        // An empty user id makes the refill return before it sends anything.
        testenv::run(HomeListsBootstrap::runAfterClearCache(QString()));
        QVERIFY(
            hasLine(env, QStringLiteral("[WARN] [HomeListsBootstrap] runAfterClearCache: userId 为空，跳过静默拉取")));
        QVERIFY(env.server().requests().isEmpty());
    }
};

MIREL_TEST_MAIN(TestHomeListsBootstrap)
#include "tst_home_lists_bootstrap.moc"
