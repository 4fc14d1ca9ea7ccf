/*
 * Serves an agent service's thread and run endpoints from a ChatRunsState kept by the server.
 * Every route reaches that state through one lambda that seeds three threads on first use. POST
 * creates threads and runs and records the question's marker as the run's scenario. Each GET of a
 * thread's runs calls advance on the listed runs, which appends the next messages and moves their
 * status, so polling drives them. Messages get an increasing seq, and the message routes read them
 * back by thread or by run, paging on seq.
 */
#include "standin/routes_chat_runs.h"

#include <QDateTime>
#include <algorithm>

// Runs on the stand-in agent server.
//
// A run moves one step each time its thread's runs are listed (which is what the client's poll
// does): pending → running (reasoning and a search call) → running (the search result and the
// report file) → success (the final answer). A marker word in the question picks another course:
//   #402        starting the run answers 402 {"detail": "积分余额不足，请充值后使用"}
//   #429        starting the run answers 429 {"detail": "请求过于频繁，请稍后重试"}
//   #500        starting the run answers 500 {"message": "internal server error"}
//   #timeout    creating the thread (the marker is in its title) is never answered
//   #fail       the run ends with status "error" and the error "模型服务异常：上游响应超时"
//   #vanish     the run is gone from the listing after its first listing
//   #stay       the run stays "running", adding reasoning at every listing
//   #middleware the run completes with middleware messages only
//   #many       the run completes with 120 messages (tool calls and their results)
// Seeded threads: "th-demo-maotai" (a finished agent answer with a report), "th-demo-ningde" (a
// chat whose run failed) and "th-demo-byd" (an agent run still running).

namespace standin {

namespace {

// Every route path below hangs off this base; the ":id" and ":runId" segments are read from
// req.params.
const QString kBase = QStringLiteral("/api/deerflow/api/threads");

// UTC with milliseconds, the same shape as the seeded timestamps.
QString nowText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// A human message whose content is a list of text parts, the shape that questionOf reads back.
QJsonObject human(const QString &id, const QString &text) {
    return {{QStringLiteral("type"), QStringLiteral("human")},
            {QStringLiteral("id"), id},
            {QStringLiteral("content"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                                {QStringLiteral("text"), text}}}}};
}

// An assistant message from lead_agent; reasoning and tool calls are added only when non-empty, so
// a plain answer carries neither key.
QJsonObject ai(const QString &id, const QString &text, const QString &reasoning = {}, const QJsonArray &calls = {}) {
    QJsonObject o{{QStringLiteral("type"), QStringLiteral("ai")},
                  {QStringLiteral("id"), id},
                  {QStringLiteral("content"), text},
                  {QStringLiteral("metadata"), QJsonObject{{QStringLiteral("agent_id"), QStringLiteral("lead_agent")}}}};
    if (!reasoning.isEmpty()) o.insert(QStringLiteral("additional_kwargs"), QJsonObject{{QStringLiteral("reasoning_content"), reasoning}});
    if (!calls.isEmpty()) o.insert(QStringLiteral("tool_calls"), calls);
    return o;
}

// A tool call; the matching tool message refers to it through tool_call_id.
QJsonObject call(const QString &id, const QString &name, const QJsonObject &args) {
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("args"), args}};
}

QJsonObject tool(const QString &id, const QString &callId, const QString &name, const QString &text) {
    return {{QStringLiteral("type"), QStringLiteral("tool")},
            {QStringLiteral("id"), id},
            {QStringLiteral("tool_call_id"), callId},
            {QStringLiteral("name"), name},
            {QStringLiteral("content"), text}};
}

// Metadata with caller "middleware:title", attached to title messages and to every message of a
// #middleware run.
const QJsonObject kMiddleware{{QStringLiteral("caller"), QStringLiteral("middleware:title")}};

QString scenarioOf(const QString &text) {
    // Markers are tried in this order and the first found wins: a question holding both #fail and
    // #stay runs as #fail, and "#5000" matches #500.
    for (const char *marker : {"#402", "#429", "#500", "#timeout", "#fail", "#vanish", "#stay", "#middleware", "#many"}) {
        if (text.contains(QLatin1String(marker))) return QString::fromLatin1(marker);
    }
    return {};
}

// Only the first input message counts; string content is taken as it is, and a list of parts is
// joined by newlines, with parts that lack text adding empty lines.
QString questionOf(const QJsonValue &body) {
    const QJsonArray messages = body[QStringLiteral("input")][QStringLiteral("messages")].toArray();
    if (messages.isEmpty()) return {};
    const QJsonValue content = messages.first()[QStringLiteral("content")];
    if (content.isString()) return content.toString();
    QStringList parts;
    for (const QJsonValue &p : content.toArray()) parts << p[QStringLiteral("text")].toString();
    return parts.join(QLatin1Char('\n'));
}

// Not-found answers are JSON with status 404 and a detail such as "Thread not found".
Reply notFound(const QString &what) { return Reply::json(QJsonObject{{QStringLiteral("detail"), what + QStringLiteral(" not found")}}, 404); }

void seed(ChatRunsState &s) {
    // Seeding happens once per state, on the first route call, because every route goes through
    // the state lambda.
    if (s.seeded) return;
    s.seeded = true;

    // thread and run create or overwrite records by id; run copies taskType, and agent_name when
    // present, from the thread into the run's metadata and lists the run on the thread.
    auto thread = [&](const QString &id, const QJsonObject &meta, const QString &at) -> ChatRunsState::ThreadRecord & {
        ChatRunsState::ThreadRecord &t = s.threads[id];
        t.threadId = id;
        t.metadata = meta;
        t.createdAt = at;
        t.updatedAt = at;
        return t;
    };
    auto run = [&](ChatRunsState::ThreadRecord &t, const QString &runId, const QString &status, const QString &at) -> ChatRunsState::RunRecord & {
        ChatRunsState::RunRecord &r = s.runs[runId];
        r.runId = runId;
        r.threadId = t.threadId;
        r.status = status;
        r.createdAt = at;
        r.updatedAt = at;
        r.metadata = QJsonObject{{QStringLiteral("taskType"), t.metadata.value(QStringLiteral("taskType"))}};
        if (t.metadata.contains(QStringLiteral("agent_name")))
            r.metadata.insert(QStringLiteral("agent_name"), t.metadata.value(QStringLiteral("agent_name")));
        t.runIds << runId;
        return r;
    };

    // A finished agent thread: the question, a search call and its result, a present_files call
    // and its result, then the report answer, with the report also listed as an artifact.
    ChatRunsState::ThreadRecord &maotai =
        thread(QStringLiteral("th-demo-maotai"),
               {{QStringLiteral("title"), QStringLiteral("贵州茅台（600519）深度分析")}, {QStringLiteral("taskType"), QStringLiteral("agent")}},
               QStringLiteral("2026-03-05T02:10:00.000Z"));
    run(maotai, QStringLiteral("run-demo-maotai"), QStringLiteral("success"), QStringLiteral("2026-03-05T02:10:01.000Z"));
    const QString report = QStringLiteral("/mnt/user-data/outputs/maotai_report.md");
    s.append(QStringLiteral("run-demo-maotai"), human(QStringLiteral("msg-demo-1"), QStringLiteral("请深度分析贵州茅台（600519）的基本面与估值")));
    s.append(QStringLiteral("run-demo-maotai"),
             ai(QStringLiteral("msg-demo-2"), QString(), QStringLiteral("先检索最新年报与批价数据。"),
                {call(QStringLiteral("call-demo-1"), QStringLiteral("web_search"), {{QStringLiteral("query"), QStringLiteral("贵州茅台 2025 年报 营收")}})}));
    s.append(QStringLiteral("run-demo-maotai"), tool(QStringLiteral("msg-demo-3"), QStringLiteral("call-demo-1"), QStringLiteral("web_search"),
                                                     QStringLiteral("2025 年营业总收入 1,741 亿元，同比增长 15.7%；归母净利润 862 亿元。")));
    s.append(QStringLiteral("run-demo-maotai"),
             ai(QStringLiteral("msg-demo-4"), QString(), QString(),
                {call(QStringLiteral("call-demo-2"), QStringLiteral("present_files"), {{QStringLiteral("filepaths"), QJsonArray{report}}})}));
    s.append(QStringLiteral("run-demo-maotai"), tool(QStringLiteral("msg-demo-5"), QStringLiteral("call-demo-2"), QStringLiteral("present_files"),
                                                     QStringLiteral("已展示 1 个文件")));
    s.append(QStringLiteral("run-demo-maotai"),
             ai(QStringLiteral("msg-demo-6"),
                QStringLiteral("## 贵州茅台（600519）投研简报\n\n- 2025 年营收同比增长 15.7%，直销占比继续提升；\n- 毛利率稳定在 91% 以上；\n"
                               "- 当前估值处于近五年 30% 分位。\n\n已生成并保存至 ") + report + QStringLiteral("，请在附件中查看。"),
                QStringLiteral("综合营收增速、毛利率与估值分位给出结论。")));
    maotai.artifacts.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("maotai_report.md")}, {QStringLiteral("virtual_path"), report}});

    ChatRunsState::ThreadRecord &ningde =
        thread(QStringLiteral("th-demo-ningde"),
               {{QStringLiteral("title"), QStringLiteral("宁德时代近期走势")}, {QStringLiteral("taskType"), QStringLiteral("chat")}},
               QStringLiteral("2026-03-06T07:45:00.000Z"));
    // A chat whose run ended in error before any answer, so only the question is stored.
    ChatRunsState::RunRecord &failed =
        run(ningde, QStringLiteral("run-demo-ningde"), QStringLiteral("error"), QStringLiteral("2026-03-06T07:45:01.000Z"));
    failed.error = QStringLiteral("模型服务异常：上游响应超时");
    s.append(QStringLiteral("run-demo-ningde"), human(QStringLiteral("msg-demo-7"), QStringLiteral("宁德时代最近一周走势如何？")));

    ChatRunsState::ThreadRecord &byd = thread(QStringLiteral("th-demo-byd"),
                                              {{QStringLiteral("title"), QStringLiteral("比亚迪产业链调研")},
                                               {QStringLiteral("taskType"), QStringLiteral("agent")},
                                               {QStringLiteral("agent_name"), QStringLiteral("industry_researcher")}},
                                              QStringLiteral("2026-03-07T01:00:00.000Z"));
    ChatRunsState::RunRecord &active =
        run(byd, QStringLiteral("run-demo-byd"), QStringLiteral("running"), QStringLiteral("2026-03-07T01:00:01.000Z"));
    // Seeded as #stay at step 1, so its first listing makes it step 2 and adds another reasoning
    // message; it never finishes.
    active.scenario = QStringLiteral("#stay");
    active.step = 1;
    s.append(QStringLiteral("run-demo-byd"), human(QStringLiteral("msg-demo-8"), QStringLiteral("梳理比亚迪的上游电池材料供应链")));
    s.append(QStringLiteral("run-demo-byd"), ai(QStringLiteral("msg-demo-9"), QString(), QStringLiteral("拆分正极、负极、电解液与隔膜四个环节。")));
}

}  // namespace

// seq is what lets run message pages be cut with before_seq; content already carries its own
// created_at from append.
QJsonObject ChatRunsState::Message::toJson() const {
    return {{QStringLiteral("run_id"), runId},
            {QStringLiteral("seq"), seq},
            {QStringLiteral("content"), content},
            {QStringLiteral("metadata"), metadata},
            {QStringLiteral("created_at"), createdAt}};
}

QJsonObject ChatRunsState::RunRecord::toJson() const {
    QJsonObject o{{QStringLiteral("run_id"), runId},
                  {QStringLiteral("thread_id"), threadId},
                  {QStringLiteral("assistant_id"), QStringLiteral("lead_agent")},
                  {QStringLiteral("status"), status},
                  {QStringLiteral("created_at"), createdAt},
                  {QStringLiteral("updated_at"), updatedAt},
                  {QStringLiteral("metadata"), metadata}};
    // error appears only once set, as for #fail or the seeded failed run.
    if (!error.isEmpty()) o.insert(QStringLiteral("error"), error);
    return o;
}

// Threads always report status idle; values holds only the title taken from metadata.
QJsonObject ChatRunsState::ThreadRecord::toJson() const {
    return {{QStringLiteral("thread_id"), threadId},
            {QStringLiteral("created_at"), createdAt},
            {QStringLiteral("updated_at"), updatedAt},
            {QStringLiteral("metadata"), metadata},
            {QStringLiteral("status"), QStringLiteral("idle")},
            {QStringLiteral("values"), QJsonObject{{QStringLiteral("title"), metadata.value(QStringLiteral("title"))}}}};
}

// Numbers messages from one counter shared by all runs, so seq grows in append order across
// threads, and stamps the same time into the message and its content.
ChatRunsState::Message &ChatRunsState::append(const QString &runId, QJsonObject content, QJsonObject metadata) {
    Message m;
    m.seq = nextSeq++;
    m.runId = runId;
    m.createdAt = nowText();
    content.insert(QStringLiteral("created_at"), m.createdAt);
    m.content = content;
    m.metadata = metadata;
    messages.append(m);
    return messages.last();
}

QList<ChatRunsState::Message> ChatRunsState::messagesOf(const QString &threadId) const {
    QList<Message> out;
    for (const Message &m : messages) {
        // Finds each message's thread through its run, keeping append order.
        if (runs.value(m.runId).threadId == threadId) out << m;
    }
    return out;
}

void ChatRunsState::advance(RunRecord &run) {
    // Only pending or running runs move; success, error and cancelled runs stay as they are, so
    // later listings return them unchanged.
    if (run.status != QLatin1String("pending") && run.status != QLatin1String("running")) return;
    // Every call that gets past the status check adds one to step, and step picks the stage below.
    ++run.step;
    run.updatedAt = nowText();
    const QString id = run.runId;
    const QString report = QStringLiteral("/mnt/user-data/outputs/report_%1.md").arg(id);
    const QString s = run.scenario;

    // Each reasoning text carries the step number, so every listing adds a message that differs
    // from the previous one.
    if (s == QLatin1String("#stay")) {
        run.status = QStringLiteral("running");
        append(id, ai(newId(QStringLiteral("msg")), QString(), QStringLiteral("继续核对第 %1 组数据。").arg(run.step)));
        return;
    }
    // #middleware sends title messages only: it is running after the first listing and a success
    // after the second.
    if (s == QLatin1String("#middleware")) {
        append(id, ai(newId(QStringLiteral("msg")), QStringLiteral("会话标题：") + run.question.left(10)), kMiddleware);
        if (run.step >= 2) run.status = QStringLiteral("success");
        else run.status = QStringLiteral("running");
        return;
    }
    // #many adds nothing at the first listing; at the second it adds 59 call and result pairs plus
    // a final answer, 119 messages, which with the question make 120.
    if (s == QLatin1String("#many")) {
        run.status = QStringLiteral("running");
        if (run.step < 2) return;
        for (int i = 0; i < 59; ++i) {
            const QString callId = newId(QStringLiteral("call"));
            append(id, ai(newId(QStringLiteral("msg")), QString(), QString(),
                          {call(callId, QStringLiteral("get_kline"), {{QStringLiteral("day"), i}})}));
            append(id, tool(newId(QStringLiteral("msg")), callId, QStringLiteral("get_kline"), QStringLiteral("第 %1 日收盘 %2 元").arg(i + 1).arg(1500 + i)));
        }
        append(id, ai(newId(QStringLiteral("msg")), QStringLiteral("已核对 59 个交易日的行情。")));
        run.status = QStringLiteral("success");
        return;
    }

    // Default first listing: reasoning with a web_search call whose id is built from the run id,
    // so step 2 can answer it, plus a middleware title message.
    if (run.step == 1) {
        run.status = QStringLiteral("running");
        append(id, ai(newId(QStringLiteral("msg")), QString(), QStringLiteral("先检索最新财报与行情数据。"),
                      {call(QStringLiteral("call-") + id + QStringLiteral("-search"), QStringLiteral("web_search"),
                            {{QStringLiteral("query"), run.question.left(20) + QStringLiteral(" 最新财报")}})}));
        append(id, ai(newId(QStringLiteral("msg")), QStringLiteral("标题：") + run.question.left(10)), kMiddleware);
        return;
    }
    // #fail shares the first step, then errors at the second instead of producing results.
    if (s == QLatin1String("#fail")) {
        run.status = QStringLiteral("error");
        run.error = QStringLiteral("模型服务异常：上游响应超时");
        return;
    }
    // Second listing: the search result, a present_files call for the report path, and its result.
    if (run.step == 2) {
        run.status = QStringLiteral("running");
        append(id, tool(newId(QStringLiteral("msg")), QStringLiteral("call-") + id + QStringLiteral("-search"), QStringLiteral("web_search"),
                        QStringLiteral("检索到 5 条结果：营收同比增长 12.3%，毛利率 52.1%。")));
        append(id, ai(newId(QStringLiteral("msg")), QString(), QStringLiteral("整理成报告文件。"),
                      {call(QStringLiteral("call-") + id + QStringLiteral("-files"), QStringLiteral("present_files"),
                            {{QStringLiteral("filepaths"), QJsonArray{report}}})}));
        append(id, tool(newId(QStringLiteral("msg")), QStringLiteral("call-") + id + QStringLiteral("-files"), QStringLiteral("present_files"),
                        QStringLiteral("已展示 1 个文件")));
        return;
    }
    // Third listing: the final answer naming the report, which is also added to the thread's
    // artifacts, and the run ends in success.
    append(id, ai(newId(QStringLiteral("msg")),
                  QStringLiteral("## 投研简报\n\n- 营收同比增长 12.3%；\n- 毛利率 52.1%，环比持平。\n\n已生成并保存至 ") + report +
                      QStringLiteral("，请在附件中查看。"),
                  QStringLiteral("结论：基本面稳健。")));
    threads[run.threadId].artifacts.append(
        QJsonObject{{QStringLiteral("name"), QStringLiteral("report_%1.md").arg(id)}, {QStringLiteral("virtual_path"), report}});
    run.status = QStringLiteral("success");
}

void installChatRunRoutes(Server &server) {
    Server *srv = &server;
    // Every route calls this instead of reading the state directly, which is what makes seeding
    // lazy; the server pointer must outlive the routes.
    auto state = [srv]() -> ChatRunsState & {
        ChatRunsState &s = srv->state<ChatRunsState>();
        seed(s);
        return s;
    };

    server.route("POST", kBase, [state](const Request &req) {
        ChatRunsState &s = state();
        const QJsonObject metadata = req.json()[QStringLiteral("metadata")].toObject();
        // A title containing #timeout returns Reply::hang before any thread is created, so nothing
        // is recorded for it.
        if (metadata.value(QStringLiteral("title")).toString().contains(QLatin1String("#timeout"))) return Reply::hang();
        ChatRunsState::ThreadRecord t;
        t.threadId = s.newId(QStringLiteral("th"));
        t.metadata = metadata;
        t.createdAt = t.updatedAt = nowText();
        s.threads.insert(t.threadId, t);
        return Reply::json(t.toJson());
    });

    server.route("GET", kBase + QStringLiteral("/:id"), [state](const Request &req) {
        ChatRunsState &s = state();
        const QString id = req.params.value(QStringLiteral("id"));
        // An existing thread is returned from its record; an unknown id gets 404.
        if (!s.threads.contains(id)) return notFound(QStringLiteral("Thread"));
        return Reply::json(s.threads.value(id).toJson());
    });

    server.route("GET", kBase + QStringLiteral("/:id/state"), [state](const Request &req) {
        ChatRunsState &s = state();
        const QString id = req.params.value(QStringLiteral("id"));
        if (!s.threads.contains(id)) return notFound(QStringLiteral("Thread"));
        QJsonArray records;
        // Gives the content of every message from every run on the thread, without seq or
        // metadata; next and tasks are always empty.
        for (const auto &m : s.messagesOf(id)) records.append(m.content);
        const QJsonObject values{{QStringLiteral("title"), s.threads.value(id).metadata.value(QStringLiteral("title"))},
                                 {QStringLiteral("messages"), records}};
        return Reply::json(QJsonObject{{QStringLiteral("values"), values}, {QStringLiteral("next"), QJsonArray()}, {QStringLiteral("tasks"), QJsonArray()}});
    });

    server.route("GET", kBase + QStringLiteral("/:id/messages"), [state](const Request &req) {
        ChatRunsState &s = state();
        const QString id = req.params.value(QStringLiteral("id"));
        if (!s.threads.contains(id)) return notFound(QStringLiteral("Thread"));
        // A missing or non-numeric limit parses as 0 and is raised to 1; messages are taken oldest
        // first, across the thread's runs.
        const int limit = std::max(1, req.queryValue(QStringLiteral("limit")).toInt());
        QJsonArray data;
        for (const auto &m : s.messagesOf(id)) {
            if (data.size() >= limit) break;
            data.append(m.toJson());
        }
        return Reply::json(QJsonObject{{QStringLiteral("data"), data}});
    });

    server.route("GET", kBase + QStringLiteral("/:id/artifacts"), [state](const Request &req) {
        ChatRunsState &s = state();
        const QString id = req.params.value(QStringLiteral("id"));
        if (!s.threads.contains(id)) return notFound(QStringLiteral("Thread"));
        // The artifacts are the bare array, which stays empty until a run finishes with a report.
        return Reply::json(s.threads.value(id).artifacts);
    });

    server.route("GET", kBase + QStringLiteral("/:id/runs"), [state](const Request &req) {
        ChatRunsState &s = state();
        const QString id = req.params.value(QStringLiteral("id"));
        if (!s.threads.contains(id)) return notFound(QStringLiteral("Thread"));
        QJsonArray list;
        const QStringList runIds = s.threads.value(id).runIds;
        // Lists newest first by walking runIds backwards; each run is advanced before it is
        // written, so the reply already shows the new step.
        for (auto it = runIds.crbegin(); it != runIds.crend(); ++it) {  // newest first
            ChatRunsState::RunRecord &run = s.runs[*it];
            // A #vanish run is listed while its step is still below 1 and advance takes it to 1;
            // after that it is skipped and never advanced again.
            if (run.scenario == QLatin1String("#vanish") && run.step >= 1) continue;
            s.advance(run);
            list.append(run.toJson());
        }
        return Reply::json(list);
    });

    server.route("POST", kBase + QStringLiteral("/:id/runs"), [state](const Request &req) {
        ChatRunsState &s = state();
        const QString id = req.params.value(QStringLiteral("id"));
        if (!s.threads.contains(id)) return notFound(QStringLiteral("Thread"));
        const QJsonValue body = req.json();
        const QString question = questionOf(body);
        const QString scenario = scenarioOf(question);
        // Error markers answer before any run or message exists, each with its own status and
        // body.
        if (scenario == QLatin1String("#402"))
            return Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("积分余额不足，请充值后使用")}}, 402);
        if (scenario == QLatin1String("#429"))
            return Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("请求过于频繁，请稍后重试")}}, 429);
        if (scenario == QLatin1String("#500"))
            return Reply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("internal server error")}}, 500);
        ChatRunsState::RunRecord run;
        run.runId = s.newId(QStringLiteral("run"));
        run.threadId = id;
        run.createdAt = run.updatedAt = nowText();
        run.metadata = body[QStringLiteral("metadata")].toObject();
        run.question = question;
        run.scenario = scenario;
        s.runs.insert(run.runId, run);
        ChatRunsState::ThreadRecord &t = s.threads[id];
        t.runIds << run.runId;
        t.updatedAt = run.createdAt;
        // The question is stored as the run's first message, tagged as middleware for #middleware
        // runs.
        s.append(run.runId, human(s.newId(QStringLiteral("msg")), question), scenario == QLatin1String("#middleware") ? kMiddleware : QJsonObject());
        // The reply shows the status the new run starts with; it changes only at the next listing.
        return Reply::json(QJsonObject{{QStringLiteral("run_id"), run.runId}, {QStringLiteral("thread_id"), id}, {QStringLiteral("status"), run.status}});
    });

    server.route("GET", kBase + QStringLiteral("/:id/runs/:runId/messages"), [state](const Request &req) {
        ChatRunsState &s = state();
        const QString runId = req.params.value(QStringLiteral("runId"));
        // A run id that exists but belongs to another thread also gets 404.
        if (!s.runs.contains(runId) || s.runs.value(runId).threadId != req.params.value(QStringLiteral("id")))
            return notFound(QStringLiteral("Run"));
        // Here limit defaults to 50 when absent, and anything below 1 becomes 1.
        const int limit = std::max(1, req.queryValue(QStringLiteral("limit")).isEmpty() ? 50 : req.queryValue(QStringLiteral("limit")).toInt());
        const QString beforeText = req.queryValue(QStringLiteral("before_seq"));
        QList<ChatRunsState::Message> older;
        for (const auto &m : std::as_const(s.messages)) {
            // before_seq keeps only messages older than the given seq; without it, all of the
            // run's messages qualify.
            if (m.runId == runId && (beforeText.isEmpty() || m.seq < beforeText.toLongLong())) older << m;
        }
        // Returns the newest limit of them, oldest first: with 120 qualifying and limit 50, from
        // is 70, entries 70 to 119 are sent and has_more is true, and passing the first sent seq
        // as before_seq gets the 50 before them.
        const qsizetype from = std::max<qsizetype>(0, older.size() - limit);
        QJsonArray data;
        for (qsizetype i = from; i < older.size(); ++i) data.append(older[i].toJson());
        return Reply::json(QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("has_more"), from > 0}});
    });

    server.route("POST", kBase + QStringLiteral("/:id/runs/:runId/cancel"), [state](const Request &req) {
        ChatRunsState &s = state();
        const QString runId = req.params.value(QStringLiteral("runId"));
        if (!s.runs.contains(runId)) return notFound(QStringLiteral("Run"));
        ChatRunsState::RunRecord &run = s.runs[runId];
        // Only a pending or running run becomes cancelled; any other keeps its status, which is
        // returned either way.
        if (run.status == QLatin1String("pending") || run.status == QLatin1String("running")) run.status = QStringLiteral("cancelled");
        return Reply::json(QJsonObject{{QStringLiteral("run_id"), runId}, {QStringLiteral("status"), run.status}});
    });
}

}  // namespace standin
