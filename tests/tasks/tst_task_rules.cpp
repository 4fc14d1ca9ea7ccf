// Task times as shown, the poll's due rule, the template order and the ids of the row actions.
#include "design/tokens/app_colors.h"
#include "features/tasks/task_row_style.h"
#include "features/tasks/task_rules.h"
#include "task_fakes.h"
#include "test_main.h"

#include <QDateTime>
#include <QSet>
#include <QtTest>

namespace {
// Checks the task rules with fixed inputs and no UI: how stored times are shown, when a task
// counts as due for the poll, the order of templates, the count of main tasks, the label, colour
// and icon tables for statuses and sources, and the ids and paths the row actions use. Each
// data-driven slot pairs a _data table with a test that fetches one row at a time. kNow pins the
// clock, so the due rows never depend on the real time. Row builds TaskItem values through chained
// setters.
const qint64 kNow = QDateTime(QDate(2025, 3, 5), QTime(9, 30, 0)).toMSecsSinceEpoch();  // local time, whole second

// Local text carries no zone, so it reads back as the same instant; utcText writes that same
// instant with a Z and milliseconds, so the due rows try both forms of one moment.
QString localText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
QString utcText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}
}  // namespace

class TestTaskRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatTime_data() {
        QTest::addColumn<QString>("text");  // "<none>": no value
        QTest::addColumn<QString>("shown");
        // "none" passes std::nullopt and "empty" passes an empty string; both must show "-".
        QTest::newRow("none") << "<none>"
                              << "-";
        QTest::newRow("empty") << ""
                               << "-";
        QTest::newRow("seconds dropped") << "2025-03-05 09:30:45"
                                         << "2025-03-05 09:30";
        QTest::newRow("T and a fraction") << "2025-03-05T09:07:02.123"
                                          << "2025-03-05 09:07";
        // Times with a Z or an offset keep the wall-clock hour they state and are not turned into
        // local time: 01:05+08:00 shows 01:05.
        QTest::newRow("Z: the hour it states") << "2025-03-05T23:59:00Z"
                                               << "2025-03-05 23:59";
        QTest::newRow("offset: the hour it states") << "2025-03-05T01:05:00+08:00"
                                                    << "2025-03-05 01:05";
        QTest::newRow("basic format") << "20250305T093000"
                                      << "2025-03-05 09:30";
        QTest::newRow("date only") << "2025-03-05"
                                   << "2025-03-05 00:00";
        // Text that is not a full date-time with two-digit fields comes back unchanged; even the
        // impossible 2025-02-30 keeps its seconds.
        QTest::newRow("no date-time: as it came") << "明天上午"
                                                  << "明天上午";
        QTest::newRow("single-digit month: as it came") << "2025-3-5 9:00"
                                                        << "2025-3-5 9:00";
        QTest::newRow("impossible day: as it came") << "2025-02-30 10:00:00"
                                                    << "2025-02-30 10:00:00";
    }
    void formatTime() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const std::optional<QString> value =
            text == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(text);
        QCOMPARE(formatTaskTime(value), shown);
    }

    void due_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("start");  // "<none>": no start time
        QTest::addColumn<bool>("due");
        const int pending = int(TaskStatus::pending);
        // A running task is due whatever its start; a pending one is due without a start, with an
        // unreadable start, or with a start in the past.
        QTest::newRow("running") << int(TaskStatus::running) << "<none>" << true;
        QTest::newRow("pending without a start") << pending << "<none>" << true;
        // The window is strict: 4000 ms ahead is due, while exactly 5000 ms and 6000 ms ahead are
        // not.
        QTest::newRow("pending 4 s ahead") << pending << localText(kNow + 4000) << true;
        QTest::newRow("pending 6 s ahead") << pending << localText(kNow + 6000) << false;
        QTest::newRow("pending exactly 5 s ahead") << pending << localText(kNow + 5000) << false;
        QTest::newRow("pending in the past") << pending << localText(kNow - 3600'000) << true;
        // These rows name the same instants as the local rows above, so the rule compares
        // instants, not text.
        QTest::newRow("pending 4 s ahead, in UTC") << pending << utcText(kNow + 4000) << true;
        QTest::newRow("pending 6 s ahead, in UTC") << pending << utcText(kNow + 6000) << false;
        QTest::newRow("pending with an unreadable start") << pending << "下周一" << true;
        QTest::newRow("success") << int(TaskStatus::success) << "<none>" << false;
        QTest::newRow("completed") << int(TaskStatus::completed) << localText(kNow) << false;
        QTest::newRow("failed") << int(TaskStatus::failed) << "<none>" << false;
        QTest::newRow("canceled") << int(TaskStatus::canceled) << "<none>" << false;
    }
    void due() {
        QFETCH(int, status);
        QFETCH(QString, start);
        QFETCH(bool, due);
        Row row(QStringLiteral("t"));
        row.status(TaskStatus(status));
        if (start != QLatin1String("<none>")) row.start(start);
        QCOMPARE(isTaskDue(row, kNow), due);
        // Row("done") keeps the default success status, which is not due, so anyTaskDue must give
        // the same answer as the row under test.
        QCOMPARE(anyTaskDue({Row("done"), row}, kNow), due);
    }

    void templateOrder() {
        const auto templ = [](qint64 id, std::optional<qint64> order) {
            TaskTemplate t;
            t.id = id;
            t.sortOrder = order;
            return t;
        };
        // Orders 1, 3, 3 come first in ascending order, and the tie keeps input order (1 before
        // 4); templates without an order follow in input order (2, 5), giving 3, 1, 4, 2, 5.
        const QList<TaskTemplate> sorted =
            sortTemplates({templ(1, 3), templ(2, std::nullopt), templ(3, 1), templ(4, 3), templ(5, std::nullopt)});
        QList<qint64> ids;
        for (const TaskTemplate &t : sorted) ids << t.id;
        QCOMPARE(ids, (QList<qint64>{3, 1, 4, 2, 5}));
        // A sort order at the top of the 32-bit range still comes before none.
        QCOMPARE(sortTemplates({templ(1, std::nullopt), templ(2, 2147483646)}).first().id, 2);
    }

    void counts() {
        // Only two of these four rows count as main tasks; an empty list counts zero.
        QCOMPARE(mainTaskCount({Row("a"), Row("b").chain(0), Row("c").chain(1), Row("d").chain(2)}), 2);
        QCOMPARE(mainTaskCount({}), 0);
    }

    void statusTable_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("color");  // invalid: the tertiary text colour
        QTest::newRow("pending") << int(TaskStatus::pending) << "待执行" << QColor();
        QTest::newRow("running") << int(TaskStatus::running) << "运行中" << QColor(0x2563EB);
        QTest::newRow("success") << int(TaskStatus::success) << "已完成" << QColor(0x22C55E);
        QTest::newRow("completed") << int(TaskStatus::completed) << "已完成" << QColor(0x22C55E);
        QTest::newRow("failed") << int(TaskStatus::failed) << "失败" << QColor(0xEF4444);
        QTest::newRow("canceled") << int(TaskStatus::canceled) << "已取消" << QColor();
    }
    void statusTable() {
        QFETCH(int, status);
        QFETCH(QString, label);
        QFETCH(QColor, color);
        // Fixed colours are the same in light and dark; only the tertiary fallback changes with
        // brightness.
        for (Brightness b : {Brightness::light, Brightness::dark}) {
            const StatusConfig c = statusConfig(TaskStatus(status), b);
            QCOMPARE(c.label, label);
            QCOMPARE(c.color, color.isValid() ? color : AppColors::textTertiary(b));
            // The background is the status colour at alpha 26 of 255.
            QColor soft = c.color;
            soft.setAlpha(26);  // 10 %
            QCOMPARE(c.background, soft);
        }
    }
    void statusIcons() {
        const auto icon = [](TaskStatus s) { return statusConfig(s, Brightness::light).icon; };
        // Failed and canceled share an icon, as do success and completed; the four left must all
        // differ.
        QCOMPARE(icon(TaskStatus::failed), icon(TaskStatus::canceled));
        QCOMPARE(icon(TaskStatus::success), icon(TaskStatus::completed));
        const QList<char16_t> own{icon(TaskStatus::pending), icon(TaskStatus::running), icon(TaskStatus::success),
                                  icon(TaskStatus::failed)};
        QCOMPARE(QSet<char16_t>(own.begin(), own.end()).size(), 4);

        const SourceConfig cron = sourceConfig(TaskSource::cron, Brightness::dark);
        QCOMPARE(cron.label, QStringLiteral("定时任务"));
        // The cron source keeps a fixed colour even in dark; manual takes the theme's secondary
        // text colour.
        QCOMPARE(cron.color, QColor(0xF59E0B));
        const SourceConfig manual = sourceConfig(TaskSource::manual, Brightness::light);
        QCOMPARE(manual.label, QStringLiteral("手动任务"));
        QCOMPARE(manual.color, AppColors::textSecondary(Brightness::light));
    }

    void actionIds() {
        // The delete id is the row's own id, whether or not the row has a cron id.
        QCOMPARE(deleteIdOf(Row("cron-5").cron(5)), QStringLiteral("cron-5"));
        QCOMPARE(deleteIdOf(Row("7001")), QStringLiteral("7001"));
        // A rerun goes through the trigger only when the row has a cron id and its source is cron;
        // either one alone is not enough.
        QVERIFY(rerunsThroughTrigger(Row("a").cron(5)));
        QVERIFY(!rerunsThroughTrigger(Row("a").cron(5).source(TaskSource::manual)));
        QVERIFY(!rerunsThroughTrigger(Row("a").source(TaskSource::cron)));

        // markedRunning sets only the row with the given id to running; every other field and the
        // other row stay as they were, so y keeps its default success.
        const TaskItem before = Row("x").cron(9).start("2025-03-05 10:00:00").end("2025-03-05 10:05:00").code("TK-X");
        const QList<TaskItem> marked = markedRunning({before, Row("y")}, QStringLiteral("x"));
        TaskItem expected = before;
        expected.status = TaskStatus::running;
        QCOMPARE(marked.at(0), expected);  // every other field unchanged
        QCOMPARE(marked.at(1).status, TaskStatus::success);
    }
};

MIREL_TEST_MAIN(TestTaskRules)
#include "tst_task_rules.moc"
