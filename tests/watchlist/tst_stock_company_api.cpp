/*
 * Checks the stock-company API client against the local test server. For getAll it covers the
 * version header, its parsing of normal, broken and oddly shaped answers, and its log lines. For
 * fallbackSearch it covers the two-character cutoff, the encoding of the keyword and the parsing
 * of answers. It also checks that the server serves the same codes as the packaged dictionary.
 * Each test builds its own TestEnv, and script() replaces the server's answer for one path;
 * results are read back from the request log and the log lines.
 */
#include "data/api/stock_company_api.h"
#include "data/local/stock_dict_manager.h"
#include "data/network/dio_client.h"
#include "standin/stock_state.h"
#include "test_env.h"
#include "test_main.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtTest>

using testenv::run;

namespace {

// The server's request log is filtered by these exact paths.
const QString kAll = QStringLiteral("/api/kline/stock-company/all");
const QString kSearch = QStringLiteral("/api/kline/stock-company/search/code");

}  // namespace

class TestStockCompanyApi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The version header goes out only with a version, in decimal; the stand-in answers "not
    // updated" to the version it holds and the whole dictionary to any other.
    void getAllVersionHeader_data() {
        // -1 is turned into std::nullopt in the test, so no header should be sent.
        QTest::addColumn<qint64>("version");  // -1: none
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("updated");
        QTest::newRow("no version") << qint64(-1) << QByteArray() << true;
        // Zero is still a version: it goes out as "0" and is not treated as absent.
        QTest::newRow("version 0") << qint64(0) << QByteArray("0") << true;
        QTest::newRow("older version") << qint64(20240101) << QByteArray("20240101") << true;
        // Every row expects version 20250601 in the answer; only a request that claims it gets
        // "not updated".
        QTest::newRow("current version") << qint64(20250601) << QByteArray("20250601") << false;
    }
    void getAllVersionHeader() {
        QFETCH(qint64, version);
        QFETCH(QByteArray, header);
        QFETCH(bool, updated);
        testenv::TestEnv env;
        StockCompanyApi api;
        const auto r = run(api.getAll(version < 0 ? std::nullopt : std::optional<qint64>(version)));
        const auto sent = env.server().requestsTo(kAll);
        QCOMPARE(sent.size(), 1);
        // header() gives an empty array for a missing header, so the case-insensitive scan below
        // is what tells a missing header from an empty one.
        QCOMPARE(sent[0].header("X-Dict-Version"), header);
        bool hasHeader = false;
        for (const auto &h : sent[0].headers) hasHeader |= h.first.compare("X-Dict-Version", Qt::CaseInsensitive) == 0;
        QCOMPARE(hasHeader, version >= 0);
        QVERIFY(r.success);
        QCOMPARE(r.updated, updated);
        QCOMPARE(r.version, qint64(20250601));
        // A "not updated" answer carries no entries.
        QCOMPARE(r.items.isEmpty(), !updated);
        if (updated) {
            QCOMPARE(r.items.size(), env.server().state<standin::StockState>().dict.size());
            QCOMPARE(r.items.first().code, QStringLiteral("000001"));
            QCOMPARE(r.items.first().name, QStringLiteral("平安银行"));
        }
        // Exactly one summary line per call, carrying the updated flag and the item count.
        QCOMPARE(
            env.logLines()
                .filter(QStringLiteral("[StockCompanyApi] getAll: success=true, updated=%1, version=20250601, items=%2")
                            .arg(updated ? QStringLiteral("true") : QStringLiteral("false"))
                            .arg(r.items.size()))
                .size(),
            1);
    }

    // The stand-in serves the client's packaged dictionary, so a demo's first refresh keeps every
    // stock the client ships with.
    void standinServesThePackagedDictionary() {
        testenv::TestEnv env;
        QFile packaged(StockDictManager::assetPath);
        QVERIFY(packaged.open(QIODevice::ReadOnly));
        QSet<QString> shipped;
        for (const QJsonValue &e : QJsonDocument::fromJson(packaged.readAll()).array())
            shipped.insert(e.toObject().value(QStringLiteral("code")).toString());
        // Guards against an empty or truncated asset, which would make the comparison below pass
        // trivially.
        QVERIFY(shipped.size() > 5000);
        StockCompanyApi api;
        const auto r = run(api.getAll(std::nullopt));
        QSet<QString> served;
        for (const StockDictItem &item : r.items) served.insert(item.code);
        QCOMPARE(r.items.size(), shipped.size());
        // Equal sizes plus equal code sets mean the answer holds each packaged code exactly once.
        QCOMPARE(served, shipped);
    }

    // Answers that cannot be read give the failure value and an error line; odd shapes that can be
    // read give what they hold.
    void getAllAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("items");
        // A version sent as text fails the whole answer with an error line, whereas a numeric code
        // in an entry only drops that entry.
        QTest::newRow("version as text")
            << 200 << QByteArray(R"({"success":true,"updated":true,"version":"9","data":[{"code":"1"}]})") << true
            << false << 0;
        QTest::newRow("server error") << 500 << QByteArray(R"({"message":"boom"})") << true << false << 0;
        QTest::newRow("not json") << 200 << QByteArray("<html>busy</html>") << true << false << 0;
        // A top-level array can be read, so no error line is logged, but it yields success false
        // and no items.
        QTest::newRow("array body") << 200 << QByteArray("[]") << false << false << 0;
        // {"code":600519} is dropped for its numeric code; {"stockCode":"000001"} is kept, so the
        // alternate key is read and one item remains.
        QTest::newRow("entries with numeric codes dropped")
            << 200
            << QByteArray(
                   R"({"success":true,"updated":true,"version":9,"data":[{"code":600519},{"stockCode":"000001"}]})")
            << false << true << 1;
    }
    void getAllAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, failed);
        QFETCH(bool, success);
        QFETCH(int, items);
        testenv::TestEnv env;
        env.server().script("GET", kAll, standin::Reply::raw(body, "application/json", status));
        StockCompanyApi api;
        // The version sent does not matter here; the scripted reply answers any request to this
        // path.
        const auto r = run(api.getAll(3));
        QCOMPARE(r.success, success);
        QCOMPARE(r.items.size(), items);
        if (!success) {
            QVERIFY(!r.updated);
            // The failure value: not updated, version 0 and no items.
            QCOMPARE(r.version, qint64(0));
        }
        QCOMPARE(env.logLines().filter(QStringLiteral("[ERROR] [StockCompanyApi] getAll failed: ")).size(),
                 failed ? 1 : 0);
        // Each call logs either the error line or the summary line, never both.
        QCOMPARE(env.logLines().filter(QStringLiteral("[StockCompanyApi] getAll: success=")).size(), failed ? 0 : 1);
    }

    void fallbackSearch() {
        testenv::TestEnv env;
        StockCompanyApi api;
        // Shorter than two characters: no request at all.
        QVERIFY(run(api.fallbackSearch(QStringLiteral("6"))).isEmpty());
        QVERIFY(run(api.fallbackSearch(QString())).isEmpty());
        QVERIFY(env.server().requestsTo(kSearch).isEmpty());

        const auto found = run(api.fallbackSearch(QStringLiteral("600519")));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].name, QStringLiteral("贵州茅台"));
        QCOMPARE(found[0].industryName, QStringLiteral("白酒"));
        QCOMPARE(env.server().requestsTo(kSearch).last().queryValue(QStringLiteral("keyword")),
                 QStringLiteral("600519"));

        // The keyword reaches the server as typed, delimiters and all.
        const QString odd = QStringLiteral("a+b&c=d %41#中");
        run(api.fallbackSearch(odd));
        QCOMPARE(env.server().requestsTo(kSearch).last().queryValue(QStringLiteral("keyword")), odd);
        // One query item shows the keyword was encoded as a whole: "&" and "=" did not split it,
        // and "%41" arrived as literal text.
        QCOMPARE(env.server().requestsTo(kSearch).last().query.queryItems().size(), 1);
    }

    void fallbackSearchAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("logged");
        // Of the three data elements only the first is kept: 7 is not an object, and {"code":1}
        // has a numeric code.
        QTest::newRow("entries") << 200
                                 << QByteArray(
                                        R"({"code":200,"data":[{"code":"300750","industryName":"电池"},7,{"code":1}]})")
                                 << 1 << false;
        // Data that is an object, or a bare top-level list, gives no items and no error line; only
        // the 502 answer is logged.
        QTest::newRow("data not a list") << 200 << QByteArray(R"({"code":200,"data":{"code":"300750"}})") << 0 << false;
        QTest::newRow("bare list") << 200 << QByteArray(R"([{"code":"300750"}])") << 0 << false;
        QTest::newRow("server error") << 502 << QByteArray(R"({"message":"bad gateway"})") << 0 << true;
    }
    void fallbackSearchAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, items);
        QFETCH(bool, logged);
        testenv::TestEnv env;
        env.server().script("GET", kSearch, standin::Reply::raw(body, "application/json", status));
        StockCompanyApi api;
        QCOMPARE(run(api.fallbackSearch(QStringLiteral("300750"))).size(), items);
        QCOMPARE(
            env.logLines().filter(QStringLiteral("[ERROR] [StockCompanyApi] fallbackSearch(code) failed: ")).size(),
            logged ? 1 : 0);
    }
};

MIREL_TEST_MAIN(TestStockCompanyApi)
#include "tst_stock_company_api.moc"
