// The history and transcript files in a real temporary support directory.
#include "data/local/conversation_cache.h"
#include "data/local/local_cache.h"
#include "test_env.h"
#include "test_main.h"

#include <QDir>
#include <QtTest>

namespace {
HistItem row(const QString &id, const QString &title) {
    HistItem h;
    h.id = id;
    h.threadId = id;
    h.title = title;
    h.time = QStringLiteral("2025-03-01T10:00:00");
    return h;
}
}  // namespace

class TestConversationCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each slot builds its own testenv::TestEnv, so every case starts from an empty support
    // directory and a log that holds only that case's lines.
    void historyRoundTrip() {
        testenv::TestEnv env(false);
        // A user with no history file loads an empty list. The next check shows that, unlike a
        // broken file, this case writes no log line at all.
        QVERIFY(ConversationCache::load(QStringLiteral("10001")).isEmpty());
        QVERIFY2(env.logLines().isEmpty(), "a missing file logs nothing");

        // The first row sets pinned and mode away from their defaults, so the round trip proves
        // that both fields are written and read back.
        HistItem pinned = row(QStringLiteral("t1"), QStringLiteral("贵州茅台基本面"));
        pinned.pinned = true;
        pinned.mode = QStringLiteral("agent");
        const QList<HistItem> items{pinned, row(QStringLiteral("t2"), QStringLiteral("比亚迪技术面"))};
        ConversationCache::save(QStringLiteral("10001"), items);
        // The INFO line names the item count and the user id, here 2 items for user 10001.
        QVERIFY(env.logLines()
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("[INFO] [ConversationCache] saved 2 items for user 10001")));
        // Once save returns, no file with the .tmp suffix is left beside the history file.
        QVERIFY(!QFileInfo::exists(env.supportFile(QStringLiteral("conversations_10001.json.tmp"))));
        const QByteArray file = env.readSupportFile(QStringLiteral("conversations_10001.json"));
        // This pins the layout on disk. The key is thread_id rather than threadId, and status
        // "ok", active false and is_agent_direct false appear although the row never set them.
        // Keys keep this order, and the title is written as raw UTF-8 rather than escaped.
        QVERIFY(file.startsWith(
            QStringLiteral(
                R"([{"id":"t1","thread_id":"t1","title":"贵州茅台基本面","time":"2025-03-01T10:00:00","status":"ok","active":false,"pinned":true,"mode":"agent","is_agent_direct":false},)")
                .toUtf8()));
        // Equality covers the whole list, so order and every field of both rows must survive the
        // round trip.
        QCOMPARE(ConversationCache::load(QStringLiteral("10001")), items);
        QVERIFY(env.logLines().join(QLatin1Char('\n')).contains(QStringLiteral("loaded 2 items for user 10001")));
    }

    // Each row is a file that load must refuse: a top-level object, JSON cut off mid-string, a
    // non-object element, a title that is a number, and zero bytes.
    void badHistoryFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("an object") << QByteArray("{}");
        QTest::newRow("cut short") << QByteArray("[{\"id\":\"t1\",\"title\":\"半");
        QTest::newRow("element of another kind") << QByteArray(R"([{"id":"t1"},"t2"])");
        QTest::newRow("field of another kind") << QByteArray(R"([{"id":"t1","title":5}])");
        QTest::newRow("empty file") << QByteArray();
    }
    void badHistoryFiles() {
        QFETCH(QByteArray, content);
        testenv::TestEnv env(false);
        env.writeSupportFile(QStringLiteral("conversations_u1.json"), content);
        QVERIFY(ConversationCache::load(QStringLiteral("u1")).isEmpty());
        // A bad file gives the same empty list as a missing one, but it logs exactly one ERROR
        // line. Only the log tells the two cases apart.
        QCOMPARE(env.logLines().filter(QStringLiteral("[ERROR] [ConversationCache] load error")).size(), 1);
        // The file is neither deleted nor repaired.
        QCOMPARE(env.readSupportFile(QStringLiteral("conversations_u1.json")), content);
    }

    void transcripts() {
        testenv::TestEnv env(false);
        // loadMessages returns an optional-like value that is unset when no transcript file
        // exists. This is kept apart from a transcript that exists but is empty.
        QVERIFY(!ConversationCache::loadMessages(QStringLiteral("t9")));

        // A file holding "[]" loads as a set value with no messages, and it logs a count of 0.
        env.writeSupportFile(QStringLiteral("messages_t0.json"), "[]");
        const auto empty = ConversationCache::loadMessages(QStringLiteral("t0"));
        QVERIFY(empty && empty->isEmpty());
        QVERIFY(env.logLines().join(QLatin1Char('\n')).contains(QStringLiteral("loaded 0 messages for thread t0")));

        ChatMessage question;
        question.role = QStringLiteral("user");
        question.content = QStringLiteral("分析贵州茅台");
        ChatMessage placeholder;
        placeholder.streaming = true;
        placeholder.hintText = QStringLiteral("任务在后台运行");
        placeholder.isResumePlaceholder = true;
        placeholder.threadId = QStringLiteral("t1");
        ConversationCache::saveMessages(QStringLiteral("t1"), {question, placeholder});
        QVERIFY(env.logLines().join(QLatin1Char('\n')).contains(QStringLiteral("saved 2 messages for thread t1")));
        const auto back = ConversationCache::loadMessages(QStringLiteral("t1"));
        QVERIFY(back);
        QCOMPARE(back->size(), 2);
        QCOMPARE(back->at(0), question);
        // Of the placeholder's flags, only streaming survives a save and load. hintText and
        // isResumePlaceholder come back unset, so a reloaded transcript never holds a resume
        // placeholder.
        QVERIFY(back->at(1).streaming);
        QVERIFY(!back->at(1).hintText);
        QVERIFY(!back->at(1).isResumePlaceholder);

        // One message whose toolSteps has the wrong JSON kind makes the whole transcript fail to
        // load, with one ERROR line, rather than dropping just that message.
        env.writeSupportFile(QStringLiteral("messages_t2.json"), R"([{"role":"user","toolSteps":{}}])");
        QVERIFY(!ConversationCache::loadMessages(QStringLiteral("t2")));
        QCOMPARE(env.logLines().filter(QStringLiteral("[ERROR] [ConversationCache] loadMessages error")).size(), 1);
    }

    // A second save replaces the file rather than merging into it. Saving two rows and then one
    // leaves only row "c".
    void saveReplacesTheWholeFile() {
        testenv::TestEnv env(false);
        ConversationCache::save(QStringLiteral("u1"), {row(QStringLiteral("a"), QStringLiteral("一")),
                                                       row(QStringLiteral("b"), QStringLiteral("二"))});
        ConversationCache::save(QStringLiteral("u1"), {row(QStringLiteral("c"), QStringLiteral("三"))});
        const QList<HistItem> items = ConversationCache::load(QStringLiteral("u1"));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().id, QStringLiteral("c"));
        // Saving an empty list still writes a file, containing exactly "[]", rather than removing
        // it.
        ConversationCache::save(QStringLiteral("u1"), {});
        QCOMPARE(env.readSupportFile(QStringLiteral("conversations_u1.json")), QByteArray("[]"));
    }

    // Each id would reach outside the support folder, name another file, or use a character
    // Windows forbids in file names.
    void idsThatCannotNameAFile_data() {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("threadId");
        QTest::newRow("parent folder") << QStringLiteral("../u") << QStringLiteral("../t");
        QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("a/b");
        QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("a\\b");
        // "a..b" is rejected even though conversations_a..b.json would be a plain sibling file.
        // The files set up below check that such a file is neither read nor overwritten.
        QTest::newRow("dots inside") << QStringLiteral("a..b") << QStringLiteral("a..b");
        // An NTFS alternate stream of a file beside the caches, and the other characters Windows forbids.
        QTest::newRow("colon") << QStringLiteral("u:1") << QStringLiteral("t:1");
        // Each character in this list adds one row, with the character placed inside both ids.
        for (const char *c : {"*", "?", "<", ">", "|", "\""})
            QTest::newRow(qPrintable(QStringLiteral("Windows forbids %1").arg(QLatin1String(c))))
                << QStringLiteral("u%1").arg(QLatin1String(c)) << QStringLiteral("t%1").arg(QLatin1String(c));
        // A parent step through a folder that exists.
        QTest::newRow("through a folder") << QStringLiteral("x/../v") << QStringLiteral("x/../v");
    }
    void idsThatCannotNameAFile() {
        QFETCH(QString, userId);
        QFETCH(QString, threadId);
        testenv::TestEnv env(false);
        // A file the id would reach if it were used as a name.
        env.writeSupportFile(QStringLiteral("conversations_a..b.json"), R"([{"id":"x"}])");
        env.writeSupportFile(QStringLiteral("messages_a..b.json"), "[]");
        // These folders make "x/../v" resolvable. For example, conversations_x/../v.json would
        // land on v.json in the support folder, so the check cannot pass just because the path
        // fails to open.
        QDir(env.supportDir()).mkdir(QStringLiteral("conversations_x"));
        QDir(env.supportDir()).mkdir(QStringLiteral("messages_x"));
        ConversationCache::save(userId, {row(QStringLiteral("a"), QStringLiteral("一"))});
        ConversationCache::saveMessages(threadId, {ChatMessage{}});
        QVERIFY(ConversationCache::load(userId).isEmpty());
        QVERIFY(!ConversationCache::loadMessages(threadId));
        // Only the two seeded files remain, so none of the rejected saves created or overwrote a
        // file.
        QStringList entries = QDir(env.supportDir()).entryList(QDir::Files | QDir::NoDotAndDotDot);
        entries.sort();
        QCOMPARE(entries,
                 (QStringList{QStringLiteral("conversations_a..b.json"), QStringLiteral("messages_a..b.json")}));
        // The folder above the support directory gets no cache file from the "../" ids.
        QVERIFY(QDir(env.supportDir() + QStringLiteral("/.."))
                    .entryList({QStringLiteral("conversations_*"), QStringLiteral("messages_*")})
                    .isEmpty());
        // A rejected id is turned down without any ConversationCache log line, not even an error.
        QVERIFY(env.logLines().filter(QStringLiteral("[ConversationCache]")).isEmpty());
    }

    void userIdMustBeASafeNamePart() {
        testenv::TestEnv env(false);
        // A space or other character outside the allowed set in a user id makes save write
        // nothing.
        ConversationCache::save(QStringLiteral("用户 1"), {row(QStringLiteral("a"), QStringLiteral("一"))});
        QVERIFY(QDir(env.supportDir()).entryList(QDir::Files).isEmpty());
        // Thread ids follow the same rule; a plain id of the agent server passes.
        ConversationCache::saveMessages(QStringLiteral("thread 1"), {ChatMessage{}});
        QVERIFY(QDir(env.supportDir()).entryList(QDir::Files).isEmpty());
        // An id made of hex digits and hyphens is accepted, and the transcript can be loaded back.
        ConversationCache::saveMessages(QStringLiteral("3f2b9c1e-7a6d-4e0b-9d3c-1a2b3c4d5e6f"), {ChatMessage{}});
        QVERIFY(ConversationCache::loadMessages(QStringLiteral("3f2b9c1e-7a6d-4e0b-9d3c-1a2b3c4d5e6f")));
    }

    // clearAll for u1 removes u1's history and every messages_*.json file directly in the folder,
    // including one that is not valid JSON. It keeps another user's history, files with other
    // prefixes, and anything in subfolders. Here six top-level files become two.
    void clearAll() {
        testenv::TestEnv env(false);
        ConversationCache::save(QStringLiteral("u1"), {row(QStringLiteral("a"), QStringLiteral("一"))});
        ConversationCache::save(QStringLiteral("u2"), {row(QStringLiteral("b"), QStringLiteral("二"))});
        ConversationCache::saveMessages(QStringLiteral("t1"), {ChatMessage{}});
        ConversationCache::saveMessages(QStringLiteral("t2"), {ChatMessage{}});
        env.writeSupportFile(QStringLiteral("messages_x.json"), "not a transcript");
        env.writeSupportFile(QStringLiteral("cache_tasks_u1.json"), "{}");
        QVERIFY(QDir(env.supportDir()).mkpath(QStringLiteral("sub")));
        env.writeSupportFile(QStringLiteral("sub/messages_t3.json"), "[]");

        ConversationCache::clearAll(QStringLiteral("u1"));
        QStringList left = QDir(env.supportDir()).entryList(QDir::Files);
        left.sort();
        QCOMPARE(left, (QStringList{QStringLiteral("cache_tasks_u1.json"), QStringLiteral("conversations_u2.json")}));
        QVERIFY(QFileInfo::exists(env.supportFile(QStringLiteral("sub/messages_t3.json"))));
    }

    // clearForUser returns how many files it removed. One history plus two transcripts gives 3.
    void clearForUserStillCounts() {
        testenv::TestEnv env(false);
        ConversationCache::save(QStringLiteral("u1"), {row(QStringLiteral("a"), QStringLiteral("一"))});
        ConversationCache::saveMessages(QStringLiteral("t1"), {ChatMessage{}});
        ConversationCache::saveMessages(QStringLiteral("t2"), {ChatMessage{}});
        QCOMPARE(ConversationCache::clearForUser(QStringLiteral("u1")), 3);
        QVERIFY(ConversationCache::load(QStringLiteral("u1")).isEmpty());
        QVERIFY(!ConversationCache::loadMessages(QStringLiteral("t1")));
    }
};

MIREL_TEST_MAIN(TestConversationCache)
#include "tst_conversation_cache.moc"
