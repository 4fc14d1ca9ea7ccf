/*
 * Tests the Logger's line format, its error file logs/app_<date>.log, midnight rollover and
 * logging from several threads. Clock::setNowForTests fixes the timestamps and TestEnv captures
 * console lines. readLog reads the day's file from the working directory and returns an empty
 * string when the file is absent. ERROR entries and the diagnostic lines from f are appended to
 * the file named by the local date of each entry.
 */
#include "test_env.h"
#include "test_main.h"
#include "utils/clock.h"
#include "utils/logger.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>
#include <thread>
#include <vector>

namespace {
QString readLog(const QString &date) {
    QFile f(QStringLiteral("logs/app_%1.log").arg(date));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
// Epoch milliseconds for a local wall-clock time, matching the local dates the logger puts in its
// lines and file names.
qint64 localMs(int y, int mo, int d, int h, int mi, int s, int ms) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)).toMSecsSinceEpoch();
}
}  // namespace

class TestLogger : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineFormat() {
        testenv::TestEnv env(false);
        Clock::setNowForTests([] { return localMs(2026, 3, 7, 9, 5, 3, 42); });
        Logger::i(QStringLiteral("Splash"), QStringLiteral("hello"));
        Logger::w(QStringLiteral("LocalCache"), QStringLiteral("careful"));
        QCOMPARE(env.logLines().value(0), QStringLiteral("2026-03-07 09:05:03.042 [INFO] [Splash] hello"));
        QCOMPARE(env.logLines().value(1), QStringLiteral("2026-03-07 09:05:03.042 [WARN] [LocalCache] careful"));
        // dateStr is the compact yyyyMMdd form of the clock's local date, the part used in the log
        // file name.
        QCOMPARE(Logger::dateStr(), QStringLiteral("20260307"));
        // INFO and WARN never touch the disk.
        QVERIFY(!QFile::exists(QStringLiteral("logs")));
    }

    void errorEntry() {
        testenv::TestEnv env(false);
        Clock::setNowForTests([] { return localMs(2026, 1, 2, 3, 4, 5, 6); });
        Logger::e(QStringLiteral("Tag"), QStringLiteral("only message"));
        QStringList frames;
        for (int i = 0; i < 20; ++i) frames << QStringLiteral("#%1 frame").arg(i);
        Logger::e(QStringLiteral("Tag"), QStringLiteral("with trace"), QStringLiteral("boom"),
                  frames.join(QLatin1Char('\n')));
        const QString text = readLog(QStringLiteral("20260102"));
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("2026-01-02 03:04:05.006 [ERROR] [Tag] only message"));
        QCOMPARE(lines.value(1), QStringLiteral("2026-01-02 03:04:05.006 [ERROR] [Tag] with trace"));
        QCOMPARE(lines.value(2), QStringLiteral("  Exception: boom"));
        QCOMPARE(lines.value(3), QStringLiteral("  StackTrace:"));
        // Of the 20 frames only the first 8 are written, each indented by four spaces. The file
        // then holds two headers, the exception line, the trace line and 8 frames: 12 lines in
        // all.
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^    #"))).size(), 8);
        QCOMPARE(lines.last(), QStringLiteral("    #7 frame"));
        QCOMPARE(lines.size(), 12);
        // The console gets the same text, trimmed.
        QVERIFY(env.logLines().last().endsWith(QStringLiteral("    #7 frame")));
    }

    void rollsOverAtMidnight() {
        testenv::TestEnv env(false);
        qint64 now = localMs(2026, 5, 31, 23, 59, 59, 999);
        Clock::setNowForTests([&now] { return now; });
        Logger::e(QStringLiteral("T"), QStringLiteral("before"));
        // Two milliseconds move 23:59:59.999 to 00:00:00.001 on the next day, so the second entry
        // must land in the new date's file.
        now += 2;
        Logger::e(QStringLiteral("T"), QStringLiteral("after"));
        Logger::f(QStringLiteral("diag"));
        QVERIFY(readLog(QStringLiteral("20260531")).contains(QStringLiteral("before")));
        QVERIFY(!readLog(QStringLiteral("20260531")).contains(QStringLiteral("after")));
        const QString june = readLog(QStringLiteral("20260601"));
        QVERIFY(june.contains(QStringLiteral("[ERROR] [T] after")));
        // f writes under a fixed DIAG level and ChatPage tag, into the same dated file as the
        // errors.
        QVERIFY(june.contains(QStringLiteral("[DIAG] [ChatPage] diag")));
    }

    void unwritableFolderStillPrints() {
        testenv::TestEnv env(false);
        // A file where the folder should be: the folder cannot be created.
        QFile blocker(QStringLiteral("logs"));
        // With file output impossible, each message must still reach the console exactly once.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Clock::setNowForTests([] { return localMs(2027, 1, 1, 0, 0, 0, 0); });
        Logger::e(QStringLiteral("T"), QStringLiteral("still printed"));
        Logger::f(QStringLiteral("diag printed"));
        QVERIFY(env.logLines().filter(QStringLiteral("still printed")).size() == 1);
        QVERIFY(env.logLines().filter(QStringLiteral("diag printed")).size() == 1);
    }

    // Qt reports from its own threads too: lines logged at once from several threads all reach
    // the file and the console whole.
    void threadsLogSafely() {
        testenv::TestEnv env(false);
        // Console printing is off during the burst and restored before the checks. The warnings
        // are still counted from the captured lines at the end.
        Logger::setConsoleEnabled(false);
        constexpr int kThreads = 4, kEach = 300;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t] {
                for (int k = 0; k < kEach; ++k) {
                    Logger::e(QStringLiteral("Net"), QStringLiteral("thread %1 entry %2").arg(t).arg(k),
                              QStringLiteral("boom"));
                    Logger::w(QStringLiteral("Net"), QStringLiteral("thread %1 warn %2").arg(t).arg(k));
                }
            });
        }
        for (int k = 0; k < kEach; ++k) Logger::e(QStringLiteral("Main"), QStringLiteral("main entry %1").arg(k));
        for (std::thread &t : threads) t.join();
        Logger::setConsoleEnabled(true);
        const QStringList lines = readLog(Logger::dateStr()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QRegularExpression entry(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[ERROR\\] \\[(Net|Main)\\] (thread "
                           "\\d entry|main entry) \\d+$"));
        // Every header must match the whole pattern, so two entries interleaved inside one line
        // would fail to match. The expected count is 1,200 thread errors plus 300 main ones.
        QCOMPARE(lines.filter(entry).size(), kThreads * kEach + kEach);
        QCOMPARE(lines.filter(QStringLiteral("  Exception: boom")).size(), kThreads * kEach);
        // The file holds nothing else: 1,200 headers with one exception line each, plus 300 main
        // headers, gives 2,700 lines, and no warning reaches it.
        QCOMPARE(lines.size(), 2 * kThreads * kEach + kEach);
        QCOMPARE(env.logLines().filter(QStringLiteral("[WARN] [Net]")).size(), kThreads * kEach);
    }
};

MIREL_TEST_MAIN(TestLogger)
#include "tst_logger.moc"
