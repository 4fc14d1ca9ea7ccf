#include "test_env.h"

#include "data/api/api_support.h"
#include "data/api/channel_api.h"
#include "data/models/json_reader.h"
#include "standin/channel_state.h"
#include "task_expect.h"
#include "test_main.h"
#include "utils/logger.h"

#include <QtTest>

using standin::Reply;

namespace {
// A sentinel for the expected-ids column: listExtraction compares the row's list to this one by
// equality, so a row that expects the read to fail carries exactly this single entry instead of
// ids.
const QStringList kFails{QStringLiteral("<the read fails>")};
}  // namespace

class TestChannelApi : public QObject {
    Q_OBJECT

    static QJsonObject obj(const char *text) { return json::parse(QByteArray(text))->toObject(); }

    // The message the Feishu bind fails with (what() without "Exception: ").
    static QString bindFailure(ChannelApi &api, const QString &url) {
        // Only ApiException is caught, so any other exception escapes and fails the test. The two
        // sentinel returns let a QCOMPARE show whether the text lacked its prefix or nothing
        // failed at all.
        try {
            testenv::run(api.feishuWebhookConnect(url));
        } catch (const ApiException &e) {
            // The raw error text must keep its "Exception: " prefix, while userFacingError gives
            // the text shown to the user; the tests compare against that second form.
            if (!errorText(e).startsWith(QStringLiteral("Exception: "))) return QStringLiteral("<no prefix>");
            return userFacingError(e);
        }
        return QStringLiteral("<no failure>");
    }

private Q_SLOTS:
    // Which list a connections answer yields, by its shape.
    // A body that holds no list says nothing about the connections: the read fails (kFails).
    void listExtraction_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("envelope")
            << QByteArray(
                   R"({"code":0,"message":"ok","data":{"connections":[{"id":"a","provider":"email"},{"id":"b","provider":"email"}]}})")
            << QStringList{"a", "b"};
        QTest::newRow("bare array")
            << QByteArray(
                   R"([{"id":"a","provider":"email"},{"id":"b","provider":"email"},{"id":"c","provider":"email"}])")
            << QStringList{"a", "b", "c"};
        QTest::newRow("text body") << QByteArray(R"("no list")") << kFails;
        QTest::newRow("number body") << QByteArray("42") << kFails;
        // A "data" value that is an array is not unwrapped, so the list is found under "data" in
        // the outer object itself.
        QTest::newRow("data array stays in the outer payload")
            << QByteArray(R"({"code":0,"data":[{"id":"a","provider":"email"}]})") << QStringList{"a"};
        // Without "code" (or "message") the envelope is not unwrapped. "data" is then an object,
        // not a list, and the read fails.
        QTest::newRow("no code: data object is no list")
            << QByteArray(R"({"data":{"list":[{"id":"a","provider":"email"}]}})") << kFails;
        // With "code" present the "data" object becomes the payload, and its first array-valued
        // key supplies the list even under an unfamiliar name.
        QTest::newRow("unwrapped: first array value")
            << QByteArray(R"({"code":0,"data":{"list":[{"id":"a","provider":"email"}]}})") << QStringList{"a"};
        // "alpha" would sort before "zeta", so this row passes only if the reader keeps the keys
        // in the order the server wrote them and takes the first array, which gives ["z"].
        QTest::newRow("first array in the server's key order")
            << QByteArray(
                   R"({"code":0,"data":{"total":2,"zeta":[{"id":"z","provider":"email"}],"alpha":[{"id":"a1","provider":"email"},{"id":"a2","provider":"email"}]}})")
            << QStringList{"z"};
        // A null under a named key does not stop the search; the next array, "records", is used.
        QTest::newRow("null key is skipped")
            << QByteArray(R"({"code":0,"data":{"connections":null,"records":[{"id":"r","provider":"email"}]}})")
            << QStringList{"r"};
        // A known key that holds a non-array fails the read outright, rather than falling through
        // to the "items" array after it.
        QTest::newRow("named key not an array")
            << QByteArray(
                   R"({"code":0,"data":{"connections":{"id":"x","provider":"email"},"items":[{"id":"i","provider":"email"}]}})")
            << kFails;
        // Elements that are not objects are dropped from the list one by one without failing it.
        QTest::newRow("non-objects skipped")
            << QByteArray(R"({"connections":[1,"x",null,{"id":"a","provider":"email"},[]]})") << QStringList{"a"};
        QTest::newRow("an empty object") << QByteArray("{}") << kFails;
        // A record that lacks its provider fails the whole list, not just that record.
        QTest::newRow("a connection without its provider") << QByteArray(R"({"connections":[{"id":"a"}]})") << kFails;
    }
    void listExtraction() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ids);
        testenv::TestEnv env;
        env.server().script("GET", QStringLiteral("/api/channels/connections"), Reply::raw(body));
        ChannelApi api;
        // Any std::exception counts as failure here, because different rows fail in different ways
        // (no list found, or a KindError from a record).
        if (ids == kFails) {
            QVERIFY(testenv::failure<std::exception>(api.listConnections()));
            return;
        }
        QStringList got;
        for (const ChannelConnectionModel &c : testenv::run(api.listConnections())) got << c.id;
        QCOMPARE(got, ids);
    }

    void unwrapPayload_data() {
        QTest::addColumn<QByteArray>("outer");
        QTest::addColumn<QByteArray>("payload");
        // With neither "code" nor "message" the object is returned unchanged, "data" included.
        QTest::newRow("no code, no message")
            << QByteArray(R"({"data":{"a":1},"x":2})") << QByteArray(R"({"data":{"a":1},"x":2})");
        // An envelope whose "data" is not an object is also returned whole.
        QTest::newRow("data no object") << QByteArray(R"({"code":1,"message":"m","data":null})")
                                        << QByteArray(R"({"code":1,"message":"m","data":null})");
        // After unwrapping, the outer "message" and other top-level fields such as
        // resend_after_seconds are copied into the payload; "code" and "data" themselves are not.
        QTest::newRow("outer message copied")
            << QByteArray(R"({"code":0,"message":"ok","resend_after_seconds":30,"data":{"a":1}})")
            << QByteArray(R"({"a":1,"message":"ok","resend_after_seconds":30})");
        // A non-null message that the payload already has wins over the outer one.
        QTest::newRow("own message kept") << QByteArray(R"({"code":0,"message":"ok","data":{"message":"mine"}})")
                                          << QByteArray(R"({"message":"mine"})");
        // A null message counts as absent and is replaced. This row also shows that "message"
        // alone, without "code", is enough to trigger unwrapping.
        QTest::newRow("own null message replaced")
            << QByteArray(R"({"message":"ok","data":{"message":null}})") << QByteArray(R"({"message":"ok"})");
    }
    void unwrapPayload() {
        QFETCH(QByteArray, outer);
        QFETCH(QByteArray, payload);
        QCOMPARE(ChannelApi::unwrapPayload(obj(outer.constData())), obj(payload.constData()));
    }

    // When "id" is missing, external_account_id stands in for both the id and the masked display.
    // Status defaults to "pending", and the default preferences have push on and chat results off.
    void connectionModel() {
        const ChannelConnectionModel ext =
            ChannelConnectionModel::fromJson(obj(R"({"external_account_id":"ou_77","provider":"wecom"})"));
        QCOMPARE(ext.id, QStringLiteral("ou_77"));
        QCOMPARE(ext.maskedDisplay, QStringLiteral("ou_77"));
        QCOMPARE(ext.status, QStringLiteral("pending"));
        QCOMPARE(ext.preferences, ChannelPushPrefs{});
        QVERIFY(ext.preferences.pushEnabled && !ext.preferences.pushChatResult);

        // A null masked_display falls back to chat_id. The preferences accept both camelCase and
        // snake_case keys, attachments_in_email feeds pushIncludeAttachment, and a null use_html
        // keeps its default of true.
        const ChannelConnectionModel c = ChannelConnectionModel::fromJson(obj(
            R"({"id":"c1","provider":"email","status":"revoked","masked_display":null,"chat_id":"chat-9","metadata":{"preferences":{"pushEnabled":false,"push_chat_result":true,"attachments_in_email":false,"use_html":null}}})"));
        QCOMPARE(c.maskedDisplay, QStringLiteral("chat-9"));
        QCOMPARE(c.status, QStringLiteral("revoked"));
        QVERIFY(!c.preferences.pushEnabled && c.preferences.pushChatResult && !c.preferences.pushIncludeAttachment &&
                c.preferences.useHtml);
        // toJson must write everything fromJson reads, so the round trip yields an equal model.
        QCOMPARE(ChannelConnectionModel::fromJson(c.toJson()), c);
        // A metadata value that is not an object is ignored, leaving the default preferences,
        // while wrong kinds deeper in the record throw below.
        QCOMPARE(
            ChannelConnectionModel::fromJson(obj(R"({"id":"m","provider":"email","metadata":"none"})")).preferences,
            ChannelPushPrefs{});

        // A wrong type throws KindError instead of falling back to a default. This includes a
        // preference flag given as the text "true" and an empty provider string.
        for (const char *bad : {R"({"id":5,"provider":"email"})", R"({"id":"x","provider":"email","status":true})",
                                R"({"id":"x","provider":"email","metadata":{"preferences":"on"}})",
                                R"({"id":"x","provider":"email","metadata":{"preferences":{"push_enabled":"true"}}})",
                                // Without its id or its provider a record is no connection.
                                R"({"provider":"email"})", R"({"id":"x"})", R"({"id":"x","provider":""})"}) {
            QVERIFY_THROWS_EXCEPTION(json::KindError, ChannelConnectionModel::fromJson(obj(bad)));
        }
    }

    // A single bad id fails the whole list call, and the failure is logged at ERROR level.
    void numberIdFailsTheList() {
        testenv::TestEnv env;
        env.server().script(
            "GET", QStringLiteral("/api/channels/connections"),
            Reply::raw(
                R"({"code":0,"data":{"connections":[{"id":"a","provider":"email"},{"id":5,"provider":"email"}]}})"));
        ChannelApi api;
        QVERIFY_THROWS_EXCEPTION(json::KindError, testenv::run(api.listConnections()));
        QVERIFY(env.logLines().join('\n').contains(QStringLiteral("[ERROR] [ChannelApi] listConnections failed")));
    }

    void providerStatus_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");
        // Known provider keys get a built-in label and icon.
        QTest::newRow("wecom-app defaults")
            << QByteArray(R"({"provider":"wecom-app"})") << QStringLiteral("企业微信应用") << QStringLiteral("🏢");
        // An unknown provider uses its own key as the label, together with a generic icon.
        QTest::newRow("unknown provider")
            << QByteArray(R"({"provider":"slack"})") << QStringLiteral("slack") << QStringLiteral("🔗");
        QTest::newRow("feishu-webhook") << QByteArray(R"({"provider":"feishu-webhook"})") << QStringLiteral("飞书")
                                        << QStringLiteral("💼");
        // Names and icons sent by the server override the built-in ones; both camelCase and
        // snake_case keys are read.
        QTest::newRow("server names win")
            << QByteArray(R"({"provider":"email","displayName":"工作邮箱","icon_asset":"✉️"})")
            << QStringLiteral("工作邮箱") << QStringLiteral("✉️");
    }
    void providerStatus() {
        QFETCH(QByteArray, json);
        QFETCH(QString, label);
        QFETCH(QString, icon);
        const ChannelProviderStatus s = ChannelProviderStatus::fromJson(obj(json.constData()));
        // A status that names no provider is none.
        QVERIFY_THROWS_EXCEPTION(json::KindError, ChannelProviderStatus::fromJson(obj("{}")));
        QCOMPARE(s.displayName, label);
        QCOMPARE(s.iconAsset, icon);
        // enabled defaults to true and configured to false whenever the server omits them.
        QVERIFY(s.enabled);
        QVERIFY(!s.configured);
    }

    void providersFromStandIn() {
        testenv::TestEnv env;
        ChannelApi api;
        const QList<ChannelProviderStatus> list = testenv::run(api.listProviders());
        QCOMPARE(list.size(), 4);
        QCOMPARE(list.at(1).displayName, QStringLiteral("飞书"));
        QCOMPARE(list.at(2).unavailableReason, std::optional<QString>(QStringLiteral("企业微信 AI 通道即将开放")));
        QVERIFY(!list.at(2).enabled);
        // The round trip checks that toJson keeps unavailableReason and enabled.
        QCOMPARE(ChannelProviderStatus::fromJson(list.at(2).toJson()), list.at(2));
        const QList<ChannelConnectionModel> connections = testenv::run(api.listConnections());
        QCOMPARE(connections.size(), 3);
        QCOMPARE(connections.first().provider, QStringLiteral("email"));
        QVERIFY(env.logLines().join('\n').contains(QStringLiteral("listConnections success, count=3")));
    }

    void feishuBind() {
        testenv::TestEnv env;
        ChannelApi api;
        const QString url = QStringLiteral("https://open.feishu.cn/open-apis/bot/v2/hook/5b7c9d1e-SECRET-a4f2");
        // The address is padded with spaces and a newline; the body compared below holds the bare
        // address, so the input is trimmed before sending.
        const ChannelConnectionModel c =
            testenv::run(api.feishuWebhookConnect(QStringLiteral("  ") + url + QStringLiteral("\n")));
        QCOMPARE(c.provider, QStringLiteral("feishu-webhook"));
        QCOMPARE(c.status, QStringLiteral("connected"));
        // The display shown for the new connection must not contain the full webhook address.
        QVERIFY(!c.maskedDisplay.contains(url));
        const standin::Request sent =
            env.server().requestsTo(QStringLiteral("/api/channels/feishu-webhook/connect")).last();
        QCOMPARE(sent.body, QByteArray(R"({"webhook_url":")") + url.toUtf8() + QByteArray(R"("})"));
        // The bind adds to the default three connections, giving four.
        QCOMPARE(testenv::run(api.listConnections()).size(), 4);

        // Binding the same hook again fails with the server's text; nothing logs the address.
        QCOMPARE(bindFailure(api, url), QStringLiteral("该 Webhook 已绑定，无需重复添加"));
        // linesWithSecrets returning empty means no captured log line contains the address.
        QCOMPARE(env.linesWithSecrets({url}), QStringList());
    }

    void feishuBindFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // The text used whenever no usable message can be read from the answer.
        const QString fallback = QStringLiteral("飞书绑定失败，请稍后重试");
        // A "detail" string wins over "message".
        QTest::newRow("detail") << 400 << QByteArray(R"({"detail":"地址无效","message":"bad"})")
                                << QStringLiteral("地址无效");
        QTest::newRow("message only") << 400 << QByteArray(R"({"code":400,"message":"机器人已停用"})")
                                      << QStringLiteral("机器人已停用");
        // A "detail" that is not a string is skipped in favor of "message".
        QTest::newRow("detail a list") << 422 << QByteArray(R"({"detail":[{"msg":"x"}],"message":"参数错误"})")
                                       << QStringLiteral("参数错误");
        QTest::newRow("neither a text") << 400 << QByteArray(R"({"detail":[1],"message":{"t":1}})") << fallback;
        QTest::newRow("text body") << 502 << QByteArray("Bad Gateway") << fallback;
        // A 2xx answer still fails when it holds no connection object, or one of the wrong kind,
        // and then the fallback text is shown.
        QTest::newRow("no connection in a success")
            << 200 << QByteArray(R"({"code":0,"message":"ok","data":{"id":"x"}})") << fallback;
        QTest::newRow("connection not an object") << 200 << QByteArray(R"({"connection":"c1"})") << fallback;
        QTest::newRow("connection of the wrong kind") << 200 << QByteArray(R"({"connection":{"id":1}})") << fallback;
        // A 2xx answer whose envelope refuses: its text, also when a connection came along.
        QTest::newRow("code 400 in a 200")
            << 200 << QByteArray(R"({"code":400,"message":"机器人已停用"})") << QStringLiteral("机器人已停用");
        // A "success": false flag counts as a refusal even with a connection present, and the text
        // is taken from "msg".
        QTest::newRow("success false with a connection")
            << 200
            << QByteArray(
                   R"({"success":false,"msg":"webhook 无效","connection":{"id":"c1","provider":"feishu-webhook"}})")
            << QStringLiteral("webhook 无效");
        QTest::newRow("refused in a 200 without a text")
            << 200 << QByteArray(R"({"code":500,"data":null})") << fallback;
        // A refusal inside the "data" that is unwrapped, with a connection beside it.
        QTest::newRow("refusal inside data")
            << 200
            << QByteArray(
                   R"({"code":200,"data":{"code":400,"message":"机器人已停用","connection":{"id":"c1","provider":"feishu-webhook"}}})")
            << QStringLiteral("机器人已停用");
        QTest::newRow("a gateway's page in a 200") << 200 << QByteArray("<html>502</html>") << fallback;
        // A code written as the text "500" is still read as a refusal.
        QTest::newRow("code as text beside a connection")
            << 200 << QByteArray(R"({"code":"500","message":"服务繁忙","connection":{"id":"c1"}})")
            << QStringLiteral("服务繁忙");
    }
    void feishuBindFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        testenv::TestEnv env;
        env.server().script("POST", QStringLiteral("/api/channels/feishu-webhook/connect"),
                            Reply::raw(body, "application/json", status));
        ChannelApi api;
        QCOMPARE(bindFailure(api, QStringLiteral("https://open.feishu.cn/open-apis/bot/v2/hook/x")), message);
        // Every failure path, whatever the status code or body shape, logs this WARN prefix.
        QVERIFY(
            env.logLines().join('\n').contains(QStringLiteral("[WARN] [ChannelApi] feishuWebhookConnect failed | ")));
    }

    // An envelope whose data holds no connection gives the user the fallback text, but the log
    // names the missing field as the cause.
    void feishuMissingConnectionIsNamedInTheLog() {
        testenv::TestEnv env;
        env.server().script("POST", QStringLiteral("/api/channels/feishu-webhook/connect"),
                            Reply::envelope(QJsonObject{}, 0, QStringLiteral("ok")));
        ChannelApi api;
        bindFailure(api, QStringLiteral("https://open.feishu.cn/open-apis/bot/v2/hook/x"));
        QVERIFY(env.logLines().join('\n').contains(
            QStringLiteral("feishuWebhookConnect failed | Exception: 绑定响应缺少 connection 字段")));
    }

    // A server that echoes the webhook address does not get it shown or logged.
    void feishuAddressNeverShownBack() {
        // The scripted server echoes the submitted address back inside its "detail" text.
        testenv::TestEnv env;
        const QString url = QStringLiteral("https://open.feishu.cn/open-apis/bot/v2/hook/SECRET-HOOK-1234");
        env.server().script(
            "POST", QStringLiteral("/api/channels/feishu-webhook/connect"), [](const standin::Request &r) {
                const QString given = r.json().toObject().value(QStringLiteral("webhook_url")).toString();
                return Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("无法访问 ") + given}}, 400);
            });
        ChannelApi api;
        const QString message = bindFailure(api, url);
        // The server's leading text survives while the address part does not, in both the message
        // and the log.
        QVERIFY(message.startsWith(QStringLiteral("无法访问 ")));
        QVERIFY(!message.contains(QStringLiteral("SECRET-HOOK")));
        QCOMPARE(env.linesWithSecrets({url, QStringLiteral("SECRET-HOOK")}), QStringList());
    }

    void disconnectAndTest() {
        testenv::TestEnv env;
        ChannelApi api;
        testenv::run(api.sendTestNotification(QStringLiteral("conn_fs_2001")));
        const standin::Request sent = env.server().requestsTo(QStringLiteral("/api/notifications/send")).last();
        QCOMPARE(
            sent.body,
            QStringLiteral(
                "{\"title\":\"通道测试通知\",\"content_md\":\"看到这条=OK!\\n\\n来自渠道绑定管理页面的测试消息。\","
                "\"level\":\"info\",\"connectionId\":\"conn_fs_2001\"}")
                .toUtf8());
        QCOMPARE(env.server().state<standin::ChannelState>().sent.size(), 1);

        testenv::run(api.disconnect(QStringLiteral("conn_fs_2001")));
        // Removing one of the three default connections leaves two.
        QCOMPARE(testenv::run(api.listConnections()).size(), 2);
        // A second disconnect of the same id fails with ApiError and is logged at ERROR level with
        // the id. A test notification to the removed id also fails.
        QVERIFY_THROWS_EXCEPTION(ApiError, testenv::run(api.disconnect(QStringLiteral("conn_fs_2001"))));
        QVERIFY(env.logLines().join('\n').contains(
            QStringLiteral("[ERROR] [ChannelApi] disconnect failed (connectionId=conn_fs_2001)")));
        QVERIFY_THROWS_EXCEPTION(ApiError, testenv::run(api.sendTestNotification(QStringLiteral("conn_fs_2001"))));
    }

    void disconnectIds() {
        testenv::TestEnv env;
        ChannelApi api;
        // An empty id is rejected before any request leaves, as the empty request list confirms.
        QVERIFY_THROWS_EXCEPTION(ApiException, testenv::run(api.disconnect(QString())));
        QVERIFY(env.server().requests().isEmpty());

        QString seen;
        env.server().script("DELETE", QStringLiteral("/api/channels/connections/:id"),
                            [&seen](const standin::Request &r) {
                                seen = r.params.value(QStringLiteral("id"));
                                return Reply::envelope(QJsonValue::Null);
                            });
        // An id containing "../" must reach the connection route whole as a single :id parameter,
        // not resolve into another path such as the providers route.
        testenv::run(api.disconnect(QStringLiteral("../providers")));
        QCOMPARE(seen, QStringLiteral("../providers"));
    }

    void callLimit() {
        testenv::TestEnv env;
        const auto saved = ChannelApi::callLimit;
        // callLimit is static and shared by every ChannelApi, so it is saved, shortened for this
        // test and restored at the end.
        ChannelApi::callLimit = std::chrono::milliseconds(150);
        // Reply::hang never answers, so only the call limit can end the call, and it must fail
        // with the timeLimit kind.
        env.server().script("GET", QStringLiteral("/api/channels/providers"), Reply::hang());
        ChannelApi api;
        try {
            testenv::run(api.listProviders());
            QFAIL("no failure");
        } catch (const ApiError &e) {
            QCOMPARE(e.kind(), ErrorKind::timeLimit);
        }
        ChannelApi::callLimit = saved;
    }
};

MIREL_TEST_MAIN(TestChannelApi)
#include "tst_channel_api.moc"
