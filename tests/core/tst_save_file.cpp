// Saving into a folder the user chose: nothing there is replaced; a taken name gets a number as
// file managers give it.
#include "utils/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

class TestSaveFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        QVERIFY(writeFile(victim, "keep"));
        if (standing == u"file") QVERIFY(writeFile(target, "earlier"));
        if (standing == u"folder") QVERIFY(QDir().mkpath(target));
        if (standing == u"link") QVERIFY(QFile::link(victim, target));
        if (standing == u"broken link") QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), target));
        QString error;
        QCOMPARE(SaveFile::writeNew(target, "first", &error),
                 std::optional<QString>(dir.filePath(QStringLiteral("报告 (1).pdf"))));
        QCOMPARE(SaveFile::writeNew(target, "second", &error),
                 std::optional<QString>(dir.filePath(QStringLiteral("报告 (2).pdf"))));
        QCOMPARE(readAll(dir.filePath(QStringLiteral("报告 (1).pdf"))), QByteArray("first"));
        QCOMPARE(readAll(dir.filePath(QStringLiteral("报告 (2).pdf"))), QByteArray("second"));
        QCOMPARE(readAll(victim), QByteArray("keep"));
        if (standing == u"file") QCOMPARE(readAll(target), QByteArray("earlier"));
        if (standing == u"folder") QVERIFY(QFileInfo(target).isDir());
        if (standing.endsWith(u"link")) QVERIFY(QFileInfo(target).isSymLink());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(u".mirel-save"),
                 QStringList());
    }

    // A free name is taken as it is; a folder that is not there fails with a reason and leaves nothing.
    void freeNameAndFailure() {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("a.md"));
        QCOMPARE(SaveFile::writeNew(target, "text"), std::optional<QString>(target));
        QCOMPARE(readAll(target), QByteArray("text"));
        QString error;
        QCOMPARE(SaveFile::writeNew(dir.filePath(QStringLiteral("missing/a.md")), "text", &error),
                 std::optional<QString>());
        QVERIFY(!error.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("a.md")});
    }
};

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_save_file.moc"
