/*
 * Handles creating threads, listing and starting their runs, and paging each run's messages. All
 * records live in the server's ChatState, and each unfinished run's scripted course lives in
 * ChatRunCourses. Starting a run stores the question and a course at step 0. Each listing of the
 * thread's runs calls advance on every run that still has a course; advance writes messages
 * through append and statuses through setStatus, and the listing drops the course once the run
 * ends. Message paging reads what append stored, ordered by a seq counter that all runs in
 * ChatState share.
 */
#include "standin/routes_chat_runs.h"

#include "standin/chat_state.h"
#include "standin/credit_state.h"
#include "standin/seed.h"

#include <QDateTime>
#include <algorithm>

// Runs of the stand-in agent server, on the threads of ChatState (routes_chat.cpp serves the rest).
//
// A run moves one step each time its thread's runs are listed, which is what the client's poll
// does: pending → running (reasoning and a search call) → running (the search result; a deep run
// also presents its report file) → success (the final answer). A marker word in the question picks
// another course:
//   #402        starting the run answers 402 {"detail": "积分余额不足，请充值后使用"}
//   #429        starting the run answers 429 {"detail": "请求过于频繁，请稍后重试"}
//   #500        starting the run answers 500 {"message": "internal server error"}
//   #timeout    creating the thread (the marker is in its title) is never answered
//   #fail       the run ends with status "error" and the error "模型服务异常：上游响应超时"
//   #vanish     the run is gone from the listing after its first listing
//   #stay       the run stays "running", adding reasoning at every listing
//   #middleware the run completes with middleware messages only
//   #many       the run completes with 120 messages (tool calls and their results)
// Run messages are paged from the newest: at most `limit`, older than `before_seq`.
// Seeded (seed/chat.json): the thread kStandinActiveThreadId, an agent run still running (#stay).

namespace standin {

namespace {

// Base path for every route here; the run routes add "/:id/runs" and the message route adds more
// segments after that.
const QString kRoutesChatRunsThreads = QStringLiteral("/api/deerflow/api/threads");
// The "middleware:" prefix of this caller is what keeps these messages out of the thread's values
// in append.
const QString kMiddlewareTitle = QStringLiteral("middleware:title_generation");

// The 404 body reads "<what> not found", for example "Thread not found".
Reply routesChatRunsNotFound(const QString &what) {
    return Reply::json(QJsonObject{{QStringLiteral("detail"), what + QStringLiteral(" not found")}}, 404);
}

// Content may be a plain string or an array of parts. Only parts typed "text" are kept, joined by
// newlines. A value that is neither a string nor an array yields an empty string, which the start
// route rejects with 422.
QString routesChatRunsTextOf(const QJsonValue &content) {
    if (content.isString()) return content.toString();
    QStringList parts;
    for (const QJsonValue &p : content.toArray()) {
        const QJsonObject o = p.toObject();
        if (o.value(QStringLiteral("type")) == QJsonValue(QStringLiteral("text")))
            parts << o.value(QStringLiteral("text")).toString();
    }
    return parts.join(QLatin1Char('\n'));
}

// Markers are tested in this order and the first match wins, so a question containing both "#fail"
// and "#stay" gets "#fail". No marker yields an empty string, which means the default course.
QString scenarioOf(const QString &text) {
    for (const char *marker :
         {"#402", "#429", "#500", "#timeout", "#fail", "#vanish", "#stay", "#middleware", "#many"}) {
        if (text.contains(QLatin1String(marker))) return QString::fromLatin1(marker);
    }
    return {};
}

// Appends one record to a run, in seq order, and to its thread's state unless it is middleware's.
void append(ChatState &s, const QString &runId, const QJsonObject &record, const QString &caller) {
    // The thread is found through the run record's thread_id, so the record must carry it before
    // anything is appended.
    ChatState::Run &run = s.runs[runId];
    const QString threadId = run.record.value(QStringLiteral("thread_id")).toString();
    ChatState::ThreadRec &t = s.threads[threadId];
    // seq comes from one counter in ChatState, so it rises across all runs, not per run.
    // created_at is copied from the record's additional_kwargs and is null when that field is
    // absent.
    run.messages.append(QJsonObject{
        {QStringLiteral("run_id"), runId},
        {QStringLiteral("seq"), ++s.seq},
        {QStringLiteral("content"), record},
        {QStringLiteral("metadata"), QJsonObject{{QStringLiteral("caller"), caller}}},
        {QStringLiteral("created_at"),
         record.value(QStringLiteral("additional_kwargs")).toObject().value(QStringLiteral("created_at"))}});
    // Middleware messages stay in the run's own list, so the messages route still returns them,
    // but they never reach the thread's values.messages. The timestamps below are updated in
    // either case.
    if (!caller.startsWith(QLatin1String("middleware:"))) {
        // values and messages are copies, so the updated array must be inserted back into values
        // and values back into the thread.
        QJsonObject values = t.thread.value(QStringLiteral("values")).toObject();
        QJsonArray messages = values.value(QStringLiteral("messages")).toArray();
        messages.append(record);
        values.insert(QStringLiteral("messages"), messages);
        t.thread.insert(QStringLiteral("values"), values);
    }
    const QString now = ChatState::iso(QDateTime::currentDateTimeUtc());
    t.thread.insert(QStringLiteral("updated_at"), now);
    run.record.insert(QStringLiteral("updated_at"), now);
}

// An error is written only when it is non-empty, and an earlier error is never removed.
void setStatus(ChatState &s, const QString &runId, const QString &status, const QString &error = {}) {
    ChatState::Run &run = s.runs[runId];
    run.record.insert(QStringLiteral("status"), status);
    if (!error.isEmpty()) run.record.insert(QStringLiteral("error"), error);
}

// An unknown run id yields an empty status, which advance treats as ended.
QString statusOf(ChatState &s, const QString &runId) {
    return s.runs.value(runId).record.value(QStringLiteral("status")).toString();
}

// One step of a run's course; true when the run has ended.
bool advance(Server &server, ChatState &s, const QString &runId, ChatRunCourses::Course &c) {
    const QString status = statusOf(s, runId);
    // Any status other than pending or running counts as ended, so step is not counted and the
    // listing drops the course.
    if (status != QLatin1String("pending") && status != QLatin1String("running")) return true;  // cancelled meanwhile
    // step counts the listings that moved the run; a seeded course resumes from its stored step.
    ++c.step;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString sc = c.scenario;
    // The first eight characters of the run id make the tool call ids and the report file name
    // distinct per run.
    const QString short8 = runId.left(8);
    const QString search = QStringLiteral("call_search_") + short8;

    // This course never returns true. Each listing adds one reasoning-only AI message numbered
    // with the step, so the third listing adds number 3.
    if (sc == QLatin1String("#stay")) {
        setStatus(s, runId, QStringLiteral("running"));
        append(s, runId,
               ChatState::ai(QString(), QJsonArray(), QStringLiteral("继续核对第 %1 组数据。").arg(c.step), now),
               QStringLiteral("lead_agent"));
        return false;
    }
    // One middleware title message is appended at every step. Step 1 leaves the run running, and
    // step 2 ends it with success after two such messages. No credit is consumed on this course.
    if (sc == QLatin1String("#middleware")) {
        append(s, runId,
               ChatState::ai(QStringLiteral("会话标题：") + c.question.left(10), QJsonArray(), QString(), now),
               kMiddlewareTitle);
        if (c.step < 2) {
            setStatus(s, runId, QStringLiteral("running"));
            return false;
        }
        setStatus(s, runId, QStringLiteral("success"));
        return true;
    }
    // Step 1 only marks the run running. Step 2 appends 59 call/result pairs and a closing answer,
    // which is 119 messages in one listing.
    if (sc == QLatin1String("#many")) {
        setStatus(s, runId, QStringLiteral("running"));
        if (c.step < 2) return false;
        for (int i = 0; i < 59; ++i) {
            const QString call = QStringLiteral("call_kline_%1_%2").arg(short8).arg(i);
            append(s, runId,
                   ChatState::ai(
                       QString(),
                       QJsonArray{ChatState::toolCall(call, QStringLiteral("get_kline"), {{QStringLiteral("day"), i}})},
                       QString(), now),
                   QStringLiteral("lead_agent"));
            // For i = 0 the result names day 1 and price 1500; for i = 58 it names day 59 and
            // price 1558.
            append(s, runId,
                   ChatState::tool(call, QStringLiteral("get_kline"),
                                   QStringLiteral("第 %1 日收盘 %2 元").arg(i + 1).arg(1500 + i), now),
                   QStringLiteral("lead_agent"));
        }
        append(s, runId, ChatState::ai(QStringLiteral("已核对 59 个交易日的行情。"), QJsonArray(), QString(), now),
               QStringLiteral("lead_agent"));
        setStatus(s, runId, QStringLiteral("success"));
        return true;
    }

    // The default, #fail and #vanish courses all pass through step 1: the run becomes running,
    // gets a search call whose query starts with the question's first 20 characters, and gets a
    // middleware title message.
    if (c.step == 1) {
        setStatus(s, runId, QStringLiteral("running"));
        append(s, runId,
               ChatState::ai(QString(),
                             QJsonArray{ChatState::toolCall(
                                 search, QStringLiteral("web_search"),
                                 {{QStringLiteral("query"), c.question.left(20) + QStringLiteral(" 最新财报")}})},
                             QStringLiteral("先检索最新财报与行情数据。"), now),
               QStringLiteral("lead_agent"));
        append(s, runId, ChatState::ai(QStringLiteral("标题：") + c.question.left(10), QJsonArray(), QString(), now),
               kMiddlewareTitle);
        return false;
    }
    // #fail ends at step 2 with status error, so the search call never gets a result, no answer is
    // written and no credit is consumed.
    if (sc == QLatin1String("#fail")) {
        setStatus(s, runId, QStringLiteral("error"), QStringLiteral("模型服务异常：上游响应超时"));
        return true;
    }
    // At step 2 the search result is added. Deep runs also present a report file and store it as
    // an artifact of the course's thread, with markdown headed by the full question.
    if (c.step == 2) {
        append(s, runId,
               ChatState::tool(search, QStringLiteral("web_search"),
                               QStringLiteral("检索到 5 条结果：营收同比增长 12.3%，毛利率 52.1%。"), now),
               QStringLiteral("lead_agent"));
        if (c.deep) {
            const QString path = QStringLiteral("/mnt/user-data/outputs/研究报告_%1.md").arg(short8);
            const QString present = QStringLiteral("call_present_") + short8;
            append(s, runId,
                   ChatState::ai(QString(),
                                 QJsonArray{ChatState::toolCall(present, QStringLiteral("present_files"),
                                                                {{QStringLiteral("filepaths"), QJsonArray{path}}})},
                                 QStringLiteral("整理成报告文件。"), now),
                   QStringLiteral("lead_agent"));
            append(s, runId,
                   ChatState::tool(present, QStringLiteral("present_files"), QStringLiteral("已展示 1 个文件"), now),
                   QStringLiteral("lead_agent"));
            s.addArtifact(s.threads[c.threadId], path,
                          QStringLiteral("# %1\n\n营收同比增长 12.3%，毛利率 52.1%。\n\n## "
                                         "风险提示\n\n以上内容基于公开数据整理，仅供研究参考。\n")
                              .arg(c.question)
                              .toUtf8(),
                          now);
        }
        return false;
    }
    // Step 3 or any later step writes the final answer from the question's first 30 characters. A
    // seeded course stored at step 2 or more therefore finishes on its next listing.
    QString answer = QStringLiteral("## 投研简报：%1\n\n- 营收同比增长 12.3%；\n- 毛利率 52.1%，环比持平。")
                         .arg(c.question.left(30));
    if (c.deep)
        answer +=
            QStringLiteral("\n\n已生成并保存至 /mnt/user-data/outputs/研究报告_%1.md，请在附件中查看。").arg(short8);
    append(s, runId, ChatState::ai(answer, QJsonArray(), QStringLiteral("结论：基本面稳健。"), now),
           QStringLiteral("lead_agent"));
    setStatus(s, runId, QStringLiteral("success"));
    // Credit is consumed only on this successful path: 15.6 under "atlas-r1" for deep runs and 2.4
    // under "atlas-v3" otherwise. The description is a prefix plus the question's first 30
    // characters.
    server.state<CreditState>().consume(
        c.deep ? 15.6 : 2.4, c.deep ? QStringLiteral("atlas-r1") : QStringLiteral("atlas-v3"), runId,
        (c.deep ? QStringLiteral("深度研究：") : QStringLiteral("速答：")) + c.question.left(30));
    return true;
}

// The seeded runs that are still running take their course from the seed.
void seedCourses(ChatRunCourses &courses) {
    // Only runs whose seed entry has a non-empty "course" object get a course. The question stays
    // empty, so title text and search query built from it come out with no question text; a
    // missing "step" becomes 0.
    for (const QJsonValue &threadValue : seed(QStringLiteral("chat")).value(QStringLiteral("threads")).toArray()) {
        const QJsonObject thread = threadValue.toObject();
        for (const QJsonValue &runValue : thread.value(QStringLiteral("runs")).toArray()) {
            const QJsonObject run = runValue.toObject();
            const QJsonObject course = run.value(QStringLiteral("course")).toObject();
            if (course.isEmpty()) continue;
            courses.courses.insert(run.value(QStringLiteral("id")).toString(),
                                   ChatRunCourses::Course{thread.value(QStringLiteral("id")).toString(), QString(),
                                                          course.value(QStringLiteral("scenario")).toString(),
                                                          course.value(QStringLiteral("deep")).toBool(),
                                                          course.value(QStringLiteral("step")).toInt()});
        }
    }
}

}  // namespace

// Seeds the courses when the routes are installed. Each handler keeps a pointer to the server, so
// the server must outlive its routes.
void installChatRunRoutes(Server &server) {
    Server *srv = &server;
    seedCourses(server.state<ChatRunCourses>());

    server.route("POST", kRoutesChatRunsThreads, [srv](const Request &r) {
        const QJsonObject metadata = r.json().toObject().value(QStringLiteral("metadata")).toObject();
        // Only the thread title in the request metadata is checked for the marker, and a matching
        // request gets no thread and no answer.
        if (metadata.value(QStringLiteral("title")).toString().contains(QLatin1String("#timeout")))
            return Reply::hang();
        ChatState::ThreadRec &t =
            srv->state<ChatState>().createThread(ChatState::newId(), metadata, QDateTime::currentDateTimeUtc());
        return Reply::json(t.thread);
    });

    server.route("GET", kRoutesChatRunsThreads + QStringLiteral("/:id/runs"), [srv](const Request &r) {
        ChatState &s = srv->state<ChatState>();
        ChatRunCourses &courses = srv->state<ChatRunCourses>();
        const ChatState::ThreadRec *t = s.thread(r.params.value(QStringLiteral("id")));
        if (!t) return routesChatRunsNotFound(QStringLiteral("Thread"));
        // Iterating runIds from the end lists the most recently added run first, going by addRun's
        // order.
        QJsonArray out;  // newest first
        const QStringList runIds = t->runIds;
        for (auto it = runIds.crbegin(); it != runIds.crend(); ++it) {
            auto course = courses.courses.find(*it);
            if (course != courses.courses.end()) {
                // A #vanish course keeps its entry after step 1 because the erase below spares it.
                // Every later listing skips the run, although its record and messages remain
                // reachable by id. A seeded #vanish course at step 1 or more is hidden from the
                // first listing.
                if (course->scenario == QLatin1String("#vanish") && course->step >= 1) continue;
                // Ended courses are erased, so an ended run is listed unchanged afterwards and
                // advance is not called for it again.
                if (advance(*srv, s, *it, *course) && course->scenario != QLatin1String("#vanish"))
                    courses.courses.erase(course);
            }
            // The record is read after advancing, so the reply already shows the status just
            // reached.
            out.append(s.runs.value(*it).record);
        }
        return Reply::json(out);
    });

    server.route("POST", kRoutesChatRunsThreads + QStringLiteral("/:id/runs"), [srv](const Request &r) {
        ChatState &s = srv->state<ChatState>();
        ChatState::ThreadRec *t = s.thread(r.params.value(QStringLiteral("id")));
        if (!t) return routesChatRunsNotFound(QStringLiteral("Thread"));
        const QJsonObject body = r.json().toObject();
        // Only the last input message supplies the question; earlier ones are ignored.
        const QJsonArray input =
            body.value(QStringLiteral("input")).toObject().value(QStringLiteral("messages")).toArray();
        const QString question =
            routesChatRunsTextOf(input.isEmpty() ? QJsonValue()
                                                 : input.last().toObject().value(QStringLiteral("content")))
                .trimmed();
        // A missing input array, or a last message with no text after trimming, gives 422.
        if (question.isEmpty())
            return Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("input.messages is empty")}}, 422);
        const QString scenario = scenarioOf(question);
        // The error markers return before any state changes: no run, title or metadata merge is
        // written.
        if (scenario == QLatin1String("#402"))
            return Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("积分余额不足，请充值后使用")}},
                               402);
        if (scenario == QLatin1String("#429"))
            return Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("请求过于频繁，请稍后重试")}},
                               429);
        if (scenario == QLatin1String("#500"))
            return Reply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("internal server error")}}, 500);

        const QJsonObject metadata = body.value(QStringLiteral("metadata")).toObject();
        const QString assistant = body.value(QStringLiteral("assistant_id")).toString(QStringLiteral("agent"));
        // A run is deep when metadata.taskType is "agent" or the assistant is "lead_agent";
        // assistant_id defaults to "agent".
        const bool deep = metadata.value(QStringLiteral("taskType")) == QJsonValue(QStringLiteral("agent")) ||
                          assistant == QLatin1String("lead_agent");
        QJsonObject threadMetadata = t->thread.value(QStringLiteral("metadata")).toObject();
        // Keys already in the thread's metadata win, and the run's metadata only adds keys that
        // are new.
        for (auto it = metadata.begin(); it != metadata.end(); ++it) {
            if (!threadMetadata.contains(it.key())) threadMetadata.insert(it.key(), it.value());
        }
        t->thread.insert(QStringLiteral("metadata"), threadMetadata);
        // The title is set only while empty, from the question's first 24 characters.
        if (t->thread.value(QStringLiteral("values")).toObject().value(QStringLiteral("title")).toString().isEmpty())
            s.setTitle(*t, question.left(24));

        const QDateTime t0 = QDateTime::currentDateTimeUtc();
        const QString runId = ChatState::newId();
        // The run starts pending with the human question as its first message, tagged with caller
        // "user".
        ChatState::Run &run = s.addRun(*t, runId, QStringLiteral("pending"), metadata, assistant,
                                       {{ChatState::human(question, t0), QStringLiteral("user")}}, t0);
        run.record.insert(QStringLiteral("updated_at"), ChatState::iso(t0));
        // The course starts at step 0, so the first listing moves it to step 1. Its thread id
        // comes from the thread object's thread_id, not from the path.
        srv->state<ChatRunCourses>().courses.insert(
            runId, ChatRunCourses::Course{t->thread.value(QStringLiteral("thread_id")).toString(), question, scenario,
                                          deep, 0});
        return Reply::json(run.record);
    });

    server.route("GET", kRoutesChatRunsThreads + QStringLiteral("/:id/runs/:runId/messages"), [srv](const Request &r) {
        ChatState &s = srv->state<ChatState>();
        const QString runId = r.params.value(QStringLiteral("runId"));
        // Both the thread and the run must exist, but the run is not checked to belong to that
        // thread.
        if (!s.thread(r.params.value(QStringLiteral("id"))) || !s.runs.contains(runId))
            return routesChatRunsNotFound(QStringLiteral("Run"));
        // limit defaults to 50 and is clamped to 1..200; a non-numeric value parses as 0 and
        // becomes 1.
        const int limit = qBound(
            1, r.queryValue(QStringLiteral("limit")).isEmpty() ? 50 : r.queryValue(QStringLiteral("limit")).toInt(),
            200);
        const QString before = r.queryValue(QStringLiteral("before_seq"));
        QList<QJsonObject> older;
        for (const QJsonObject &m : std::as_const(s.runs[runId].messages)) {
            // With before_seq, only messages whose seq is below it are kept; a non-numeric
            // before_seq parses as 0 and keeps none.
            if (before.isEmpty() || m.value(QStringLiteral("seq")).toInteger() < before.toLongLong()) older << m;
        }
        // The newest limit messages among the kept ones are returned oldest first. With 120
        // messages and limit 50, from is 70, so messages 70 to 119 are returned and has_more is
        // true. The next page passes the first returned seq as before_seq.
        const qsizetype from = std::max<qsizetype>(0, older.size() - limit);
        QJsonArray data;
        for (qsizetype i = from; i < older.size(); ++i) data.append(older[i]);
        return Reply::json(QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("has_more"), from > 0}});
    });
}

}  // namespace standin
