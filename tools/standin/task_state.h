#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace standin {

// The task centre: templates, the task rows the list shows (cron roots, chain links, manual
// tasks), the cron tasks behind them, reports, and the stock and agent choices of the form.
struct TaskState {
    QJsonArray templates;
    QJsonArray rows;                    // newest first
    QMap<qint64, QJsonObject> cronTasks;  // cron-task id → its definition
    QHash<QString, QString> reports;    // task id → Markdown
    QJsonArray stocks;
    QJsonArray models;
    qint64 nextCronId = 200;
    int runCounter = 0;

    TaskState();
    int indexOfTask(const QString &taskId) const;
    int indexOfCron(qint64 cronTaskId) const;  // the row of that cron task
};

}  // namespace standin
