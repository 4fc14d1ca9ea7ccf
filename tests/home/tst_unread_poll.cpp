#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "fake_shell_timers.h"
#include "features/home/unread_poll.h"
#include "standin/seed.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"

#include <QSignalSpy>
#include <QtTest>

using standin::Reply;

namespace {

const QString kUnread = QStringLiteral("/api/bell/unread/count");

// A per-user key of the demo user: prefix + user id.
QString demoKey(const QString &prefix) {
    return prefix + standin::demoAccount().userId;
}

// One unread poll on fake timers.
struct Poll {
    std::shared_ptr<FakeShellTimers> timers = std::make_shared<FakeShellTimers>();
    std::unique_ptr<UnreadPoll> poll = std::make_unique<UnreadPoll>(DioClient::instance(), timers);
    // Starts the poll and waits for its first answer.
    void startAndSettle() {
        poll->start();
        QTRY_VERIFY(!poll->isPollRunning());
    }
};

}  // namespace

class TestUnreadPoll : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { UserNotifier::instance().setUser(fixture::demoUser()); }
    void cleanup() { UserNotifier::instance().clear(); }

    // Lifecycle sequences after start: the timers left running and the polls made, then one tick.
    void unreadPollLifecycle_data() {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("timers");
        QTest::addColumn<int>("polls");
        QTest::newRow("start only") << QStringList{} << 1 << 1;
        QTest::newRow("resumed twice") << QStringList{"resumed", "resumed"} << 1 << 3;
        QTest::newRow("inactive") << QStringList{"inactive"} << 0 << 1;
        QTest::newRow("hidden") << QStringList{"hidden"} << 0 << 1;
        QTest::newRow("paused") << QStringList{"paused"} << 0 << 1;
        QTest::newRow("detached") << QStringList{"detached"} << 0 << 1;
        QTest::newRow("inactive then resumed") << QStringList{"inactive", "resumed"} << 1 << 2;
        QTest::newRow("resumed then hidden") << QStringList{"resumed", "hidden"} << 0 << 2;
    }
    void unreadPollLifecycle() {
        QFETCH(QStringList, events);
        QFETCH(int, timers);
        QFETCH(int, polls);
        testenv::TestEnv env;
        Poll shell;
        shell.startAndSettle();
        const QHash<QString, AppLifecycle> names{{"resumed", AppLifecycle::resumed},
                                                 {"inactive", AppLifecycle::inactive},
                                                 {"hidden", AppLifecycle::hidden},
                                                 {"paused", AppLifecycle::paused},
                                                 {"detached", AppLifecycle::detached}};
        for (const QString &e : events) {
            shell.poll->handleLifecycle(names.value(e));
            QTRY_VERIFY(!shell.poll->isPollRunning());
        }
        QCOMPARE(shell.timers->live.size(), timers);
        QCOMPARE(shell.poll->isPolling(), timers > 0);
        QCOMPARE(env.server().requestsTo(kUnread).size(), polls);
        shell.timers->fireAll();
        QTRY_VERIFY(!shell.poll->isPollRunning());
        QCOMPARE(env.server().requestsTo(kUnread).size(), polls + timers);
    }

    // A tick or a resume while a poll still waits for the server makes no second request.
    void onePollAtATime() {
        testenv::TestEnv env;
        env.server().script("GET", kUnread, Reply::envelope(QJsonObject{{QStringLiteral("unreadCount"), 4}}).after(200),
                            1);
        Poll shell;
        shell.poll->start();
        QTRY_COMPARE(env.server().requestsTo(kUnread).size(), 1);
        QVERIFY(shell.poll->isPollRunning());
        shell.timers->fireAll();
        shell.poll->handleLifecycle(AppLifecycle::resumed);
        shell.poll->handleLifecycle(AppLifecycle::resumed);
        QCOMPARE(shell.timers->live.size(), 1);
        QTRY_COMPARE(shell.poll->count(), 4);
        QCOMPARE(env.server().requestsTo(kUnread).size(), 1);
        shell.timers->fireAll();
        QTRY_COMPARE(env.server().requestsTo(kUnread).size(), 2);
    }

    // A poll asked before the panel lowered the count answers after it: the lowered count and its
    // stored value stay; the next poll's answer counts.
    void pollOlderThanARead() {
        testenv::TestEnv env;
        env.server().script("GET", kUnread, Reply::envelope(QJsonObject{{QStringLiteral("unreadCount"), 5}}).after(200),
                            1);
        Poll shell;
        shell.poll->start();
        QTRY_COMPARE(env.server().requestsTo(kUnread).size(), 1);
        shell.poll->takePanelCount(4);
        QTRY_VERIFY(!shell.poll->isPollRunning());
        QCOMPARE(shell.poll->count(), 4);
        QCOMPARE(SettingsStore::getInt(demoKey(QStringLiteral("unread_count_"))), 4);
        env.server().script("GET", kUnread, Reply::envelope(QJsonObject{{QStringLiteral("unreadCount"), 2}}), 1);
        shell.timers->fireAll();
        QTRY_COMPARE(shell.poll->count(), 2);
        QCOMPARE(SettingsStore::getInt(demoKey(QStringLiteral("unread_count_"))), 2);
    }

    void unreadCountValues() {
        testenv::TestEnv env;
        SettingsStore::setInt(demoKey(QStringLiteral("unread_count_")), 7);
        env.server().script("GET", kUnread, Reply::envelope(QJsonObject{{QStringLiteral("unreadCount"), 5}}).after(100),
                            1);
        Poll shell;
        QSignalSpy changed(shell.poll.get(), &UnreadPoll::countChanged);
        shell.poll->start();
        QCOMPARE(shell.poll->count(), 7);  // the cached count before the answer
        QTRY_COMPARE(shell.poll->count(), 5);
        QTRY_VERIFY(!shell.poll->isPollRunning());
        QCOMPARE(SettingsStore::getInt(demoKey(QStringLiteral("unread_count_"))), 5);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().first().toInt(), 5);

        // The panel's reports: below 0 counts as 0; an unchanged value stores nothing.
        shell.poll->takePanelCount(-3);
        QCOMPARE(shell.poll->count(), 0);
        QCOMPARE(SettingsStore::getInt(demoKey(QStringLiteral("unread_count_"))), 0);
        SettingsStore::remove(demoKey(QStringLiteral("unread_count_")));
        shell.poll->takePanelCount(-3);
        QVERIFY(!SettingsStore::all().contains(demoKey(QStringLiteral("unread_count_"))));

        // A failed poll keeps the count and the stored value.
        shell.poll->takePanelCount(9);
        env.server().script("GET", kUnread, Reply::error(500, QStringLiteral("down")), 1);
        shell.timers->fireAll();
        QTRY_COMPARE(env.server().requestsTo(kUnread).size(), 2);
        QTRY_VERIFY(!shell.poll->isPollRunning());
        QCOMPARE(shell.poll->count(), 9);
        QCOMPARE(SettingsStore::getInt(demoKey(QStringLiteral("unread_count_"))), 9);
    }
};

MIREL_TEST_MAIN(TestUnreadPoll)
#include "tst_unread_poll.moc"
