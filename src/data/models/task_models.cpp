/*
 * Converts task-centre rows, templates, list pages, cron-task requests and reports between server
 * JSON and these structs. Reading goes through the strict json helpers, so a key of the wrong kind
 * fails the row. Writing goes through json::ObjectWriter, whose call order is the key order.
 * toJson re-parses those bytes into a QJsonObject. Status and source travel as upper-case text and
 * are matched in any case on the way in.
 */
#include "data/models/task_models.h"

#include "data/models/json_reader.h"
#include "data/models/json_writer.h"

namespace {

// Indexed by TaskStatus's value in both directions, so its order must match the enum's (pending,
// running, success, completed, failed, canceled); reordering either side swaps statuses.
const char *const kStatusWire[] = {"PENDING", "RUNNING", "SUCCESS", "COMPLETED", "FAILED", "CANCELED"};

QString taskModelsStr(const QJsonObject &o, const char *key) {
    return json::strictString(o, QLatin1String(key));
}
std::optional<QString> optStr(const QJsonObject &o, const char *key) {
    return json::strictOptionalString(o, QLatin1String(key));
}
std::optional<qint64> optInt(const QJsonObject &o, const char *key) {
    return json::strictOptionalInt(o, QLatin1String(key));
}

QJsonObject objectOf(const QByteArray &bytes) {
    return json::parse(bytes)->toObject();
}

// A missing user gives "default", so signed-out data shares one cache key per kind.
QString userPart(const std::optional<UserInfo> &user) {
    return user ? user->userId : QStringLiteral("default");
}

}  // namespace

// Upper-cases the text and compares it against each wire name; the matching index is the enum
// value. Example: "running" becomes "RUNNING", index 1, running; "DONE" matches nothing and reads
// as pending.
TaskStatus taskStatusFromString(const QString &text) {
    const QString upper = text.toUpper();
    for (int i = 0; i < 6; ++i) {
        if (upper == QLatin1String(kStatusWire[i])) return TaskStatus(i);
    }
    return TaskStatus::pending;
}

// Only "CRON", in any case, gives cron; every other text, empty included, reads as manual.
TaskSource taskSourceFromString(const QString &text) {
    return text.toUpper() == QLatin1String("CRON") ? TaskSource::cron : TaskSource::manual;
}

QString taskStatusWire(TaskStatus status) {
    return QLatin1String(kStatusWire[int(status)]);
}
QString taskSourceWire(TaskSource source) {
    return source == TaskSource::cron ? QStringLiteral("CRON") : QStringLiteral("MANUAL");
}

TaskItem TaskItem::fromJson(const QJsonObject &o) {
    // A row without its id cannot be opened, rerun or deleted: it is no task row.
    json::requireAnyKey(o, {QStringLiteral("taskId"), QStringLiteral("id")}, QStringLiteral("任务"));
    TaskItem t;
    // A "taskId" that optStr reads as a value wins; otherwise the "id" value, one of the two keys
    // checked above, is taken through json::toText, so a numeric id still yields text.
    if (const auto id = optStr(o, "taskId"))
        t.taskId = *id;
    else
        t.taskId = json::toText(o.value(QStringLiteral("id")));
    t.taskCode = optStr(o, "taskCode");
    // Falls back to "title", then to empty text; the source falls back from "taskSource" to
    // "taskType", then to MANUAL.
    t.taskName = json::firstString(o, {QStringLiteral("taskName"), QStringLiteral("title")}).value_or(QString());
    t.taskSource = taskSourceFromString(json::firstString(o, {QStringLiteral("taskSource"), QStringLiteral("taskType")})
                                            .value_or(QStringLiteral("MANUAL")));
    t.cronTaskId = optInt(o, "cronTaskId");
    t.cronTaskName = optStr(o, "cronTaskName");
    // A missing status reads as PENDING before parsing, and an unknown one also lands on pending.
    t.status = taskStatusFromString(json::strictString(o, QStringLiteral("status"), QStringLiteral("PENDING")));
    t.startTime = optStr(o, "startTime");
    t.endTime = optStr(o, "endTime");
    t.costTime = optInt(o, "costTime");
    t.threadId = optStr(o, "threadId");
    t.userId = optInt(o, "userId");
    t.nextTemplateId = optInt(o, "nextTemplateId");
    t.chainIndex = optInt(o, "chainIndex");
    t.parentTaskId = optInt(o, "parentTaskId");
    t.target = optStr(o, "target");
    t.prompt = optStr(o, "prompt");
    t.agentName = optStr(o, "agentName");
    t.localWorkDir = optStr(o, "localWorkDir");
    t.cronExpr = optStr(o, "cronExpr");
    t.startDate = optStr(o, "startDate");
    t.createTime = optStr(o, "createTime");
    return t;
}

// addOrNull writes an empty optional as JSON null, so all 22 keys are always present.
QByteArray TaskItem::toJsonBytes() const {
    json::ObjectWriter w;
    w.add(u"taskId", taskId)
        .addOrNull(u"taskCode", taskCode)
        .add(u"taskName", taskName)
        .add(u"taskSource", taskSourceWire(taskSource))
        .addOrNull(u"cronTaskId", cronTaskId)
        .addOrNull(u"cronTaskName", cronTaskName)
        .add(u"status", taskStatusWire(status))
        .addOrNull(u"startTime", startTime)
        .addOrNull(u"endTime", endTime)
        .addOrNull(u"costTime", costTime)
        .addOrNull(u"threadId", threadId)
        .addOrNull(u"userId", userId)
        .addOrNull(u"nextTemplateId", nextTemplateId)
        .addOrNull(u"chainIndex", chainIndex)
        .addOrNull(u"parentTaskId", parentTaskId)
        .addOrNull(u"target", target)
        .addOrNull(u"prompt", prompt)
        .addOrNull(u"agentName", agentName)
        .addOrNull(u"localWorkDir", localWorkDir)
        .addOrNull(u"cronExpr", cronExpr)
        .addOrNull(u"startDate", startDate)
        .addOrNull(u"createTime", createTime);
    return w.bytes();
}

// QJsonObject keeps its keys sorted, so the fixed order survives only in toJsonBytes.
QJsonObject TaskItem::toJson() const {
    return objectOf(toJsonBytes());
}

QString TaskItem::cacheKey(const std::optional<UserInfo> &user) {
    return QStringLiteral("cache_tasks_") + userPart(user);
}

TaskTemplate TaskTemplate::fromJson(const QJsonObject &o) {
    json::requireAnyKey(o, {QStringLiteral("id")}, QStringLiteral("任务模板"));
    TaskTemplate t;
    // "id" must be named, yet a value optInt cannot give reads as 0; status defaults to 0 and
    // needTarget to 1 the same way.
    t.id = optInt(o, "id").value_or(0);
    t.templateName = taskModelsStr(o, "templateName");
    t.category = taskModelsStr(o, "category");
    t.defaultTaskName = taskModelsStr(o, "defaultTaskName");
    t.agentName = taskModelsStr(o, "agentName");
    t.defaultPrompt = taskModelsStr(o, "defaultPrompt");
    t.defaultCronType = taskModelsStr(o, "defaultCronType");
    t.defaultExecuteTime = taskModelsStr(o, "defaultExecuteTime");
    t.description = taskModelsStr(o, "description");
    t.status = optInt(o, "status").value_or(0);
    t.needTarget = optInt(o, "needTarget").value_or(1);
    t.sortOrder = optInt(o, "sortOrder");
    // The snake-case key is read only when the camel-case one gave nothing.
    if (!t.sortOrder) t.sortOrder = optInt(o, "sort_order");
    return t;
}

QByteArray TaskTemplate::toJsonBytes() const {
    json::ObjectWriter w;
    w.add(u"id", id)
        .add(u"templateName", templateName)
        .add(u"category", category)
        .add(u"defaultTaskName", defaultTaskName)
        .add(u"agentName", agentName)
        .add(u"defaultPrompt", defaultPrompt)
        .add(u"defaultCronType", defaultCronType)
        .add(u"defaultExecuteTime", defaultExecuteTime)
        .add(u"description", description)
        .add(u"status", status)
        .add(u"needTarget", needTarget);
    // Unlike TaskItem, an absent sortOrder drops the key rather than writing null; fromJson reads
    // the missing key back as nothing, so the round trip holds.
    if (sortOrder) w.add(u"sortOrder", *sortOrder);
    return w.bytes();
}

QJsonObject TaskTemplate::toJson() const {
    return objectOf(toJsonBytes());
}

QString TaskTemplate::cacheKey(const std::optional<UserInfo> &user) {
    return QStringLiteral("cache_templates_") + userPart(user);
}

TaskListResponse TaskListResponse::fromJson(const QJsonObject &body) {
    const QJsonValue data = body.value(QStringLiteral("data"));
    // When "data" is absent, the body itself is the page; a present "data" must be an object.
    const QJsonObject page = json::isAbsent(data) ? body : json::requireObject(data, QStringLiteral("key \"data\""));
    json::requireAnyKeyNamed(
        page, {QStringLiteral("list"), QStringLiteral("items"), QStringLiteral("records"), QStringLiteral("total")},
        QStringLiteral("任务列表"));
    QJsonArray rows;
    // Rows come from the first present key of the three, so a page with both "list" and "items"
    // reads only "list"; a page naming only "total" keeps an empty row array.
    for (const char *key : {"list", "items", "records"}) {
        if (json::isAbsent(page.value(QLatin1String(key)))) continue;
        rows = json::strictArray(page, QLatin1String(key));
        break;
    }
    TaskListResponse r;
    r.items = json::readStrictList<TaskItem>(rows, &TaskItem::fromJson);
    // A missing total falls back to the row count: {"data":{"records":[a,b]}} gives two items and
    // total 2.
    r.total = optInt(page, "total").value_or(r.items.size());
    return r;
}

// Each optional key is written only when set, at its fixed place between the required ones, so
// these calls must stay in this order.
QByteArray CreateCronTaskRequest::toJson() const {
    json::ObjectWriter w;
    w.add(u"taskName", taskName)
        .add(u"targetSubject", targetSubject)
        .add(u"userPrompt", userPrompt)
        .add(u"agentName", agentName);
    if (localWorkDir) w.add(u"localWorkDir", *localWorkDir);
    w.add(u"cronExpr", cronExpr).add(u"taskStatus", taskStatus).add(u"startDate", startDate).add(u"endDate", endDate);
    if (nextTemplateId) w.add(u"nextTemplateId", *nextTemplateId);
    w.add(u"needTarget", needTarget).add(u"notifyEnabled", notifyEnabled);
    // A present but empty channel list still writes "notifyChannels": []; only nullopt leaves the
    // key out.
    if (notifyChannels) {
        json::ArrayWriter channels;
        for (const QString &c : *notifyChannels) channels.append(c);
        w.add(u"notifyChannels", channels);
    }
    return w.bytes();
}

ReportData ReportData::fromJson(const QJsonObject &o) {
    // A report answer names its content, null for a report without one; an object without the
    // key is not the report, and would show as an empty one.
    if (!o.contains(QStringLiteral("content"))) throw json::FormatError(QStringLiteral("报告 缺少字段 content"));
    return ReportData{json::strictString(o, QStringLiteral("content"))};
}
