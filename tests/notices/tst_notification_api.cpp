/*
 * Checks NotificationApi and NotificationItem against a scripted test server and hand-written
 * bodies. It covers list and unread-count answers with or without a data envelope, which malformed
 * shapes fail a call as a whole, and how notice fields and creation times are read and written
 * back. It also covers the per-user cache key with its skipping of damaged entries, and which
 * writes report their failures and which swallow them. Each test builds its own testenv::TestEnv,
 * scripts routes on its server before calling, and drives the call with testenv::run, which
 * returns the result or lets the thrown exception out. Failure paths are also checked through the
 * log, where each must leave exactly one tagged warning.
 */
#include "test_env.h"

#include "data/api/notification_api.h"
#include "data/local/local_cache.h"
#include "data/models/json_reader.h"
#include "standin/bell_state.h"
#include "standin/chat_state.h"
#include "standin/seed.h"
#include "test_main.h"
#include "utils/clock.h"

#include <QtTest>

using standin::Reply;

class TestNotificationApi : public QObject {
    Q_OBJECT

    static QJsonObject obj(const char *text) { return json::parse(QByteArray(text))->toObject(); }
    // Counts lines that carry the NotificationApi warning tag and also contain text; each matching
    // line adds the bool as 1, so a failure logged twice gives 2 and the exact checks against 1
    // would catch it.
    static int warningsWith(const testenv::TestEnv &env, const QString &text) {
        int n = 0;
        for (const QString &line : env.logLines())
            n += line.contains(QStringLiteral("[WARN] [NotificationApi]")) && line.contains(text);
        return n;
    }

private Q_SLOTS:
    // The list answer in its envelopes, and every way it fails as a whole.
    void listAnswers_data() {
        // fails means the whole call must throw; count and totalUnread are then not compared.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("totalUnread");
        // The list is read both inside the code/data envelope and from a bare body, as the next
        // row shows.
        QTest::newRow("envelope") << QByteArray(
                                         R"({"code":0,"data":{"noticeList":[{"id":1},{"id":2}],"totalUnread":5}})")
                                  << false << 2 << qint64(5);
        QTest::newRow("no envelope") << QByteArray(R"({"noticeList":[{"id":1}],"totalUnread":1})") << false << 1
                                     << qint64(1);
        // A data member that is null is not taken as an envelope: the list is read from the top
        // level, and the absent totalUnread reads as 0.
        QTest::newRow("data null reads the body")
            << QByteArray(R"({"data":null,"noticeList":[{"id":3}]})") << false << 1 << qint64(0);
        // A missing totalUnread gives 0 here, unlike the unread count call below, where a missing
        // count fails.
        QTest::newRow("no totalUnread") << QByteArray(R"({"data":{"noticeList":[]}})") << false << 0 << qint64(0);
        // A fractional total is cut toward zero, so 2.9 gives 2, not 3.
        QTest::newRow("fraction cut") << QByteArray(R"({"data":{"noticeList":[],"totalUnread":2.9}})") << false << 0
                                      << qint64(2);
        // An object without noticeList fails rather than giving an empty list.
        QTest::newRow("an object of another kind")
            << QByteArray(R"({"code":200,"data":{"items":[]}})") << true << 0 << qint64(0);
        // One notice without its id fails the whole list, not just that entry.
        QTest::newRow("a notice without its id")
            << QByteArray(R"({"noticeList":[{"title":"x"}]})") << true << 0 << qint64(0);
        // read may be null and then means unread, but as text or as a number it fails, as the rows
        // below show.
        QTest::newRow("read null is false")
            << QByteArray(R"({"noticeList":[{"id":1,"read":null}]})") << false << 1 << qint64(0);
        // Counts are taken only as JSON numbers; the text "5" fails.
        QTest::newRow("totalUnread text")
            << QByteArray(R"({"data":{"noticeList":[],"totalUnread":"5"}})") << true << 0 << qint64(0);
        QTest::newRow("read as text") << QByteArray(R"({"noticeList":[{"id":1},{"id":2,"read":"true"}]})") << true << 0
                                      << qint64(0);
        QTest::newRow("read as number") << QByteArray(R"({"noticeList":[{"id":1,"read":1}]})") << true << 0
                                        << qint64(0);
        QTest::newRow("noticeList no array") << QByteArray(R"({"noticeList":{"id":1}})") << true << 0 << qint64(0);
        // A single entry that is not an object fails the list even though the other entry is
        // valid.
        QTest::newRow("entry no object") << QByteArray(R"({"noticeList":[{"id":1},7]})") << true << 0 << qint64(0);
        QTest::newRow("body an array") << QByteArray(R"([{"id":1}])") << true << 0 << qint64(0);
        // A body that is not JSON at all also throws rather than giving an empty result.
        QTest::newRow("body a text") << QByteArray("Service Unavailable") << true << 0 << qint64(0);
    }
    // Reply::raw sends the bytes as written, so each row controls the envelope itself; failing
    // rows must throw a std::exception and leave exactly one list() warning, and the method
    // returns before the result checks.
    void listAnswers() {
        QFETCH(QByteArray, body);
        QFETCH(bool, fails);
        QFETCH(int, count);
        QFETCH(qint64, totalUnread);
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/bell/notices"), Reply::raw(body));
        NotificationApi api;
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(std::exception, testenv::run(api.list()));
            QCOMPARE(warningsWith(env, QStringLiteral("list() failed | ")), 1);
            return;
        }
        const NotificationListResult r = testenv::run(api.list());
        QCOMPARE(r.noticeList.size(), count);
        QCOMPARE(r.totalUnread, totalUnread);
    }

    void unreadCount_data() {
        QTest::addColumn<QByteArray>("body");
        // -1 is never a valid count in these rows; it marks rows where the call must throw and log
        // one getUnreadCount() warning.
        QTest::addColumn<qint64>("expected");  // -1: the call fails
        QTest::newRow("envelope") << QByteArray(R"({"code":0,"data":{"unreadCount":3}})") << qint64(3);
        QTest::newRow("bare") << QByteArray(R"({"unreadCount":4})") << qint64(4);
        // An answer without the count is no count: read as 0 it would clear the badge.
        QTest::newRow("absent") << QByteArray(R"({"data":{}})") << qint64(-1);
        // As with the list total, 7.8 is cut to 7.
        QTest::newRow("fraction") << QByteArray(R"({"unreadCount":7.8})") << qint64(7);
        // Text and a body that is a bare number both fail, so only a numeric unreadCount inside an
        // object is a count.
        QTest::newRow("text") << QByteArray(R"({"unreadCount":"5"})") << qint64(-1);
        QTest::newRow("not an object") << QByteArray("12") << qint64(-1);
    }
    void unreadCount() {
        QFETCH(QByteArray, body);
        QFETCH(qint64, expected);
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/bell/unread/count"), Reply::raw(body));
        NotificationApi api;
        if (expected < 0) {
            QVERIFY_THROWS_EXCEPTION(std::exception, testenv::run(api.getUnreadCount()));
            QCOMPARE(warningsWith(env, QStringLiteral("getUnreadCount() failed | ")), 1);
        } else {
            QCOMPARE(testenv::run(api.getUnreadCount()), expected);
        }
    }

    void noticeFields() {
        // An id given as empty text is accepted and kept empty, while a missing id throws
        // json::KindError; the other fields fall back to type info, no thread, run or extra, and
        // unread.
        const NotificationItem bare = NotificationItem::fromJson(obj(R"({"id":"","title":"t"})"));
        // A notice without its id can be neither marked read nor deleted: it is none.
        QVERIFY_THROWS_EXCEPTION(json::KindError, NotificationItem::fromJson(obj(R"({"title":"t"})")));
        QCOMPARE(bare.id, QString());
        QCOMPARE(bare.type, QStringLiteral("info"));
        QVERIFY(!bare.threadId && !bare.runId && !bare.extra);
        QCOMPARE(bare.read, false);

        const NotificationItem n = NotificationItem::fromJson(
            obj(R"({"id":17,"type":"task_failed","runId":900,"read":true,"extra":{"a":[1]}})"));
        // Numeric id and runId are turned into their decimal text, so 17 becomes "17" and 900
        // becomes "900".
        QCOMPARE(n.id, QStringLiteral("17"));
        QCOMPARE(n.runId, std::optional<QString>(QStringLiteral("900")));
        QVERIFY(n.read);
        QCOMPARE(n.extra->value(QStringLiteral("a")).toArray().size(), 1);
        // An extra that is not an object is dropped to absent instead of failing the notice.
        QVERIFY(!NotificationItem::fromJson(obj(R"({"id":"e","extra":[1,2]})")).extra);
        // asRead leaves a read notice equal to itself, and on an unread one it changes only read,
        // as the hand-built expected value shows.
        QCOMPARE(n.asRead(), n);
        const NotificationItem unread = NotificationItem::fromJson(obj(R"({"id":"x","content":"c"})"));
        NotificationItem expected = unread;
        expected.read = true;
        QCOMPARE(unread.asRead(), expected);
    }

    void createdAt_data() {
        QTest::addColumn<QByteArray>("json");
        // An invalid expected value stands for the fake clock time, which fromJson uses when no
        // date can be read.
        QTest::addColumn<QDateTime>("expected");  // invalid: the (fake) current time
        const QDateTime ms = QDateTime::fromMSecsSinceEpoch(1741158600000);
        QTest::newRow("epoch ms number") << QByteArray(R"({"createTime":1741158600000})") << ms;
        QTest::newRow("epoch ms text") << QByteArray(R"({"createTime":"1741158600000"})") << ms;
        QTest::newRow("ISO in UTC") << QByteArray(R"({"createdAt":"2026-03-05T09:07:00Z"})")
                                    << QDateTime(QDate(2026, 3, 5), QTime(9, 7), Qt::UTC);
        QTest::newRow("ISO local with fraction") << QByteArray(R"({"createdAt":"2026-03-05T09:07:00.250"})")
                                                 << QDateTime(QDate(2026, 3, 5), QTime(9, 7, 0, 250));
        // When both keys are present, createTime is used and createdAt is ignored.
        QTest::newRow("createTime wins")
            << QByteArray(R"({"createTime":"2025-01-02T03:04:05Z","createdAt":"2026-03-05T09:07:00Z"})")
            << QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC);
        // Nine digits are not taken as epoch milliseconds and are no date text either, so they
        // fall back to the clock.
        QTest::newRow("short digits are no epoch") << QByteArray(R"({"createTime":"174115860"})") << QDateTime();
        QTest::newRow("no date text") << QByteArray(R"({"createTime":"昨天"})") << QDateTime();
        QTest::newRow("neither key") << QByteArray(R"({})") << QDateTime();
    }
    void createdAt() {
        QFETCH(QByteArray, json);
        QFETCH(QDateTime, expected);
        const qint64 fakeNow = 1700000000123;
        // The fake clock is set just around fromJson and reset before QCOMPARE, which returns on
        // failure and would otherwise leave the fake time for later tests; the id is added because
        // fromJson throws without one.
        Clock::setNowForTests([fakeNow] { return fakeNow; });
        QJsonObject item = obj(json.constData());
        item.insert(QStringLiteral("id"), 1);
        const QDateTime got = NotificationItem::fromJson(item).createdAt;
        Clock::setNowForTests({});
        QCOMPARE(got, expected.isValid() ? expected : QDateTime::fromMSecsSinceEpoch(fakeNow));
    }

    // toJsonBytes writes members in a fixed order and writes runId as null even when the notice
    // has none; createdAt comes out as local time with milliseconds and no zone, and fromJson of
    // toJson gives the same notice back.
    void toJsonOrderAndRoundTrip() {
        const NotificationItem n = NotificationItem::fromJson(obj(
            R"({"id":5,"type":"chat_completed","title":"完成","content":"内容","threadId":"th_1","read":false,"createTime":1741158600123})"));
        const QByteArray bytes = n.toJsonBytes();
        QStringList keys;
        // rawMembers reads the keys in their byte order, which a QJsonObject would not keep
        // because it sorts its keys.
        const auto members = json::rawMembers(bytes);
        for (const auto &m : *members) keys << m.first;
        QCOMPARE(keys,
                 QStringList({"id", "type", "title", "content", "threadId", "runId", "read", "createdAt", "extra"}));
        QCOMPARE(json::rawMember(bytes, QStringLiteral("runId")), QByteArray("null"));
        QCOMPARE(n.toJson().value(QStringLiteral("createdAt")).toString(),
                 QDateTime::fromMSecsSinceEpoch(1741158600123).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        QCOMPARE(NotificationItem::fromJson(n.toJson()), n);
    }

    void cachePerUser() {
        testenv::TestEnv env;
        // The key is per user: no user gives the default suffix, and a user with an empty id gives
        // a key ending in the underscore, distinct from the default.
        QCOMPARE(NotificationItem::cacheKey(std::nullopt), QStringLiteral("cache_notifications_default"));
        QCOMPARE(NotificationItem::cacheKey(UserInfo{QStringLiteral("10001")}),
                 QStringLiteral("cache_notifications_10001"));
        QCOMPARE(NotificationItem::cacheKey(UserInfo{}), QStringLiteral("cache_notifications_"));

        const QString key = NotificationItem::cacheKey(UserInfo{QStringLiteral("10001")});
        NotificationApi api;
        const QList<NotificationItem> live = testenv::run(api.list()).noticeList;
        // The live list from the server is saved and must load back equal, while another user's
        // key finds nothing.
        LocalCache::saveList<NotificationItem>(key, live);
        QCOMPARE(LocalCache::loadList<NotificationItem>(key, &NotificationItem::fromJson), live);
        QVERIFY(LocalCache::loadList<NotificationItem>(NotificationItem::cacheKey(UserInfo{QStringLiteral("10002")}),
                                                       &NotificationItem::fromJson)
                    .isEmpty());

        // A damaged entry is skipped, the others stay.
        env.writeSupportFile(key + QStringLiteral(".json"),
                             R"({"_v":1,"data":[{"id":"1","read":"yes"},{"id":"2","read":true},3]})");
        // The hand-written file puts a notice with read as text and a bare number beside a valid
        // notice; loadList drops the two bad entries one by one instead of failing the whole file
        // as the api list does.
        const QList<NotificationItem> back = LocalCache::loadList<NotificationItem>(key, &NotificationItem::fromJson);
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.first().id, QStringLiteral("2"));
    }

    // The seeded notices through every operation against the stand-in.
    void standInRoundTrip() {
        testenv::TestEnv env;
        NotificationApi api;
        const NotificationListResult first = testenv::run(api.list());
        // The seeded server holds six notices, four of them unread, with a chat_completed notice
        // on the first seeded thread at the head.
        QCOMPARE(first.noticeList.size(), 6);
        QCOMPARE(first.totalUnread, qint64(4));
        QCOMPARE(first.noticeList.first().type, QStringLiteral("chat_completed"));
        QCOMPARE(first.noticeList.first().threadId, std::optional<QString>(standin::demoThreads().first().id));
        // Every notice of a conversation points to one the chat seed has, so a demo tap opens it.
        for (const NotificationItem &n : first.noticeList) {
            if (!n.threadId) continue;
            QVERIFY2(env.server().state<standin::ChatState>().thread(*n.threadId), qPrintable(*n.threadId));
        }
        QCOMPARE(testenv::run(api.getUnreadCount()), qint64(4));

        // The first two seeded notices are unread, so marking them drops the count from 4 to 2;
        // the request carries the ids in the order given.
        testenv::run(api.markAsRead({first.noticeList.at(0).id, first.noticeList.at(1).id}));
        const standin::Request read = env.server().requestsTo(QStringLiteral("/api/bell/read")).last();
        QCOMPARE(read.body, QByteArray(R"({"msgIds":["10026","10025"]})"));
        QCOMPARE(testenv::run(api.getUnreadCount()), qint64(2));
        testenv::run(api.markAllAsRead());
        QCOMPARE(testenv::run(api.getUnreadCount()), qint64(0));

        // The first delete succeeds and leaves 5; the same id again gets a 404, and the call
        // reports false with one warning instead of throwing.
        QVERIFY(testenv::run(api.deleteNotice(QStringLiteral("10026"))));
        QCOMPARE(testenv::run(api.list()).noticeList.size(), 5);
        QVERIFY(!testenv::run(api.deleteNotice(QStringLiteral("10026"))));  // 404 now
        QCOMPARE(warningsWith(env, QStringLiteral("deleteNotice(msgId=10026) failed | ")), 1);
        // clearAllNotices empties the server's list and reports true.
        QVERIFY(testenv::run(api.clearAllNotices()));
        QVERIFY(testenv::run(api.list()).noticeList.isEmpty());
    }

    // An empty id must never reach the server as "DELETE /api/bell/notices/" (the clear-all).
    void deleteNoticeIds() {
        testenv::TestEnv env;
        NotificationApi api;
        // An empty id is refused before any request, so all six seeded notices remain.
        QVERIFY(!testenv::run(api.deleteNotice(QString())));
        QVERIFY(env.server().requests().isEmpty());
        QCOMPARE(env.server().state<standin::BellState>().notices.size(), 6);

        QString seen;
        // The route captures a single :id path segment; "a/b?c" arriving whole shows that the
        // slash and the question mark are escaped into that one segment.
        env.server().script("DELETE", QStringLiteral("/api/bell/notices/:id"), [&seen](const standin::Request &r) {
            seen = r.params.value(QStringLiteral("id"));
            return Reply::envelope(QJsonValue::Null);
        });
        QVERIFY(testenv::run(api.deleteNotice(QStringLiteral("a/b?c"))));
        QCOMPARE(seen, QStringLiteral("a/b?c"));
    }

    // markAllAsRead and markAsRead complete without throwing whatever the server answers, each
    // logging one ignored warning; clearAllNotices instead reports false.
    void writesNeverFail() {
        testenv::TestEnv env;
        NotificationApi api;
        env.server().script("POST", QStringLiteral("/api/bell/read-all"), Reply::error(500, QStringLiteral("boom")));
        testenv::run(api.markAllAsRead());
        QCOMPARE(warningsWith(env, QStringLiteral("markAllAsRead() failed, ignored | ")), 1);
        env.server().script("DELETE", QStringLiteral("/api/bell/notices"), Reply::error(503, QStringLiteral("busy")));
        QVERIFY(!testenv::run(api.clearAllNotices()));
        QCOMPARE(warningsWith(env, QStringLiteral("clearAllNotices() failed | ")), 1);

        // No server at all: marking read still completes, with one warning.
        DioClient::instance().setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:1")));
        // The log is cleared so that the exact count of one below is about markAsRead alone.
        env.clearLog();
        testenv::run(api.markAsRead({QStringLiteral("1")}));
        QCOMPARE(warningsWith(env, QStringLiteral("markAsRead() failed, ignored | ")), 1);
    }
};

MIREL_TEST_MAIN(TestNotificationApi)
#include "tst_notification_api.moc"
