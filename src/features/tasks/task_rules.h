#pragma once

// The task page's rules without state: reading and showing task times, when a task is due for the
// poll, the order of templates, the count of main tasks, and the ids a row action sends.

#include "data/models/task_models.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

// An ISO 8601 date-time as its text states it: the fields as written, and the zone when it names one.
struct TaskTime {
    QDate date;
    QTime time;
    std::optional<int> offsetSeconds;  // "Z" is 0; none: local time

    qint64 toMSecsSinceEpoch() const;
};

// "2025-03-05 09:30:00", "2025-03-05T09:30:00.123Z", "20250305T0930+08:00", "2025-03-05"; none when
// the text is no such date-time.
std::optional<TaskTime> parseTaskTime(const QString &text);

// <year>-MM-dd HH:mm as the text states it (no conversion to local time); "-" for none or an empty
// text; a text that is no date-time is shown as it came.
QString formatTaskTime(const std::optional<QString> &text);

// The poll's test: a running task; a pending one without a start time, or whose start lies less
// than 5 s after now (or in the past), or whose start time cannot be read.
bool isTaskDue(const TaskItem &task, qint64 nowMs);
bool anyTaskDue(const QList<TaskItem> &tasks, qint64 nowMs);
inline constexpr qint64 kDueWindowMs = 5000;

// By sortOrder ascending, a template without one last; equal values keep the server's order.
QList<TaskTemplate> sortTemplates(QList<TaskTemplate> templates);

// The loaded tasks whose chainIndex is none or 0.
int mainTaskCount(const QList<TaskItem> &tasks);

// The rows with every row of `taskId` marked running, all else unchanged.
QList<TaskItem> markedRunning(QList<TaskItem> tasks, const QString &taskId);

// What a delete sends: "cron-<cronTaskId>" for a task of a cron task, else its taskId.
QString deleteIdOf(const TaskItem &task);
// A rerun of a cron task with its id goes through the trigger.
bool rerunsThroughTrigger(const TaskItem &task);
