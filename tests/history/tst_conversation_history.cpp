// The history's paging and its row writes against the stand-in: deletions and resets beside the
// pages still to load, and retried writes beside newer ones. The pauses between a write's attempts
// end when the test ends them.
#include "data/bootstrap/home_lists_bootstrap.h"
#include "data/local/cache_event_bus.h"
#include "data/local/conversation_cache.h"
#include "data/local/local_cache.h"
#include "data/network/dio_client.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/toast.h"
#include "features/history/conversation_history.h"
#include "features/home/shell_timers.h"
#include "standin/chat_state.h"
#include "standin_threads.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "utils/clock.h"

#include <QtTest>
#include <coroutine>

using namespace std::chrono_literals;
using standin::Reply;
using standin::Request;

namespace {

const QString kSearch = QStringLiteral("/api/deerflow/api/threads/search");
const QString kThreads = QStringLiteral("/api/deerflow/api/threads");

// Pauses between attempts that end only when the test ends them.
class ManualPauses : public ShellTimers {
public:
    struct Awaiter {
        ManualPauses *owner;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { owner->pauses.append(handle); }
        void await_resume() const noexcept {}
    };
    QCoro::Task<> pause(std::chrono::milliseconds) override {
        Awaiter wait{this};  // named: see scripts/check_style
        co_await wait;
    }
    void endPauses() {
        const QList<std::coroutine_handle<>> now = std::exchange(pauses, {});
        for (std::coroutine_handle<> handle : now) handle.resume();
    }
    QList<std::coroutine_handle<>> pauses;
};

int offsetOf(const Request &r) {
    return r.json().toObject().value(QStringLiteral("offset")).toInt();
}

struct Fixture {
    testenv::TestEnv env;
    std::shared_ptr<ManualPauses> timers = std::make_shared<ManualPauses>();
    std::unique_ptr<ConversationHistory> history;
    QStringList seeded;

    explicit Fixture(int conversations) {
        UserNotifier::instance().setUser(fixture::demoUser());
        seeded = standinthreads::seed(env.server(), conversations);
        history = std::make_unique<ConversationHistory>(DioClient::instance(), timers,
                                                        [] { return std::optional<QString>(); });
    }
    QStringList ids() const {
        QStringList out;
        for (const HistItem &row : history->rows()) out << row.threadId;
        return out;
    }
    // The next pages, as scrolling to the end asks for them, until the server has no more (or
    // `rounds` pages came without that).
    void pageToTheEnd(int rounds = 8) {
        for (int i = 0; i < rounds && history->hasMore(); ++i) testenv::run(history->load(false));
    }
    QJsonObject metadataOnServer(const QString &id) {
        return env.server().state<standin::ChatState>().threads.value(id).thread.value(u"metadata").toObject();
    }
    int linesWith(const QString &part) const { return int(env.logLines().filter(part).size()); }
    HistItem row(const QString &id) const {
        const int at = history->model()->indexOf(id);
        return at < 0 ? HistItem() : history->rows().at(at);
    }
    // "rename <id> <title>", "pin <id>", "unpin <id>", "delete <id>".
    void act(const QString &action) {
        const QStringList words = action.split(QLatin1Char(' '));
        if (words[0] == QLatin1String("rename"))
            history->rename(words[1], words[2]);
        else if (words[0] == QLatin1String("delete"))
            QVERIFY(testenv::run(history->remove(words[1], {})));
        else
            history->setPinned(words[1], words[0] == QLatin1String("pin"));
    }
    // The metadata that `action` sends.
    static QJsonObject patchBody(const QString &action) {
        const QStringList words = action.split(QLatin1Char(' '));
        if (words[0] == QLatin1String("rename"))
            return {{QStringLiteral("title"), words[2]}, {QStringLiteral("user_title"), words[2]}};
        return {{QStringLiteral("pinned"), words[0] == QLatin1String("pin")}};
    }
};

}  // namespace

class TestConversationHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ToastNotifier::instance().resetForTests(); }
    void cleanup() {
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        UserNotifier::instance().clear();
    }

    // Conversations deleted from the first page: the further pages bring every other one once,
    // and none deleted, also while the server still holds it (its deletion waits for a retry).
    void deletionsKeepPaging_data() {
        QTest::addColumn<QList<int>>("deleted");
        QTest::addColumn<bool>("serverStillHolds");
        QTest::newRow("the newest") << QList<int>{0} << false;
        QTest::newRow("two, one the last loaded") << QList<int>{3, 19} << false;
        QTest::newRow("the last loaded, its deletion to be retried") << QList<int>{19} << true;
    }
    void deletionsKeepPaging() {
        QFETCH(QList<int>, deleted);
        QFETCH(bool, serverStillHolds);
        Fixture f(22);
        testenv::run(f.history->load());
        QCOMPARE(f.ids(), f.seeded.mid(0, ConversationHistory::kPageSize));
        QStringList expected = f.seeded;
        for (int index : deleted) {
            const QString id = f.seeded.at(index);
            if (serverStillHolds)
                f.env.server().script("DELETE", kThreads + QLatin1Char('/') + id,
                                      Reply::error(503, QStringLiteral("busy")), 1);
            QVERIFY(testenv::run(f.history->remove(id, {})));
            expected.removeOne(id);
        }
        if (serverStillHolds) {
            QTRY_COMPARE(f.timers->pauses.size(), deleted.size());
            QCOMPARE(standinthreads::ids(f.env.server()).size(), f.seeded.size());
        } else {
            QTRY_COMPARE(BackgroundAction::pending(), 0);
            QCOMPARE(standinthreads::ids(f.env.server()), expected);
        }
        f.pageToTheEnd();
        QCOMPARE(f.ids(), expected);
        QVERIFY(!f.history->hasMore());
        f.timers->endPauses();
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        QCOMPARE(standinthreads::ids(f.env.server()), expected);
    }

    // A reset of the first page (the silent stale reload, the reload after a cache clear) and a
    // further page asked for beside it, the reset answered first: paging then still brings every
    // conversation once.
    void resetBesideAFurtherPage_data() {
        QTest::addColumn<QString>("reset");
        QTest::newRow("stale reload, then a scroll") << "stale";
        QTest::newRow("a scroll, then a cache clear") << "cleared";
    }
    void resetBesideAFurtherPage() {
        QFETCH(QString, reset);
        Fixture f(60);
        testenv::run(f.history->load());
        testenv::run(f.history->load(false));
        QCOMPARE(f.ids(), f.seeded.mid(0, 40));
        standin::Server &server = f.env.server();
        server.script("POST", kSearch, [&server](const Request &r) {
            return Reply::json(standinthreads::searchAnswer(server, r)).heldBack();
        });
        std::optional<QCoro::Task<>> stale;
        std::optional<QCoro::Task<>> further;
        if (reset == QLatin1String("stale")) {
            const qint64 later = Clock::nowMs() + 21 * 60 * 1000;
            Clock::setNowForTests([later] { return later; });
            stale.emplace(f.history->refreshIfStale());
            QTRY_COMPARE(server.heldReplies(), 1);
            further.emplace(f.history->load(false));
        } else {
            further.emplace(f.history->load(false));
            QTRY_COMPARE(server.heldReplies(), 1);
            f.history->clearAndReload();
        }
        QTRY_COMPARE(server.heldReplies(), 2);
        QCOMPARE(server.releaseHeld([](const Request &r) { return offsetOf(r) == 0; }), 1);
        QTRY_COMPARE(f.ids(), f.seeded.mid(0, 20));
        server.clearScripts();
        QCOMPARE(server.releaseHeld(), 1);
        testenv::run(std::move(*further));
        if (stale) testenv::run(std::move(*stale));
        QTRY_VERIFY(!f.history->isLoading());
        f.pageToTheEnd();
        QCOMPARE(f.ids(), f.seeded);
        QVERIFY(!f.history->hasMore());
    }

    // A write whose first attempt failed, and a second action in its retry pause that went out:
    // the retry is dropped when the second wrote the same field of the same conversation, so the
    // server, and the next load, keep the user's last choice.
    void retryBesideANewerWrite_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("title");  // of c00 on the server afterwards
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<int>("patches");  // to c00
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<bool>("waits");  // the second waits for the first to end
        QTest::newRow("renamed again") << "rename c00 A"
                                       << "rename c00 B"
                                       << "B" << false << 2 << true << true;
        QTest::newRow("pinned, then unpinned") << "pin c00"
                                               << "unpin c00"
                                               << "对话 0" << false << 2 << true << true;
        QTest::newRow("renamed, then pinned") << "rename c00 A"
                                              << "pin c00"
                                              << "A" << true << 3 << false << false;
        QTest::newRow("another renamed") << "rename c00 A"
                                         << "rename c01 B"
                                         << "A" << false << 2 << false << false;
    }
    void retryBesideANewerWrite() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, title);
        QFETCH(bool, pinned);
        QFETCH(int, patches);
        QFETCH(bool, dropped);
        QFETCH(bool, waits);
        Fixture f(3);
        testenv::run(f.history->load());
        const QString path = kThreads + QStringLiteral("/c00");
        f.env.server().script("PATCH", path, Reply::error(503, QStringLiteral("busy")), 1);
        const auto act = [&f](const QString &action) {
            const QStringList words = action.split(QLatin1Char(' '));
            if (words[0] == QLatin1String("rename"))
                f.history->rename(words[1], words[2]);
            else
                f.history->setPinned(words[1], words[0] == QLatin1String("pin"));
        };
        act(first);
        QTRY_COMPARE(f.timers->pauses.size(), 1);
        act(second);
        if (waits) {
            // Nothing of the second goes out while the first is on its way.
            QVERIFY(testenv::drainPosted());
            QCOMPARE(BackgroundAction::pending(), 2);
            QCOMPARE(f.env.server().requestsTo(path).size(), 1);
        } else {
            QTRY_COMPARE(BackgroundAction::pending(), 1);  // the second has gone out and ended
        }
        f.timers->endPauses();
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        const QJsonObject metadata = f.metadataOnServer(QStringLiteral("c00"));
        QCOMPARE(metadata.value(u"user_title").toString(metadata.value(u"title").toString()), title);
        QCOMPARE(metadata.value(u"pinned").toBool(), pinned);
        QCOMPARE(f.env.server().requestsTo(path).size(), patches);
        QCOMPARE(f.linesWith(QStringLiteral("已有更新的操作，放弃重试")), dropped ? 1 : 0);

        testenv::run(f.history->load());
        const HistItem &row = f.history->rows().at(f.history->model()->indexOf(QStringLiteral("c00")));
        QCOMPARE(row.title, title);
        QCOMPARE(row.pinned, pinned);
    }

    // Two writes of one field while the server is slow, the newer answered first if both were
    // out: the server, the rows and the next load end with the user's last choice.
    void slowWriteBeforeANewerOne_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("title");  // of c00 on the server afterwards
        QTest::addColumn<bool>("pinned");
        QTest::newRow("renamed twice") << "rename c00 A"
                                       << "rename c00 B"
                                       << "B" << false;
        QTest::newRow("pinned, then unpinned") << "pin c00"
                                               << "unpin c00"
                                               << "对话 0" << false;
        QTest::newRow("unpinned, then pinned") << "unpin c00"
                                               << "pin c00"
                                               << "对话 0" << true;
    }
    void slowWriteBeforeANewerOne() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, title);
        QFETCH(bool, pinned);
        Fixture f(3);
        testenv::run(f.history->load());
        standin::Server &server = f.env.server();
        const QString path = kThreads + QStringLiteral("/c00");
        server.script("PATCH", path, Reply::handledOnRelease());
        f.act(first);
        QTRY_COMPARE(server.heldReplies(), 1);
        f.act(second);
        const QJsonObject newest = f.patchBody(second);
        // The slow server takes the newest write first whenever both are out (a moment is left for
        // a second request to arrive).
        for (int round = 0; round < 100 && BackgroundAction::pending() > 0; ++round) {
            QTest::qWait(100);
            server.releaseHeld([&](const Request &r) { return r.json().toObject().value(u"metadata") == newest; });
            server.releaseHeld();
        }
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        QCOMPARE(server.requestsTo(path).size(), 2);
        const QJsonObject metadata = f.metadataOnServer(QStringLiteral("c00"));
        QCOMPARE(metadata.value(u"user_title").toString(metadata.value(u"title").toString()), title);
        QCOMPARE(metadata.value(u"pinned").toBool(), pinned);
        QCOMPARE(f.row(QStringLiteral("c00")).title, title);
        QCOMPARE(f.row(QStringLiteral("c00")).pinned, pinned);
        server.clearScripts();
        testenv::run(f.history->load());
        QCOMPARE(f.row(QStringLiteral("c00")).title, title);
        QCOMPARE(f.row(QStringLiteral("c00")).pinned, pinned);
    }

    // A reload answered while a write is on its way (the reload after a cache clear, a stale
    // reload, a further page): the row keeps the user's value, also after the write landed.
    void reloadDuringAWrite_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("reload");
        for (const char *action : {"rename c00 A", "pin c00", "rename c19 A", "pin c19"}) {
            for (const char *reload : {"cleared", "reset"})
                QTest::addRow("%s, %s", action, reload) << QString::fromUtf8(action) << QString::fromLatin1(reload);
        }
        QTest::newRow("rename c25 A, a further page") << "rename c25 A"
                                                      << "further";
    }
    void reloadDuringAWrite() {
        QFETCH(QString, action);
        QFETCH(QString, reload);
        Fixture f(30);
        testenv::run(f.history->load());
        const QString id = action.split(QLatin1Char(' ')).at(1);
        standin::Server &server = f.env.server();
        server.script("PATCH", kThreads + QLatin1Char('/') + id, Reply::handledOnRelease());
        if (reload == QLatin1String("further")) {
            // The row is known only from the next page: the write started before it came.
            f.act(action);
            QTRY_COMPARE(server.heldReplies(), 1);
            testenv::run(f.history->load(false));
        } else {
            f.act(action);
            QTRY_COMPARE(server.heldReplies(), 1);
            if (reload == QLatin1String("cleared")) {
                f.history->clearAndReload();
                QTRY_VERIFY(!f.history->isLoading());
            } else {
                testenv::run(f.history->load());
            }
        }
        const auto shown = [&] {
            const HistItem row = f.row(id);
            return action.startsWith(QLatin1String("rename")) ? row.title == QLatin1String("A") : row.pinned;
        };
        QVERIFY(shown());
        QCOMPARE(server.releaseHeld(), 1);
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        QVERIFY(shown());
        server.clearScripts();
        testenv::run(f.history->load());
        if (reload == QLatin1String("further")) testenv::run(f.history->load(false));
        QVERIFY(shown());
    }

    // Every attempt of a write fails: the user is told, and the row shows the server's value again
    // (a deleted row comes back); an earlier write that landed is the server's value then.
    void writeThatFailsEveryAttempt_data() {
        QTest::addColumn<QStringList>("actions");  // the last one fails every attempt
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("title");  // of c01 afterwards
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<int>("rows");
        QTest::newRow("rename") << QStringList{"rename c01 A"} << "重命名失败"
                                << "对话 1" << false << 3;
        QTest::newRow("rename after one that landed") << QStringList{"rename c01 A", "rename c01 B"} << "重命名失败"
                                                      << "A" << false << 3;
        QTest::newRow("pin") << QStringList{"pin c01"} << "置顶失败"
                             << "对话 1" << false << 3;
        QTest::newRow("delete") << QStringList{"delete c01"} << "删除失败"
                                << "对话 1" << false << 3;
    }
    void writeThatFailsEveryAttempt() {
        QFETCH(QStringList, actions);
        QFETCH(QString, toast);
        QFETCH(QString, title);
        QFETCH(bool, pinned);
        QFETCH(int, rows);
        Fixture f(3);
        testenv::run(f.history->load());
        for (qsizetype i = 0; i + 1 < actions.size(); ++i) {
            f.act(actions[i]);
            QTRY_COMPARE(BackgroundAction::pending(), 0);
        }
        ToastNotifier::instance().resetForTests();
        const QString path = kThreads + QStringLiteral("/c01");
        f.env.server().script("*", path, Reply::error(503, QStringLiteral("busy")));
        f.act(actions.last());
        for (int pause = 0; pause < BackgroundAction::kMaxAttempts - 1; ++pause) {
            QTRY_COMPARE(f.timers->pauses.size(), 1);
            QVERIFY(ToastNotifier::instance().state().isEmpty());
            f.timers->endPauses();
        }
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        QCOMPARE(ToastNotifier::instance().state().size(), 1);
        QCOMPARE(ToastNotifier::instance().state().first().message, toast);
        QCOMPARE(ToastNotifier::instance().state().first().type, ToastType::error);
        QCOMPARE(f.history->rows().size(), rows);
        QCOMPARE(f.row(QStringLiteral("c01")).title, title);
        QCOMPARE(f.row(QStringLiteral("c01")).pinned, pinned);
        QCOMPARE(f.ids(), f.seeded);
        // What the conversation file keeps too.
        QCOMPARE(ConversationCache::load(fixture::demoUser().userId).size(), rows);
    }

    // One cache clear asks the server for the first page once: the list refill after it leaves
    // the history to the list's own reload, and counts that reload's outcome.
    void oneSearchPerCacheClear() {
        Fixture f(3);
        testenv::run(f.history->load());
        QObject::connect(&CacheEventBus::instance(), &CacheEventBus::cacheCleared, f.history.get(),
                         &ConversationHistory::clearAndReload);
        f.env.server().clearRequests();
        HomeListsBootstrap::stepPause = 0ms;
        LocalCache::clearUserCache(fixture::demoUser().userId);
        testenv::run(HomeListsBootstrap::runAfterClearCache(fixture::demoUser().userId));
        QTRY_VERIFY(!f.history->isLoading());
        QCOMPARE(f.env.server().requestsTo(kSearch).size(), 1);
        QVERIFY(f.linesWith(QStringLiteral("5 历史对话首屏 拉取成功")) == 1);
        QCOMPARE(f.ids(), f.seeded);
        QCOMPARE(ConversationCache::load(fixture::demoUser().userId).size(), 3);
        // Without a list on screen the refill asks itself.
        QObject::disconnect(&CacheEventBus::instance(), nullptr, f.history.get(), nullptr);
        LocalCache::clearUserCache(fixture::demoUser().userId);
        testenv::run(HomeListsBootstrap::runAfterClearCache(fixture::demoUser().userId));
        QCOMPARE(f.env.server().requestsTo(kSearch).size(), 2);
        QCOMPARE(ConversationCache::load(fixture::demoUser().userId).size(), 3);
    }
};

MIREL_TEST_MAIN(TestConversationHistory)
#include "tst_conversation_history.moc"
