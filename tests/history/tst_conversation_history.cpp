// The history's paging and its row writes against the stand-in: deletions and resets beside the
// pages still to load, and retried writes beside newer ones. The pauses between a write's attempts
// end when the test ends them.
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
        QTest::newRow("renamed again") << "rename c00 A"
                                       << "rename c00 B"
                                       << "B" << false << 2 << true;
        QTest::newRow("pinned, then unpinned") << "pin c00"
                                               << "unpin c00"
                                               << "对话 0" << false << 2 << true;
        QTest::newRow("renamed, then pinned") << "rename c00 A"
                                              << "pin c00"
                                              << "A" << true << 3 << false;
        QTest::newRow("another renamed") << "rename c00 A"
                                         << "rename c01 B"
                                         << "A" << false << 2 << false;
    }
    void retryBesideANewerWrite() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, title);
        QFETCH(bool, pinned);
        QFETCH(int, patches);
        QFETCH(bool, dropped);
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
        QTRY_COMPARE(BackgroundAction::pending(), 1);  // the second has gone out and ended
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
};

MIREL_TEST_MAIN(TestConversationHistory)
#include "tst_conversation_history.moc"
