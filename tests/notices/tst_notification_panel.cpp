// The notice panel and the bell against the stand-in: cached then live notices, the unread
// arithmetic with its rollbacks, where a tapped notice leads (also through the home shell),
// relative times, the badge, and pictures.
#include "app/router/app_router.h"
#include "data/local/cache_event_bus.h"
#include "data/local/local_cache.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "features/home/main_layout_page.h"
#include "features/notices/bell_icon.h"
#include "features/notices/channel_controls.h"
#include "features/notices/notification_format.h"
#include "features/notices/notification_panel.h"
#include "layout/scaffolds.h"
#include "screenshot.h"
#include "standin/bell_state.h"
#include "standin/seed.h"
#include "test_env.h"
#include "ui_fixtures.h"
#include "user_input.h"
#include "utils/async.h"

#include "design/tokens/app_fonts.h"
#include "test_main.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

using standin::Reply;

namespace {

const QString kNotices = QStringLiteral("/api/bell/notices");

// A fixed local now shared by notice ages and every panel's clock, so ages and relative times come
// out exactly.
const QDateTime kNow(QDate(2026, 3, 12), QTime(9, 7), Qt::LocalTime);

// createTime is set ageMinutes before kNow in epoch milliseconds; title and content carry the id
// so cards can be told apart.
QJsonObject notice(const QString &id, bool read, const QString &type = QStringLiteral("info"), qint64 ageMinutes = 5) {
    return QJsonObject{{"id", id},
                       {"type", type},
                       {"title", QStringLiteral("通知 ") + id},
                       {"content", QStringLiteral("内容 ") + id},
                       {"read", read},
                       {"createTime", kNow.addSecs(-60 * ageMinutes).toMSecsSinceEpoch()}};
}

// totalUnread is sent apart from the read flags, so a test can give a server count that differs
// from the unread notices in the list, such as 7 with 2.
Reply listAnswer(const QJsonArray &notices, qint64 totalUnread) {
    return Reply::envelope(QJsonObject{{"noticeList", notices}, {"totalUnread", totalUnread}});
}

// A panel state with what it tells its owner written down in order.
struct Driven {
    // Routing signals in emission order, as close, thread:<id>, task:<id> or coupons.
    QStringList events;
    // Every unreadCountChanged value in order, so the count tests compare whole sequences such as
    // 7, 6, 0.
    QList<int> reported;
    NotificationPanelState state;

    // Listening starts in the constructor, before any load, so the count reported by the first
    // load is recorded.
    explicit Driven(bool followClears = false)
        : state(NotificationPanelDeps{.now = [] { return kNow; }, .followCacheClears = followClears}) {
        listen(&state);
    }

    // The state's signals, or a panel's.
    template <class Source>
    void listen(Source *source) {
        // Each connection takes the source as its context, so the lambdas are dropped when the
        // source is destroyed.
        QObject::connect(source, &Source::closeRequested, source, [this] { events << QStringLiteral("close"); });
        QObject::connect(source, &Source::threadOpenRequested, source,
                         [this](const QString &id) { events << QStringLiteral("thread:") + id; });
        QObject::connect(source, &Source::taskOpenRequested, source,
                         [this](const QString &id) { events << QStringLiteral("task:") + id; });
        QObject::connect(source, &Source::couponsOpenRequested, source,
                         [this] { events << QStringLiteral("coupons"); });
        QObject::connect(source, &Source::unreadCountChanged, source, [this](int n) { reported << n; });
    }
    // Ids in the state's order, duplicates included.
    QStringList ids() const {
        QStringList out;
        for (const NotificationItem &n : state.items()) out << n.id;
        return out;
    }
};

// Reads what was saved under the signed-in user's cache key at the time of the call.
QList<NotificationItem> cachedNotices() {
    return LocalCache::loadList<NotificationItem>(NotificationPanelState::cacheKey(), &NotificationItem::fromJson);
}

}  // namespace

class TestNotificationPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A user is signed in before each test, so the panel's cache key belongs to that user, and is
    // signed out after it.
    void init() { UserNotifier::instance().setUser(fixture::demoUser()); }
    void cleanup() { UserNotifier::instance().clear(); }

    // Seconds under a minute and future times read the same. Minutes, hours and days are floored,
    // so 3599 s gives 59 minutes and 61 minutes gives one hour. From seven days on, the month, day
    // and time are shown without the year, so 365 days back shows the same month and day as now.
    void relativeTime_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 s") << qint64(59) << QStringLiteral("刚刚");
        QTest::newRow("future") << qint64(-300) << QStringLiteral("刚刚");
        QTest::newRow("1 min") << qint64(60) << QStringLiteral("1分钟前");
        QTest::newRow("59 min 59 s") << qint64(3599) << QStringLiteral("59分钟前");
        QTest::newRow("61 min") << qint64(61 * 60) << QStringLiteral("1小时前");
        QTest::newRow("23 h 59 min") << qint64(24 * 3600 - 60) << QStringLiteral("23小时前");
        QTest::newRow("6 d 23 h") << qint64((6 * 24 + 23) * 3600) << QStringLiteral("6天前");
        QTest::newRow("7 d") << qint64(7 * 24 * 3600) << QStringLiteral("3/5 09:07");
        QTest::newRow("a year") << qint64(365 * 24 * 3600) << QStringLiteral("3/12 09:07");
    }
    void relativeTime() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        QCOMPARE(notices::relativeTime(kNow.addSecs(-secondsAgo), kNow), text);
    }

    // Zero and negative counts hide the badge, counts up to 99 show as they are, and anything
    // above shows 99+.
    void badge_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QString();
        QTest::newRow("negative") << -2 << QString();
        QTest::newRow("1") << 1 << QStringLiteral("1");
        QTest::newRow("99") << 99 << QStringLiteral("99");
        QTest::newRow("100") << 100 << QStringLiteral("99+");
        QTest::newRow("1000") << 1000 << QStringLiteral("99+");
    }
    void badge() {
        QFETCH(int, count);
        QFETCH(QString, text);
        BellIcon bell;
        QSignalSpy taps(&bell, &BellView::tapped);
        bell.setUnreadCount(count);
        QCOMPARE(bell.badgeText(), text);
        // The badge rect is empty exactly when there is no text; otherwise it is at least
        // kBadgeMin wide and 16 high.
        QCOMPARE(bell.badgeRect().isEmpty(), text.isEmpty());
        if (!text.isEmpty())
            QVERIFY(bell.badgeRect().width() >= BellIcon::kBadgeMin && bell.badgeRect().height() >= 16);
        bell.show();
        // A click emits tapped once, whatever the count.
        QVERIFY(userinput::click(&bell));
        QCOMPARE(taps.count(), 1);
    }

    // Each row: the notice's type, thread and run, and what the panel asks for after closing.
    void tapRouting_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonValue>("threadId");
        QTest::addColumn<QJsonValue>("runId");
        // events is what the tapped notice asks for, with close always first.
        QTest::addColumn<QStringList>("events");
        const QString close = QStringLiteral("close");
        const QJsonValue none = QJsonValue::Null;
        QTest::newRow("chat completed") << "chat_completed" << QJsonValue("th_1") << none
                                        << QStringList{close, "thread:th_1"};
        QTest::newRow("chat failed") << "chat_failed" << QJsonValue("th_2") << none
                                     << QStringList{close, "thread:th_2"};
        // A chat notice with no thread or an empty one only closes.
        QTest::newRow("chat failed, no thread") << "chat_failed" << none << none << QStringList{close};
        QTest::newRow("chat, empty thread") << "chat_completed" << QJsonValue("") << none << QStringList{close};
        QTest::newRow("task completed") << "task_completed" << none << QJsonValue("run_7")
                                        << QStringList{close, "task:run_7"};
        // task_failed routes to the tasks with its runId, which is empty when there is none; the
        // threadId is not used for tasks.
        QTest::newRow("task failed, no run")
            << "task_failed" << QJsonValue("th_3") << none << QStringList{close, "task:"};
        QTest::newRow("coupon") << "coupon_grant" << none << none << QStringList{close, "coupons"};
        // info notices never route, even with a thread.
        QTest::newRow("info") << "info" << QJsonValue("th_4") << none << QStringList{close};
        // Types are matched exactly, so a different case falls back to close only.
        QTest::newRow("type is exact") << "Chat_Completed" << QJsonValue("th_5") << none << QStringList{close};
    }
    void tapRouting() {
        QFETCH(QString, type);
        QFETCH(QJsonValue, threadId);
        QFETCH(QJsonValue, runId);
        QFETCH(QStringList, events);
        testenv::TestEnv env;
        QJsonObject n = notice(QStringLiteral("n1"), false, type);
        if (!threadId.isNull()) n.insert("threadId", threadId);
        if (!runId.isNull()) n.insert("runId", runId);
        env.server().script("GET", kNotices, listAnswer(QJsonArray{n}, 1));
        Driven d;
        testenv::run(d.state.loadNotices());
        // tapItem works synchronously: close is emitted before the route, and when it returns the
        // item is already read and the count has gone from 1 to 0.
        d.state.tapItem(QStringLiteral("n1"));
        QCOMPARE(d.events, events);
        QVERIFY(d.state.items().first().read);  // marked read before anything opened
        QCOMPARE(d.reported, (QList<int>{1, 0}));
        // The read request goes out afterwards, so it is waited for.
        QTRY_COMPARE(env.server().requestsTo(QStringLiteral("/api/bell/read")).size(), 1);
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/bell/read")).first().body,
                 QByteArray(R"({"msgIds":["n1"]})"));
    }

    // The server's 7 with 2 unread in the list: 7, one read 6, all read 0; a read notice stays.
    void unreadArithmetic() {
        testenv::TestEnv env;
        // The first report is the server's 7, not the two unread in the list. A second read of a
        // sends nothing and lowers nothing, and c, already read, costs no request either, hence
        // one POST.
        env.server().script("GET", kNotices,
                            listAnswer(QJsonArray{notice("a", false), notice("b", false), notice("c", true)}, 7));
        Driven d;
        testenv::run(d.state.loadNotices());
        QCOMPARE(d.reported, QList<int>{7});
        testenv::run(d.state.markAsRead(QStringLiteral("a")));
        testenv::run(d.state.markAsRead(QStringLiteral("a")));
        testenv::run(d.state.markAsRead(QStringLiteral("c")));
        QCOMPARE(d.reported, (QList<int>{7, 6}));
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/bell/read")).size(), 1);
        QVERIFY(d.state.hasUnread());
        // markAllRead reports 0, saves every cached notice as read and sends one read-all.
        testenv::run(d.state.markAllRead());
        QCOMPARE(d.reported, (QList<int>{7, 6, 0}));
        QVERIFY(!d.state.hasUnread());
        QCOMPARE(d.state.unreadCount(), 0);
        for (const NotificationItem &n : cachedNotices()) QVERIFY(n.read);
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/bell/read-all")).size(), 1);
    }

    // An unread notice deleted at 0 keeps 0; its failed delete brings the list back and makes 1.
    void deleteAtZeroThenFails() {
        testenv::TestEnv env;
        // The list comes with 0 unread although a is unread, so the delete tests the floor at 0.
        env.server().script("GET", kNotices, listAnswer(QJsonArray{notice("a", false), notice("b", true)}, 0));
        env.server().script("DELETE", kNotices + QStringLiteral("/:id"), Reply::error(500, QStringLiteral("boom")));
        Driven d;
        testenv::run(d.state.loadNotices());
        // deleteItem applies its change before the returned operation is run: a is gone, the count
        // stays at 0 instead of going to -1, and the cache holds only b.
        auto running = d.state.deleteItem(QStringLiteral("a"));
        QCOMPARE(d.ids(), QStringList{"b"});  // at once
        QCOMPARE(d.state.unreadCount(), 0);
        QCOMPARE(d.reported, QList<int>{0});
        QCOMPARE(cachedNotices().size(), 1);
        // Once the 500 arrives, a is put back before b and the count is recomputed from the
        // restored list as 1.
        testenv::run(std::move(running));
        QCOMPARE(d.ids(), (QStringList{"a", "b"}));
        QCOMPARE(d.state.unreadCount(), 1);
        QCOMPARE(d.reported, (QList<int>{0, 1}));
        QCOMPARE(cachedNotices().size(), 1);  // the rollback is not saved again
    }

    void deleteSucceeds() {
        testenv::TestEnv env;
        // The list has a twice, once unread and once read, so deleting a removes both entries but
        // lowers the server's 5 by only one.
        env.server().script("GET", kNotices,
                            listAnswer(QJsonArray{notice("a", false), notice("b", false), notice("a", true)}, 5));
        env.server().script("DELETE", kNotices + QStringLiteral("/:id"), Reply::envelope(QJsonValue::Null));
        Driven d;
        testenv::run(d.state.loadNotices());
        testenv::run(d.state.deleteItem(QStringLiteral("a")));  // every notice with the id goes
        QCOMPARE(d.ids(), QStringList{"b"});
        QCOMPARE(d.reported, (QList<int>{5, 4}));
        testenv::run(d.state.deleteItem(QStringLiteral("b")));
        // b was unread, so 4 goes to 3; the count is not recomputed from the now empty list, which
        // would give 0.
        QCOMPARE(d.reported, (QList<int>{5, 4, 3}));  // the server's count, lowered per unread deleted
        QVERIFY(d.state.isEmpty());
    }

    // A failed clear of a list with 3 unread brings it back with 3, whatever the count was.
    void failedClear() {
        testenv::TestEnv env;
        // The server says 12 unread while the list holds three unread notices.
        env.server().script(
            "GET", kNotices,
            listAnswer(QJsonArray{notice("a", false), notice("b", false), notice("c", true), notice("d", false)}, 12));
        env.server().script("DELETE", kNotices, Reply::error(503, QStringLiteral("busy")));
        Driven d;
        testenv::run(d.state.loadNotices());
        // clearAll empties the list, reports 0 and clears the cache before the request runs; the
        // 503 then restores all four in order and sets the count to 3, the unread in the list, not
        // the earlier 12.
        auto running = d.state.clearAll();
        QVERIFY(d.state.isEmpty());
        QCOMPARE(d.reported, (QList<int>{12, 0}));
        QVERIFY(cachedNotices().isEmpty());
        testenv::run(std::move(running));
        QCOMPARE(d.ids(), (QStringList{"a", "b", "c", "d"}));
        QCOMPARE(d.reported, (QList<int>{12, 0, 3}));
        QCOMPARE(d.state.unreadCount(), 3);
    }

    // The cache at once and without a spinner, then the server's list; an empty answer replaces
    // the cache; a failure keeps what is shown.
    void cacheThenServer() {
        testenv::TestEnv env;
        LocalCache::saveList<NotificationItem>(NotificationPanelState::cacheKey(),
                                               {NotificationItem::fromJson(notice("old", false))});
        // The answer is delayed by 50 ms so that the cached notice can be seen first.
        env.server().script("GET", kNotices,
                            listAnswer(QJsonArray{notice("new1", false), notice("new2", true)}, 1).after(50), 1);
        Driven d;
        // The constructor shows the cache synchronously and without a spinner, then starts the
        // server load.
        NotificationPanel panel(nullptr, NotificationPanelDeps{.now = [] { return kNow; }});
        d.listen(&panel);
        QCOMPARE(panel.state().items().size(), 1);
        QCOMPARE(panel.state().items().first().id, QStringLiteral("old"));
        QVERIFY(!panel.showsSpinner());
        QTRY_COMPARE(panel.state().items().size(), 2);
        QCOMPARE(cachedNotices().size(), 2);
        QVERIFY(panel.markAllButton()->isVisibleTo(&panel) && panel.clearButton()->isVisibleTo(&panel));

        // An empty answer replaces the shown list and the cache. The cache file still exists,
        // holding the empty list, and the mark-all and clear buttons are hidden.
        env.server().script("GET", kNotices, listAnswer(QJsonArray(), 0), 1);
        panel.setPanelVisible(true);
        QTRY_VERIFY(panel.state().isEmpty());
        QVERIFY(panel.showsEmpty());
        QVERIFY(cachedNotices().isEmpty());
        QVERIFY(env.supportDir().size() > 0 &&
                QFile::exists(env.supportFile(NotificationPanelState::cacheKey() + ".json")));
        QVERIFY(!panel.markAllButton()->isVisibleTo(&panel) && !panel.clearButton()->isVisibleTo(&panel));

        // Shown again while shown: no load; hidden and shown: a load.
        const int loads = int(env.server().requestsTo(kNotices).size());
        panel.setPanelVisible(true);
        panel.setPanelVisible(false);
        QCOMPARE(env.server().requestsTo(kNotices).size(), loads);
        env.server().script("GET", kNotices, Reply::error(500, QStringLiteral("boom")), 1);
        // The cache is rewritten while the panel is hidden; the next show reads it at once, and
        // the failed load leaves it shown and logs one warning.
        LocalCache::saveList<NotificationItem>(NotificationPanelState::cacheKey(),
                                               {NotificationItem::fromJson(notice("kept", true))});
        panel.setPanelVisible(true);
        QCOMPARE(panel.state().items().first().id, QStringLiteral("kept"));
        QTRY_COMPARE(env.server().requestsTo(kNotices).size(), loads + 1);
        QTRY_VERIFY(
            env.logLines().join('\n').contains(QStringLiteral("[WARN] [NotificationPanel] loadNotices failed: ")));
        QCOMPARE(panel.state().items().first().id, QStringLiteral("kept"));
    }

    // A list answered once another user signed in goes into the cache of the user who asked; the
    // new user's cache stays as it was.
    void answerCachedForTheUserWhoAsked() {
        testenv::TestEnv env;
        // The key is taken before the load starts, while the demo user is still signed in.
        const QString asked = NotificationPanelState::cacheKey();
        // The server switches the user while it handles the request, so the answer arrives for a
        // different user.
        env.server().script("GET", kNotices, [](const standin::Request &) {
            fixture::signInAsOtherUser(QString());
            return listAnswer(QJsonArray{notice("a1", false)}, 1);
        });
        Driven d;
        d.state.start();
        QTRY_COMPARE(d.ids(), QStringList{"a1"});
        // The answer is cached under the key of the user who asked, and no file is created for the
        // new user.
        QVERIFY(NotificationPanelState::cacheKey() != asked);
        const QList<NotificationItem> cached =
            LocalCache::loadList<NotificationItem>(asked, &NotificationItem::fromJson);
        QCOMPARE(cached.size(), 1);
        QCOMPARE(cached.first().id, QStringLiteral("a1"));
        QVERIFY(!QFile::exists(env.supportFile(NotificationPanelState::cacheKey() + ".json")));
    }

    // The spinner only for a first load with no cache; the server unreachable then shows "暂无通知".
    void firstLoadWithoutCache() {
        // With no cache file the panel shows the spinner from construction; after the 502 it shows
        // the empty state.
        testenv::TestEnv env;
        env.server().script("GET", kNotices, Reply::error(502, QStringLiteral("down")));
        Driven d;
        NotificationPanel panel;
        d.listen(&panel);
        QVERIFY(panel.showsSpinner());
        QTRY_VERIFY(panel.showsEmpty());
        // A failed load reports no count, so the bell keeps its value.
        QVERIFY(d.reported.isEmpty());  // the count is left alone
    }

    void cacheCleared() {
        testenv::TestEnv env;
        // Only the first list is answered; every later load fails.
        env.server().script("GET", kNotices, listAnswer(QJsonArray{notice("a", false)}, 1), 1);
        Driven d;
        NotificationPanel panel;
        d.listen(&panel);
        QTRY_COMPARE(panel.state().items().size(), 1);
        env.server().script("GET", kNotices, Reply::error(500, QStringLiteral("gone")));
        QStringList seen;  // what the body showed at each change
        // Records what the body shows at each change from here on, to prove that the panel passes
        // through the spinner and never shows the old list again.
        connect(&panel.state(), &NotificationPanelState::changed, &panel, [&] {
            seen << (panel.showsSpinner() ? QStringLiteral("spinner")
                     : panel.showsEmpty() ? QStringLiteral("empty")
                                          : QStringLiteral("list"));
        });
        // Clearing the user's cache makes the panel drop its list, show the spinner and load
        // again; the failing load ends in the empty state.
        LocalCache::clearUserCache(fixture::demoUser().userId);  // deletes the file and announces the clear
        QTRY_VERIFY(panel.showsEmpty());
        QCOMPARE(seen, (QStringList{"spinner", "empty"}));
        QVERIFY(panel.state().isEmpty());
        QVERIFY(env.logLines().join('\n').contains(QStringLiteral("收到缓存清除事件，清空消息列表并重新加载")));
    }

    // Under the pointer a card offers its delete button; a tap elsewhere on it opens the notice.
    void cardPointer() {
        testenv::TestEnv env;
        QJsonObject chat = notice("c1", false, QStringLiteral("chat_completed"));
        chat.insert("threadId", "th_9");
        // c1 and i1 are unread and i2 is read, with a server count of 2.
        env.server().script("GET", kNotices, listAnswer(QJsonArray{chat, notice("i1", false), notice("i2", true)}, 2));
        env.server().script("DELETE", kNotices + QStringLiteral("/:id"), Reply::envelope(QJsonValue::Null));
        Driven d;
        NotificationPanel panel(nullptr, NotificationPanelDeps{.now = [] { return kNow; }});
        d.listen(&panel);
        panel.resize(panel.sizeHint().width(), 480);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTRY_COMPARE(panel.state().items().size(), 3);
        QWidget *viewport = panel.listView()->viewport();
        const QRect i1 = panel.cardRect(QStringLiteral("i1"));
        QVERIFY(i1.isValid());
        // The pointer is moved onto the card first, because the delete button is offered only
        // under the pointer; its rect is derived from the card's rect.
        QVERIFY(userinput::move(viewport, i1.center()));
        QVERIFY(userinput::click(viewport, {}, NoticeCardDelegate::deleteRect(i1).center()));
        // i1 was unread, so the count goes from 2 to 1 and a DELETE goes to its id.
        QTRY_COMPARE(panel.state().items().size(), 2);
        QCOMPARE(d.reported.last(), 1);
        QTRY_COMPARE(env.server().requestsTo(kNotices + QStringLiteral("/i1")).size(), 1);

        const QRect c1 = panel.cardRect(QStringLiteral("c1"));
        QVERIFY(userinput::move(viewport, c1.center()));
        // A click on the card centre, away from the delete rect, opens the notice: close, then its
        // thread, and the last unread notice becomes read.
        QVERIFY(userinput::click(viewport, {}, c1.center()));
        QCOMPARE(d.events, (QStringList{"close", "thread:th_9"}));
        QCOMPARE(d.reported.last(), 0);
    }

    // A list asked for before a tapped notice's read reached the server answers after it: that
    // answer does not put the notice or the count back; the list is read again once the read landed.
    void listAnswerOlderThanARead() {
        testenv::TestEnv env;
        // readOnServer turns true once the read POST lands, which changes the later list answers.
        bool readOnServer = false;
        int lists = 0;
        env.server().script("GET", kNotices, [&](const standin::Request &) {
            ++lists;
            Reply r = listAnswer(QJsonArray{notice("i1", readOnServer), notice("i2", false)}, readOnServer ? 1 : 2);
            // Only the second list is delayed, by 300 ms, which leaves time to tap while it is in
            // flight.
            return lists == 2 ? r.after(300) : r;  // the second one is on its way while the user taps
        });
        env.server().script("POST", QStringLiteral("/api/bell/read"), [&](const standin::Request &) {
            readOnServer = true;
            return Reply::envelope(QJsonObject{{"updated", 1}});
        });
        Driven d;
        NotificationPanel panel(nullptr, NotificationPanelDeps{.now = [] { return kNow; }});
        d.listen(&panel);
        panel.resize(panel.sizeHint().width(), 480);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The first load, on show, reports 2; setPanelVisible then starts the delayed second load.
        QTRY_COMPARE(d.reported, QList<int>{2});
        panel.setPanelVisible(true);
        QTRY_COMPARE(lists, 2);

        QWidget *viewport = panel.listView()->viewport();
        // The click returns once the tap has reported its count, while the second list is still in
        // flight.
        QVERIFY(userinput::click(
            viewport, [&d] { return d.reported.size() == 2; }, panel.cardRect(QStringLiteral("i1")).center()));
        QCOMPARE(d.reported.last(), 1);
        // A third list follows the landed read, and reading has ended.
        QTRY_VERIFY(lists == 3 && !panel.state().isReading());
        QCOMPARE(d.events, QStringList{"close"});
        // Every report after the first is 1, so neither the stale second answer nor the third list
        // put the count back to 2.
        QCOMPARE(d.reported.mid(1), QList<int>(d.reported.size() - 1, 1));
        QCOMPARE(panel.state().unreadCount(), 1);
        // i1 stays read in the state and in the cache, and the other entry stays unread.
        QVERIFY(panel.state().items().at(panel.state().model()->indexOf(QStringLiteral("i1"))).read);
        for (const NotificationItem &n : cachedNotices()) QCOMPARE(n.read, n.id == QStringLiteral("i1"));
    }

    // Empty text gives no lines and short text gives one; text far wider than 260 px is cut to two
    // lines, the last ending in an ellipsis and still fitting the width.
    void contentLines() {
        const QFont f = AppFonts::ui(AppFonts::Size::compact);
        QCOMPARE(NoticeCardDelegate::contentLines(QString(), f, 260), QStringList());
        QCOMPARE(NoticeCardDelegate::contentLines(QStringLiteral("短内容"), f, 260),
                 QStringList{QStringLiteral("短内容")});
        const QString longText = QString(QStringLiteral("投研分析报告已生成，")).repeated(12);
        const QStringList lines = NoticeCardDelegate::contentLines(longText, f, 260);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        QVERIFY(QFontMetrics(f).horizontalAdvance(lines.last()) <= 260);
    }

    // Through the home shell: the bell shows the count; tapping notices opens a thread, the
    // tasks tab or the coupons, each time hiding the panel.
    void throughTheShell() {
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        QStackedWidget host;
        // Every route is built as a plain label, so only the shell and its panel are real.
        AppRouter router(&host, [](const Route &) { return new QLabel(); });
        QWidget window;
        auto *col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        auto *page = new MainLayoutPage(router, &window);
        col->addWidget(page);
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The expected count comes from the server's seeded state.
        const int unread = env.server().state<standin::BellState>().unreadCount();
        auto *bell = qobject_cast<BellIcon *>(page->bell());
        QVERIFY(bell);
        QTRY_COMPARE(bell->unreadCount(), unread);
        QVERIFY(userinput::click(bell));
        QVERIFY(page->state().notifPanelShown());
        auto *panel = qobject_cast<NotificationPanel *>(page->scaffold()->frame()->overlays()->panel());
        QVERIFY(panel && panel->isVisible());
        QTRY_VERIFY(!panel->state().isEmpty() && !panel->state().isLoading());
        // The wide frame gives the panel its fixed width and caps its height.
        QCOMPARE(panel->geometry().width(), NotificationPanel::kWidth);
        QVERIFY(panel->geometry().height() <= NotificationPanel::kMaxHeight);
        screenshot::save(window.grab().toImage(), QStringLiteral("home_notification_panel"));

        // Returns a default item when no notice has the type.
        const auto firstOf = [panel](const QString &type) {
            for (const NotificationItem &n : panel->state().items())
                if (n.type == type) return n;
            return NotificationItem();
        };
        const NotificationItem chat = firstOf(QStringLiteral("chat_completed"));
        QVERIFY(!chat.read);
        const QRect card = panel->cardRect(chat.id);
        QVERIFY(card.isValid());
        // The click waits until the panel is hidden.
        QVERIFY(userinput::click(
            panel->listView()->viewport(), [page] { return !page->state().notifPanelShown(); }, card.center()));
        // The conversation opens once the server has confirmed it.
        QTRY_COMPARE(page->state().activeThreadId(), chat.threadId);
        QCOMPARE(page->state().currentPage(), PageKey::chat);
        // The lowered count holds: the list the opened panel asked for before the read does not
        // put it back, nor does the list read again after it.
        QTRY_COMPARE(env.server().state<standin::BellState>().unreadCount(), unread - 1);
        // Waits for the read and any poll to end before checking the bell, which must keep the
        // lowered count; the same count is saved under the per-user unread key.
        QTRY_VERIFY(!panel->state().isReading() && !page->state().isPollRunning());
        QCOMPARE(bell->unreadCount(), unread - 1);
        QCOMPARE(SettingsStore::getInt(QStringLiteral("unread_count_") + fixture::demoUser().userId), unread - 1);

        page->state().toggleNotifPanel();
        // The panel is reopened and tapped through its state; a task notice switches to the tasks
        // page and hides the panel.
        panel->state().tapItem(firstOf(QStringLiteral("task_failed")).id);
        QVERIFY(!page->state().notifPanelShown());
        QCOMPARE(page->state().currentPage(), PageKey::tasks);

        page->state().toggleNotifPanel();
        panel->state().tapItem(firstOf(QStringLiteral("coupon_grant")).id);
        QVERIFY(!page->state().notifPanelShown());
        // A coupon notice opens the account centre on tab 3.
        QVERIFY(page->state().overlays()[Overlay::accountCenter]);
        QCOMPARE(page->state().accountCenterTab(), 3);
        page->state().setOverlay(Overlay::accountCenter, false);

        // The narrow frame builds a panel of its own, which loads again.
        window.resize(420, 800);
        // Narrowing the window switches the scaffold to its mobile form.
        QTRY_VERIFY(page->scaffold()->mobile());
        page->state().toggleNotifPanel();
        auto *narrow = qobject_cast<NotificationPanel *>(page->scaffold()->frame()->overlays()->panel());
        // The mobile frame builds a separate panel, which loads again and must fit inside the
        // window.
        QVERIFY(narrow && narrow != panel && narrow->isVisible());
        QTRY_VERIFY(!narrow->state().isLoading());
        QVERIFY(narrow->geometry().right() <= window.width());
        screenshot::save(window.grab().toImage(), QStringLiteral("home_notification_panel_narrow"));
    }

    void screenshots() {
        MIREL_PICTURES_ONLY();
        testenv::TestEnv env;
        QJsonArray mixed;
        // Ages of 3 minutes, 95 minutes, 30 hours and 9 days give the minute, hour, day and date
        // forms in one picture.
        QJsonObject chat = notice("1", false, QStringLiteral("chat_completed"), 3);
        chat.insert("title", QStringLiteral("对话分析已完成"));
        chat.insert("content",
                    QStringLiteral("您关于「贵州茅台（600519）投资价值与近期走势」的分析已生成，点击查看完整回答。"));
        QJsonObject task = notice("2", false, QStringLiteral("task_failed"), 95);
        task.insert("title", QStringLiteral("定时任务执行失败"));
        task.insert("content",
                    QStringLiteral("「比亚迪（002594）产业链景气跟踪」执行超时，请稍后重试或调整任务参数。"));
        QJsonObject chatFailed = notice("3", true, QStringLiteral("chat_failed"), 60 * 30);
        chatFailed.insert("title", QStringLiteral("对话分析失败"));
        chatFailed.insert("content",
                          QStringLiteral("「中国平安（601318）估值修复逻辑」因行情数据源暂时不可用未能完成。"));
        QJsonObject info = notice("4", true, QStringLiteral("info"), 60 * 24 * 9);
        info.insert("title", QStringLiteral("系统维护通知"));
        info.insert("content", QStringLiteral("平台将于 3 月 8 日 02:00-04:00 进行例行维护。"));
        mixed << chat << task << chatFailed << info;
        const auto shoot = [&env](const QString &name, const QJsonArray &list) {
            env.server().script("GET", kNotices, listAnswer(list, 2));
            // The cache is cleared before each picture, so every panel loads from the scripted
            // answer.
            LocalCache::clear(NotificationPanelState::cacheKey());
            screenshot::renderBoth(
                [] {
                    auto *panel = new NotificationPanel(nullptr, NotificationPanelDeps{.now = [] { return kNow; }});
                    (void)QTest::qWaitFor([panel] { return !panel->state().isLoading(); }, 5000);
                    panel->setFixedSize(panel->sizeHint());
                    return panel;
                },
                name, 420);
        };
        shoot(QStringLiteral("notification_panel_mixed"), mixed);
        shoot(QStringLiteral("notification_panel_empty"), QJsonArray());
        screenshot::renderBoth(
            [] {
                auto *row = new QWidget();
                auto *l = new QHBoxLayout(row);
                // Counts 0, 7, 99 and 128 show no badge, a plain number, the largest plain number,
                // and 99+.
                for (int n : {0, 7, 99, 128}) {
                    auto *bell = new BellIcon(row);
                    bell->setUnreadCount(n);
                    l->addWidget(bell);
                }
                l->addStretch(1);
                return row;
            },
            QStringLiteral("bell_icon"), 240);
    }
};

MIREL_TEST_MAIN(TestNotificationPanel)
#include "tst_notification_panel.moc"
