/*
 * Tests UserStockApi against a scripted HTTP test server, covering listing, adding, removing and
 * pinning watchlist stocks and the local cache of the list. Each slot builds a fresh
 * testenv::TestEnv, which provides the server with its recorded requests and per-user rows, plus
 * the captured log lines. run waits for an API call and returns its value or throws. The list
 * slots check which rows survive filtering and when the whole load fails, the write slots check
 * how each answer becomes a bool and that writes only warn, and the cache slots check the key
 * choice and the stored file format.
 */
#include "data/api/api_support.h"
#include "data/api/user_stock_api.h"
#include "data/local/local_cache.h"
#include "data/models/json_reader.h"
#include "data/network/dio_client.h"
#include "standin/stock_state.h"
#include "task_expect.h"
#include "test_env.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace std::chrono_literals;
using testenv::run;

namespace {

const QString kList = QStringLiteral("/api/user-stock/list");
const QString kAdd = QStringLiteral("/api/user-stock/add");
const QString kRemove = QStringLiteral("/api/user-stock/remove");
const QString kPin = QStringLiteral("/api/user-stock/pin");
// Holds a text that no real stock code looks like, so the filtering table can mark rows that
// expect the load to fail.
const QStringList kFails{QStringLiteral("<the load fails>")};

// Reduces rows to their codes in list order, so one comparison checks both membership and order.
QStringList codes(const QList<UserStockItem> &rows) {
    QStringList out;
    for (const UserStockItem &r : rows) out << r.stockCode;
    return out;
}

// Returns a reference into the server's stored rows for one user id, so a test can inspect what
// the server kept without going through the API.
QList<QJsonObject> &serverRows(testenv::TestEnv &env, const QString &user) {
    return env.server().state<standin::StockState>().rowsOf(user);
}

}  // namespace

class TestUserStockApi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The stand-in's demo watchlist: the logically deleted row is left out, the rest keep the
    // server's order and their market fields.
    void listSeededRows() {
        // The user id set on the shared DioClient is sent as the X-User-Id header, which the last
        // header comparison checks.
        testenv::TestEnv env;
        DioClient::instance().setUserId(QStringLiteral("10001"));
        UserStockApi api;
        const auto rows = run(api.list());
        QCOMPARE(codes(rows), (QStringList{"600519", "300750", "600036", "002594", "601318"}));
        QCOMPARE(rows[0].stockName, QStringLiteral("贵州茅台"));
        QCOMPARE(rows[0].userId, 10001);
        QCOMPARE(rows[0].pinned, 1);
        QCOMPARE(rows[0].industryName, std::optional<QString>(QStringLiteral("白酒")));
        QCOMPARE(rows[1].changePct, std::optional<double>(-0.87));
        QCOMPARE(env.server().requestsTo(kList).last().header("X-User-Id"), QByteArray("10001"));
        // The row at index 5, the last of six, has a deleteTime and is dropped, so rawLen 6 gives
        // filteredLen 5.
        QVERIFY(!env.logLines().filter(QStringLiteral("list() 第 5 条过滤: 有 deleteTime（逻辑删除）")).isEmpty());
        QVERIFY(!env.logLines().filter(QStringLiteral("list() rawLen=6 filteredLen=5")).isEmpty());
    }

    // Which rows survive: one bad row never fails the list.
    void listFiltering_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QString>("logged");
        // Tracing the seven entries: id 1 has a blank deleteTime, which counts as none, so it is
        // kept. id 2 has a real deleteTime and id 0 is dropped. The text id "4" fails to decode,
        // id 5 has a blank code, and the bare text is not an object. id 7, with a numeric code and
        // a null deleteTime, is kept with its code as text. That gives rawLen 7 and filteredLen 2.
        const QByteArray rows = R"([{"id":1,"stockCode":"600519","deleteTime":"  "},)"
                                R"({"id":2,"stockCode":"300750","deleteTime":"2025-05-01 08:00:00"},)"
                                R"({"id":0,"stockCode":"600036"},)"
                                R"({"id":"4","stockCode":"002594"},)"
                                R"({"id":5,"stockCode":"  "},)"
                                R"("600000",)"
                                R"({"id":7,"stockCode":601318,"deleteTime":null}])";
        QTest::newRow("bare array") << rows << QStringList{"600519", "601318"} << "list() rawLen=7 filteredLen=2";
        // The same rows wrapped in a code, message and data object are unwrapped and then filtered
        // the same way.
        QTest::newRow("wrapped") << QByteArray(R"({"code":200,"message":"success","data":)" + rows + "}")
                                 << QStringList{"600519", "601318"} << "list() rawLen=7 filteredLen=2";
        // An answer without the rows says nothing about the watchlist: the load fails.
        QTest::newRow("null data falls back to the body")
            << QByteArray(R"({"code":200,"data":null})") << kFails << "list() data 不是 List，类型=Map";
        // An object in data is not searched for an inner list; only a list, either at data or as
        // the whole body, is accepted.
        QTest::newRow("data is an object") << QByteArray(R"({"data":{"list":[{"id":1,"stockCode":"600519"}]}})")
                                           << kFails << "list() data 不是 List，类型=Map";
        // A null data and a missing data both leave the whole object as the candidate, which is a
        // map. The load then throws json::FormatError and logs the kind it found.
        QTest::newRow("an empty object") << QByteArray("{}") << kFails << "list() data 不是 List，类型=Map";
        // Any non-null deleteTime that is not text, even 0, counts as present, so the only row is
        // dropped.
        QTest::newRow("deleteTime as a number") << QByteArray(R"([{"id":1,"stockCode":"600519","deleteTime":0}])")
                                                << QStringList{} << "list() 第 0 条过滤: 有 deleteTime（逻辑删除）";
    }
    void listFiltering() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, kept);
        QFETCH(QString, logged);
        testenv::TestEnv env;
        env.server().script("GET", kList, standin::Reply::raw(body));
        UserStockApi api;
        // Rows that expect failure are matched against kFails. Their failure must be
        // json::FormatError, not a network error.
        if (kept == kFails)
            QVERIFY(testenv::failure<json::FormatError>(api.list()));
        else
            QCOMPARE(codes(run(api.list())), kept);
        // The log check runs on both outcomes; QVERIFY2 prints the expected line when it is
        // missing.
        QVERIFY2(!env.logLines().filter(logged).isEmpty(), qPrintable(logged));
    }

    void listRowLogs() {
        testenv::TestEnv env;
        // The three entries produce three kinds of per-row log. A non-object gets a warning naming
        // its kind. A row that fails to decode gets one warning with a stack trace. A kept row
        // gets an info line with its raw deleteTime and hasDeleteTime false.
        env.server().script(
            "GET", kList,
            standin::Reply::raw(R"([7,{"id":"4","stockCode":"1"},{"id":3,"stockCode":"2","deleteTime":" "}])"));
        UserStockApi api;
        run(api.list());
        const QStringList lines = env.logLines();
        QVERIFY(
            !lines.filter(QStringLiteral("[WARN] [UserStockApi] list() 第 0 条不是 Map，类型=int，跳过")).isEmpty());
        const QStringList bad = lines.filter(
            QStringLiteral("[WARN] [UserStockApi] 跳过第 1 条格式异常的自选股记录（已忽略，不影响整个列表加载）| "));
        // The row that failed to decode is warned about exactly once.
        QCOMPARE(bad.size(), 1);
        QVERIFY2(bad[0].contains(QStringLiteral("\n  ")), qPrintable(bad[0]));  // the stack line
        QVERIFY(!lines
                     .filter(QStringLiteral(
                         "[INFO] [UserStockApi] list() 第 2 条: id=3 stockCode=2 deleteTime=  hasDeleteTime=false"))
                     .isEmpty());
        QVERIFY(!lines.filter(QStringLiteral("[INFO] [UserStockApi] list() statusCode=200 | rawType=List")).isEmpty());
    }

    // A page that is no JSON or a refusal beside rows is no list: the load fails with its text rather
    // than showing an empty or a stale watchlist.
    void listAnswersThatAreNoList_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failsWith");
        QTest::newRow("text body") << QByteArray("ok") << QStringLiteral("服务器返回了无法识别的内容");
        // A refusing code outweighs the rows in data: the load fails with the server's own message
        // text.
        QTest::newRow("refusal beside rows")
            << QByteArray(R"({"code":500,"message":"自选服务异常","data":[{"id":1,"stockCode":"600519"}]})")
            << QStringLiteral("自选服务异常");
    }
    void listAnswersThatAreNoList() {
        QFETCH(QByteArray, body);
        QFETCH(QString, failsWith);
        testenv::TestEnv env;
        env.server().script("GET", kList, standin::Reply::raw(body, "text/plain"));
        UserStockApi api;
        QString raised;
        // Only an ApiException fills raised; any other exception escapes and fails the test.
        try {
            run(api.list());
        } catch (const ApiException &e) {
            raised = e.message();
        }
        QCOMPARE(raised, failsWith);
        // Each failed list logs exactly one warning.
        QCOMPARE(env.logLines().filter(QStringLiteral("[WARN] [UserStockApi] list() failed | ")).size(), 1);
    }

    // A failed list raises to the caller after a warning with four stack lines.
    void listFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("hang");
        QTest::addColumn<int>("kind");
        // HTTP 500 and 403 both map to badResponse. A reply that never comes maps to timeLimit
        // once callLimit has passed.
        QTest::newRow("server error") << 500 << false << int(ErrorKind::badResponse);
        QTest::newRow("refused") << 403 << false << int(ErrorKind::badResponse);
        QTest::newRow("limit") << 0 << true << int(ErrorKind::timeLimit);
    }
    void listFailures() {
        QFETCH(int, status);
        QFETCH(bool, hang);
        QFETCH(int, kind);
        testenv::TestEnv env;
        // callLimit is static and shared by every UserStockApi. It is shortened so the hanging row
        // finishes quickly, and restored before any QCOMPARE can return early.
        const auto saved = UserStockApi::callLimit;
        UserStockApi::callLimit = 150ms;
        env.server().script("GET", kList,
                            hang ? standin::Reply::hang() : standin::Reply::error(status, QStringLiteral("no")));
        UserStockApi api;
        std::optional<ErrorKind> raised;
        try {
            run(api.list());
        } catch (const ApiError &e) {
            raised = e.kind();
        }
        UserStockApi::callLimit = saved;
        // -1 stands for no exception, which matches none of the listed kinds.
        QCOMPARE(raised ? int(*raised) : -1, kind);
        const QStringList warned = env.logLines().filter(QStringLiteral("[WARN] [UserStockApi] list() failed | "));
        QCOMPARE(warned.size(), 1);
        // Each stack line begins with a newline and two spaces, so four such breaks mean four
        // stack lines.
        QCOMPARE(warned[0].count(QStringLiteral("\n  ")), 4);
    }

    void addBody() {
        testenv::TestEnv env;
        UserStockApi api;
        QVERIFY(run(api.add(QStringLiteral("688981"), QStringLiteral("中芯国际"), QStringLiteral("ZXGJ"))));
        const auto sent = env.server().requestsTo(kAdd);
        QCOMPARE(sent.size(), 1);
        // The body is compact JSON with the keys in stockCode, stockName, py order.
        QCOMPARE(sent[0].body, QByteArray(R"({"stockCode":"688981","stockName":"中芯国际","py":"ZXGJ"})"));
        QVERIFY(!env.logLines()
                     .filter(QStringLiteral("add(stockCode=688981) statusCode=200 | rawType=Map | rawData="))
                     .isEmpty());
        QVERIFY(!env.logLines().filter(QStringLiteral("add(stockCode=688981) _parseBoolResult => true")).isEmpty());
        // The new row is listed first; a second add of the same code is refused.
        QCOMPARE(run(api.list()).first().stockCode, QStringLiteral("688981"));
        // The server keeps the row from the first add, so adding the same code again returns
        // false.
        QVERIFY(!run(api.add(QStringLiteral("688981"), QStringLiteral("中芯国际"), QStringLiteral("ZXGJ"))));
    }

    // How the answer of a write decides its result, per operation.
    void writeResults_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("expected");
        // Every shared row runs for all three operations, and its name is prefixed with the
        // operation.
        const QList<QString> ops{"add", "remove", "pin"};
        for (const QString &op : ops) {
            const QByteArray o = op.toUtf8();
            // When data is null, the code decides: 200 means success and 500 does not.
            QTest::newRow(o + ": data null, code 200")
                << op << 200 << QByteArray(R"({"code":200,"data":null})") << true;
            QTest::newRow(o + ": data null, code 500")
                << op << 200 << QByteArray(R"({"code":500,"data":null})") << false;
            // A data false decides before a code of 200.
            QTest::newRow(o + ": data decides before code")
                << op << 200 << QByteArray(R"({"code":200,"data":false})") << false;
            QTest::newRow(o + ": data as number") << op << 200 << QByteArray(R"({"code":200,"data":1})") << true;
            // A code that refuses outweighs the flags beside it, as a number or as text.
            QTest::newRow(o + ": code 500 beside data true")
                << op << 200 << QByteArray(R"({"code":500,"data":true})") << false;
            QTest::newRow(o + ": code 500 beside data 1")
                << op << 200 << QByteArray(R"({"code":500,"data":1})") << false;
            QTest::newRow(o + ": code 200 as text") << op << 200 << QByteArray(R"({"code":"200"})") << true;
            QTest::newRow(o + ": code 2e20") << op << 200 << QByteArray(R"({"code":2e20,"data":true})") << false;
            // Without code, data or success, nothing confirms the write, so the result is false.
            QTest::newRow(o + ": nothing said") << op << 200 << QByteArray(R"({"message":"已受理"})") << false;
            QTest::newRow(o + ": empty object") << op << 200 << QByteArray("{}") << false;
            // With no data, success decides before code, so success 0 beats code 200.
            QTest::newRow(o + ": success when no data")
                << op << 200 << QByteArray(R"({"success":0,"code":200})") << false;
            // Code 0 counts as success, like 200.
            QTest::newRow(o + ": code 0") << op << 200 << QByteArray(R"({"code":0})") << true;
            // A code given as text is judged by its number: "200" succeeds and "500" does not.
            QTest::newRow(o + ": code as text") << op << 200 << QByteArray(R"({"code":"500"})") << false;
            // A bare JSON value decides on its own: false gives false, and a nonzero number such
            // as 2 gives true.
            QTest::newRow(o + ": bare boolean") << op << 200 << QByteArray("false") << false;
            QTest::newRow(o + ": bare number") << op << 200 << QByteArray("2") << true;
            // Text that is no JSON (a gateway's page) wrote nothing.
            QTest::newRow(o + ": text body") << op << 200 << QByteArray("done") << false;
            QTest::newRow(o + ": a gateway's page")
                << op << 200 << QByteArray("<html><body>502 Bad Gateway</body></html>") << false;
            // An HTTP error status overrides a body that says success. This is the only shared row
            // whose status produces a warning.
            QTest::newRow(o + ": http error") << op << 500 << QByteArray(R"({"code":200,"data":true})") << false;
        }
        // An empty body is judged by status and operation: remove succeeds only on 204, and add
        // and pin only on 201.
        QTest::newRow("remove: 204 empty") << "remove" << 204 << QByteArray() << true;
        QTest::newRow("add: 204 empty") << "add" << 204 << QByteArray() << false;
        QTest::newRow("pin: 204 empty") << "pin" << 204 << QByteArray() << false;
        QTest::newRow("add: 201 empty") << "add" << 201 << QByteArray() << true;
        QTest::newRow("pin: 201 empty") << "pin" << 201 << QByteArray() << true;
        QTest::newRow("remove: 201 empty") << "remove" << 201 << QByteArray() << false;
        // Remove answered with status 202 and an empty list body gives false.
        QTest::newRow("remove: 202 text") << "remove" << 202 << QByteArray("[]") << false;
    }
    void writeResults() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, expected);
        testenv::TestEnv env;
        // Each operation has its own HTTP method: POST to add, DELETE to remove and PUT to pin.
        const QByteArray method = op == QLatin1String("add")      ? "POST"
                                  : op == QLatin1String("remove") ? "DELETE"
                                                                  : "PUT";
        env.server().script(
            method, QStringLiteral("/api/user-stock/") + op,
            standin::Reply::raw(body, body.isEmpty() ? QByteArray() : QByteArray("application/json"), status));
        UserStockApi api;
        // result starts as the opposite of the expected value, so a branch that never assigned it
        // cannot pass.
        bool result = !expected;
        if (op == QLatin1String("add"))
            result = run(api.add(QStringLiteral("600519"), QStringLiteral("贵州茅台"), QStringLiteral("GZMT")));
        else if (op == QLatin1String("remove"))
            result = run(api.remove(QStringLiteral("600519")));
        else
            result = run(api.pin(QStringLiteral("600519")));
        QCOMPARE(result, expected);
        // Only a status of 300 or more logs a failure warning; a body that says no gives a false
        // result but no warning.
        QCOMPARE(env.logLines()
                     .filter(QStringLiteral("[WARN] [UserStockApi] %1(stockCode=600519) failed | ").arg(op))
                     .size(),
                 status >= 300 ? 1 : 0);
    }

    void writesNeverRaise() {
        testenv::TestEnv env;
        const auto saved = UserStockApi::callLimit;
        // Every write hangs past the 120 ms limit, and each returns false instead of throwing as
        // list does.
        UserStockApi::callLimit = 120ms;
        env.server().script("*", QStringLiteral("/api/user-stock/*"), standin::Reply::hang());
        UserStockApi api;
        QVERIFY(!run(api.add(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("A"))));
        QVERIFY(!run(api.remove(QStringLiteral("1"))));
        QVERIFY(!run(api.pin(QStringLiteral("1"))));
        UserStockApi::callLimit = saved;
        // The timeout warning names the exception type after the operation and code, and it
        // carries four stack lines like list's warning.
        const QStringList warned =
            env.logLines().filter(QStringLiteral("[WARN] [UserStockApi] pin(stockCode=1) failed | TimeoutException"));
        QCOMPARE(warned.size(), 1);
        QCOMPARE(warned[0].count(QStringLiteral("\n  ")), 4);
    }

    // One pinned stock at most; pinning without a code clears it.
    void pinAndRemoveOnServer() {
        testenv::TestEnv env;
        DioClient::instance().setUserId(QStringLiteral("10002"));
        UserStockApi api;
        QVERIFY(run(api.pin(QStringLiteral("300750"))));
        // The code travels as a query parameter.
        QCOMPARE(env.server().requestsTo(kPin).last().queryValue(QStringLiteral("stockCode")),
                 QStringLiteral("300750"));
        auto rows = run(api.list());
        QCOMPARE(rows[0].pinned, 0);  // 600519 lost its pin
        QCOMPARE(rows[1].pinned, 1);

        // An empty code sends no query at all and unpins every row.
        QVERIFY(run(api.pin(QString())));
        QVERIFY(!env.server().requestsTo(kPin).last().query.hasQueryItem(QStringLiteral("stockCode")));
        QVERIFY(env.server().requestsTo(kPin).last().query.isEmpty());
        for (const UserStockItem &r : run(api.list())) QCOMPARE(r.pinned, 0);

        // A code that is not in the watchlist is refused with false.
        QVERIFY(!run(api.pin(QStringLiteral("999999"))));  // not in the watchlist

        QVERIFY(run(api.remove(QStringLiteral("600036"))));
        const auto removeReq = env.server().requestsTo(kRemove).last();
        QCOMPARE(removeReq.queryValue(QStringLiteral("stockCode")), QStringLiteral("600036"));
        // Remove also sends its code in the query and leaves the body empty.
        QVERIFY(removeReq.body.isEmpty());
        QVERIFY(!codes(run(api.list())).contains(QStringLiteral("600036")));
        // Once the row is gone, a second remove of the same code returns false.
        QVERIFY(!run(api.remove(QStringLiteral("600036"))));
    }

    // Each user has a watchlist of their own on the server.
    void perUserServerState() {
        testenv::TestEnv env;
        UserStockApi api;
        // The user id on the shared client chooses which of the server's watchlists a call reads.
        // Switching users between calls on the same api object changes the rows returned.
        DioClient::instance().setUserId(QStringLiteral("20001"));
        QVERIFY(run(api.add(QStringLiteral("601012"), QStringLiteral("隆基绿能"), QStringLiteral("LJLN"))));
        DioClient::instance().setUserId(QStringLiteral("20002"));
        QVERIFY(!codes(run(api.list())).contains(QStringLiteral("601012")));
        // The first row stored for user 20001 is the code that user added, read straight from the
        // server state.
        QCOMPARE(serverRows(env, QStringLiteral("20001")).first().value(QStringLiteral("stockCode")).toString(),
                 QStringLiteral("601012"));
    }

    // The cache key: the signed-in user, else the client's user id, else "default".
    void cacheKey_data() {
        QTest::addColumn<QString>("signedIn");  // "-": nobody
        QTest::addColumn<QString>("clientId");  // "-": none
        QTest::addColumn<QString>("key");
        QTest::newRow("signed-in user wins") << "10001"
                                             << "77"
                                             << "cache_watchlist_10001";
        QTest::newRow("trimmed") << " 10001 "
                                 << "-"
                                 << "cache_watchlist_10001";
        // A signed-in id that is blank after trimming falls back to the client id 88. With
        // neither, the key ends in default.
        QTest::newRow("blank user, client id") << "  "
                                               << "88"
                                               << "cache_watchlist_88";
        QTest::newRow("client id only") << "-"
                                        << "88"
                                        << "cache_watchlist_88";
        QTest::newRow("nobody") << "-"
                                << "-"
                                << "cache_watchlist_default";
    }
    void cacheKey() {
        QFETCH(QString, signedIn);
        QFETCH(QString, clientId);
        QFETCH(QString, key);
        testenv::TestEnv env(false);
        // nullopt leaves the client with no user id, so only the signed-in column can supply one.
        DioClient::instance().setUserId(clientId == QLatin1String("-") ? std::nullopt
                                                                       : std::optional<QString>(clientId));
        // A "-" in the table passes an empty QString, which counts as nobody signed in.
        QCOMPARE(UserStockApi::cacheKey(signedIn == QLatin1String("-") ? QString() : signedIn), key);
        // cacheKeyFor prefixes whatever id it is given and has no fallback.
        QCOMPARE(UserStockApi::cacheKeyFor(QStringLiteral("5")), QStringLiteral("cache_watchlist_5"));
    }

    // The cache holds the rows as toJson writes them; a row that no longer parses is dropped alone.
    void cacheRoundTrip() {
        testenv::TestEnv env(false);
        const QString key = UserStockApi::cacheKeyFor(QStringLiteral("10001"));
        // The first row is decoded from industry_name so that the file check can show the key
        // written as industryName.
        const QList<UserStockItem> rows{
            UserStockItem::fromJson(
                json::parse(R"({"id":9,"stockCode":"300750","industry_name":"电池","price":201.35})")->toObject()),
            UserStockItem::fromJson(json::parse(R"({"id":8,"stockCode":"600519","pinned":1})")->toObject()),
        };
        LocalCache::saveList<UserStockItem>(key, rows);
        const QByteArray file = env.readSupportFile(key + QStringLiteral(".json"));
        // A saved file wraps the list in an object holding the format tag _v 1 and the rows under
        // data.
        QVERIFY(file.startsWith(R"({"_v":1,"data":[)"));
        QVERIFY(file.contains(R"("industryName":"电池")"));
        QVERIFY(!file.contains("industry_name"));
        // Loading with fromJson as the row decoder gives back rows equal to those saved.
        QCOMPARE(LocalCache::loadList<UserStockItem>(key, &UserStockItem::fromJson), rows);

        // Rewriting the file with id as text makes that row throw in fromJson. loadList drops it
        // and keeps the other row.
        env.writeSupportFile(key + QStringLiteral(".json"),
                             R"({"_v":1,"data":[{"id":"9","stockCode":"300750"},{"id":8,"stockCode":"600519"}]})");
        const auto loaded = LocalCache::loadList<UserStockItem>(key, &UserStockItem::fromJson);
        QCOMPARE(codes(loaded), QStringList{"600519"});
    }
};

// The class is declared in this .cpp file, so its Q_OBJECT code comes from the moc file included
// after it.
MIREL_TEST_MAIN(TestUserStockApi)
#include "tst_user_stock_api.moc"
