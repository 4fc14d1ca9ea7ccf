// Every parsed JSON number is a double, so an integer field may hold 1e308. Each integer reader
// reads a number beyond the 64-bit range as it reads a value of the wrong kind (its default, or a
// format error), never by casting it: the sanitizer build reports such a cast.
#include "data/api/notification_api.h"
#include "data/local/local_cache.h"
#include "data/models/credit_models.h"
#include "data/models/json_reader.h"
#include "data/models/mcp_config_models.h"
#include "data/network/settings_store.h"
#include "test_env.h"
#include "test_main.h"
#include "update/update_models.h"

#include <QJsonObject>
#include <QtTest>
#include <functional>

namespace {

QJsonObject objectOf(const QByteArray &text) {
    return json::parse(text)->toObject();
}

// Whether `read` fails with the reader's kind error.
bool failsOnKind(const std::function<void()> &read) {
    try {
        read();
    } catch (const json::KindError &) {
        return true;
    }
    return false;
}

}  // namespace

class TestIntegerRange : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numbers_data() {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<bool>("inRange");
        QTest::newRow("1e308") << QByteArray("1e308") << false;
        QTest::newRow("2e20") << QByteArray("2e20") << false;
        QTest::newRow("-1e19") << QByteArray("-1e19") << false;
        QTest::newRow("2^63") << QByteArray("9223372036854775808") << false;
        QTest::newRow("just below 2^63 as a double") << QByteArray("9.2e18") << true;
        QTest::newRow("-2^63") << QByteArray("-9223372036854775808") << true;
        QTest::newRow("a plain whole number") << QByteArray("42") << true;
    }
    void numbers() {
        QFETCH(QByteArray, number);
        QFETCH(bool, inRange);
        testenv::TestEnv env(false);
        const QJsonObject o = objectOf("{\"n\":" + number + "}");
        const QJsonValue v = o.value(QStringLiteral("n"));
        const double asDouble = v.toDouble();
        QStringList wrong;
        const auto expect = [&wrong](const char *reader, bool right) {
            if (!right) wrong << QLatin1String(reader);
        };

        // Lenient readers: a value they cannot read gives 0.
        expect("toInt", json::toInt(v) == (inRange ? qint64(asDouble) : 0));
        expect("CreditAccount userId",
               CreditAccount::fromJson(objectOf("{\"balance\":0,\"userId\":" + number + "}")).userId ==
                   (inRange ? qint64(asDouble) : 0));
        // Strict readers: a wrong kind, and so a number out of range, is a format error.
        expect("strictOptionalInt",
               failsOnKind([&o] { (void)json::strictOptionalInt(o, QStringLiteral("n")); }) == !inRange);
        expect("strictOptionalTruncatedInt",
               failsOnKind([&o] { (void)json::strictOptionalTruncatedInt(o, QStringLiteral("n")); }) == !inRange);
        expect("firstInt", failsOnKind([&o] { (void)json::firstInt(o, {QStringLiteral("n")}); }) == !inRange);
        expect("unread count", failsOnKind([&number] {
                                   (void)NotificationApi::parseUnreadCount(
                                       objectOf("{\"code\":200,\"data\":{\"unreadCount\":" + number + "}}"));
                               }) == !inRange);
        expect("MCP priority",
               failsOnKind([&number] {
                   (void)McpServerMeta::fromJson(objectOf("{\"name\":\"x\",\"priority\":" + number + "}"));
               }) == !inRange);
        expect("MCP user id",
               failsOnKind([&number] {
                   (void)UserMcpConfig::fromJson(objectOf("{\"mcpServerName\":\"x\",\"userId\":" + number + "}"));
               }) == !inRange);
        expect("update build",
               failsOnKind([&number] {
                   (void)UpdateRelease::fromJson(objectOf("{\"version\":\"1.0.0\",\"build\":" + number + "}"));
               }) == !inRange);

        // Files: a settings value and a fetch stamp out of range read as one of another kind.
        env.writeSupportFile(QStringLiteral("settings.json"), "{\"unread_count_guest\":" + number + "}");
        expect("settings value",
               SettingsStore::getInt(QStringLiteral("unread_count_guest")) == (inRange ? qint64(asDouble) : 0));
        env.writeSupportFile(QStringLiteral("cache_last_fetch_ts.json"), "{\"cache_k\":" + number + "}");
        LocalCache::resetForTests();
        const qint64 stamp = LocalCache::getLastFetchTs(QStringLiteral("cache_k"));
        expect("cache stamp", stamp == (inRange && asDouble > 0 ? qint64(asDouble) : 0));
        LocalCache::resetForTests();

        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
    }
};

MIREL_TEST_MAIN(TestIntegerRange)
#include "tst_integer_range.moc"
