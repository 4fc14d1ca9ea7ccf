#pragma once

#include "data/models/user_info.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Task-centre models, read strictly by kind: a text key must hold a string or null, an integer key
// an integer or null; anything else throws json::KindError and fails the row (and the answer).

enum class TaskStatus { pending, running, success, completed, failed, canceled };
enum class TaskSource { manual, cron };

TaskStatus taskStatusFromString(const QString &text);  // any case; unknown → pending
TaskSource taskSourceFromString(const QString &text);  // any case; unknown → manual
QString taskStatusWire(TaskStatus status);             // "PENDING", ...
QString taskSourceWire(TaskSource source);             // "MANUAL", "CRON"

struct TaskItem {
    QString taskId;
    std::optional<QString> taskCode;
    QString taskName;
    TaskSource taskSource = TaskSource::manual;
    std::optional<qint64> cronTaskId;
    std::optional<QString> cronTaskName;
    TaskStatus status = TaskStatus::pending;
    std::optional<QString> startTime;
    std::optional<QString> endTime;
    std::optional<qint64> costTime;
    std::optional<QString> threadId;
    std::optional<qint64> userId;
    std::optional<qint64> nextTemplateId;
    std::optional<qint64> chainIndex;
    std::optional<qint64> parentTaskId;
    std::optional<QString> target;
    std::optional<QString> prompt;
    std::optional<QString> agentName;
    std::optional<QString> localWorkDir;
    std::optional<QString> cronExpr;
    std::optional<QString> startDate;
    std::optional<QString> createTime;

    // Needs "taskId" or "id".
    static TaskItem fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    QByteArray toJsonBytes() const;  // all 22 keys in their fixed order
    // "cache_tasks_<userId>", "cache_tasks_default" when nobody is signed in.
    static QString cacheKey(const std::optional<UserInfo> &user);
    bool operator==(const TaskItem &) const = default;
};

struct TaskTemplate {
    qint64 id = 0;
    QString templateName;
    QString category;
    QString defaultTaskName;
    QString agentName;
    QString defaultPrompt;
    QString defaultCronType;     // "DAY", "WEEK" or "MONTH"
    QString defaultExecuteTime;  // "HH:mm"
    QString description;
    qint64 status = 0;
    qint64 needTarget = 1;  // 1: the task analyses stocks the user picks
    std::optional<qint64> sortOrder;

    // Needs "id".
    static TaskTemplate fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    QByteArray toJsonBytes() const;
    static QString cacheKey(const std::optional<UserInfo> &user);  // "cache_templates_<userId|default>"
    bool operator==(const TaskTemplate &) const = default;
};

struct TaskListResponse {
    QList<TaskItem> items;
    qint64 total = 0;

    // From the answer's body: "data" when it is an object (the body when "data" is absent), rows
    // from "list", else "items", else "records"; "total" else the number of rows. A page that
    // names neither rows nor a total fails.
    static TaskListResponse fromJson(const QJsonObject &body);
};

struct CreateCronTaskRequest {
    QString taskName;
    QString targetSubject;
    QString userPrompt;
    QString agentName;
    std::optional<QString> localWorkDir;
    QString cronExpr;
    qint64 taskStatus = 1;
    QString startDate;
    QString endDate;
    std::optional<qint64> nextTemplateId;
    qint64 needTarget = 1;
    bool notifyEnabled = false;
    std::optional<QStringList> notifyChannels;

    // The registration body, keys in the server's fixed order; optional keys only with a value.
    QByteArray toJson() const;
};

struct ReportData {
    QString content;  // Markdown

    // Needs the key "content" (null: a report without content).
    static ReportData fromJson(const QJsonObject &o);
};
