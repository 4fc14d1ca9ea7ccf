/*
 * Keeps an agent server's threads, runs, run messages and thread files in memory as JSON objects
 * shaped like the server's replies. Callers build message records with human, ai, toolCall and
 * tool, then pass them with a caller tag to addRun. addRun numbers each record with the shared seq
 * counter, stores it on the run and folds those not from middleware into the thread's
 * values.messages. thread() and createThread hand out a pointer and a reference into the threads
 * hash, so use them before that hash gets new entries.
 */
#pragma once

// The stand-in's agent server: threads with their runs, run messages and report files, and the
// model and agent catalogues. Runs finish at once with a short answer.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace standin {

struct ChatState {
    // One run as served: record is the run object, and messages wraps each message record with its
    // run_id, seq and caller, in the order addRun was given them.
    struct Run {
        QJsonObject record;           // run_id, thread_id, assistant_id, status, created_at, ...
        QList<QJsonObject> messages;  // run messages in seq order
    };
    struct Artifact {
        QString virtualPath;  // /mnt/user-data/outputs/...
        QByteArray content;
        QString modifiedAt;
    };
    struct ThreadRec {
        QJsonObject thread;  // thread_id, created_at, updated_at, metadata, status, values
        QStringList runIds;  // oldest first
        QList<Artifact> artifacts;
    };

    QHash<QString, ThreadRec> threads;
    // Keyed by run_id across every thread; addRun with an id already present replaces the stored
    // Run, while that thread's runIds lists the id a second time.
    QHash<QString, Run> runs;
    QJsonArray models;
    QJsonArray agents;
    // Shared by all runs and incremented before each use, so every stored message gets the next
    // number, rising across threads.
    qint64 seq = 0;
    int idCounter = 0;

    // UTC time with milliseconds, then three zeros for six fractional digits and a fixed +00:00
    // offset; a time of 09:05:03.120 ends in 09:05:03.120000+00:00.
    static QString iso(const QDateTime &t) {
        return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000+00:00");
    }
    // A fresh random UUID on each call, so message ids differ from one run of the program to the
    // next.
    static QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    ChatState() { seed(); }

    // The contains check keeps an unknown id from inserting an empty ThreadRec through operator[];
    // it returns null instead.
    ThreadRec *thread(const QString &id) { return threads.contains(id) ? &threads[id] : nullptr; }

    // Replaces any thread of the same id, dropping its runIds and artifacts; a new thread starts
    // idle, with equal created_at and updated_at and an empty values.messages.
    ThreadRec &createThread(const QString &id, const QJsonObject &metadata, const QDateTime &when) {
        ThreadRec rec;
        rec.thread = QJsonObject{{QStringLiteral("thread_id"), id},
                                 {QStringLiteral("created_at"), iso(when)},
                                 {QStringLiteral("updated_at"), iso(when)},
                                 {QStringLiteral("metadata"), metadata},
                                 {QStringLiteral("status"), QStringLiteral("idle")},
                                 {QStringLiteral("values"), QJsonObject{{QStringLiteral("messages"), QJsonArray()}}}};
        threads.insert(id, rec);
        // Returns the hash's copy rather than the local rec, so edits through the reference reach
        // the stored thread.
        return threads[id];
    }

    // Human content is an array holding one text part, whereas ai content is a plain string.
    static QJsonObject human(const QString &text, const QDateTime &when) {
        return {{QStringLiteral("type"), QStringLiteral("human")},
                {QStringLiteral("id"), newId()},
                {QStringLiteral("content"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                                   {QStringLiteral("text"), text}}}},
                {QStringLiteral("additional_kwargs"), QJsonObject{{QStringLiteral("created_at"), iso(when)}}}};
    }
    // The id carries a run- prefix, agent_id is always lead_agent, and reasoning_content is added
    // only for non-empty reasoning.
    static QJsonObject ai(const QString &text, const QJsonArray &toolCalls, const QString &reasoning,
                          const QDateTime &when) {
        QJsonObject kwargs{{QStringLiteral("created_at"), iso(when)}};
        if (!reasoning.isEmpty()) kwargs.insert(QStringLiteral("reasoning_content"), reasoning);
        return {{QStringLiteral("type"), QStringLiteral("ai")},
                {QStringLiteral("id"), QStringLiteral("run-") + newId()},
                {QStringLiteral("content"), text},
                {QStringLiteral("tool_calls"), toolCalls},
                {QStringLiteral("additional_kwargs"), kwargs},
                {QStringLiteral("metadata"), QJsonObject{{QStringLiteral("agent_id"), QStringLiteral("lead_agent")}}}};
    }
    // The caller picks the id so that a later tool message can name it as its tool_call_id.
    static QJsonObject toolCall(const QString &id, const QString &name, const QJsonObject &args) {
        return {{QStringLiteral("id"), id},
                {QStringLiteral("name"), name},
                {QStringLiteral("args"), args},
                {QStringLiteral("type"), QStringLiteral("tool_call")}};
    }
    static QJsonObject tool(const QString &callId, const QString &name, const QString &result, const QDateTime &when) {
        return {{QStringLiteral("type"), QStringLiteral("tool")},
                {QStringLiteral("id"), newId()},
                {QStringLiteral("name"), name},
                {QStringLiteral("tool_call_id"), callId},
                {QStringLiteral("content"), result},
                {QStringLiteral("additional_kwargs"), QJsonObject{{QStringLiteral("created_at"), iso(when)}}}};
    }

    // Appends one finished run with the given message records; updates the thread's values.
    Run &addRun(ThreadRec &t, const QString &runId, const QString &status, const QJsonObject &metadata,
                const QString &assistantId, const QList<QPair<QJsonObject, QString>> &records, const QDateTime &when,
                const QString &error = {}) {
        // The thread id comes from the thread record itself, and both the run and the thread get
        // an updated_at 20 seconds after when.
        const QString threadId = t.thread.value(QStringLiteral("thread_id")).toString();
        Run run;
        run.record = QJsonObject{{QStringLiteral("run_id"), runId},
                                 {QStringLiteral("thread_id"), threadId},
                                 {QStringLiteral("assistant_id"), assistantId},
                                 {QStringLiteral("status"), status},
                                 {QStringLiteral("created_at"), iso(when)},
                                 {QStringLiteral("updated_at"), iso(when.addSecs(20))},
                                 {QStringLiteral("metadata"), metadata},
                                 {QStringLiteral("multitask_strategy"), QStringLiteral("reject")}};
        if (!error.isEmpty()) run.record.insert(QStringLiteral("error"), error);
        // QJsonObject values are copies, so values and its messages are taken out, extended, and
        // written back to the thread after the loop.
        QJsonObject values = t.thread.value(QStringLiteral("values")).toObject();
        QJsonArray stateMessages = values.value(QStringLiteral("messages")).toArray();
        for (const auto &[record, caller] : records) {
            // Each pair is a message record and its caller; created_at is copied from the record's
            // additional_kwargs.
            run.messages.append(QJsonObject{
                {QStringLiteral("run_id"), runId},
                {QStringLiteral("seq"), ++seq},
                {QStringLiteral("content"), record},
                {QStringLiteral("metadata"), QJsonObject{{QStringLiteral("caller"), caller}}},
                {QStringLiteral("created_at"),
                 record.value(QStringLiteral("additional_kwargs")).toObject().value(QStringLiteral("created_at"))}});
            // A caller such as middleware:title keeps its message in the run's list only, out of
            // the thread's state messages.
            if (!caller.startsWith(QLatin1String("middleware:"))) stateMessages.append(record);
        }
        values.insert(QStringLiteral("messages"), stateMessages);
        t.thread.insert(QStringLiteral("values"), values);
        t.thread.insert(QStringLiteral("updated_at"), iso(when.addSecs(20)));
        t.runIds.append(runId);
        runs.insert(runId, run);
        return runs[runId];
    }

    void setTitle(ThreadRec &t, const QString &title) {
        QJsonObject values = t.thread.value(QStringLiteral("values")).toObject();
        values.insert(QStringLiteral("title"), title);
        t.thread.insert(QStringLiteral("values"), values);
    }

    void addArtifact(ThreadRec &t, const QString &virtualPath, const QByteArray &content, const QDateTime &when) {
        t.artifacts.append(Artifact{virtualPath, content, iso(when)});
    }

    // The name is the last path segment and the size is the byte count; only a .md suffix yields
    // text/markdown, so outputs/report.md lists as report.md with text/markdown.
    QJsonArray artifactList(const ThreadRec &t) const {
        QJsonArray out;
        for (const Artifact &a : t.artifacts) {
            out.append(QJsonObject{{QStringLiteral("name"), a.virtualPath.section(QLatin1Char('/'), -1)},
                                   {QStringLiteral("virtual_path"), a.virtualPath},
                                   {QStringLiteral("size"), qint64(a.content.size())},
                                   {QStringLiteral("mime_type"), a.virtualPath.endsWith(QLatin1String(".md"))
                                                                     ? QStringLiteral("text/markdown")
                                                                     : QStringLiteral("application/octet-stream")},
                                   {QStringLiteral("modified_at"), a.modifiedAt}});
        }
        return out;
    }

private:
    void seed();
};

}  // namespace standin
