// The coupon client: its envelope rule, the list forms, refusals versus transport errors, and
// redeeming against the stand-in server.
#include "data/api/coupon_api.h"
#include "data/api/credit_api.h"
#include "data/models/json_reader.h"
#include "data/network/api_envelope.h"
#include "standin/credit_state.h"
#include "task_expect.h"
#include "test_env.h"
#include "test_main.h"

#include <QtTest>

using standin::Reply;

// Tests of CouponApi against a scripted local server; each slot builds its own testenv::TestEnv
// and scripts replies or changes server state through it before creating the client.
class TestCouponApi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a raw body for the coupon list with the number of coupons the client must
    // return. Enveloped answers succeed with code 0, 0.0, "0" or 200, and data may be a list or an
    // object holding records. A body with no code at all is read as the payload itself. No data,
    // no records or null records all give an empty list, not an error.
    void listForms_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("count");
        QTest::newRow("code 0, list of one")
            << QByteArray(R"({"code":0,"data":[{"couponCode":"ABCD12WXYZ","status":1}]})") << 1;
        QTest::newRow("code 0, empty records") << QByteArray(R"({"code":0,"data":{"records":[],"total":0}})") << 0;
        QTest::newRow("code 0, records null") << QByteArray(R"({"code":0,"data":{"records":null}})") << 0;
        QTest::newRow("code 0, object without records") << QByteArray(R"({"code":0,"data":{"total":0}})") << 0;
        QTest::newRow("code 0, no data") << QByteArray(R"({"code":0})") << 0;
        QTest::newRow("code 0.0 counts as 0") << QByteArray(R"({"code":0.0,"data":[{"couponCode":"A"}]})") << 1;
        QTest::newRow("code 200 says yes like 0")
            << QByteArray(R"({"code":200,"message":"ok","data":[{"couponCode":"A"}]})") << 1;
        QTest::newRow("code 0 as text") << QByteArray(R"({"code":"0","data":[{"couponCode":"A"}]})") << 1;
        QTest::newRow("no code: a plain list") << QByteArray(R"([{"couponCode":"A"},{"couponCode":"B"}])") << 2;
        QTest::newRow("no code: records") << QByteArray(R"({"records":[{"couponCode":"A"}]})") << 1;
    }
    void listForms() {
        QFETCH(QByteArray, answer);
        QFETCH(int, count);
        testenv::TestEnv env;
        // The scripted reply replaces the server's own coupon list, so the count depends only on
        // the row's body.
        env.server().script("GET", QStringLiteral("/api/coupon/my"), Reply::raw(answer));
        CouponApi api;
        // testenv::run waits for the task and returns its value, so a thrown error fails the row
        // instead of giving a count.
        QCOMPARE(testenv::run(api.listMyCoupons()).size(), count);
    }

    void firstExample() {
        testenv::TestEnv env;
        env.server().script(
            "GET", QStringLiteral("/api/coupon/my"),
            Reply::raw(
                R"({"code":0,"data":[{"couponCode":"ABCD12WXYZ","batchName":"春季","faceValue":50,"status":1}]})"));
        CouponApi api;
        const QList<MyCoupon> list = testenv::run(api.listMyCoupons());
        QCOMPARE(list.size(), 1);
        // A status of 1 is what this row expects isUsable to accept.
        QVERIFY(list.first().isUsable());
        // The answer has no expireAt, so the optional expiry stays empty instead of holding a
        // default time.
        QVERIFY(!list.first().expireAt);
        // The mask keeps four characters at each end and puts exactly four stars between them.
        // "ABCD12WXYZ" has ten characters, so only "12" is hidden, yet it still shows as four
        // stars.
        QCOMPARE(list.first().displayCode(), QStringLiteral("ABCD****WXYZ"));
    }

    // Each row is a refusal body with the code and message the CouponApiException must carry. A
    // code that is not an integer becomes -1: text, null, or 2e20, which is past the int range. A
    // missing or null message falls back to a fixed service-error text, and a numeric message
    // becomes its digits. Success false refuses even beside code 200, and 200 is kept as the code.
    void refusals_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("wechat not bound")
            << QByteArray(R"({"code":4301,"message":"请先绑定微信"})") << 4301 << QStringLiteral("请先绑定微信");
        QTest::newRow("code as text, no message")
            << QByteArray(R"({"code":"E1"})") << -1 << QStringLiteral("优惠券服务异常");
        QTest::newRow("null message") << QByteArray(R"({"code":500,"message":null})") << 500
                                      << QStringLiteral("优惠券服务异常");
        QTest::newRow("code null") << QByteArray(R"({"code":null,"message":"坏了"})") << -1 << QStringLiteral("坏了");
        QTest::newRow("numeric message as text")
            << QByteArray(R"({"code":7,"message":42})") << 7 << QStringLiteral("42");
        QTest::newRow("success false without a code")
            << QByteArray(R"({"success":false,"message":"券码已失效"})") << -1 << QStringLiteral("券码已失效");
        QTest::newRow("code 200 beside success false")
            << QByteArray(R"({"code":200,"success":false,"message":"已领取"})") << 200 << QStringLiteral("已领取");
        QTest::newRow("code beyond the integer range")
            << QByteArray(R"({"code":2e20,"message":"坏了"})") << -1 << QStringLiteral("坏了");
    }
    void refusals() {
        QFETCH(QByteArray, answer);
        QFETCH(int, code);
        QFETCH(QString, message);
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/coupon/my"), Reply::raw(answer));
        // Both endpoints get the same body, so one row shows that listing and redeeming read a
        // refusal the same way.
        env.server().script("POST", QStringLiteral("/api/coupon/redeem"), Reply::raw(answer));
        CouponApi api;
        // failure yields the exception only when the call threw that type, so QVERIFY(e) fails on
        // success or on any other error type.
        for (auto e : {testenv::failure<CouponApiException>(api.listMyCoupons()),
                       testenv::failure<CouponApiException>(api.redeem(QStringLiteral("X")))}) {
            QVERIFY(e);
            QCOMPARE(e->code(), code);
            QCOMPARE(e->message(), message);
            // For the first row this is "CouponApiException(4301): " followed by the message.
            QCOMPARE(e->toString(), QStringLiteral("CouponApiException(%1): %2").arg(code).arg(message));
        }
        // A refusal reaches the caller with no "[CouponApi]" log line written by the client.
        QVERIFY(env.logLines().filter(QStringLiteral("[CouponApi]")).isEmpty());
    }

    // A redeem is done only when the service says so: an answer that says nothing, or is no JSON,
    // credited nothing.
    void redeemNeedsAYes_data() {
        QTest::addColumn<QByteArray>("answer");
        // Neither "{}" nor a bare creditAmount carries a success code, so neither may be taken as
        // a credited redemption.
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("a bare result") << QByteArray(R"({"creditAmount":10})");
        QTest::newRow("empty list") << QByteArray("[]");
        QTest::newRow("false") << QByteArray("false");
        // An empty body and an HTML error page are no JSON at all, yet they fail the same way as
        // JSON that lacks a yes.
        QTest::newRow("empty body") << QByteArray();
        QTest::newRow("a gateway's page") << QByteArray("<html><body>502 Bad Gateway</body></html>");
    }
    void redeemNeedsAYes() {
        QFETCH(QByteArray, answer);
        testenv::TestEnv env;
        env.server().script("POST", QStringLiteral("/api/coupon/redeem"), Reply::raw(answer));
        CouponApi api;
        const auto e = testenv::failure<apienvelope::UnreadableAnswer>(api.redeem(QStringLiteral("X")));
        QVERIFY(e);
        // userFacingError gives one fixed text for UnreadableAnswer, whatever the body held.
        QCOMPARE(userFacingError(*e), QStringLiteral("服务器返回了无法识别的内容"));
    }

    // A 502 from the transport surfaces as ApiError with the HTTP status, never as a
    // CouponApiException refusal.
    void httpErrorIsNoRefusal() {
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/coupon/my"), Reply::error(502, QStringLiteral("bad gateway")));
        CouponApi api;
        const auto e = testenv::failure<ApiError>(api.listMyCoupons());
        QVERIFY(e);
        QCOMPARE(e->status(), 502);
    }

    // Each row has a single element, or the records field, of the wrong JSON kind. The client must
    // fail the whole list with json::KindError rather than drop the bad part and return the rest.
    void badElementFailsTheWholeList_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("expiry not a date-time")
            << QByteArray(R"({"code":0,"data":[{"couponCode":"A"},{"couponCode":"B","expireAt":"下周"}]})");
        QTest::newRow("element not an object") << QByteArray(R"({"code":0,"data":[{"couponCode":"A"},"B"]})");
        QTest::newRow("code not a text") << QByteArray(R"({"code":0,"data":[{"couponCode":12}]})");
        QTest::newRow("records not a list") << QByteArray(R"({"code":0,"data":{"records":"none"}})");
    }
    void badElementFailsTheWholeList() {
        QFETCH(QByteArray, answer);
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/coupon/my"), Reply::raw(answer));
        CouponApi api;
        QVERIFY(testenv::failure<json::KindError>(api.listMyCoupons()));
    }

    // No script is set, so both clients read the server's built-in state and share one account.
    void redeemOnTheStandIn() {
        testenv::TestEnv env;
        CouponApi coupons;
        RestCreditApi credit;
        const double before = testenv::run(credit.getAccount()).balance;
        QList<MyCoupon> list = testenv::run(coupons.listMyCoupons());
        // The seeded state must hold at least three coupons, and at least one of them usable.
        QVERIFY(list.size() >= 3);
        const auto usable = std::find_if(list.cbegin(), list.cend(), [](const MyCoupon &c) { return c.isUsable(); });
        QVERIFY(usable != list.cend());

        const RedeemResult result = testenv::run(coupons.redeem(usable->couponCode));
        QCOMPARE(result.couponCode, usable->couponCode);
        // Credit is ten times the face value, so a coupon worth 50 would credit 500.
        QCOMPARE(result.creditAmount, usable->faceValue * 10);
        // The request body is exactly one couponCode field, with no other keys.
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/coupon/redeem")).first().body,
                 QByteArray("{\"couponCode\":\"") + usable->couponCode.toUtf8() + "\"}");
        // A fresh account read must show the balance grown by exactly the credited amount.
        QCOMPARE(testenv::run(credit.getAccount()).balance, before + result.creditAmount);

        // A second redemption is refused by the service.
        const auto again = testenv::failure<CouponApiException>(coupons.redeem(usable->couponCode));
        QVERIFY(again);
        // Only a nonzero code is asked for, not any particular value.
        QVERIFY(again->code() != 0);
        list = testenv::run(coupons.listMyCoupons());
        const auto now = std::find_if(list.cbegin(), list.cend(),
                                      [&](const MyCoupon &c) { return c.couponCode == result.couponCode; });
        // The list is read again from the server, so the redeemed coupon now reports status 2 and
        // its matching label.
        QCOMPARE(now->status, 2);
        QCOMPARE(now->statusLabel(), QStringLiteral("已核销"));

        const auto unknown = testenv::failure<CouponApiException>(coupons.redeem(QStringLiteral("NOPE-0000")));
        // An unknown code is refused the same way as a repeated one.
        QVERIFY(unknown && unknown->code() != 0);
    }

    void wechatNotBoundOnTheStandIn() {
        testenv::TestEnv env;
        // With WeChat marked unbound, the server refuses the coupon list with code 4301, as the
        // refusal row scripts by hand.
        env.server().state<standin::CreditState>().wechatBound = false;
        CouponApi api;
        const auto e = testenv::failure<CouponApiException>(api.listMyCoupons());
        QVERIFY(e);
        QCOMPARE(e->code(), 4301);
    }

    void noSecretInTheLog() {
        testenv::TestEnv env;
        // The token and refresh secret are set before any call so they travel with each request;
        // linesWithSecrets collects every log line containing either one.
        testenv::run(DioClient::instance().setToken(testenv::kSecretToken, testenv::kSecretRefresh));
        CouponApi api;
        testenv::run(api.listMyCoupons());
        // The refused redeem covers the failure path too; its exception is not inspected here.
        testenv::failure<CouponApiException>(api.redeem(QStringLiteral("NOPE")));
        // On failure the message prints the offending log lines.
        QVERIFY2(env.linesWithSecrets().isEmpty(), qPrintable(env.linesWithSecrets().join(QLatin1Char('\n'))));
    }
};

MIREL_TEST_MAIN(TestCouponApi)
#include "tst_coupon_api.moc"
