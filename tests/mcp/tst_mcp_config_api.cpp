#include "test_env.h"

#include "data/api/mcp_config_api.h"
#include "data/local/local_cache.h"
#include "data/models/json_reader.h"
#include "standin/mcp_state.h"
#include "test_main.h"

#include <QtTest>

using standin::Reply;

namespace {
const QString kServers = QStringLiteral("/api/mcp-server/list");
const QString kConfigs = QStringLiteral("/api/user-mcp-config/list");
const QString kSave = QStringLiteral("/api/user-mcp-config/save");

QJsonObject obj(const char *text) {
    return json::parse(QByteArray(text))->toObject();
}

McpServerMeta meta(const QString &name, bool requiresKey, bool globalEnabled) {
    McpServerMeta m;
    m.name = name;
    m.requiresUserKey = requiresKey;
    m.globalEnabled = globalEnabled;
    return m;
}

UserMcpConfig config(const QString &name, std::optional<QString> key, bool enabled) {
    UserMcpConfig c;
    c.mcpServerName = name;
    c.apiKey = key;
    c.enabled = enabled;
    return c;
}
}  // namespace

class TestMcpConfigApi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listAnswers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");  // -1: the read fails
        QTest::newRow("bare array") << QByteArray(R"([{"name":"a"},{"name":"b"}])") << 2;
        QTest::newRow("data array") << QByteArray(R"({"code":200,"data":[{"name":"a"}]})") << 1;
        // An answer without the list says nothing about the servers.
        QTest::newRow("data list is not read") << QByteArray(R"({"data":{"list":[{"name":"a"}]}})") << -1;
        QTest::newRow("data null") << QByteArray(R"({"data":null})") << -1;
        QTest::newRow("top-level list is not read") << QByteArray(R"({"list":[{"name":"a"}]})") << -1;
        QTest::newRow("a text") << QByteArray(R"("none")") << -1;
        QTest::newRow("an empty object") << QByteArray("{}") << -1;
        QTest::newRow("a server without its name") << QByteArray(R"([{"description":"x"}])") << -1;
        QTest::newRow("item no object") << QByteArray(R"([{"name":"a"},"b"])") << -1;
        QTest::newRow("priority a text") << QByteArray(R"([{"name":"a","priority":"3"}])") << -1;
        QTest::newRow("flag a number") << QByteArray(R"([{"name":"a","globalEnabled":1}])") << -1;
        QTest::newRow("name a number") << QByteArray(R"({"data":[{"name":7}]})") << -1;
    }
    void listAnswers() {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        testenv::TestEnv env;
        env.server().script("GET", kServers, Reply::raw(body));
        McpConfigApi api;
        if (count < 0) {
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, testenv::run(api.listServers()));
            QVERIFY(
                env.logLines().join('\n').contains(QStringLiteral("[WARN] [McpConfigApi] listServers() failed | ")));
            return;
        }
        QCOMPARE(testenv::run(api.listServers()).size(), count);
    }

    void models() {
        const McpServerMeta m = McpServerMeta::fromJson(obj(
            R"({"name":"orbit-data","priority":3.7,"requiresUserKey":true,"keyUrl":"orbit-data.example/register"})"));
        QCOMPARE(m.priority, qint64(3));
        QCOMPARE(McpServerMeta::fromJson(obj(R"({"name":"x"})")).priority, qint64(99));
        QCOMPARE(McpServerMeta::fromJson(m.toJson()), m);
        QCOMPARE(McpServerMeta::fromJson(obj(R"({"name":"y"})")).keyUrl, std::nullopt);

        const UserMcpConfig c = UserMcpConfig::fromJson(obj(
            R"({"id":7,"userId":10001.9,"mcpServerName":"orbit-data","apiKey":"od-****9f3a","enabled":true,"createTime":"2025-02-10T09:00:00","updateTime":"not a time"})"));
        QCOMPARE(c.userId, qint64(10001));
        QVERIFY(c.hasKey());
        QCOMPARE(c.createTime, std::optional<QDateTime>(QDateTime(QDate(2025, 2, 10), QTime(9, 0))));
        QVERIFY(!c.updateTime);
        QVERIFY(!UserMcpConfig::fromJson(obj(R"({"mcpServerName":"a","apiKey":""})")).hasKey());
        QVERIFY(!UserMcpConfig::fromJson(obj(R"({"mcpServerName":"a","apiKey":null})")).hasKey());
        QVERIFY_THROWS_EXCEPTION(json::KindError,
                                 UserMcpConfig::fromJson(obj(R"({"mcpServerName":"a","enabled":"true"})")));
        QVERIFY_THROWS_EXCEPTION(json::KindError,
                                 UserMcpConfig::fromJson(obj(R"({"mcpServerName":"a","apiKey":12345})")));
        // A configuration without the server it configures, or a server without its name, is none.
        QVERIFY_THROWS_EXCEPTION(json::KindError, UserMcpConfig::fromJson(obj(R"({"enabled":true})")));
        QVERIFY_THROWS_EXCEPTION(json::KindError, McpServerMeta::fromJson(obj(R"({"name":""})")));
    }

    // The key is never held, cached or written back: only whether there is one survives.
    void keyNeverKept() {
        testenv::TestEnv env;
        const QString secret = QStringLiteral("ts-SECRET-8c1f0a9e3b7d");
        const UserMcpConfig c =
            UserMcpConfig::fromJson(QJsonObject{{QStringLiteral("mcpServerName"), QStringLiteral("orbit-data")},
                                                {QStringLiteral("apiKey"), secret},
                                                {QStringLiteral("enabled"), true}});
        QVERIFY(c.hasKey());
        QVERIFY(c.apiKey != secret);
        const McpServerDisplay row{meta(QStringLiteral("orbit-data"), true, true), c};
        LocalCache::saveList<McpServerDisplay>(
            QStringLiteral("cache_mcp_servers_10001"),
            {row,
             {meta(QStringLiteral("lumen-news"), true, true), config(QStringLiteral("lumen-news"), QString(), true)}});
        QVERIFY(!env.readSupportFile(QStringLiteral("cache_mcp_servers_10001.json")).contains(secret.toUtf8()));
        const QList<McpServerDisplay> back = LocalCache::loadList<McpServerDisplay>(
            QStringLiteral("cache_mcp_servers_10001"), &McpServerDisplay::fromJson);
        QCOMPARE(back.size(), 2);
        QVERIFY(back.at(0).userConfig->hasKey() && back.at(0).isEnabled());
        QVERIFY(!back.at(1).userConfig->hasKey() && !back.at(1).canEnable());
        QCOMPARE(back.at(0), row);
        QCOMPARE(McpServerDisplay::fromJson(QJsonObject{{QStringLiteral("meta"), row.meta.toJson()}}).userConfig,
                 std::nullopt);
    }

    void displayRules_data() {
        QTest::addColumn<bool>("requiresKey");
        QTest::addColumn<bool>("globalEnabled");
        QTest::addColumn<int>("configKind");  // 0: none, 1: key "" and on, 2: key and off, 3: key and on
        QTest::addColumn<bool>("canEnable");
        QTest::addColumn<bool>("isEnabled");
        QTest::newRow("keyless follows the service, not the user") << false << false << 3 << true << false;
        QTest::newRow("keyless service on") << false << true << 0 << true << true;
        QTest::newRow("keyed without config") << true << true << 0 << false << false;
        QTest::newRow("keyed with empty key") << true << true << 1 << false << false;
        QTest::newRow("keyed, key, off") << true << true << 2 << true << false;
        QTest::newRow("keyed, key, on") << true << false << 3 << true << true;
    }
    void displayRules() {
        QFETCH(bool, requiresKey);
        QFETCH(bool, globalEnabled);
        QFETCH(int, configKind);
        QFETCH(bool, canEnable);
        QFETCH(bool, isEnabled);
        std::optional<UserMcpConfig> c;
        if (configKind == 1) c = config(QStringLiteral("s"), QString(), true);
        if (configKind == 2) c = config(QStringLiteral("s"), UserMcpConfig::kKeyMarker, false);
        if (configKind == 3) c = config(QStringLiteral("s"), UserMcpConfig::kKeyMarker, true);
        const McpServerDisplay d{meta(QStringLiteral("s"), requiresKey, globalEnabled), c};
        QCOMPARE(d.canEnable(), canEnable);
        QCOMPARE(d.isEnabled(), isEnabled);
    }

    void merge() {
        const QList<McpServerMeta> servers{
            meta(QStringLiteral("quen-rag"), true, false), meta(QStringLiteral("ferro-fin-base"), false, true),
            meta(QStringLiteral("orbit-data"), true, true), meta(QStringLiteral("Quen-Kline"), false, false)};
        const QList<UserMcpConfig> configs{config(QStringLiteral("quen-rag"), std::nullopt, false),
                                           config(QStringLiteral("orbit-data"), QString(), true),
                                           config(QStringLiteral("ferro-fin-base"), std::nullopt, true),
                                           config(QStringLiteral("not-offered"), UserMcpConfig::kKeyMarker, true),
                                           config(QStringLiteral("orbit-data"), UserMcpConfig::kKeyMarker, true)};
        const QList<McpServerDisplay> rows = McpConfigApi::merge(servers, configs);
        QStringList names;
        for (const McpServerDisplay &d : rows) names << d.meta.name;
        QCOMPARE(names, QStringList({"quen-rag", "orbit-data", "Quen-Kline"}));
        // Built in: shown on and keyless whatever the service and the user say.
        QVERIFY(!rows.at(0).meta.requiresUserKey && rows.at(0).meta.globalEnabled && rows.at(0).isEnabled());
        QVERIFY(rows.at(1).isEnabled());   // the last configuration of a name wins
        QVERIFY(!rows.at(2).isEnabled());  // names compare exactly
        QVERIFY(McpConfigApi::merge({}, configs).isEmpty());
    }

    void displayListFromStandIn() {
        testenv::TestEnv env;
        McpConfigApi api;
        const QList<McpServerDisplay> rows = testenv::run(api.getDisplayList());
        const QJsonArray seeded = env.server().state<standin::McpState>().servers;
        QCOMPARE(rows.size(), seeded.size() - 1);  // without the hidden server
        QCOMPARE(env.server().requests().at(0).path, kServers);
        QCOMPARE(env.server().requests().at(1).path, kConfigs);
        const auto row = [&rows](const char *name) {
            for (const McpServerDisplay &d : rows) {
                if (d.meta.name == QLatin1String(name)) return d;
            }
            return McpServerDisplay{};
        };
        QVERIFY(row("quen-rag").isEnabled() && !row("quen-rag").meta.requiresUserKey);
        QVERIFY(row("orbit-data").isEnabled());
        QVERIFY(!row("lumen-news").canEnable());
        QCOMPARE(row("lumen-news").meta.priority, qint64(20));
        QVERIFY(row("ths-ifind").canEnable() && !row("ths-ifind").isEnabled());
        QVERIFY(row(McpConfigApi::kHiddenServer.toUtf8().constData()).meta.name.isEmpty());

        env.server().script("GET", kConfigs, Reply::error(500, QStringLiteral("down")));
        QVERIFY_THROWS_EXCEPTION(ApiError, testenv::run(api.getDisplayList()));
        QVERIFY(env.logLines().join('\n').contains(QStringLiteral("listUserConfigs() failed | ")));
    }

    void saveAnswers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("result");
        QTest::newRow("data success") << QByteArray(R"({"code":200,"data":{"success":true}})") << true;
        QTest::newRow("success read from data") << QByteArray(R"({"data":{"ok":true},"success":true})") << false;
        QTest::newRow("data no object: the body's") << QByteArray(R"({"data":null,"success":true})") << true;
        QTest::newRow("no data") << QByteArray(R"({"success":true})") << true;
        QTest::newRow("missing success") << QByteArray(R"({"code":200})") << false;
        QTest::newRow("success a text") << QByteArray(R"({"success":"true"})") << false;
        QTest::newRow("body an array") << QByteArray(R"([true])") << false;
    }
    void saveAnswers() {
        QFETCH(QByteArray, body);
        QFETCH(bool, result);
        testenv::TestEnv env;
        env.server().script("POST", kSave, Reply::raw(body));
        McpConfigApi api;
        QCOMPARE(testenv::run(api.save(QStringLiteral("orbit-data"), true)), result);
    }

    void saveRequests() {
        testenv::TestEnv env;
        McpConfigApi api;
        // A built-in server cannot be switched off: nothing is sent.
        QVERIFY(testenv::run(api.save(QStringLiteral("quen-kline"), false)));
        QVERIFY(env.server().requests().isEmpty());
        QVERIFY(testenv::run(api.save(QStringLiteral("quen-kline"), true)));
        QCOMPARE(env.server().requestsTo(kSave).last().body,
                 QByteArray(R"({"mcpServerName":"quen-kline","enabled":true})"));

        const QString secret = QStringLiteral("wc-SECRET-77aa11bb");
        QVERIFY(!testenv::run(api.save(QStringLiteral("sift-screener"), true)));  // the stand-in wants a key first
        QVERIFY(testenv::run(api.save(QStringLiteral("sift-screener"), true, secret)));
        QCOMPARE(env.server().requestsTo(kSave).last().body,
                 "{\"mcpServerName\":\"sift-screener\",\"apiKey\":\"" + secret.toUtf8() + "\",\"enabled\":true}");
        const QList<McpServerDisplay> rows = testenv::run(api.getDisplayList());
        QVERIFY(rows.last().isEnabled());
        for (const McpServerDisplay &d : rows) QVERIFY(!QJsonDocument(d.toJson()).toJson().contains(secret.toUtf8()));

        // A failure is logged without the key.
        env.server().script("POST", kSave, Reply::error(500, secret));
        QVERIFY(!testenv::run(api.save(QStringLiteral("orbit-data"), true, secret)));
        QVERIFY(env.logLines().join('\n').contains(QStringLiteral("save(name=orbit-data) failed | ")));
        QCOMPARE(env.linesWithSecrets({secret}), QStringList());
        QVERIFY(McpConfigApi::isNoKeyMcp(QStringLiteral("quen-user-stock")) &&
                !McpConfigApi::isNoKeyMcp(QStringLiteral("quen-User-stock")));
    }
};

MIREL_TEST_MAIN(TestMcpConfigApi)
#include "tst_mcp_config_api.moc"
