// The task centre and the cron tasks behind scheduled tasks.
#include "standin/server.h"
#include "standin/task_state.h"

#include <QDateTime>

namespace standin {

namespace {

QString nowText() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QJsonObject templ(qint64 id, const char *name, const char *category, const char *agent, const char *prompt, const char *cronType,
                  const char *time, const char *description, int needTarget) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("templateName"), QString::fromUtf8(name)},
                       {QStringLiteral("category"), QString::fromUtf8(category)},
                       {QStringLiteral("defaultTaskName"), QString::fromUtf8(name)},
                       {QStringLiteral("agentName"), QString::fromUtf8(agent)},
                       {QStringLiteral("defaultPrompt"), QString::fromUtf8(prompt)},
                       {QStringLiteral("defaultCronType"), QString::fromUtf8(cronType)},
                       {QStringLiteral("defaultExecuteTime"), QString::fromUtf8(time)},
                       {QStringLiteral("description"), QString::fromUtf8(description)},
                       {QStringLiteral("status"), 1},
                       {QStringLiteral("needTarget"), needTarget}};
}

struct RowSeed {
    const char *taskId;
    const char *name;
    const char *source;
    qint64 cronTaskId;  // 0: none
    qint64 parentTaskId;
    qint64 chainIndex;
    const char *status;
    const char *start;
    const char *end;
    qint64 cost;
    const char *target;
    const char *agent;
    const char *cronExpr;
};

QJsonValue orNull(const char *s) { return s ? QJsonValue(QString::fromUtf8(s)) : QJsonValue(); }
QJsonValue orNull(qint64 n) { return n ? QJsonValue(n) : QJsonValue(); }

QJsonObject row(const RowSeed &s) {
    QJsonObject o{{QStringLiteral("taskId"), QString::fromUtf8(s.taskId)},
                  {QStringLiteral("taskCode"), QStringLiteral("TK-") + QString::fromUtf8(s.taskId).toUpper()},
                  {QStringLiteral("taskName"), QString::fromUtf8(s.name)},
                  {QStringLiteral("taskSource"), QString::fromUtf8(s.source)},
                  {QStringLiteral("cronTaskId"), orNull(s.cronTaskId)},
                  {QStringLiteral("cronTaskName"), s.cronTaskId ? QJsonValue(QString::fromUtf8(s.name)) : QJsonValue()},
                  {QStringLiteral("status"), QString::fromUtf8(s.status)},
                  {QStringLiteral("startTime"), orNull(s.start)},
                  {QStringLiteral("endTime"), orNull(s.end)},
                  {QStringLiteral("costTime"), orNull(s.cost)},
                  {QStringLiteral("threadId"), s.start ? QJsonValue(QStringLiteral("th_") + QString::fromUtf8(s.taskId)) : QJsonValue()},
                  {QStringLiteral("userId"), 10001},
                  {QStringLiteral("chainIndex"), s.cronTaskId ? QJsonValue(s.chainIndex) : QJsonValue()},
                  {QStringLiteral("parentTaskId"), orNull(s.parentTaskId)},
                  {QStringLiteral("target"), orNull(s.target)},
                  {QStringLiteral("prompt"), QStringLiteral("请围绕「%1」给出结构化研究结论，并列出主要风险。").arg(QString::fromUtf8(s.name))},
                  {QStringLiteral("agentName"), QString::fromUtf8(s.agent)},
                  {QStringLiteral("localWorkDir"), QJsonValue()},
                  {QStringLiteral("cronExpr"), orNull(s.cronExpr)},
                  {QStringLiteral("startDate"), s.cronExpr ? QJsonValue(QStringLiteral("2025-03-01")) : QJsonValue()},
                  {QStringLiteral("createTime"), QStringLiteral("2025-03-01 08:12:00")}};
    return o;
}

QString report(const QString &title, const QString &body) {
    return QStringLiteral("# %1\n\n%2\n\n## 风险提示\n\n- 宏观经济波动与行业政策变化\n- 数据截至报告生成时点，仅供参考\n").arg(title, body);
}

}  // namespace

TaskState::TaskState() {
    templates = QJsonArray{
        templ(1, "个股深度分析", "个股研究", "Fundamental-Equity-Research-Agent",
              "请对所选股票进行深度基本面分析：主营业务、财务质量、估值水平与核心风险，最后给出投资结论。", "DAY", "09:30",
              "每个交易日开盘前，为自选股生成一份基本面深度报告", 1),
        templ(2, "技术面周度复盘", "技术分析", "Technical-Analysis-Trading-Agent",
              "复盘所选股票本周的量价走势、均线与关键支撑压力位，给出下周的交易参考。", "WEEK", "16:00",
              "每周收盘后复盘技术形态与资金动向", 1),
        templ(3, "盘前市场情绪速览", "市场情绪", "Market-Sentiment-Capital-Flow-Analysis-Agent",
              "汇总隔夜外盘、北向资金与热点板块情绪，输出今日 A 股盘前速览。", "DAY", "08:45", "无需选股，每日推送盘前情绪", 0),
        templ(4, "产业链景气跟踪", "行业研究", "Industry-Industrial-Chain-Research-Agent",
              "跟踪所选股票所在产业链上下游的价格、库存与订单变化，判断景气拐点。", "WEEK", "09:00", "按周跟踪产业链景气度", 1),
        templ(5, "月度组合风险归因", "组合管理", "Portfolio-Risk-Performance-Attribution-Agent",
              "对所选股票构成的组合做月度收益与风险归因，指出主要贡献与拖累因素。", "MONTH", "18:00", "每月末输出组合归因报告", 1),
    };
    QJsonObject t1 = templates.at(0).toObject();
    t1.insert(QStringLiteral("sortOrder"), 1);
    templates.replace(0, t1);
    QJsonObject t2 = templates.at(1).toObject();
    t2.insert(QStringLiteral("sort_order"), 2);  // older records carry the snake_case key
    templates.replace(1, t2);

    const RowSeed seeds[] = {
        {"cron-101", "贵州茅台（600519）个股深度分析", "CRON", 101, 0, 0, "SUCCESS", "2025-03-05 09:30:00", "2025-03-05 09:36:42", 402,
         "600519", "Fundamental-Equity-Research-Agent", "0 30 9 * * ?"},
        {"cron-next-102", "贵州茅台（600519）技术面周度复盘", "CRON", 102, 101, 1, "SUCCESS", "2025-03-05 09:37:00",
         "2025-03-05 09:41:15", 255, "600519", "Technical-Analysis-Trading-Agent", "0 0 16 ? * FRI"},
        {"cron-103", "宁德时代（300750）个股深度分析", "CRON", 103, 0, 0, "RUNNING", "2025-03-05 10:00:00", nullptr, 0, "300750",
         "Fundamental-Equity-Research-Agent", "0 0 10 * * ?"},
        {"cron-104", "每日盘前市场情绪速览", "CRON", 104, 0, 0, "PENDING", nullptr, nullptr, 0, nullptr,
         "Market-Sentiment-Capital-Flow-Analysis-Agent", "0 45 8 * * ?"},
        {"7001", "比亚迪（002594）产业链景气跟踪", "MANUAL", 0, 0, 0, "FAILED", "2025-03-04 15:00:00", "2025-03-04 15:02:40", 160,
         "002594", "Industry-Industrial-Chain-Research-Agent", nullptr},
        {"7002", "中国平安（601318）估值修复逻辑", "MANUAL", 0, 0, 0, "COMPLETED", "2025-03-03 14:20:00", "2025-03-03 14:27:05", 425,
         "601318", "Fundamental-Equity-Research-Agent", nullptr},
    };
    for (const RowSeed &s : seeds) {
        const QJsonObject r = row(s);
        rows.append(r);
        if (s.cronTaskId) {
            cronTasks.insert(s.cronTaskId, QJsonObject{{QStringLiteral("id"), s.cronTaskId},
                                                       {QStringLiteral("taskName"), r.value(QStringLiteral("taskName"))},
                                                       {QStringLiteral("cronExpr"), r.value(QStringLiteral("cronExpr"))},
                                                       {QStringLiteral("targetSubject"), r.value(QStringLiteral("target"))},
                                                       {QStringLiteral("agentName"), r.value(QStringLiteral("agentName"))},
                                                       {QStringLiteral("taskStatus"), 1},
                                                       {QStringLiteral("startDate"), QStringLiteral("2025-03-01")},
                                                       {QStringLiteral("endDate"), QStringLiteral("2025-12-31")}});
        }
    }
    reports.insert(QStringLiteral("cron-101"),
                   report(QStringLiteral("贵州茅台（600519）个股深度分析"),
                          QStringLiteral("## 核心结论\n\n公司高端白酒龙头地位稳固，2024 年营收同比增长约 15%，直销渠道占比持续提升。\n\n"
                                         "| 指标 | 2023 | 2024E |\n|---|---|---|\n| 营业收入（亿元） | 1505 | 1730 |\n| 归母净利润（亿元） | 747 | 860 |\n")));
    reports.insert(QStringLiteral("cron-next-102"),
                   report(QStringLiteral("贵州茅台（600519）技术面周度复盘"),
                          QStringLiteral("本周股价在 60 日均线附近企稳，成交量温和放大，关注 1650 元压力位。")));
    reports.insert(QStringLiteral("7002"), report(QStringLiteral("中国平安（601318）估值修复逻辑"),
                                                  QStringLiteral("寿险新业务价值连续两个季度转正，当前 PEV 处于历史低位区间。")));

    const char *const stockSeeds[][3] = {{"600519", "贵州茅台", "SH"}, {"300750", "宁德时代", "SZ"}, {"002594", "比亚迪", "SZ"},
                                         {"601318", "中国平安", "SH"}, {"000858", "五粮液", "SZ"},   {"600036", "招商银行", "SH"},
                                         {"688981", "中芯国际", "SH"}};
    for (const auto &s : stockSeeds) {
        stocks.append(QJsonObject{{QStringLiteral("code"), QString::fromUtf8(s[0])},
                                  {QStringLiteral("name"), QString::fromUtf8(s[1])},
                                  {QStringLiteral("market"), QString::fromUtf8(s[2])}});
    }
    const char *const modelSeeds[][3] = {
        {"Fundamental-Equity-Research-Agent", "基本面研究智能体", "财务、估值与商业模式的深度研究"},
        {"Technical-Analysis-Trading-Agent", "技术分析智能体", "量价形态、趋势与交易信号"},
        {"Market-Sentiment-Capital-Flow-Analysis-Agent", "市场情绪与资金流智能体", "情绪指标、北向与主力资金动向"},
        {"Industry-Industrial-Chain-Research-Agent", "产业链研究智能体", "上下游景气与竞争格局"},
        {"Portfolio-Risk-Performance-Attribution-Agent", "组合风险归因智能体", "组合收益拆解与风险暴露"},
    };
    for (const auto &m : modelSeeds) {
        models.append(QJsonObject{{QStringLiteral("name"), QString::fromUtf8(m[0])},
                                  {QStringLiteral("displayName"), QString::fromUtf8(m[1])},
                                  {QStringLiteral("description"), QString::fromUtf8(m[2])}});
    }
}

int TaskState::indexOfTask(const QString &taskId) const {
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

Reply notFound(const QString &what) { return Reply::error(404, what); }

void setRunning(TaskState &tasks, int index) {
    QJsonObject r = tasks.rows.at(index).toObject();
    r.insert(QStringLiteral("status"), QStringLiteral("RUNNING"));
    r.insert(QStringLiteral("startTime"), nowText());
    r.insert(QStringLiteral("endTime"), QJsonValue());
    r.insert(QStringLiteral("costTime"), QJsonValue());
    tasks.rows.replace(index, r);
}

}  // namespace

void installTaskRoutes(Server &server) {
    const QString base = QStringLiteral("/api/task-center/");

    server.route("GET", base + QStringLiteral("templates"),
                 [&server](const Request &) { return Reply::envelope(server.state<TaskState>().templates); });

    server.route("GET", base + QStringLiteral("list"), [&server](const Request &r) {
        const TaskState &tasks = server.state<TaskState>();
        const int page = qMax(1, r.queryValue(QStringLiteral("page")).toInt());
        const int size = qBound(1, r.queryValue(QStringLiteral("pageSize")).toInt(), 100);
        const QString status = r.queryValue(QStringLiteral("status")).toUpper();
        const QString keyword = r.queryValue(QStringLiteral("keyword")).trimmed();
        QJsonArray matched;
        for (const QJsonValue &v : tasks.rows) {
            const QJsonObject o = v.toObject();
            if (!status.isEmpty() && o.value(QStringLiteral("status")).toString() != status) continue;
            if (!keyword.isEmpty() && !o.value(QStringLiteral("taskName")).toString().contains(keyword, Qt::CaseInsensitive)) continue;
            matched.append(o);
        }
        QJsonArray pageRows;
        for (qsizetype i = qsizetype(page - 1) * size; i < matched.size() && pageRows.size() < size; ++i) pageRows.append(matched.at(i));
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
        int i = tasks.indexOfTask(id);
        if (i < 0 && numeric) i = tasks.indexOfCron(n);
        if (i < 0) return notFound(QStringLiteral("任务不存在"));
        QJsonObject detail = tasks.rows.at(i).toObject();
        const QString taskId = detail.value(QStringLiteral("taskId")).toString();
        detail.insert(QStringLiteral("hasReport"), tasks.reports.contains(taskId));
        detail.insert(QStringLiteral("steps"), QJsonArray{QStringLiteral("获取行情与财务数据"), QStringLiteral("生成分析报告"),
                                                          QStringLiteral("推送通知")});
        if (numeric && tasks.cronTasks.contains(n)) detail.insert(QStringLiteral("cronTask"), tasks.cronTasks.value(n));
        return Reply::envelope(detail);
    });

    server.route("GET", base + QStringLiteral("report/:taskId"), [&server](const Request &r) {
        const TaskState &tasks = server.state<TaskState>();
        const QString id = r.params.value(QStringLiteral("taskId"));
        if (!tasks.reports.contains(id)) return notFound(QStringLiteral("报告不存在或尚未生成"));
        return Reply::envelope(QJsonObject{{QStringLiteral("taskId"), id},
                                           {QStringLiteral("content"), tasks.reports.value(id)},
                                           {QStringLiteral("fileName"), id + QStringLiteral(".md")}});
    });

    server.route("GET", base + QStringLiteral("download/:taskId"), [&server](const Request &r) {
        const TaskState &tasks = server.state<TaskState>();
        const QString id = r.params.value(QStringLiteral("taskId"));
        if (!tasks.reports.contains(id)) return notFound(QStringLiteral("报告不存在或尚未生成"));
        Reply reply = Reply::raw(tasks.reports.value(id).toUtf8(), "text/markdown; charset=utf-8");
        reply.headers.append(qMakePair(QByteArray("Content-Disposition"), "attachment; filename=\"" + id.toUtf8() + ".md\""));
        return reply;
    });

    server.route("POST", base + QStringLiteral("rerun"), [&server](const Request &r) {
        TaskState &tasks = server.state<TaskState>();
        const QString id = r.json().toObject().value(QStringLiteral("taskId")).toString();
        const int i = tasks.indexOfTask(id);
        if (i < 0) return notFound(QStringLiteral("任务不存在"));
        setRunning(tasks, i);
        return Reply::envelope(QJsonObject{{QStringLiteral("taskId"), id}, {QStringLiteral("status"), QStringLiteral("RUNNING")}});
    });

    server.route("DELETE", base + QStringLiteral("delete"), [&server](const Request &r) {
        TaskState &tasks = server.state<TaskState>();
        const QString id = r.queryValue(QStringLiteral("taskId"));
        int removed = 0;
        if (id.startsWith(QLatin1String("cron-")) && id.mid(5).toLongLong() > 0) {
            // A cron task goes with every row it heads.
            const qint64 cron = id.mid(5).toLongLong();
            for (qsizetype i = tasks.rows.size() - 1; i >= 0; --i) {
                const QJsonObject o = tasks.rows.at(i).toObject();
                if (o.value(QStringLiteral("cronTaskId")).toInteger() == cron || o.value(QStringLiteral("parentTaskId")).toInteger() == cron) {
                    tasks.reports.remove(o.value(QStringLiteral("taskId")).toString());
                    tasks.rows.removeAt(i);
                    ++removed;
                }
            }
            tasks.cronTasks.remove(cron);
        } else if (const int i = tasks.indexOfTask(id); i >= 0) {
            tasks.rows.removeAt(i);
            tasks.reports.remove(id);
            removed = 1;
        }
        if (!removed) return notFound(QStringLiteral("任务不存在"));
        return Reply::envelope(QJsonObject{{QStringLiteral("removed"), removed}});
    });

    server.route("POST", base + QStringLiteral("cron-task/register"), [&server](const Request &r) {
        TaskState &tasks = server.state<TaskState>();
        const QJsonObject body = r.json().toObject();
        const auto fail = [](const QString &message) {
            return Reply::json(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("message"), message}});
        };
        const QString name = body.value(QStringLiteral("taskName")).toString().trimmed();
        if (name.isEmpty()) return fail(QStringLiteral("任务名称不能为空"));
        if (body.value(QStringLiteral("cronExpr")).toString().trimmed().isEmpty()) return fail(QStringLiteral("执行周期不能为空"));
        if (body.value(QStringLiteral("agentName")).toString().isEmpty()) return fail(QStringLiteral("请选择执行智能体"));
        if (body.value(QStringLiteral("needTarget")).toInt() == 1 && body.value(QStringLiteral("targetSubject")).toString().isEmpty())
            return fail(QStringLiteral("请至少选择一个分析标的"));
        const qint64 id = ++tasks.nextCronId;
        QJsonObject cron = body;
        cron.insert(QStringLiteral("id"), id);
        tasks.cronTasks.insert(id, cron);
        const QString target = body.value(QStringLiteral("targetSubject")).toString();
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
        tasks.rows.prepend(newRow);
        return Reply::json(QJsonObject{{QStringLiteral("ok"), true},
                                       {QStringLiteral("cronTaskId"), id},
                                       {QStringLiteral("message"), QStringLiteral("定时任务创建成功")}});
    });

    server.route("GET", base + QStringLiteral("stocks"), [&server](const Request &) { return Reply::envelope(server.state<TaskState>().stocks); });
    server.route("GET", base + QStringLiteral("models"), [&server](const Request &) { return Reply::envelope(server.state<TaskState>().models); });

    // Cron tasks: the client only triggers them; the rest serves demos and tests.
    const auto cronOf = [&server](const Request &r, qint64 *id) {
        bool ok = false;
        *id = r.params.value(QStringLiteral("id")).toLongLong(&ok);
        return ok && server.state<TaskState>().cronTasks.contains(*id);
    };
    server.route("POST", QStringLiteral("/api/cron/task/:id/trigger"), [&server, cronOf](const Request &r) {
        qint64 id = 0;
        if (!cronOf(r, &id)) return notFound(QStringLiteral("定时任务不存在"));
        TaskState &tasks = server.state<TaskState>();
        const int i = tasks.indexOfCron(id);
        if (i >= 0) setRunning(tasks, i);
        const QString runId = QStringLiteral("run_%1_%2").arg(id).arg(++tasks.runCounter);
        return Reply::envelope(QJsonObject{{QStringLiteral("cronTaskId"), id}, {QStringLiteral("runId"), runId}}, 200,
                               QStringLiteral("已触发执行"));
    });
    server.route("GET", QStringLiteral("/api/cron/task/:id"), [&server, cronOf](const Request &r) {
        qint64 id = 0;
        if (!cronOf(r, &id)) return notFound(QStringLiteral("定时任务不存在"));
        return Reply::envelope(server.state<TaskState>().cronTasks.value(id));
    });
    server.route("DELETE", QStringLiteral("/api/cron/task/:id"), [&server, cronOf](const Request &r) {
        qint64 id = 0;
        if (!cronOf(r, &id)) return notFound(QStringLiteral("定时任务不存在"));
        TaskState &tasks = server.state<TaskState>();
        tasks.cronTasks.remove(id);
        for (qsizetype i = tasks.rows.size() - 1; i >= 0; --i) {
            if (tasks.rows.at(i).toObject().value(QStringLiteral("cronTaskId")).toInteger() == id) tasks.rows.removeAt(i);
        }
        return Reply::envelope(QJsonValue::Null);
    });
    for (const auto &[action, status] : {std::pair{"pause", 0}, std::pair{"resume", 1}}) {
        server.route("POST", QStringLiteral("/api/cron/task/:id/") + QLatin1String(action), [&server, cronOf, status](const Request &r) {
            qint64 id = 0;
            if (!cronOf(r, &id)) return notFound(QStringLiteral("定时任务不存在"));
            QJsonObject &cron = server.state<TaskState>().cronTasks[id];
            cron.insert(QStringLiteral("taskStatus"), status);
            return Reply::envelope(cron);
        });
    }
}

}  // namespace standin
