// The agent-server clients against the stand-in server: single-record unwrapping, list shapes,
// which failures are raised and which become empty results, limits, ids in paths, and the log.
#include "data/api/agent_api.h"
#include "data/api/conversation_api.h"
#include "data/api/models_api.h"
#include "data/api/run_api.h"
#include "data/config/agent_config.h"
#include "data/models/json_reader.h"
#include "standin/chat_state.h"
#include "task_expect.h"
#include "test_env.h"
#include "test_main.h"

#include <QtTest>

using namespace std::chrono_literals;
using standin::Reply;

namespace {
// Every conversation route lives under this path; route patterns such as "/:id" add one path
// segment each.
const QString kThreads = QStringLiteral("/api/deerflow/api/threads");
const QString kSeededChat = QStringLiteral("5b1f0c2e-8d3a-4f6b-9a21-0c7e4d2f1a01");
const QString kSeededAgent = QStringLiteral("5b1f0c2e-8d3a-4f6b-9a21-0c7e4d2f1a02");

// Plain-text content type, so the client cannot rely on the header and has to parse the body text
// itself.
Reply text(const QByteArray &body) {
    return Reply::raw(body, "text/plain; charset=utf-8");
}

// The log is joined into one text so that a part can be found anywhere, as a substring.
bool logged(const testenv::TestEnv &env, const QString &part) {
    return env.logLines().join(QLatin1Char('\n')).contains(part);
}
}  // namespace

class TestAgentServerApi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A code of 200 (number or text) or 0 counts as success. The record is "data" when that is an
    // object, otherwise the whole object. Any other code, or success false, is a business error
    // whose text comes from msg, then message, then "请求失败: <code>".
    void unwrapMap_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("threadId");  // empty: fails
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("errorLogged");
        QTest::newRow("get: code text 200 with data")
            << QByteArray("GET") << QByteArray(R"({"code":"200","msg":"ok","data":{"thread_id":"t1"}})")
            << QStringLiteral("t1") << QString() << false;
        QTest::newRow("get: code 200 bare record")
            << QByteArray("GET") << QByteArray(R"({"code":200,"thread_id":"t2"})") << QStringLiteral("t2") << QString()
            << false;
        // Here "data" is a string, not an object, so the whole object is the record.
        QTest::newRow("get: bare record") << QByteArray("GET") << QByteArray(R"({"thread_id":"t3","data":"x"})")
                                          << QStringLiteral("t3") << QString() << false;
        QTest::newRow("get: business error with msg")
            << QByteArray("GET") << QByteArray(R"({"code":500,"msg":"线程不存在"})") << QString()
            << QStringLiteral("get 业务错误: 线程不存在") << true;
        QTest::newRow("get: business error with message")
            << QByteArray("GET") << QByteArray(R"({"code":"E9","message":"坏了"})") << QString()
            << QStringLiteral("get 业务错误: 坏了") << true;
        QTest::newRow("get: business error without text")
            << QByteArray("GET") << QByteArray(R"({"code":401})") << QString()
            << QStringLiteral("get 业务错误: 请求失败: 401") << true;
        QTest::newRow("get: code 0 says yes like 200")
            << QByteArray("GET") << QByteArray(R"({"code":0,"data":{"thread_id":"t"}})") << QStringLiteral("t")
            << QString() << false;
        // success false refuses the answer even though a thread_id is present.
        QTest::newRow("get: success false")
            << QByteArray("GET") << QByteArray(R"({"success":false,"message":"无权访问","thread_id":"t"})") << QString()
            << QStringLiteral("get 业务错误: 无权访问") << true;
        // An array answer yields its first element, so t4 wins over t5.
        QTest::newRow("create: JSON array text")
            << QByteArray("POST") << QByteArray(R"([{"thread_id":"t4"},{"thread_id":"t5"}])") << QStringLiteral("t4")
            << QString() << false;
        // Empty array and blank or empty bodies are raised without an ERROR log line, unlike the
        // other failures.
        QTest::newRow("create: empty array")
            << QByteArray("POST") << QByteArray("[]") << QString() << QStringLiteral("create 返回空数组") << false;
        QTest::newRow("create: blank text")
            << QByteArray("POST") << QByteArray("  \n ") << QString() << QStringLiteral("create 返回空响应体") << false;
        QTest::newRow("create: empty body")
            << QByteArray("POST") << QByteArray() << QString() << QStringLiteral("create 返回空响应体") << false;
        QTest::newRow("create: a number") << QByteArray("POST") << QByteArray("42") << QString()
                                          << QStringLiteral("create 响应结构异常，期望对象但收到 int") << true;
        QTest::newRow("create: not JSON") << QByteArray("POST") << QByteArray("<html>gateway</html>") << QString()
                                          << QStringLiteral("create 返回非 JSON 响应: <html>gateway</html>") << true;
        // A JSON string whose text is itself JSON is parsed a second time to reach the record.
        QTest::newRow("create: JSON text inside a JSON string")
            << QByteArray("POST") << QByteArray("\"{\\\"thread_id\\\":\\\"t6\\\"}\"") << QStringLiteral("t6")
            << QString() << false;
    }
    // Both routes get the same answer, so one row can drive either get (any id matches ":id") or
    // create; failing rows must raise json::FormatError with the exact message.
    void unwrapMap() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, answer);
        QFETCH(QString, threadId);
        QFETCH(QString, error);
        QFETCH(bool, errorLogged);
        testenv::TestEnv env;
        env.server().script("GET", kThreads + QStringLiteral("/:id"), text(answer));
        env.server().script("POST", kThreads, text(answer));
        ConversationApi api;
        auto call = [&] { return method == "GET" ? api.get(QStringLiteral("x")) : api.create(std::nullopt, {}); };
        if (!threadId.isEmpty()) {
            QCOMPARE(testenv::run(call()).threadId, threadId);
            return;
        }
        const auto e = testenv::failure<json::FormatError>(call());
        QVERIFY(e);
        QCOMPARE(e->message(), error);
        // An ERROR line from ConversationApi must appear exactly when the row says the failure is
        // logged.
        QCOMPARE(env.logLines().filter(QStringLiteral("[ERROR] [ConversationApi]")).isEmpty(), !errorLogged);
    }

    // 250 characters of non-JSON text: the message keeps the first 200 and adds "...", and the
    // same text goes to the error log.
    void longNonJsonAnswerIsCut() {
        testenv::TestEnv env;
        const QByteArray body = QByteArray(250, 'x');
        env.server().script("GET", kThreads + QStringLiteral("/:id/state"), text(body));
        ConversationApi api;
        const auto e = testenv::failure<json::FormatError>(api.getState(QStringLiteral("t")));
        QVERIFY(e);
        const QString expected =
            QStringLiteral("getState 返回非 JSON 响应: ") + QString(200, QLatin1Char('x')) + QStringLiteral("...");
        QCOMPARE(e->message(), expected);
        QVERIFY(logged(env, QStringLiteral("[ERROR] [ConversationApi] ") + expected));
    }

    // Three failures told apart by type: a refusing code raises json::FormatError, while an HTTP
    // status and a broken connection both raise ApiError with different details.
    void businessVersusTransportErrors() {
        testenv::TestEnv env;
        ConversationApi api;
        // Business error: HTTP 200 with a refusing code.
        env.server().script("GET", kThreads + QStringLiteral("/:id"),
                            Reply::json(QJsonObject{{QStringLiteral("code"), 500},
                                                    {QStringLiteral("msg"), QStringLiteral("服务繁忙")}}),
                            1);
        QVERIFY(testenv::failure<json::FormatError>(api.get(QStringLiteral("t"))));
        // HTTP error: the shared client's ApiError with the status.
        const auto missing = testenv::failure<ApiError>(api.get(QStringLiteral("no-such-thread")));
        QVERIFY(missing);
        QCOMPARE(missing->status(), 404);
        QCOMPARE(missing->serverMessage(), QStringLiteral("Thread not found"));
        // Transport error.
        DioClient::instance().setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:1")));
        const auto down = testenv::failure<ApiError>(api.listRuns(QStringLiteral("t")));
        QVERIFY(down);
        QCOMPARE(down->kind(), ErrorKind::connectionError);
    }

    // patch writes an ERROR line with the transport error's text and still raises the ApiError.
    void patchLogsThenRaises() {
        testenv::TestEnv env;
        ConversationApi api;
        QVERIFY(testenv::failure<ApiError>(
            api.patch(QStringLiteral("no-such-thread"), {{QStringLiteral("title"), QStringLiteral("x")}})));
        QVERIFY(logged(env, QStringLiteral("[ERROR] [ConversationApi] patch error: DioException [badResponse]")));
    }

    // These three calls catch their failures and return empty results: search and
    // getThreadMessages log at ERROR, listThreadArtifacts only at WARN.
    void neverRaising() {
        testenv::TestEnv env;
        DioClient::instance().setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:1")));
        ConversationApi api;
        QVERIFY(testenv::run(api.search(0)).isEmpty());
        QVERIFY(logged(env, QStringLiteral("[ERROR] [ConversationApi] search error")));
        const RunMessagesPageResponse page = testenv::run(api.getThreadMessages(QStringLiteral("t")));
        QVERIFY(page.data.isEmpty() && !page.hasMore);
        QVERIFY(logged(env, QStringLiteral("[ERROR] [ConversationApi] getThreadMessages error")));
        QVERIFY(testenv::run(api.listThreadArtifacts(QStringLiteral("t"))).isEmpty());
        QVERIFY(logged(env, QStringLiteral("[WARN] [ConversationApi] listThreadArtifacts error: ")));
    }

    // The list is taken bare or from "data". A null or object "data" gives an empty result logged
    // as type Map. One bad element fails the whole parse, so the good elements are dropped too.
    void searchShapes_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("bare list") << QByteArray(R"([{"thread_id":"a"},{"thread_id":"b"}])") << 2
                                   << QStringLiteral("search response keys=not_map");
        QTest::newRow("data list") << QByteArray(R"({"code":200,"data":[{"thread_id":"a"}]})") << 1
                                   << QStringLiteral("search response keys=[code, data]");
        QTest::newRow("data null: the object")
            << QByteArray(R"({"data":null})") << 0 << QStringLiteral("search unexpected data type: Map");
        QTest::newRow("data object") << QByteArray(R"({"data":{"list":[]}})") << 0
                                     << QStringLiteral("search unexpected data type: Map");
        QTest::newRow("bad element fails the whole list")
            << QByteArray(R"([{"thread_id":"a"},{"thread_id":1}])") << 0 << QStringLiteral("search error");
        QTest::newRow("element no object")
            << QByteArray(R"([{"thread_id":"a"},"b"])") << 0 << QStringLiteral("search error");
    }
    // search(40) sends a page of 20 starting at offset 40, with limit before offset in the body.
    // The log lists the top-level keys, or not_map for a bare list.
    void searchShapes() {
        QFETCH(QByteArray, answer);
        QFETCH(int, count);
        QFETCH(QString, logLine);
        testenv::TestEnv env;
        env.server().script("POST", kThreads + QStringLiteral("/search"), Reply::raw(answer));
        ConversationApi api;
        QCOMPARE(testenv::run(api.search(40)).size(), count);
        QCOMPARE(env.server().requestsTo(kThreads + QStringLiteral("/search")).first().body,
                 QByteArray(R"({"limit":20,"offset":40})"));
        QVERIFY2(logged(env, logLine), qPrintable(env.logLines().join(QLatin1Char('\n'))));
        if (count > 0) QVERIFY(logged(env, QStringLiteral("search found %1 threads").arg(count)));
    }

    // "runs" is looked at first, and a null there gives an empty list without falling back to
    // "data". Unlike search, an answer with no list, or with a non-object element, is raised.
    void listRunsShapes_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("fails");
        QTest::newRow("bare list") << QByteArray(R"([{"run_id":"r1"},{"run_id":"r2"}])") << 2 << false;
        QTest::newRow("runs key") << QByteArray(R"({"runs":[{"run_id":"r1"}],"data":[]})") << 1 << false;
        QTest::newRow("runs null wins over data")
            << QByteArray(R"({"runs":null,"data":[{"run_id":"r1"}]})") << 0 << false;
        QTest::newRow("data list") << QByteArray(R"({"data":[{"run_id":"r1"}]})") << 1 << false;
        QTest::newRow("no list is raised") << QByteArray(R"({"data":{}})") << 0 << true;
        QTest::newRow("an object of another kind is raised") << QByteArray(R"({"items":[]})") << 0 << true;
        QTest::newRow("element no object is raised") << QByteArray(R"([1])") << 0 << true;
    }
    // Any std::runtime_error counts for the raising rows, so the exact subclass is not pinned.
    void listRunsShapes() {
        QFETCH(QByteArray, answer);
        QFETCH(int, count);
        QFETCH(bool, fails);
        testenv::TestEnv env;
        env.server().script("GET", kThreads + QStringLiteral("/:id/runs"), Reply::raw(answer));
        ConversationApi api;
        if (fails) {
            QVERIFY(testenv::failure<std::runtime_error>(api.listRuns(QStringLiteral("t"))));
            return;
        }
        QCOMPARE(testenv::run(api.listRuns(QStringLiteral("t"))).size(), count);
        QVERIFY(logged(env, QStringLiteral("[INFO] [ConversationApi] listRuns threadId=t")));
        QVERIFY(logged(env, QStringLiteral("listRuns response status=200")));
        // Which log line to expect is derived from the answer: only the "runs": null row yields an
        // empty result with the WARN line, and the raising rows returned earlier.
        const bool list = !answer.contains("{}") && !answer.contains("null");
        QVERIFY(logged(env, list ? QStringLiteral("[INFO] [ConversationApi] listRuns 解析到 %1 条").arg(count)
                                 : QStringLiteral("[WARN] [ConversationApi] listRuns data 不是 List: ")));
    }

    // A top-level run_id beats the one in "data", a number becomes its text, and a null top-level
    // value falls back to "data". A missing id or a list answer raises a fixed message.
    void runId_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("runId");
        QTest::newRow("top level") << QByteArray(R"({"run_id":"r-1","data":{"run_id":"other"}})")
                                   << QStringLiteral("r-1");
        QTest::newRow("number in data") << QByteArray(R"({"code":200,"data":{"run_id":7}})") << QStringLiteral("7");
        QTest::newRow("null top level, data")
            << QByteArray(R"({"run_id":null,"data":{"run_id":"r-2"}})") << QStringLiteral("r-2");
        QTest::newRow("missing") << QByteArray(R"({"status":"pending"})") << QString();
        QTest::newRow("a list") << QByteArray(R"([{"run_id":"r"}])") << QString();
    }
    void runId() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, runId);
        testenv::TestEnv env;
        env.server().script("POST", kThreads + QStringLiteral("/:id/runs"), Reply::raw(answer));
        RunApi api;
        // No assistant id, and empty context, input and metadata.
        auto call = [&] { return api.run(QStringLiteral("t"), std::nullopt, {}, {}, {}); };
        if (runId.isEmpty()) {
            const auto e = testenv::failure<json::FormatError>(call());
            QVERIFY(e);
            QCOMPARE(e->message(), QStringLiteral("创建运行失败：响应中未找到 run_id"));
            return;
        }
        QCOMPARE(testenv::run(call()), runId);
    }

    // Bodies are compared as bytes because key order is part of what is checked: input first,
    // context before metadata, assistant_id only when given and just before config, and config
    // with recursion_limit 1000 last.
    void runBodyKeyOrder() {
        testenv::TestEnv env;
        RunApi api;
        const QJsonObject input{
            {QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("human")},
                                                                {QStringLiteral("content"), QStringLiteral("茅台")}}}}};
        const QJsonObject metadata{{QStringLiteral("taskType"), QStringLiteral("chat")}};
        testenv::run(api.run(kSeededChat, std::nullopt, {{QStringLiteral("model_name"), QStringLiteral("atlas-v3")}},
                             input, metadata));
        testenv::run(api.run(kSeededChat, QStringLiteral("lead_agent"), {}, input, metadata));
        const auto sent = env.server().requestsTo(kThreads + QLatin1Char('/') + kSeededChat + QStringLiteral("/runs"));
        QCOMPARE(sent.size(), 2);
        const QByteArray plain = sent[0].body;
        QVERIFY(plain.startsWith("{\"input\":{\"messages\":"));
        QVERIFY(plain.indexOf("\"context\":") < plain.indexOf("\"metadata\":"));
        QVERIFY(!plain.contains("assistant_id"));
        QVERIFY(plain.endsWith(",\"config\":{\"recursion_limit\":1000}}"));
        QVERIFY(sent[1].body.endsWith(",\"assistant_id\":\"lead_agent\",\"config\":{\"recursion_limit\":1000}}"));
        const QByteArray create = QByteArray();
        ConversationApi conv;
        testenv::run(conv.create(QStringLiteral("lead_agent"), metadata));
        // Without an assistant id, create sends only the metadata; with one, assistant_id comes
        // first.
        testenv::run(conv.create(std::nullopt, metadata));
        const auto creates = env.server().requestsTo(kThreads);
        QCOMPARE(creates[0].body, QByteArray(R"({"assistant_id":"lead_agent","metadata":{"taskType":"chat"}})"));
        QCOMPARE(creates[1].body, QByteArray(R"({"metadata":{"taskType":"chat"}})"));
    }

    // Ids holding a slash, dots, a space, ?, # and % must each arrive as one path segment. The
    // handler echoes the decoded route parameters so the test sees the exact ids the server
    // received.
    void idsAreOnePathSegment() {
        testenv::TestEnv env;
        const QString thread = QStringLiteral("../t 1/?#");
        const QString run = QStringLiteral("r/2%");
        env.server().script("GET", kThreads + QStringLiteral("/:id/runs/:run/messages"), [](const standin::Request &r) {
            return Reply::json(
                QJsonObject{{QStringLiteral("data"),
                             QJsonArray{QJsonObject{
                                 {QStringLiteral("run_id"), r.params.value(QStringLiteral("run"))},
                                 {QStringLiteral("seq"), 1},
                                 {QStringLiteral("content"),
                                  QJsonObject{{QStringLiteral("id"), r.params.value(QStringLiteral("id"))}}}}}}});
        });
        env.server().script("POST", kThreads + QStringLiteral("/:id/runs/:run/cancel"), Reply::json(QJsonObject()));
        ConversationApi api;
        const RunMessagesPageResponse page = testenv::run(api.getRunMessages(thread, run));
        QCOMPARE(page.data.size(), 1);
        QCOMPARE(page.data.first().runId, run);
        QCOMPARE(page.data.first().content.value(QStringLiteral("id")).toString(), thread);
        RunApi runs;
        testenv::run(runs.cancel(thread, run));
        QCOMPARE(env.server().requests().last().params.value(QStringLiteral("run")), run);
        // cancel sends no body at all.
        QCOMPARE(env.server().requests().last().body, QByteArray());
    }

    // The first page asks for limit=50 with no before_seq, and the log shows beforeSeq=null.
    // Passing the last seq of that page adds before_seq, and the seeded run then gives 4 messages
    // and then 3.
    void runMessagesQuery() {
        testenv::TestEnv env;
        ConversationApi api;
        const QString runId = QStringLiteral("0b7a6c55-1d2e-4f30-8a9b-600519000001");
        const QString path =
            kThreads + QLatin1Char('/') + kSeededChat + QStringLiteral("/runs/") + runId + QStringLiteral("/messages");
        const RunMessagesPageResponse first = testenv::run(api.getRunMessages(kSeededChat, runId));
        QCOMPARE(env.server().requestsTo(path).last().query.toString(), QStringLiteral("limit=50"));
        QVERIFY(logged(
            env,
            QStringLiteral("getRunMessages threadId=%1 runId=%2 limit=50 beforeSeq=null").arg(kSeededChat, runId)));
        QVERIFY(logged(env, QStringLiteral("getRunMessages response status=200")));
        QCOMPARE(first.data.size(), 4);
        QVERIFY(!first.hasMore);
        QCOMPARE(first.data.first().content.value(QStringLiteral("type")).toString(), QStringLiteral("human"));
        QVERIFY(first.data.first().createdAt);
        const RunMessagesPageResponse before =
            testenv::run(api.getRunMessages(kSeededChat, runId, first.data.last().seq));
        QCOMPARE(env.server().requestsTo(path).last().query.toString(),
                 QStringLiteral("limit=50&before_seq=%1").arg(first.data.last().seq));
        QCOMPARE(before.data.size(), 3);

        // A list answer is not a map, so the page is empty with hasMore false and the raw body is
        // quoted in a WARN line.
        env.server().script("GET", kThreads + QStringLiteral("/:id/runs/:run/messages"), Reply::raw("[1,2]"));
        const RunMessagesPageResponse odd = testenv::run(api.getRunMessages(kSeededChat, runId));
        QVERIFY(odd.data.isEmpty() && !odd.hasMore);
        QVERIFY(logged(env,
                       QStringLiteral("[WARN] [ConversationApi] getRunMessages 响应格式异常(res.data 非 Map): [1,2]")));
    }

    // A list in "data" ignores any has_more (false). An object in "data" is a page read through
    // hasMore. An object without "data" uses its own has_more. Text or a bad element gives an
    // empty page instead of an error.
    void threadMessagesShapes_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("data list, has_more ignored")
            << QByteArray(R"({"data":[{"seq":1},{"seq":2}],"has_more":true})") << 2 << false;
        QTest::newRow("bare list") << QByteArray(R"([{"seq":1}])") << 1 << false;
        QTest::newRow("data page") << QByteArray(R"({"data":{"data":[{"seq":1}],"hasMore":true}})") << 1 << true;
        QTest::newRow("page without data") << QByteArray(R"({"has_more":true})") << 0 << true;
        QTest::newRow("text") << QByteArray(R"("nothing")") << 0 << false;
        QTest::newRow("bad element: empty page") << QByteArray(R"({"data":[{"seq":"1"}]})") << 0 << false;
    }
    void threadMessagesShapes() {
        QFETCH(QByteArray, answer);
        QFETCH(int, count);
        QFETCH(bool, hasMore);
        testenv::TestEnv env;
        env.server().script("GET", kThreads + QStringLiteral("/:id/messages"), Reply::raw(answer));
        ConversationApi api;
        const RunMessagesPageResponse page = testenv::run(api.getThreadMessages(QStringLiteral("t")));
        QCOMPARE(page.data.size(), count);
        QCOMPARE(page.hasMore, hasMore);
        // Thread messages are always asked for with limit=100.
        QCOMPARE(env.server().requests().last().query.toString(), QStringLiteral("limit=100"));
    }

    // Elements are returned without checking their shape, so a number still counts; a "data" that
    // is an object gives an empty list.
    void artifactShapes_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("count");
        QTest::newRow("bare list") << QByteArray(R"([{"virtual_path":"/a.md"},{"virtual_path":"/b.md"}])") << 2;
        QTest::newRow("data list") << QByteArray(R"({"data":[{"virtual_path":"/a.md"}]})") << 1;
        QTest::newRow("element no object is handed over") << QByteArray(R"([{"virtual_path":"/a.md"},3])") << 2;
        QTest::newRow("data object") << QByteArray(R"({"data":{"items":[]}})") << 0;
    }
    void artifactShapes() {
        QFETCH(QByteArray, answer);
        QFETCH(int, count);
        testenv::TestEnv env;
        env.server().script("GET", kThreads + QStringLiteral("/:id/artifacts"), Reply::raw(answer));
        ConversationApi api;
        QCOMPARE(testenv::run(api.listThreadArtifacts(QStringLiteral("t"))).size(), count);
    }

    // LimitGuard lowers both clients' per-call time limit to 150 ms for the guard's life, and
    // every scripted route never answers. create and get raise timeLimit, search and
    // listThreadArtifacts return empty, and the agent list raises and logs a WARN line.
    void limitsWithAServerThatNeverAnswers() {
        testenv::TestEnv env;
        testenv::LimitGuard conversation(ConversationApi::callLimit, 150ms);
        testenv::LimitGuard agents(AgentApi::callLimit, 150ms);
        // The wildcard covers all thread subroutes, and the bare threads path used by create is
        // scripted on its own.
        env.server().script("*", kThreads + QStringLiteral("/*"), Reply::hang());
        env.server().script("POST", kThreads, Reply::hang());
        env.server().script("GET", QStringLiteral("/api/uc/agents"), Reply::hang());
        ConversationApi api;
        for (const auto &e : {testenv::failure<ApiError>(api.create(std::nullopt, {})),
                              testenv::failure<ApiError>(api.get(QStringLiteral("t")))}) {
            QVERIFY(e);
            QCOMPARE(e->kind(), ErrorKind::timeLimit);
        }
        QVERIFY(testenv::run(api.search(0)).isEmpty());
        QVERIFY(testenv::run(api.listThreadArtifacts(QStringLiteral("t"))).isEmpty());
        AgentApi agentApi;
        const auto a = testenv::failure<ApiError>(agentApi.list());
        QVERIFY(a);
        QCOMPARE(a->kind(), ErrorKind::timeLimit);
        QVERIFY(logged(env, QStringLiteral("[WARN] [AgentApi] list() failed | TimeoutException")));
    }

    void agentsOnTheStandIn() {
        testenv::TestEnv env;
        AgentApi api;
        const AgentsListResponse r = testenv::run(api.list());
        QCOMPARE(r.agents.size(), 9);
        const QList<Agent> sorted = AgentConfig::sort<Agent>(r.agents, [](const Agent &a) { return a.name; });
        QCOMPARE(sorted.first().name, AgentConfig::orderedNames().first());
        for (int i = 0; i < 8; ++i) QCOMPARE(sorted[i].name, AgentConfig::orderedNames()[i]);
        QCOMPARE(sorted.last().name, QStringLiteral("Macro-Policy-Watcher"));
        QVERIFY(!sorted.first().displayName.isEmpty());
        QCOMPARE(testenv::run(api.listPublic()).agents.size(), 9);
    }

    // Elements are parsed one by one and bad ones are skipped with a log line naming their
    // position. "B" is kept although its tool_groups holds a number.
    void agentListSkipsBadElement() {
        testenv::TestEnv env;
        env.server().script(
            "GET", QStringLiteral("/api/uc/agents"),
            Reply::raw(
                R"({"code":200,"data":{"agents":["bare",{"name":"  "},{"name":"A","tool_groups":"web"},{"name":"B","tool_groups":["web",7]}]}})"));
        AgentApi api;
        const AgentsListResponse r = testenv::run(api.list());
        QCOMPARE(r.agents.size(), 1);
        QCOMPARE(r.agents.first().name, QStringLiteral("B"));
        QVERIFY(logged(env, QStringLiteral("跳过第 2 条格式异常的智能体数据")));
    }

    // An object in "data" holds the agents, and a missing or null "data" means the body itself. A
    // list in "data", a list answer, or agents that are not a list raise json::KindError; -1 marks
    // these rows.
    void agentAnswerShapes_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("count");  // -1: fails
        QTest::newRow("data object") << QByteArray(R"({"data":{"agents":[{"name":"A"}]}})") << 1;
        QTest::newRow("no data: the body") << QByteArray(R"({"agents":[{"name":"A"},{"name":"B"}]})") << 2;
        QTest::newRow("data null: the body") << QByteArray(R"({"data":null,"agents":[{"name":"A"}]})") << 1;
        QTest::newRow("data list fails") << QByteArray(R"({"data":[{"name":"A"}]})") << -1;
        QTest::newRow("list answer fails") << QByteArray(R"([{"name":"A"}])") << -1;
        QTest::newRow("agents not a list fails") << QByteArray(R"({"data":{"agents":{}}})") << -1;
    }
    void agentAnswerShapes() {
        QFETCH(QByteArray, answer);
        QFETCH(int, count);
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/uc/agents"), Reply::raw(answer));
        AgentApi api;
        if (count >= 0) {
            QCOMPARE(testenv::run(api.list()).agents.size(), count);
            return;
        }
        // Each failure must leave exactly one WARN line with the listPublic prefix.
        QVERIFY(testenv::failure<json::KindError>(api.listPublic()));
        const QStringList warn = env.logLines().filter(QStringLiteral("[WARN] [AgentApi] listPublic() failed | "));
        QCOMPARE(warn.size(), 1);
    }

    void models() {
        testenv::TestEnv env;
        ModelsApi api;
        const ModelsResponse r = testenv::run(api.list());
        QCOMPARE(r.models.size(), 3);
        QVERIFY(std::any_of(r.models.cbegin(), r.models.cend(), [](const ModelInfo &m) { return m.supportsThinking; }));
        env.server().script("GET", QStringLiteral("/api/uc/models"),
                            Reply::raw(R"({"models":[{"name":"a","model":"b"}]})"), 1);
        QCOMPARE(testenv::run(api.list()).models.size(), 1);
        env.server().script("GET", QStringLiteral("/api/uc/models"), Reply::raw(R"({"data":[{"name":"a"}]})"), 1);
        QVERIFY(testenv::failure<json::KindError>(api.list()));
        env.server().script("GET", QStringLiteral("/api/uc/models"), Reply::error(500, QStringLiteral("x")), 1);
        QVERIFY(testenv::failure<ApiError>(api.list()));
        const QStringList warn = env.logLines().filter(QStringLiteral("[WARN] [ModelsApi] list() failed | "));
        QCOMPARE(warn.size(), 2);
    }

    void conversationOnTheStandIn() {
        testenv::TestEnv env;
        testenv::run(DioClient::instance().setToken(testenv::kSecretToken, testenv::kSecretRefresh));
        DioClient::instance().setUserId(QStringLiteral("10001"));
        ConversationApi api;
        RunApi runs;

        const QList<Thread> history = testenv::run(api.search(0));
        QVERIFY(history.size() >= 4);
        const auto agentThread =
            std::find_if(history.cbegin(), history.cend(), [](const Thread &t) { return t.threadId == kSeededAgent; });
        QVERIFY(agentThread != history.cend());
        QCOMPARE(agentThread->title(), QStringLiteral("宁德时代产业链深度研究报告"));
        QVERIFY(agentThread->isAgentDirect());
        QCOMPARE(agentThread->mode(), QStringLiteral("agent"));
        const QJsonArray artifacts = testenv::run(api.listThreadArtifacts(kSeededAgent));
        QCOMPARE(artifacts.size(), 1);
        QVERIFY(artifacts.first()
                    .toObject()
                    .value(QStringLiteral("virtual_path"))
                    .toString()
                    .startsWith(QLatin1String("/mnt/user-data/outputs/")));
        // The seeded agent run carries one middleware message that screens drop.
        const QList<Run> agentRuns = testenv::run(api.listRuns(kSeededAgent));
        const RunMessagesPageResponse agentMessages =
            testenv::run(api.getRunMessages(kSeededAgent, agentRuns.first().runId));
        QCOMPARE(std::count_if(agentMessages.data.cbegin(), agentMessages.data.cend(),
                               [](const RunMessage &m) {
                                   return m.metadata.value(QStringLiteral("caller"))
                                       .toString()
                                       .startsWith(QLatin1String("middleware:"));
                               }),
                 1);

        const Thread created =
            testenv::run(api.create(std::nullopt, {{QStringLiteral("taskType"), QStringLiteral("agent")}}));
        QVERIFY(!created.threadId.isEmpty());
        const QJsonObject input{
            {QStringLiteral("messages"),
             QJsonArray{QJsonObject{
                 {QStringLiteral("type"), QStringLiteral("human")},
                 {QStringLiteral("content"),
                  QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                         {QStringLiteral("text"), QStringLiteral("分析五粮液(000858)")}}}}}}}};
        const QString runId = testenv::run(runs.run(created.threadId, QStringLiteral("lead_agent"), {}, input,
                                                    {{QStringLiteral("taskType"), QStringLiteral("agent")}}));
        // The stand-in's run moves one step per listing (routes_chat_runs.cpp) and ends within a few.
        QList<Run> list;
        // Lists at most five times, stopping once the first run reports success.
        for (int i = 0; i < 5 && (list.isEmpty() || list.first().status != QLatin1String("success")); ++i)
            list = testenv::run(api.listRuns(created.threadId));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().runId, runId);
        QCOMPARE(list.first().status, QStringLiteral("success"));
        const RunMessagesPageResponse messages = testenv::run(api.getRunMessages(created.threadId, runId));
        QVERIFY(messages.data.size() >= 4);
        QCOMPARE(messages.data.last().content.value(QStringLiteral("type")).toString(), QStringLiteral("ai"));
        QVERIFY(messages.data.last()
                    .content.value(QStringLiteral("content"))
                    .toString()
                    .contains(QStringLiteral("五粮液")));
        QCOMPARE(testenv::run(api.listThreadArtifacts(created.threadId)).size(), 1);
        const ThreadState state = testenv::run(api.getState(created.threadId));
        QVERIFY(state.values.value(QStringLiteral("messages")).toArray().size() >= 4);
        // Thread-level messages must match the run's messages in count for a thread with one run.
        QCOMPARE(testenv::run(api.getThreadMessages(created.threadId)).data.size(), messages.data.size());

        const Thread renamed =
            testenv::run(api.patch(created.threadId, {{QStringLiteral("title"), QStringLiteral("五粮液研究")},
                                                      {QStringLiteral("pinned"), true}}));
        QCOMPARE(renamed.metadata->value(QStringLiteral("title")).toString(), QStringLiteral("五粮液研究"));
        QCOMPARE(testenv::run(api.get(created.threadId)).metadata->value(QStringLiteral("pinned")).toBool(), true);
        QCOMPARE(testenv::run(api.search(0)).first().threadId, created.threadId);  // newest first

        testenv::run(api.remove(created.threadId));
        // After remove, get on the same id raises ApiError.
        QVERIFY(testenv::failure<ApiError>(api.get(created.threadId)));

        // The search request must carry the token in its Authorization header, while no log line
        // may contain the token or the refresh token.
        QVERIFY(env.server()
                    .requestsTo(kThreads + QStringLiteral("/search"))
                    .first()
                    .header("Authorization")
                    .endsWith(testenv::kSecretToken.toUtf8()));
        QVERIFY2(env.linesWithSecrets().isEmpty(), qPrintable(env.linesWithSecrets().join(QLatin1Char('\n'))));
    }
};

MIREL_TEST_MAIN(TestAgentServerApi)
#include "tst_agent_server_api.moc"
