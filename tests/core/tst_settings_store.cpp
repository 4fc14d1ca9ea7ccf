/*
 * Tests SettingsStore, which keeps typed values under string keys in settings.json in the support
 * folder that each test's TestEnv provides. Getters fall back to a default when the file, the key
 * or a usable value is missing, and each setter or remove writes the whole file again through
 * AtomicFile. A setter returns false when that write does not happen, whether the file could not
 * be read first or an AtomicFile fault was injected; the value still changes in memory.
 * resetForTests drops what is held, so the getters after it show what the file kept.
 */
#include "data/network/settings_store.h"
#include "test_env.h"
#include "test_main.h"
#include "utils/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

class TestSettingsStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With no file, each getter gives its fallback: no string, false, 0 or 0.0, or the default
    // passed in, as with tray_resident and true.
    void missingFileGivesDefaults() {
        testenv::TestEnv env(false);
        QVERIFY(!SettingsStore::getString(QStringLiteral("login_account")));
        QCOMPARE(SettingsStore::getBool(QStringLiteral("auto_login")), false);
        QCOMPARE(SettingsStore::getBool(QStringLiteral("tray_resident"), true), true);
        QCOMPARE(SettingsStore::getInt(QStringLiteral("unread_count_guest")), 0);
        QCOMPARE(SettingsStore::getDouble(QStringLiteral("credit_rate")), 0.0);
        // Reading alone creates no file; only the first setter does.
        QVERIFY(!QFile::exists(env.supportFile(QStringLiteral("settings.json"))));
        QVERIFY(SettingsStore::setBool(QStringLiteral("privacy_agreed"), true));
        const auto saved = QJsonDocument::fromJson(env.readSupportFile(QStringLiteral("settings.json"))).object();
        // The file holds only the key that was set, so the defaults read above are never written
        // out.
        QCOMPARE(saved, QJsonObject({{QStringLiteral("privacy_agreed"), true}}));
    }

    void reads_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("trayResident");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("account");
        // Only valid keys of the right kind count. A rate given as the text "6.5" still reads as
        // 6.5, "abc" reads as 0.0, and a string for a bool or a number for a string falls back. An
        // array or broken JSON gives every default.
        QTest::newRow("values") << QByteArray(R"({"tray_resident":false,"credit_rate":6.5,"login_account":"demo"})")
                                << false << 6.5 << "demo";
        QTest::newRow("rate as text") << QByteArray(R"({"credit_rate":"6.5"})") << true << 6.5 << "";
        QTest::newRow("rate not a number") << QByteArray(R"({"credit_rate":"abc"})") << true << 0.0 << "";
        QTest::newRow("wrong kinds") << QByteArray(R"({"tray_resident":"no","login_account":5})") << true << 0.0 << "";
        QTest::newRow("not an object") << QByteArray(R"([1,2])") << true << 0.0 << "";
        QTest::newRow("not json") << QByteArray("{oops") << true << 0.0 << "";
    }
    void reads() {
        QFETCH(QByteArray, file);
        QFETCH(bool, trayResident);
        QFETCH(double, rate);
        QFETCH(QString, account);
        testenv::TestEnv env(false);
        env.writeSupportFile(QStringLiteral("settings.json"), file);
        QCOMPARE(SettingsStore::getBool(QStringLiteral("tray_resident"), true), trayResident);
        QCOMPARE(SettingsStore::getDouble(QStringLiteral("credit_rate")), rate);
        // value_or(QString()) turns a missing account into an empty string, so rows without
        // login_account compare with "".
        QCOMPARE(SettingsStore::getString(QStringLiteral("login_account")).value_or(QString()), account);
    }

    void writesAreWholeAndAtomic() {
        testenv::TestEnv env(false);
        SettingsStore::setString(QStringLiteral("theme_mode"), QStringLiteral("dark"));
        SettingsStore::setInt(QStringLiteral("unread_count_7"), 3);
        SettingsStore::setDouble(QStringLiteral("credit_rate"), 10.0);
        // Removing a key that was never set is allowed. Removing theme_mode after setting it
        // leaves no such key in the file.
        SettingsStore::remove(QStringLiteral("absent"));
        SettingsStore::remove(QStringLiteral("theme_mode"));
        // No settings.json.tmp is left next to the file once the writes are done.
        QVERIFY(!QFile::exists(env.supportFile(QStringLiteral("settings.json.tmp"))));
        SettingsStore::resetForTests();
        QVERIFY(!SettingsStore::getString(QStringLiteral("theme_mode")));
        QCOMPARE(SettingsStore::getInt(QStringLiteral("unread_count_7")), 3);
        QCOMPARE(SettingsStore::getDouble(QStringLiteral("credit_rate")), 10.0);
    }

    // A settings file that exists but cannot be read (here a link to a folder) is never written
    // over: the change stays in memory, the setter reports the failure, and once the file can be
    // read again its own values come back with the next change.
    void unreadableFileIsNeverOverwritten() {
        testenv::TestEnv env(false);
        QDir(env.supportDir()).mkdir(QStringLiteral("held"));
        // A link to a folder makes settings.json exist yet fail to read, so the store cannot tell
        // what the file holds.
        QVERIFY(QFile::link(env.supportFile(QStringLiteral("held")), env.supportFile(QStringLiteral("settings.json"))));
        QCOMPARE(SettingsStore::getBool(QStringLiteral("tray_resident"), true), true);
        // Both the setter and remove return false, and the link at 265 shows nothing was written
        // in its place.
        QVERIFY(!SettingsStore::setBool(QStringLiteral("privacy_agreed"), true));
        QVERIFY(!SettingsStore::remove(QStringLiteral("credit_rate")));
        QVERIFY(QFileInfo(env.supportFile(QStringLiteral("settings.json"))).isSymLink());
        QVERIFY(SettingsStore::getBool(QStringLiteral("privacy_agreed")));  // in memory
        QVERIFY(!env.logLines().filter(QStringLiteral("read settings.json failed")).isEmpty());
        QVERIFY(!env.logLines().filter(QStringLiteral("write settings.json skipped")).isEmpty());

        QFile::remove(env.supportFile(QStringLiteral("settings.json")));
        env.writeSupportFile(QStringLiteral("settings.json"), R"({"theme_mode":"dark","api_base_url":"https:\/\/h"})");
        // This change succeeds and merges into the file's own values: theme_mode and api_base_url
        // stay beside auto_login.
        QVERIFY(SettingsStore::setBool(QStringLiteral("auto_login"), true));
        const auto saved = QJsonDocument::fromJson(env.readSupportFile(QStringLiteral("settings.json"))).object();
        QCOMPARE(saved.value(QStringLiteral("theme_mode")).toString(), QStringLiteral("dark"));
        QCOMPARE(saved.value(QStringLiteral("api_base_url")).toString(), QStringLiteral("https://h"));
        QCOMPARE(saved.value(QStringLiteral("auto_login")).toBool(), true);
    }

    // A write that fails at any step leaves the previous file whole and readable.
    void failedWriteKeepsThePreviousFile_data() {
        QTest::addColumn<int>("fault");
        // Each row makes AtomicFile fail at one point of its write: writing the temporary file,
        // just before the rename, or at the rename itself.
        QTest::newRow("temporary file not written") << int(AtomicFile::Fault::tempWriteFails);
        QTest::newRow("stopped before the rename") << int(AtomicFile::Fault::stopBeforeReplace);
        QTest::newRow("rename refused") << int(AtomicFile::Fault::replaceRefused);
    }
    void failedWriteKeepsThePreviousFile() {
        QFETCH(int, fault);
        testenv::TestEnv env(false);
        QVERIFY(SettingsStore::setString(QStringLiteral("theme_mode"), QStringLiteral("dark")));
        QVERIFY(SettingsStore::setBool(QStringLiteral("privacy_agreed"), true));
        // The hook returns the same fault for every path. It is cleared at 293 before the reset,
        // so the reads and writes after it run normally.
        AtomicFile::setFaultForTests([fault](const QString &) { return AtomicFile::Fault(fault); });
        QVERIFY(!SettingsStore::setString(QStringLiteral("theme_mode"), QStringLiteral("light")));
        AtomicFile::setFaultForTests({});
        SettingsStore::resetForTests();
        // After the reset, "dark" comes back from the file, so the failed write of "light" did not
        // touch it.
        QCOMPARE(SettingsStore::getString(QStringLiteral("theme_mode")).value_or(QString()), QStringLiteral("dark"));
        QVERIFY(SettingsStore::getBool(QStringLiteral("privacy_agreed")));
        // The next write goes through, over whatever the stopped one left behind.
        QVERIFY(SettingsStore::setString(QStringLiteral("theme_mode"), QStringLiteral("light")));
        // The successful write leaves no settings.json.tmp behind, even after a faulted write that
        // may have left one.
        QVERIFY(!QFile::exists(env.supportFile(QStringLiteral("settings.json.tmp"))));
        SettingsStore::resetForTests();
        QCOMPARE(SettingsStore::getString(QStringLiteral("theme_mode")).value_or(QString()), QStringLiteral("light"));
    }

    // The file is replaced, never rewritten in place: a reader that opened the old file still
    // reads all of it after the write.
    void replacedNotOverwritten() {
        testenv::TestEnv env(false);
        // A 2000-character value makes the old file large enough that an in-place rewrite to "b"
        // would cut what the open reader sees.
        QVERIFY(SettingsStore::setString(QStringLiteral("login_account"), QString(2000, QLatin1Char('a'))));
        QFile reader(env.supportFile(QStringLiteral("settings.json")));
        QVERIFY(reader.open(QIODevice::ReadOnly));
        QVERIFY(SettingsStore::setString(QStringLiteral("login_account"), QStringLiteral("b")));
        const auto old = QJsonDocument::fromJson(reader.readAll()).object();
        // The reader, opened before the second write, still gets all 2000 characters, so the write
        // put a new file in place instead of truncating the one it holds.
        QCOMPARE(old.value(QStringLiteral("login_account")).toString().size(), 2000);
    }
};

MIREL_TEST_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
