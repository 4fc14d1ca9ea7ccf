// Agent-server routes: threads (create, get, patch, delete, search, state), runs (start, list,
// cancel, messages), thread messages, artifacts (list and download), and the model and agent
// catalogues. A started run is finished at once with a short answer; it costs credits.
#include "standin/chat_state.h"
#include "standin/credit_state.h"
#include "standin/routes_chat_runs.h"
#include "standin/seed.h"
#include "standin/server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace standin {

namespace {

// Base path of every thread route here; each route appends to it.
const QString kRoutesChatThreads = QStringLiteral("/api/deerflow/api/threads");

Reply routesChatNotFound(const QString &what) {
    return Reply::json(QJsonObject{{QStringLiteral("detail"), what + QStringLiteral(" not found")}}, 404);
}

// Text of a message's content. A string is used as is; an array keeps only its parts of type
// "text", joined by newlines. Any other value gives an empty string.
QString routesChatTextOf(const QJsonValue &content) {
    if (content.isString()) return content.toString();
    QStringList parts;
    for (const QJsonValue &p : content.toArray()) {
        const QJsonObject o = p.toObject();
        if (o.value(QStringLiteral("type")) == QJsonValue(QStringLiteral("text")))
            parts << o.value(QStringLiteral("text")).toString();
    }
    return parts.join(QLatin1Char('\n'));
}

// Wraps the title and body in a Markdown report that ends with a fixed risk-notice section. It is
// used both for seeded artifacts and for the report of a deep run.
QString reportMarkdown(const QString &title, const QString &body) {
    return QStringLiteral("# %1\n\n%2\n\n## 风险提示\n\n以上内容基于公开数据整理，仅供研究参考。\n").arg(title, body);
}

}  // namespace

// The demo conversations of seed/chat.json: times count back from now (a thread's "ageSeconds")
// and forward from the thread's start (a message's or report's "at").
void ChatState::seed() {
    // standin::seed is named in full because this member function is itself called seed.
    const QJsonObject data = standin::seed(QStringLiteral("chat"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QJsonValue &threadValue : data.value(QStringLiteral("threads")).toArray()) {
        const QJsonObject seeded = threadValue.toObject();
        // Example: a thread with ageSeconds 3600 starts an hour ago, and a message with "at" 30 is
        // stamped 30 s after that start.
        const QDateTime start = now.addSecs(-seeded.value(QStringLiteral("ageSeconds")).toInteger());
        const auto at = [&start](const QJsonObject &item) {
            return start.addSecs(item.value(QStringLiteral("at")).toInteger());
        };
        ThreadRec &thread = createThread(seeded.value(QStringLiteral("id")).toString(),
                                         seeded.value(QStringLiteral("metadata")).toObject(), start);
        if (seeded.contains(QStringLiteral("title")))
            setTitle(thread, seeded.value(QStringLiteral("title")).toString());
        for (const QJsonValue &runValue : seeded.value(QStringLiteral("runs")).toArray()) {
            const QJsonObject run = runValue.toObject();
            QList<QPair<QJsonObject, QString>> records;
            for (const QJsonValue &messageValue : run.value(QStringLiteral("messages")).toArray()) {
                const QJsonObject message = messageValue.toObject();
                const QString type = message.value(QStringLiteral("type")).toString();
                const QString text = message.value(QStringLiteral("text")).toString();
                QJsonObject record;
                // Any type other than "human" or "tool" is built as an AI message, with optional
                // tool calls and reasoning.
                if (type == QLatin1String("human")) {
                    record = human(text, at(message));
                } else if (type == QLatin1String("tool")) {
                    record = tool(message.value(QStringLiteral("callId")).toString(),
                                  message.value(QStringLiteral("name")).toString(),
                                  message.value(QStringLiteral("result")).toString(), at(message));
                } else {
                    QJsonArray calls;
                    for (const QJsonValue &callValue : message.value(QStringLiteral("toolCalls")).toArray()) {
                        const QJsonObject call = callValue.toObject();
                        calls.append(toolCall(call.value(QStringLiteral("id")).toString(),
                                              call.value(QStringLiteral("name")).toString(),
                                              call.value(QStringLiteral("args")).toObject()));
                    }
                    record = ai(text, calls, message.value(QStringLiteral("reasoning")).toString(), at(message));
                }
                // Each record is paired with its "caller" string; addRun receives these pairs.
                records.append({record, message.value(QStringLiteral("caller")).toString()});
            }
            addRun(thread, run.value(QStringLiteral("id")).toString(), run.value(QStringLiteral("status")).toString(),
                   run.value(QStringLiteral("metadata")).toObject(),
                   run.value(QStringLiteral("assistantId")).toString(), records, start,
                   run.value(QStringLiteral("error")).toString());
        }
        for (const QJsonValue &artifactValue : seeded.value(QStringLiteral("artifacts")).toArray()) {
            const QJsonObject artifact = artifactValue.toObject();
            addArtifact(thread, artifact.value(QStringLiteral("path")).toString(),
                        reportMarkdown(artifact.value(QStringLiteral("title")).toString(),
                                       artifact.value(QStringLiteral("body")).toString())
                            .toUtf8(),
                        at(artifact));
        }
    }
    // The model and agent catalogues come from the same seed and are served unchanged by the
    // /api/uc routes.
    models = data.value(QStringLiteral("models")).toArray();
    agents = data.value(QStringLiteral("agents")).toArray();
}

void installChatRoutes(Server &server) {
    // Runs that really run (routes_chat_runs.cpp); installed first, so their routes win.
    installChatRunRoutes(server);

    // Every route reaches the state through this accessor, which holds a reference to server, so
    // the server must outlive its routes.
    const auto st = [&server]() -> ChatState & { return server.state<ChatState>(); };

    server.route("POST", kRoutesChatThreads, [st](const Request &r) {
        ChatState &s = st();
        const QJsonObject body = r.json().toObject();
        const QString id = ChatState::newId();
        ChatState::ThreadRec &t =
            s.createThread(id, body.value(QStringLiteral("metadata")).toObject(), QDateTime::currentDateTimeUtc());
        return Reply::json(t.thread);
    });

    server.route("POST", kRoutesChatThreads + QStringLiteral("/search"), [st](const Request &r) {
        const QJsonObject body = r.json().toObject();
        // limit defaults to 20 and is clamped to 1..100; a negative offset is treated as 0.
        const int limit = qBound(1, body.value(QStringLiteral("limit")).toInt(20), 100);
        const int offset = qMax(0, body.value(QStringLiteral("offset")).toInt());
        QList<QJsonObject> all;
        for (const ChatState::ThreadRec &t : std::as_const(st().threads)) all << t.thread;
        // Newest first, comparing updated_at as text. This follows time order only while all
        // stamps share one ISO format.
        std::sort(all.begin(), all.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value(QStringLiteral("updated_at")).toString() > b.value(QStringLiteral("updated_at")).toString();
        });
        QJsonArray out;
        // For example, offset 20 with limit 20 returns sorted items 20 to 39, or fewer at the end.
        for (qsizetype i = offset; i < all.size() && out.size() < limit; ++i) out.append(all[i]);
        return Reply::json(out);
    });

    server.route("GET", kRoutesChatThreads + QStringLiteral("/:id"), [st](const Request &r) {
        const ChatState::ThreadRec *t = st().thread(r.params.value(QStringLiteral("id")));
        return t ? Reply::json(t->thread) : routesChatNotFound(QStringLiteral("Thread"));
    });

    server.route("PATCH", kRoutesChatThreads + QStringLiteral("/:id"), [st](const Request &r) {
        ChatState::ThreadRec *t = st().thread(r.params.value(QStringLiteral("id")));
        if (!t) return routesChatNotFound(QStringLiteral("Thread"));
        QJsonObject metadata = t->thread.value(QStringLiteral("metadata")).toObject();
        const QJsonObject changes = r.json().toObject().value(QStringLiteral("metadata")).toObject();
        // A shallow merge: body metadata keys overwrite the thread's keys. Any patch, even an
        // empty one, moves updated_at to now.
        for (auto it = changes.begin(); it != changes.end(); ++it) metadata.insert(it.key(), it.value());
        t->thread.insert(QStringLiteral("metadata"), metadata);
        t->thread.insert(QStringLiteral("updated_at"), ChatState::iso(QDateTime::currentDateTimeUtc()));
        return Reply::json(t->thread);
    });

    server.route("DELETE", kRoutesChatThreads + QStringLiteral("/:id"), [st](const Request &r) {
        ChatState &s = st();
        const QString id = r.params.value(QStringLiteral("id"));
        ChatState::ThreadRec *t = s.thread(id);
        if (!t) return routesChatNotFound(QStringLiteral("Thread"));
        // The thread's runs are removed first, so that no run record is left without its thread.
        for (const QString &runId : std::as_const(t->runIds)) s.runs.remove(runId);
        s.threads.remove(id);
        return Reply::json(QJsonObject());
    });

    server.route("GET", kRoutesChatThreads + QStringLiteral("/:id/state"), [st](const Request &r) {
        const ChatState::ThreadRec *t = st().thread(r.params.value(QStringLiteral("id")));
        if (!t) return routesChatNotFound(QStringLiteral("Thread"));
        // The thread's state is shaped as a finished snapshot, with empty next and tasks arrays.
        // created_at reports the thread's updated_at.
        return Reply::json(QJsonObject{{QStringLiteral("values"), t->thread.value(QStringLiteral("values"))},
                                       {QStringLiteral("next"), QJsonArray()},
                                       {QStringLiteral("tasks"), QJsonArray()},
                                       {QStringLiteral("metadata"), t->thread.value(QStringLiteral("metadata"))},
                                       {QStringLiteral("created_at"), t->thread.value(QStringLiteral("updated_at"))}});
    });

    server.route("GET", kRoutesChatThreads + QStringLiteral("/:id/runs"), [st](const Request &r) {
        ChatState &s = st();
        const ChatState::ThreadRec *t = s.thread(r.params.value(QStringLiteral("id")));
        if (!t) return routesChatNotFound(QStringLiteral("Thread"));
        QJsonArray out;  // newest first
        // runIds is kept oldest first, so walking it backwards gives newest first.
        for (auto it = t->runIds.crbegin(); it != t->runIds.crend(); ++it) out.append(s.runs.value(*it).record);
        return Reply::json(out);
    });

    server.route("POST", kRoutesChatThreads + QStringLiteral("/:id/runs"), [&server, st](const Request &r) {
        ChatState &s = st();
        ChatState::ThreadRec *t = s.thread(r.params.value(QStringLiteral("id")));
        if (!t) return routesChatNotFound(QStringLiteral("Thread"));
        const QJsonObject body = r.json().toObject();
        const QJsonArray inputMessages =
            body.value(QStringLiteral("input")).toObject().value(QStringLiteral("messages")).toArray();
        // Only the last input message is the question. It is trimmed, and a missing, empty or
        // whitespace-only question is answered with 422.
        const QString question =
            routesChatTextOf(inputMessages.isEmpty() ? QJsonValue()
                                                     : inputMessages.last().toObject().value(QStringLiteral("content")))
                .trimmed();
        if (question.isEmpty())
            return Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("input.messages is empty")}}, 422);
        const QJsonObject metadata = body.value(QStringLiteral("metadata")).toObject();
        // The default assistant is "agent".
        const QString assistant = body.value(QStringLiteral("assistant_id")).toString(QStringLiteral("agent"));
        // The run is deep when taskType is "agent" or the assistant is "lead_agent". A deep run
        // adds a report artifact, a different default model and a higher charge.
        const bool deep = metadata.value(QStringLiteral("taskType")) == QJsonValue(QStringLiteral("agent")) ||
                          assistant == QLatin1String("lead_agent");
        const QDateTime t0 = QDateTime::currentDateTimeUtc();
        const QString runId = ChatState::newId();

        QList<QPair<QJsonObject, QString>> records;
        records.append({ChatState::human(question, t0), QStringLiteral("user")});
        // The tool call and its result share the id "call_" plus the first 8 characters of the run
        // id, which is how the two are paired.
        const QString call = QStringLiteral("call_") + runId.left(8);
        // The records are scripted with times 300 ms apart after t0, and the final answer comes at
        // t0 + 1 s.
        records.append({ChatState::ai(QString(),
                                      QJsonArray{ChatState::toolCall(call, QStringLiteral("web_search"),
                                                                     QJsonObject{{QStringLiteral("query"), question}})},
                                      QStringLiteral("先检索与问题相关的最新公开信息。"), t0.addMSecs(300)),
                        QStringLiteral("lead_agent")});
        records.append({ChatState::tool(call, QStringLiteral("web_search"),
                                        QStringLiteral("检索到 8 条相关资讯与公告摘要。"), t0.addMSecs(600)),
                        QStringLiteral("lead_agent")});
        QString answer = QStringLiteral(
                             "关于「%1」的要点：\n\n1. 近期公开信息显示基本面未见明显变化。\n2. "
                             "估值处于历史中位附近。\n3. 建议结合自身风险偏好审慎判断。")
                             .arg(question);
        if (deep) {
            // The report's path uses the first 8 characters of the run id, so each deep run writes
            // its own artifact.
            const QString path = QStringLiteral("/mnt/user-data/outputs/研究报告_%1.md").arg(runId.left(8));
            const QString present = QStringLiteral("call_present_") + runId.left(8);
            records.append({ChatState::ai(QString(),
                                          QJsonArray{ChatState::toolCall(
                                              present, QStringLiteral("present_files"),
                                              QJsonObject{{QStringLiteral("filepaths"), QJsonArray{path}}})},
                                          QString(), t0.addMSecs(900)),
                            QStringLiteral("lead_agent")});
            records.append({ChatState::tool(present, QStringLiteral("present_files"), QStringLiteral("已展示 1 个文件"),
                                            t0.addMSecs(950)),
                            QStringLiteral("lead_agent")});
            // The artifact is stored before the final answer is changed, so the report holds the
            // answer without the attachment note.
            s.addArtifact(*t, path, reportMarkdown(question, answer).toUtf8(), t0);
            answer += QStringLiteral("\n\n完整报告已生成，见附件。");
        }
        records.append({ChatState::ai(answer, QJsonArray(), QString(), t0.addSecs(1)), QStringLiteral("lead_agent")});

        QJsonObject threadMetadata = t->thread.value(QStringLiteral("metadata")).toObject();
        // Run metadata only fills in keys the thread lacks; keys the thread already has are never
        // overwritten.
        for (auto it = metadata.begin(); it != metadata.end(); ++it) {
            if (!threadMetadata.contains(it.key())) threadMetadata.insert(it.key(), it.value());
        }
        t->thread.insert(QStringLiteral("metadata"), threadMetadata);
        // A thread without a title gets the first 24 characters of its first question.
        if (t->thread.value(QStringLiteral("values")).toObject().value(QStringLiteral("title")).toString().isEmpty())
            s.setTitle(*t, question.left(24));
        // The run is recorded as already finished with "success"; nothing runs in the background.
        ChatState::Run &run = s.addRun(*t, runId, QStringLiteral("success"), metadata, assistant, records, t0);

        // An explicit context.model_name wins; otherwise deep runs use atlas-r1 and others
        // atlas-v3.
        const QString model = body.value(QStringLiteral("context"))
                                  .toObject()
                                  .value(QStringLiteral("model_name"))
                                  .toString(deep ? QStringLiteral("atlas-r1") : QStringLiteral("atlas-v3"));
        // Deep runs cost 15.6 credits and quick ones 2.4. The charge is linked to the run id and
        // described with the first 30 characters of the question.
        server.state<CreditState>().consume(
            deep ? 15.6 : 2.4, model, runId,
            (deep ? QStringLiteral("深度研究：") : QStringLiteral("速答：")) + question.left(30));
        return Reply::json(run.record);
    });

    server.route("POST", kRoutesChatThreads + QStringLiteral("/:id/runs/:runId/cancel"), [st](const Request &r) {
        ChatState &s = st();
        // The run is found by runId alone; the :id segment is not consulted.
        if (!s.runs.contains(r.params.value(QStringLiteral("runId")))) return routesChatNotFound(QStringLiteral("Run"));
        ChatState::Run &run = s.runs[r.params.value(QStringLiteral("runId"))];
        const QString status = run.record.value(QStringLiteral("status")).toString();
        // Only pending or running runs become interrupted. A finished run is returned as it is,
        // without an error.
        if (status == QLatin1String("pending") || status == QLatin1String("running"))
            run.record.insert(QStringLiteral("status"), QStringLiteral("interrupted"));
        return Reply::json(run.record);
    });

    server.route("GET", kRoutesChatThreads + QStringLiteral("/:id/runs/:runId/messages"), [st](const Request &r) {
        ChatState &s = st();
        const QString runId = r.params.value(QStringLiteral("runId"));
        if (!s.thread(r.params.value(QStringLiteral("id"))) || !s.runs.contains(runId))
            return routesChatNotFound(QStringLiteral("Run"));
        // limit defaults to 50 and is clamped to 1..200.
        const int limit = qBound(
            1, r.queryValue(QStringLiteral("limit")).isEmpty() ? 50 : r.queryValue(QStringLiteral("limit")).toInt(),
            200);
        const QString before = r.queryValue(QStringLiteral("before_seq"));
        QJsonArray data;
        bool more = false;
        for (const QJsonObject &m : std::as_const(s.runs[runId].messages)) {
            // With before_seq, only messages whose seq is below it are kept, which pages back
            // through older messages.
            if (!before.isEmpty() && m.value(QStringLiteral("seq")).toInteger() >= before.toLongLong()) continue;
            // has_more is set only when one more matching message exists after the page is full.
            // For example, limit 2 with three matches returns two messages and has_more true.
            if (data.size() >= limit) {
                more = true;
                break;
            }
            data.append(m);
        }
        return Reply::json(QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("has_more"), more}});
    });

    server.route("GET", kRoutesChatThreads + QStringLiteral("/:id/messages"), [st](const Request &r) {
        ChatState &s = st();
        const ChatState::ThreadRec *t = s.thread(r.params.value(QStringLiteral("id")));
        if (!t) return routesChatNotFound(QStringLiteral("Thread"));
        // limit defaults to 100 and is clamped to 1..500. Messages come run by run, oldest run
        // first.
        const int limit = qBound(
            1, r.queryValue(QStringLiteral("limit")).isEmpty() ? 100 : r.queryValue(QStringLiteral("limit")).toInt(),
            500);
        QJsonArray data;
        bool more = false;
        for (const QString &runId : t->runIds) {
            // operator[] on the runs hash inserts an empty Run for an id it lacks, which then
            // yields no messages.
            for (const QJsonObject &m : std::as_const(s.runs[runId].messages)) {
                // The loop does not stop once the page is full; it only marks has_more for each
                // message left over.
                if (data.size() >= limit)
                    more = true;
                else
                    data.append(m);
            }
        }
        return Reply::json(QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("has_more"), more}});
    });

    // The listing must be registered before the download, whose "*" also matches an empty rest.
    server.route("GET", kRoutesChatThreads + QStringLiteral("/:id/artifacts"), [st](const Request &r) {
        const ChatState::ThreadRec *t = st().thread(r.params.value(QStringLiteral("id")));
        if (!t) return routesChatNotFound(QStringLiteral("Thread"));
        return Reply::json(st().artifactList(*t));
    });

    server.route("GET", kRoutesChatThreads + QStringLiteral("/:id/artifacts/*"), [st](const Request &r) {
        const ChatState::ThreadRec *t = st().thread(r.params.value(QStringLiteral("id")));
        if (!t) return routesChatNotFound(QStringLiteral("Thread"));
        // The wildcard match lacks the leading slash, so one is added before comparing it with the
        // stored virtual path, for example "/mnt/user-data/outputs/x.md".
        const QString path = QLatin1Char('/') + r.params.value(QStringLiteral("*"));
        for (const ChatState::Artifact &a : t->artifacts) {
            if (a.virtualPath == path) {
                // Files ending in .md are served as UTF-8 Markdown; anything else is served as raw
                // bytes.
                Reply reply =
                    Reply::raw(a.content, a.virtualPath.endsWith(QLatin1String(".md")) ? "text/markdown; charset=utf-8"
                                                                                       : "application/octet-stream");
                return reply;
            }
        }
        return routesChatNotFound(QStringLiteral("Artifact"));
    });

    // Both catalogues are returned inside the standard envelope, exactly as seeded.
    server.route("GET", QStringLiteral("/api/uc/models"), [st](const Request &) {
        return Reply::envelope(QJsonObject{{QStringLiteral("models"), st().models}});
    });

    server.route("GET", QStringLiteral("/api/uc/agents"), [st](const Request &) {
        return Reply::envelope(QJsonObject{{QStringLiteral("agents"), st().agents}});
    });
}

}  // namespace standin
