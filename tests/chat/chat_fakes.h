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
        if (auto h = std::exchange(waiter, std::coroutine_handle<>())) h.resume();
    }
    struct Awaiter {
        Deferred *d;
        bool await_ready() const noexcept { return d->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { d->waiter = h; }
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
        auto d = pending(op);
        if (!d) return false;
        d->value = std::move(value);
        d->settle();
        return true;
    }
    bool resolveVoid(const QString &op) {
        auto d = pending(op);
        if (!d) return false;
        d->settle();
        return true;
    }
    template <class E>
    bool fail(const QString &op, E error) {
        auto d = pending(op);
        if (!d) return false;
        d->error = std::make_exception_ptr(std::move(error));
        d->settle();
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
        auto d = std::make_shared<Deferred>();
        calls.append(Call{op, args, body, d});
        if (const Handler h = handlers.value(op)) {
            try {
                d->value = h(Call(calls.last()));
                d->done = d->value.has_value();  // an empty answer leaves the call waiting
            } catch (...) {
                d->error = std::current_exception();
                d->done = true;
            }
        }
        co_await *d;
        if (d->error) std::rethrow_exception(d->error);
        if (isVoid) co_return T();
        co_return std::any_cast<T>(d->value);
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
        auto e = std::make_shared<Entry>(Entry{interval, repeating, std::move(fire)});
        entries.push_back(e);
        return std::make_unique<Handle>(e);
    }
    // Fires the newest running timer of this interval; false when there is none.
    bool fire(std::chrono::milliseconds interval) {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            std::shared_ptr<Entry> e = *it;
            if (!e->active || e->interval != interval) continue;
            if (!e->repeating) e->active = false;
            auto f = e->fire;
            f();
            return true;
        }
        return false;
    }
    int active(std::chrono::milliseconds interval) const {
        int n = 0;
        for (const auto &e : entries) n += e->active && e->interval == interval;
        return n;
    }

private:
    struct Handle : ChatTimer {
        explicit Handle(std::shared_ptr<Entry> e) : entry(std::move(e)) {}
        ~Handle() override { entry->active = false; }
        bool isActive() const override { return entry->active; }
        std::shared_ptr<Entry> entry;
    };
};

// ---- Builders ----

inline RunMessage msg(qint64 seq, const QString &runId, QJsonObject content, QJsonObject metadata = {},
                      std::optional<QString> createdAt = std::nullopt) {
    RunMessage m;
    m.seq = seq;
    m.runId = runId;
    m.content = std::move(content);
    m.metadata = std::move(metadata);
    m.createdAt = createdAt;
    return m;
}
inline QJsonObject humanRecord(const QString &id, const QString &text) {
    return {{QStringLiteral("type"), QStringLiteral("human")},
            {QStringLiteral("id"), id},
            {QStringLiteral("content"), text}};
}
inline QJsonObject aiRecord(const QString &id, const QString &text, const QString &reasoning = {},
                            const QJsonArray &calls = {}) {
    QJsonObject o{
        {QStringLiteral("type"), QStringLiteral("ai")}, {QStringLiteral("id"), id}, {QStringLiteral("content"), text}};
    if (!reasoning.isEmpty())
        o.insert(QStringLiteral("additional_kwargs"), QJsonObject{{QStringLiteral("reasoning_content"), reasoning}});
    if (!calls.isEmpty()) o.insert(QStringLiteral("tool_calls"), calls);
    return o;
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
    RunMessagesPageResponse p;
    p.data = std::move(data);
    p.hasMore = hasMore;
    return p;
}
inline Run run(const QString &id, const QString &status, const QString &createdAt = {}, QJsonObject metadata = {},
               std::optional<QString> error = std::nullopt) {
    Run r;
    r.runId = id;
    r.status = status;
    if (!createdAt.isEmpty()) r.createdAt = createdAt;
    if (!metadata.isEmpty()) r.metadata = metadata;
    r.error = error;
    return r;
}
inline Thread threadRec(const QString &id, QJsonObject metadata = {}) {
    Thread t;
    t.threadId = id;
    if (!metadata.isEmpty()) t.metadata = metadata;
    return t;
}
inline ChatMessage bubble(const QString &role, const QString &content, bool streaming = false) {
    ChatMessage m;
    m.role = role;
    m.content = content;
    m.streaming = streaming;
    return m;
}

}  // namespace chatfake
