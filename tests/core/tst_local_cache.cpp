/*
 * Exercises LocalCache, which stores values and lists as JSON files in the support folder wrapped
 * as {"_v":1,"data":...}. It repairs or deletes damaged, foreign or older files, and keeps per-key
 * fetch stamps in cache_last_fetch_ts.json. Each case builds a fresh TestEnv, writes or reads
 * files through it, and then inspects the folder and the captured log lines. Row supplies the
 * fromJson and toJson pair that the templated load and save calls need. Clock and AtomicFile test
 * hooks drive the staleness checks and the interrupted writes.
 */
#include "data/local/cache_event_bus.h"
#include "data/local/local_cache.h"
#include "data/network/settings_store.h"
#include "test_env.h"
#include "test_main.h"
#include "utils/atomic_file.h"
#include "utils/clock.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

struct Row {
    int id = 0;
    QString name;
    static Row fromJson(const QJsonObject &o) {
        // Throwing here rather than defaulting to 0 is what lets the repair cases fail one record:
        // {"id":"bad"} throws, while a missing name just reads as empty.
        if (!o.value(QStringLiteral("id")).isDouble()) throw std::runtime_error("id is not a number");
        return Row{o.value(QStringLiteral("id")).toInt(), o.value(QStringLiteral("name")).toString()};
    }
    QJsonObject toJson() const { return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}}; }
};

// The list cases share this helper so every list read goes through the same decoder.
QList<Row> loadRows(const QString &key) {
    return LocalCache::loadList<Row>(key, &Row::fromJson);
}

}  // namespace

class TestLocalCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip() {
        testenv::TestEnv env(false);
        LocalCache::saveList(QStringLiteral("cache_tasks_1"),
                             QList<Row>{{1, QStringLiteral("一")}, {2, QStringLiteral("二")}});
        const QJsonObject file =
            QJsonDocument::fromJson(env.readSupportFile(QStringLiteral("cache_tasks_1.json"))).object();
        // The file on disk carries version marker 1 and the rows under data, the layout the repair
        // rules below check against.
        QCOMPARE(file.value(QStringLiteral("_v")).toInt(), 1);
        QCOMPARE(file.value(QStringLiteral("data")).toArray().size(), 2);
        // The temporary sibling used by the write must be gone once the save returns.
        QVERIFY(!QFile::exists(env.supportFile(QStringLiteral("cache_tasks_1.json.tmp"))));
        const QList<Row> rows = loadRows(QStringLiteral("cache_tasks_1"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].name, QStringLiteral("二"));
        LocalCache::save(QStringLiteral("cache_credit_account_1"), Row{5, QStringLiteral("acc")});
        QCOMPARE(LocalCache::load<Row>(QStringLiteral("cache_credit_account_1"), &Row::fromJson)->id, 5);
        // Empty lists are written too.
        LocalCache::saveList(QStringLiteral("cache_empty"), QList<Row>{});
        QCOMPARE(QJsonDocument::fromJson(env.readSupportFile(QStringLiteral("cache_empty.json")))
                     .object()
                     .value(QStringLiteral("data"))
                     .toArray()
                     .size(),
                 0);
    }

    // What a damaged or foreign file turns into, and whether it survives the read.
    void selfRepair_data() {
        QTest::addColumn<QByteArray>("content");
        // For list rows, the rows column is the count loadList returns. For object rows it only
        // says whether load returns a value.
        QTest::addColumn<bool>("asList");
        QTest::addColumn<int>("rows");  // -1: load gives none
        QTest::addColumn<bool>("fileKept");
        // An expected warning is matched after the "[WARN] [LocalCache] " prefix. An empty one
        // means no LocalCache warning may be logged at all.
        QTest::addColumn<QString>("warning");
        // Empty or whitespace-only files are deleted. A list read then gives an empty list, and a
        // single read gives nothing.
        QTest::newRow("empty file") << QByteArray("") << true << 0 << false << "k 为空文件，已清理";
        QTest::newRow("white space") << QByteArray(" \n\t ") << false << -1 << false << "k 为空文件，已清理";
        QTest::newRow("bad json") << QByteArray("{\"_v\":1,") << true << 0 << false << "k JSON 格式损坏已删除";
        QTest::newRow("version 2") << QByteArray(R"({"_v":2,"data":{}})") << false << -1 << false
                                   << "k 版本不匹配（本地=2，当前=1），已丢弃该缓存";
        QTest::newRow("version as text") << QByteArray(R"({"_v":"1","data":{}})") << false << -1 << false
                                         << "k 版本号非整型（_v=1），已丢弃";
        // A null _v counts as absent and the data is read. A string _v is rejected even when its
        // text is 1.
        QTest::newRow("version null passes")
            << QByteArray(R"({"_v":null,"data":[{"id":1}]})") << true << 1 << true << "";
        // Files without the version wrapper are read as legacy content and kept. In the list, the
        // bare number 3 is skipped without a warning, leaving 2 rows.
        QTest::newRow("legacy list") << QByteArray(R"([{"id":1},{"id":2},3])") << true << 2 << true << "";
        QTest::newRow("legacy object") << QByteArray(R"({"id":9,"name":"x"})") << false << 1 << true << "";
        // A kind mismatch is handled asymmetrically. An object where a list is expected deletes
        // the file, but a list where one object is expected yields nothing and keeps the file.
        QTest::newRow("list of object data") << QByteArray(R"({"_v":1,"data":{"id":1}})") << true << 0 << false
                                             << "k loadList 数据类型不兼容（非 List），已删除";
        QTest::newRow("object of list data")
            << QByteArray(R"({"_v":1,"data":[{"id":1}]})") << false << -1 << true << "";
        QTest::newRow("object fromJson fails")
            << QByteArray(R"({"_v":1,"data":{"id":"x"}})") << false << -1 << false << "k fromJson 字段不兼容已删除";
        // One failing record out of ten is skipped with a warning, the other nine load, and the
        // file stays.
        QTest::newRow("one bad among ten")
            << QByteArray(
                   R"({"_v":1,"data":[{"id":1},{"id":2},{"id":3},{"id":"bad"},{"id":5},{"id":6},{"id":7},{"id":8},{"id":9},{"id":10}]})")
            << true << 9 << true << "k 单条 fromJson 失败已跳过";
    }
    void selfRepair() {
        QFETCH(QByteArray, content);
        QFETCH(bool, asList);
        QFETCH(int, rows);
        QFETCH(bool, fileKept);
        QFETCH(QString, warning);
        testenv::TestEnv env(false);
        // The content is written under key "k", which is why every expected warning begins with "k
        // ".
        env.writeSupportFile(QStringLiteral("k.json"), content);
        if (asList) {
            QCOMPARE(loadRows(QStringLiteral("k")).size(), rows);
        } else {
            const auto row = LocalCache::load<Row>(QStringLiteral("k"), &Row::fromJson);
            QCOMPARE(row.has_value(), rows >= 0);
        }
        QCOMPARE(QFile::exists(env.supportFile(QStringLiteral("k.json"))), fileKept);
        // Only LocalCache warnings are considered, so lines from other tags cannot fail a clean
        // case.
        const QStringList warns = env.logLines().filter(QStringLiteral("[WARN] [LocalCache]"));
        if (warning.isEmpty()) {
            QVERIFY2(warns.isEmpty(), qPrintable(warns.join(QLatin1Char('\n'))));
        } else {
            QVERIFY2(!warns.filter(QStringLiteral("[WARN] [LocalCache] ") + warning).isEmpty(),
                     qPrintable(warns.join(QLatin1Char('\n'))));
        }
    }

    void staleness_data() {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("stale");
        // The boundary is inclusive: at exactly 1,200,000 ms after the stamp the key is stale, and
        // one millisecond earlier it is not.
        QTest::newRow("exactly 20 minutes") << qint64(1'200'000) << true;
        QTest::newRow("one ms less") << qint64(1'199'999) << false;
        QTest::newRow("fresh") << qint64(0) << false;
    }
    void staleness() {
        QFETCH(qint64, age);
        QFETCH(bool, stale);
        testenv::TestEnv env(false);
        // The clock stays at this value until the test moves it, so the stamp written next is
        // known exactly.
        qint64 now = 1'800'000'000'000;
        Clock::setNowForTests([&now] { return now; });
        // A key that was never stamped counts as stale.
        QVERIFY(LocalCache::isStale(QStringLiteral("cache_tasks_1")));
        LocalCache::setLastFetchTs(QStringLiteral("cache_tasks_1"));
        now += age;
        QCOMPARE(LocalCache::isStale(QStringLiteral("cache_tasks_1")), stale);
        // The stamp survives a restart of the process.
        LocalCache::resetForTests();
        QCOMPARE(LocalCache::getLastFetchTs(QStringLiteral("cache_tasks_1")), qint64(1'800'000'000'000));
    }

    void stampsFileIsReadLeniently() {
        testenv::TestEnv env(false);
        // Stamps are read leniently per key. A fraction is truncated, so 7.9 gives 7, while a
        // string or a negative value reads as 0.
        env.writeSupportFile(QStringLiteral("cache_last_fetch_ts.json"), R"({"a":5,"b":7.9,"c":"9","d":-3,"e":0})");
        QCOMPARE(LocalCache::getLastFetchTs(QStringLiteral("a")), qint64(5));
        QCOMPARE(LocalCache::getLastFetchTs(QStringLiteral("b")), qint64(7));
        QCOMPARE(LocalCache::getLastFetchTs(QStringLiteral("c")), qint64(0));
        QCOMPARE(LocalCache::getLastFetchTs(QStringLiteral("d")), qint64(0));
        LocalCache::resetForTests();
        // An unparsable stamps file reads as no stamps at all and logs the failure.
        env.writeSupportFile(QStringLiteral("cache_last_fetch_ts.json"), "not json");
        QCOMPARE(LocalCache::getLastFetchTs(QStringLiteral("a")), qint64(0));
        QVERIFY(!env.logLines().filter(QStringLiteral("_loadLastFetchTsMap failed")).isEmpty());
    }

    void clearWithPrefix() {
        testenv::TestEnv env(false);
        for (const char *name : {"cache_tasks_1.json", "cache_tasks_12.json", "cache_tasks_1.json.tmp",
                                 "cache_tasks_2.json", "other.json"})
            env.writeSupportFile(QLatin1String(name), "{}");
        QDir(env.supportDir()).mkdir(QStringLiteral("cache_tasks_1_dir"));
        // Three files match: cache_tasks_1.json, its .tmp sibling and cache_tasks_12.json, because
        // the prefix is compared as plain text. The folder with the same prefix is left alone.
        QCOMPARE(LocalCache::clearWithPrefix(QStringLiteral("cache_tasks_1")), 3);
        QVERIFY(QFile::exists(env.supportFile(QStringLiteral("cache_tasks_2.json"))));
        QVERIFY(QDir(env.supportFile(QStringLiteral("cache_tasks_1_dir"))).exists());
    }

    // Which files one user's cache clear removes, and what it leaves.
    void clearUserCache_data() {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<int>("count");
        // For user 7, 11 of these 16 files go. Removed are the user's agents, watchlist, histories
        // and conversations, the messages files, the model, server and stock dictionary files, and
        // the stamps file. Kept are credit records, user 8's files, cache_user.json and
        // settings.json.
        const QStringList all{"cache_agents_7.json",    "cache_watchlist_7.json", "cache_credit_records_7.json",
                              "cache_histories_7.json", "cache_tasks_8.json",     "cache_last_fetch_ts.json",
                              "conversations_7.json",   "conversations_8.json",   "messages_t1.json",
                              "messages_x.json",        "cache_models.json",      "cache_mcp_servers.json",
                              "stock_dict.json",        "stock_dict_meta.json",   "cache_user.json",
                              "settings.json"};
        QTest::newRow("user 7") << "7" << all
                                << QStringList{"cache_credit_records_7.json", "cache_tasks_8.json",
                                               "conversations_8.json", "cache_user.json", "settings.json"}
                                << 11;
        // With an empty id, the default user's agents file and the messages file go, but user 7's
        // agents file stays: 2 removals.
        QTest::newRow("no user clears default")
            << "" << QStringList{"cache_agents_default.json", "cache_agents_7.json", "messages_a.json"}
            << QStringList{"cache_agents_7.json"} << 2;
        QTest::newRow("nothing to clear") << "7" << QStringList{} << QStringList{} << 0;
        // An id containing a path separator removes nothing, not even the file its plain form
        // would name.
        QTest::newRow("unsafe id builds no path")
            << "../7" << QStringList{"conversations_7.json"} << QStringList{"conversations_7.json"} << 0;
    }
    void clearUserCache() {
        QFETCH(QString, userId);
        QFETCH(QStringList, files);
        QFETCH(QStringList, remaining);
        QFETCH(int, count);
        testenv::TestEnv env(false);
        // settings.json gets real keys so the test can tell which ones the clear removes and which
        // survive.
        for (const QString &f : files)
            env.writeSupportFile(f,
                                 f == QLatin1String("settings.json")
                                     ? QByteArray(R"({"credit_rate":2.5,"recharge_presets":"[]","theme_mode":"dark"})")
                                     : QByteArray("{}"));
        // Reset after the file is written, so the store starts from this content rather than from
        // an earlier case.
        SettingsStore::resetForTests();
        // Stamping a key writes the stamps file. It is deleted again unless the row lists it, so
        // the folder holds exactly the row's files.
        LocalCache::setLastFetchTs(QStringLiteral("cache_agents_7"));
        if (!files.contains(QStringLiteral("cache_last_fetch_ts.json")))
            QFile::remove(env.supportFile(QStringLiteral("cache_last_fetch_ts.json")));
        QSignalSpy cleared(&CacheEventBus::instance(), &CacheEventBus::cacheCleared);
        QCOMPARE(LocalCache::clearUserCache(userId), count);
        // The clear may rewrite settings.json itself, so that file is left out of the comparison
        // and checked through the store instead.
        QStringList left = QDir(env.supportDir()).entryList(QDir::Files);
        left.removeAll(QStringLiteral("settings.json"));
        QStringList expected = remaining;
        expected.removeAll(QStringLiteral("settings.json"));
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
        // Every key is stale afterwards; the announcement comes in a later turn.
        QVERIFY(LocalCache::isStale(QStringLiteral("cache_agents_7")));
        // The count is 0 right after the call, and QTRY_COMPARE runs the event loop until exactly
        // one announcement arrives.
        QCOMPARE(cleared.count(), 0);
        QTRY_COMPARE(cleared.count(), 1);
        // The clear removes credit_rate and recharge_presets from the store but keeps theme_mode
        // when settings.json existed.
        QCOMPARE(SettingsStore::getDouble(QStringLiteral("credit_rate")), 0.0);
        QVERIFY(!SettingsStore::getString(QStringLiteral("recharge_presets")));
        if (files.contains(QStringLiteral("settings.json")))
            QCOMPARE(SettingsStore::getString(QStringLiteral("theme_mode")).value_or(QString()),
                     QStringLiteral("dark"));
    }

    // A user id that would climb out of the folder builds no path, even where the folder it names
    // exists, so the traversal would really reach the file beside the caches.
    void clearUserCacheBuildsNoPathFromAnUnsafeId() {
        testenv::TestEnv env(false);
        QDir support(env.supportDir());
        for (const char *dir : {"conversations_x", "cache_agents_x", "cache_tasks_x"})
            support.mkdir(QLatin1String(dir));
        env.writeSupportFile(QStringLiteral("victim.json"), "{}");
        env.writeSupportFile(QStringLiteral("cache_agents_victim.json"), "{}");
        // Folders named x exist, so x/../victim would resolve to real files; both possible targets
        // must survive.
        LocalCache::clearUserCache(QStringLiteral("x/../victim"));
        QVERIFY(QFile::exists(env.supportFile(QStringLiteral("victim.json"))));
        QVERIFY(QFile::exists(env.supportFile(QStringLiteral("cache_agents_victim.json"))));
    }

    // Keys carry user ids: one that is no safe file name never reads, writes or deletes a file.
    void unsafeKeysBuildNoPath_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("parent folder") << "cache_watchlist_x/../victim";
        QTest::newRow("backslash") << "cache_watchlist_x\\..\\victim";
        QTest::newRow("alternate stream") << "cache_watchlist_1:victim";
        // Each character Windows forbids in file names gets its own row, so a key containing any
        // of them must be refused.
        for (const char *c : {"*", "?", "<", ">", "|", "\""})
            QTest::newRow(qPrintable(QStringLiteral("Windows forbids %1").arg(QLatin1String(c))))
                << QStringLiteral("cache_watchlist_1%1victim").arg(QLatin1String(c));
    }
    void unsafeKeysBuildNoPath() {
        QFETCH(QString, key);
        testenv::TestEnv env(false);
        QDir(env.supportDir()).mkdir(QStringLiteral("cache_watchlist_x"));
        env.writeSupportFile(QStringLiteral("victim.json"), R"({"_v":1,"data":{"id":1,"name":"victim"}})");
        // This listing is the baseline. save, saveList, load and clear with the unsafe key must
        // leave it, and victim.json's bytes, unchanged.
        const QStringList before = QDir(env.supportDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        LocalCache::save<Row>(key, Row{2, QStringLiteral("new")});
        LocalCache::saveList<Row>(key, {Row{3, QStringLiteral("list")}});
        QVERIFY(!LocalCache::load<Row>(key, &Row::fromJson));
        QVERIFY(loadRows(key).isEmpty());
        LocalCache::clear(key);
        QCOMPARE(QDir(env.supportDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QCOMPARE(env.readSupportFile(QStringLiteral("victim.json")),
                 QByteArray(R"({"_v":1,"data":{"id":1,"name":"victim"}})"));
    }

    // Both cached settings are removed even when the first removal cannot be written.
    void clearUserCacheTriesEveryRemoval() {
        testenv::TestEnv env(false);
        env.writeSupportFile(QStringLiteral("settings.json"),
                             R"({"credit_rate":2.5,"recharge_presets":"[]","theme_mode":"dark"})");
        SettingsStore::resetForTests();
        int settingsWrites = 0;
        // The first write to settings.json is refused and later ones succeed. Two writes therefore
        // show the clear went on to the second removal after the first failed.
        AtomicFile::setFaultForTests([&settingsWrites](const QString &path) {
            if (!path.endsWith(QLatin1String("settings.json"))) return AtomicFile::Fault::none;
            return ++settingsWrites == 1 ? AtomicFile::Fault::replaceRefused : AtomicFile::Fault::none;
        });
        LocalCache::clearUserCache(QStringLiteral("7"));
        QCOMPARE(settingsWrites, 2);
        const QJsonObject saved =
            QJsonDocument::fromJson(env.readSupportFile(QStringLiteral("settings.json"))).object();
        // The second write left only theme_mode, so both cached settings are gone despite the
        // refused write.
        QCOMPARE(saved, (QJsonObject{{QStringLiteral("theme_mode"), QStringLiteral("dark")}}));
        QVERIFY(!env.logLines().filter(QStringLiteral("clear SettingsStore kv failed")).isEmpty());
    }

    // A cache write that stops half-way leaves the previous content readable.
    void interruptedWriteKeepsThePreviousValue_data() {
        QTest::addColumn<int>("fault");
        QTest::newRow("stopped before the rename") << int(AtomicFile::Fault::stopBeforeReplace);
        QTest::newRow("rename refused") << int(AtomicFile::Fault::replaceRefused);
    }
    void interruptedWriteKeepsThePreviousValue() {
        QFETCH(int, fault);
        testenv::TestEnv env(false);
        LocalCache::saveList<Row>(QStringLiteral("cache_tasks_1"), {Row{1, QStringLiteral("old")}});
        // Every AtomicFile write in this window gets the row's fault; passing an empty function
        // afterwards turns faults off.
        AtomicFile::setFaultForTests([fault](const QString &) { return AtomicFile::Fault(fault); });
        LocalCache::saveList<Row>(QStringLiteral("cache_tasks_1"), {Row{2, QStringLiteral("new")}});
        AtomicFile::setFaultForTests({});
        const QList<Row> rows = loadRows(QStringLiteral("cache_tasks_1"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().name, QStringLiteral("old"));
        QVERIFY(!env.logLines().filter(QStringLiteral("saveList cache_tasks_1 failed")).isEmpty());
        // A later save without a fault replaces the kept value, so the failed write left nothing
        // behind that blocks the next one.
        LocalCache::saveList<Row>(QStringLiteral("cache_tasks_1"), {Row{2, QStringLiteral("new")}});
        QCOMPARE(loadRows(QStringLiteral("cache_tasks_1")).first().name, QStringLiteral("new"));
    }
};

MIREL_TEST_MAIN(TestLocalCache)
#include "tst_local_cache.moc"
