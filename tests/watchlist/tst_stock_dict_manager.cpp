/*
 * Tests how the stock dictionary manager loads and refreshes its entries. init takes them from
 * memory, from stock_dict.json with its metadata file, or from the packaged asset, and then may
 * start a background refresh. The tests cover when that refresh starts and which version header it
 * sends, and what each kind of answer does to the entries, the two files, the metadata and the
 * refreshed signal. They also cover the retry chain for an empty dictionary, the guard against a
 * second pass, cache-clear events, and a manager destroyed mid-request. A fixed clock and a 40 ms
 * retry step keep timings predictable, and the Fixture restores the static settings it changes.
 */
#include "data/local/cache_event_bus.h"
#include "data/local/local_cache.h"
#include "data/local/stock_dict_manager.h"
#include "data/models/json_reader.h"
#include "data/network/dio_client.h"
#include "standin/stock_state.h"
#include "test_env.h"
#include "test_main.h"
#include "utils/clock.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;
using testenv::run;

namespace {

const QString kAll = QStringLiteral("/api/kline/stock-company/all");
constexpr qint64 kNow = 1748736000000;  // 2025-06-01 00:00 UTC
// The version the test server reports; after a refresh the metadata must carry it.
constexpr qint64 kServerVersion = 20250601;
// Two shapes of entry: the second uses stockCode, stockName, pinyin and industry_name and still
// loads; the third has a numeric code and is dropped, leaving two items.
const QByteArray kTwoEntries =
    R"([{"code":"600519","name":"贵州茅台","py":"GZMT","industryName":"白酒"},)"
    R"({"stockCode":"000001","stockName":"平安银行","pinyin":"PAYH","industry_name":"银行"},)"
    R"({"code":300750,"name":"宁德时代"}])";

// The world of one test: a stand-in server, a fake clock, a short retry step and a fresh manager.
// The stock-company resource, as a client that counts its answers: it reads a member of its own
// once the answer is in.
class CountingStockApi : public StockCompanyApi {
public:
    QCoro::Task<StockDictAllResult> getAll(std::optional<qint64> version) override {
        // The increment after the await touches this object once the answer arrives, which is the
        // read the sanitizer build catches if the manager freed its client.
        StockDictAllResult result = co_await StockCompanyApi::getAll(version);
        ++answers_;
        co_return result;
    }

private:
    int answers_ = 0;
};

struct Fixture {
    testenv::TestEnv env;
    // Captured as members before the constructor body changes the statics, so the destructor can
    // put them back.
    std::chrono::milliseconds savedStep = StockDictManager::retryStep;
    QString savedAsset = StockDictManager::assetPath;
    std::unique_ptr<StockDictManager> mgr;

    Fixture() {
        // The clock is fixed before the manager exists, so every age and every updatedAt written
        // below is measured from kNow.
        Clock::setNowForTests([] { return kNow; });
        StockDictManager::retryStep = 40ms;
        mgr = std::make_unique<StockDictManager>(DioClient::instance());
    }
    // The manager goes first, before the retry step and asset path return to their saved values
    // for the next test.
    ~Fixture() {
        mgr.reset();
        StockDictManager::retryStep = savedStep;
        StockDictManager::assetPath = savedAsset;
    }

    void writeDict(const QByteArray &json) { env.writeSupportFile(QStringLiteral("stock_dict.json"), json); }
    void writeMeta(qint64 version, qint64 updatedAt, qint64 itemCount) {
        env.writeSupportFile(QStringLiteral("stock_dict_meta.json"),
                             StockDictManager::Meta{version, updatedAt, itemCount}.toJson());
    }
    QByteArray metaFile() const { return env.readSupportFile(QStringLiteral("stock_dict_meta.json")); }
    QByteArray dictFile() const { return env.readSupportFile(QStringLiteral("stock_dict.json")); }
    QList<standin::Request> allRequests() { return env.server().requestsTo(kAll); }
    // The "X-Dict-Version" of the n-th request to "/all", or "-" when it had none.
    QByteArray versionSent(qsizetype n) {
        // The header name is matched case-insensitively and the first match wins; "-" cannot be a
        // decimal version, so it marks absence.
        const standin::Request r = allRequests().at(n);
        for (const auto &h : r.headers) {
            if (h.first.compare("X-Dict-Version", Qt::CaseInsensitive) == 0) return h.second;
        }
        return "-";
    }
    QList<StockDictItem> init() { return run(mgr->init()); }
    bool logged(const QString &text) const { return !env.logLines().filter(text).isEmpty(); }
    int serverDictSize() { return int(env.server().state<standin::StockState>().dict.size()); }
    // times limits how many requests get this reply: retryFillsDictionary passes 1 so that later
    // requests get the server's usual answer, and the default -1 is used where every request must
    // get it.
    void answerAllWith(const QByteArray &body, int times = -1) {
        env.server().script("GET", kAll, standin::Reply::raw(body), times);
    }
};

QStringList codes(const QList<StockDictItem> &items) {
    QStringList out;
    for (const StockDictItem &i : items) out << i.code;
    return out;
}

}  // namespace

class TestStockDictManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The dictionary file without metadata: its entries at once, then a refresh without a version
    // that replaces them and rewrites both files.
    void fileWithoutMeta() {
        Fixture f;
        QSignalSpy refreshed(f.mgr.get(), &StockDictManager::refreshed);
        f.writeDict(kTwoEntries);
        const auto items = f.init();
        QCOMPARE(codes(items), (QStringList{"600519", "000001"}));  // the numeric code is dropped
        QCOMPARE(items[1].industryName, QStringLiteral("银行"));
        QVERIFY(f.logged(QStringLiteral("[StockDictMgr] init 使用本地缓存: items=2, version=null, updatedAt=null")));
        QVERIFY(f.logged(QStringLiteral(
            "触发静默刷新 (hardExpired=true, meta.version=null, meta.itemCount=null, softDays=3, hardDays=7)")));
        QTRY_COMPARE(f.allRequests().size(), 1);
        QCOMPARE(f.versionSent(0), QByteArray("-"));

        QTRY_COMPARE(refreshed.size(), 1);
        QCOMPARE(f.mgr->currentItems().size(), f.serverDictSize());
        QCOMPARE(f.metaFile(), (StockDictManager::Meta{kServerVersion, kNow, f.serverDictSize()}.toJson()));
        // The rewritten file uses the plain key names, whatever shape the answer had.
        QVERIFY(f.dictFile().startsWith(R"([{"code":"000001","name":"平安银行","py":"PAYH","industryName":"银行"},)"));
        QVERIFY(!QFile::exists(f.env.supportFile(QStringLiteral("stock_dict.tmp"))));
        QVERIFY(f.logged(
            QStringLiteral("silentRefresh success: version=%1, items=%2").arg(kServerVersion).arg(f.serverDictSize())));
        QVERIFY(testenv::drainPosted());
        QCOMPARE(refreshed.size(), 1);
    }

    // The staleness test on metadata read from the files.
    void staleness_data() {
        QTest::addColumn<qint64>("version");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<qint64>("itemCount");
        QTest::addColumn<QByteArray>("header");  // empty: no refresh
        QTest::addColumn<QString>("hard");
        const qint64 day = 86'400'000;
        QTest::newRow("fresh") << qint64(5) << qint64(3600000) << qint64(2) << QByteArray() << QString();
        QTest::newRow("exactly 3 days") << qint64(5) << 3 * day << qint64(2) << QByteArray() << QString();
        QTest::newRow("3 days and 1 ms") << qint64(5) << 3 * day + 1 << qint64(2) << QByteArray("5") << "false";
        QTest::newRow("exactly 7 days") << qint64(5) << 7 * day << qint64(2) << QByteArray("5") << "false";
        QTest::newRow("7 days and 1 ms") << qint64(5) << 7 * day + 1 << qint64(2) << QByteArray("5") << "true";
        QTest::newRow("updated in the future") << qint64(5) << -day << qint64(2) << QByteArray() << QString();
        QTest::newRow("version 0") << qint64(0) << qint64(1000) << qint64(2) << QByteArray("0") << "true";
        QTest::newRow("item count 0") << qint64(5) << qint64(1000) << qint64(0) << QByteArray("5") << "true";
    }
    void staleness() {
        QFETCH(qint64, version);
        QFETCH(qint64, age);
        QFETCH(qint64, itemCount);
        QFETCH(QByteArray, header);
        QFETCH(QString, hard);
        Fixture f;
        f.writeDict(kTwoEntries);
        f.writeMeta(version, kNow - age, itemCount);
        QCOMPARE(f.init().size(), 2);
        // The refresh runs in the background, so the test waits for it to end before reading the
        // request log.
        QTRY_VERIFY(!f.mgr->isRefreshing());
        if (header.isEmpty()) {
            QVERIFY(f.allRequests().isEmpty());
            QVERIFY(!f.logged(QStringLiteral("触发静默刷新")));
            // Without a refresh the metadata keeps its written time.
            QCOMPARE(f.mgr->meta()->updatedAt, kNow - age);
            return;
        }
        QCOMPARE(f.allRequests().size(), 1);
        QCOMPARE(f.versionSent(0), header);
        QVERIFY(f.logged(
            QStringLiteral("触发静默刷新 (hardExpired=%1, meta.version=%2, meta.itemCount=%3, softDays=3, hardDays=7)")
                .arg(hard)
                .arg(version)
                .arg(itemCount)));
        QVERIFY(f.logged(QStringLiteral("silentRefresh start, clientVersion=%1").arg(version)));
    }

    // The init log prints the metadata's time as local "yyyy-MM-ddTHH:mm:ss".
    void initLogsMetadata() {
        Fixture f;
        f.writeDict(kTwoEntries);
        const qint64 at = kNow - 5000;
        f.writeMeta(kServerVersion, at, 2);
        f.init();
        // The expected text is built with QDateTime's local time, so the check holds in any time
        // zone.
        const QString local = QDateTime::fromMSecsSinceEpoch(at).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        QVERIFY(f.logged(
            QStringLiteral("init 使用本地缓存: items=2, version=%1, updatedAt=%2").arg(kServerVersion).arg(local)));
    }

    // The server confirms the version: only the metadata's time moves.
    void notUpdated_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("version");
        QTest::newRow("version 0 keeps the stored one")
            << QByteArray(R"({"success":true,"updated":false,"version":0})") << qint64(5);
        QTest::newRow("no version keeps the stored one")
            << QByteArray(R"({"success":true,"updated":false})") << qint64(5);
        QTest::newRow("new version is taken")
            << QByteArray(R"({"success":true,"updated":false,"version":6})") << qint64(6);
    }
    void notUpdated() {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, version);
        Fixture f;
        QSignalSpy refreshed(f.mgr.get(), &StockDictManager::refreshed);
        f.writeDict(kTwoEntries);
        f.writeMeta(5, kNow - 4 * 86'400'000LL, 7);
        f.answerAllWith(answer);
        f.init();
        QTRY_VERIFY(!f.mgr->isRefreshing());
        QCOMPARE(f.versionSent(0), QByteArray("5"));
        QVERIFY(f.logged(QStringLiteral("silentRefresh: 版本一致（updated=false），仅更新 meta.updatedAt")));
        // The item count stays 7 although the file holds two entries; only the time becomes kNow.
        QCOMPARE(f.metaFile(), (StockDictManager::Meta{version, kNow, 7}.toJson()));
        QCOMPARE(*f.mgr->meta(), (StockDictManager::Meta{version, kNow, 7}));
        QCOMPARE(f.mgr->currentItems().size(), 2);
        // The dictionary file stays byte for byte as written, and no refreshed signal follows.
        QCOMPARE(f.dictFile(), kTwoEntries);
        QVERIFY(testenv::drainPosted());
        QCOMPARE(refreshed.size(), 0);
    }

    // Answers that change nothing: entries, both files and the metadata's time stay as they were,
    // so the next staleness test still finds the dictionary stale.
    void refreshChangesNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("logged");
        // A missing success field is treated as false and logs the same warning.
        QTest::newRow("success false") << 200
                                       << QByteArray(
                                              R"({"success":false,"updated":true,"version":9,"data":[{"code":"1"}]})")
                                       << "[WARN] [StockDictMgr] silentRefresh: API 返回 success=false";
        QTest::newRow("success missing") << 200 << QByteArray(R"({"updated":true,"version":9,"data":[{"code":"1"}]})")
                                         << "[WARN] [StockDictMgr] silentRefresh: API 返回 success=false";
        QTest::newRow("updated with empty data")
            << 200 << QByteArray(R"({"success":true,"updated":true,"version":9,"data":[]})")
            << "[WARN] [StockDictMgr] silentRefresh: updated=true 但 data 为空，丢弃本次更新";
        // An entry with a numeric code is dropped, so its data counts as empty.
        QTest::newRow("updated with only bad entries")
            << 200 << QByteArray(R"({"success":true,"updated":true,"version":9,"data":[{"code":1}]})")
            << "silentRefresh: updated=true 但 data 为空，丢弃本次更新";
        // These last two fail inside the API client, which logs its own error line.
        QTest::newRow("version as text")
            << 200 << QByteArray(R"({"success":true,"updated":true,"version":"9","data":[{"code":"1"}]})")
            << "[ERROR] [StockCompanyApi] getAll failed: ";
        QTest::newRow("server error") << 503 << QByteArray(R"({"message":"down"})")
                                      << "[ERROR] [StockCompanyApi] getAll failed: ";
    }
    void refreshChangesNothing() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, logged);
        Fixture f;
        QSignalSpy refreshed(f.mgr.get(), &StockDictManager::refreshed);
        f.writeDict(kTwoEntries);
        const qint64 old = kNow - 4 * 86'400'000LL;
        f.writeMeta(5, old, 2);
        const QByteArray metaBefore = f.metaFile();
        f.env.server().script("GET", kAll, standin::Reply::raw(answer, "application/json", status));
        f.init();
        QTRY_VERIFY(!f.mgr->isRefreshing());
        QVERIFY2(f.logged(logged), qPrintable(logged));
        QCOMPARE(f.mgr->currentItems().size(), 2);
        // Four days old before and after: the metadata file is unchanged byte for byte.
        QCOMPARE(f.metaFile(), metaBefore);
        QCOMPARE(f.mgr->meta()->updatedAt, old);
        QCOMPARE(f.dictFile(), kTwoEntries);
        // Still stale: the next init asks again.
        f.init();
        QTRY_COMPARE(f.allRequests().size(), 2);
        QTRY_VERIFY(!f.mgr->isRefreshing());
        QCOMPARE(refreshed.size(), 0);
    }

    // A dictionary file that cannot be written ends the pass: old entries and metadata stay.
    void dictWriteFails() {
        Fixture f;
        QSignalSpy refreshed(f.mgr.get(), &StockDictManager::refreshed);
        f.writeDict(kTwoEntries);
        // A directory at the temporary path makes the dictionary write fail before anything is
        // replaced.
        QVERIFY(QDir(f.env.supportDir()).mkdir(QStringLiteral("stock_dict.tmp")));
        f.init();
        QTRY_VERIFY(!f.mgr->isRefreshing());
        QVERIFY(f.logged(QStringLiteral("[ERROR] [StockDictMgr] silentRefresh error: ")));
        QCOMPARE(f.mgr->currentItems().size(), 2);
        // The file had no metadata and the pass ended early, so there is still none in memory or
        // on disk.
        QVERIFY(!f.mgr->meta());
        QVERIFY(!QFile::exists(f.env.supportFile(QStringLiteral("stock_dict_meta.json"))));
        QCOMPARE(f.dictFile(), kTwoEntries);
        QVERIFY(testenv::drainPosted());
        QCOMPARE(refreshed.size(), 0);
    }

    // A metadata write that fails is logged; the new entries are used all the same.
    void metaWriteFails() {
        Fixture f;
        QSignalSpy refreshed(f.mgr.get(), &StockDictManager::refreshed);
        f.writeDict(kTwoEntries);
        // A directory at the metadata path makes only the metadata write fail.
        QVERIFY(QDir(f.env.supportDir()).mkdir(QStringLiteral("stock_dict_meta.json")));
        f.init();
        QTRY_COMPARE(refreshed.size(), 1);
        QVERIFY(f.logged(QStringLiteral("[ERROR] [StockDictMgr] _writeMeta failed: ")));
        QCOMPARE(f.mgr->currentItems().size(), f.serverDictSize());
        // The metadata in memory still takes the server's version even though the write failed.
        QCOMPARE(f.mgr->meta()->version, kServerVersion);
    }

    // Unreadable files count as no cache: the asset serves and a refresh follows; corrupt metadata
    // counts as none.
    void corruptFiles_data() {
        QTest::addColumn<QByteArray>("dict");
        QTest::addColumn<QByteArray>("meta");
        QTest::addColumn<bool>("fromAsset");
        // A dictionary that cannot be read logs a cache error and falls back to the asset of at
        // least 5000 entries.
        QTest::newRow("dictionary not json") << QByteArray("[{\"code\":") << QByteArray() << true;
        QTest::newRow("dictionary not a list") << QByteArray(R"({"data":[]})") << QByteArray() << true;
        // Bad metadata alone logs no cache error: the file's two entries are used and the metadata
        // counts as absent.
        QTest::newRow("metadata of the wrong kind")
            << kTwoEntries << QByteArray(R"({"version":"20250601","updatedAt":1,"itemCount":2})") << false;
        QTest::newRow("metadata not json") << kTwoEntries << QByteArray("{") << false;
        QTest::newRow("metadata not an object") << kTwoEntries << QByteArray("[1]") << false;
    }
    void corruptFiles() {
        QFETCH(QByteArray, dict);
        QFETCH(QByteArray, meta);
        QFETCH(bool, fromAsset);
        Fixture f;
        f.writeDict(dict);
        // An empty byte array means no metadata file is written at all.
        if (!meta.isEmpty()) f.env.writeSupportFile(QStringLiteral("stock_dict_meta.json"), meta);
        const auto items = f.init();
        QVERIFY(!f.mgr->meta());
        QCOMPARE(f.logged(QStringLiteral("[ERROR] [StockDictMgr] _readCache failed: ")), fromAsset);
        if (fromAsset)
            QVERIFY(items.size() >= 5000);
        else
            QCOMPARE(items.size(), 2);
        QTRY_VERIFY(!f.mgr->isRefreshing());
        QCOMPARE(f.allRequests().size(), 1);
        // Every row has no usable metadata, so the refresh claims no version.
        QCOMPARE(f.versionSent(0), QByteArray("-"));
    }

    // No usable files: the packaged dictionary, then a refresh without a version.
    void assetFallback() {
        Fixture f;
        QSignalSpy refreshed(f.mgr.get(), &StockDictManager::refreshed);
        const auto items = f.init();
        QVERIFY2(items.size() >= 5000, qPrintable(QString::number(items.size())));
        // The log names the asset as the source and gives the count loaded from it.
        QVERIFY(f.logged(QStringLiteral("init 使用打包静态资源兜底: items=%1").arg(items.size())));
        bool found = false;
        for (const StockDictItem &i : items) found |= i.code == u"600519" && i.name == u"贵州茅台";
        QVERIFY(found);
        QTRY_COMPARE(f.allRequests().size(), 1);
        QCOMPARE(f.versionSent(0), QByteArray("-"));
        QTRY_COMPARE(refreshed.size(), 1);
        QCOMPARE(f.mgr->currentItems().size(), f.serverDictSize());
    }

    // Entries from the asset are not what the stored version describes: the refresh claims no
    // version, so the server sends the whole dictionary instead of confirming the stored one.
    void assetRefreshClaimsNoVersion() {
        Fixture f;
        QSignalSpy refreshed(f.mgr.get(), &StockDictManager::refreshed);
        // The only entry has a numeric code, so the file yields nothing and init falls back to the
        // asset.
        f.writeDict(R"([{"code":1}])");  // nothing usable in it
        f.writeMeta(kServerVersion, kNow - 1000, 5000);
        QVERIFY(f.init().size() >= 5000);
        // The metadata is fresh (1000 ms old) and is still read, yet the refresh below runs and
        // sends no version.
        QCOMPARE(f.mgr->meta()->version, kServerVersion);
        QTRY_COMPARE(f.allRequests().size(), 1);
        QCOMPARE(f.versionSent(0), QByteArray("-"));
        QTRY_COMPARE(refreshed.size(), 1);
        QCOMPARE(f.mgr->currentItems().size(), f.serverDictSize());
        QCOMPARE(f.mgr->meta()->itemCount, f.serverDictSize());

        // Entries that now match the files again claim their version.
        f.mgr->init();
        // Four days later the metadata is soft stale; this pass sends kServerVersion because the
        // entries in memory came from the refresh that wrote the files.
        Clock::setNowForTests([] { return kNow + 4 * 86'400'000LL; });
        f.init();
        QTRY_COMPARE(f.allRequests().size(), 2);
        QCOMPARE(f.versionSent(1), QByteArray::number(kServerVersion));
        QTRY_VERIFY(!f.mgr->isRefreshing());
    }

    // Neither files nor asset: empty, and a refresh whose empty answer is retried three times,
    // 1, 2 and 3 steps after the end of the previous pass, before giving up.
    void emptyEverywhereRetries() {
        Fixture f;
        // A path to a file that does not exist leaves no asset; the Fixture puts the real path
        // back.
        StockDictManager::assetPath = f.env.supportFile(QStringLiteral("missing.json"));
        QList<qint64> at;
        QElapsedTimer clock;
        clock.start();
        // Records the elapsed milliseconds of each request, so the gaps between passes can be
        // checked.
        f.env.server().script("GET", kAll, [&at, &clock](const standin::Request &) {
            at << clock.elapsed();
            return standin::Reply::raw(R"({"success":true,"updated":true,"version":1,"data":[]})");
        });
        QVERIFY(f.init().isEmpty());
        QVERIFY(f.logged(QStringLiteral("[ERROR] [StockDictMgr] _loadFromAssets failed: ")));
        QVERIFY(f.logged(QStringLiteral("[WARN] [StockDictMgr] init: 缓存 + 静态资源均为空，将依赖兜底实时搜索接口")));
        QTRY_VERIFY_WITH_TIMEOUT(f.logged(QStringLiteral("[WARN] [StockDictMgr] 字典生成重试已达上限(3次)，放弃")),
                                 5000);
        QVERIFY(testenv::drainPosted());
        // One first pass plus three retries.
        QCOMPARE(at.size(), 4);
        for (int n = 1; n <= 3; ++n) {
            QVERIFY(
                f.logged(QStringLiteral("字典为空，%1s 后重试 (第 %2/3 次)").arg(QString::number(0.04 * n)).arg(n)));
            // Gap n must be at least 40n ms minus 5 ms of timer slack: 35, 75 and 115 ms.
            QVERIFY2(at[n] - at[n - 1] >= 40 * n - 5,
                     qPrintable(QStringLiteral("gap %1: %2 ms").arg(n).arg(at[n] - at[n - 1])));
        }
        // No metadata exists at any point, so no pass claims a version.
        for (qsizetype k = 0; k < at.size(); ++k) QCOMPARE(f.versionSent(k), QByteArray("-"));
        QCOMPARE(f.env.logLines().filter(QStringLiteral("字典生成重试已达上限")).size(), 1);
    }

    // A retry that fills the dictionary ends the chain.
    void retryFillsDictionary() {
        Fixture f;
        QSignalSpy refreshed(f.mgr.get(), &StockDictManager::refreshed);
        StockDictManager::assetPath = f.env.supportFile(QStringLiteral("missing.json"));
        // A success-false answer with an empty dictionary is retried as well; the second request
        // gets the server's usual full answer.
        f.answerAllWith(R"({"success":false})", 1);
        QVERIFY(f.init().isEmpty());
        QTRY_COMPARE(refreshed.size(), 1);
        QCOMPARE(f.mgr->currentItems().size(), f.serverDictSize());
        QVERIFY(testenv::drainPosted());
        QCOMPARE(f.allRequests().size(), 2);
        QVERIFY(f.logged(QStringLiteral("第 1/3 次")));
        QVERIFY(!f.logged(QStringLiteral("第 2/3 次")));
    }

    // Memory first: a second init neither reads the files nor asks again while a pass runs.
    void memoryAndGuard() {
        Fixture f;
        f.writeDict(kTwoEntries);
        f.env.server().script("GET", kAll, [](const standin::Request &) {
            // The delayed answer keeps the first pass running while the second init is made.
            return standin::Reply::raw(R"({"success":true,"updated":false,"version":0})").after(200);
        });
        QCOMPARE(f.init().size(), 2);
        QVERIFY(f.mgr->isRefreshing());
        // With the file removed, the second init can only succeed from memory.
        QFile::remove(f.env.supportFile(QStringLiteral("stock_dict.json")));
        QCOMPARE(f.init().size(), 2);
        QVERIFY(f.logged(QStringLiteral("silentRefresh skipped (refreshing lock)")));
        // One cache log line shows the files were read once.
        QCOMPARE(f.env.logLines().filter(QStringLiteral("init 使用本地缓存")).size(), 1);
        QTRY_VERIFY(!f.mgr->isRefreshing());
        QCOMPARE(f.allRequests().size(), 1);
        QCOMPARE(f.mgr->currentItems().size(), 2);
    }

    // The manager goes while its refresh awaits the server: the late answer finishes the request's
    // own frame (it logs the answer) without reading the freed manager's client. The client here
    // reads one of its members after its answer; the sanitizer build reports such a read of a
    // freed one.
    void managerGoesWhileRefreshing() {
        Fixture f;
        // The manager is replaced before any init, so only this one, with the counting client,
        // subscribes and refreshes.
        f.mgr = std::make_unique<StockDictManager>(std::make_shared<CountingStockApi>());
        f.writeDict(kTwoEntries);
        // heldBack keeps the answer at the server until releaseHeld is called.
        f.env.server().script("GET", kAll, standin::Reply::raw(R"({"success":true,"updated":false})").heldBack());
        QCOMPARE(f.init().size(), 2);
        // Waiting until the server holds the request ensures the manager is destroyed while its
        // request is really open.
        QTRY_COMPARE(f.env.server().heldReplies(), 1);
        f.mgr.reset();
        QCOMPARE(f.env.server().releaseHeld(), 1);
        QTRY_VERIFY(f.logged(QStringLiteral("getAll: success=true")));
        QVERIFY(testenv::drainPosted());
    }

    // A cache clear empties the dictionary at once, drops the metadata and downloads the whole
    // dictionary again.
    void cacheClearedRefills() {
        Fixture f;
        QSignalSpy refreshed(f.mgr.get(), &StockDictManager::refreshed);
        f.writeDict(kTwoEntries);
        f.writeMeta(kServerVersion, kNow - 1000, 2);
        QCOMPARE(f.init().size(), 2);
        // Fresh metadata, so init sends no request; the first request below comes from the clear.
        QVERIFY(f.allRequests().isEmpty());
        f.env.server().script(
            "GET", kAll, standin::Reply::raw(R"({"success":true,"updated":true,"version":1,"data":[]})").after(100), 1);
        LocalCache::clearUserCache(QStringLiteral("10001"));
        QVERIFY(!QFile::exists(f.env.supportFile(QStringLiteral("stock_dict.json"))));
        QTRY_VERIFY(f.logged(QStringLiteral("收到缓存清除事件，清空字典内存缓存并强制刷新")));
        QVERIFY(f.mgr->currentItems().isEmpty());
        QVERIFY(!f.mgr->meta());
        QTRY_COMPARE(f.allRequests().size(), 1);
        QCOMPARE(f.versionSent(0), QByteArray("-"));
        // The empty answer is retried; the second answer fills the dictionary.
        QTRY_COMPARE(refreshed.size(), 1);
        QCOMPARE(f.allRequests().size(), 2);
        // The clear dropped the metadata, so the retry claims no version either.
        QCOMPARE(f.versionSent(1), QByteArray("-"));
        QCOMPARE(f.mgr->currentItems().size(), f.serverDictSize());
        QCOMPARE(f.mgr->meta()->version, kServerVersion);
        QVERIFY(QFile::exists(f.env.supportFile(QStringLiteral("stock_dict.json"))));
    }

    void cacheClearedEmptyAnswersGiveUp() {
        Fixture f;
        f.writeDict(kTwoEntries);
        f.writeMeta(kServerVersion, kNow - 1000, 2);
        f.init();
        f.answerAllWith(R"({"success":true,"updated":true,"version":1,"data":[]})");
        // An empty user id also triggers the clear event.
        LocalCache::clearUserCache(QString());
        QTRY_VERIFY_WITH_TIMEOUT(f.logged(QStringLiteral("字典生成重试已达上限(3次)，放弃")), 5000);
        QVERIFY(testenv::drainPosted());
        // One first pass and three retries, after which the chain gives up.
        QCOMPARE(f.allRequests().size(), 4);
        for (qsizetype k = 0; k < 4; ++k) QCOMPARE(f.versionSent(k), QByteArray("-"));
        QVERIFY(f.mgr->currentItems().isEmpty());
        // The next init reads the (now missing) files again and falls back to the asset.
        QVERIFY(f.init().size() >= 5000);
        QTRY_VERIFY(!f.mgr->isRefreshing());
    }

    // Only the manager that was initialised listens to cache clears.
    void noSubscriptionBeforeInit() {
        // The manager is built but init() is never called, so it has not subscribed to clears.
        Fixture f;
        LocalCache::clearUserCache(QString());
        QVERIFY(testenv::drainPosted());
        QVERIFY(!f.logged(QStringLiteral("收到缓存清除事件")));
        QVERIFY(f.allRequests().isEmpty());
    }
};

MIREL_TEST_MAIN(TestStockDictManager)
#include "tst_stock_dict_manager.moc"
