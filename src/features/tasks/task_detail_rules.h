#pragma once

// What the task detail drawer shows, without widgets: the server's detail merged with the row the
// user opened, and the formatters of its values (dates, cron schedules, push channels).

#include "data/models/task_models.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

// "2024-05-01" from a date or date-time text ("T" or a blank, fraction and zone allowed), the date as
// the text states it; "-" for an empty text; a text that is no date is shown as it came.
QString formatDetailDate(const QString &text);

// A cron expression of six or more fields (seconds first) as "每天 09:30", "每周一 09:30" or
// "每月15号 08:00" ("每月最后一天 08:00" for the day "L"); "-" when empty; fewer than six fields are shown as stored.
QString formatCronExpr(const QString &expr);

// The push label of a task: "关闭" when notifications are off (0 or false), else the channel names
// mapped to their Chinese labels and joined by "、"; "-" when there are none. `channels` may be a
// list (of names or objects), a JSON text of such a list, or a comma-separated text.
QString notifyChannelsLabel(const QJsonValue &enabled, const QJsonValue &channels);

struct TaskDetailRow {
    QString label;
    QString value;
    bool operator==(const TaskDetailRow &) const = default;
};

struct TaskDetailContent {
    QString title;  // shown beside the row's status badge
    TaskStatus status = TaskStatus::pending;
    QList<TaskDetailRow> rows;  // below the title line, in order
};

// The drawer's body: detail values where the server gave them (present and not null), else the
// row's. The schedule and validity rows are left out for a task without a schedule and for one
// whose schedule mentions the year 2099 (a run parked far in the future). Start and end times always
// come from the row, the push settings only from the detail.
TaskDetailContent taskDetailContent(const TaskItem &row, const QJsonObject &detail);
