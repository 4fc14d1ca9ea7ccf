// The upgrade road against the stand-in server: download, digest, silent install with a stand-in
// installer, and the relaunch.
#include "test_env.h"
#include "update_fixtures.h"

#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "platform/single_instance.h"
#include "test_main.h"
#include "update/update_files.h"
#include "utils/app_paths.h"

#include <QFileInfo>
#include <QtTest>

using updatefx::Recorder;

namespace {

// Same test as in the service tests: one line must carry "[LEVEL] [Update] " and the text
// together.
bool logged(const testenv::TestEnv &env, const QString &level, const QString &text) {
    for (const QString &line : env.logLines()) {
        if (line.contains(QStringLiteral("[%1] [Update] ").arg(level)) && line.contains(text)) return true;
    }
    return false;
}

// Folder holding the downloaded installer, its .part file and the install log; privateFolder
// asserts that UpdateService::tmpDir() is this path.
QString updateDir() {
    return AppPaths::supportDir() + QStringLiteral("/mirel_update");
}

}  // namespace

class TestUpdateUpgrade : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // In these rows path separators, a drive colon, spaces, quotes and non-ASCII characters are
    // dropped while dots and hyphens stay. "1.0.7/../../evil" thus becomes "1.0.7....evil", a
    // plain name with no directory part.
    void installerFileName_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("1.0.7") << QStringLiteral("MIREL-Setup-1.0.7.exe");
        QTest::newRow("suffix kept") << QStringLiteral("1.0.7-beta.2")
                                     << QStringLiteral("MIREL-Setup-1.0.7-beta.2.exe");
        QTest::newRow("separators dropped")
            << QStringLiteral("1.0.7/../../evil") << QStringLiteral("MIREL-Setup-1.0.7....evil.exe");
        QTest::newRow("backslash and drive")
            << QStringLiteral("C:\\x\\1.0.7") << QStringLiteral("MIREL-Setup-Cx1.0.7.exe");
        QTest::newRow("spaces, quotes, wide")
            << QStringLiteral("1.0.7 \"版\"") << QStringLiteral("MIREL-Setup-1.0.7.exe");
        // An empty version still gives a name: the fixed prefix and ".exe" with nothing between
        // them.
        QTest::newRow("empty") << QString() << QStringLiteral("MIREL-Setup-.exe");
    }
    void installerFileName() {
        QFETCH(QString, version);
        QFETCH(QString, name);
        QCOMPARE(UpdateFiles::installerFileName(version), name);
    }

    // Only letter case is ignored: surrounding spaces, a trailing newline, another file's digest
    // or the first half of the right one all fail.
    void digestMatches_data() {
        const QString hex = updatefx::sha256Hex("installer");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << hex << true;
        QTest::newRow("upper case") << hex.toUpper() << true;
        QTest::newRow("surrounding spaces") << QStringLiteral(" %1 ").arg(hex) << false;
        QTest::newRow("trailing newline") << hex + QLatin1Char('\n') << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("another file") << updatefx::sha256Hex("other") << false;
        QTest::newRow("prefix only") << hex.left(32) << false;
    }
    void digestMatches() {
        QFETCH(QString, expected);
        QFETCH(bool, matches);
        QCOMPARE(UpdateFiles::digestMatches(updatefx::sha256Hex("installer"), expected), matches);
        // Two empty strings never match, so a missing digest cannot pass.
        QVERIFY(!UpdateFiles::digestMatches(QString(), QString()));
    }

    void progressTexts() {
        // fraction is received over total, capped at 1.0 (300 of 200 gives 1.0); a total of zero
        // or below means an unknown size and gives nullopt.
        QCOMPARE(UpdateFiles::fraction(50, 200), std::optional<double>(0.25));
        QCOMPARE(UpdateFiles::fraction(300, 200), std::optional<double>(1.0));
        QCOMPARE(UpdateFiles::fraction(10, 0), std::nullopt);
        QCOMPARE(UpdateFiles::fraction(10, -1), std::nullopt);
        QCOMPARE(UpdateFiles::percentText(0.0), QStringLiteral("0%"));
        // Percentages round to the nearest whole number, so 0.376 gives 38%.
        QCOMPARE(UpdateFiles::percentText(0.376), QStringLiteral("38%"));
        QCOMPARE(UpdateFiles::percentText(1.0), QStringLiteral("100%"));
        // The download message carries the version and the rounded percent; 0.5 gives 50%.
        QCOMPARE(UpdateFiles::downloadingMessage(QStringLiteral("1.0.7"), 0.5),
                 QStringLiteral("正在下载新版 1.0.7（50%）"));
        QCOMPARE(UpdateFiles::startMessage(QStringLiteral("1.0.7")), QStringLiteral("开始下载新版 1.0.7"));
        // The fixed silent-install switches come first, and the given log path follows /LOG= as
        // the last argument.
        QCOMPARE(UpdateFiles::installerArguments(QStringLiteral("/d/update_install.log")),
                 (QStringList{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/SP-", "/LOG=/d/update_install.log"}));
    }

    // The update folder is the user's alone, in the support directory, and a link there is refused.
    void privateFolder() {
        testenv::TestEnv env(false);
        // tmpDir creates the folder when it is absent and returns its path under the support
        // directory; the folder must exist here for its permissions to be read.
        const QString dir = UpdateService::tmpDir();
        QCOMPARE(dir, env.supportFile(QStringLiteral("mirel_update")));
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        const auto others = QFileDevice::Permissions(0x0077);  // group and others
        QCOMPARE(QFileInfo(dir).permissions() & owner, owner);
        QCOMPARE(QFileInfo(dir).permissions() & others, QFileDevice::Permissions());
        // Widening the permissions and calling tmpDir again shows that the call also tightens an
        // existing folder back to owner-only, not just a new one.
        QFile::setPermissions(dir, QFileDevice::Permissions(0x7777));
        UpdateService::tmpDir();
        QCOMPARE(QFileInfo(dir).permissions() & others, QFileDevice::Permissions());
        // Once the folder is removed and a symbolic link to another directory is put in its place,
        // tmpDir throws std::runtime_error instead of using it.
        QDir(dir).removeRecursively();
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), dir));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, UpdateService::tmpDir());
    }

    // The stand-in's own installer, as the demo serves it, runs on this system: the manifest's
    // digest holds it, the installer succeeds and the app starts anew.
    void standInsOwnInstallerRuns() {
        testenv::TestEnv env;
        SettingsStore::setString(QStringLiteral("update_base_url"), env.server().baseUrl().toString());
        UpdateService service(DioClient::instance());
        // Forced check against the default served installer; the manifest's digest must equal the
        // SHA-256 of the exact bytes the server sends.
        const UpdateDecision decision = testenv::run(service.checkForUpdate(true));
        QVERIFY(decision.release);
        QCOMPARE(decision.release->sha256, updatefx::sha256Hex(env.server().state<standin::UpdateState>().installer));
        QTemporaryDir scratch;
        Recorder rec;
        // The relaunch target is a shell script that exits 0, so its start succeeds.
        rec.executable = scratch.filePath(QStringLiteral("mirel"));
        updatefx::writeScript(rec.executable, "#!/bin/sh\nexit 0\n");
        // attach installs the Recorder as the progress listener and as the platform hooks, and
        // each hook call is logged as text such as "install" or "start <path>".
        rec.attach(service);
        testenv::run(service.upgrade(*decision.release));
        // The order is the contract: install, release the single-instance lock, start the new
        // process, then exit with 0. The last event stays at installing because the process would
        // end there.
        QCOMPARE(rec.calls, (QStringList{"install", "release", "start " + rec.executable, "exit 0"}));
        QCOMPARE(rec.last().stage, UpdateStage::installing);
        QVERIFY(logged(env, QStringLiteral("INFO"), QStringLiteral("installer exit code: 0")));
    }

    // The whole road: the manifest's release is downloaded, verified, installed by the stand-in
    // installer, and the app starts anew: lock released, then the new process, then the exit.
    void wholeRoad() {
        testenv::TestEnv env;
        SettingsStore::setString(QStringLiteral("update_base_url"), env.server().baseUrl().toString());
        QTemporaryDir scratch;
        const QString argsFile = scratch.filePath(QStringLiteral("args.txt"));
        // The served installer is a script that writes each argument it receives to argsFile, one
        // per line, and exits 0.
        env.server().state<standin::UpdateState>().installer = updatefx::installerScript(argsFile, 0);
        UpdateService service(DioClient::instance());
        // Forced check; the manifest now offers 1.0.7 with the digest of the installer just set.
        const UpdateDecision decision = testenv::run(service.checkForUpdate(true));
        QCOMPARE(decision.reason, QStringLiteral("new version"));

        // The process id in the name keeps concurrent test runs from sharing one lock.
        const QString mutex = QStringLiteral("Global\\mirel-test-%1").arg(QCoreApplication::applicationPid());
        SingleInstance lock({mutex, QStringLiteral("test"), false});
        QVERIFY(lock.acquire());
        const QString instanceOut = scratch.filePath(QStringLiteral("instance.txt"));
        Recorder rec;
        rec.executable = scratch.filePath(QStringLiteral("mirel"));
        // The relaunched script checks the lock file for this name and writes "free" or "held" to
        // instanceOut, which shows whether the lock was released before the start.
        updatefx::writeScript(rec.executable,
                              updatefx::instanceScript(SingleInstance::lockPathFor(mutex), instanceOut));
        rec.attach(service);
        // Replaces the Recorder's release hook so that the real lock is let go, keeping the same
        // entry in the call order.
        service.platform.releaseInstanceLock = [&] {
            rec.calls << QStringLiteral("release");
            lock.release();
        };
        testenv::run(service.upgrade(*decision.release));

        QCOMPARE(rec.calls, (QStringList{"install", "release", "start " + rec.executable, "exit 0"}));
        // The manifest's digest goes along, for the platform that checks it again while it holds the file.
        QCOMPARE(rec.installerDigest, decision.release->sha256);
        // QTRY_COMPARE waits for the detached script; "free" proves the lock was released before
        // the new process started.
        QTRY_COMPARE(updatefx::readFile(instanceOut), QByteArray("free\n"));
        const QString log = updateDir() + QStringLiteral("/update_install.log");
        // The installer received the silent switches and a log path inside the update folder.
        QCOMPARE(QString::fromUtf8(updatefx::readFile(argsFile)).split('\n', Qt::SkipEmptyParts),
                 (QStringList{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/SP-", "/LOG=" + log}));
        const QList<UpdateStage> stages = rec.stages();
        QCOMPARE(stages.first(), UpdateStage::downloading);
        // The first event starts the download at 0.0 with the start message; the last two stages
        // are verifying and installing.
        QCOMPARE(rec.events.first(),
                 (UpdateProgress{UpdateStage::downloading, 0.0, QStringLiteral("开始下载新版 1.0.7")}));
        QCOMPARE(stages.mid(stages.size() - 2), (QList<UpdateStage>{UpdateStage::verifying, UpdateStage::installing}));
        QCOMPARE(rec.events.last().message, std::optional<QString>(QStringLiteral("正在安装新版，请稍候…")));
        // The size was sent: fractions rise to 1 with their percentage in the text.
        const UpdateProgress lastDownload = rec.events.at(stages.size() - 3);
        QCOMPARE(lastDownload.progress, std::optional<double>(1.0));
        QCOMPARE(lastDownload.message, std::optional<QString>(QStringLiteral("正在下载新版 1.0.7（100%）")));
        // The finished installer stays under its final name, the .part it was written to is gone,
        // and the service is free for another upgrade.
        QVERIFY(QFile::exists(updateDir() + QStringLiteral("/MIREL-Setup-1.0.7.exe")));
        QVERIFY(!QFile::exists(updateDir() + QStringLiteral("/MIREL-Setup-1.0.7.exe.part")));
        QVERIFY(!service.isUpgrading());
        QVERIFY(logged(env, QStringLiteral("INFO"), QStringLiteral("sha256 verified OK")));
        QVERIFY(logged(env, QStringLiteral("INFO"), QStringLiteral("installer exit code: 0")));
        QVERIFY(logged(env, QStringLiteral("INFO"), QStringLiteral("relaunching ") + rec.executable));
        // The download went without the session's headers.
        QVERIFY(env.server()
                    .requestsTo(QStringLiteral("/updates/mirel/MIREL-Setup-1.0.7.exe"))
                    .last()
                    .header("Authorization")
                    .isEmpty());

        // The stand-in instance does tell a held lock from a free one.
        SingleInstance again({mutex, QStringLiteral("test"), false});
        // A second holder takes the released lock, so the same script started directly must now
        // write "held"; the lock check answers both ways.
        QVERIFY(again.acquire());
        QFile::remove(instanceOut);
        QString error;
        QVERIFY(InstallerRunner::startDetached(rec.executable, &error));
        QTRY_COMPARE(updatefx::readFile(instanceOut), QByteArray("held\n"));
    }

    // Digests: case does not matter; anything else, or none, and the installer never runs.
    void digestGate_data() {
        QTest::addColumn<int>("kind");  // 0 upper case, 1 spaces, 2 empty, 3 wrong
        QTest::addColumn<bool>("runs");
        QTest::newRow("upper case") << 0 << true;
        QTest::newRow("spaces") << 1 << false;
        QTest::newRow("empty") << 2 << false;
        QTest::newRow("another file's") << 3 << false;
    }
    // updatefx::serve puts the installer on the server and returns a release with its url and
    // correct digest, which each row then alters in its own way.
    void digestGate() {
        QFETCH(int, kind);
        QFETCH(bool, runs);
        testenv::TestEnv env;
        QTemporaryDir scratch;
        UpdateRelease release =
            updatefx::serve(env, updatefx::installerScript(scratch.filePath(QStringLiteral("a")), 0));
        switch (kind) {
            case 0:
                release.sha256 = release.sha256.toUpper();
                break;
            case 1:
                release.sha256 = QLatin1Char(' ') + release.sha256 + QLatin1Char(' ');
                break;
            case 2:
                release.sha256.clear();
                break;
            case 3:
                release.sha256 = updatefx::sha256Hex("something else");
                break;
        }
        UpdateService service(DioClient::instance());
        Recorder rec;
        rec.executable = scratch.filePath(QStringLiteral("none"));
        // The relaunch is made to fail, so a row whose installer runs stops at a failed start
        // instead of an exit.
        rec.startSucceeds = false;
        rec.attach(service);
        testenv::run(service.upgrade(release));
        QCOMPARE(rec.calls.contains(QStringLiteral("install")), runs);
        // The path is built before the early return but is only checked on rows that fail the
        // gate.
        const QString installer = updateDir() + QStringLiteral("/MIREL-Setup-1.0.7.exe");
        // Rows that pass the gate end here. The rest must stop right after verifying with the
        // verification-failed message, with both files deleted and the mismatch logged with the
        // installer's path.
        if (runs) return;
        QCOMPARE(rec.stages().mid(rec.stages().size() - 2),
                 (QList<UpdateStage>{UpdateStage::verifying, UpdateStage::failed}));
        QCOMPARE(rec.last().message, std::optional<QString>(QStringLiteral("安装包校验失败")));
        QVERIFY(!QFile::exists(installer));
        QVERIFY(!QFile::exists(installer + QStringLiteral(".part")));
        QVERIFY(logged(env, QStringLiteral("ERROR"), QStringLiteral("sha256 mismatch for ") + installer));
    }

    // The stand-in's wrong digest goes the same way through the manifest.
    void wrongDigestFromManifest() {
        testenv::TestEnv env;
        SettingsStore::setString(QStringLiteral("update_base_url"), env.server().baseUrl().toString());
        auto &u = env.server().state<standin::UpdateState>();
        // wrongDigest makes the server publish a digest that does not match the installer it
        // sends; that installer writes its arguments to /dev/null and would exit 0.
        u.installer = updatefx::installerScript(QStringLiteral("/dev/null"), 0);
        u.wrongDigest = true;
        UpdateService service(DioClient::instance());
        const UpdateDecision decision = testenv::run(service.checkForUpdate(true));
        Recorder rec;
        rec.attach(service);
        testenv::run(service.upgrade(*decision.release));
        QVERIFY(!rec.calls.contains(QStringLiteral("install")));
        // A failure event carries no progress value.
        QCOMPARE(rec.last(), (UpdateProgress{UpdateStage::failed, std::nullopt, QStringLiteral("安装包校验失败")}));
    }

    // The digest read again where the file is held until its start is refused (the file changed
    // after its download): the same end as a mismatch found at once, the files gone, nothing run.
    void digestRefusedWhereTheFileIsHeld() {
        testenv::TestEnv env;
        QTemporaryDir scratch;
        const UpdateRelease release =
            updatefx::serve(env, updatefx::installerScript(scratch.filePath(QStringLiteral("a")), 0));
        UpdateService service(DioClient::instance());
        Recorder rec;
        rec.attach(service);
        const QString installer = updateDir() + QStringLiteral("/MIREL-Setup-1.0.7.exe");
        // The installer hook is replaced by a coroutine that rewrites the downloaded file, leaves
        // a .part beside it and throws InstallerDigestMismatch, so the service meets the refusal
        // only once it has reached the installing stage.
        service.platform.runInstaller = [&](QString program, QStringList, QString) -> QCoro::Task<int> {
            rec.calls << QStringLiteral("install");
            // Swapped after the download, as the held file's second digest then finds it.
            updatefx::writeScript(program, "#!/bin/sh\nexit 0\n");
            // An empty .part is created so the test can show that this path removes it too.
            QFile(UpdateFiles::partFileName(program)).open(QIODevice::WriteOnly);
            throw InstallerDigestMismatch("installer digest does not match the manifest");
            // The co_return is what makes the lambda a coroutine, so the throw surfaces when the
            // service awaits the task instead of when the hook is called.
            co_return -1;
        };
        testenv::run(service.upgrade(release));
        // Only install was called: no lock release and no relaunch, and the failure follows the
        // installing stage.
        QCOMPARE(rec.calls, QStringList{"install"});
        QCOMPARE(rec.stages().mid(rec.stages().size() - 2),
                 (QList<UpdateStage>{UpdateStage::installing, UpdateStage::failed}));
        QCOMPARE(rec.last(), (UpdateProgress{UpdateStage::failed, std::nullopt, QStringLiteral("安装包校验失败")}));
        QVERIFY(!QFile::exists(installer));
        QVERIFY(!QFile::exists(installer + QStringLiteral(".part")));
        QVERIFY(logged(env, QStringLiteral("ERROR"), QStringLiteral("sha256 mismatch for ") + installer));
        // The mismatch takes its own path; the generic install-error log must not appear.
        QVERIFY(!logged(env, QStringLiteral("ERROR"), QStringLiteral("silent install error")));
        QVERIFY(!service.isUpgrading());
    }

    // An installer that exits with 1: "安装失败", the file stays, nothing is relaunched.
    void installerFails() {
        testenv::TestEnv env;
        QTemporaryDir scratch;
        const UpdateRelease release =
            updatefx::serve(env, updatefx::installerScript(scratch.filePath(QStringLiteral("a")), 1));
        UpdateService service(DioClient::instance());
        Recorder rec;
        rec.attach(service);
        // Exit code 1 makes the last event an install failure; the downloaded installer is kept,
        // and nothing after install is called.
        testenv::run(service.upgrade(release));
        QCOMPARE(rec.calls, QStringList{"install"});
        QCOMPARE(rec.last(), (UpdateProgress{UpdateStage::failed, std::nullopt, QStringLiteral("安装失败")}));
        QVERIFY(QFile::exists(updateDir() + QStringLiteral("/MIREL-Setup-1.0.7.exe")));
        QVERIFY(logged(env, QStringLiteral("INFO"), QStringLiteral("installer exit code: 1")));
        QVERIFY(!service.isUpgrading());
    }

    // A file that cannot be run as a program: the error's own text, and the app stays.
    void installerDoesNotStart() {
        testenv::TestEnv env;
        // A body that this system cannot start as a program; the failure message begins with the
        // start error's own text rather than the install-failed words.
        const UpdateRelease release = updatefx::serve(env, QByteArray("MZ") + QByteArray(4096, '\x5a'));
        UpdateService service(DioClient::instance());
        Recorder rec;
        rec.attach(service);
        testenv::run(service.upgrade(release));
        QCOMPARE(rec.last().stage, UpdateStage::failed);
        QVERIFY(rec.last().message->startsWith(QStringLiteral("cannot start the installer")));
        QVERIFY(logged(env, QStringLiteral("ERROR"), QStringLiteral("silent install error")));
        QVERIFY(!rec.calls.contains(QStringLiteral("exit 0")));
    }

    // Transfers that go wrong leave neither an installer nor its ".part".
    void brokenDownloads_data() {
        QTest::addColumn<int>("kind");  // 0 cut short, 1 not found, 2 nothing listening, 3 short but finished
        QTest::newRow("cut short") << 0;
        QTest::newRow("short body ended in good order") << 3;
        QTest::newRow("404") << 1;
        QTest::newRow("refused") << 2;
    }
    void brokenDownloads() {
        QFETCH(int, kind);
        testenv::TestEnv env;
        // 512 KiB of filler is served as the installer with its correct digest. Each kind then
        // breaks the transfer: cut mid-body, ended early in good order, a url with ".gone"
        // appended that yields a 404, or a loopback port with no listener.
        UpdateRelease release = updatefx::serve(env, QByteArray(512 * 1024, 'x'));
        if (kind == 0) env.server().state<standin::UpdateState>().delivery = standin::UpdateState::Delivery::cut;
        if (kind == 3) env.server().state<standin::UpdateState>().delivery = standin::UpdateState::Delivery::endsEarly;
        if (kind == 1) release.url += QStringLiteral(".gone");
        // An http loopback address passes the address rule, so this failure comes from the
        // connection itself.
        if (kind == 2) release.url = QStringLiteral("http://127.0.0.1:9/MIREL-Setup-1.0.7.exe");
        UpdateService service(DioClient::instance());
        Recorder rec;
        rec.attach(service);
        testenv::run(service.upgrade(release));
        QCOMPARE(rec.last().stage, UpdateStage::failed);
        // The user's words on the face; the error itself goes to the log only.
        QCOMPARE(rec.last().message, std::optional<QString>(QStringLiteral("安装包下载失败")));
        // Each failure comes before verification, no platform hook is called, and the update
        // folder holds no file, not even a .part.
        QVERIFY(!rec.stages().contains(UpdateStage::verifying));
        QVERIFY(rec.calls.isEmpty());
        QVERIFY(QDir(updateDir()).entryList(QDir::Files).isEmpty());
        QVERIFY(logged(env, QStringLiteral("ERROR"), QStringLiteral("download failed")));
    }

    // Without a content length there are no fractions: the start event, then verifying.
    void noContentLength() {
        testenv::TestEnv env;
        QTemporaryDir scratch;
        // The installer exits 3, so the run ends as an install failure.
        const UpdateRelease release =
            updatefx::serve(env, updatefx::installerScript(scratch.filePath(QStringLiteral("a")), 3));
        env.server().state<standin::UpdateState>().delivery = standin::UpdateState::Delivery::unsized;
        UpdateService service(DioClient::instance());
        Recorder rec;
        rec.attach(service);
        testenv::run(service.upgrade(release));
        // Without a length, downloading yields only its start event, so each stage appears exactly
        // once.
        QCOMPARE(rec.stages(), (QList<UpdateStage>{UpdateStage::downloading, UpdateStage::verifying,
                                                   UpdateStage::installing, UpdateStage::failed}));
        QCOMPARE(rec.last().message, std::optional<QString>(QStringLiteral("安装失败")));
    }

    // Addresses the upgrade refuses before any request.
    void refusedAddresses() {
        testenv::TestEnv env;
        UpdateService service(DioClient::instance());
        Recorder rec;
        rec.attach(service);
        // A release with a version and a digest but no url.
        UpdateRelease release;
        release.version = QStringLiteral("1.0.7");
        release.sha256 = updatefx::sha256Hex("x");
        testenv::run(service.upgrade(release));
        // Refused at once with a single failed event whose message is the raw "empty download
        // url", and no downloading stage.
        QCOMPARE(rec.events,
                 (QList<UpdateProgress>{{UpdateStage::failed, std::nullopt, QStringLiteral("empty download url")}}));
        rec.events.clear();
        // A non-loopback http url fails with the download-failed message and an ERROR naming the
        // https rule before any request reaches the server.
        release.url = QStringLiteral("http://downloads.mirel.example/MIREL-Setup-1.0.7.exe");
        testenv::run(service.upgrade(release));
        QCOMPARE(rec.last().message, std::optional<QString>(QStringLiteral("安装包下载失败")));
        QVERIFY(logged(env, QStringLiteral("ERROR"), QStringLiteral("the download address is not https")));
        QVERIFY(env.server().requests().isEmpty());
    }

    // A second upgrade while one runs is refused and leaves the first alone.
    void oneAtATime() {
        testenv::TestEnv env;
        QTemporaryDir scratch;
        const UpdateRelease release =
            updatefx::serve(env, updatefx::installerScript(scratch.filePath(QStringLiteral("a")), 2));
        UpdateService service(DioClient::instance());
        Recorder rec;
        rec.attach(service);
        bool firstDone = false;
        // The service, release and flag are passed as parameters rather than captured. A coroutine
        // lambda's captures live in the temporary lambda object, which is gone once the task
        // resumes, while parameters are copied into the coroutine frame.
        auto first = [](UpdateService &s, UpdateRelease r, bool *done) -> QCoro::Task<> {
            co_await s.upgrade(std::move(r));
            *done = true;
        }(service, release, &firstDone);
        // The first task has already started and is suspended mid-upgrade, so the busy flag is set
        // when the second call is made.
        QVERIFY(service.isUpgrading());
        // The second upgrade returns at once with a WARN and leaves the first running.
        testenv::run(service.upgrade(release));
        QVERIFY(logged(env, QStringLiteral("WARN"), QStringLiteral("upgrade already running, skip")));
        // QTRY_VERIFY runs the event loop until the first upgrade's task finishes.
        QTRY_VERIFY(firstDone);
        QCOMPARE(rec.calls, QStringList{"install"});
        // A single install and a single verifying stage prove that the second call did no work.
        QCOMPARE(rec.stages().count(UpdateStage::verifying), 1);
        QVERIFY(!service.isUpgrading());
    }

    // A relaunch that fails is reported, and the process is not ended.
    void relaunchFails() {
        testenv::TestEnv env;
        QTemporaryDir scratch;
        const UpdateRelease release =
            updatefx::serve(env, updatefx::installerScript(scratch.filePath(QStringLiteral("a")), 0));
        UpdateService service(DioClient::instance());
        Recorder rec;
        // A path with no file behind it, and the Recorder's start is told to fail.
        rec.executable = scratch.filePath(QStringLiteral("missing"));
        rec.startSucceeds = false;
        rec.attach(service);
        testenv::run(service.upgrade(release));
        // After a failed start there is no exit call; the last event is a failure, and an ERROR is
        // logged.
        QCOMPARE(rec.calls, (QStringList{"install", "release", "start " + rec.executable}));
        QCOMPARE(rec.last().stage, UpdateStage::failed);
        QVERIFY(logged(env, QStringLiteral("ERROR"), QStringLiteral("relaunch failed")));
        // The real start of a missing program says so too.
        QString error;
        // InstallerRunner::startDetached itself returns false for a missing program and puts the
        // path in its error text.
        QVERIFY(!InstallerRunner::startDetached(rec.executable, &error));
        QVERIFY(error.contains(rec.executable));
    }

    // No listener: the events are dropped and the upgrade still ends.
    void withoutListener() {
        testenv::TestEnv env;
        QTemporaryDir scratch;
        const UpdateRelease release =
            updatefx::serve(env, updatefx::installerScript(scratch.filePath(QStringLiteral("a")), 1));
        UpdateService service(DioClient::instance());
        Recorder rec;
        rec.attach(service);
        // Clearing the listener after attach leaves the platform hooks in place, so calls are
        // still recorded while no event is.
        service.setProgressListener(nullptr);
        testenv::run(service.upgrade(release));
        QVERIFY(rec.events.isEmpty());
        // The installer exits 1, so install is the only call made.
        QCOMPARE(rec.calls, QStringList{"install"});
    }
};

MIREL_TEST_MAIN(TestUpdateUpgrade)
#include "tst_update_upgrade.moc"
