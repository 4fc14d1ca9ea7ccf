/*
 * Drives UpdateService's update check against the test server and pins down the version rules
 * underneath it. Each test builds a fresh testenv::TestEnv, points the update_base_url setting at
 * that server and awaits checkForUpdate through testenv::run. It then compares the resulting
 * UpdateDecision's reason, hasUpdate, release and force with what the served manifest should
 * yield. VersionInfo's comparison and parsing are checked as plain functions against the app's own
 * version 1.0.6 build 6. DioClient::instance() is shared by every test, so a test that sets a
 * token clears it before it ends, and the throttle test resets the injected clock the same way.
 */
#include "test_env.h"

#include "data/config/version_info.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "standin/seed.h"
#include "standin/update_state.h"
#include "test_main.h"
#include "update/update_service.h"
#include "utils/clock.h"

#include <QtTest>

using standin::Reply;

namespace {
// Path of the manifest on the test server; the request log is filtered by it to count manifest
// fetches and to read their headers.
const QString kManifest = QStringLiteral("/updates/mirel/latest.json");
}  // namespace

class TestUpdateService : public QObject {
    Q_OBJECT

    static void pointAt(testenv::TestEnv &env) {
        // The setting holds only the server's base URL, and the service fetches kManifest under
        // it, so every later check in the test goes to env's server.
        SettingsStore::setString(QStringLiteral("update_base_url"), env.server().baseUrl().toString());
    }
    // True only when one line carries both the level in the tagged form, e.g. "[WARN] [Update] ",
    // and the given text; lines without the Update tag never count.
    static bool logged(const testenv::TestEnv &env, const QString &level, const QString &text) {
        for (const QString &line : env.logLines()) {
            if (line.contains(QStringLiteral("[%1] [Update] ").arg(level)) && line.contains(text)) return true;
        }
        return false;
    }

private Q_SLOTS:
    // Every row is measured against the app's 1.0.6 build 6, as parse asserts. When the version
    // parses as three numbers it decides, and the build only breaks a tie. When it does not parse,
    // only the build is compared, so "v1.0.7" with build 3 is not newer, while the same text with
    // build 9 is.
    void isNewer_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<qint64>("build");
        QTest::addColumn<bool>("newer");
        QTest::newRow("patch up") << QStringLiteral("1.0.7") << qint64(0) << true;
        QTest::newRow("same version, higher build") << QStringLiteral("1.0.6") << qint64(7) << true;
        QTest::newRow("same version and build") << QStringLiteral("1.0.6") << qint64(6) << false;
        // Build 0 is below the app's 6, so an equal version without a build is not newer.
        QTest::newRow("same version, no build") << QStringLiteral("1.0.6") << qint64(0) << false;
        // Parts compare as numbers, 10 > 6, where a text comparison would put "1.0.10" before
        // "1.0.6".
        QTest::newRow("numeric, not textual") << QStringLiteral("1.0.10") << qint64(0) << true;
        QTest::newRow("older whatever its build") << QStringLiteral("0.9.9") << qint64(100) << false;
        QTest::newRow("minor up") << QStringLiteral("1.1.0") << qint64(0) << true;
        QTest::newRow("extra parts ignored") << QStringLiteral("1.0.6.9") << qint64(6) << false;
        QTest::newRow("leading letter: by build, not above") << QStringLiteral("v1.0.7") << qint64(3) << false;
        QTest::newRow("leading letter: by build, above") << QStringLiteral("v1.0.7") << qint64(9) << true;
        // "1.1" has two parts and does not parse, so build 7 against the app's 6 decides.
        QTest::newRow("two parts: by build") << QStringLiteral("1.1") << qint64(7) << true;
        // The suffix stops parsing, so 1.0.7 is never seen; build 6 equals the app's, which is not
        // newer.
        QTest::newRow("suffix: by build") << QStringLiteral("1.0.7-beta") << qint64(6) << false;
    }
    void isNewer() {
        QFETCH(QString, version);
        QFETCH(qint64, build);
        QFETCH(bool, newer);
        QCOMPARE(VersionInfo::isNewer(version, build), newer);
    }

    // parse accepts three or more dot-separated numbers and keeps the first three. Fewer parts, a
    // suffix, a leading letter, empty text, an empty or spaced part and letters all give nullopt.
    void parse() {
        QCOMPARE(VersionInfo::parse(QStringLiteral("2.10.3.1")), (std::optional<std::array<qint64, 3>>{{2, 10, 3}}));
        // These two constants are what every isNewer and decision row is measured against.
        QCOMPARE(VersionInfo::version, QStringLiteral("1.0.6"));
        QCOMPARE(VersionInfo::build, qint64(6));
        for (const char *bad : {"1.1", "1.0.6-beta", "v1.0.7", "", "1..6", "1.0. 6", "a.b.c"})
            QVERIFY(!VersionInfo::parse(QLatin1String(bad)));
    }

    // Manifests and the decision they lead to.
    void decision_data() {
        // hasUpdate and a present release are both expected exactly when reason is "new version";
        // force is set by a raised minimum or a mandatory policy.
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("force");
        // Escaped slashes are valid JSON; this https url is added to some latest objects to show
        // that it passes the download-address rule.
        const QByteArray url = R"("url":"https:\/\/downloads.mirel.example\/MIREL-Setup.exe")";
        QTest::newRow("latest only") << QByteArray(R"({"latest":{"version":"1.0.7",)" + url + "}}")
                                     << QStringLiteral("new version") << false;
        // The app's 1.0.6 is below minSupported 1.0.7, and that alone forces the update.
        QTest::newRow("minimum above the app")
            << QByteArray(R"({"latest":{"version":"1.0.8",)" + url + R"(},"minSupported":{"version":"1.0.7"}})")
            << QStringLiteral("new version") << true;
        // A minimum of 1.0.6 build 6 equals the app, so the update is offered but not forced;
        // build 7 in the next row is above it and forces.
        QTest::newRow("minimum equal to the app")
            << QByteArray(R"({"latest":{"version":"1.0.8"},"minSupported":{"version":"1.0.6","build":6}})")
            << QStringLiteral("new version") << false;
        QTest::newRow("minimum build above")
            << QByteArray(R"({"latest":{"version":"1.0.8"},"minSupported":{"version":"1.0.6","build":7}})")
            << QStringLiteral("new version") << true;
        // policy.mandatory forces the update by itself; checkIntervalHours is accepted alongside
        // it.
        QTest::newRow("mandatory")
            << QByteArray(R"({"latest":{"version":"1.0.7"},"policy":{"mandatory":true,"checkIntervalHours":24}})")
            << QStringLiteral("new version") << true;
        // A fractional build is still read as a number, and 7.9 above the app's 6 makes the same
        // version newer without forcing it.
        QTest::newRow("build above, same version")
            << QByteArray(R"({"latest":{"version":"1.0.6","build":7.9}})") << QStringLiteral("new version") << false;
        QTest::newRow("same version") << QByteArray(R"({"latest":{"version":"1.0.6"}})")
                                      << QStringLiteral("already latest") << false;
        // A manifest without latest, or with latest as text and policy as an array, gives "empty
        // version" rather than a fetch failure.
        QTest::newRow("no latest") << QByteArray(R"({"channel":"stable"})") << QStringLiteral("empty version") << false;
        QTest::newRow("latest no object")
            << QByteArray(R"({"latest":"1.0.7","policy":[]})") << QStringLiteral("empty version") << false;
        // A field of the wrong type inside latest, policy or minSupported, or a channel that is
        // not text, rejects the whole manifest as "no manifest", and the ERROR check below applies
        // to these rows.
        QTest::newRow("build a text") << QByteArray(R"({"latest":{"version":"1.0.7","build":"7"}})")
                                      << QStringLiteral("no manifest") << false;
        QTest::newRow("channel a number")
            << QByteArray(R"({"latest":{"version":"1.0.7"},"channel":2})") << QStringLiteral("no manifest") << false;
        QTest::newRow("size a text") << QByteArray(R"({"latest":{"version":"1.0.7","size":"12MB"}})")
                                     << QStringLiteral("no manifest") << false;
        QTest::newRow("publishedAt a number") << QByteArray(R"({"latest":{"version":"1.0.7","publishedAt":20250306}})")
                                              << QStringLiteral("no manifest") << false;
        QTest::newRow("mandatory a text")
            << QByteArray(R"({"latest":{"version":"1.0.7"},"policy":{"mandatory":"yes"}})")
            << QStringLiteral("no manifest") << false;
        QTest::newRow("minimum version a number")
            << QByteArray(R"({"latest":{"version":"1.0.7"},"minSupported":{"version":1}})")
            << QStringLiteral("no manifest") << false;
        QTest::newRow("plain http download")
            << QByteArray(R"({"latest":{"version":"1.0.7","url":"http:\/\/downloads.mirel.example\/x.exe"}})")
            << QStringLiteral("no manifest") << false;
        QTest::newRow("ftp download") << QByteArray(
                                             R"({"latest":{"version":"1.0.7","url":"ftp:\/\/127.0.0.1\/x.exe"}})")
                                      << QStringLiteral("no manifest") << false;
        QTest::newRow("loopback http download")
            << QByteArray(R"({"latest":{"version":"1.0.7","url":"http:\/\/127.0.0.1:9\/x.exe"}})")
            << QStringLiteral("new version") << false;
        // Bodies that are not a JSON object, including an empty one, also end as "no manifest".
        QTest::newRow("not JSON") << QByteArray("<html>503</html>") << QStringLiteral("no manifest") << false;
        QTest::newRow("an array") << QByteArray("[]") << QStringLiteral("no manifest") << false;
        QTest::newRow("empty body") << QByteArray() << QStringLiteral("no manifest") << false;
    }
    void decision() {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, reason);
        QFETCH(bool, force);
        // A fresh environment per row, so the manifest set on the server's UpdateState is the only
        // one served.
        testenv::TestEnv env;
        pointAt(env);
        env.server().state<standin::UpdateState>().rawManifest = manifest;
        UpdateService service(DioClient::instance());
        // Forced, so the throttle never turns a row into "throttled".
        const UpdateDecision d = testenv::run(service.checkForUpdate(true));
        QCOMPARE(d.reason, reason);
        QCOMPARE(d.hasUpdate, reason == QLatin1String("new version"));
        QCOMPARE(d.release.has_value(), d.hasUpdate);
        QCOMPARE(d.force, force);
        // Type errors must appear as an ERROR fetch failure. Rows with a url take the address
        // check below instead, and the empty body's log is not asserted.
        if (reason == QLatin1String("no manifest") && !manifest.isEmpty() && !manifest.contains("url"))
            QVERIFY(logged(env, QStringLiteral("ERROR"), QStringLiteral("fetch manifest failed")));
        if (reason == QLatin1String("no manifest") && (manifest.contains("url\":\"http:") || manifest.contains("ftp:")))
            QVERIFY(logged(env, QStringLiteral("WARN"),
                           QStringLiteral("manifest ignored: the download address is not https")));
        // The reason is for the caller only.
        QVERIFY(!env.logLines().join('\n').contains(reason));
    }

    void standInRelease() {
        testenv::TestEnv env;
        pointAt(env);
        DioClient &client = DioClient::instance();
        // A session token is set so that the check below can prove the manifest request leaves it
        // out.
        testenv::run(client.setToken(testenv::kSecretToken));
        UpdateService service(client);
        // Unforced: the fresh environment has no earlier check, so nothing throttles it.
        const UpdateDecision d = testenv::run(service.checkForUpdate());
        QCOMPARE(d.reason, QStringLiteral("new version"));
        const standin::DemoRelease &offered = standin::demoRelease();
        QCOMPARE(d.release->version, offered.version);
        QCOMPARE(d.release->build, offered.build);
        // A SHA-256 digest written in hex is 64 characters.
        QCOMPARE(d.release->sha256.size(), 64);
        QVERIFY(d.release->url.endsWith(QStringLiteral("/updates/mirel/MIREL-Setup-%1.exe").arg(offered.version)));
        QCOMPARE(d.release->releaseNotes, offered.releaseNotes);
        QVERIFY(!d.force);
        // Fetched without the session's headers.
        const standin::Request r = env.server().requestsTo(kManifest).last();
        QVERIFY(r.header("Authorization").isEmpty());
        QVERIFY(r.header("X-User-Id").isEmpty());
        QCOMPARE(env.linesWithSecrets(), QStringList());
        // DioClient is a process-wide instance, so the token is cleared for the tests that follow.
        testenv::run(client.setToken(std::nullopt));
    }

    void statuses() {
        testenv::TestEnv env;
        pointAt(env);
        UpdateService service(DioClient::instance());
        // A 204 with an empty body is refused with a WARN naming the status, while a 500 error is
        // logged as an ERROR fetch failure; the caller sees "no manifest" for both.
        env.server().script("GET", kManifest, Reply::raw(QByteArray(), QByteArray(), 204), 1);
        QCOMPARE(testenv::run(service.checkForUpdate(true)).reason, QStringLiteral("no manifest"));
        QVERIFY(logged(env, QStringLiteral("WARN"), QStringLiteral("manifest HTTP 204")));
        env.server().script("GET", kManifest, Reply::error(500, QStringLiteral("down")), 1);
        QCOMPARE(testenv::run(service.checkForUpdate(true)).reason, QStringLiteral("no manifest"));
        QVERIFY(logged(env, QStringLiteral("ERROR"), QStringLiteral("fetch manifest failed")));
    }

    // The manifest address itself must be https (or loopback); nothing is fetched otherwise.
    void manifestAddress() {
        testenv::TestEnv env;
        UpdateService service(DioClient::instance());
        // An http base address on a non-loopback host yields "no manifest", and not one request
        // reaches the server.
        SettingsStore::setString(QStringLiteral("update_base_url"), QStringLiteral("http://updates.mirel.example"));
        QCOMPARE(testenv::run(service.checkForUpdate(true)).reason, QStringLiteral("no manifest"));
        QVERIFY(env.server().requests().isEmpty());
        QVERIFY(UpdateService::isTrustedUrl(QUrl(QStringLiteral("https://updates.mirel.example/x"))));
        QVERIFY(UpdateService::isTrustedUrl(QUrl(QStringLiteral("http://localhost:8080/x"))));
        QVERIFY(UpdateService::isTrustedUrl(QUrl(QStringLiteral("http://[::1]:8080/x"))));
        // The host only begins like a loopback address; it is a different name and is refused.
        QVERIFY(!UpdateService::isTrustedUrl(QUrl(QStringLiteral("http://127.0.0.1.example/x"))));
        // No update address at all: the REST base URL is the default, and without one there is none.
        SettingsStore::remove(QStringLiteral("update_base_url"));
        // With no update_base_url and an empty API base variable there is no address at all. Once
        // api_base_url is set, the manifest is fetched under it, and its trailing slash does not
        // double into the path, as the request path equal to kManifest shows.
        qputenv("MIREL_API_BASE_URL", "");
        QCOMPARE(testenv::run(service.checkForUpdate(true)).reason, QStringLiteral("no manifest"));
        SettingsStore::setString(QStringLiteral("api_base_url"),
                                 env.server().baseUrl().toString() + QStringLiteral("/"));
        QCOMPARE(testenv::run(service.checkForUpdate(true)).reason, QStringLiteral("new version"));
        QCOMPARE(env.server().requests().last().path, kManifest);
        // Removed so the empty value does not reach later tests.
        qunsetenv("MIREL_API_BASE_URL");
    }

    void throttle() {
        testenv::TestEnv env;
        pointAt(env);
        // Fixed epoch milliseconds handed to the service through the injected clock; moving now
        // moves the service's time.
        qint64 now = 1'741'000'000'000;
        Clock::setNowForTests([&now] { return now; });
        UpdateService service(DioClient::instance());
        // The first check fails and still throttles the next unforced one.
        env.server().script("GET", kManifest, Reply::error(503, QStringLiteral("busy")), 1);
        // The 503 is scripted for one request, so it fails this first check, yet lastCheckMs still
        // records the time of the attempt.
        QCOMPARE(testenv::run(service.checkForUpdate()).reason, QStringLiteral("no manifest"));
        QCOMPARE(service.lastCheckMs(), std::optional<qint64>(now));
        // One millisecond short of a full interval, so the check is throttled and the request
        // count stays at 1.
        now += UpdateService::kCheckIntervalMs - 1;
        QCOMPARE(testenv::run(service.checkForUpdate()).reason, QStringLiteral("throttled"));
        QCOMPARE(env.server().requestsTo(kManifest).size(), 1);
        // A forced check ignores the throttle and fetches again; the scripted error is used up, so
        // this one succeeds.
        QCOMPARE(testenv::run(service.checkForUpdate(true)).reason, QStringLiteral("new version"));
        QCOMPARE(env.server().requestsTo(kManifest).size(), 2);
        // Now at least a full interval after the previous check, so an unforced check fetches
        // again.
        now += UpdateService::kCheckIntervalMs;
        QCOMPARE(testenv::run(service.checkForUpdate()).reason, QStringLiteral("new version"));
        // A time before the last check counts as throttled rather than as a long wait, so the
        // count stays at 3.
        now -= 10 * UpdateService::kCheckIntervalMs;  // a clock set back
        QCOMPARE(testenv::run(service.checkForUpdate()).reason, QStringLiteral("throttled"));
        QCOMPARE(env.server().requestsTo(kManifest).size(), 3);
        // The empty function resets the injected clock before the test ends.
        Clock::setNowForTests({});
    }
};

MIREL_TEST_MAIN(TestUpdateService)
#include "tst_update_service.moc"
