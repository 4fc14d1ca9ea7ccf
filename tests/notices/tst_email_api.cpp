#include "test_env.h"

#include "data/api/email_api.h"
#include "data/models/json_reader.h"
#include "standin/channel_state.h"
#include "test_main.h"

#include <QtTest>

using standin::Reply;

namespace {
// The connection list is read with GET here, and the DELETE and PATCH routes hang below it with an
// `:id` segment.
const QString kConnections = QStringLiteral("/api/channels/connections");
// sendCode posts the address here, and bindEmail posts the address and the code to kVerify.
const QString kConnect = QStringLiteral("/api/channels/email/connect");
const QString kVerify = QStringLiteral("/api/channels/email/verify");
}  // namespace

// Each slot makes its own TestEnv and EmailApi, so scripted replies and recorded requests never
// carry from one test to the next.
class TestEmailApi : public QObject {
    Q_OBJECT

    static Reply answer(int status, const QByteArray &body, const QByteArray &retryAfter = {}) {
        // The content type follows the first byte, so a body that starts with '{' is labelled JSON
        // and anything else is labelled text/plain. For example, "服务暂不可用" goes out as text, which
        // exercises the client's handling of bodies it cannot parse.
        Reply r =
            Reply::raw(body, body.startsWith('{') ? QByteArray("application/json") : QByteArray("text/plain"), status);
        // The Retry-After value is attached untouched, so padded values such as " 45 " and date
        // strings reach the client exactly as written.
        if (!retryAfter.isEmpty()) r.headers.append(qMakePair(QByteArray("retry-after"), retryAfter));
        return r;
    }
    static int requestCount(testenv::TestEnv &env, const QByteArray &method) {
        int n = 0;
        // Each matching request adds the bool comparison, so this counts only requests of the
        // given method, whatever their route.
        for (const standin::Request &r : env.server().requests()) n += r.method == method;
        return n;
    }

private Q_SLOTS:
    void sendCode_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("email");   // empty: none
        QTest::addColumn<qint64>("seconds");  // -1: none
        // This is the message sendCode reports when a successful answer carries no text of its
        // own.
        const QString sent = QStringLiteral("验证码已发送，请查收邮件（10 分钟内有效）");
        // This is the generic failure message, used when a 2xx answer holds a value of the wrong
        // kind.
        const QString failed = QStringLiteral("发送失败，请稍后重试");
        // For a code/message/data envelope, the message comes from the outer "message", the
        // address from data.email_masked and the seconds from data.resend_after_seconds.
        QTest::newRow("envelope")
            << 200
            << QByteArray(
                   R"({"code":0,"message":"ok","data":{"email_masked":"l***@example.cn","resend_after_seconds":60}})")
            << QByteArray() << true << QStringLiteral("ok") << QStringLiteral("l***@example.cn") << qint64(60);
        // A flat body with no text falls back to `sent`, and with no address the trimmed address
        // that was passed in is reported.
        QTest::newRow("retry seconds only") << 200 << QByteArray(R"({"retry_after_seconds":120})") << QByteArray()
                                            << true << sent << QStringLiteral("li.lei@example.cn") << qint64(120);
        // `instruction` serves as the message, `masked_email` as the address and
        // `cooldown_seconds` as the wait.
        QTest::newRow("cooldown and instruction")
            << 200 << QByteArray(R"({"cooldown_seconds":30,"instruction":"请查收","masked_email":"m"})") << QByteArray()
            << true << QStringLiteral("请查收") << QStringLiteral("m") << qint64(30);
        // On a failure the body's `detail` becomes the message, and the header " 45 " is read as
        // 45 once its spaces are dropped. No address is reported.
        QTest::newRow("429 detail and header")
            << 429 << QByteArray(R"({"detail":"发送过于频繁"})") << QByteArray(" 45 ") << false
            << QStringLiteral("发送过于频繁") << QString() << qint64(45);
        // A failed answer yields no seconds from the body's `cooldown_seconds`; only the retry
        // fields and the header count, so the expected value is -1.
        QTest::newRow("cooldown not read on failure")
            << 429 << QByteArray(R"({"detail":"稍后再试","cooldown_seconds":90})") << QByteArray() << false
            << QStringLiteral("稍后再试") << QString() << qint64(-1);
        // When both are present, the body's data.retry_after_seconds (12) wins over the header
        // (45).
        QTest::newRow("body seconds before header")
            << 429 << QByteArray(R"({"code":429,"message":"m","data":{"retry_after_seconds":12}})") << QByteArray("45")
            << false << QStringLiteral("m") << QString() << qint64(12);
        // A top-level `detail` is used even though a `data` object is also present.
        QTest::newRow("outer detail") << 400 << QByteArray(R"({"code":400,"data":{"x":1},"detail":"邮箱格式不正确"})")
                                      << QByteArray() << false << QStringLiteral("邮箱格式不正确") << QString()
                                      << qint64(-1);
        // A plain-text error body becomes the message verbatim, and the header gives 30 seconds.
        QTest::newRow("500 plain text") << 500 << QByteArray("服务暂不可用") << QByteArray("30") << false
                                        << QStringLiteral("服务暂不可用") << QString() << qint64(30);
        // A Retry-After given as an HTTP date yields no seconds at all.
        QTest::newRow("header a date") << 503 << QByteArray("busy") << QByteArray("Wed, 21 Oct 2026 07:28:00 GMT")
                                       << false << QStringLiteral("busy") << QString() << qint64(-1);
        // A number sent as text on a 2xx makes the whole call fail with the generic message and no
        // fields.
        QTest::newRow("seconds as text on success") << 200 << QByteArray(R"({"resend_after_seconds":"60"})")
                                                    << QByteArray() << false << failed << QString() << qint64(-1);
        // A non-string message inside data also turns a 2xx into the generic failure.
        QTest::newRow("message a number on success") << 200 << QByteArray(R"({"code":0,"data":{"message":5}})")
                                                     << QByteArray() << false << failed << QString() << qint64(-1);
    }
    void sendCode() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, retryAfter);
        QFETCH(bool, success);
        QFETCH(QString, message);
        QFETCH(QString, email);
        QFETCH(qint64, seconds);
        testenv::TestEnv env;
        env.server().script("POST", kConnect, answer(status, body, retryAfter));
        EmailApi api;
        const EmailBindResult r = testenv::run(api.sendCode(QStringLiteral("  li.lei@example.cn ")));
        QCOMPARE(env.server().requestsTo(kConnect).last().body, QByteArray(R"({"email":"li.lei@example.cn"})"));
        QCOMPARE(r.success, success);
        QCOMPARE(r.message, message);
        // An absent address is compared as an empty string.
        QCOMPARE(r.email.value_or(QString()).trimmed(), email);
        // An absent wait is compared as -1, the same sentinel the rows use.
        QCOMPARE(r.resendAfterSeconds.value_or(-1), seconds);
        // Every failed send must leave a WARN line with this prefix.
        if (!success)
            QVERIFY(env.logLines().join('\n').contains(QStringLiteral("[WARN] [EmailApi] sendCode() failed | ")));
        // No log line may hold the full address, on success or failure.
        QCOMPARE(env.linesWithSecrets({QStringLiteral("li.lei@example.cn")}), QStringList());
    }

    void sendCodeTimeLimit() {
        testenv::TestEnv env;
        // callLimit is static and shared by every EmailApi, so it is saved here and put back after
        // the call to keep the other tests on the normal limit.
        const auto saved = EmailApi::callLimit;
        EmailApi::callLimit = std::chrono::milliseconds(150);
        // `hang` never answers, so only the 150 ms limit can end the call.
        env.server().script("POST", kConnect, Reply::hang());
        EmailApi api;
        const EmailBindResult r = testenv::run(api.sendCode(QStringLiteral("a@b.cn")));
        EmailApi::callLimit = saved;
        // A timed-out call gives the generic failure message with neither an address nor seconds.
        QCOMPARE(r, (EmailBindResult{false, QStringLiteral("发送失败，请稍后重试"), std::nullopt, std::nullopt}));
    }

    // A mistyped value in a failed answer escapes instead of becoming a result.
    void mistypedFailureBodyThrows() {
        testenv::TestEnv env;
        EmailApi api;
        // On a 400, a `message` that is an object rather than text raises json::KindError out of
        // sendCode instead of producing a result.
        env.server().script("POST", kConnect, answer(400, R"({"message":{"zh":"错误"}})"));
        QVERIFY_THROWS_EXCEPTION(json::KindError, testenv::run(api.sendCode(QStringLiteral("a@b.cn"))));
        // The same holds for bindEmail when the `detail` inside data is a number.
        env.server().script("POST", kVerify, answer(400, R"({"code":1,"data":{"detail":7}})"));
        QVERIFY_THROWS_EXCEPTION(json::KindError,
                                 testenv::run(api.bindEmail(QStringLiteral("a@b.cn"), QStringLiteral("1"))));
    }

    void bindEmail_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("email");
        // With no server message, the default success text is used, and the address comes from
        // data.metadata.email.
        QTest::newRow("metadata email") << 200 << QByteArray(R"({"code":0,"data":{"metadata":{"email":"w@x.cn"}}})")
                                        << true << QStringLiteral("邮箱绑定成功 ✅") << QStringLiteral("w@x.cn");
        // With metadata empty, data.external_account_id is chosen over data.email, and the outer
        // message replaces the default.
        QTest::newRow("external id next")
            << 200
            << QByteArray(
                   R"({"code":0,"message":"已绑定","data":{"metadata":{},"external_account_id":"ext@x.cn","email":"e@x.cn"}})")
            << true << QStringLiteral("已绑定") << QStringLiteral("ext@x.cn");
        // When the answer names no address, the trimmed address that was passed in is reported.
        QTest::newRow("passed address last") << 200 << QByteArray(R"({"code":0})") << true
                                             << QStringLiteral("邮箱绑定成功 ✅") << QStringLiteral("han@x.cn");
        // A 2xx that says nothing bound nothing.
        QTest::newRow("empty object") << 200 << QByteArray(R"({})") << false << QStringLiteral("绑定失败，请稍后重试")
                                      << QString();
        // A null data on a 400 still yields the outer message.
        QTest::newRow("400 data null") << 400 << QByteArray(R"({"code":1,"message":"验证码错误","data":null})") << false
                                       << QStringLiteral("验证码错误") << QString();
        // With no outer message, the `detail` inside data is used.
        QTest::newRow("payload detail") << 400 << QByteArray(R"({"code":1,"data":{"detail":"已过期"}})") << false
                                        << QStringLiteral("已过期") << QString();
        // When both exist, the outer message wins over data.detail.
        QTest::newRow("outer message copied in first")
            << 400 << QByteArray(R"({"code":1,"data":{"detail":"已过期"},"message":"outer"})") << false
            << QStringLiteral("outer") << QString();
        // Unlike sendCode, a text body on a failed bind is not used as the message; the generic
        // bind failure is reported instead.
        QTest::newRow("text body") << 502 << QByteArray("gateway") << false << QStringLiteral("绑定失败，请稍后重试")
                                   << QString();
        // An address of the wrong kind on a 2xx makes the bind fail.
        QTest::newRow("wrong kind on success")
            << 200 << QByteArray(R"({"email":42})") << false << QStringLiteral("绑定失败，请稍后重试") << QString();
    }
    void bindEmail() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, message);
        QFETCH(QString, email);
        testenv::TestEnv env;
        env.server().script("POST", kVerify, answer(status, body));
        EmailApi api;
        const EmailBindResult r = testenv::run(api.bindEmail(QStringLiteral(" han@x.cn"), QStringLiteral(" 246810 ")));
        QCOMPARE(env.server().requestsTo(kVerify).last().body, QByteArray(R"({"email":"han@x.cn","code":"246810"})"));
        QCOMPARE(r.success, success);
        QCOMPARE(r.message, message);
        QCOMPARE(r.email.value_or(QString()).trimmed(), email);
        // Binding never reports a resend wait, whatever the answer holds.
        QVERIFY(!r.resendAfterSeconds);
    }

    // Both steps against the stand-in, then the new connection's push switch.
    void bindThroughStandIn() {
        testenv::TestEnv env;
        EmailApi api;
        const QString address = QStringLiteral("wang.fang@example.com");
        const EmailBindResult sent = testenv::run(api.sendCode(address));
        QVERIFY(sent.success);
        QCOMPARE(sent.email, std::optional<QString>(QStringLiteral("w***@example.com")));
        QCOMPARE(sent.resendAfterSeconds, std::optional<qint64>(60));

        const EmailBindResult again = testenv::run(api.sendCode(address));
        QVERIFY(!again.success);
        QVERIFY(again.resendAfterSeconds && *again.resendAfterSeconds > 0);  // from the Retry-After header

        const EmailBindResult wrong = testenv::run(api.bindEmail(address, QStringLiteral("000000")));
        QCOMPARE(wrong.message, QStringLiteral("验证码错误或已过期"));
        const EmailBindResult bound = testenv::run(api.bindEmail(address, standin::ChannelState::kDemoCode));
        QVERIFY(bound.success);
        QCOMPARE(bound.email, std::optional<QString>(address));
        // A connection that was just made reads as push on.
        QCOMPARE(testenv::run(api.getNotificationPreference()).emailNotify, true);
        // The saved preference turns e-mail push off, and the read on the next line must see the
        // change.
        QVERIFY(testenv::run(api.saveNotificationPreference(NotificationPreference{true, false, true, false})));
        QCOMPARE(testenv::run(api.getNotificationPreference()).emailNotify, false);
        QCOMPARE(env.linesWithSecrets({address}), QStringList());
    }

    void unbind() {
        testenv::TestEnv env;
        EmailApi api;
        // A Feishu connection first, then a revoked e-mail one: the e-mail one goes, revoked or not.
        env.server().script(
            "GET", kConnections,
            Reply::raw(
                R"({"code":0,"data":{"connections":[{"id":"f1","provider":"feishu-webhook"},{"id":"em/1","provider":"email","status":"revoked"}]}})"),
            1);
        // The handler stores the id it was called with, so the test can see which connection the
        // client chose.
        QString deleted;
        env.server().script(
            "DELETE", kConnections + QStringLiteral("/:id"),
            [&deleted](const standin::Request &r) {
                // The id holds a slash, yet it arrives whole as the single `:id` value.
                deleted = r.params.value(QStringLiteral("id"));
                return Reply::json(QJsonObject{{QStringLiteral("code"), 0},
                                               {QStringLiteral("message"), QStringLiteral("已解除绑定")}});
            },
            1);
        // The result's message comes from the DELETE reply.
        const EmailBindResult r = testenv::run(api.unbindEmail());
        QCOMPARE(deleted, QStringLiteral("em/1"));
        QCOMPARE(r, (EmailBindResult{true, QStringLiteral("已解除绑定"), std::nullopt, std::nullopt}));

        // The seeded connection through the stand-in; then there is none.
        QCOMPARE(testenv::run(api.unbindEmail()).message, QStringLiteral("已解绑"));
        env.server().clearRequests();
        // With no e-mail connection left, the client fails locally and sends no DELETE.
        const EmailBindResult none = testenv::run(api.unbindEmail());
        QCOMPARE(none,
                 (EmailBindResult{false, QStringLiteral("当前未绑定邮箱，无需解绑"), std::nullopt, std::nullopt}));
        QCOMPARE(requestCount(env, "DELETE"), 0);
    }

    void unbindFailures_data() {
        QTest::addColumn<QByteArray>("connections");
        QTest::addColumn<int>("deleteStatus");  // 0: the DELETE must not be sent
        QTest::addColumn<QByteArray>("deleteBody");
        QTest::addColumn<QString>("message");
        const QString failed = QStringLiteral("解绑失败，请稍后重试");
        // A bare array is accepted as the connection list, alongside the enveloped
        // `data.connections` form used elsewhere.
        const QByteArray one = R"([{"id":"e1","provider":"email"}])";
        // The refusal's `detail` is shown to the user.
        QTest::newRow("server refuses") << one << 409 << QByteArray(R"({"detail":"存在进行中的推送"})")
                                        << QStringLiteral("存在进行中的推送");
        // A DELETE failure does not look inside `data` for a message, so the generic text is
        // reported.
        QTest::newRow("refusal not unwrapped")
            << one << 400 << QByteArray(R"({"code":1,"data":{"message":"inner"}})") << failed;
        // An id that is not text stops the client before the DELETE.
        QTest::newRow("id a number") << QByteArray(R"([{"id":9,"provider":"email"}])") << 0 << QByteArray() << failed;
        // So does an empty id.
        QTest::newRow("id empty") << QByteArray(R"([{"id":"","provider":"email"}])") << 0 << QByteArray() << failed;
        // An empty column stands for a list lookup that fails, scripted as a 503 below.
        QTest::newRow("lookup cannot reach the server") << QByteArray() << 0 << QByteArray() << failed;
    }
    void unbindFailures() {
        QFETCH(QByteArray, connections);
        QFETCH(int, deleteStatus);
        QFETCH(QByteArray, deleteBody);
        QFETCH(QString, message);
        testenv::TestEnv env;
        env.server().script(
            "GET", kConnections,
            connections.isEmpty() ? Reply::error(503, QStringLiteral("down")) : Reply::raw(connections));
        if (deleteStatus)
            env.server().script("DELETE", kConnections + QStringLiteral("/:id"), answer(deleteStatus, deleteBody));
        EmailApi api;
        const EmailBindResult r = testenv::run(api.unbindEmail());
        QCOMPARE(r.success, false);
        QCOMPARE(r.message, message);
        QCOMPARE(requestCount(env, "DELETE"), deleteStatus ? 1 : 0);
        // The seeded e-mail connection is still there.
        QCOMPARE(env.server().state<standin::ChannelState>().indexOf(QStringLiteral("conn_em_1001")), 0);
    }

    void readPreference_data() {
        QTest::addColumn<QByteArray>("connections");  // empty: the lookup fails
        QTest::addColumn<bool>("emailNotify");
        // A connection with no metadata reads as push on.
        QTest::newRow("no metadata") << QByteArray(R"([{"id":"e","provider":"email"}])") << true;
        QTest::newRow("push off")
            << QByteArray(R"([{"id":"e","provider":"email","metadata":{"preferences":{"push_enabled":false}}}])")
            << false;
        // A `preferences` value that is not an object is ignored and the default (on) applies.
        QTest::newRow("preferences not an object")
            << QByteArray(R"([{"id":"e","provider":"email","metadata":{"preferences":[]}}])") << true;
        // Only a boolean true counts as on, so the text "yes" reads as off.
        QTest::newRow("switch a text")
            << QByteArray(R"([{"id":"e","provider":"email","metadata":{"preferences":{"push_enabled":"yes"}}}])")
            << false;
        // With no e-mail connection, or when the lookup fails (the next row), push reads as off.
        QTest::newRow("no e-mail connection")
            << QByteArray(R"({"code":0,"data":{"connections":[{"id":"f","provider":"feishu-webhook"}]}})") << false;
        QTest::newRow("lookup fails") << QByteArray() << false;
    }
    void readPreference() {
        QFETCH(QByteArray, connections);
        QFETCH(bool, emailNotify);
        testenv::TestEnv env;
        env.server().script("GET", kConnections,
                            connections.isEmpty() ? Reply::error(500, QStringLiteral("x")) : Reply::raw(connections));
        EmailApi api;
        // Only emailNotify depends on the server; the other three fields stay at true, true and
        // false in every row.
        QCOMPARE(testenv::run(api.getNotificationPreference()),
                 (NotificationPreference{true, emailNotify, true, false}));
        // Reading the preference costs exactly one request, the connection lookup.
        QCOMPARE(env.server().requests().size(), 1);
    }

    // The PATCH body keeps the server's preferences, in the server's key order.
    void savePreferenceBody_data() {
        QTest::addColumn<QByteArray>("connection");
        QTest::addColumn<bool>("emailNotify");
        QTest::addColumn<QByteArray>("patch");
        QTest::newRow("new key last")
            << QByteArray(R"({"id":"e1","provider":"email","metadata":{"preferences":{"push_on_error":false}}})")
            << true << QByteArray(R"({"push_on_error":false,"push_enabled":true})");
        QTest::newRow("order kept")
            << QByteArray(
                   R"({"id":"e1","provider":"email","metadata":{"preferences":{"zeta":{"a":[1, 2]},"push_enabled":true,"alpha":"x"}}})")
            << false << QByteArray(R"({"zeta":{"a":[1, 2]},"push_enabled":false,"alpha":"x"})");
        // Without metadata, or with `preferences` not an object (the next row), the body holds
        // push_enabled alone.
        QTest::newRow("no metadata") << QByteArray(R"({"id":"e1","provider":"email"})") << true
                                     << QByteArray(R"({"push_enabled":true})");
        QTest::newRow("preferences no object")
            << QByteArray(R"({"id":"e1","provider":"email","metadata":{"preferences":"on"}})") << false
            << QByteArray(R"({"push_enabled":false})");
    }
    void savePreferenceBody() {
        QFETCH(QByteArray, connection);
        QFETCH(bool, emailNotify);
        QFETCH(QByteArray, patch);
        testenv::TestEnv env;
        env.server().script("GET", kConnections,
                            Reply::raw("{\"code\":0,\"data\":{\"connections\":[" + connection + "]}}"));
        env.server().script("PATCH", kConnections + QStringLiteral("/:id/preferences"),
                            Reply::envelope(QJsonValue::Null));
        EmailApi api;
        QVERIFY(testenv::run(api.saveNotificationPreference(NotificationPreference{true, emailNotify, true, false})));
        const QList<standin::Request> sent = env.server().requestsTo(kConnections + QStringLiteral("/e1/preferences"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("PATCH"));
        QCOMPARE(sent.first().body, patch);
    }

    void savePreferenceOutcomes_data() {
        QTest::addColumn<QByteArray>("connections");  // empty: the lookup fails
        QTest::addColumn<int>("patchStatus");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("patches");
        // With no e-mail connection there is nothing to save; the call returns true and sends no
        // PATCH.
        QTest::newRow("no e-mail connection")
            << QByteArray(R"([{"id":"f","provider":"feishu-webhook"}])") << 200 << true << 0;
        QTest::newRow("lookup cannot reach the server") << QByteArray() << 200 << false << 0;
        // A refused PATCH is sent once and makes the save return false.
        QTest::newRow("server refuses") << QByteArray(R"([{"id":"e","provider":"email"}])") << 500 << false << 1;
        // A non-text or missing id (the next row) fails before any PATCH is sent.
        QTest::newRow("id a number") << QByteArray(R"([{"id":3,"provider":"email"}])") << 200 << false << 0;
        QTest::newRow("id empty") << QByteArray(R"([{"provider":"email"}])") << 200 << false << 0;
    }
    void savePreferenceOutcomes() {
        QFETCH(QByteArray, connections);
        QFETCH(int, patchStatus);
        QFETCH(bool, result);
        QFETCH(int, patches);
        testenv::TestEnv env;
        env.server().script("GET", kConnections,
                            connections.isEmpty() ? Reply::error(502, QStringLiteral("x")) : Reply::raw(connections));
        env.server().script("PATCH", kConnections + QStringLiteral("/:id/preferences"), answer(patchStatus, "{}"));
        EmailApi api;
        // The default-constructed preference is systemNotify true, emailNotify false, trayResident
        // true, autoStart false.
        QCOMPARE(testenv::run(api.saveNotificationPreference(NotificationPreference{})), result);
        QCOMPARE(requestCount(env, "PATCH"), patches);
    }

    void preferenceJsonOrder() {
        // The byte comparison fixes both the default values and the key order of the serialised
        // preference.
        QCOMPARE(NotificationPreference{}.toJsonBytes(),
                 QByteArray(R"({"systemNotify":true,"emailNotify":false,"trayResident":true,"autoStart":false})"));
        QCOMPARE(NotificationPreference{}.toJson().value(QStringLiteral("trayResident")), QJsonValue(true));
    }
};

MIREL_TEST_MAIN(TestEmailApi)
#include "tst_email_api.moc"
