// The scenario tab's state without widgets, driven step by step with a fake catalogue and manual
// timers over a real local cache: the cached list first, the fallback to the public list, empty
// answers, failures and time-outs, a page gone before the answer, the stale refresh and its
// guard, the cache-cleared event, the tab switch, and the credit gate before an agent is chosen.
#include "data/local/cache_event_bus.h"
#include "data/local/local_cache.h"
#include "data/network/api_error.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/toast.h"
#include "features/home/home_shell_state.h"
#include "features/scenario/scenario_state.h"
#include "scenario_fakes.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "utils/clock.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <stdexcept>

using namespace scfake;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(CreditChoice)

namespace {

const QString kKey = QStringLiteral("cache_agents_10001");

// A dialog answer that the test gives when it likes.
struct Gate {
    std::optional<CreditChoice> choice;
    std::coroutine_handle<> waiter;
    void answer(CreditChoice c) {
        choice = c;
        if (auto h = std::exchange(waiter, std::coroutine_handle<>())) h.resume();
    }
    // Awaited through a pointer: an awaiter may be copied on its way into the await.
    struct Awaiter {
        Gate *g;
        bool await_ready() const noexcept { return g->choice.has_value(); }
        void await_suspend(std::coroutine_handle<> h) noexcept { g->waiter = h; }
        CreditChoice await_resume() const noexcept { return *g->choice; }
    };
    Awaiter operator co_await() { return Awaiter{this}; }
};

CreditBalanceStatus statusOf(double available) {
    return CreditBalanceStatus::leveled(available, 0, available, 10, 1);
}

// The state with its fakes; the answers of the dialogs are set per test.
struct Rig {
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    CreditBalanceStatus status = statusOf(100);
    CreditChoice lowAnswer = CreditChoice::dismissed;
    std::shared_ptr<Gate> exhausted = std::make_shared<Gate>();
    QStringList lowTexts, exhaustedTexts;
    QList<Agent> selected;
    int refreshes = 0, accountCentres = 0;
    // (loading, agents) at every change.
    QList<QPair<bool, int>> seen;
    std::unique_ptr<ScenarioState> state;

    Rig() {
        ScenarioDeps deps;
        deps.backend = backend;
        deps.timers = timers;
        deps.creditStatus = [this] { return status; };
        deps.refreshCredits = [this] { ++refreshes; };
        deps.askLowCredit = [this](QString text) -> QCoro::Task<CreditChoice> {
            lowTexts << text;
            co_return lowAnswer;
        };
        deps.showCreditExhausted = [this](QString text) -> QCoro::Task<CreditChoice> {
            exhaustedTexts << text;
            const std::shared_ptr<Gate> gate = exhausted;
            co_return co_await *gate;
        };
        deps.openAccountCenter = [this] { ++accountCentres; };
        state = std::make_unique<ScenarioState>(std::move(deps));
        QObject::connect(state.get(), &ScenarioState::agentSelected, state.get(),
                         [this](const Agent &a) { selected << a; });
        QObject::connect(state.get(), &ScenarioState::changed, state.get(),
                         [this] { seen << qMakePair(state->isLoading(), int(state->agents().size())); });
    }
    QStringList shown() const { return names(state->agents()); }
};

QStringList cachedNames(const QString &key = kKey) {
    return names(LocalCache::loadList<Agent>(key, &Agent::fromJson));
}

bool logged(const testenv::TestEnv &env, const QString &part) {
    for (const QString &line : env.logLines()) {
        if (line.contains(part)) return true;
    }
    return false;
}

}  // namespace

class TestScenarioState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        ToastNotifier::instance().resetForTests();
        CurrentTabNotifier::instance().resetForTests();
        UserNotifier::instance().setUser(fixture::demoUser());
    }
    void cleanup() {
        UserNotifier::instance().clear();
        Clock::setNowForTests({});
    }

    // The cache shows at once in the fixed order; the answer replaces it and is saved in the order
    // received, with a fetch stamp.
    void cachedFirstThenServer() {
        testenv::TestEnv env(false);
        LocalCache::saveList<Agent>(kKey, agents({kTechnical, kSentiment}));
        Rig rig;
        QVERIFY(rig.state->isLoading());
        rig.state->start();
        QVERIFY(!rig.state->isLoading());
        QCOMPARE(rig.shown(), (QStringList{kSentiment, kTechnical}));
        QCOMPARE(rig.backend->waiting(QStringLiteral("list")), 1);
        QVERIFY(LocalCache::isStale(kKey));

        QVERIFY(rig.backend->resolve(QStringLiteral("list"), agents({kFundamental, kOrchestrator})));
        QCOMPARE(rig.shown(), (QStringList{kOrchestrator, kFundamental}));
        QCOMPARE(cachedNames(), (QStringList{kFundamental, kOrchestrator}));
        QVERIFY(!LocalCache::isStale(kKey));
        QCOMPARE(rig.backend->count(QStringLiteral("listPublic")), 0);
    }

    // With nothing cached the empty state shows from the cache read until the answer.
    void emptyCacheClearsLoadingAtOnce() {
        testenv::TestEnv env(false);
        Rig rig;
        rig.state->start();
        QCOMPARE(rig.seen, (QList<QPair<bool, int>>{{false, 0}}));
        QVERIFY(rig.backend->resolve(QStringLiteral("list"), agents({kTechnical})));
        QCOMPARE(rig.seen.last(), qMakePair(false, 1));
    }

    // An agent list without agents asks the public list and takes its answer, empty or not.
    void emptyListAsksPublicList_data() {
        QTest::addColumn<QStringList>("publicAnswer");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("public list answers")
            << QStringList{kTechnical, kOrchestrator} << QStringList{kOrchestrator, kTechnical};
        QTest::newRow("both empty: the empty state, and the cache emptied") << QStringList{} << QStringList{};
    }
    void emptyListAsksPublicList() {
        QFETCH(QStringList, publicAnswer);
        QFETCH(QStringList, shown);
        testenv::TestEnv env(false);
        LocalCache::saveList<Agent>(kKey, agents({kSentiment}));
        Rig rig;
        rig.state->start();
        QCOMPARE(rig.shown(), QStringList{kSentiment});
        QVERIFY(rig.backend->resolve(QStringLiteral("list"), {}));
        QCOMPARE(rig.backend->waiting(QStringLiteral("listPublic")), 1);
        QCOMPARE(rig.shown(), QStringList{kSentiment});
        QVERIFY(rig.backend->resolve(QStringLiteral("listPublic"), agents(publicAnswer)));
        QCOMPARE(rig.shown(), shown);
        QVERIFY(!rig.state->isLoading());
        QCOMPARE(cachedNames(), publicAnswer);
        QVERIFY(QFile::exists(env.supportFile(kKey + QStringLiteral(".json"))));
        QVERIFY(!LocalCache::isStale(kKey));
    }

    // A failed or timed-out catalogue keeps the list on screen and the cache, stamps nothing, and
    // never asks the public list.
    void failuresKeepCache_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("line");
        QTest::newRow("server error") << "error"
                                      << "loadAgents failed (silent, keep cache) | ";
        QTest::newRow("client time-out") << "client timeout"
                                         << "loadAgents timeout (10s), keep cached";
        QTest::newRow("page's 10 s limit") << "limit"
                                           << "loadAgents timeout (10s), keep cached";
    }
    void failuresKeepCache() {
        QFETCH(QString, how);
        QFETCH(QString, line);
        testenv::TestEnv env(false);
        LocalCache::saveList<Agent>(kKey, agents({kTechnical}));
        Rig rig;
        rig.state->start();
        QCOMPARE(rig.timers->pending(ScenarioState::kLoadLimit), 1);
        if (how == QLatin1String("error")) {
            QVERIFY(
                rig.backend->fail(QStringLiteral("list"), ApiError(ErrorKind::badResponse, QStringLiteral("boom"))));
        } else if (how == QLatin1String("client timeout")) {
            QVERIFY(
                rig.backend->fail(QStringLiteral("list"), ApiError(ErrorKind::receiveTimeout, QStringLiteral("slow"))));
        } else {
            QVERIFY(rig.timers->fire(ScenarioState::kLoadLimit));
        }
        QVERIFY(logged(env, QStringLiteral("[WARN] [ScenarioPage] ") + line));
        QCOMPARE(rig.shown(), QStringList{kTechnical});
        QCOMPARE(cachedNames(), QStringList{kTechnical});
        QVERIFY(LocalCache::isStale(kKey));
        QCOMPARE(rig.backend->count(QStringLiteral("listPublic")), 0);
        // An answer after the limit changes nothing.
        rig.backend->resolve(QStringLiteral("list"), agents({kFundamental}));
        QCOMPARE(rig.shown(), QStringList{kTechnical});
        QCOMPARE(cachedNames(), QStringList{kTechnical});
    }

    // The public list has its own 10 s limit.
    void publicListHasItsOwnLimit() {
        testenv::TestEnv env(false);
        Rig rig;
        rig.state->start();
        QVERIFY(rig.backend->resolve(QStringLiteral("list"), {}));
        QCOMPARE(rig.timers->pending(ScenarioState::kLoadLimit), 1);
        QVERIFY(rig.timers->fire(ScenarioState::kLoadLimit));
        QVERIFY(logged(env, QStringLiteral("loadAgents timeout (10s), keep cached")));
        QVERIFY(!QFile::exists(env.supportFile(kKey + QStringLiteral(".json"))));
    }

    // A page gone before the answer stores nothing.
    void pageGoneStoresNothing() {
        testenv::TestEnv env(false);
        Rig rig;
        rig.state->start();
        rig.state.reset();
        QVERIFY(rig.backend->resolve(QStringLiteral("list"), agents({kTechnical})));
        QVERIFY(!QFile::exists(env.supportFile(kKey + QStringLiteral(".json"))));
        QVERIFY(LocalCache::isStale(kKey));
    }

    // Signed out, the key is "cache_agents_default".
    void signedOutKey() {
        testenv::TestEnv env(false);
        UserNotifier::instance().clear();
        Rig rig;
        QCOMPARE(rig.state->cacheKey(), QStringLiteral("cache_agents_default"));
        rig.state->start();
        QVERIFY(rig.backend->resolve(QStringLiteral("list"), agents({kTechnical})));
        QCOMPARE(cachedNames(QStringLiteral("cache_agents_default")), QStringList{kTechnical});
    }

    // The stale refresh: nothing while fresh; a second and a third call while the first runs
    // return at once; the flag clears when the first ends.
    void refreshIfStaleGuard() {
        testenv::TestEnv env(false);
        Rig rig;
        qint64 now = 1'800'000'000'000;
        Clock::setNowForTests([&now] { return now; });
        LocalCache::setLastFetchTs(kKey);
        testenv::run(rig.state->refreshIfStale());
        QCOMPARE(rig.backend->calls.size(), 0);

        now += LocalCache::kStaleMs;
        bool firstDone = false;
        // A named closure: the coroutine keeps referring to its captures.
        const auto firstBody = [&]() -> QCoro::Task<> {
            co_await rig.state->refreshIfStale();
            firstDone = true;
        };
        auto first = firstBody();
        QVERIFY(rig.state->isRefreshing());
        QCOMPARE(rig.backend->waiting(QStringLiteral("list")), 1);
        testenv::run(rig.state->refreshIfStale());
        testenv::run(rig.state->refreshIfStale());
        QCOMPARE(rig.backend->calls.size(), 1);
        QVERIFY(rig.state->isRefreshing());
        QVERIFY(!firstDone);

        QVERIFY(rig.backend->resolve(QStringLiteral("list"), agents({kTechnical})));
        QVERIFY(firstDone);
        QVERIFY(!rig.state->isRefreshing());
        QCOMPARE(rig.shown(), QStringList{kTechnical});
        // Fresh again: no load.
        testenv::run(rig.state->refreshIfStale());
        QCOMPARE(rig.backend->calls.size(), 1);
    }

    // What the load raises reaches the caller, and the flag is cleared all the same.
    void refreshIfStalePassesErrorsOn() {
        testenv::TestEnv env(false);
        Rig rig;
        rig.backend->handlers.insert(QStringLiteral("list"), []() -> std::optional<QList<Agent>> { throw 42; });
        bool raised = false;
        try {
            testenv::run(rig.state->refreshIfStale());
        } catch (int) {
            raised = true;
        }
        QVERIFY(raised);
        QVERIFY(!rig.state->isRefreshing());
        rig.backend->handlers.clear();
        auto again = rig.state->refreshIfStale();
        QCOMPARE(rig.backend->waiting(QStringLiteral("list")), 1);
        rig.backend->resolve(QStringLiteral("list"), {});
        rig.backend->resolve(QStringLiteral("listPublic"), {});
    }

    // The cache-cleared event empties the list, shows loading, and loads again.
    void cacheClearedReloads() {
        testenv::TestEnv env(false);
        Rig rig;
        rig.state->start();
        rig.backend->resolve(QStringLiteral("list"), agents({kTechnical, kFundamental}));
        QCOMPARE(rig.shown().size(), 2);
        rig.seen.clear();
        LocalCache::clearUserCache(QStringLiteral("10001"));
        // The event comes on a later turn of the event loop.
        QTRY_VERIFY(logged(env, QStringLiteral("[INFO] [ScenarioPage] 收到缓存清除事件，清空智能体列表并重新加载")));
        QCOMPARE(rig.seen.first(), qMakePair(true, 0));
        QCOMPARE(rig.seen.last(), qMakePair(false, 0));
        QCOMPARE(rig.backend->waiting(QStringLiteral("list")), 1);
        rig.backend->resolve(QStringLiteral("list"), agents({kSentiment}));
        QCOMPARE(rig.shown(), QStringList{kSentiment});
    }

    // A change of the current tab into the scenario tab loads; staying on it or leaving does not.
    void tabSwitchLoads() {
        testenv::TestEnv env(false);
        Rig rig;
        CurrentTabNotifier &tabs = CurrentTabNotifier::instance();
        tabs.set(PageKey::scenario);
        QCOMPARE(rig.backend->count(QStringLiteral("list")), 1);
        tabs.set(PageKey::scenario);
        tabs.set(PageKey::tasks);
        QCOMPARE(rig.backend->count(QStringLiteral("list")), 1);
        tabs.set(PageKey::scenario);
        QCOMPARE(rig.backend->count(QStringLiteral("list")), 2);
        // Both answers land; the later one wins.
        rig.backend->resolve(QStringLiteral("list"), agents({kTechnical}));
        rig.backend->resolve(QStringLiteral("list"), agents({kFundamental}));
        QCOMPARE(rig.shown(), QStringList{kFundamental});
        QCOMPARE(cachedNames(), QStringList{kFundamental});
    }

    // The credit gate before the shell gets the agent.
    void creditGate_data() {
        QTest::addColumn<double>("available");
        QTest::addColumn<CreditChoice>("answer");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<int>("accountCentres");
        QTest::newRow("normal") << 100.0 << CreditChoice::dismissed << true << 0;
        QTest::newRow("warning, 继续") << 5.0 << CreditChoice::proceed << true << 0;
        QTest::newRow("warning, 取消") << 5.0 << CreditChoice::dismissed << false << 0;
        QTest::newRow("warning, 去充值 chooses nothing") << 5.0 << CreditChoice::recharge << false << 1;
    }
    void creditGate() {
        QFETCH(double, available);
        QFETCH(CreditChoice, answer);
        QFETCH(bool, chosen);
        QFETCH(int, accountCentres);
        testenv::TestEnv env(false);
        Rig rig;
        rig.status = statusOf(available);
        rig.lowAnswer = answer;
        const Agent picked = agent(kTechnical, QStringLiteral("技术分析与交易"));
        testenv::run(rig.state->startChat(picked));
        QCOMPARE(rig.lowTexts, available < 10 ? QStringList{"余额不足 10，建议充值"} : QStringList{});
        QCOMPARE(rig.selected, chosen ? QList<Agent>{picked} : QList<Agent>{});
        QCOMPARE(fixture::toasts(), chosen ? QStringList{"已选择 技术分析与交易"} : QStringList{});
        QCOMPARE(rig.accountCentres, accountCentres);
        if (chosen) QCOMPARE(ToastNotifier::instance().state().first().type, ToastType::success);
        // The credits are fetched on the next turn, only after a choice.
        QCOMPARE(rig.refreshes, 0);
        QCOMPARE(rig.timers->runPosted(), chosen ? 1 : 0);
        QCOMPARE(rig.refreshes, chosen ? 1 : 0);
    }

    // A warning without a message shows the fixed text.
    void warningWithoutMessage() {
        testenv::TestEnv env(false);
        Rig rig;
        rig.status = statusOf(5);
        rig.status.message.reset();
        testenv::run(rig.state->startChat(agent(kTechnical)));
        QCOMPARE(rig.lowTexts, QStringList{"您的积分余额较低，可能影响后续使用。\n建议充值后继续使用。"});
    }

    // "critical" shows its dialog without waiting for it and never chooses; "去充值" there opens
    // the account centre once the dialog answers.
    void criticalNeverChooses_data() {
        QTest::addColumn<bool>("withMessage");
        QTest::addColumn<CreditChoice>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("message, 我知道了") << true << CreditChoice::dismissed << "积分已耗尽，请充值后继续使用";
        QTest::newRow("no message, 去充值")
            << false << CreditChoice::recharge << "您的积分已耗尽，无法继续使用模型服务。\n请充值后重试。";
    }
    void criticalNeverChooses() {
        QFETCH(bool, withMessage);
        QFETCH(CreditChoice, answer);
        QFETCH(QString, text);
        testenv::TestEnv env(false);
        Rig rig;
        rig.status = statusOf(0);
        QCOMPARE(rig.status.status, QStringLiteral("critical"));
        if (!withMessage) rig.status.message.reset();
        bool done = false;
        const auto choosingBody = [&]() -> QCoro::Task<> {
            co_await rig.state->startChat(agent(kTechnical));
            done = true;
        };
        auto choosing = choosingBody();
        QVERIFY(done);  // not waited for
        QCOMPARE(rig.exhaustedTexts, QStringList{text});
        QCOMPARE(rig.accountCentres, 0);
        rig.exhausted->answer(answer);
        QCOMPARE(rig.accountCentres, answer == CreditChoice::recharge ? 1 : 0);
        QVERIFY(rig.selected.isEmpty());
        QVERIFY(fixture::toasts().isEmpty());
        QCOMPARE(rig.timers->runPosted(), 0);
        QVERIFY(rig.lowTexts.isEmpty());
    }
};

MIREL_TEST_MAIN(TestScenarioState)
#include "tst_scenario_state.moc"
