#pragma once

// Fakes for driving a ChatSession by hand: a backend whose calls either answer at once through a
// handler or wait until the test settles them, timers that fire only when the test says so, and
// builders for run messages.

#include "features/home/chat/chat_backend.h"
#include "features/home/chat/chat_session.h"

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

// One call to the fake backend, answered by settle().
struct Deferred {
    bool done = false;
    std::any value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    void settle() {
        done = true;
        if (auto handle = std::exchange(waiter, std::coroutine_handle<>())) handle.resume();
    }
    struct Awaiter {
        Deferred *deferred;
        bool await_ready() const noexcept { return deferred->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { deferred->waiter = handle; }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{this}; }
};

struct Call {
    QString op;
    QStringList args;  // thread id, run id, before_seq ("" when none), ...
    QByteArray body;   // ordered bodies (metadata, context) as sent
    std::shared_ptr<Deferred> deferred;
};

class FakeBackend : public ChatBackend {
public:
    using Handler = std::function<std::any(const Call &)>;

    QList<Call> calls;
    // op → the answer at once (may throw); an empty std::any leaves that call waiting for the test.
    QHash<QString, Handler> handlers;

    QList<Call> callsTo(const QString &op) const {
        QList<Call> out;
        for (const Call &c : calls) {
            if (c.op == op) out << c;
        }
        return out;
    }
    int count(const QString &op) const { return int(callsTo(op).size()); }
    // The oldest call of `op` still waiting.
    std::shared_ptr<Deferred> pending(const QString &op) const {
        for (const Call &c : calls) {
            if (c.op == op && !c.deferred->done) return c.deferred;
        }
        return nullptr;
    }
    template <class T>
    bool resolve(const QString &op, T value) {
        auto deferred = pending(op);
        if (!deferred) return false;
        deferred->value = std::move(value);
        deferred->settle();
        return true;
    }
    bool resolveVoid(const QString &op) {
        auto deferred = pending(op);
        if (!deferred) return false;
        deferred->settle();
        return true;
    }
    template <class E>
    bool fail(const QString &op, E error) {
        auto deferred = pending(op);
        if (!deferred) return false;
        deferred->error = std::make_exception_ptr(std::move(error));
        deferred->settle();
        return true;
    }

    QCoro::Task<Thread> createThread(std::optional<QString> assistantId, json::ObjectWriter metadata) override {
        co_return co_await dispatch<Thread>(QStringLiteral("createThread"),
                                            (QStringList() << assistantId.value_or(QString())), metadata.bytes());
    }
    QCoro::Task<QString> startRun(QString threadId, std::optional<QString> assistantId, json::ObjectWriter context,
                                  json::ObjectWriter input, json::ObjectWriter metadata) override {
        co_return co_await dispatch<QString>(QStringLiteral("startRun"),
                                             (QStringList() << threadId << assistantId.value_or(QString())),
                                             context.bytes() + '\n' + input.bytes() + '\n' + metadata.bytes());
    }
    QCoro::Task<> cancelRun(QString threadId, QString runId) override {
        co_await dispatch<bool>(QStringLiteral("cancelRun"), (QStringList() << threadId << runId), QByteArray(), true);
    }
    QCoro::Task<QList<Run>> listRuns(QString threadId) override {
        co_return co_await dispatch<QList<Run>>(QStringLiteral("listRuns"), (QStringList() << threadId));
    }
    QCoro::Task<RunMessagesPageResponse> getRunMessages(QString threadId, QString runId,
                                                        std::optional<qint64> beforeSeq) override {
        // Built before the await: GCC 12 mishandles temporaries of a conditional inside co_await.
        QStringList args;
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
        auto deferred = std::make_shared<Deferred>();
        calls.append(Call{op, args, body, deferred});
        if (const Handler handler = handlers.value(op)) {
            try {
                deferred->value = handler(Call(calls.last()));
                deferred->done = deferred->value.has_value();  // an empty answer leaves the call waiting
            } catch (...) {
                deferred->error = std::current_exception();
                deferred->done = true;
            }
        }
        co_await *deferred;
        if (deferred->error) std::rethrow_exception(deferred->error);
        if (isVoid) co_return T();
        co_return std::any_cast<T>(deferred->value);
    }
};

// Timers that fire only when the test fires them.
class ManualTimers : public ChatTimers {
public:
    struct Entry {
        std::chrono::milliseconds interval;
        bool repeating;
        std::function<void()> fire;
        bool active = true;
    };
    std::vector<std::shared_ptr<Entry>> entries;

    std::unique_ptr<ChatTimer> start(std::chrono::milliseconds interval, bool repeating,
                                     std::function<void()> fire) override {
        auto entry = std::make_shared<Entry>(Entry{interval, repeating, std::move(fire)});
        entries.push_back(entry);
        return std::make_unique<Handle>(entry);
    }
    // Fires the newest running timer of this interval; false when there is none.
    bool fire(std::chrono::milliseconds interval) {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            std::shared_ptr<Entry> entry = *it;
            if (!entry->active || entry->interval != interval) continue;
            if (!entry->repeating) entry->active = false;
            auto callback = entry->fire;
            callback();
            return true;
        }
        return false;
    }
    int active(std::chrono::milliseconds interval) const {
        int count = 0;
        for (const auto &e : entries) count += e->active && e->interval == interval;
        return count;
    }

private:
    struct Handle : ChatTimer {
        explicit Handle(std::shared_ptr<Entry> shared) : entry(std::move(shared)) {}
        ~Handle() override { entry->active = false; }
        bool isActive() const override { return entry->active; }
        std::shared_ptr<Entry> entry;
    };
};

// ---- Builders ----

inline RunMessage msg(qint64 seq, const QString &runId, QJsonObject content, QJsonObject metadata = {},
                      std::optional<QString> createdAt = std::nullopt) {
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
inline QJsonObject toolCall(const QString &id, const QString &name, const QJsonObject &args = {}) {
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("args"), args}};
}
inline QJsonObject toolRecord(const QString &callId, const QString &text) {
    return {{QStringLiteral("type"), QStringLiteral("tool")},
            {QStringLiteral("tool_call_id"), callId},
            {QStringLiteral("content"), text}};
}
inline const QJsonObject kMiddlewareMeta{{QStringLiteral("caller"), QStringLiteral("middleware:summarize")}};

inline RunMessagesPageResponse page(QList<RunMessage> data, bool hasMore = false) {
    RunMessagesPageResponse response;
    response.data = std::move(data);
    response.hasMore = hasMore;
    return response;
}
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
