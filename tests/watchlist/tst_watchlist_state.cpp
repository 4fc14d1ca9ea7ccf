// The watchlist tab's state driven by hand: what starts a load, the stale guard, the cache rules,
// answers that must not land, pin with its retries, removal and the industry-name look-ups. Most
// cases use a fake backend and manual timers; pin and removal also go to the stand-in server.
#include "data/local/cache_event_bus.h"
#include "data/local/local_cache.h"
#include "data/local/stock_dict_manager.h"
#include "data/network/dio_client.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/toast.h"
#include "features/home/home_shell_state.h"
#include "features/watchlist/watchlist_state.h"
#include "standin/stock_state.h"
#include "test_main.h"
#include "utils/async.h"
#include "utils/clock.h"
#include "watchlist_fakes.h"

#include <QFile>
#include <QtTest>

using namespace std::chrono_literals;
using testenv::run;
using wlfake::row;

namespace {

const QString kKey = QStringLiteral("cache_watchlist_10001");

UserInfo user(const QString &id) {
    UserInfo u;
    u.userId = id;
    u.username = QStringLiteral("u") + id;
    return u;
}

QStringList codes(const QList<UserStockItem> &rows) {
    QStringList out;
    for (const UserStockItem &r : rows) out << r.stockCode;
    return out;
}

QStringList cachedCodes(const QString &key = kKey) {
    return codes(LocalCache::loadList<UserStockItem>(key, &UserStockItem::fromJson));
}

QCoro::Task<bool> answer(bool yes) {
    co_return yes;
}

// The removal dialog answered only when the test fires kConfirmWait.
constexpr std::chrono::milliseconds kConfirmWait{7000};
QCoro::Task<bool> answerLater(std::shared_ptr<wlfake::ManualTimers> timers, bool yes) {
    co_await TimerWait(*timers, kConfirmWait);
    co_return yes;
}

QStringList toasts() {
    QStringList out;
    for (const ToastMessage &t : ToastNotifier::instance().state()) out << t.message;
    return out;
}

int linesWith(const testenv::TestEnv &env, const QString &text) {
    return int(env.logLines().filter(text).size());
}

// A state on the fake backend and manual timers, with its own dictionary manager.
struct Fixture {
    testenv::TestEnv env;
    std::shared_ptr<wlfake::FakeBackend> backend = std::make_shared<wlfake::FakeBackend>();
    std::shared_ptr<wlfake::ManualTimers> timers = std::make_shared<wlfake::ManualTimers>();
    StockDictManager dict{DioClient::instance()};
    QStringList asked;  // removals the page asked about
    bool confirm = true;
    bool confirmLater = false;
    std::unique_ptr<WatchlistState> state;

    // The environment resets the client's user id; the user signs in after it.
    explicit Fixture(bool withServer = false) : env(withServer) {
        UserNotifier::instance().setUser(user(QStringLiteral("10001")));
    }
    WatchlistState &make(bool fake = true) {
        // A fresh dictionary of its own unless the test wrote one, so nothing refreshes it.
        if (!QFile::exists(env.supportFile(StockDictManager::kDictFile)))
            wlfake::writeFreshDictionary(env, {wlfake::entry("600519", "贵州茅台", "GZMT", "白酒"),
                                               wlfake::entry("300750", "宁德时代", "NDSD", "电池")});
        WatchlistDeps deps;
        if (fake) {
            deps.backend = backend;
            deps.timers = timers;
        }
        deps.dictionary = &dict;
        deps.confirmRemove = [this](QString code, QString name) {
            asked << name + QLatin1Char('/') + code;
            return confirmLater ? answerLater(timers, confirm) : answer(confirm);
        };
        state = std::make_unique<WatchlistState>(std::move(deps));
        return *state;
    }
    int lists() const { return backend->count(QStringLiteral("list")); }
    bool answerList(const QList<UserStockItem> &rows) { return backend->resolve(QStringLiteral("list"), rows); }
};

const QList<UserStockItem> kServerRows{row(3, "600519", "贵州茅台", "GZMT", 1), row(2, "300750", "宁德时代", "NDSD"),
                                       row(1, "600036", "招商银行", "ZSYH")};

}  // namespace

class TestWatchlistState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        ToastNotifier::instance().resetForTests();
        CurrentTabNotifier::instance().resetForTests();
    }
    void cleanup() { UserNotifier::instance().clear(); }

    // Each trigger runs one load: the first frame, a tab switch to the tab, the cache-cleared
    // event, a change of user, a stale refreshIfStale, and 600 ms after an add.
    void loadTriggers() {
        Fixture f;
        WatchlistState &st = f.make();
        QCOMPARE(f.lists(), 0);
        st.start();
        QCOMPARE(f.lists(), 1);
        QVERIFY(f.answerList(kServerRows));
        QCOMPARE(codes(st.filtered()), (QStringList{"600519", "300750", "600036"}));
        QCOMPARE(cachedCodes(), codes(kServerRows));
        QVERIFY(!LocalCache::isStale(kKey));

        // Only a switch to this tab from another one.
        CurrentTabNotifier::instance().set(PageKey::watchlist);
        QCOMPARE(f.lists(), 2);
        CurrentTabNotifier::instance().set(PageKey::watchlist);
        CurrentTabNotifier::instance().set(PageKey::tasks);
        QCOMPARE(f.lists(), 2);
        CurrentTabNotifier::instance().set(PageKey::watchlist);
        QCOMPARE(f.lists(), 3);
        while (f.answerList(kServerRows)) {
        }

        // The cache clear empties the list and shows the spinner before it loads.
        bool emptied = false;
        connect(&st, &WatchlistState::changed, this,
                [&] { emptied = emptied || (st.isLoading() && st.stocks().isEmpty()); });
        CacheEventBus::notifyCacheCleared();
        QTRY_COMPARE(f.lists(), 4);
        QVERIFY(emptied);
        QVERIFY(f.answerList(kServerRows));
        QVERIFY(linesWith(f.env, QStringLiteral("收到缓存清除事件，清空列表并重新加载")) == 1);

        // Another user: one load, from the new user's key; the same user again changes nothing.
        UserNotifier::instance().setUser(user(QStringLiteral("10002")));
        QTRY_COMPARE(f.lists(), 5);
        QVERIFY(linesWith(f.env, QStringLiteral("检测到 userId 变化（10001 → 10002），自动重新加载自选列表")) == 1);
        QVERIFY(f.answerList({row(9, "000001", "平安银行")}));
        QCOMPARE(cachedCodes(QStringLiteral("cache_watchlist_10002")), QStringList{"000001"});
        UserNotifier::instance().setUser(user(QStringLiteral("10002")));
        QCoreApplication::processEvents();
        QCOMPARE(f.lists(), 5);

        // refreshIfStale: quiet while fresh, a load once the key is 20 minutes old.
        run(st.refreshIfStale());
        QCOMPARE(f.lists(), 5);
        const qint64 later = Clock::nowMs() + LocalCache::kStaleMs;
        Clock::setNowForTests([later] { return later; });
        f.backend->handlers.insert(QStringLiteral("list"), [](const wlfake::Call &) {
            return std::any(QList<UserStockItem>{row(9, "000001", "平安银行")});
        });
        run(st.refreshIfStale());
        QCOMPARE(f.lists(), 6);

        // A successful add reloads 600 ms later (and only then).
        f.backend->handlers.insert(QStringLiteral("add"), [](const wlfake::Call &) { return std::any(true); });
        QCOMPARE(run(st.addStock(wlfake::entry("600519", "贵州茅台", "GZMT"))), WatchlistState::AddOutcome::added);
        QCOMPARE(f.lists(), 6);
        QCOMPARE(f.timers->pending(WatchlistState::kReloadAfterAdd), 1);
        QVERIFY(f.timers->fire(WatchlistState::kReloadAfterAdd));
        QCOMPARE(f.lists(), 7);
    }

    // A second and a third refreshIfStale while the first still loads return at once; only the
    // call that set the guard clears it.
    void refreshIfStaleIsGuarded() {
        Fixture f;
        WatchlistState &st = f.make();
        QVERIFY(LocalCache::isStale(kKey));
        bool firstDone = false;
        auto first = [](WatchlistState *s, bool *done) -> QCoro::Task<> {
            co_await s->refreshIfStale();
            *done = true;
        }(&st, &firstDone);
        QCOMPARE(f.lists(), 1);
        QVERIFY(st.isRefreshing());
        run(st.refreshIfStale());
        run(st.refreshIfStale());
        QCOMPARE(f.lists(), 1);
        QVERIFY(st.isRefreshing());
        QVERIFY(!firstDone);
        QVERIFY(f.answerList(kServerRows));
        QVERIFY(firstDone);
        QVERIFY(!st.isRefreshing());
        // Fresh now: nothing to do.
        run(st.refreshIfStale());
        QCOMPARE(f.lists(), 1);
    }

    // An empty answer never replaces a cached list, yet renews the stamp so the next 20 minutes
    // stay quiet; with nothing cached, the empty state shows and an empty list is written.
    void emptyAnswer() {
        {
            Fixture f;
            LocalCache::saveList<UserStockItem>(kKey, {row(2, "300750", "宁德时代"), row(1, "600036", "招商银行")});
            WatchlistState &st = f.make();
            st.start();
            // The cached list shows before the server answers.
            QVERIFY(!st.isLoading());
            QCOMPARE(codes(st.filtered()), (QStringList{"300750", "600036"}));
            QVERIFY(f.answerList({}));
            QCOMPARE(codes(st.filtered()), (QStringList{"300750", "600036"}));
            QCOMPARE(cachedCodes(), (QStringList{"300750", "600036"}));
            QVERIFY(!LocalCache::isStale(kKey));
            run(st.refreshIfStale());
            QCOMPARE(f.lists(), 1);
        }
        {
            Fixture f;
            WatchlistState &st = f.make();
            QVERIFY(st.isLoading());
            QCOMPARE(st.body(), WatchlistState::Body::loading);
            st.start();
            QVERIFY(f.answerList({}));
            QCOMPARE(st.body(), WatchlistState::Body::empty);
            QVERIFY(QFile::exists(f.env.supportFile(kKey + QStringLiteral(".json"))));
            QCOMPARE(cachedCodes(), QStringList());
            st.setSearchQuery(QStringLiteral("zz"));
            QCOMPARE(st.body(), WatchlistState::Body::noResult);
        }
    }

    // The page holds stocks but their cache file is gone: the list empties before the answer.
    void cacheGoneUnderneath() {
        Fixture f;
        WatchlistState &st = f.make();
        st.start();
        QVERIFY(f.answerList(kServerRows));
        LocalCache::clear(kKey);
        CurrentTabNotifier::instance().set(PageKey::watchlist);
        QVERIFY(st.stocks().isEmpty());
        QVERIFY(linesWith(f.env, QStringLiteral("防御性检测：内存有 3 条数据但缓存文件为空，清空并重新加载")) == 1);
        QVERIFY(f.answerList(kServerRows));
        QCOMPARE(st.stocks().size(), 3);
    }

    // Only the newest load's answer lands, and only for the user it was started for.
    void lateAnswersAreDropped() {
        Fixture f;
        WatchlistState &st = f.make();
        st.start();
        CurrentTabNotifier::instance().set(PageKey::watchlist);
        QCOMPARE(f.lists(), 2);
        QVERIFY(f.backend->resolve(QStringLiteral("list"), QList<UserStockItem>{row(5, "000001", "平安银行")}, 1));
        QCOMPARE(codes(st.stocks()), QStringList{"000001"});
        QVERIFY(f.backend->resolve(QStringLiteral("list"), kServerRows, 0));
        QCOMPARE(codes(st.stocks()), QStringList{"000001"});
        QCOMPARE(cachedCodes(), QStringList{"000001"});

        // An answer for the previous user, arriving before the new user's load starts.
        CurrentTabNotifier::instance().set(PageKey::chat);
        CurrentTabNotifier::instance().set(PageKey::watchlist);
        QCOMPARE(f.lists(), 3);
        UserNotifier::instance().setUser(user(QStringLiteral("10002")));
        QVERIFY(f.answerList(kServerRows));
        QCOMPARE(codes(st.stocks()), QStringList{"000001"});
        QCOMPARE(cachedCodes(QStringLiteral("cache_watchlist_10002")), QStringList());
        QCOMPARE(cachedCodes(), QStringList{"000001"});
        QTRY_COMPARE(f.lists(), 4);
        QVERIFY(linesWith(f.env, QStringLiteral("_loadStocks: 丢弃过期应答")) == 2);
    }

    // A time-out or a failure keeps what is shown and cached; a late answer after the time-out
    // changes nothing.
    void failedLoads() {
        Fixture f;
        LocalCache::saveList<UserStockItem>(kKey, {row(2, "300750", "宁德时代")});
        WatchlistState &st = f.make();
        st.start();
        QVERIFY(f.timers->fire(WatchlistState::kLoadLimit));
        QVERIFY(linesWith(f.env, QStringLiteral(
                                     "[WARN] [WatchlistPage] _loadStocks: 自选股接口超时（10s），保留缓存数据")) == 1);
        QVERIFY(!st.isLoading());
        QVERIFY(f.answerList(kServerRows));
        QCOMPARE(codes(st.stocks()), QStringList{"300750"});
        QCOMPARE(cachedCodes(), QStringList{"300750"});

        CurrentTabNotifier::instance().set(PageKey::watchlist);
        QVERIFY(f.backend->fail(QStringLiteral("list"), std::runtime_error("offline")));
        QVERIFY(linesWith(f.env, QStringLiteral("_loadStocks: 加载自选股失败（静默，保留缓存）| offline")) == 1);
        QCOMPARE(codes(st.stocks()), QStringList{"300750"});
        QVERIFY(LocalCache::isStale(kKey));
    }

    // Against the stand-in: pinning B while A is pinned changes both cards at once and sends one
    // request with B's code; unpinning sends none.
    void pinAndUnpin() {
        Fixture f(true);
        WatchlistState &st = f.make(false);
        st.start();
        QTRY_COMPARE(st.stocks().size(), 5);
        QCOMPARE(st.filtered().first().stockCode, QStringLiteral("600519"));
        f.env.server().clearRequests();

        st.togglePin(QStringLiteral("300750"), true);
        QCOMPARE(st.filtered().first().stockCode, QStringLiteral("300750"));
        QCOMPARE(st.filtered().first().pinned, 1);
        int pinnedCount = 0;
        for (const UserStockItem &s : st.stocks()) pinnedCount += s.pinned == 1;
        QCOMPARE(pinnedCount, 1);
        QCOMPARE(toasts(), QStringList{"已置顶"});
        QCOMPARE(LocalCache::loadList<UserStockItem>(kKey, &UserStockItem::fromJson), st.stocks());
        QTRY_COMPARE(f.env.server().requestsTo(QStringLiteral("/api/user-stock/pin")).size(), 1);
        const standin::Request pin = f.env.server().requestsTo(QStringLiteral("/api/user-stock/pin")).first();
        QCOMPARE(pin.query.toString(), QStringLiteral("stockCode=300750"));
        for (const QJsonObject &r : f.env.server().state<standin::StockState>().rowsOf(QStringLiteral("10001"))) {
            QCOMPARE(r.value(QStringLiteral("pinned")).toInt(),
                     r.value(QStringLiteral("stockCode")).toString() == QStringLiteral("300750") ? 1 : 0);
        }

        st.togglePin(QStringLiteral("300750"), false);
        QCOMPARE(st.filtered().first().pinned, 0);
        QCOMPARE(toasts(), (QStringList{"已置顶", "已取消置顶"}));
        QTRY_COMPARE(f.env.server().requestsTo(QStringLiteral("/api/user-stock/pin")).size(), 2);
        QVERIFY(f.env.server().requestsTo(QStringLiteral("/api/user-stock/pin")).last().query.isEmpty());

        // A code the list does not hold does nothing.
        st.togglePin(QStringLiteral("999999"), true);
        QCOMPARE(toasts().size(), 2);
    }

    // A pin the server keeps refusing: three tries 1 s then 2 s apart, then one error line; the
    // card keeps the state the user chose.
    void pinRetries_data() {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("tries");
        QTest::addColumn<int>("errorLines");
        QTest::newRow("three refusals") << QList<bool>{false, false, false} << 3 << 1;
        QTest::newRow("accepted on the second try") << QList<bool>{false, true} << 2 << 0;
        QTest::newRow("accepted at once") << QList<bool>{true} << 1 << 0;
    }
    void pinRetries() {
        QFETCH(QList<bool>, answers);
        QFETCH(int, tries);
        QFETCH(int, errorLines);
        Fixture f;
        WatchlistState &st = f.make();
        st.start();
        QVERIFY(f.answerList(kServerRows));
        auto left = std::make_shared<QList<bool>>(answers);
        f.backend->handlers.insert(QStringLiteral("pin"),
                                   [left](const wlfake::Call &) { return std::any(left->takeFirst()); });
        st.togglePin(QStringLiteral("600036"), true);
        QCOMPARE(f.backend->count(QStringLiteral("pin")), 1);
        if (tries >= 2) QVERIFY(f.timers->fire(WatchlistState::kFirstRetryDelay));
        if (tries >= 3) QVERIFY(f.timers->fire(WatchlistState::kSecondRetryDelay));
        QCOMPARE(f.backend->count(QStringLiteral("pin")), tries);
        QCOMPARE(
            f.timers->pending(WatchlistState::kFirstRetryDelay) + f.timers->pending(WatchlistState::kSecondRetryDelay),
            0);
        for (const wlfake::Call &c : f.backend->callsTo(QStringLiteral("pin")))
            QCOMPARE(c.arg, QStringLiteral("600036"));
        QCOMPARE(
            linesWith(f.env,
                      QStringLiteral("[ERROR] [WatchlistPage] 置顶更新 stockCode=600036, pinned=true 重试 3 次均失败")),
            errorLines);
        QCOMPARE(st.filtered().first().stockCode, QStringLiteral("600036"));
    }

    // A pin refused at its first try, and another pin or an unpin in its retry pause: the server
    // keeps one pinned stock, so once the newer request went out the retry is not made and cannot
    // undo the user's last choice.
    void pinRetryAfterANewerPin_data() {
        QTest::addColumn<QString>("second");  // the stock pinned next; "" unpins the first
        QTest::newRow("another stock pinned") << "600519";
        QTest::newRow("unpinned") << "";
    }
    void pinRetryAfterANewerPin() {
        QFETCH(QString, second);
        Fixture f;
        WatchlistState &st = f.make();
        st.start();
        QVERIFY(f.answerList(kServerRows));
        // Refused once, then accepted.
        auto refused = std::make_shared<bool>(false);
        f.backend->handlers.insert(QStringLiteral("pin"),
                                   [refused](const wlfake::Call &) { return std::any(std::exchange(*refused, true)); });
        st.togglePin(QStringLiteral("600036"), true);
        QCOMPARE(f.timers->pending(WatchlistState::kFirstRetryDelay), 1);
        if (second.isEmpty())
            st.togglePin(QStringLiteral("600036"), false);
        else
            st.togglePin(second, true);
        QVERIFY(f.timers->fire(WatchlistState::kFirstRetryDelay));
        QVERIFY(testenv::drainPosted());
        QStringList sent;
        for (const wlfake::Call &c : f.backend->callsTo(QStringLiteral("pin"))) sent << c.arg;
        QCOMPARE(sent, (QStringList{QStringLiteral("600036"), second}));
        QCOMPARE(f.timers->pending(WatchlistState::kSecondRetryDelay), 0);
        QCOMPARE(linesWith(f.env, QStringLiteral("置顶更新 stockCode=600036, pinned=true 已有更新的操作，放弃重试")),
                 1);
        QCOMPARE(st.filtered().first().stockCode, second.isEmpty() ? QStringLiteral("600519") : second);
    }

    // A pin refused at its first try, and its stock removed in the retry pause (or the pin still
    // on its way when the removal lands): the stock has gone, so no retry goes out for it; a pin of
    // another stock is not touched by the removal.
    void removalEndsThePinOfItsStock_data() {
        QTest::addColumn<QString>("pinned");
        QTest::addColumn<bool>("onItsWay");  // the first try unanswered when the removal lands
        QTest::addColumn<int>("tries");
        QTest::newRow("the removed stock, in its retry pause") << "600036" << false << 1;
        QTest::newRow("the removed stock, on its way") << "600036" << true << 1;
        QTest::newRow("another stock, in its retry pause") << "300750" << false << 2;
    }
    void removalEndsThePinOfItsStock() {
        QFETCH(QString, pinned);
        QFETCH(bool, onItsWay);
        QFETCH(int, tries);
        Fixture f;
        WatchlistState &st = f.make();
        st.start();
        QVERIFY(f.answerList(kServerRows));
        if (!onItsWay)
            f.backend->handlers.insert(QStringLiteral("pin"), [](const wlfake::Call &) { return std::any(false); });
        f.backend->handlers.insert(QStringLiteral("remove"), [](const wlfake::Call &) { return std::any(true); });
        st.togglePin(pinned, true);
        QCOMPARE(f.backend->count(QStringLiteral("pin")), 1);
        run(st.confirmAndRemove(QStringLiteral("600036"), QStringLiteral("招商银行")));
        QVERIFY(!st.isAdded(QStringLiteral("600036")));
        if (onItsWay) QVERIFY(f.backend->resolve(QStringLiteral("pin"), false));
        QVERIFY(testenv::drainPosted());
        if (f.timers->pending(WatchlistState::kFirstRetryDelay) > 0)
            QVERIFY(f.timers->fire(WatchlistState::kFirstRetryDelay));
        QVERIFY(testenv::drainPosted());
        QCOMPARE(f.backend->count(QStringLiteral("pin")), tries);
    }

    // A pin while the one before is still on its way goes out only once that one has ended, so
    // the server ends with the user's last choice.
    void pinWaitsForTheOneOnItsWay_data() {
        QTest::addColumn<QString>("second");  // the stock pinned next; "" unpins the first
        QTest::newRow("another stock pinned") << "600519";
        QTest::newRow("unpinned") << "";
    }
    void pinWaitsForTheOneOnItsWay() {
        QFETCH(QString, second);
        Fixture f;
        WatchlistState &st = f.make();
        st.start();
        QVERIFY(f.answerList(kServerRows));
        st.togglePin(QStringLiteral("600036"), true);
        QCOMPARE(f.backend->count(QStringLiteral("pin")), 1);
        if (second.isEmpty())
            st.togglePin(QStringLiteral("600036"), false);
        else
            st.togglePin(second, true);
        QVERIFY(testenv::drainPosted());
        QCOMPARE(f.backend->count(QStringLiteral("pin")), 1);
        QVERIFY(f.backend->resolve(QStringLiteral("pin"), true));
        QTRY_COMPARE(f.backend->waiting(QStringLiteral("pin")), 1);
        QVERIFY(f.backend->resolve(QStringLiteral("pin"), true));
        QStringList sent;
        for (const wlfake::Call &c : f.backend->callsTo(QStringLiteral("pin"))) sent << c.arg;
        QCOMPARE(sent, (QStringList{QStringLiteral("600036"), second}));
    }

    // A list read while a pin is on its way, on coming back to the tab: the card keeps the
    // user's choice until the pin has ended; the list read after it shows the server's.
    void listDuringAPin_data() {
        QTest::addColumn<bool>("landed");
        QTest::newRow("the pin lands") << true;
        QTest::newRow("the pin fails every try") << false;
    }
    void listDuringAPin() {
        QFETCH(bool, landed);
        Fixture f;
        WatchlistState &st = f.make();
        st.start();
        QVERIFY(f.answerList(kServerRows));
        QCOMPARE(st.filtered().first().stockCode, QStringLiteral("600519"));
        st.togglePin(QStringLiteral("300750"), true);
        // 我的自选 left and shown again: the list is read anew, before the server took the pin.
        CurrentTabNotifier::instance().set(PageKey::tasks);
        CurrentTabNotifier::instance().set(PageKey::watchlist);
        QTRY_COMPARE(f.lists(), 2);
        QVERIFY(f.answerList(kServerRows));
        QCOMPARE(st.filtered().first().stockCode, QStringLiteral("300750"));
        QCOMPARE(st.filtered().first().pinned, 1);
        for (const UserStockItem &r : LocalCache::loadList<UserStockItem>(kKey, &UserStockItem::fromJson))
            QCOMPARE(r.pinned, r.stockCode == QLatin1String("300750") ? 1 : 0);
        if (landed) {
            QVERIFY(f.backend->resolve(QStringLiteral("pin"), true));
        } else {
            for (const auto pause : {WatchlistState::kFirstRetryDelay, WatchlistState::kSecondRetryDelay}) {
                QVERIFY(f.backend->resolve(QStringLiteral("pin"), false));
                QTRY_COMPARE(f.timers->pending(pause), 1);
                QVERIFY(f.timers->fire(pause));
                QTRY_COMPARE(f.backend->waiting(QStringLiteral("pin")), 1);
            }
            QVERIFY(f.backend->resolve(QStringLiteral("pin"), false));
        }
        QVERIFY(testenv::drainPosted());
        QCOMPARE(st.filtered().first().stockCode, QStringLiteral("300750"));
        // What the server holds from then on is what the next list shows.
        QList<UserStockItem> after = kServerRows;
        if (landed) after = WatchlistRules::applyPin(after, QStringLiteral("300750"), true);
        detach(st.loadStocks());
        QTRY_COMPARE(f.lists(), 3);
        QVERIFY(f.answerList(after));
        QCOMPARE(st.filtered().first().stockCode, landed ? QStringLiteral("300750") : QStringLiteral("600519"));
    }

    // A pin retry, a removal and an add still under way when the user changes are dropped: nothing
    // more goes out for them and nothing lands in the new user's list or cache.
    void userChangeDropsWhatIsLeft_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("pin retry") << "pin";
        QTest::newRow("unpin retry") << "unpin";
        QTest::newRow("removal confirmed after the change") << "confirm";
        QTest::newRow("removal answered after the change") << "remove";
        QTest::newRow("add answered after the change") << "add";
    }
    void userChangeDropsWhatIsLeft() {
        QFETCH(QString, what);
        Fixture f;
        f.confirmLater = what == QLatin1String("confirm");
        WatchlistState &st = f.make();
        st.start();
        QVERIFY(f.answerList(kServerRows));
        ToastNotifier::instance().resetForTests();
        f.backend->handlers.insert(QStringLiteral("pin"), [](const wlfake::Call &) { return std::any(false); });
        f.backend->handlers.insert(QStringLiteral("remove"), [](const wlfake::Call &) { return std::any(true); });
        std::optional<WatchlistState::AddOutcome> added;
        if (what == QLatin1String("pin") || what == QLatin1String("unpin")) {
            st.togglePin(what == QLatin1String("pin") ? QStringLiteral("600036") : QStringLiteral("600519"),
                         what == QLatin1String("pin"));
            QCOMPARE(f.backend->count(QStringLiteral("pin")), 1);
            ToastNotifier::instance().resetForTests();
        } else if (what == QLatin1String("add")) {
            auto adding = [](WatchlistState &s, std::optional<WatchlistState::AddOutcome> *out) -> QCoro::Task<> {
                *out = co_await s.addStock(wlfake::entry("000001", "平安银行", "PAYH"));
            };
            detach(adding(st, &added));
        } else {
            if (what == QLatin1String("remove")) f.backend->handlers.remove(QStringLiteral("remove"));
            detach(st.confirmAndRemove(QStringLiteral("300750"), QStringLiteral("宁德时代")));
        }
        UserNotifier::instance().setUser(user(QStringLiteral("10002")));
        if (what == QLatin1String("pin") || what == QLatin1String("unpin")) {
            QVERIFY(f.timers->fire(WatchlistState::kFirstRetryDelay));
            QCOMPARE(f.backend->count(QStringLiteral("pin")), 1);
            QVERIFY(!f.timers->fire(WatchlistState::kSecondRetryDelay));
        } else if (what == QLatin1String("confirm")) {
            QVERIFY(f.timers->fire(kConfirmWait));
            QCOMPARE(f.backend->count(QStringLiteral("remove")), 0);
        } else if (what == QLatin1String("remove")) {
            QVERIFY(f.backend->resolve(QStringLiteral("remove"), true));
        } else {
            QVERIFY(f.backend->resolve(QStringLiteral("add"), true));
            QCOMPARE(added, WatchlistState::AddOutcome::userChanged);
            QCOMPARE(f.timers->pending(WatchlistState::kReloadAfterAdd), 0);
        }
        QVERIFY(!codes(st.stocks()).contains(QStringLiteral("000001")));
        QCOMPARE(cachedCodes(QStringLiteral("cache_watchlist_10002")), QStringList());
        QStringList kept = cachedCodes();
        kept.sort();
        QCOMPARE(kept, (QStringList{"300750", "600036", "600519"}));
        QCOMPARE(toasts(), QStringList());
    }

    // Removal asks first; a refused removal keeps the card and says "删除失败".
    void removal_data() {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QVariant>("server");  // bool, or a text: the request throws it
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("toast");
        const QStringList all{"600519", "300750", "600036"};
        QTest::newRow("no") << false << QVariant(true) << all << QStringList{};
        QTest::newRow("removed") << true << QVariant(true) << QStringList{"600519", "600036"}
                                 << QStringList{"已删除自选"};
        QTest::newRow("refused") << true << QVariant(false) << all << QStringList{"删除失败"};
        QTest::newRow("raised") << true << QVariant(QStringLiteral("broken")) << all << QStringList{"删除失败"};
    }
    void removal() {
        QFETCH(bool, confirm);
        QFETCH(QVariant, server);
        QFETCH(QStringList, left);
        QFETCH(QStringList, toast);
        Fixture f;
        f.confirm = confirm;
        WatchlistState &st = f.make();
        st.start();
        QVERIFY(f.answerList(kServerRows));
        f.backend->handlers.insert(QStringLiteral("remove"), [server](const wlfake::Call &) -> std::any {
            if (server.typeId() == QMetaType::QString) throw std::runtime_error(server.toString().toStdString());
            return server.toBool();
        });
        run(st.confirmAndRemove(QStringLiteral("300750"), QStringLiteral("宁德时代")));
        QCOMPARE(f.asked, QStringList{"宁德时代/300750"});
        QCOMPARE(f.backend->count(QStringLiteral("remove")), confirm ? 1 : 0);
        QCOMPARE(codes(st.filtered()), left);
        QCOMPARE(cachedCodes(), left);
        QCOMPARE(toasts(), toast);
        QCOMPARE(linesWith(f.env, QStringLiteral("_removeStock: 删除自选股失败")),
                 server.typeId() == QMetaType::QString ? 1 : 0);
    }

    // Industry names: the dictionary first, then at most three look-ups at once, never one code
    // twice; names found stay for later loads and reach the cache with them.
    void industryLookups() {
        Fixture f;
        wlfake::writeFreshDictionary(f.env, {wlfake::entry("600519", "贵州茅台", "GZMT", "白酒"),
                                             wlfake::entry("000001", "平安银行", "PAYH", "")});
        WatchlistState &st = f.make();
        st.start();
        QCOMPARE(st.dictionary()->size(), 2);
        QList<UserStockItem> rows{row(9, "600519", "贵州茅台"),
                                  row(8, "000001", "平安银行"),
                                  row(7, "920001", "甲"),
                                  row(6, "920002", "乙"),
                                  row(5, "920003", "丙"),
                                  row(4, "920004", "丁"),
                                  row(3, "002594", "比亚迪", "BYD", 0, QStringLiteral("汽车整车"))};
        QVERIFY(f.answerList(rows));
        QCOMPARE(st.display().first().industryName, QStringLiteral("白酒"));  // from the dictionary
        QCOMPARE(st.industryLookupsAsked(), (QStringList{"000001", "920001", "920002", "920003", "920004"}));
        QVERIFY(linesWith(f.env,
                          QStringLiteral(
                              "字典缺失行业名称，兜底查询 kline-service: [000001, 920001, 920002, 920003, 920004]")) ==
                1);
        QCOMPARE(f.backend->count(QStringLiteral("searchCode")), 3);
        QCOMPARE(st.industryLookupsRunning(), 3);

        // An answer frees a slot; the first entry with the row's code names the industry.
        QVERIFY(f.backend->resolve(QStringLiteral("searchCode"),
                                   QList<StockDictItem>{wlfake::entry("0000010", "x", "", "错"),
                                                        wlfake::entry("000001", "平安银行", "PAYH", "银行")}));
        QCOMPARE(f.backend->count(QStringLiteral("searchCode")), 4);
        QCOMPARE(st.display()[1].industryName, QStringLiteral("银行"));
        QVERIFY(f.backend->resolve(QStringLiteral("searchCode"), QList<StockDictItem>{}));
        QVERIFY(f.backend->fail(QStringLiteral("searchCode"), std::runtime_error("down")));
        QVERIFY(linesWith(f.env, QStringLiteral("兜底查询 920002 行业名称失败: down")) == 1);
        QCOMPARE(f.backend->count(QStringLiteral("searchCode")), 5);
        QVERIFY(f.backend->resolve(QStringLiteral("searchCode"),
                                   QList<StockDictItem>{wlfake::entry("920003", "丙", "B", "半导体")}));
        QVERIFY(f.backend->resolve(QStringLiteral("searchCode"), QList<StockDictItem>{}));
        QCOMPARE(st.industryLookupsRunning(), 0);
        QStringList looked;
        for (const wlfake::Call &c : f.backend->callsTo(QStringLiteral("searchCode"))) looked << c.arg;
        QCOMPARE(looked, (QStringList{"000001", "920001", "920002", "920003", "920004"}));

        // The next load's rows still lack the names: nothing is asked again, the names found stay.
        CurrentTabNotifier::instance().set(PageKey::watchlist);
        QVERIFY(f.answerList(rows));
        QCOMPARE(f.backend->count(QStringLiteral("searchCode")), 5);
        QCOMPARE(st.display()[1].industryName, QStringLiteral("银行"));
        QCOMPARE(st.display()[4].industryName, QStringLiteral("半导体"));
        const QList<UserStockItem> cached = LocalCache::loadList<UserStockItem>(kKey, &UserStockItem::fromJson);
        QCOMPARE(cached[1].industryName, std::optional<QString>(QStringLiteral("银行")));
        QCOMPARE(cached[4].industryName, std::optional<QString>(QStringLiteral("半导体")));
        QVERIFY(!cached[0].industryName);
    }

    // Against the stand-in: a row without an industry that the dictionary lacks gets one request
    // to the code search, with its code.
    void industryFromServer() {
        Fixture f(true);
        // No industry in the row, and no dictionary copy loaded.
        const QJsonObject r{{"id", 1}, {"stockCode", "600519"}, {"stockName", "贵州茅台"}, {"py", "GZMT"}};
        f.env.server().state<standin::StockState>().watchlists.insert(QStringLiteral("10001"), {r});
        WatchlistState &st = f.make(false);
        run(st.loadStocks());
        QTRY_COMPARE(st.display().first().industryName, QStringLiteral("白酒"));
        const auto searches = f.env.server().requestsTo(QStringLiteral("/api/kline/stock-company/search/code"));
        QCOMPARE(searches.size(), 1);
        QCOMPARE(searches.first().queryValue(QStringLiteral("keyword")), QStringLiteral("600519"));
    }
};

MIREL_TEST_MAIN(TestWatchlistState)
#include "tst_watchlist_state.moc"
