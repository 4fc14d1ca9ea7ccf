/*
 * Sends the task-centre requests through the shared client and turns each answer into models,
 * letting every failure rise to the caller. Most routes answer either bare or wrapped in a "data"
 * key, so their readers pass the body through unwrapped first; the task list instead reads the
 * top-level object. Ids placed in a path go through idPath, which refuses an empty id before any
 * request, while delete and rerun carry the id in the query or the body. Plain writes hand their
 * answer to apienvelope::requireDone, and createCronTask reads its own "ok" flag.
 */
#include "data/api/task_api.h"

#include "data/api/api_support.h"
#include "data/models/json_reader.h"
#include "data/models/json_writer.h"
#include "data/network/api_envelope.h"

namespace {

// Every route except the cron trigger hangs off this prefix; its trailing slash lets routes be
// appended bare, so "templates" gives "/api/task-center/templates".
const QString kBase = QStringLiteral("/api/task-center/");

// The answer body must be an object; its "data" when present and not null, else the body.
QJsonValue unwrapped(const QJsonValue &body) {
    const QJsonObject o = json::requireObject(body, QStringLiteral("body"));
    const QJsonValue data = o.value(QStringLiteral("data"));
    // {"data": [...]} yields the array, {"records": [...]} with no "data" yields the whole object,
    // and so does {"data": null}.
    return json::isAbsent(data) ? QJsonValue(o) : data;
}

// A task's detail names its task: "taskId" or "id" as a text or a number, or "taskName" as a text.
bool namesTask(const QJsonObject &detail) {
    for (const char *key : {"taskId", "id"}) {
        const QJsonValue v = detail.value(QLatin1String(key));
        // Any JSON number counts, so {"id": 0} names a task; an empty text does not, and the loop
        // moves on to the next key.
        if ((v.isString() && !v.toString().isEmpty()) || v.isDouble()) return true;
    }
    const QJsonValue name = detail.value(QStringLiteral("taskName"));
    return name.isString() && !name.toString().isEmpty();
}

QString idPath(const QString &route, const QString &id) {
    // Refused before encoding, since an empty id would send the bare route, such as
    // "/api/task-center/detail/".
    if (id.isEmpty()) throw ApiException(QStringLiteral("任务 ID 为空"));
    return kBase + route + QLatin1Char('/') + apisupport::pathSegment(id);
}

}  // namespace

QString TaskApi::detailId(const QString &taskId) {
    // Longer prefixes are tried first: with "cron-" ahead of "cron-p-", the id "cron-p-7" would
    // come out as "p-7" instead of "7". Only the first match is removed, so "p-cron-5" gives
    // "cron-5".
    for (const char *prefix : {"cron-p-", "cron-next-", "cron-", "p-"}) {
        if (taskId.startsWith(QLatin1String(prefix))) return taskId.mid(qsizetype(qstrlen(prefix)));
    }
    return taskId;
}

QList<TaskTemplate> TaskApi::parseTemplates(const QJsonValue &body) {
    const QJsonValue inner = unwrapped(body);
    if (inner.isArray()) return json::readStrictList<TaskTemplate>(inner.toArray(), &TaskTemplate::fromJson);
    const QJsonObject o = json::requireObject(inner, QStringLiteral("key \"data\""));
    for (const char *key : {"records", "list", "items"}) {
        // The first of records, list and items that is present decides, even when a later one is
        // also there; strictArray then has to accept that value.
        if (json::isAbsent(o.value(QLatin1String(key)))) continue;
        return json::readStrictList<TaskTemplate>(json::strictArray(o, QLatin1String(key)), &TaskTemplate::fromJson);
    }
    // An object that names no list ({} or a gateway's object) says nothing about the templates.
    throw json::FormatError(QStringLiteral("模板列表 缺少字段 records/list/items"));
}

QCoro::Task<QList<TaskTemplate>> TaskApi::getTemplates() {
    const HttpResponse r = co_await client_.get(kBase + QStringLiteral("templates"));
    co_return parseTemplates(r.data);
}

QCoro::Task<TaskListResponse> TaskApi::list(int page, std::optional<QString> status, std::optional<QString> keyword) {
    QUrlQuery query;
    // The page number goes out unchecked; the page size is always kPageSize, 10.
    query.addQueryItem(QStringLiteral("page"), QString::number(page));
    query.addQueryItem(QStringLiteral("pageSize"), QString::number(kPageSize));
    if (status) query.addQueryItem(QStringLiteral("status"), QString::fromUtf8(QUrl::toPercentEncoding(*status)));
    if (keyword) query.addQueryItem(QStringLiteral("keyword"), QString::fromUtf8(QUrl::toPercentEncoding(*keyword)));
    // Options holding a query are built outside the awaited expression: g++ 12 destroys the members
    // of an aggregate temporary there twice.
    RequestOptions options{.query = query};
    const HttpResponse r = co_await client_.get(kBase + QStringLiteral("list"), std::move(options));
    // Unlike the other readers, the list answer is not unwrapped: TaskListResponse::fromJson
    // receives the top-level object.
    co_return TaskListResponse::fromJson(json::requireObject(r.data, QStringLiteral("body")));
}

QCoro::Task<QJsonObject> TaskApi::getDetail(QString taskId) {
    // Only the detail route strips the id's prefix: for "cron-p-9" it asks for "detail/9", while
    // getReport and download send "cron-p-9" as it stands.
    const QString path = idPath(QStringLiteral("detail"), detailId(taskId));
    const HttpResponse r = co_await client_.get(path);
    const QJsonObject detail = json::requireObject(unwrapped(r.data), QStringLiteral("key \"data\""));
    // An object without any id or name, such as {} or an error envelope, is refused here instead
    // of reaching the caller as an empty detail.
    if (!namesTask(detail)) throw json::KindError(QStringLiteral("任务详情 缺少字段 taskId/id/taskName"));
    co_return detail;
}

QCoro::Task<ReportData> TaskApi::getReport(QString taskId) {
    const QString path = idPath(QStringLiteral("report"), taskId);
    const HttpResponse r = co_await client_.get(path);
    co_return ReportData::fromJson(json::requireObject(unwrapped(r.data), QStringLiteral("key \"data\"")));
}

QCoro::Task<HttpResponse> TaskApi::download(QString taskId) {
    const QString path = idPath(QStringLiteral("download"), taskId);
    RequestOptions options{.answer = AnswerKind::file};
    options.fileName = QStringLiteral("report.md");  // the report's Markdown
    co_return co_await client_.get(path, std::move(options));
}

// The id travels in the JSON body {"taskId": ...} rather than the path, so idPath's empty-id check
// does not apply here.
QCoro::Task<> TaskApi::rerun(QString taskId) {
    json::ObjectWriter body;
    body.add(u"taskId", taskId);
    const HttpResponse r = co_await client_.post(kBase + QStringLiteral("rerun"), body.bytes());
    apienvelope::requireDone(r);
}

QCoro::Task<> TaskApi::remove(QString taskId) {
    QUrlQuery query;
    // The id goes percent-encoded into the query, and the request body is empty.
    query.addQueryItem(QStringLiteral("taskId"), QString::fromUtf8(QUrl::toPercentEncoding(taskId)));
    RequestOptions options{.query = query};
    const HttpResponse r = co_await client_.del(kBase + QStringLiteral("delete"), {}, std::move(options));
    apienvelope::requireDone(r);
}

QCoro::Task<> TaskApi::triggerCronTask(qint64 cronTaskId) {
    // This route sits outside kBase and puts the numeric id in the path, so 42 gives
    // "/api/cron/task/42/trigger"; the body is empty.
    const HttpResponse r =
        co_await client_.post(QStringLiteral("/api/cron/task/%1/trigger").arg(cronTaskId), QByteArray());
    apienvelope::requireDone(r);
}

QCoro::Task<QJsonObject> TaskApi::createCronTask(CreateCronTaskRequest request) {
    const HttpResponse r = co_await client_.post(kBase + QStringLiteral("cron-task/register"), request.toJson());
    // A bare {"ok": true} is this route's yes; one beside a code or "success" that refuses never
    // gets here.
    const QJsonObject body = r.data.isObject() ? r.data.toObject() : QJsonObject();
    // Only a JSON true passes: {"ok": 1} or {"ok": "true"} compare unequal and fall through to the
    // error.
    if (body.value(QStringLiteral("ok")) == QJsonValue(true)) co_return body;
    const QJsonValue message = body.value(QStringLiteral("message"));
    // A non-object answer reads as an empty object, so it lands here with the default message.
    throw ApiException(json::isAbsent(message) ? QStringLiteral("创建定时任务失败") : json::toText(message));
}

QCoro::Task<QList<QJsonObject>> TaskApi::objectList(QString path) {
    const HttpResponse r = co_await client_.get(path);
    const QJsonValue inner = unwrapped(r.data);
    // Anything but an array after unwrapping, for example {"data": {}}, raises a kind error naming
    // a List.
    if (!inner.isArray()) json::throwKind(QStringLiteral("key \"data\""), QStringLiteral("List"), inner);
    // The identity reader hands each object back as the server sent it.
    co_return json::readStrictList<QJsonObject>(inner.toArray(), [](const QJsonObject &o) { return o; });
}

QCoro::Task<QList<QJsonObject>> TaskApi::getStocks() {
    // getStocks and getModels differ only in the route they pass to objectList.
    co_return co_await objectList(kBase + QStringLiteral("stocks"));
}

QCoro::Task<QList<QJsonObject>> TaskApi::getModels() {
    co_return co_await objectList(kBase + QStringLiteral("models"));
}
