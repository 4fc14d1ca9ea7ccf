#include "data/network/settings_store.h"
#include "test_env.h"

#include <QFile>
#include <QtTest>

class TestSettingsStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingFileGivesDefaults() {
        testenv::TestEnv env(false);
        QVERIFY(!SettingsStore::getString(QStringLiteral("login_account")));
        QCOMPARE(SettingsStore::getBool(QStringLiteral("auto_login")), false);
        QCOMPARE(SettingsStore::getBool(QStringLiteral("tray_resident"), true), true);
        QCOMPARE(SettingsStore::getInt(QStringLiteral("unread_count_guest")), 0);
        QCOMPARE(SettingsStore::getDouble(QStringLiteral("credit_rate")), 0.0);
        QVERIFY(!QFile::exists(env.supportFile(QStringLiteral("settings.json"))));
        QVERIFY(SettingsStore::setBool(QStringLiteral("privacy_agreed"), true));
        const auto saved = QJsonDocument::fromJson(env.readSupportFile(QStringLiteral("settings.json"))).object();
        QCOMPARE(saved, QJsonObject({{QStringLiteral("privacy_agreed"), true}}));
    }

    void reads_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("trayResident");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("account");
        QTest::newRow("values") << QByteArray(R"({"tray_resident":false,"credit_rate":6.5,"login_account":"demo"})") << false << 6.5 << "demo";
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
        QCOMPARE(SettingsStore::getString(QStringLiteral("login_account")).value_or(QString()), account);
    }

    void writesAreWholeAndAtomic() {
        testenv::TestEnv env(false);
        SettingsStore::setString(QStringLiteral("theme_mode"), QStringLiteral("dark"));
        SettingsStore::setInt(QStringLiteral("unread_count_7"), 3);
        SettingsStore::setDouble(QStringLiteral("credit_rate"), 10.0);
        SettingsStore::remove(QStringLiteral("absent"));
        SettingsStore::remove(QStringLiteral("theme_mode"));
        QVERIFY(!QFile::exists(env.supportFile(QStringLiteral("settings.json.tmp"))));
        SettingsStore::resetForTests();
        QVERIFY(!SettingsStore::getString(QStringLiteral("theme_mode")));
        QCOMPARE(SettingsStore::getInt(QStringLiteral("unread_count_7")), 3);
        QCOMPARE(SettingsStore::getDouble(QStringLiteral("credit_rate")), 10.0);
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
