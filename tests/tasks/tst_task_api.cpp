/*
 * Exercises TaskApi against the scripted server that testenv::TestEnv provides. Each slot builds
 * its own TestEnv, may script a raw reply for one route, and creates a TaskApi. It then drives the
 * asynchronous call to completion with testenv::run and checks either the decoded models or the
 * requests the server recorded. Table-driven slots pair a _data table of bodies with one checking
 * slot, and a sentinel in the expected column means the call must throw. Model slots call fromJson
 * and toJson on TaskTemplate and TaskItem directly and pin key order and wire spellings through
 * json::rawMembers and rawMember. The last slot checks LocalCache round trips under per-user keys.
 */
#include "test_env.h"

#include "data/api/api_support.h"
#include "data/api/task_api.h"
#include "data/local/local_cache.h"
#include "data/models/json_reader.h"
#include "standin/task_state.h"
#include "test_main.h"

#include <QtTest>

using standin::Reply;

namespace {
// Scripted replies and requestsTo lookups match on these exact paths, so they are shared by every
// slot that scripts or inspects these routes.
const QString kList = QStringLiteral("/api/task-center/list");
const QString kTemplates = QStringLiteral("/api/task-center/templates");
const QString kRegister = QStringLiteral("/api/task-center/cron-task/register");

// Reads member names straight from the raw bytes, which keeps the order they were written in; a
// QJsonObject would return its keys sorted. If rawMembers yields nothing, the result is an empty
// list, so a comparison against an expected key list fails instead of crashing.
QStringList keysOf(const QByteArray &objectText) {
    QStringList keys;
    const auto members = json::rawMembers(objectText);
    if (members) {
        for (const auto &m : *members) keys << m.first;
    }
    return keys;
}
}  // namespace

// QTest runs the private slots in declaration order, and each name_data slot supplies the rows for
// the slot of the same name without the suffix.
class TestTaskApi : public QObject {
    Q_OBJECT

    static QJsonObject obj(const char *text) { return json::parse(QByteArray(text))->toObject(); }

private Q_SLOTS:
    // Pins where the template list is looked for and which shapes are refused; a refused shape
    // fails the whole call instead of yielding an empty or partial list.
    void templateAnswers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<qint64>>("ids");  // {-1}: the call fails
        QTest::newRow("data array") << QByteArray(R"({"code":200,"data":[{"id":1},{"id":2}]})") << QList<qint64>{1, 2};
        QTest::newRow("data records") << QByteArray(R"({"data":{"records":[{"id":1},{"id":2}]}})")
                                      << QList<qint64>{1, 2};
        // When both records and list are present, records wins, so id 9 from list never shows up.
        QTest::newRow("records before list")
            << QByteArray(R"({"data":{"list":[{"id":9}],"records":[{"id":1}]}})") << QList<qint64>{1};
        // A null records counts as absent, and the search moves on to items, which gives {4}.
        QTest::newRow("null records skipped")
            << QByteArray(R"({"data":{"records":null,"items":[{"id":4}]}})") << QList<qint64>{4};
        // A null data makes the lookup fall back to the body's own top level, where items holds
        // {3}.
        QTest::newRow("data null: the body's items")
            << QByteArray(R"({"data":null,"items":[{"id":3}]})") << QList<qint64>{3};
        // An answer that names no list says nothing about the templates.
        QTest::newRow("empty object") << QByteArray(R"({"data":{}})") << QList<qint64>{-1};
        // One template without its id fails the whole call; the row is not silently dropped.
        QTest::newRow("a template without its id")
            << QByteArray(R"({"data":[{"templateName":"x"}]})") << QList<qint64>{-1};
        QTest::newRow("element no object") << QByteArray(R"({"data":[{"id":1},"x"]})") << QList<qint64>{-1};
        QTest::newRow("records no array") << QByteArray(R"({"data":{"records":{"id":1}}})") << QList<qint64>{-1};
        QTest::newRow("body an array") << QByteArray(R"([{"id":1}])") << QList<qint64>{-1};
        QTest::newRow("data a text") << QByteArray(R"({"data":"none"})") << QList<qint64>{-1};
        // Ids must be JSON numbers; the text "1" is refused rather than converted.
        QTest::newRow("id a text") << QByteArray(R"({"data":[{"id":"1"}]})") << QList<qint64>{-1};
    }
    // The scripted raw body replaces the default handler for GET on the templates path. On the
    // sentinel row any std::exception is accepted, so the exact error kind is not pinned here.
    void templateAnswers() {
        QFETCH(QByteArray, body);
        QFETCH(QList<qint64>, ids);
        testenv::TestEnv env;
        env.server().script("GET", kTemplates, Reply::raw(body));
        TaskApi api;
        // The sentinel works because no success row in the table expects an id of -1.
        if (ids == QList<qint64>{-1}) {
            QVERIFY_THROWS_EXCEPTION(std::exception, testenv::run(api.getTemplates()));
            return;
        }
        QList<qint64> got;
        // Collecting ids into a list and comparing it whole also checks that templates keep the
        // server's order.
        for (const TaskTemplate &t : testenv::run(api.getTemplates())) got << t.id;
        QCOMPARE(got, ids);
    }

    // Covers the snake_case sort_order fallback, the needTarget default, camelCase-only output,
    // fixed key order and the kinds a template refuses.
    void templateModel() {
        const TaskTemplate legacy =
            TaskTemplate::fromJson(obj(R"({"id":2,"templateName":"技术面周度复盘","sort_order":3})"));
        QCOMPARE(legacy.sortOrder, std::optional<qint64>(3));
        // The legacy object carries no needTarget, so this shows an absent needTarget decodes as
        // 1.
        QCOMPARE(legacy.needTarget, qint64(1));
        QCOMPARE(legacy.toJson().value(QStringLiteral("sortOrder")), QJsonValue(3));
        QVERIFY(!legacy.toJson().contains(QStringLiteral("sort_order")));
        // With both spellings present, sortOrder 1 beats sort_order 3.
        QCOMPARE(TaskTemplate::fromJson(obj(R"({"id":3,"sortOrder":1,"sort_order":3})")).sortOrder,
                 std::optional<qint64>(1));
        QCOMPARE(TaskTemplate::fromJson(obj(R"({"id":3,"needTarget":0})")).needTarget, qint64(0));

        const TaskTemplate plain = TaskTemplate::fromJson(obj(R"({"id":1})"));
        // A template holding only its id still writes these eleven keys in this fixed order.
        // sortOrder is left out because it was never set.
        QCOMPARE(keysOf(plain.toJsonBytes()),
                 QStringList({"id", "templateName", "category", "defaultTaskName", "agentName", "defaultPrompt",
                              "defaultCronType", "defaultExecuteTime", "description", "status", "needTarget"}));
        // Once sortOrder is set, it is written after the eleven fixed keys.
        QCOMPARE(keysOf(legacy.toJsonBytes()).last(), QStringLiteral("sortOrder"));
        QCOMPARE(TaskTemplate::fromJson(legacy.toJson()), legacy);
        // Each object fails with json::KindError, either for a field of the wrong JSON kind (a
        // number for a name, text for status, a bool for needTarget, a fraction for sortOrder) or
        // for an id that is missing or text.
        for (const char *bad :
             {R"({"id":1,"templateName":7})", R"({"id":1,"status":"1"})", R"({"id":1,"needTarget":true})",
              R"({"id":1,"sortOrder":1.5})", R"({"templateName":"x"})", R"({"id":"1"})"}) {
            QVERIFY_THROWS_EXCEPTION(json::KindError, TaskTemplate::fromJson(obj(bad)));
        }
    }

    // Pins where a task page finds its rows and its total. A missing or null total falls back to
    // the row count, and a bad shape fails the page.
    void taskPage_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("items");  // -1: the page fails
        QTest::addColumn<qint64>("total");
        // With no total given, the page reports its row count, 2.
        QTest::newRow("records, no total")
            << QByteArray(R"({"data":{"records":[{"taskId":"a"},{"taskId":"b"}]}})") << 2 << qint64(2);
        // Rows may sit at the body's top level, and an empty list keeps the stated total of 15.
        QTest::newRow("empty list with total") << QByteArray(R"({"list":[],"total":15})") << 0 << qint64(15);
        // list beats items here, and the null total falls back to list's two rows, so both
        // expected values are 2.
        QTest::newRow("list before items")
            << QByteArray(R"({"data":{"items":[{"id":1}],"list":[{"id":2},{"id":3}],"total":null}})") << 2 << qint64(2);
        // With no row list at all, the page is empty but keeps the stated total of 4.
        QTest::newRow("no rows at all") << QByteArray(R"({"code":0,"data":{"total":4}})") << 0 << qint64(4);
        // Unlike the template route, a bare array under data is not accepted as a task page.
        QTest::newRow("data an array") << QByteArray(R"({"data":[{"taskId":"a"}]})") << -1 << qint64(0);
        QTest::newRow("total a text") << QByteArray(R"({"list":[],"total":"15"})") << -1 << qint64(0);
        QTest::newRow("row no object") << QByteArray(R"({"list":[{"taskId":"a"},null]})") << -1 << qint64(0);
        QTest::newRow("body no object") << QByteArray(R"("busy")") << -1 << qint64(0);
    }
    // The total column is read only on success rows; on failing rows any std::exception is
    // accepted.
    void taskPage() {
        QFETCH(QByteArray, body);
        QFETCH(int, items);
        QFETCH(qint64, total);
        testenv::TestEnv env;
        env.server().script("GET", kList, Reply::raw(body));
        TaskApi api;
        if (items < 0) {
            QVERIFY_THROWS_EXCEPTION(std::exception, testenv::run(api.list(1)));
            return;
        }
        const TaskListResponse r = testenv::run(api.list(1));
        QCOMPARE(r.items.size(), items);
        QCOMPARE(r.total, total);
    }

    // One row of the wrong kind fails the whole page.
    void taskRowKinds_data() {
        // Status and source are compared as ints, so the table can hold enum casts and plain
        // numbers side by side.
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("taskId");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("source");
        // With no taskId, a numeric id becomes its decimal text "77"; an absent status and source
        // decode as pending and manual.
        QTest::newRow("number id") << QByteArray(R"({"id":77})") << false << QStringLiteral("77")
                                   << int(TaskStatus::pending) << int(TaskSource::manual);
        // taskId beats id when both are present.
        QTest::newRow("taskId before id")
            << QByteArray(R"({"taskId":"t1","id":5})") << false << QStringLiteral("t1") << 0 << 0;
        // A null taskId counts as absent, and a text id is taken as it stands.
        QTest::newRow("null taskId falls to id")
            << QByteArray(R"({"taskId":null,"id":"x9"})") << false << QStringLiteral("x9") << 0 << 0;
        // Status text is matched without regard to case, so "running" decodes as running.
        QTest::newRow("lower-case status") << QByteArray(R"({"taskId":"a","status":"running"})") << false
                                           << QStringLiteral("a") << int(TaskStatus::running) << 0;
        // Unknown status text does not fail the row; it decodes to the value 0.
        QTest::newRow("unknown status") << QByteArray(R"({"taskId":"a","status":"QUEUED"})") << false
                                        << QStringLiteral("a") << 0 << 0;
        // With no taskSource, taskType gives the source, and lower-case "cron" is accepted.
        QTest::newRow("taskType cron") << QByteArray(R"({"taskId":"a","taskType":"cron"})") << false
                                       << QStringLiteral("a") << 0 << int(TaskSource::cron);
        // taskSource takes precedence over taskType even when they disagree.
        QTest::newRow("taskSource wins") << QByteArray(R"({"taskId":"a","taskSource":"MANUAL","taskType":"CRON"})")
                                         << false << QStringLiteral("a") << 0 << int(TaskSource::manual);
        // Only id is turned from a number into text; a numeric taskId is a kind error.
        QTest::newRow("taskId a number") << QByteArray(R"({"taskId":77})") << true << QString() << 0 << 0;
        QTest::newRow("taskName a number")
            << QByteArray(R"({"taskId":"a","taskName":5})") << true << QString() << 0 << 0;
        // cronTaskId must be a JSON number; text such as "3" fails.
        QTest::newRow("cronTaskId a text")
            << QByteArray(R"({"taskId":"a","cronTaskId":"3"})") << true << QString() << 0 << 0;
        // costTime must be a whole number, so 1.5 fails.
        QTest::newRow("costTime a fraction")
            << QByteArray(R"({"taskId":"a","costTime":1.5})") << true << QString() << 0 << 0;
        // Status must be text; a numeric status fails.
        QTest::newRow("status a number") << QByteArray(R"({"taskId":"a","status":1})") << true << QString() << 0 << 0;
    }
    // Each row under test is placed second, after a valid {"taskId":"ok"}. A failure therefore
    // shows that one bad row sinks the whole page, and on success the row is read back from index
    // 1.
    void taskRowKinds() {
        QFETCH(QByteArray, row);
        QFETCH(bool, fails);
        QFETCH(QString, taskId);
        QFETCH(int, status);
        QFETCH(int, source);
        testenv::TestEnv env;
        // The concatenation yields {"data":{"list":[{"taskId":"ok"},ROW]}}.
        env.server().script("GET", kList, Reply::raw(R"({"data":{"list":[{"taskId":"ok"},)" + row + "]}}"));
        TaskApi api;
        if (fails) {
            // This table expects json::KindError exactly, which is narrower than the
            // std::exception used in the page tables.
            QVERIFY_THROWS_EXCEPTION(json::KindError, testenv::run(api.list(1)));
            return;
        }
        const TaskItem t = testenv::run(api.list(1)).items.at(1);
        QCOMPARE(t.taskId, taskId);
        QCOMPARE(int(t.status), status);
        QCOMPARE(int(t.taskSource), source);
    }

    // A full row decodes mixed-case "Completed" and lower-case "cron" into their enums and
    // survives a toJson and fromJson round trip by equality.
    void taskItemRoundTrip() {
        const TaskItem t = TaskItem::fromJson(obj(
            R"({"taskId":"cron-next-102","taskCode":"TK-1","taskName":"贵州茅台 技术面","taskSource":"cron","cronTaskId":102,"cronTaskName":"复盘","status":"Completed","startTime":"2025-03-05 09:37:00","endTime":"2025-03-05 09:41:15","costTime":255,"threadId":"th_1","userId":10001,"nextTemplateId":3,"chainIndex":1,"parentTaskId":101,"target":"600519","prompt":"p","agentName":"Technical-Analysis-Trading-Agent","localWorkDir":"D:/reports","cronExpr":"0 0 16 ? * FRI","startDate":"2025-03-01","createTime":"2025-03-01 08:12:00"})"));
        QCOMPARE(t.status, TaskStatus::completed);
        QCOMPARE(t.taskSource, TaskSource::cron);
        QCOMPARE(t.parentTaskId, std::optional<qint64>(101));
        QCOMPARE(TaskItem::fromJson(t.toJson()), t);
        const QByteArray bytes = t.toJsonBytes();
        // The check runs on the bytes, because a QJsonObject would sort the keys; the serialized
        // form fixes these 22 keys in this order.
        QCOMPARE(
            keysOf(bytes),
            QStringList({"taskId",         "taskCode",   "taskName",     "taskSource", "cronTaskId", "cronTaskName",
                         "status",         "startTime",  "endTime",      "costTime",   "threadId",   "userId",
                         "nextTemplateId", "chainIndex", "parentTaskId", "target",     "prompt",     "agentName",
                         "localWorkDir",   "cronExpr",   "startDate",    "createTime"}));
        // rawMember returns the member's text with its quotes, so this checks both that status is
        // a string and that it is written in upper case even though it was read as "Completed".
        QCOMPARE(json::rawMember(bytes, QStringLiteral("status")), QByteArray(R"("COMPLETED")"));
        QCOMPARE(json::rawMember(bytes, QStringLiteral("taskSource")), QByteArray(R"("CRON")"));

        const TaskItem empty = TaskItem::fromJson(obj(R"({"taskId":"t0"})"));
        // A row without its id is no task.
        QVERIFY_THROWS_EXCEPTION(json::KindError, TaskItem::fromJson(obj(R"({"taskName":"x"})")));
        // An unset cronTaskId is written as an explicit null, not left out, unlike a template's
        // unset sortOrder.
        QCOMPARE(json::rawMember(empty.toJsonBytes(), QStringLiteral("cronTaskId")), QByteArray("null"));
        QCOMPARE(TaskItem::fromJson(empty.toJson()), empty);
        // For TaskStatus 0 through 5, the lower-cased wire text parses back to the same status, so
        // every wire name is accepted without regard to case and none of them collide.
        for (int s = 0; s < 6; ++s)
            QCOMPARE(taskStatusFromString(taskStatusWire(TaskStatus(s)).toLower()), TaskStatus(s));
    }

    // The registration body's keys, as the server receives them.
    void cronRequestBody() {
        // The minimal request shows which keys are always sent: targetSubject and userPrompt
        // appear although never set, taskStatus goes as 1, and notifyEnabled goes as false. Unset
        // localWorkDir, nextTemplateId and notifyChannels are left out.
        testenv::TestEnv env;
        TaskApi api;
        CreateCronTaskRequest minimal;
        minimal.taskName = QStringLiteral("盘前市场情绪速览");
        minimal.agentName = QStringLiteral("Market-Sentiment-Capital-Flow-Analysis-Agent");
        minimal.cronExpr = QStringLiteral("0 45 8 * * ?");
        minimal.startDate = QStringLiteral("2025-03-06");
        minimal.endDate = QStringLiteral("2025-06-30");
        minimal.needTarget = 0;
        const QJsonObject created = testenv::run(api.createCronTask(minimal));
        QCOMPARE(created.value(QStringLiteral("ok")), QJsonValue(true));
        // The unscripted registration route answers ok with a new cronTaskId, which is checked
        // only as above 200.
        QVERIFY(created.value(QStringLiteral("cronTaskId")).toInteger() > 200);
        // The body of the latest POST to the register path is checked byte for byte, so key order
        // matters here.
        const QByteArray sentMinimal = env.server().requestsTo(kRegister).last().body;
        QCOMPARE(keysOf(sentMinimal),
                 QStringList({"taskName", "targetSubject", "userPrompt", "agentName", "cronExpr", "taskStatus",
                              "startDate", "endDate", "needTarget", "notifyEnabled"}));
        QCOMPARE(json::rawMember(sentMinimal, QStringLiteral("taskStatus")), QByteArray("1"));
        QCOMPARE(json::rawMember(sentMinimal, QStringLiteral("notifyEnabled")), QByteArray("false"));

        // full starts as a copy of minimal, so cronExpr and both dates carry over.
        CreateCronTaskRequest full = minimal;
        full.taskName = QStringLiteral("贵州茅台（600519）个股深度分析");
        full.targetSubject = QStringLiteral("600519,000858");
        full.userPrompt = QStringLiteral("请对所选股票进行深度基本面分析");
        full.localWorkDir = QStringLiteral("D:/投研报告");
        full.nextTemplateId = 2;
        full.needTarget = 1;
        full.notifyEnabled = true;
        full.notifyChannels = QStringList{QStringLiteral("conn_em_1001"), QStringLiteral("conn_fs_2001")};
        testenv::run(api.createCronTask(full));
        const QByteArray sentFull = env.server().requestsTo(kRegister).last().body;
        // Setting the optional fields adds them at fixed places: localWorkDir after agentName,
        // nextTemplateId after endDate, and notifyChannels last.
        QCOMPARE(keysOf(sentFull), QStringList({"taskName", "targetSubject", "userPrompt", "agentName", "localWorkDir",
                                                "cronExpr", "taskStatus", "startDate", "endDate", "nextTemplateId",
                                                "needTarget", "notifyEnabled", "notifyChannels"}));
        QCOMPARE(json::rawMember(sentFull, QStringLiteral("notifyChannels")),
                 QByteArray(R"(["conn_em_1001","conn_fs_2001"])"));
        // A registered task then heads page 1 of the list under the name it was given.
        QCOMPARE(testenv::run(api.list(1)).items.first().taskName, full.taskName);
    }

    // An empty failure means success, and the result must then equal the whole parsed body.
    // Otherwise the ApiException message must match: either the server's message passed through or
    // one of the fixed texts the rows share.
    void cronRegistrationAnswers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");  // empty: success
        QTest::newRow("ok") << QByteArray(R"({"ok":true,"cronTaskId":9,"extra":{"a":1}})") << QString();
        QTest::newRow("refused with message")
            << QByteArray(R"({"ok":false,"message":"任务名称重复"})") << QStringLiteral("任务名称重复");
        // An ok nested under data does not count; only a top-level ok does, so this row gets the
        // same fixed text as the plain string body.
        QTest::newRow("no ok") << QByteArray(R"({"code":200,"data":{"ok":true}})")
                               << QStringLiteral("创建定时任务失败");
        // The text "true" is not a yes, and a numeric message comes through as its decimal text,
        // 404.
        QTest::newRow("ok a text") << QByteArray(R"({"ok":"true","message":404})") << QStringLiteral("404");
        QTest::newRow("plain string body") << QByteArray(R"("created")") << QStringLiteral("创建定时任务失败");
        // A bare "ok" is this route's yes, yet a code or "success" beside it that refuses wins.
        QTest::newRow("ok beside a refusing code")
            << QByteArray(R"({"ok":true,"code":500,"message":"注册失败"})") << QStringLiteral("注册失败");
        // A success of false refuses even beside ok true, with a fixed text different from the
        // missing-ok case.
        QTest::newRow("ok beside success false")
            << QByteArray(R"({"ok":true,"success":false})") << QStringLiteral("请求失败");
        // A code of "200" given as text does not refuse, so ok true stands.
        QTest::newRow("ok beside code 200 as text") << QByteArray(R"({"ok":true,"code":"200"})") << QString();
        // A body that is not JSON at all gets its own fixed text instead of a parse error.
        QTest::newRow("a gateway's page")
            << QByteArray("<html><body>502 Bad Gateway</body></html>") << QStringLiteral("服务器返回了无法识别的内容");
    }
    // The try block covers both outcomes. If the call succeeds while a failure was expected, the
    // QVERIFY fails; if it throws ApiException, the message alone is compared.
    void cronRegistrationAnswers() {
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        testenv::TestEnv env;
        env.server().script("POST", kRegister, Reply::raw(body));
        TaskApi api;
        try {
            // An empty request is enough because the scripted reply answers whatever body arrives.
            const QJsonObject r = testenv::run(api.createCronTask(CreateCronTaskRequest{}));
            QVERIFY(failure.isEmpty());
            // The result equals the whole parsed answer, so extra members such as "extra" survive.
            QCOMPARE(r, json::parse(body)->toObject());
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), failure);
        }
    }

    // Without a script, the server checks the request itself: needTarget 1 with no targetSubject
    // is refused. userFacingError maps that ApiException to the text compared below, and QFAIL
    // catches a call that does not throw.
    void standInValidation() {
        testenv::TestEnv env;
        TaskApi api;
        CreateCronTaskRequest r;
        r.taskName = QStringLiteral("个股深度分析");
        r.agentName = QStringLiteral("Fundamental-Equity-Research-Agent");
        r.cronExpr = QStringLiteral("0 30 9 * * ?");
        r.needTarget = 1;
        try {
            testenv::run(api.createCronTask(r));
            QFAIL("no failure");
        } catch (const ApiException &e) {
            QCOMPARE(userFacingError(e), QStringLiteral("请至少选择一个分析标的"));
        }
    }

    // detailId strips one known leading prefix and otherwise returns the id unchanged.
    void detailId_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        // cron-next- must win over cron-; stripping cron- first would leave "next-12" instead of
        // "12".
        QTest::newRow("cron-next-") << QStringLiteral("cron-next-12") << QStringLiteral("12");
        QTest::newRow("cron-") << QStringLiteral("cron-7") << QStringLiteral("7");
        // cron-p- likewise has to be matched before cron-, which would leave "p-5".
        QTest::newRow("cron-p-") << QStringLiteral("cron-p-5") << QStringLiteral("5");
        QTest::newRow("p-") << QStringLiteral("p-9") << QStringLiteral("9");
        // Only one prefix is removed: p- goes, and cron-3 stays.
        QTest::newRow("only once") << QStringLiteral("p-cron-3") << QStringLiteral("cron-3");
        // Prefixes count only at the start, so x-cron-3 is unchanged.
        QTest::newRow("anchored") << QStringLiteral("x-cron-3") << QStringLiteral("x-cron-3");
        QTest::newRow("plain") << QStringLiteral("42") << QStringLiteral("42");
    }
    void detailId() {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(TaskApi::detailId(id), expected);
    }

    // Runs each single-task call against the default server state and checks the path, method or
    // body the server recorded after each call.
    void singleTaskCalls() {
        testenv::TestEnv env;
        TaskApi api;
        QCOMPARE(testenv::run(api.getDetail(QStringLiteral("cron-101"))).value(QStringLiteral("taskName")).toString(),
                 QStringLiteral("贵州茅台（600519）个股深度分析"));
        // getDetail sends the id through detailId, so cron-101 becomes 101 in the path, while
        // getReport below keeps the full cron-101.
        QCOMPARE(env.server().requests().last().path, QStringLiteral("/api/task-center/detail/101"));
        QVERIFY(testenv::run(api.getReport(QStringLiteral("cron-101"))).content.contains(QStringLiteral("贵州茅台")));
        QCOMPARE(env.server().requests().last().path, QStringLiteral("/api/task-center/report/cron-101"));
        // download hands back the raw HttpResponse, so the body is checked as bytes decoded from
        // UTF-8.
        const HttpResponse file = testenv::run(api.download(QStringLiteral("7002")));
        QVERIFY(QString::fromUtf8(file.body).startsWith(QStringLiteral("# 中国平安")));
        // The same report call for 7001 is refused by the server and surfaces as ApiError.
        QVERIFY_THROWS_EXCEPTION(ApiError, testenv::run(api.getReport(QStringLiteral("7001"))));

        testenv::run(api.rerun(QStringLiteral("7001")));
        // rerun posts only the taskId, as text.
        QCOMPARE(env.server().requests().last().body, QByteArray(R"({"taskId":"7001"})"));
        testenv::run(api.triggerCronTask(103));
        const standin::Request trigger = env.server().requests().last();
        QCOMPARE(trigger.method, QByteArray("POST"));
        QCOMPARE(trigger.path, QStringLiteral("/api/cron/task/103/trigger"));
        // The trigger goes as a POST with the numeric id in the path and an empty body; an id the
        // server does not know, 999, raises ApiError.
        QVERIFY(trigger.body.isEmpty());
        QVERIFY_THROWS_EXCEPTION(ApiError, testenv::run(api.triggerCronTask(999)));

        testenv::run(api.remove(QStringLiteral("cron-101")));
        // remove passes the id as a taskId query value, not in the path.
        QCOMPARE(env.server().requests().last().queryValue(QStringLiteral("taskId")), QStringLiteral("cron-101"));
        // The main task and its chain links went.
        qint64 underMain = 0;
        for (const QJsonValue &v : standin::demoTaskRows()) {
            const QJsonObject o = v.toObject();
            underMain += o.value(QStringLiteral("cronTaskId")).toInteger() == 101 ||
                         o.value(QStringLiteral("parentTaskId")).toInteger() == 101;
        }
        // More than one such row means removal must have taken the chain links too, not only the
        // main task.
        QVERIFY(underMain > 1);
        const TaskListResponse left = testenv::run(api.list(1));
        // The list's total must shrink by exactly the rows counted above.
        QCOMPARE(left.total, qint64(standin::demoTaskRows().size()) - underMain);
        // Reads the server's state directly so every remaining row can be checked for a link to
        // 101.
        const standin::TaskState &server = env.server().state<standin::TaskState>();
        for (const QJsonValue &v : server.rows) {
            const TaskItem t = TaskItem::fromJson(v.toObject());
            QVERIFY(t.cronTaskId != 101 && t.parentTaskId != 101);
        }
        // Finds a row by taskId in the server's rows and decodes its status through
        // TaskItem::fromJson.
        const auto statusOf = [&server](const QString &taskId) {
            return TaskItem::fromJson(server.rows.at(server.indexOfTask(taskId)).toObject()).status;
        };
        QCOMPARE(statusOf(QStringLiteral("cron-103")), TaskStatus::running);  // triggered
        QCOMPARE(statusOf(QStringLiteral("7001")), TaskStatus::running);      // rerun
    }

    // Ids in a path travel as one segment; an empty one sends nothing.
    void pathIds() {
        // The ':id' pattern captures one path segment. Recovering the full "../list?page=1" there
        // shows the slash and question mark were sent escaped, not as a path step and a query.
        testenv::TestEnv env;
        TaskApi api;
        QString seen;
        env.server().script("GET", QStringLiteral("/api/task-center/report/:id"), [&seen](const standin::Request &r) {
            seen = r.params.value(QStringLiteral("id"));
            return Reply::envelope(QJsonObject{{QStringLiteral("content"), QStringLiteral("# r")}});
        });
        QCOMPARE(testenv::run(api.getReport(QStringLiteral("../list?page=1"))).content, QStringLiteral("# r"));
        QCOMPARE(seen, QStringLiteral("../list?page=1"));
        // Clearing the log first means the emptiness check afterwards covers only the empty-id
        // calls.
        env.server().clearRequests();
        // "cron-" strips to an empty id, so like the empty report and download ids it is refused
        // before any request goes out.
        QVERIFY_THROWS_EXCEPTION(ApiException, testenv::run(api.getDetail(QStringLiteral("cron-"))));
        QVERIFY_THROWS_EXCEPTION(ApiException, testenv::run(api.getReport(QString())));
        QVERIFY_THROWS_EXCEPTION(ApiException, testenv::run(api.download(QString())));
        QVERIFY(env.server().requests().isEmpty());
    }

    // Checks the query's order, its fixed page size, escaping of the keyword, and filtering by
    // keyword against the demo rows.
    void listQuery() {
        testenv::TestEnv env;
        TaskApi api;
        testenv::run(api.list(2, QStringLiteral("RUNNING"), QStringLiteral("茅台 & co+1")));
        const standin::Request r = env.server().requestsTo(kList).last();
        // Decoding fully shows that the space, & and + in the keyword arrive exactly as typed.
        // pageSize is always 10, between page and the filters.
        QCOMPARE(r.query.queryItems(QUrl::FullyDecoded),
                 (QList<QPair<QString, QString>>{
                     {"page", "2"}, {"pageSize", "10"}, {"status", "RUNNING"}, {"keyword", "茅台 & co+1"}}));
        testenv::run(api.list(1));
        // With no status or keyword given, only page and pageSize are sent.
        QCOMPARE(env.server().requestsTo(kList).last().query.queryItems().size(), 2);
        QStringList named;
        // The expected matches are taken from the demo rows whose taskName contains the keyword.
        for (const QJsonValue &v : standin::demoTaskRows()) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("taskName")).toString().contains(QStringLiteral("宁德")))
                named << o.value(QStringLiteral("taskId")).toString();
        }
        QVERIFY(!named.isEmpty());
        const TaskListResponse found = testenv::run(api.list(1, std::nullopt, QStringLiteral("宁德")));
        QCOMPARE(found.total, qint64(named.size()));
        // The check expects the first match in demo-row order to come back as the first item.
        QCOMPARE(found.items.first().taskId, named.first());
    }

    // Checks the default stock and model lists, then sends shapes the two routes must refuse.
    void formChoices() {
        testenv::TestEnv env;
        TaskApi api;
        const QList<QJsonObject> stocks = testenv::run(api.getStocks());
        QCOMPARE(stocks.first().value(QStringLiteral("stockName")).toString(), QStringLiteral("贵州茅台"));
        QCOMPARE(testenv::run(api.getModels()).size(), env.server().state<standin::TaskState>().models.size());
        // Even an empty list under data.list fails for stocks, so the failure comes from the shape
        // itself, not from the rows.
        env.server().script("GET", QStringLiteral("/api/task-center/stocks"), Reply::raw(R"({"data":{"list":[]}})"), 1);
        QVERIFY_THROWS_EXCEPTION(json::KindError, testenv::run(api.getStocks()));
        // A model list holding the number 1 fails, both as a bare array and under data.
        env.server().script("GET", QStringLiteral("/api/task-center/models"), Reply::raw(R"([{"name":"a"},1])"), 1);
        QVERIFY_THROWS_EXCEPTION(json::KindError, testenv::run(api.getModels()));
        env.server().script("GET", QStringLiteral("/api/task-center/models"),
                            Reply::raw(R"({"data":[{"name":"a"},1]})"), 1);
        QVERIFY_THROWS_EXCEPTION(json::KindError, testenv::run(api.getModels()));
    }

    // Cache keys are a fixed prefix plus the user's id, or "default" when there is no user, and
    // each key keeps its own saved list.
    void cachesPerUser() {
        testenv::TestEnv env;
        QCOMPARE(TaskItem::cacheKey(std::nullopt), QStringLiteral("cache_tasks_default"));
        QCOMPARE(TaskItem::cacheKey(UserInfo{QStringLiteral("10001")}), QStringLiteral("cache_tasks_10001"));
        QCOMPARE(TaskTemplate::cacheKey(UserInfo{QStringLiteral("10001")}), QStringLiteral("cache_templates_10001"));
        QCOMPARE(TaskTemplate::cacheKey(std::nullopt), QStringLiteral("cache_templates_default"));

        TaskApi api;
        const QList<TaskItem> rows = testenv::run(api.list(1)).items;
        const QList<TaskTemplate> templates = testenv::run(api.getTemplates());
        QCOMPARE(templates.size(), standin::demoTaskTemplates().size());
        QCOMPARE(templates.at(1).sortOrder, std::optional<qint64>(2));  // the stand-in's snake_case record
        const QString tasksKey = TaskItem::cacheKey(UserInfo{QStringLiteral("10001")});
        const QString templatesKey = TaskTemplate::cacheKey(UserInfo{QStringLiteral("10001")});
        LocalCache::saveList<TaskItem>(tasksKey, rows);
        LocalCache::saveList<TaskTemplate>(templatesKey, templates);
        QCOMPARE(LocalCache::loadList<TaskItem>(tasksKey, &TaskItem::fromJson), rows);
        QCOMPARE(LocalCache::loadList<TaskTemplate>(templatesKey, &TaskTemplate::fromJson), templates);
        // Nothing saved under the user's key shows up under the default key.
        QVERIFY(LocalCache::loadList<TaskItem>(TaskItem::cacheKey(std::nullopt), &TaskItem::fromJson).isEmpty());

        // Writes the cache file by hand. Its second row carries costTime as text, which TaskItem
        // refuses.
        env.writeSupportFile(tasksKey + QStringLiteral(".json"),
                             R"({"_v":1,"data":[{"taskId":"a"},{"taskId":"b","costTime":"9"}]})");
        // Unlike api.list, which fails a whole page on one bad row, the cache loader drops that
        // row and keeps the other one.
        QCOMPARE(LocalCache::loadList<TaskItem>(tasksKey, &TaskItem::fromJson).size(), 1);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in this .cpp file
// rather than in a header.
MIREL_TEST_MAIN(TestTaskApi)
#include "tst_task_api.moc"
