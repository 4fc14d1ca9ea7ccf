#pragma once

// Fakes for driving the scenario state by hand: a catalogue backend whose calls either answer at
// once or wait until the test settles them, timers that fire only when the test says so, and
// builders of agents.

#include "../support/fake_calls.h"  // by path: benchmarks use the fakes too
#include "data/models/agent_models.h"
#include "features/scenario/scenario_backend.h"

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

using fakecall::Deferred;

struct Call {
    QString op;  // "list" or "listPublic"
    std::shared_ptr<Deferred> deferred;
};

// Its handlers answer with the agents (none leaves the call waiting).
class FakeBackend : public ScenarioBackend, public fakecall::CallLog<Call> {
public:
    QHash<QString, std::function<std::optional<QList<Agent>>()>> handlers;

    // Settles the oldest waiting call of `op`.
    bool resolve(const QString &op, const QList<Agent> &agents) { return settle(pending(op), response(agents)); }

    QCoro::Task<AgentsListResponse> list() override { co_return co_await dispatch(QStringLiteral("list")); }
    QCoro::Task<AgentsListResponse> listPublic() override { co_return co_await dispatch(QStringLiteral("listPublic")); }

private:
    static std::any response(const QList<Agent> &agents) {
        AgentsListResponse r;
        r.agents = agents;
        return r;
    }
    QCoro::Task<AgentsListResponse> dispatch(QString op) {
        std::function<std::any(const Call &)> answer;
        if (const auto h = handlers.value(op)) {
            answer = [h](const Call &) -> std::any {
                const auto agents = h();
                return agents ? response(*agents) : std::any();
            };
        }
        return CallLog::dispatch<AgentsListResponse>(Call{op, nullptr}, false, Empty::waits, std::move(answer));
    }
};

// Timers that fire only when the test fires them; posted work runs on runPosted().
class ManualTimers : public ScenarioTimers, public fakecall::ManualTimerBank<ScenarioTimer> {
public:
    std::vector<std::function<void()>> posted;

    std::unique_ptr<ScenarioTimer> startSingleShot(std::chrono::milliseconds interval,
                                                   std::function<void()> fire) override {
        return add(interval, false, std::move(fire));
    }
    void post(std::function<void()> work) override { posted.push_back(std::move(work)); }

    int pending(std::chrono::milliseconds interval) const { return active(interval); }
    // Fires the oldest pending timer of this interval; false when there is none.
    bool fire(std::chrono::milliseconds interval) { return ManualTimerBank::fire(interval, Pick::oldest); }
    int runPosted() {
        auto work = std::exchange(posted, {});
        for (auto &w : work) w();
        return int(work.size());
    }
};

}  // namespace scfake
