#pragma once

// Fakes for driving the scenario state by hand: a catalogue backend whose calls either answer at
// once or wait until the test settles them, timers that fire only when the test says so, and
// builders of agents.

#include "data/models/agent_models.h"
#include "features/home/scenario/scenario_backend.h"

#include <QHash>
#include <QStringList>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace scfake {

inline const QString kOrchestrator = QStringLiteral("Investment-Research-Agent-Orchestrator");
inline const QString kSentiment = QStringLiteral("Market-Sentiment-Capital-Flow-Analysis-Agent");
inline const QString kFundamental = QStringLiteral("Fundamental-Equity-Research-Agent");
inline const QString kTechnical = QStringLiteral("Technical-Analysis-Trading-Agent");

inline Agent agent(const QString &name, const QString &displayName = {}, const QString &description = {}) {
    Agent a;
    a.name = name;
    a.displayName = displayName;
    a.description = description.isEmpty() ? name + QStringLiteral(" 的说明") : description;
    return a;
}

inline QStringList names(const QList<Agent> &agents) {
    QStringList out;
    for (const Agent &a : agents) out << a.name;
    return out;
}

inline QList<Agent> agents(const QStringList &names) {
    QList<Agent> out;
    for (const QString &n : names) out << agent(n);
    return out;
}

// One call to the fake backend, answered by settle().
struct Deferred {
    bool done = false;
    AgentsListResponse value;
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

class FakeBackend : public ScenarioBackend {
public:
    struct Call {
        QString op;  // "list" or "listPublic"
        std::shared_ptr<Deferred> deferred;
    };
    QList<Call> calls;
    // op → the answer at once (may throw); none leaves the call waiting for the test.
    QHash<QString, std::function<std::optional<QList<Agent>>()>> handlers;

    int count(const QString &op) const {
        int n = 0;
        for (const Call &c : calls) n += c.op == op;
        return n;
    }
    int waiting(const QString &op) const {
        int n = 0;
        for (const Call &c : calls) n += c.op == op && !c.deferred->done;
        return n;
    }
    // Settles the oldest waiting call of `op`.
    bool resolve(const QString &op, const QList<Agent> &agents) {
        auto d = pick(op);
        if (!d) return false;
        d->value.agents = agents;
        d->settle();
        return true;
    }
    template <class E>
    bool fail(const QString &op, E error) {
        auto d = pick(op);
        if (!d) return false;
        d->error = std::make_exception_ptr(std::move(error));
        d->settle();
        return true;
    }

    QCoro::Task<AgentsListResponse> list() override { co_return co_await dispatch(QStringLiteral("list")); }
    QCoro::Task<AgentsListResponse> listPublic() override { co_return co_await dispatch(QStringLiteral("listPublic")); }

private:
    std::shared_ptr<Deferred> pick(const QString &op) const {
        for (const Call &c : calls) {
            if (c.op == op && !c.deferred->done) return c.deferred;
        }
        return nullptr;
    }
    QCoro::Task<AgentsListResponse> dispatch(QString op) {
        auto d = std::make_shared<Deferred>();
        calls.append(Call{op, d});
        if (const auto h = handlers.value(op)) {
            try {
                if (const auto answer = h()) {
                    d->value.agents = *answer;
                    d->done = true;
                }
            } catch (...) {
                d->error = std::current_exception();
                d->done = true;
            }
        }
        co_await *d;
        if (d->error) std::rethrow_exception(d->error);
        co_return d->value;
    }
};

// Timers that fire only when the test fires them; posted work runs on runPosted().
class ManualTimers : public ScenarioTimers {
public:
    struct Entry {
        std::chrono::milliseconds interval;
        std::function<void()> fire;
        bool active = true;
    };
    std::vector<std::shared_ptr<Entry>> entries;
    std::vector<std::function<void()>> posted;

    std::unique_ptr<ScenarioTimer> startSingleShot(std::chrono::milliseconds interval,
                                                   std::function<void()> fire) override {
        auto e = std::make_shared<Entry>(Entry{interval, std::move(fire)});
        entries.push_back(e);
        return std::make_unique<Handle>(e);
    }
    void post(std::function<void()> work) override { posted.push_back(std::move(work)); }

    int pending(std::chrono::milliseconds interval) const {
        int n = 0;
        for (const auto &e : entries) n += e->active && e->interval == interval;
        return n;
    }
    // Fires the oldest pending timer of this interval; false when there is none.
    bool fire(std::chrono::milliseconds interval) {
        for (const auto &e : entries) {
            if (e->active && e->interval == interval) {
                e->active = false;
                e->fire();
                return true;
            }
        }
        return false;
    }
    int runPosted() {
        auto work = std::exchange(posted, {});
        for (auto &w : work) w();
        return int(work.size());
    }

private:
    struct Handle : ScenarioTimer {
        explicit Handle(std::shared_ptr<Entry> e) : entry(std::move(e)) {}
        ~Handle() override { entry->active = false; }
        std::shared_ptr<Entry> entry;
    };
};

}  // namespace scfake
