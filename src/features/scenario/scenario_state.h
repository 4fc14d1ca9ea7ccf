#pragma once

// The state of the scenario tab without its widgets: the agent catalogue (cached per user, shown
// from the cache first), what starts its loads, the stale refresh with its guard, and choosing an
// agent behind the credit gate. The page (ScenarioPage) only draws this state and forwards taps.
//
// "Shown" is the life of this object: every step after an await checks that it still exists.
// Two loads may overlap (the tab's own and the shell's stale refresh); the later answer wins.

#include "data/models/agent_models.h"
#include "features/credit/credit_providers.h"
#include "features/scenario/scenario_backend.h"
#include "features/scenario/scenario_rules.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

class DioClient;

// What a credit dialog answered.
enum class CreditChoice { dismissed, recharge, proceed };

struct ScenarioDeps {
    std::shared_ptr<ScenarioBackend> backend;  // default: RestScenarioBackend on `client`
    std::shared_ptr<ScenarioTimers> timers;    // default: QTimer
    DioClient *client = nullptr;               // default: DioClient::instance()
    // The current credit status, read as it is (default: creditStatusProvider).
    std::function<CreditBalanceStatus()> creditStatus;
    // After a choice (default: the credit account and the credit status fetch, not waited for).
    std::function<void()> refreshCredits;
    // The dialogs, given their text (the page shows its own by default; no answer without a page).
    std::function<QCoro::Task<CreditChoice>(QString text)> askLowCredit;
    std::function<QCoro::Task<CreditChoice>(QString text)> showCreditExhausted;
    // "去充值": the account centre on its first tab (the page's by default).
    std::function<void()> openAccountCenter;
    // The page starts the state after its first frame; tests may hold it back.
    bool startOnFirstFrame = true;
};

class ScenarioState : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kLoadLimit{10000};
    static inline const QString kTag = QStringLiteral("ScenarioPage");

    explicit ScenarioState(ScenarioDeps deps = {}, QObject *parent = nullptr);
    ~ScenarioState() override;

    // After the page's first frame: the first load.
    void start();

    // ---- what the page shows ----
    const QList<Agent> &agents() const { return agents_; }  // in the fixed order
    bool isLoading() const { return loading_; }
    ScenarioRules::Sections sections() const { return ScenarioRules::sectionsOf(agents_); }
    bool isRefreshing() const { return refreshing_; }
    QString cacheKey() const;

    // ---- operations ----
    // The cache, then the server; never raises for a failed request.
    QCoro::Task<> loadAgents();
    // Reloads only when the cache key is stale; a call that finds a refresh running returns at
    // once. What the load raises reaches the caller.
    QCoro::Task<> refreshIfStale();
    // A tap on a card or its button: the credit gate, then the shell gets the agent.
    QCoro::Task<> startChat(Agent agent);

Q_SIGNALS:
    void changed();
    void agentSelected(const Agent &agent);  // past the credit gate, for the shell

private:
    void onCacheCleared();
    QCoro::Task<> showExhaustedThenMaybeRecharge(QString text);

    ScenarioDeps deps_;
    QList<Agent> agents_;
    bool loading_ = true;
    bool refreshing_ = false;
    bool started_ = false;
};
