// The task centre and the cron tasks behind scheduled tasks.
#include "standin/seed.h"
#include "standin/server.h"
#include "standin/task_state.h"

#include <QDateTime>

namespace standin {

namespace {

QString nowText() {
    // Space-separated format for task times; advanceRuns parses startTime with this same format to
    // compute costTime, so the two must stay in step.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QJsonValue orNull(const QJsonObject &o, const QString &key) {
    const QJsonValue v = o.value(key);
    // An absent key becomes an explicit null, so a full row carries every key even when the seed
    // left it out.
    return v.isUndefined() ? QJsonValue() : v;
}

// A seed row in the list's full form: every key present, the derived ones filled in.
QJsonObject fullRow(const QJsonObject &s, qint64 userId) {
    // Derived fields: taskCode is "TK-" plus the upper-cased taskId ("ab12" gives "TK-AB12"),
    // threadId is "th_" plus taskId only once a startTime exists, and cronTaskName copies the task
    // name only when a cronTaskId is set.
    const QString taskId = s.value(QStringLiteral("taskId")).toString();
    const QJsonValue cron = orNull(s, QStringLiteral("cronTaskId"));
    const QJsonValue start = orNull(s, QStringLiteral("startTime"));
    const QJsonValue expr = orNull(s, QStringLiteral("cronExpr"));
    const QString name = s.value(QStringLiteral("taskName")).toString();
    // The prompt is built from the task name, and startDate is filled only for rows that have a
    // cronExpr.
    return QJsonObject{
        {QStringLiteral("taskId"), taskId},
        {QStringLiteral("taskCode"), QStringLiteral("TK-") + taskId.toUpper()},
        {QStringLiteral("taskName"), name},
        {QStringLiteral("taskSource"), s.value(QStringLiteral("taskSource"))},
        {QStringLiteral("cronTaskId"), cron},
        {QStringLiteral("cronTaskName"), cron.isNull() ? QJsonValue() : QJsonValue(name)},
        {QStringLiteral("status"), s.value(QStringLiteral("status"))},
        {QStringLiteral("startTime"), start},
        {QStringLiteral("endTime"), orNull(s, QStringLiteral("endTime"))},
        {QStringLiteral("costTime"), orNull(s, QStringLiteral("costTime"))},
        {QStringLiteral("threadId"), start.isNull() ? QJsonValue() : QJsonValue(QStringLiteral("th_") + taskId)},
        {QStringLiteral("userId"), userId},
        {QStringLiteral("nextTemplateId"), QJsonValue()},
        {QStringLiteral("chainIndex"), orNull(s, QStringLiteral("chainIndex"))},
        {QStringLiteral("parentTaskId"), orNull(s, QStringLiteral("parentTaskId"))},
        {QStringLiteral("target"), orNull(s, QStringLiteral("target"))},
        {QStringLiteral("prompt"), QStringLiteral("请围绕「%1」给出结构化研究结论，并列出主要风险。").arg(name)},
        {QStringLiteral("agentName"), s.value(QStringLiteral("agentName"))},
        {QStringLiteral("localWorkDir"), QJsonValue()},
        {QStringLiteral("cronExpr"), expr},
        {QStringLiteral("startDate"), expr.isNull() ? QJsonValue() : QJsonValue(QStringLiteral("2025-03-01"))},
        {QStringLiteral("createTime"), s.value(QStringLiteral("createTime"))}};
}

QString report(const QString &title, const QString &body) {
    // A report is a markdown heading with the title, then the body, then a fixed risk section, in
    // that order.
    return QStringLiteral(
               "# %1\n\n%2\n\n## 风险提示\n\n- 宏观经济波动与行业政策变化\n- 数据截至报告生成时点，仅供参考\n")
        .arg(title, body);
}

bool finished(const QJsonObject &row) {
    // Only SUCCESS and COMPLETED rows get a generated report at start; others stay without one
    // until a run finishes.
    const QString status = row.value(QStringLiteral("status")).toString();
    return status == QLatin1String("SUCCESS") || status == QLatin1String("COMPLETED");
}

}  // namespace

const QJsonArray &demoTaskRows() {
    // The function-local static is built on the first call only, so the seed rows are expanded
    // once and every TaskState copies the same result.
    static const QJsonArray rows = [] {
        const QJsonObject data = seed(QStringLiteral("tasks"));
        const qint64 userId = data.value(QStringLiteral("userId")).toInteger();
        QJsonArray out;
        for (const QJsonValue &v : data.value(QStringLiteral("rows")).toArray())
            out.append(fullRow(v.toObject(), userId));
        return out;
    }();
    return rows;
}

const QHash<QString, QString> &demoTaskReports() {
    // A throwaway TaskState is built once to compute the reports, so these are the seed's reports,
    // unaffected by any server's later changes.
    static const QHash<QString, QString> reports = TaskState().reports;
    return reports;
}

const QJsonArray &demoTaskTemplates() {
    // Templates are read from the seed once and shared by every TaskState.
    static const QJsonArray templates = seed(QStringLiteral("tasks")).value(QStringLiteral("templates")).toArray();
    return templates;
}

TaskState::TaskState() {
    const QJsonObject data = seed(QStringLiteral("tasks"));
    templates = demoTaskTemplates();
    rows = demoTaskRows();
    stocks = data.value(QStringLiteral("stocks")).toArray();
    models = data.value(QStringLiteral("models")).toArray();
    // toInteger and toInt with the member as default keep its initial value when the seed lacks
    // the key.
    nextCronId = data.value(QStringLiteral("nextCronId")).toInteger(nextCronId);
    listsToFinish = data.value(QStringLiteral("runListsToFinish")).toInt(listsToFinish);

    const QJsonObject seededDetails = data.value(QStringLiteral("details")).toObject();
    // Per-task extras from the seed, applied last by the detail route on top of everything else.
    for (auto it = seededDetails.begin(); it != seededDetails.end(); ++it) details.insert(it.key(), it->toObject());
    const QJsonObject given = data.value(QStringLiteral("reports")).toObject();
    const QString body = data.value(QStringLiteral("reportBody")).toString();
    for (const QJsonValue &v : std::as_const(rows)) {
        const QJsonObject r = v.toObject();
        const QString taskId = r.value(QStringLiteral("taskId")).toString();
        // A report given in the seed wins; otherwise a finished row gets a generated one from
        // reportBody; any other row has no report, and the report routes answer 404 for it.
        if (given.contains(taskId)) {
            reports.insert(taskId, given.value(taskId).toString());
        } else if (finished(r)) {
            reports.insert(taskId, report(r.value(QStringLiteral("taskName")).toString(), body));
        }
        const QJsonValue cron = r.value(QStringLiteral("cronTaskId"));
        // Rows without a cronTaskId get no cron task entry.
        if (cron.isNull()) continue;
        // Each cron row gets a matching cron task built from its own fields, with taskStatus 1 and
        // a fixed date range.
        cronTasks.insert(cron.toInteger(),
                         QJsonObject{{QStringLiteral("id"), cron},
                                     {QStringLiteral("taskName"), r.value(QStringLiteral("taskName"))},
                                     {QStringLiteral("cronExpr"), r.value(QStringLiteral("cronExpr"))},
                                     {QStringLiteral("targetSubject"), r.value(QStringLiteral("target"))},
                                     {QStringLiteral("agentName"), r.value(QStringLiteral("agentName"))},
                                     {QStringLiteral("taskStatus"), 1},
                                     {QStringLiteral("startDate"), QStringLiteral("2025-03-01")},
                                     {QStringLiteral("endDate"), QStringLiteral("2025-12-31")}});
    }
}

int TaskState::indexOfTask(const QString &taskId) const {
    // Index of the first row with this taskId, or -1; the detail, rerun and delete routes all look
    // tasks up through it.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).toObject().value(QStringLiteral("taskId")).toString() == taskId) return int(i);
    }
    return -1;
}

int TaskState::indexOfCron(qint64 cronTaskId) const {
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).toObject().value(QStringLiteral("cronTaskId")).toInteger() == cronTaskId) return int(i);
    }
    return -1;
}

namespace {

Reply routesTasksNotFound(const QString &what) {
    return Reply::error(404, what);
}

void setRunning(TaskState &tasks, int index) {
    // Rows are held in a QJsonArray, so the row is copied, edited and written back with replace.
    QJsonObject r = tasks.rows.at(index).toObject();
    r.insert(QStringLiteral("status"), QStringLiteral("RUNNING"));
    r.insert(QStringLiteral("startTime"), nowText());
    r.insert(QStringLiteral("endTime"), QJsonValue());
    r.insert(QStringLiteral("costTime"), QJsonValue());
    tasks.rows.replace(index, r);
    // The countdown restarts at listsToFinish; rerunning a task that is already running resets its
    // countdown.
    tasks.finishing.insert(r.value(QStringLiteral("taskId")).toString(), tasks.listsToFinish);
}

// Every list request brings the runs that a rerun or trigger started one step nearer their end.
void advanceRuns(TaskState &tasks) {
    // Each list request decrements every countdown and finishes those that reach 0. Example: with
    // listsToFinish 2 the first listing leaves 1 and the second finishes the run, and since this
    // runs before rows are read, that listing already shows SUCCESS; a count of 0 or less finishes
    // on the first listing.
    for (auto it = tasks.finishing.begin(); it != tasks.finishing.end();) {
        if (--it.value() > 0) {
            ++it;
            continue;
        }
        // A task deleted while still counting down is simply dropped from finishing.
        const int i = tasks.indexOfTask(it.key());
        if (i >= 0) {
            QJsonObject r = tasks.rows.at(i).toObject();
            const QDateTime started = QDateTime::fromString(r.value(QStringLiteral("startTime")).toString(),
                                                            QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            const QDateTime now = QDateTime::currentDateTime();
            r.insert(QStringLiteral("status"), QStringLiteral("SUCCESS"));
            r.insert(QStringLiteral("endTime"), nowText());
            // costTime is whole seconds, at least 1; an unparsable startTime also gives 1.
            r.insert(QStringLiteral("costTime"), started.isValid() ? qMax<qint64>(1, started.secsTo(now)) : 1);
            tasks.rows.replace(i, r);
            // An existing report is kept; otherwise one is generated from the seed's reportBody,
            // which is read again here.
            if (!tasks.reports.contains(it.key())) {
                tasks.reports.insert(
                    it.key(), report(r.value(QStringLiteral("taskName")).toString(),
                                     seed(QStringLiteral("tasks")).value(QStringLiteral("reportBody")).toString()));
            }
        }
        // erase returns the next iterator, which keeps the loop valid while it removes entries.
        it = tasks.finishing.erase(it);
    }
}

}  // namespace

void installTaskRoutes(Server &server) {
    const QString base = QStringLiteral("/api/task-center/");

    server.route("GET", base + QStringLiteral("templates"),
                 [&server](const Request &) { return Reply::envelope(server.state<TaskState>().templates); });

    server.route("GET", base + QStringLiteral("list"), [&server](const Request &r) {
        TaskState &tasks = server.state<TaskState>();
        advanceRuns(tasks);
        // advanceRuns ran before this point, so the page reflects runs finished by this very
        // request.
        const int page = qMax(1, r.queryValue(QStringLiteral("page")).toInt());
        // A missing or non-numeric pageSize reads as 0 and is clamped to 1; values above 100
        // become 100.
        const int size = qBound(1, r.queryValue(QStringLiteral("pageSize")).toInt(), 100);
        // The status filter is compared upper-cased, so "success" matches SUCCESS; the keyword is
        // a case-insensitive substring of taskName.
        const QString status = r.queryValue(QStringLiteral("status")).toUpper();
        const QString keyword = r.queryValue(QStringLiteral("keyword")).trimmed();
        QJsonArray matched;
        for (const QJsonValue &v : tasks.rows) {
            const QJsonObject o = v.toObject();
            if (!status.isEmpty() && o.value(QStringLiteral("status")).toString() != status) continue;
            if (!keyword.isEmpty() &&
                !o.value(QStringLiteral("taskName")).toString().contains(keyword, Qt::CaseInsensitive))
                continue;
            matched.append(o);
        }
        QJsonArray pageRows;
        // total counts every match, not just the rows on this page; a page past the end is empty.
        for (qsizetype i = qsizetype(page - 1) * size; i < matched.size() && pageRows.size() < size; ++i)
            pageRows.append(matched.at(i));
        return Reply::envelope(QJsonObject{{QStringLiteral("list"), pageRows},
                                           {QStringLiteral("total"), matched.size()},
                                           {QStringLiteral("page"), page},
                                           {QStringLiteral("pageSize"), size}});
    });

    server.route("GET", base + QStringLiteral("detail/:id"), [&server](const Request &r) {
        const TaskState &tasks = server.state<TaskState>();
        const QString id = r.params.value(QStringLiteral("id"));
        bool numeric = false;
        const qint64 n = id.toLongLong(&numeric);
        // The id is tried as a taskId first, then, if numeric, as a cronTaskId: "/detail/7" finds
        // task "7" when it exists, otherwise the row whose cronTaskId is 7.
        int i = tasks.indexOfTask(id);
        if (i < 0 && numeric) i = tasks.indexOfCron(n);
        if (i < 0) return routesTasksNotFound(QStringLiteral("任务不存在"));
        QJsonObject detail = tasks.rows.at(i).toObject();
        const QString taskId = detail.value(QStringLiteral("taskId")).toString();
        detail.insert(QStringLiteral("hasReport"), tasks.reports.contains(taskId));
        detail.insert(QStringLiteral("steps"), QJsonArray{QStringLiteral("获取行情与财务数据"),
                                                          QStringLiteral("生成分析报告"), QStringLiteral("推送通知")});
        // A cron task's own settings, as the registration stored them.
        const qint64 cronId = detail.value(QStringLiteral("cronTaskId")).toInteger(-1);
        // A missing cronTaskId reads as -1 and finds no cron task entry.
        if (tasks.cronTasks.contains(cronId)) {
            const QJsonObject cron = tasks.cronTasks.value(cronId);
            // The whole cron task object is attached only when the detail was looked up by its
            // cron id.
            if (numeric && cronId == n) detail.insert(QStringLiteral("cronTask"), cron);
            // These cron settings override the row's values; keys the cron task lacks leave the
            // row's value in place.
            for (const char *key :
                 {"targetSubject", "cronExpr", "startDate", "endDate", "notifyEnabled", "notifyChannels"}) {
                const QJsonValue v = cron.value(QLatin1String(key));
                if (!v.isUndefined()) detail.insert(QLatin1String(key), v);
            }
        }
        // The display name is the label of the model whose value equals agentName; if several
        // match, the last one wins.
        for (const QJsonValue &m : std::as_const(tasks.models)) {
            const QJsonObject model = m.toObject();
            if (model.value(QStringLiteral("value")) == detail.value(QStringLiteral("agentName")))
                detail.insert(QStringLiteral("agentDisplayName"), model.value(QStringLiteral("label")));
        }
        // Seeded extras go on last: a null value removes that key from the detail, any other value
        // overrides it.
        const QJsonObject extra = tasks.details.value(taskId);
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            if (it->isNull())
                detail.remove(it.key());
            else
                detail.insert(it.key(), *it);
        }
        return Reply::envelope(detail);
    });

    server.route("GET", base + QStringLiteral("report/:taskId"), [&server](const Request &r) {
        const TaskState &tasks = server.state<TaskState>();
        const QString id = r.params.value(QStringLiteral("taskId"));
        // Until a report exists, for example while a run is still counting down, both report
        // routes answer 404.
        if (!tasks.reports.contains(id)) return routesTasksNotFound(QStringLiteral("报告不存在或尚未生成"));
        return Reply::envelope(QJsonObject{{QStringLiteral("taskId"), id},
                                           {QStringLiteral("content"), tasks.reports.value(id)},
                                           {QStringLiteral("fileName"), id + QStringLiteral(".md")}});
    });

    server.route("GET", base + QStringLiteral("download/:taskId"), [&server](const Request &r) {
        const TaskState &tasks = server.state<TaskState>();
        const QString id = r.params.value(QStringLiteral("taskId"));
        if (!tasks.reports.contains(id)) return routesTasksNotFound(QStringLiteral("报告不存在或尚未生成"));
        // The download serves the same text as raw markdown, marked as an attachment named after
        // the task id.
        Reply reply = Reply::raw(tasks.reports.value(id).toUtf8(), "text/markdown; charset=utf-8");
        reply.headers.append(
            qMakePair(QByteArray("Content-Disposition"), "attachment; filename=\"" + id.toUtf8() + ".md\""));
        return reply;
    });

    server.route("POST", base + QStringLiteral("rerun"), [&server](const Request &r) {
        TaskState &tasks = server.state<TaskState>();
        const QString id = r.json().toObject().value(QStringLiteral("taskId")).toString();
        // The task id comes from the JSON body here, unlike delete, which reads it from the query.
        const int i = tasks.indexOfTask(id);
        if (i < 0) return routesTasksNotFound(QStringLiteral("任务不存在"));
        setRunning(tasks, i);
        return Reply::envelope(
            QJsonObject{{QStringLiteral("taskId"), id}, {QStringLiteral("status"), QStringLiteral("RUNNING")}});
    });

    server.route("DELETE", base + QStringLiteral("delete"), [&server](const Request &r) {
        TaskState &tasks = server.state<TaskState>();
        const QString id = r.queryValue(QStringLiteral("taskId"));
        int removed = 0;
        // "cron-N" with N above 0 is handled as a cron deletion ("cron-5" means cron 5); any other
        // id is looked up as a plain taskId.
        if (id.startsWith(QLatin1String("cron-")) && id.mid(5).toLongLong() > 0) {
            // A cron task goes with every row it heads; the last chain link takes its main task along.
            const qint64 cron = id.mid(5).toLongLong();
            // The parent of the cron's own row is read before any removal, since its row is
            // removed by the loop below.
            const int own = tasks.indexOfCron(cron);
            const QJsonValue parent =
                own >= 0 ? tasks.rows.at(own).toObject().value(QStringLiteral("parentTaskId")) : QJsonValue();
            // Walking backwards keeps the indexes not yet visited valid while removeAt shifts the
            // later rows.
            for (qsizetype i = tasks.rows.size() - 1; i >= 0; --i) {
                const QJsonObject o = tasks.rows.at(i).toObject();
                // Removes the cron's own rows and every link whose parentTaskId names it, together
                // with their reports.
                if (o.value(QStringLiteral("cronTaskId")).toInteger() == cron ||
                    o.value(QStringLiteral("parentTaskId")).toInteger() == cron) {
                    tasks.reports.remove(o.value(QStringLiteral("taskId")).toString());
                    tasks.rows.removeAt(i);
                    ++removed;
                }
            }
            // The cron task entry goes as well, even when no row matched.
            tasks.cronTasks.remove(cron);
            // Applies only when the deleted cron was itself a link: once no row names the same
            // parent, the parent's main row, its report and its cron task are removed too.
            if (parent.isDouble()) {
                bool linksLeft = false;
                // Compares whole JSON values; parent is a number here, so only numeric
                // parentTaskIds match.
                for (const QJsonValue &v : std::as_const(tasks.rows))
                    linksLeft |= v.toObject().value(QStringLiteral("parentTaskId")) == parent;
                // The main task is the row whose cronTaskId is the parent id.
                const int main = tasks.indexOfCron(parent.toInteger());
                if (!linksLeft && main >= 0) {
                    tasks.reports.remove(tasks.rows.at(main).toObject().value(QStringLiteral("taskId")).toString());
                    tasks.rows.removeAt(main);
                    tasks.cronTasks.remove(parent.toInteger());
                }
            }
        } else if (const int i = tasks.indexOfTask(id); i >= 0) {
            tasks.rows.removeAt(i);
            tasks.reports.remove(id);
            removed = 1;
        }
        // Nothing removed under either branch is answered with 404.
        if (!removed) return routesTasksNotFound(QStringLiteral("任务不存在"));
        return Reply::envelope(QJsonObject{{QStringLiteral("removed"), removed}});
    });

    server.route("POST", base + QStringLiteral("cron-task/register"), [&server](const Request &r) {
        TaskState &tasks = server.state<TaskState>();
        const QJsonObject body = r.json().toObject();
        // Failures answer with ok false and a message in the body rather than an error status.
        const auto fail = [](const QString &message) {
            return Reply::json(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("message"), message}});
        };
        const QString name = body.value(QStringLiteral("taskName")).toString().trimmed();
        if (name.isEmpty()) return fail(QStringLiteral("任务名称不能为空"));
        if (body.value(QStringLiteral("cronExpr")).toString().trimmed().isEmpty())
            return fail(QStringLiteral("执行周期不能为空"));
        if (body.value(QStringLiteral("agentName")).toString().isEmpty())
            return fail(QStringLiteral("请选择执行智能体"));
        // needTarget 1 demands a non-empty targetSubject; otherwise the target may be left empty.
        if (body.value(QStringLiteral("needTarget")).toInt() == 1 &&
            body.value(QStringLiteral("targetSubject")).toString().isEmpty())
            return fail(QStringLiteral("请至少选择一个分析标的"));
        // Pre-increment: with nextCronId 100, the first registration gets id 101.
        const qint64 id = ++tasks.nextCronId;
        // The whole request body is kept as the cron task, with the new id added.
        QJsonObject cron = body;
        cron.insert(QStringLiteral("id"), id);
        tasks.cronTasks.insert(id, cron);
        const QString target = body.value(QStringLiteral("targetSubject")).toString();
        // taskId "cron-<id>" is the form the delete route's cron branch recognises; the row starts
        // PENDING.
        const QJsonObject newRow{{QStringLiteral("taskId"), QStringLiteral("cron-%1").arg(id)},
                                 {QStringLiteral("taskName"), name},
                                 {QStringLiteral("taskSource"), QStringLiteral("CRON")},
                                 {QStringLiteral("cronTaskId"), id},
                                 {QStringLiteral("cronTaskName"), name},
                                 {QStringLiteral("status"), QStringLiteral("PENDING")},
                                 {QStringLiteral("userId"), 10001},
                                 {QStringLiteral("chainIndex"), 0},
                                 {QStringLiteral("target"), target.isEmpty() ? QJsonValue() : QJsonValue(target)},
                                 {QStringLiteral("prompt"), body.value(QStringLiteral("userPrompt"))},
                                 {QStringLiteral("agentName"), body.value(QStringLiteral("agentName"))},
                                 {QStringLiteral("nextTemplateId"), body.value(QStringLiteral("nextTemplateId"))},
                                 {QStringLiteral("cronExpr"), body.value(QStringLiteral("cronExpr"))},
                                 {QStringLiteral("startDate"), body.value(QStringLiteral("startDate"))},
                                 {QStringLiteral("createTime"), nowText()}};
        // New rows go to the front, so they list first.
        tasks.rows.prepend(newRow);
        return Reply::json(QJsonObject{{QStringLiteral("ok"), true},
                                       {QStringLiteral("cronTaskId"), id},
                                       {QStringLiteral("message"), QStringLiteral("定时任务创建成功")}});
    });

    server.route("GET", base + QStringLiteral("stocks"),
                 [&server](const Request &) { return Reply::envelope(server.state<TaskState>().stocks); });
    server.route("GET", base + QStringLiteral("models"),
                 [&server](const Request &) { return Reply::envelope(server.state<TaskState>().models); });

    // Cron tasks: the client only triggers them; the rest serves demos and tests.
    const auto cronOf = [&server](const Request &r, qint64 *id) {
        // *id is set even when the check fails; the result is true only for a numeric id that
        // names a registered cron task.
        bool ok = false;
        *id = r.params.value(QStringLiteral("id")).toLongLong(&ok);
        return ok && server.state<TaskState>().cronTasks.contains(*id);
    };
    server.route("POST", QStringLiteral("/api/cron/task/:id/trigger"), [&server, cronOf](const Request &r) {
        qint64 id = 0;
        if (!cronOf(r, &id)) return routesTasksNotFound(QStringLiteral("定时任务不存在"));
        TaskState &tasks = server.state<TaskState>();
        const int i = tasks.indexOfCron(id);
        // The matching row, if any, is set running and will finish after listsToFinish list
        // requests; the cron task itself is not changed.
        if (i >= 0) setRunning(tasks, i);
        // runCounter is shared by all cron tasks: the third trigger overall, on cron 101, gives
        // "run_101_3".
        const QString runId = QStringLiteral("run_%1_%2").arg(id).arg(++tasks.runCounter);
        return Reply::envelope(QJsonObject{{QStringLiteral("cronTaskId"), id}, {QStringLiteral("runId"), runId}}, 200,
                               QStringLiteral("已触发执行"));
    });
    server.route("GET", QStringLiteral("/api/cron/task/:id"), [&server, cronOf](const Request &r) {
        qint64 id = 0;
        if (!cronOf(r, &id)) return routesTasksNotFound(QStringLiteral("定时任务不存在"));
        return Reply::envelope(server.state<TaskState>().cronTasks.value(id));
    });
    server.route("DELETE", QStringLiteral("/api/cron/task/:id"), [&server, cronOf](const Request &r) {
        qint64 id = 0;
        if (!cronOf(r, &id)) return routesTasksNotFound(QStringLiteral("定时任务不存在"));
        TaskState &tasks = server.state<TaskState>();
        // This route removes only rows whose cronTaskId matches, not links that name it as
        // parentTaskId.
        tasks.cronTasks.remove(id);
        // Walking backwards keeps the remaining indexes valid while rows are removed.
        for (qsizetype i = tasks.rows.size() - 1; i >= 0; --i) {
            if (tasks.rows.at(i).toObject().value(QStringLiteral("cronTaskId")).toInteger() == id)
                tasks.rows.removeAt(i);
        }
        return Reply::envelope(QJsonValue::Null);
    });
    // pause sets taskStatus 0 and resume sets 1; each route captures its own status by value.
    for (const auto &[action, status] : {std::pair{"pause", 0}, std::pair{"resume", 1}}) {
        server.route("POST", QStringLiteral("/api/cron/task/:id/") + QLatin1String(action),
                     [&server, cronOf, status](const Request &r) {
                         qint64 id = 0;
                         if (!cronOf(r, &id)) return routesTasksNotFound(QStringLiteral("定时任务不存在"));
                         // operator[] finds an existing entry here, since cronOf has already
                         // checked that the id is registered.
                         QJsonObject &cron = server.state<TaskState>().cronTasks[id];
                         cron.insert(QStringLiteral("taskStatus"), status);
                         return Reply::envelope(cron);
                     });
    }
}

}  // namespace standin
