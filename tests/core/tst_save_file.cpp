// Whole-file writes of exported files: what stands at the target before, a link planted there
// between the write's steps, and saves into a folder the user chose, where a taken name gets a number
// as file managers give it.
#include "test_main.h"
#include "utils/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>
#include <utility>

namespace {

QByteArray contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool put(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace

class TestSaveFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What stands at the target: nothing, a file, a link to a file elsewhere, a dangling link, a folder.
    void targets_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("written");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("a file") << "file" << true;
        QTest::newRow("a link to a file elsewhere") << "link" << true;
        QTest::newRow("a dangling link") << "dangling" << true;
        QTest::newRow("a folder") << "folder" << false;
    }
    void targets() {
        QFETCH(QString, before);
        QFETCH(bool, written);
        QTemporaryDir dir, elsewhere;
        const QString target = dir.filePath(QStringLiteral("report.md"));
        const QString victim = elsewhere.filePath(QStringLiteral("victim"));
        QVERIFY(put(victim, "victim"));
        if (before == QLatin1String("file")) QVERIFY(put(target, "old"));
        if (before == QLatin1String("link")) QVERIFY(QFile::link(victim, target));
        if (before == QLatin1String("dangling"))
            QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("none")), target));
        if (before == QLatin1String("folder")) QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("report.md")));
        QString error;
        QCOMPARE(SaveFile::writeReplacing(target, "new", &error), written);
        QCOMPARE(error.isEmpty(), written);
        const QFileInfo info(target);
        if (written) {
            QVERIFY(info.isFile() && !info.isSymLink());
            QCOMPARE(contents(target), QByteArray("new"));
            // The mode any new file of the user's gets (the umask's), as a file manager's copy.
            const QString reference = elsewhere.filePath(QStringLiteral("reference"));
            QVERIFY(put(reference, "r"));
            QCOMPARE(info.permissions(), QFileInfo(reference).permissions());
        } else {
            QVERIFY(info.isDir());
        }
        QCOMPARE(contents(victim), QByteArray("victim"));
        QVERIFY(!QFile::exists(elsewhere.filePath(QStringLiteral("none"))));
        // Only the target is left in its folder: no temporary file stays behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("report.md")});
    }

    // A link to a file elsewhere is planted at the target at each moment between the write's
    // steps (another writer racing this one, met every time): the write replaces the link and
    // lands at the target, never in the link's file, and creates nothing elsewhere.
    void linkPlantedDuringTheWrites_data() {
        QTest::addColumn<int>("step");  // SaveFile::Step
        QTest::addColumn<bool>("dangling");
        for (const auto &[step, name] : {std::pair{SaveFile::Step::looked, "before the temporary file"},
                                         std::pair{SaveFile::Step::written, "before the rename"}}) {
            QTest::addRow("%s, link to a file", name) << int(step) << false;
            QTest::addRow("%s, dangling link", name) << int(step) << true;
        }
    }
    void linkPlantedDuringTheWrites() {
        QFETCH(int, step);
        QFETCH(bool, dangling);
        QTemporaryDir dir, elsewhere;
        const QString target = dir.filePath(QStringLiteral("report.md"));
        const QString victim = elsewhere.filePath(dangling ? QStringLiteral("none") : QStringLiteral("victim"));
        if (!dangling) QVERIFY(put(victim, "victim"));
        QVERIFY(put(target, "old"));
        const QByteArray targetName = QFile::encodeName(target), victimName = QFile::encodeName(victim);
        int planted = 0;
        SaveFile::betweenSteps = [&](SaveFile::Step now) {
            if (int(now) != step) return;
            ::unlink(targetName.constData());
            if (::symlink(victimName.constData(), targetName.constData()) == 0) ++planted;
        };
        const bool written = SaveFile::writeReplacing(target, "new");
        SaveFile::betweenSteps = nullptr;
        QCOMPARE(planted, 1);
        QVERIFY(written);
        const QFileInfo info(target);
        QVERIFY(info.isFile() && !info.isSymLink());
        QCOMPARE(contents(target), QByteArray("new"));
        if (dangling) {
            QVERIFY(!QFile::exists(victim));
        } else {
            QCOMPARE(contents(victim), QByteArray("victim"));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("report.md")});
    }

    void numberedName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("numbered");
        QTest::newRow("before the extension") << "报告_20250501.pdf" << 1 << "报告_20250501 (1).pdf";
        QTest::newRow("only the last extension") << "v1.2 notes.md" << 3 << "v1.2 notes (3).md";
        QTest::newRow("no extension") << "README" << 2 << "README (2)";
        QTest::newRow("a leading dot starts the name") << ".env" << 1 << ".env (1)";
        QTest::newRow("two digits") << "a.pdf" << 12 << "a (12).pdf";
    }
    void numberedName() {
        QFETCH(QString, name);
        QFETCH(int, number);
        QFETCH(QString, numbered);
        QCOMPARE(SaveFile::numberedName(name, number), numbered);
    }

    void takenNames_data() {
        QTest::addColumn<QString>("standing");  // what stands at the name
        QTest::newRow("a file") << "file";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a link to a file") << "link";
        QTest::newRow("a broken link") << "broken link";
    }
    // Whatever stands at the name stays as it was (a link is not followed); the bytes go under the
    // first free numbered name, and a second save under the next; no temporary file is left.
    void takenNames() {
        QFETCH(QString, standing);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("报告.pdf"));
        const QString victim = dir.filePath(QStringLiteral("victim.txt"));
        QVERIFY(put(victim, "keep"));
        if (standing == u"file") QVERIFY(put(target, "earlier"));
        if (standing == u"folder") QVERIFY(QDir().mkpath(target));
        if (standing == u"link") QVERIFY(QFile::link(victim, target));
        if (standing == u"broken link") QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), target));
        QString error;
        QCOMPARE(SaveFile::writeNew(target, "first", &error),
                 std::optional<QString>(dir.filePath(QStringLiteral("报告 (1).pdf"))));
        QCOMPARE(SaveFile::writeNew(target, "second", &error),
                 std::optional<QString>(dir.filePath(QStringLiteral("报告 (2).pdf"))));
        QCOMPARE(contents(dir.filePath(QStringLiteral("报告 (1).pdf"))), QByteArray("first"));
        QCOMPARE(contents(dir.filePath(QStringLiteral("报告 (2).pdf"))), QByteArray("second"));
        QCOMPARE(contents(victim), QByteArray("keep"));
        if (standing == u"file") QCOMPARE(contents(target), QByteArray("earlier"));
        if (standing == u"folder") QVERIFY(QFileInfo(target).isDir());
        if (standing.endsWith(u"link")) QVERIFY(QFileInfo(target).isSymLink());
        // No temporary file is left (".<name>.<random>.tmp").
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden | QDir::System),
                 QStringList());
    }

    // A free name is taken as it is; a folder that is not there fails with a reason and leaves nothing.
    void freeNameAndFailure() {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("a.md"));
        QCOMPARE(SaveFile::writeNew(target, "text"), std::optional<QString>(target));
        QCOMPARE(contents(target), QByteArray("text"));
        QString error;
        QCOMPARE(SaveFile::writeNew(dir.filePath(QStringLiteral("missing/a.md")), "text", &error),
                 std::optional<QString>());
        QVERIFY(!error.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("a.md")});
    }
};

MIREL_TEST_MAIN(TestSaveFile)
#include "tst_save_file.moc"
