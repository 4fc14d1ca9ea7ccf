/*
 * FakeBackend implements every ChatBackend call by packing the operation name, its string
 * arguments and its serialized JSON body into a Call, then passing it to CallLog::dispatch. Tests
 * later find calls by operation name and settle the ones still waiting. ManualTimers hands each
 * timer to ManualTimerBank, so the test decides which interval fires. The free builders assemble
 * the RunMessage, record, Run, Thread and bubble values those calls return.
 */
#pragma once

// Fakes for driving a ChatSession by hand: a backend whose calls either answer at once through a
// handler or wait until the test settles them, timers that fire only when the test says so, and
// builders for run messages.

#include "../support/fake_calls.h"  // by path: benchmarks use the fakes too
#include "features/chat/chat_backend.h"
#include "features/chat/chat_session.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <any>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace chatfake {

using fakecall::Deferred;

// One recorded backend call, looked up by op.
struct Call {
    QString op;
    QStringList args;  // thread id, run id, before_seq ("" when none), ...
    QByteArray body;   // ordered bodies (metadata, context) as sent
    // FakeBackend always passes this as null to dispatch; the fixture expects a waiting logged
    // call to carry one that it can settle.
    std::shared_ptr<Deferred> deferred;
};

class FakeBackend : public ChatBackend, public fakecall::CallLog<Call> {
public:
    // A missing assistantId is recorded as an empty string, so "none" and "" look the same in
    // args.
    QCoro::Task<Thread> createThread(std::optional<QString> assistantId, json::ObjectWriter metadata) override {
        co_return co_await dispatch<Thread>(QStringLiteral("createThread"),
                                            (QStringList() << assistantId.value_or(QString())), metadata.bytes());
    }
    QCoro::Task<QString> startRun(QString threadId, std::optional<QString> assistantId, json::ObjectWriter context,
                                  json::ObjectWriter input, json::ObjectWriter metadata) override {
        // The three bodies are joined by newlines in the order context, input, metadata, so a test
        // can pick each one out by position.
        co_return co_await dispatch<QString>(QStringLiteral("startRun"),
                                             (QStringList() << threadId << assistantId.value_or(QString())),
                                             context.bytes() + '\n' + input.bytes() + '\n' + metadata.bytes());
    }
    QCoro::Task<> cancelRun(QString threadId, QString runId) override {
        // The result is thrown away; the bool type and isVoid only let a handler or test settle
        // the call with a value.
        co_await dispatch<bool>(QStringLiteral("cancelRun"), (QStringList() << threadId << runId), QByteArray(), true);
    }
    QCoro::Task<QList<Run>> listRuns(QString threadId) override {
        co_return co_await dispatch<QList<Run>>(QStringLiteral("listRuns"), (QStringList() << threadId));
    }
    QCoro::Task<RunMessagesPageResponse> getRunMessages(QString threadId, QString runId,
                                                        std::optional<qint64> beforeSeq) override {
        // Built before the await: GCC 12 mishandles temporaries of a conditional inside co_await.
        QStringList args;
        // An empty third argument stands for no before_seq; pageBefore in the fixture reads it
        // that way.
        args << threadId << runId << (beforeSeq ? QString::number(*beforeSeq) : QString());
        co_return co_await dispatch<RunMessagesPageResponse>(QStringLiteral("getRunMessages"), args);
    }
    QCoro::Task<ThreadState> getState(QString threadId) override {
        co_return co_await dispatch<ThreadState>(QStringLiteral("getState"), (QStringList() << threadId));
    }
    QCoro::Task<Thread> getThread(QString threadId) override {
        co_return co_await dispatch<Thread>(QStringLiteral("getThread"), (QStringList() << threadId));
    }
    QCoro::Task<RunMessagesPageResponse> getThreadMessages(QString threadId) override {
        co_return co_await dispatch<RunMessagesPageResponse>(QStringLiteral("getThreadMessages"),
                                                             (QStringList() << threadId));
    }
    QCoro::Task<QJsonArray> listThreadArtifacts(QString threadId) override {
        co_return co_await dispatch<QJsonArray>(QStringLiteral("listThreadArtifacts"), (QStringList() << threadId));
    }
    QCoro::Task<ModelsResponse> listModels() override {
        co_return co_await dispatch<ModelsResponse>(QStringLiteral("listModels"), QStringList());
    }

private:
    template <class T>
    QCoro::Task<T> dispatch(QString op, QStringList args, QByteArray body = {}, bool isVoid = false) {
        return CallLog::dispatch<T>(Call{op, args, body, nullptr}, isVoid);
    }
};

// Timers that fire only when the test fires them.
class ManualTimers : public ChatTimers, public fakecall::ManualTimerBank<ChatTimer> {
public:
    // The returned timer belongs to the caller; the bank keeps the interval and repeat flag so a
    // test can fire timers by interval.
    std::unique_ptr<ChatTimer> start(std::chrono::milliseconds interval, bool repeating,
                                     std::function<void()> fire) override {
        return add(interval, repeating, std::move(fire));
    }
};

// ---- Builders ----

inline RunMessage msg(qint64 seq, const QString &runId, QJsonObject content, QJsonObject metadata = {},
                      std::optional<QString> createdAt = std::nullopt) {
    // createdAt stays empty unless a value is passed.
    RunMessage message;
    message.seq = seq;
    message.runId = runId;
    message.content = std::move(content);
    message.metadata = std::move(metadata);
    message.createdAt = createdAt;
    return message;
}
inline QJsonObject humanRecord(const QString &id, const QString &text) {
    return {{QStringLiteral("type"), QStringLiteral("human")},
            {QStringLiteral("id"), id},
            {QStringLiteral("content"), text}};
}
// Reasoning and tool calls are added only when non-empty, so an empty value leaves the key out
// rather than writing an empty one.
inline QJsonObject aiRecord(const QString &id, const QString &text, const QString &reasoning = {},
                            const QJsonArray &calls = {}) {
    QJsonObject record{
        {QStringLiteral("type"), QStringLiteral("ai")}, {QStringLiteral("id"), id}, {QStringLiteral("content"), text}};
    if (!reasoning.isEmpty())
        record.insert(QStringLiteral("additional_kwargs"),
                      QJsonObject{{QStringLiteral("reasoning_content"), reasoning}});
    if (!calls.isEmpty()) record.insert(QStringLiteral("tool_calls"), calls);
    return record;
}
// args is always present, as an empty object when none is given.
inline QJsonObject toolCall(const QString &id, const QString &name, const QJsonObject &args = {}) {
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("args"), args}};
}
// Linked to its call through tool_call_id; a tool record has no id of its own here.
inline QJsonObject toolRecord(const QString &callId, const QString &text) {
    return {{QStringLiteral("type"), QStringLiteral("tool")},
            {QStringLiteral("tool_call_id"), callId},
            {QStringLiteral("content"), text}};
}
// Metadata marking a message as coming from the summarize middleware rather than the model.
inline const QJsonObject kMiddlewareMeta{{QStringLiteral("caller"), QStringLiteral("middleware:summarize")}};

// hasMore defaults to false, meaning no older page.
inline RunMessagesPageResponse page(QList<RunMessage> data, bool hasMore = false) {
    RunMessagesPageResponse response;
    response.data = std::move(data);
    response.hasMore = hasMore;
    return response;
}
// createdAt and metadata are set only when non-empty, so an empty argument leaves the optional
// field unset; error is copied as given.
inline Run run(const QString &id, const QString &status, const QString &createdAt = {}, QJsonObject metadata = {},
               std::optional<QString> error = std::nullopt) {
    Run result;
    result.runId = id;
    result.status = status;
    if (!createdAt.isEmpty()) result.createdAt = createdAt;
    if (!metadata.isEmpty()) result.metadata = metadata;
    result.error = error;
    return result;
}
// Empty metadata leaves the thread's metadata unset.
inline Thread threadRec(const QString &id, QJsonObject metadata = {}) {
    Thread thread;
    thread.threadId = id;
    if (!metadata.isEmpty()) thread.metadata = metadata;
    return thread;
}
inline ChatMessage bubble(const QString &role, const QString &content, bool streaming = false) {
    ChatMessage message;
    message.role = role;
    message.content = content;
    message.streaming = streaming;
    return message;
}

}  // namespace chatfake
