/*
 * Stateless helpers for the task page: they parse ISO 8601 date-times into their written fields,
 * format them, decide whether the poll should keep running, and derive sort order, counts and ids
 * from task models. parseTaskTime underlies both formatTaskTime and isTaskDue, so a text it
 * rejects is shown raw and also treated as due.
 */
#include "features/tasks/task_rules.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <limits>

qint64 TaskTime::toMSecsSinceEpoch() const {
    // Without a zone the fields are read as local time; with one they are read as UTC and the
    // offset removed, so 09:30+08:00 gives 01:30 UTC, 8 × 3 600 000 ms earlier.
    if (!offsetSeconds) return QDateTime(date, time).toMSecsSinceEpoch();
    return QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch() - qint64(*offsetSeconds) * 1000;
}

std::optional<TaskTime> parseTaskTime(const QString &text) {
    // Date, then optionally a time (separated by "T" or a blank) with seconds, a fraction and a zone.
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?\z)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    // Absent groups count as 0, so a date alone yields midnight and a time without seconds yields
    // :00.
    const auto num = [&m](int group) { return m.captured(group).isEmpty() ? 0 : m.captured(group).toInt(); };
    TaskTime t;
    t.date = QDate(num(1), num(2), num(3));
    int ms = 0;
    if (const QString fraction = m.captured(7); !fraction.isEmpty())
        ms = (fraction + QStringLiteral("00")).left(3).toInt();
    t.time = QTime(num(4), num(5), num(6), ms);
    // The pattern admits values such as month 13 or hour 25; QDate and QTime reject those here.
    if (!t.date.isValid() || !t.time.isValid()) return std::nullopt;
    if (!m.captured(8).isEmpty()) {
        const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        // A zone without a sign group is Z, offset 0; "+05:30" gives 19800 and "-0800" gives
        // -28800.
        t.offsetSeconds = m.captured(9).isEmpty() ? 0 : sign * (num(10) * 3600 + num(11) * 60);
    }
    return t;
}

QString formatTaskTime(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) return QStringLiteral("-");
    const std::optional<TaskTime> t = parseTaskTime(*text);
    if (!t) return *text;
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // The year is not zero-padded while the other fields are two digits; seconds, fraction and
    // zone are dropped.
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(QString::number(t->date.year()), two(t->date.month()), two(t->date.day()), two(t->time.hour()),
             two(t->time.minute()));
}

bool isTaskDue(const TaskItem &task, qint64 nowMs) {
    if (task.status == TaskStatus::running) return true;
    if (task.status != TaskStatus::pending) return false;
    if (!task.startTime) return true;
    const std::optional<TaskTime> start = parseTaskTime(*task.startTime);
    // A start we cannot read may be any moment: keep watching rather than miss it.
    if (!start) return true;
    // A start in the past gives a negative difference and so counts as due; a start exactly 5000
    // ms ahead does not.
    return start->toMSecsSinceEpoch() - nowMs < kDueWindowMs;
}

bool anyTaskDue(const QList<TaskItem> &tasks, qint64 nowMs) {
    return std::any_of(tasks.begin(), tasks.end(), [nowMs](const TaskItem &t) { return isTaskDue(t, nowMs); });
}

QList<TaskTemplate> sortTemplates(QList<TaskTemplate> templates) {
    // A missing sortOrder sorts as the qint32 maximum, so a template stating that same value ties
    // with those lacking one, and stable_sort keeps their incoming order.
    static constexpr qint64 kLast = std::numeric_limits<qint32>::max();
    std::stable_sort(templates.begin(), templates.end(), [](const TaskTemplate &a, const TaskTemplate &b) {
        return a.sortOrder.value_or(kLast) < b.sortOrder.value_or(kLast);
    });
    return templates;
}

int mainTaskCount(const QList<TaskItem> &tasks) {
    return int(
        std::count_if(tasks.begin(), tasks.end(), [](const TaskItem &t) { return t.chainIndex.value_or(0) == 0; }));
}

QList<TaskItem> markedRunning(QList<TaskItem> tasks, const QString &taskId) {
    for (TaskItem &t : tasks) {
        if (t.taskId == taskId) t.status = TaskStatus::running;
    }
    return tasks;
}

QString deleteIdOf(const TaskItem &task) {
    // A cronTaskId of 42 sends "cron-42".
    return task.cronTaskId ? QStringLiteral("cron-%1").arg(*task.cronTaskId) : task.taskId;
}

bool rerunsThroughTrigger(const TaskItem &task) {
    return task.taskSource == TaskSource::cron && task.cronTaskId.has_value();
}
