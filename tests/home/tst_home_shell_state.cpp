/*
 * Tests HomeShellState, the state behind the home shell: the unread count, overlays and the order
 * Escape closes them in, page switches with stale-tab refreshes, loading and paging of the history
 * list, pinning, renaming and deleting through background actions with retries, opening threads
 * from notices, and logout. Each test builds a TestEnv with a scripted server and a Shell on fake
 * timers, so the test itself releases retry pauses and records their delays. init resets the toast
 * and current-tab notifiers and signs in the demo user. cleanup waits until no background action
 * is pending, so none reaches the next test's server. The helpers in the anonymous namespace build
 * thread JSON the way the search and thread endpoints return it and scan the log.
 */
#include "data/local/cache_event_bus.h"
#include "data/local/conversation_cache.h"
#include "data/local/local_cache.h"
#include "data/models/history_rows.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/toast.h"
#include "fake_shell_timers.h"
#include "fake_tab.h"
#include "features/home/home_shell_state.h"
#include "standin/seed.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "utils/clock.h"
#include "utils/time_limit.h"

#include <QCoro/QCoroSignal>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;
using standin::Reply;
using standin::Request;

namespace {

// Paths of the history search, single threads (with /<id> appended), the unread count and the
// credit status.
const QString kSearch = QStringLiteral("/api/deerflow/api/threads/search");
const QString kThreads = QStringLiteral("/api/deerflow/api/threads");
const QString kUnread = QStringLiteral("/api/bell/unread/count");
const QString kStatus = QStringLiteral("/api/credit/account/status");

// Puts the title both in metadata and in values, and uses the same time for created_at and
// updated_at; pinned and agent_name are only added when set, so rows without them show the
// defaults.
QJsonObject threadJson(const QString &id, const QString &title, const QString &updatedAt, bool pinned = false,
                       const QString &agentName = {}) {
    QJsonObject metadata{{QStringLiteral("title"), title}, {QStringLiteral("taskType"), QStringLiteral("chat")}};
    if (pinned) metadata.insert(QStringLiteral("pinned"), true);
    if (!agentName.isEmpty()) metadata.insert(QStringLiteral("agent_name"), agentName);
    return {{QStringLiteral("thread_id"), id},
            {QStringLiteral("created_at"), updatedAt},
            {QStringLiteral("updated_at"), updatedAt},
            {QStringLiteral("metadata"), metadata},
            {QStringLiteral("values"), QJsonObject{{QStringLiteral("title"), title}}}};
}

// A page of `count` threads "t<first>".. with times falling by a minute.
QJsonArray page(int first, int count) {
    // Thread i is timed at noon on 1 June 2025 UTC minus i minutes, so t0 is newest; page(20, 5)
    // gives t20..t24 at 11:40..11:36, all older than the first page, so sorting keeps pages in
    // order.
    QJsonArray out;
    for (int i = first; i < first + count; ++i) {
        const QDateTime at = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC).addSecs(-60 * i);
        out.append(
            threadJson(QStringLiteral("t%1").arg(i), QStringLiteral("对话 %1").arg(i), at.toString(Qt::ISODateWithMs)));
    }
    return out;
}

// Reads offset from the POST body; a body without offset yields 0 from toInt, which counts as the
// first page.
int offsetOf(const Request &r) {
    return r.json().toObject().value(QStringLiteral("offset")).toInt();
}

// A per-user key of the demo user: prefix + user id.
QString demoKey(const QString &prefix) {
    return prefix + standin::demoAccount().userId;
}

// Counts matching lines, so a test can check that something was logged exactly once.
int linesWith(const testenv::TestEnv &env, const QString &part) {
    int count = 0;
    for (const QString &line : env.logLines()) count += line.contains(part) ? 1 : 0;
    return count;
}

bool hasLine(const testenv::TestEnv &env, const QString &part) {
    for (const QString &line : env.logLines()) {
        if (line.contains(part)) return true;
    }
    return false;
}

// One shell on fake timers, without the application's state changes or the stock dictionary.
struct Shell {
    // Shared so a test can keep the timers after the Shell is gone, as backgroundRetries does.
    std::shared_ptr<FakeShellTimers> timers = std::make_shared<FakeShellTimers>();
    std::unique_ptr<HomeShellState> state;
    // Whatever a test sets for timers, followApplicationState or warmStockDictionary is
    // overwritten here; its other deps are kept.
    explicit Shell(HomeShellDeps deps = {}) {
        deps.timers = timers;
        deps.followApplicationState = false;
        deps.warmStockDictionary = false;
        state = std::make_unique<HomeShellState>(std::move(deps));
    }
    // Starts the shell and waits for its first history load and unread poll.
    void startAndSettle() {
        state->start();
        // Polls until both the first history load and the unread poll have ended; a test whose
        // search or unread request hangs can't use this.
        QTRY_VERIFY(!state->isLoadingHistories() && !state->isPollRunning());
    }
};

}  // namespace

class TestHomeShellState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test so toasts and the current tab from the previous test are gone and the
    // demo user is signed in.
    void init() {
        ToastNotifier::instance().resetForTests();
        CurrentTabNotifier::instance().resetForTests();
        UserNotifier::instance().setUser(fixture::demoUser());
    }
    void cleanup() {
        // Every background action has ended, so none reaches the next test's server.
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        // The user is cleared only after the background actions have ended, because they check the
        // signed-in user before each attempt.
        UserNotifier::instance().clear();
    }

    // The stored count is a qint64 and the shown count an int; a stored zero or negative value
    // shows as 0.
    void storedCountAtStart_data() {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("zero") << qint64(0) << 0;
        QTest::newRow("negative") << qint64(-2) << 0;
        QTest::newRow("positive") << qint64(3) << 3;
    }
    void storedCountAtStart() {
        QFETCH(qint64, stored);
        QFETCH(int, shown);
        testenv::TestEnv env;
        // Without a user the unread key is the guest one, which the next line confirms.
        UserNotifier::instance().clear();
        QCOMPARE(HomeShellState::unreadCountKey(), QStringLiteral("unread_count_guest"));
        SettingsStore::setInt(QStringLiteral("unread_count_guest"), stored);
        // The unread request hangs, so no answer overwrites the stored value before it is read.
        env.server().script("GET", kUnread, Reply::hang());
        Shell shell;
        shell.state->start();
        // Checked straight after start, so the count comes from settings and not from the server.
        QCOMPARE(shell.state->unreadCount(), shown);
        // Without a user the history is skipped altogether: no load started.
        QVERIFY(hasLine(env, QStringLiteral("user not set at _initHistories (splash should have set it), skip")));
        QVERIFY(!shell.state->isLoadingHistories());
        // After posted events run there is still no search request, because the history load was
        // skipped.
        QVERIFY(testenv::drainPosted());
        QCOMPARE(env.server().requestsTo(kSearch).size(), 0);
    }

    // Overlays shown → what each Escape closes, in order; the last Escape is not handled.
    void escapeOrder_data() {
        // Each row lists the overlays opened, in that order, and the ones Escape should close, one
        // per key press.
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("closes");
        // The about overlay is never closed by Escape: in both rows that open it, it is missing
        // from the closes list.
        QTest::newRow("settings and account centre")
            << QStringList{"settings", "accountCenter"} << QStringList{"accountCenter", "settings"};
        QTest::newRow("all five and the panel")
            << QStringList{"about", "settings", "channelBind", "mcpManage", "accountCenter", "panel"}
            << QStringList{"panel", "accountCenter", "mcpManage", "channelBind", "settings"};
        QTest::newRow("about only") << QStringList{"about"} << QStringList{};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }
    void escapeOrder() {
        QFETCH(QStringList, shown);
        QFETCH(QStringList, closes);
        // A HomeShellState is built directly here, without the Shell helper.
        testenv::TestEnv env(false);
        HomeShellState state;
        const QHash<QString, Overlay> overlays{{"accountCenter", Overlay::accountCenter},
                                               {"mcpManage", Overlay::mcpManage},
                                               {"channelBind", Overlay::channelBind},
                                               {"settings", Overlay::settings},
                                               {"about", Overlay::about}};
        // The panel opens through toggleNotifPanel; every other name opens its overlay through
        // setOverlay.
        for (const QString &name : shown) {
            if (name == QLatin1String("panel"))
                state.toggleNotifPanel();
            else
                state.setOverlay(overlays.value(name), true);
        }
        const auto isShown = [&](const QString &name) {
            if (name == QLatin1String("panel")) return state.notifPanelShown();
            return state.overlays()[overlays.value(name)];
        };
        // Each Escape must be handled and must close exactly the next name in the list.
        for (const QString &name : closes) {
            QVERIFY(isShown(name));
            QVERIFY(state.handleKey(Qt::Key_Escape, Qt::NoModifier));
            QVERIFY2(!isShown(name), qPrintable(name));
        }
        // Once the listed ones are closed, Escape is no longer handled.
        QVERIFY(!state.handleKey(Qt::Key_Escape, Qt::NoModifier));
        // About is still shown exactly when it was opened.
        QCOMPARE(state.overlays()[Overlay::about], shown.contains(QStringLiteral("about")));
    }

    void navEffects() {
        testenv::TestEnv env;
        // The fake tabs count their refresh calls; watchlist is set to fail with the message it
        // was built with.
        FakeTab scenario, tasks, watchlist{"watchlist offline"};
        watchlist.fail = true;
        HomeShellDeps deps;
        // The shell asks these callbacks for the tab to refresh on each page switch.
        deps.scenarioKey = [&]() -> RefreshableTab * { return &scenario; };
        deps.tasksKey = [&]() -> RefreshableTab * { return &tasks; };
        deps.watchlistKey = [&]() -> RefreshableTab * { return &watchlist; };
        Shell shell(std::move(deps));
        HomeShellState &st = *shell.state;
        Agent agent;
        agent.name = QStringLiteral("Fundamental-Equity-Research-Agent");
        agent.displayName = QStringLiteral("基本面研究");
        agent.description = QStringLiteral("财务报表、估值与商业模式分析");
        agent.defaultPrompt = QStringLiteral("分析贵州茅台(600519)的基本面");
        // Selecting an agent switches the page to chat at once.
        st.selectAgent(agent);
        QCOMPARE(st.currentPage(), PageKey::chat);
        QCOMPARE(CurrentTabNotifier::instance().state(), PageKey::chat);  // the tabs hear of every page change
        // Thread t1 has no agent_name, so opening it must leave no agent set.
        env.server().script("GET", kThreads + QStringLiteral("/t1"),
                            Reply::json(threadJson(QStringLiteral("t1"), QStringLiteral("甲"),
                                                   QStringLiteral("2025-06-03T10:00:00Z"))));
        // The thread only becomes active once the server has answered its look-up, so the check
        // polls.
        st.openThreadFromNotice(QStringLiteral("t1"));
        QTRY_COMPARE(st.activeThreadId(), QStringLiteral("t1"));  // once the server knows the thread
        QVERIFY(!st.chatInputs().agentName);                      // the thread's own agent: none

        // The scenario tab clears the agent of an agent chat and keeps its thread.
        st.selectAgent(agent);
        st.onThreadCreated(QStringLiteral("t1"));
        QCOMPARE(st.chatInputs().agentName, agent.name);
        st.nav(PageKey::scenario);
        QCOMPARE(CurrentTabNotifier::instance().state(), PageKey::scenario);
        QVERIFY(!st.agentName() && !st.agentDisplayName() && !st.agentDefaultPrompt());
        QCOMPARE(st.activeThreadId(), QStringLiteral("t1"));
        // The first switch to scenario refreshes that tab once.
        QTRY_COMPARE(scenario.calls, 1);
        // The credit status is fetched at every switch (its key is never stamped).
        QTRY_COMPARE(env.server().requestsTo(kStatus).size(), 1);

        st.nav(PageKey::tasks);
        QTRY_COMPARE(tasks.calls, 1);
        st.nav(PageKey::watchlist);
        QTRY_COMPARE(watchlist.calls, 1);
        // The watchlist refresh fails, and the failure is only logged as a warning with the tab's
        // own message.
        QTRY_VERIFY(hasLine(
            env, QStringLiteral(
                     "[WARN] [MainLayout] _refreshTabIfStale(PageKey.watchlist) failed (silent): watchlist offline")));
        // Three switches have been made so far, one credit status request each.
        QTRY_COMPARE(env.server().requestsTo(kStatus).size(), 3);

        // The chat tab through the tab switch is a fresh chat.
        st.selectAgent(agent);
        st.openThreadFromNotice(QStringLiteral("t2"));
        st.nav(PageKey::chat);
        QVERIFY(!st.activeThreadId() && !st.agentName());
        QCOMPARE(CurrentTabNotifier::instance().state(), PageKey::chat);
        // Switching to chat refreshes none of the three tabs.
        QCOMPARE(scenario.calls + tasks.calls + watchlist.calls, 3);

        // Ctrl+N on a fresh chat changes nothing; Ctrl+T shows the tasks, and tells the tabs so, without
        // a stale refresh.
        QSignalSpy chatChanged(&st, &HomeShellState::chatInputsChanged);
        QSignalSpy pageChanged(&st, &HomeShellState::currentPageChanged);
        QVERIFY(st.handleKey(Qt::Key_N, Qt::ControlModifier));
        QCOMPARE(chatChanged.count() + pageChanged.count(), 0);
        // The third argument marks a key repeat, which is not handled.
        QVERIFY(!st.handleKey(Qt::Key_N, Qt::ControlModifier, true));  // key repeats are ignored
        QVERIFY(st.handleKey(Qt::Key_T, Qt::ControlModifier));
        QCOMPARE(st.currentPage(), PageKey::tasks);
        QCOMPARE(pageChanged.count(), 1);
        QCOMPARE(chatChanged.count(), 0);
        QCOMPARE(CurrentTabNotifier::instance().state(), PageKey::tasks);
        QVERIFY(testenv::drainPosted());
        // The tasks tab was refreshed once, during the earlier switch; Ctrl+T does not refresh it
        // again.
        QCOMPARE(tasks.calls, 1);  // no stale refresh either
        // Ctrl+A has no shortcut and is reported as not handled.
        QVERIFY(!st.handleKey(Qt::Key_A, Qt::ControlModifier));
    }

    // The stock prompt is there for one update; then the credits are refreshed.
    void stockChatPromptOnce() {
        testenv::TestEnv env;
        Shell shell;
        HomeShellState &st = *shell.state;
        st.nav(PageKey::watchlist);
        QList<std::optional<QString>> prompts;
        // Records the initial prompt each time the chat inputs change.
        connect(&st, &HomeShellState::chatInputsChanged, this, [&] { prompts << st.chatInputs().initialPrompt; });
        st.startChatWithStock(QStringLiteral("600519"), QStringLiteral("贵州茅台"));
        QCOMPARE(st.currentPage(), PageKey::chat);
        QCOMPARE(CurrentTabNotifier::instance().state(), PageKey::chat);
        // The prompt is built from the stock name and code passed to startChatWithStock.
        QCOMPARE(st.initialPrompt(), QStringLiteral("请帮我分析一下 贵州茅台（600519）的投资价值与近期走势"));
        QTRY_VERIFY(!st.initialPrompt());
        // Exactly two changes: the one that set the prompt and the one that cleared it.
        QCOMPARE(prompts.size(), 2);
        QVERIFY(prompts[0] && !prompts[1]);
        QTRY_VERIFY(!env.server().requestsTo(QStringLiteral("/api/credit/account")).isEmpty());
    }

    // A first page of 20 allows paging, fewer do not; a failed search counts as an empty page.
    void firstPageDecidesPaging_data() {
        // Rows: a first page of 20 leaves paging open; 19 or 0 rows close it.
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("20") << 20 << true;
        QTest::newRow("19") << 19 << false;
        QTest::newRow("0") << 0 << false;
    }
    void firstPageDecidesPaging() {
        QFETCH(int, count);
        QFETCH(bool, hasMore);
        testenv::TestEnv env;
        // Only the request at offset 0 gets rows; a later page would be empty.
        env.server().script("POST", kSearch, [count](const Request &r) {
            return Reply::json(offsetOf(r) == 0 ? page(0, count) : QJsonArray());
        });
        Shell shell;
        shell.startAndSettle();
        QCOMPARE(shell.state->histories().size(), count);
        // The offset equals the number of rows received.
        QCOMPARE(shell.state->historyOffset(), count);
        QCOMPARE(shell.state->hasMoreHistories(), hasMore);
        // The first page is also saved to the conversation cache for the user.
        QCOMPARE(ConversationCache::load(standin::demoAccount().userId).size(), count);
    }

    void furtherPages() {
        testenv::TestEnv env;
        int second = 0;  // what the page at offset 20 holds: 0 the same 20 again, else 5 new ones
        env.server().script("POST", kSearch, [&second](const Request &r) {
            if (offsetOf(r) == 0) return Reply::json(page(0, 20));
            return Reply::json(second == 0 ? page(0, 20) : page(20, 5));
        });
        Shell shell;
        shell.startAndSettle();
        HistoryListModel *rows = shell.state->history().model();
        // canFetchMore on the root index follows hasMoreHistories.
        QVERIFY(rows->canFetchMore());
        QVERIFY(!rows->canFetchMore(rows->index(0)));  // a row has no rows of its own
        QVERIFY(!shell.state->isLoadingHistories());
        QCOMPARE(env.server().requestsTo(kSearch).size(), 1);

        // A page of duplicates appends nothing; its size still decides the paging.
        rows->fetchMore();
        // fetchMore sets the loading flag at once, and canFetchMore stays false while loading, so
        // the second fetchMore sends nothing.
        QVERIFY(shell.state->isLoadingHistories());
        QVERIFY(!rows->canFetchMore());
        rows->fetchMore();  // one request at a time
        QTRY_VERIFY(!shell.state->isLoadingHistories());
        QCOMPARE(env.server().requestsTo(kSearch).size(), 2);
        // The second request asks from offset 20, the current historyOffset.
        QCOMPARE(offsetOf(env.server().requestsTo(kSearch).last()), 20);
        // t0..t19 again add no rows and the offset stays 20, but the page still held 20, so paging
        // stays open.
        QCOMPARE(shell.state->histories().size(), 20);
        QCOMPARE(shell.state->historyOffset(), 20);
        QVERIFY(shell.state->hasMoreHistories());
        QVERIFY(rows->canFetchMore());

        // From now on offset 20 answers t20..t24: 5 new rows, offset 25, and fewer than 20 closes
        // paging.
        second = 1;
        rows->fetchMore();
        QTRY_VERIFY(!shell.state->isLoadingHistories());
        QCOMPARE(shell.state->histories().size(), 25);
        QCOMPARE(shell.state->historyOffset(), 25);
        QVERIFY(!shell.state->hasMoreHistories());
        QVERIFY(!rows->canFetchMore());
        // With paging closed, fetchMore sends nothing: the count stays at 3.
        rows->fetchMore();
        QVERIFY(!shell.state->isLoadingHistories());
        QCOMPARE(env.server().requestsTo(kSearch).size(), 3);
    }

    void emptyResetKeepsRows() {
        testenv::TestEnv env;
        QList<HistItem> cached;
        // Seven placeholder rows, c0..c6, at 9:00..9:06 local time on 1 May 2025; c6 is newest and
        // sorts first.
        for (int i = 0; i < 7; ++i)
            cached << HistoryRows::placeholder(QStringLiteral("c%1").arg(i), QDateTime(QDate(2025, 5, 1), QTime(9, i)));
        ConversationCache::save(standin::demoAccount().userId, cached);
        env.server().script("POST", kSearch, Reply::json(QJsonArray()));
        Shell shell;
        shell.state->start();
        // The cached rows are shown synchronously by start, before the search answers.
        QCOMPARE(shell.state->histories().size(), 7);  // the cached rows at once
        QCOMPARE(shell.state->histories().first().threadId, QStringLiteral("c6"));
        QTRY_VERIFY(!shell.state->isLoadingHistories());
        QCOMPARE(shell.state->histories().size(), 7);
        // The empty answer keeps the cached rows and logs how many were kept.
        QVERIFY(hasLine(env, QStringLiteral("[WARN] [MainLayout] _loadHistories: API 返回空，保留缓存中的 7 条记录")));
        // An empty answer closes paging.
        QVERIFY(!shell.state->hasMoreHistories());
        // An empty answer is still an answer: the history is fresh.
        QVERIFY(!LocalCache::isStale(demoKey(QStringLiteral("cache_histories_"))));
    }

    // Only a search that really answered marks the history fresh.
    void failedSearchLeavesHistoryStale() {
        testenv::TestEnv env;
        // Only the first search fails; later ones get the server's default threads.
        env.server().script("POST", kSearch, Reply::error(502, QStringLiteral("bad gateway")), 1);
        Shell shell;
        shell.startAndSettle();
        QVERIFY(shell.state->histories().isEmpty());
        QVERIFY(!shell.state->hasMoreHistories());
        QVERIFY(LocalCache::isStale(demoKey(QStringLiteral("cache_histories_"))));
        QVERIFY(!QFile::exists(env.supportFile(demoKey(QStringLiteral("cache_histories_")) + QStringLiteral(".json"))));

        // The next switch to the history tab finds it stale and reloads silently.
        shell.state->nav(PageKey::history);
        QTRY_COMPARE(env.server().requestsTo(kSearch).size(), 2);
        // The reload gets the server's five default threads, stamps the key and writes its file.
        QTRY_COMPARE(shell.state->histories().size(), 5);
        QVERIFY(!shell.state->isLoadingHistories());
        QVERIFY(hasLine(env, QStringLiteral("history stale (>20m), silent reload")));
        QTRY_VERIFY(!LocalCache::isStale(demoKey(QStringLiteral("cache_histories_"))));
        QCOMPARE(LocalCache::loadObjects(demoKey(QStringLiteral("cache_histories_"))).size(), 5);
        // Leaving and coming back checks again, but the history is now fresh, so no third search
        // is sent.
        shell.state->nav(PageKey::scenario);
        shell.state->nav(PageKey::history);
        QVERIFY(testenv::drainPosted());  // the tab switch's check has run
        QCOMPARE(linesWith(env, QStringLiteral("history stale (>20m), silent reload")), 1);  // fresh now
        QCOMPARE(env.server().requestsTo(kSearch).size(), 2);
    }

    // Server ISO times and the local placeholder time compare as instants; pinned rows first.
    void sortOrder() {
        const QDateTime localNoon(QDate(2025, 6, 1), QTime(12, 0), Qt::LocalTime);
        // Builds a row with only its ids, time and pin flag.
        auto row = [](const QString &id, const QString &time, bool pinned = false) {
            HistItem r;
            r.id = r.threadId = id;
            r.time = time;
            r.pinned = pinned;
            return r;
        };
        // Local noon converted to UTC with milliseconds, then 456 appended as further sub-second
        // digits and a +00:00 offset; called at once with 0.
        const QString utcIso = [&](int secs) {
            return localNoon.addSecs(secs).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
                   QStringLiteral("456+00:00");
        }(0);
        // Expected: the pinned row first though oldest; noon plus 1 s local is after noon plus 456
        // µs, which is after noon minus 1 s; 08:00+08:00 and 00:00Z are the same instant and stay
        // in the order given; a row with no time goes last.
        QList<HistItem> rows{
            row(QStringLiteral("old-pinned"), QStringLiteral("2024-01-01T00:00:00Z"), true),
            row(QStringLiteral("server-noon"), utcIso),
            row(QStringLiteral("no-time"), QString()),
            row(QStringLiteral("placeholder-after"), HistoryRows::placeholderTime(localNoon.addSecs(1))),
            row(QStringLiteral("same-a"), QStringLiteral("2025-01-01T08:00:00+08:00")),
            row(QStringLiteral("same-b"), QStringLiteral("2025-01-01T00:00:00.000Z")),
            row(QStringLiteral("placeholder-before"), HistoryRows::placeholderTime(localNoon.addSecs(-1)))};
        HistoryRows::sort(rows);
        QStringList order;
        for (const HistItem &r : rows) order << r.threadId;
        QCOMPARE(order, (QStringList{"old-pinned", "placeholder-after", "server-noon", "placeholder-before", "same-a",
                                     "same-b", "no-time"}));
        // timeMicros keeps all six sub-second digits: 123456 µs.
        QVERIFY(HistoryRows::timeMicros(QStringLiteral("2025-06-01T10:00:00.123456+00:00")).value() % 1000000 ==
                123456);
        // A time that can't be parsed gives an empty optional.
        QVERIFY(!HistoryRows::timeMicros(QStringLiteral("yesterday")));
    }

    void pinAndRename() {
        testenv::TestEnv env;
        // Thread a carries an agent name, so its row is agent-direct; this is checked after the
        // pins change.
        QJsonArray threads{
            threadJson(QStringLiteral("a"), QStringLiteral("甲"), QStringLiteral("2025-06-03T10:00:00Z"), false,
                       QStringLiteral("Technical-Analysis-Trading-Agent")),
            threadJson(QStringLiteral("b"), QStringLiteral("乙"), QStringLiteral("2025-06-02T10:00:00Z")),
            threadJson(QStringLiteral("c"), QStringLiteral("丙"), QStringLiteral("2025-06-01T10:00:00Z"))};
        env.server().script("POST", kSearch, Reply::json(threads));
        // Any PATCH to a thread answers with that thread, titled x.
        env.server().script("PATCH", kThreads + QStringLiteral("/:id"), [](const Request &r) {
            return Reply::json(threadJson(r.params.value(QStringLiteral("id")), QStringLiteral("x"),
                                          QStringLiteral("2025-06-01T10:00:00Z")));
        });
        Shell shell;
        shell.startAndSettle();
        HomeShellState &st = *shell.state;
        const auto ids = [&] {
            QStringList out;
            for (const HistItem &r : st.histories()) out << r.threadId;
            return out;
        };
        QCOMPARE(ids(), (QStringList{"a", "b", "c"}));
        // Pinning reorders the rows at once, before the server answers.
        st.togglePin(QStringLiteral("c"), true);
        QCOMPARE(ids(), (QStringList{"c", "a", "b"}));
        // Told once the server took it.
        QVERIFY(ToastNotifier::instance().state().isEmpty());
        QTRY_COMPARE(ToastNotifier::instance().state().size(), 1);
        QCOMPARE(ToastNotifier::instance().state().last().message, QStringLiteral("已置顶"));
        // The unpin replaces the pin before it goes out, so a returns to its time-ordered place
        // after the pinned c.
        st.togglePin(QStringLiteral("a"), true);
        st.togglePin(QStringLiteral("a"), false);
        QCOMPARE(ids(), (QStringList{"c", "a", "b"}));
        // The pin that the unpin replaced before it went out is neither sent nor told.
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        QCOMPARE(ToastNotifier::instance().state().size(), 2);
        QCOMPARE(ToastNotifier::instance().state().last().message, QStringLiteral("已取消置顶"));
        // Only the unpin reached the server for a.
        QCOMPARE(env.server().requestsTo(kThreads + QStringLiteral("/a")).size(), 1);
        // Row a, now second, keeps its agent-direct flag and mode.
        QVERIFY(st.histories()[1].isAgentDirect);  // the pin kept the row's other fields
        QCOMPARE(st.histories()[1].mode, QStringLiteral("chat"));
        // With c unpinned, time order returns.
        st.togglePin(QStringLiteral("c"), false);
        QCOMPARE(ids(), (QStringList{"a", "b", "c"}));

        // Renaming changes the title in place, keeps the order and writes the conversation cache.
        st.renameHistory(QStringLiteral("c"), QStringLiteral("新标题"));
        QCOMPARE(ids(), (QStringList{"a", "b", "c"}));
        QCOMPARE(st.histories()[2].title, QStringLiteral("新标题"));
        QCOMPARE(ConversationCache::load(standin::demoAccount().userId)[2].title, QStringLiteral("新标题"));
        // A thread that is not among the rows still toasts and still sends the patch.
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        ToastNotifier::instance().resetForTests();
        // zz is not among the rows, yet the patch and the toast still happen.
        st.renameHistory(QStringLiteral("zz"), QStringLiteral("x"));
        QTRY_COMPARE(env.server().requestsTo(kThreads + QStringLiteral("/zz")).size(), 1);
        QTRY_COMPARE(ToastNotifier::instance().state().size(), 1);
        QCOMPARE(ToastNotifier::instance().state().last().message, QStringLiteral("已重命名"));
        // Thread c received three patches: pin, unpin and rename.
        QTRY_COMPARE(env.server().requestsTo(kThreads + QStringLiteral("/c")).size(), 3);
        const QJsonObject last = env.server().requestsTo(kThreads + QStringLiteral("/c")).last().json().toObject();
        // The rename patch sends only title and user_title in its metadata.
        QCOMPARE(last.value(QStringLiteral("metadata")).toObject(),
                 (QJsonObject{{QStringLiteral("title"), QStringLiteral("新标题")},
                              {QStringLiteral("user_title"), QStringLiteral("新标题")}}));
    }

    // A notice opens its conversation only when the server still has it; for a gone one the user
    // is told and stays where they were.
    void noticeOfGoneThread() {
        testenv::TestEnv env;
        Shell shell;
        shell.startAndSettle();
        HomeShellState &st = *shell.state;
        // The first two demo threads: one to read and one to open from a notice.
        const QString reading = standin::demoThreads().at(0).id, other = standin::demoThreads().at(1).id;
        st.selectFromSidebar(reading);
        QCOMPARE(st.activeThreadId(), std::optional<QString>(reading));
        st.toggleNotifPanel();
        // gone-thread is not scripted and is missing from the server's data, so its look-up fails.
        st.openThreadFromNotice(QStringLiteral("gone-thread"));
        // The notice panel closes at once, before the look-up answers.
        QVERIFY(!st.notifPanelShown());
        const auto goneToast = [] {
            const auto &toasts = ToastNotifier::instance().state();
            return std::any_of(toasts.begin(), toasts.end(), [](const ToastMessage &t) {
                return t.message == QStringLiteral("该对话已不存在") && t.type == ToastType::error;
            });
        };
        QTRY_VERIFY(goneToast());
        QCOMPARE(st.activeThreadId(), std::optional<QString>(reading));
        QCOMPARE(st.currentPage(), PageKey::chat);

        // From another page, a notice for a thread that exists switches to chat with that thread.
        st.nav(PageKey::watchlist);
        st.openThreadFromNotice(other);
        QTRY_COMPARE(st.activeThreadId(), std::optional<QString>(other));
        QCOMPARE(st.currentPage(), PageKey::chat);
    }

    // A notice's conversation comes with its own agent, not with the one of the chat shown before.
    void noticeThreadBringsItsAgent() {
        testenv::TestEnv env;
        env.server().script("GET", kThreads + QStringLiteral("/n1"),
                            Reply::json(threadJson(QStringLiteral("n1"), QStringLiteral("普通"),
                                                   QStringLiteral("2025-06-02T00:00:00Z"))));
        env.server().script("GET", kThreads + QStringLiteral("/n2"),
                            Reply::json(threadJson(QStringLiteral("n2"), QStringLiteral("技术面"),
                                                   QStringLiteral("2025-06-02T00:00:00Z"), false,
                                                   QStringLiteral("Technical-Analysis-Trading-Agent"))));
        Shell shell;
        HomeShellState &st = *shell.state;
        Agent agent;
        agent.name = QStringLiteral("Fundamental-Equity-Research-Agent");
        agent.displayName = QStringLiteral("基本面研究");
        // An agent is selected before each notice, to show that it is replaced.
        st.selectAgent(agent);
        st.openThreadFromNotice(QStringLiteral("n1"));
        QTRY_COMPARE(st.activeThreadId(), std::optional<QString>(QStringLiteral("n1")));
        // n1 has no agent_name, so the earlier agent is cleared.
        QVERIFY(!st.agentName() && !st.agentDisplayName());
        st.openThreadFromNotice(QStringLiteral("n2"));
        QTRY_COMPARE(st.activeThreadId(), std::optional<QString>(QStringLiteral("n2")));
        QCOMPARE(st.agentName(), std::optional<QString>(QStringLiteral("Technical-Analysis-Trading-Agent")));
    }

    // Failures before the server takes a patch: the attempts made and whether the last error is logged.
    void backgroundRetries_data() {
        // Rows: failures before success, attempts expected, and whether the give-up line is
        // logged; 5 failures stop at 3 attempts.
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("gaveUp");
        QTest::newRow("first try") << 0 << 1 << false;
        QTest::newRow("second try") << 1 << 2 << false;
        QTest::newRow("third try") << 2 << 3 << false;
        QTest::newRow("all fail") << 5 << 3 << true;
    }
    void backgroundRetries() {
        QFETCH(int, failures);
        QFETCH(int, attempts);
        QFETCH(bool, gaveUp);
        testenv::TestEnv env;
        const QString id = standin::demoThreads().first().id;
        const QString path = kThreads + QLatin1Char('/') + id;
        // The 503 is scripted for the first `failures` requests only; later ones succeed.
        if (failures > 0) env.server().script("PATCH", path, Reply::error(503, QStringLiteral("busy")), failures);
        // The timers are kept beyond the Shell's scope, so the retries can be driven after it is
        // destroyed.
        std::shared_ptr<FakeShellTimers> timers;
        {
            Shell shell;
            timers = shell.timers;
            shell.state->togglePin(id, true);
            // The shell goes at once; its background action goes on.
        }
        // Each failed attempt waits for its pause before the next one.
        for (int attempt = 1; attempt < attempts; ++attempt) {
            QTRY_COMPARE(timers->pauses.size(), 1);
            QCOMPARE(env.server().requestsTo(path).size(), attempt);
            timers->endPauses();
        }
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        QCOMPARE(env.server().requestsTo(path).size(), attempts);
        QVERIFY(timers->pauses.isEmpty());
        // Recorded delays: none for 1 attempt, the first delay for 2, both for 3.
        const QList<std::chrono::milliseconds> delays{BackgroundAction::kFirstRetryDelay,
                                                      BackgroundAction::kSecondRetryDelay};
        QCOMPARE(timers->delays, delays.mid(0, attempts - 1));
        // The give-up error is logged only when all three attempts fail.
        QCOMPARE(hasLine(env, QStringLiteral("[ERROR] [MainLayout] 置顶更新 threadId=%1 重试 3 次均失败").arg(id)),
                 gaveUp);
        // The first attempt's body carries only pinned true in its metadata.
        QCOMPARE(env.server().requestsTo(path).first().json().toObject().value(QStringLiteral("metadata")).toObject(),
                 (QJsonObject{{QStringLiteral("pinned"), true}}));
    }

    // A background action goes out as whoever is signed in by then: once the user who asked has
    // signed out and another signed in, no attempt is made, whether the switch came before the
    // first attempt or while it was answered with a failure.
    void userChangeStopsTheRetries_data() {
        // Each of rename, pin and delete is run once with the switch before the first attempt and
        // once during a failed one.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("beforeFirstAttempt");
        for (const char *action : {"rename", "pin", "delete"}) {
            QTest::addRow("%s, before the first attempt", action) << QString::fromLatin1(action) << true;
            QTest::addRow("%s, after a failed attempt", action) << QString::fromLatin1(action) << false;
        }
    }
    void userChangeStopsTheRetries() {
        QFETCH(QString, action);
        QFETCH(bool, beforeFirstAttempt);
        testenv::TestEnv env;
        const QString id = standin::demoThreads().first().id;
        const QString path = kThreads + QLatin1Char('/') + id;
        const QByteArray method = action == QLatin1String("delete") ? "DELETE" : "PATCH";
        // Every request signs in another user and then fails, so a retry would run as the new
        // user.
        env.server().script(method, path, [](const Request &) {
            fixture::signInAsOtherUser(QString());
            return Reply::error(503, QStringLiteral("busy"));
        });
        HomeShellDeps deps;
        // Delete asks for confirmation first; yes here.
        deps.confirmDelete = []() -> QCoro::Task<bool> { co_return true; };
        Shell shell(std::move(deps));
        HomeShellState &st = *shell.state;
        if (action == QLatin1String("rename")) {
            st.renameHistory(id, QStringLiteral("新标题"));
        } else if (action == QLatin1String("pin")) {
            st.togglePin(id, true);
        } else {
            // deleteHistory is awaited because it awaits the confirmation.
            testenv::run(st.deleteHistory(id));
        }
        // Switching now, before the first attempt, makes the action give up without sending
        // anything.
        if (beforeFirstAttempt) fixture::signInAsOtherUser(QString());
        // Waits until the action either ended or paused before a retry.
        QTRY_VERIFY(BackgroundAction::pending() == 0 || !shell.timers->pauses.isEmpty());
        // Releasing the pause lets the action check the user and give up.
        shell.timers->endPauses();
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        // No request when switched before the first attempt, one when switched during it.
        QCOMPARE(env.server().requestsTo(path).size(), beforeFirstAttempt ? 0 : 1);
        QVERIFY(shell.timers->pauses.isEmpty());
        // Exactly one give-up line, and no all-retries-failed line.
        QCOMPARE(linesWith(env, QStringLiteral("用户已变化，放弃重试")), 1);
        QVERIFY(!hasLine(env, QStringLiteral("重试 3 次均失败")));
    }

    void deleteConversation() {
        testenv::TestEnv env;
        env.server().script("POST", kSearch, Reply::json(page(0, 3)));
        bool answer = false;
        int asked = 0;
        HomeShellDeps deps;
        // Counts the asks and returns the answer as it is at the moment of asking, passed by value
        // into the inner coroutine.
        deps.confirmDelete = [&]() -> QCoro::Task<bool> {
            ++asked;
            return [](bool yes) -> QCoro::Task<bool> { co_return yes; }(answer);
        };
        env.server().script("DELETE", kThreads + QStringLiteral("/:id"),
                            Reply::raw(QByteArray(), "application/json", 204));
        Shell shell(std::move(deps));
        shell.startAndSettle();
        HomeShellState &st = *shell.state;
        // An agent's thread, opened from the history page: its agent comes back with it.
        env.server().script(
            "GET", kThreads + QStringLiteral("/t1"),
            Reply::json(threadJson(QStringLiteral("t1"), QStringLiteral("甲"), QStringLiteral("2025-06-03T10:00:00Z"),
                                   false, QStringLiteral("Technical-Analysis-Trading-Agent"))));
        // The thread is active at once; its agent is restored after the look-up answers.
        st.selectFromHistoryPage(QStringLiteral("t1"));
        QCOMPARE(st.activeThreadId(), QStringLiteral("t1"));
        QTRY_COMPARE(st.agentName(), std::optional<QString>(QStringLiteral("Technical-Analysis-Trading-Agent")));
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        QCOMPARE(env.server().requestsTo(kThreads + QStringLiteral("/t1")).size(), 1);
        // Clears the look-up's request, so the count below is the deletion's alone.
        env.server().clearRequests();  // the look-up; what follows counts the deletion's requests
        st.nav(PageKey::history);

        // Cancelled: nothing changes, nothing is sent.
        testenv::run(st.deleteHistory(QStringLiteral("t1")));
        QCOMPARE(asked, 1);
        QCOMPARE(st.histories().size(), 3);
        QCOMPARE(st.activeThreadId(), QStringLiteral("t1"));
        QVERIFY(st.agentName());

        answer = true;
        // With yes, the row, the active thread and the agent are cleared at once and the page
        // stays; the toast waits for the server.
        testenv::run(st.deleteHistory(QStringLiteral("t1")));
        QCOMPARE(st.histories().size(), 2);
        QVERIFY(!st.activeThreadId() && !st.agentName());
        QCOMPARE(st.currentPage(), PageKey::history);          // the tab stays
        QVERIFY(ToastNotifier::instance().state().isEmpty());  // told once the server took it
        QTRY_COMPARE(ToastNotifier::instance().state().size(), 1);
        QCOMPARE(ToastNotifier::instance().state().last().message, QStringLiteral("已删除"));
        QCOMPARE(ConversationCache::load(standin::demoAccount().userId).size(), 2);
        // Exactly one DELETE was sent for t1.
        QTRY_COMPARE(env.server().requestsTo(kThreads + QStringLiteral("/t1")).size(), 1);
        QCOMPARE(env.server().requestsTo(kThreads + QStringLiteral("/t1")).first().method, QByteArray("DELETE"));
    }

    // The dialog outlives the shell: a yes still deletes on the server.
    void deleteAfterShellGone() {
        testenv::TestEnv env;
        // The signal plays the dialog: the confirmation waits until it is emitted.
        auto dialog = std::make_shared<TaskEndSignal>();
        HomeShellDeps deps;
        // Capturing the shared pointer keeps the signal alive after the shell is gone.
        deps.confirmDelete = [dialog]() -> QCoro::Task<bool> {
            return [](std::shared_ptr<TaskEndSignal> d) -> QCoro::Task<bool> {
                co_await qCoro(d.get(), &TaskEndSignal::ended);
                co_return true;
            }(dialog);
        };
        env.server().script("DELETE", kThreads + QStringLiteral("/:id"),
                            Reply::raw(QByteArray(), "application/json", 204));
        auto shell = std::make_unique<Shell>(std::move(deps));
        // The task is not awaited; the shell is destroyed while the confirmation is still waiting.
        shell->state->deleteHistory(QStringLiteral("t7"));
        shell.reset();
        // The yes arrives after the shell is gone and still sends one DELETE.
        Q_EMIT dialog->ended();
        QTRY_COMPARE(env.server().requestsTo(kThreads + QStringLiteral("/t7")).size(), 1);
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        QCOMPARE(env.server().requestsTo(kThreads + QStringLiteral("/t7")).size(), 1);
    }

    void threadCreated() {
        testenv::TestEnv env;
        env.server().script("POST", kSearch, Reply::json(page(0, 2)));
        env.server().script("GET", kThreads + QStringLiteral("/n1"),
                            Reply::json(threadJson(QStringLiteral("n1"), QStringLiteral("宁德时代产业链"),
                                                   QStringLiteral("2025-06-02T00:00:00Z"))));
        // t0's look-up answers the first thread of page(0, 1).
        env.server().script("GET", kThreads + QStringLiteral("/t0"), Reply::json(page(0, 1).first().toObject()));
        // Fixes the clock at 08:00 local on 1 January 2030, so the placeholder time is known.
        Clock::setNowForTests([] { return QDateTime(QDate(2030, 1, 1), QTime(8, 0)).toMSecsSinceEpoch(); });
        Shell shell;
        shell.startAndSettle();
        HomeShellState &st = *shell.state;
        // A new thread gets a placeholder row at the top with the default title and the fixed
        // time, then its title from the look-up.
        st.onThreadCreated(QStringLiteral("n1"));
        QCOMPARE(st.activeThreadId(), QStringLiteral("n1"));
        QCOMPARE(st.histories().first().threadId, QStringLiteral("n1"));
        QCOMPARE(st.histories().first().title, QStringLiteral("新对话"));
        QCOMPARE(st.histories().first().time, QStringLiteral("2030-01-01 08:00:00.000"));
        QTRY_COMPARE(st.histories().first().title, QStringLiteral("宁德时代产业链"));
        QVERIFY(!st.histories().first().active);
        // Two loaded rows plus the new one.
        QCOMPARE(st.histories().size(), 3);
        // A row that a reload already added gets no second one.
        st.onThreadCreated(QStringLiteral("t0"));
        QCOMPARE(st.histories().size(), 3);
        QTRY_COMPARE(env.server().requestsTo(kThreads + QStringLiteral("/t0")).size(), 1);
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        QCOMPARE(st.histories().size(), 3);
    }

    void sidebarSelectRestoresAgent() {
        testenv::TestEnv env;
        env.server().script("GET", kThreads + QStringLiteral("/s1"),
                            Reply::json(threadJson(QStringLiteral("s1"), QStringLiteral("技术面"),
                                                   QStringLiteral("2025-06-02T00:00:00Z"), false,
                                                   QStringLiteral("  Technical-Analysis-Trading-Agent "))));
        // s2's look-up fails, so no agent can be restored for it.
        env.server().script("GET", kThreads + QStringLiteral("/s2"), Reply::error(500, QStringLiteral("down")));
        Shell shell;
        HomeShellState &st = *shell.state;
        st.selectFromSidebar(QStringLiteral("s1"));
        QCOMPARE(st.activeThreadId(), QStringLiteral("s1"));
        QTRY_COMPARE(st.agentName(), QStringLiteral("Technical-Analysis-Trading-Agent"));
        st.selectFromSidebar(QStringLiteral("s2"));
        // The agent is cleared at once when s2 is selected, before its look-up fails.
        QVERIFY(!st.agentName());
        QTRY_VERIFY(hasLine(env, QStringLiteral("[WARN] [MainLayout] 历史点进恢复智能体标识失败: ")));
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        // The failed look-up is not retried: one request and no delays.
        QCOMPARE(env.server().requestsTo(kThreads + QStringLiteral("/s2")).size(), 1);  // never retried
        QVERIFY(shell.timers->delays.isEmpty());
    }

    void cacheClearedReloads() {
        testenv::TestEnv env;
        Shell shell;
        shell.startAndSettle();
        HomeShellState &st = *shell.state;
        // Sets an unread count, so the clear event can be seen resetting it.
        st.handleNotifUnreadChanged(6);
        QVERIFY(!st.histories().isEmpty());
        // Clearing the cache empties the rows, resets unread to 0 and sends a second search.
        CacheEventBus::notifyCacheCleared();
        QTRY_COMPARE(env.server().requestsTo(kSearch).size(), 2);
        QCOMPARE(st.unreadCount(), 0);
        QTRY_VERIFY(!st.isLoadingHistories());
        // The reload brings back the server's five default threads.
        QCOMPARE(st.histories().size(), 5);
        QVERIFY(hasLine(env, QStringLiteral("收到缓存清除事件，清空历史对话列表并重新加载")));
    }

    void logout() {
        testenv::TestEnv env;
        // Seeds auto login, a per-user unread count, the credit rate, the recharge presets and a
        // session token, so the test can show what logout clears.
        SettingsStore::setBool(QStringLiteral("auto_login"), true);
        SettingsStore::setInt(demoKey(QStringLiteral("unread_count_")), 3);
        SettingsStore::setDouble(QStringLiteral("credit_rate"), 10);
        SettingsStore::setString(QStringLiteral("recharge_presets"), QStringLiteral("[50,100]"));
        testenv::run(DioClient::instance().setToken(QStringLiteral("session-token"), QStringLiteral("refresh")));
        int logins = 0;
        HomeShellDeps deps;
        deps.goToLogin = [&] { ++logins; };
        Shell shell(std::move(deps));
        // Logout calls goToLogin once and clears auto login, the seeded keys and the signed-in
        // user.
        shell.state->handleLogout();
        QCOMPARE(logins, 1);
        QVERIFY(!SettingsStore::getBool(QStringLiteral("auto_login"), true));
        for (const QString &key : {demoKey(QStringLiteral("unread_count_")), QStringLiteral("credit_rate"),
                                   QStringLiteral("recharge_presets")})
            QVERIFY2(!SettingsStore::all().contains(key), qPrintable(key));
        QVERIFY(!UserNotifier::instance().state());
        QVERIFY(!DioClient::instance().userId());
        // The token is checked with polling, unlike the checks above.
        QTRY_VERIFY(!DioClient::instance().token());
    }
};

MIREL_TEST_MAIN(TestHomeShellState)
#include "tst_home_shell_state.moc"
