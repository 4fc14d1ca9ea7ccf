#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace standin {

// The task centre: templates, the task rows the list shows (cron main tasks, their chain links,
// manual tasks), the cron tasks behind them, reports, and the stock and agent choices of the form.
// Built from the seed "tasks"; tests may change any of it through server.state<TaskState>().
struct TaskState {
    QJsonArray templates;
    QJsonArray rows;                      // newest first
    QMap<qint64, QJsonObject> cronTasks;  // cron-task id → its definition
    QHash<QString, QString> reports;      // task id → Markdown
    // task id → what the detail route adds to (or overrides in) the row: push settings, dates,
    // display names. A null value there removes the key.
    QHash<QString, QJsonObject> details;
    QJsonArray stocks;
    QJsonArray models;
    qint64 nextCronId = 200;
    int runCounter = 0;
    // A rerun or triggered task finishes after this many list requests, so a demo's poll sees it end.
    int listsToFinish = 3;
    QHash<QString, int> finishing;  // task id → list requests left

    TaskState();
    int indexOfTask(const QString &taskId) const;
    int indexOfCron(qint64 cronTaskId) const;  // the row of that cron task
};

// The demo rows exactly as the list route sends them (newest first), and the demo templates.
const QJsonArray &demoTaskRows();
const QJsonArray &demoTaskTemplates();
// The demo reports (task id → Markdown).
const QHash<QString, QString> &demoTaskReports();

}  // namespace standin
