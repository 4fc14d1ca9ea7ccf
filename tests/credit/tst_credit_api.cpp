// The credit client against the stand-in server: envelopes, queries, bodies, time limits and what
// reaches the caller or the log.
#include "data/api/api_support.h"
#include "data/api/credit_api.h"
#include "data/models/json_reader.h"
#include "data/network/api_envelope.h"
#include "data/network/dio_client.h"
#include "standin/credit_state.h"
#include "task_expect.h"
#include "test_env.h"
#include "test_main.h"

#include <QtTest>

using namespace std::chrono_literals;
using standin::Reply;

namespace {
// Shorthand for a scripted reply that sends the given bytes unchanged.
Reply body(const QByteArray &json) {
    return Reply::raw(json);
}
}  // namespace

// Tests of RestCreditApi; each slot builds its own testenv::TestEnv, scripts the paths it needs
// and reads the requests and log lines the server and environment captured.
class TestCreditApi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows for the unwrap rule. An object with code and data is unwrapped to data. Top-level keys
    // such as balance, totalConsumed, records or orderNo instead mark the outer object as the
    // payload, even when data is present. In "totalConsumed marks payload" the outer object is
    // kept; it has no balance, so the read gives 0.0.
    void unwrapRules_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<double>("balance");
        QTest::newRow("envelope") << QByteArray(R"({"code":0,"data":{"balance":5}})") << 5.0;
        QTest::newRow("bare payload") << QByteArray(R"({"balance":5,"frozen":2})") << 5.0;
        QTest::newRow("payload key beats data") << QByteArray(R"({"balance":7,"data":{"balance":5}})") << 7.0;
        QTest::newRow("totalConsumed marks payload")
            << QByteArray(R"({"totalConsumed":1,"available":2,"data":{"balance":5}})") << 0.0;
        QTest::newRow("records marks payload")
            << QByteArray(R"({"records":[],"available":2,"data":{"balance":5}})") << 0.0;
        QTest::newRow("orderNo marks payload")
            << QByteArray(R"({"orderNo":"x","available":2,"data":{"balance":5}})") << 0.0;
        QTest::newRow("no data: the body") << QByteArray(R"({"frozen":1,"available":0})") << 0.0;
    }
    // Read through the status, whose payload is the unwrapped object as it stands.
    void unwrapRules() {
        QFETCH(QByteArray, answer);
        QFETCH(double, balance);
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/credit/account/status"), body(answer));
        RestCreditApi api;
        QCOMPARE(testenv::run(api.getAccountStatus()).value(QStringLiteral("balance")).toDouble(), balance);
    }

    // An answer without the account's balance is a failed fetch, never zero credits.
    void accountNeedsItsFields_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("read");
        // An object in data without balance is not an account, so the read fails instead of giving
        // zero.
        QTest::newRow("a list in data") << QByteArray(R"({"code":200,"data":{"items":[]}})") << false;
        QTest::newRow("empty data") << QByteArray(R"({"code":0,"data":{}})") << false;
        // Top-level records mark the outer object as the payload, so the balance inside data is
        // never reached and the read fails.
        QTest::newRow("records mark the payload") << QByteArray(R"({"records":[],"data":{"balance":5}})") << false;
        // Code 500 refuses even though data holds a valid balance.
        QTest::newRow("a refusal with a payload")
            << QByteArray(R"({"code":500,"message":"内部错误","data":{"balance":5}})") << false;
        QTest::newRow("balance") << QByteArray(R"({"code":0,"data":{"balance":5}})") << true;
        // A balance sent as numeric text is accepted as the number.
        QTest::newRow("balance as text") << QByteArray(R"({"code":0,"data":{"balance":"12.5"}})") << true;
        QTest::newRow("frozen alone") << QByteArray(R"({"frozen":1})") << false;
        QTest::newRow("totalConsumed alone") << QByteArray(R"({"totalConsumed":1,"data":{"balance":5}})") << false;
        // "NaN" is text that names no finite number, and it fails like a missing balance.
        QTest::newRow("balance of no number") << QByteArray(R"({"code":0,"data":{"balance":"NaN"}})") << false;
        QTest::newRow("balance a list") << QByteArray(R"({"code":0,"data":{"balance":[]}})") << false;
        // A wrong kind in another field fails the whole read, even beside a valid balance.
        QTest::newRow("available a list") << QByteArray(R"({"code":0,"data":{"balance":5,"available":[]}})") << false;
    }
    void accountNeedsItsFields() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, read);
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/credit/account"), body(answer));
        RestCreditApi api;
        // The rows fail in different ways (refusals, kind errors, missing fields), so the negative
        // branch accepts any std::exception.
        if (read)
            testenv::run(api.getAccount());
        else
            QVERIFY(testenv::failure<std::exception>(api.getAccount()));
    }

    // Both levels carry available; totalConsumed marks the top level as the payload, so 9 is read
    // and data's 1 is ignored.
    void statusTakesTopLevelPayload() {
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/credit/account/status"),
                            body(R"({"totalConsumed":3,"available":9,"data":{"available":1}})"));
        RestCreditApi api;
        const QJsonObject status = testenv::run(api.getAccountStatus());
        QCOMPARE(status.value(QStringLiteral("available")).toInt(), 9);
    }

    // An error envelope with "data": null, or any answer that is no object, fails the object check.
    // An answer that is no account fails the account and status reads: a refusal with its text, a
    // page that is no JSON as unreadable, JSON of another kind as a format error. The rate never
    // fails on such an answer.
    void nonObjectPayloadFails_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("failsWith");  // "" for a format error
        // A refusal with null data fails with the server's own message.
        QTest::newRow("error envelope") << QByteArray(R"({"code":500,"message":"内部错误","data":null})")
                                        << QStringLiteral("内部错误");
        // A JSON list is valid JSON of the wrong kind, giving json::KindError.
        QTest::newRow("list") << QByteArray(R"([1,2])") << QString();
        // Text that is no JSON gives the fixed unreadable-content message instead of the body.
        QTest::newRow("text") << QByteArray("hello") << QStringLiteral("服务器返回了无法识别的内容");
    }
    void nonObjectPayloadFails() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, failsWith);
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/credit/account"), body(answer));
        env.server().script("GET", QStringLiteral("/api/credit/account/status"), body(answer));
        // The rate path gets the same body as the account paths, to show it is read more
        // leniently.
        env.server().script("GET", QStringLiteral("/api/credit/rate"), body(answer));
        RestCreditApi api;
        if (failsWith.isEmpty()) {
            QVERIFY(testenv::failure<json::KindError>(api.getAccount()));
            QVERIFY(testenv::failure<json::KindError>(api.getAccountStatus()));
        } else {
            const auto account = testenv::failure<apienvelope::AnswerFailure>(api.getAccount());
            QVERIFY(account);
            QCOMPARE(account->message(), failsWith);
            const auto status = testenv::failure<apienvelope::AnswerFailure>(api.getAccountStatus());
            QVERIFY(status);
            QCOMPARE(status->message(), failsWith);
        }
        // The rate read returns an object without cnyToCredit instead of failing, for all three
        // bodies.
        QVERIFY(!testenv::run(api.getCreditRate()).contains(QStringLiteral("cnyToCredit")));  // never fails on shape
    }

    void transportAndHttpErrorsReachTheCaller() {
        testenv::TestEnv env;
        // Reply::error answers with a 503 status and a message. ApiError reports it as badResponse
        // and keeps both the status and the message.
        env.server().script("GET", QStringLiteral("/api/credit/account"), Reply::error(503, QStringLiteral("维护中")));
        RestCreditApi api;
        const auto http = testenv::failure<ApiError>(api.getAccount());
        QVERIFY(http);
        QCOMPARE(http->kind(), ErrorKind::badResponse);
        QCOMPARE(http->status(), 503);
        QCOMPARE(http->serverMessage(), QStringLiteral("维护中"));
        // Only the account path is scripted, so the rate comes from the server's own state and
        // succeeds.
        QVERIFY(testenv::failure<ApiError>(api.getCreditRate()) == std::nullopt);

        // Nothing listens on port 1 of the loopback address, so the next call cannot connect and
        // is reported as connectionError.
        DioClient::instance().setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:1")));
        const auto down = testenv::failure<ApiError>(api.getCreditRate());
        QVERIFY(down);
        QCOMPARE(down->kind(), ErrorKind::connectionError);
        // The client itself logs nothing for these failures.
        for (const QString &line : env.logLines())
            QVERIFY2(!line.contains(QLatin1String("[CreditApi]")), qPrintable(line));
    }

    void callLimitBeatsTheClientsReceiveLimit() {
        testenv::TestEnv env;
        // Lowering the call limit to 150 ms makes the hanging replies end quickly under the
        // client's own limit.
        testenv::LimitGuard limit(RestCreditApi::callLimit, 150ms);
        // This path has a 15 s receive limit in the client; the call's own limit ends it first.
        env.server().script("GET", QStringLiteral("/api/credit/transactions"), Reply::hang());
        // The cancel route matches any order number through its :no segment, so RC1 reaches the
        // hanging script.
        env.server().script("POST", QStringLiteral("/api/credit/recharge/orders/:no/cancel"), Reply::hang());
        RestCreditApi api;
        const auto e = testenv::failure<ApiError>(api.getTransactions(1, 10));
        QVERIFY(e);
        // A call that hits its limit is reported as timeLimit, and isTimeout counts that as a
        // timeout.
        QCOMPARE(e->kind(), ErrorKind::timeLimit);
        QVERIFY(e->isTimeout());
        const auto cancel = testenv::failure<ApiError>(api.cancelRechargeOrder(QStringLiteral("RC1")));
        QVERIFY(cancel);
        QCOMPARE(cancel->kind(), ErrorKind::timeLimit);
    }

    void presetsLimitGivesEmptyList() {
        testenv::TestEnv env;
        // The presets read has its own limit, separate from callLimit.
        testenv::LimitGuard limit(RestCreditApi::presetsLimit, 150ms);
        env.server().script("GET", QStringLiteral("/api/sys-param/by-code/RECHARGE_PRESET"), Reply::hang());
        RestCreditApi api;
        // On a timeout the presets read does not throw: it returns an empty list and logs an error
        // line naming TimeoutException.
        QCOMPARE(testenv::run(api.getRechargePresets()), QList<double>());
        const QString log = env.logLines().join(QLatin1Char('\n'));
        QVERIFY(log.contains(QStringLiteral("[ERROR] [CreditApi] getRechargePresets: 调用 UC 参数接口失败")));
        QVERIFY(log.contains(QStringLiteral("TimeoutException")));
    }

    // Presets take paramValue as a number or as numeric text, and drop the rest. For "50", 100,
    // "x" and -5 the result is 50 and 100: "x" is no number and -5 is negative. Missing and null
    // values are dropped as well. A data object without list gives an empty list and a warning.
    void presets_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<QString>("logged");
        QTest::newRow("example")
            << QByteArray(
                   R"({"code":200,"data":{"list":[{"paramValue":"50"},{"paramValue":100},{"paramValue":"x"},{"paramValue":-5}]}})")
            << QList<double>{50.0, 100.0} << QString();
        QTest::newRow("missing value dropped")
            << QByteArray(R"({"data":{"list":[{"paramValue":null},{},{"paramValue":"12.5"}]}})") << QList<double>{12.5}
            << QString();
        QTest::newRow("no list") << QByteArray(R"({"data":{"items":[]}})") << QList<double>()
                                 << QStringLiteral(
                                        "[WARN] [CreditApi] getRechargePresets: UC 响应格式异常，返回空列表");
        // A refusal or a page that is no JSON is a failed call, not an answer of the wrong shape.
        QTest::newRow("refused") << QByteArray(R"({"code":500,"data":null})") << QList<double>()
                                 << QStringLiteral("调用 UC 参数接口失败");
        // A list element that is no object fails the whole call and is logged as a failure, unlike
        // a bad value inside an object, which is just dropped.
        QTest::newRow("element no object")
            << QByteArray(R"({"data":{"list":["50"]}})") << QList<double>() << QStringLiteral("调用 UC 参数接口失败");
        QTest::newRow("not JSON") << QByteArray("<html>502</html>") << QList<double>()
                                  << QStringLiteral("调用 UC 参数接口失败");
    }
    void presets() {
        QFETCH(QByteArray, answer);
        QFETCH(QList<double>, amounts);
        QFETCH(QString, logged);
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/sys-param/by-code/RECHARGE_PRESET"), body(answer));
        RestCreditApi api;
        QCOMPARE(testenv::run(api.getRechargePresets()), amounts);
        // An empty expected text means the row checks no log line.
        if (!logged.isEmpty()) QVERIFY(env.logLines().join(QLatin1Char('\n')).contains(logged));
    }

    void presetsFromTheStandIn() {
        testenv::TestEnv env;
        RestCreditApi api;
        // Unscripted, the server's preset parameter yields these five amounts in this order.
        QCOMPARE(testenv::run(api.getRechargePresets()), (QList<double>{50, 100, 200, 500, 1000}));
        QCOMPARE(testenv::run(api.getCreditRate()).value(QStringLiteral("cnyToCredit")).toDouble(), 10.0);
    }

    // Each row pairs optional filters with the exact query sent. pageNum and pageSize always come
    // first. type, start and end follow only when given, and always in that order.
    void transactionsQuery_data() {
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("query");
        QTest::newRow("page only") << QVariant() << QString() << QString() << QStringLiteral("pageNum=2&pageSize=10");
        QTest::newRow("type") << QVariant(2) << QString() << QString()
                              << QStringLiteral("pageNum=2&pageSize=10&type=2");
        QTest::newRow("range") << QVariant() << QStringLiteral("2025-03-01") << QStringLiteral("2025-03-31")
                               << QStringLiteral("pageNum=2&pageSize=10&start=2025-03-01&end=2025-03-31");
        QTest::newRow("all") << QVariant(1) << QStringLiteral("2025-03-01") << QStringLiteral("2025-03-31")
                             << QStringLiteral("pageNum=2&pageSize=10&type=1&start=2025-03-01&end=2025-03-31");
    }
    void transactionsQuery() {
        QFETCH(QVariant, type);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, query);
        testenv::TestEnv env;
        RestCreditApi api;
        // An invalid QVariant or an empty string is passed as std::nullopt, so that filter is left
        // out of the query.
        testenv::run(api.getTransactions(2, 10, type.isValid() ? std::optional<int>(type.toInt()) : std::nullopt,
                                         start.isEmpty() ? std::nullopt : std::optional<QString>(start),
                                         end.isEmpty() ? std::nullopt : std::optional<QString>(end)));
        const auto sent = env.server().requestsTo(QStringLiteral("/api/credit/transactions"));
        QCOMPARE(sent.size(), 1);
        // The query is compared as one string, so the order of its parameters matters as much as
        // their values.
        QCOMPARE(sent.first().query.toString(), query);
    }

    void transactionsFromTheStandIn() {
        testenv::TestEnv env;
        RestCreditApi api;
        const auto all = testenv::run(api.getTransactions(1, 10));
        // A full first page with a total above ten means the seeded history spans more than one
        // page.
        QCOMPARE(all.records.size(), 10);
        QVERIFY(all.total > 10);
        // With the type 2 filter, every record has txType 2, a negative amount and a model code.
        const auto usage = testenv::run(api.getTransactions(1, 10, 2));
        QVERIFY(!usage.records.isEmpty());
        for (const CreditTransaction &t : usage.records) {
            QCOMPARE(t.txType, 2);
            QVERIFY(t.amount < 0);
            QVERIFY(!t.modelCode.isEmpty());
        }
        // The first ten characters of txTime form the date, used as both start and end to ask for
        // a single day.
        const QString day = all.records.first().txTime.left(10);
        const auto oneDay = testenv::run(api.getTransactions(1, 10, std::nullopt, day, day));
        for (const CreditTransaction &t : oneDay.records) QCOMPARE(t.txTime.left(10), day);
        // A second unfiltered read also succeeds, so the earlier reads left nothing behind that
        // breaks parsing.
        QVERIFY(testenv::failure<json::KindError>(api.getTransactions(1, 10)) == std::nullopt);
    }

    void pageOfWrongShapeFails() {
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/credit/transactions"),
                            body(R"({"code":0,"data":{"records":[],"total":"3"}})"));
        env.server().script("GET", QStringLiteral("/api/credit/recharge/orders"),
                            body(R"({"code":0,"data":{"records":[{"remark":"x","orderNo":5}]}})"));
        RestCreditApi api;
        QVERIFY(testenv::failure<json::KindError>(api.getTransactions(1, 10)));
        QVERIFY(testenv::failure<json::KindError>(api.getRechargeOrders()));
    }

    void createOrderBodyAndLog() {
        testenv::TestEnv env;
        RestCreditApi api;
        const RechargeOrder order =
            testenv::run(api.createRechargeOrder(100, QStringLiteral("9a7b2c4e-1111-4222-8333-944455556666")));
        const auto sent = env.server().requestsTo(QStringLiteral("/api/credit/recharge/orders"));
        QCOMPARE(sent.size(), 1);
        // The body sends amount as a double, the method alipay and the caller's idempotency key,
        // in that key order.
        QCOMPARE(sent.first().body,
                 QByteArray(
                     R"({"amount":100.0,"method":"alipay","idempotencyKey":"9a7b2c4e-1111-4222-8333-944455556666"})"));
        QCOMPARE(order.payStatus, 0);
        QCOMPARE(order.payMethod, QStringLiteral("alipay"));
        // The order credits ten per unit of amount: 100 gives 1000.
        QCOMPARE(order.creditAmount, 1000.0);
        QVERIFY(order.prepaidId && order.prepaidId->contains(QLatin1String("<form")));
        const QString log = env.logLines().join(QLatin1Char('\n'));
        QVERIFY(log.contains(QStringLiteral("[INFO] [CreditApi] createRechargeOrder response keys: [")));
        // prepaidId appears in the log only as its length, after a line listing the answer's keys.
        QVERIFY(log.contains(QStringLiteral("createRechargeOrder: orderNo=%1, payStatus=0, prepaidId=len=%2")
                                 .arg(order.orderNo)
                                 .arg(order.prepaidId->size())));
        QVERIFY2(!log.contains(QLatin1String("<form")), "the payment payload must not be logged");

        // The same key gives the same order.
        const RechargeOrder again =
            testenv::run(api.createRechargeOrder(100, QStringLiteral("9a7b2c4e-1111-4222-8333-944455556666")));
        // Reusing the same idempotency key returns the existing order instead of creating a new
        // one.
        QCOMPARE(again.orderNo, order.orderNo);
    }

    void createOrderAnswerNotAnObject() {
        testenv::TestEnv env;
        // data is a string, so the order read fails with json::KindError and a warning naming the
        // kind String.
        env.server().script("POST", QStringLiteral("/api/credit/recharge/orders"),
                            body(R"({"code":0,"message":"x","data":"失败"})"));
        RestCreditApi api;
        QVERIFY(testenv::failure<json::KindError>(api.createRechargeOrder(50, QStringLiteral("k"))));
        QVERIFY(env.logLines()
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("[WARN] [CreditApi] createRechargeOrder response is not a Map: String")));
    }

    // An order the server refuses inside a 2xx answer is no order: the refusal's text, and nothing
    // read as an order.
    void createOrderRefusedInA2xxAnswer() {
        testenv::TestEnv env;
        env.server().script("POST", QStringLiteral("/api/credit/recharge/orders"),
                            body(R"({"code":400,"message":"单笔充值金额超出上限","data":null})"));
        RestCreditApi api;
        // Code 400 inside an HTTP success answer surfaces as ApiException with the server's
        // message.
        const auto refusal = testenv::failure<ApiException>(api.createRechargeOrder(50, QStringLiteral("k")));
        QVERIFY(refusal);
        QCOMPARE(refusal->message(), QStringLiteral("单笔充值金额超出上限"));
        QVERIFY(!env.logLines().join(QLatin1Char('\n')).contains(QStringLiteral("createRechargeOrder: orderNo=")));
    }

    void orderLifecycleOnTheStandIn() {
        testenv::TestEnv env;
        RestCreditApi api;
        // Paying an order of 50 must add 500 at the rate of ten, checked against this earlier
        // balance.
        const double before = testenv::run(api.getAccount()).balance;
        const RechargeOrder order = testenv::run(api.createRechargeOrder(50, QStringLiteral("k-1")));
        // After confirmPaid the order shows payStatus 1, which payStatusIsFinal treats as final,
        // and a paidAt time.
        testenv::run(api.confirmPaid(order.orderNo));
        const RechargeOrder paid = testenv::run(api.getRechargeOrder(order.orderNo));
        QCOMPARE(paid.payStatus, 1);
        QVERIFY(RechargeOrder::payStatusIsFinal(paid.payStatus));
        QVERIFY(paid.paidAt);
        QCOMPARE(testenv::run(api.getAccount()).balance, before + 500.0);

        const RechargeOrder second = testenv::run(api.createRechargeOrder(20, QStringLiteral("k-2")));
        testenv::run(api.cancelRechargeOrder(second.orderNo));
        // A cancelled unpaid order shows payStatus 2.
        QCOMPARE(testenv::run(api.getRechargeOrder(second.orderNo)).payStatus, 2);
        const auto list = testenv::run(api.getRechargeOrders());
        // The list puts the newest order first.
        QCOMPARE(list.records.first().orderNo, second.orderNo);
        // Without arguments the order list asks for page 1 of 10.
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/credit/recharge/orders")).last().query.toString(),
                 QStringLiteral("pageNum=1&pageSize=10"));
        // Cancelling a paid order is refused by the server: an HTTP error reaches the caller.
        const auto refused = testenv::failure<ApiError>(api.cancelRechargeOrder(order.orderNo));
        QVERIFY(refused);
        // The refusal to cancel a paid order arrives as HTTP 400.
        QCOMPARE(refused->status(), 400);

        const QString log = env.logLines().join(QLatin1Char('\n'));
        QVERIFY(log.contains(
            QStringLiteral("getRechargeOrder: orderNo=%1, payStatus=1, prepaidId=len=").arg(order.orderNo)));
    }

    void orderNumberIsOnePathSegment() {
        testenv::TestEnv env;
        // The number holds a slash, dots, a space, and ?, # and % characters. The script echoes
        // the :no parameter back, so the equality shows it travelled as one escaped segment and
        // was decoded intact.
        const QString odd = QStringLiteral("RC/../1 ?#%");
        env.server().script("GET", QStringLiteral("/api/credit/recharge/orders/:no"), [](const standin::Request &r) {
            return Reply::envelope(QJsonObject{{QStringLiteral("orderNo"), r.params.value(QStringLiteral("no"))}});
        });
        env.server().script("POST", QStringLiteral("/api/credit/recharge/orders/:no/confirm"),
                            Reply::envelope(QJsonValue()));
        RestCreditApi api;
        QCOMPARE(testenv::run(api.getRechargeOrder(odd)).orderNo, odd);
        testenv::run(api.confirmPaid(odd));
        const auto sent = env.server().requests();
        QCOMPARE(sent.last().method, QByteArray("POST"));
        QVERIFY(sent.last().path.endsWith(QLatin1String("/confirm")));
        // confirm is a POST with an empty body; the order number travels only in the path.
        QCOMPARE(sent.last().body, QByteArray());
    }

    void orderWithoutPayloadLogsNull() {
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/credit/recharge/orders/:no"),
                            body(R"({"code":0,"data":{"orderNo":"RC9","payStatus":0}})"));
        RestCreditApi api;
        const RechargeOrder o = testenv::run(api.getRechargeOrder(QStringLiteral("RC9")));
        // An answer without payMethod reads as wechat.
        QCOMPARE(o.payMethod, QStringLiteral("wechat"));
        // A missing prepaidId is logged as null instead of a length.
        QVERIFY(env.logLines()
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("getRechargeOrder: orderNo=RC9, payStatus=0, prepaidId=null")));
    }

    void noSecretInTheLog() {
        testenv::TestEnv env;
        testenv::run(DioClient::instance().setToken(testenv::kSecretToken, testenv::kSecretRefresh));
        // The user id is set as well, so requests carry it alongside the token.
        DioClient::instance().setUserId(QStringLiteral("10001"));
        RestCreditApi api;
        testenv::run(api.getAccount());
        testenv::run(api.getAccountStatus());
        testenv::run(api.getTransactions(1, 10, 2));
        testenv::run(api.getRechargePresets());
        const RechargeOrder o = testenv::run(api.createRechargeOrder(10, QStringLiteral("k")));
        testenv::run(api.getRechargeOrder(o.orderNo));
        // The Authorization header ends with the token, so the secret did reach the server while
        // no log line may contain it.
        QVERIFY(env.server()
                    .requestsTo(QStringLiteral("/api/credit/account"))
                    .first()
                    .header("Authorization")
                    .endsWith(testenv::kSecretToken.toUtf8()));
        QVERIFY2(env.linesWithSecrets().isEmpty(), qPrintable(env.linesWithSecrets().join(QLatin1Char('\n'))));
    }
};

MIREL_TEST_MAIN(TestCreditApi)
#include "tst_credit_api.moc"
