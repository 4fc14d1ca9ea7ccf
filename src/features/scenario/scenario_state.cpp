/*
 * Holds the scenario tab's agent catalogue and drives its loads and the credit-gated choice.
 * loadAgents shows any cached list at once, then fetches the agent list under a ten-second limit
 * per request, falling back to the public list when the first answer is empty. On success it
 * replaces, shows and caches the list; timeouts and errors keep what is already shown. Loads start
 * from start(), on switching into the scenario tab, on a cache-clear event and from
 * refreshIfStale. startChat reads the credit status and then shows the exhausted dialog, asks on
 * low credit, or emits agentSelected, shows a toast and posts a credit refresh.
 */
#include "features/scenario/scenario_state.h"

#include "data/config/agent_config.h"
#include "data/local/cache_event_bus.h"
#include "data/local/local_cache.h"
#include "data/network/api_error.h"
#include "data/network/dio_client.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/toast.h"
#include "features/home/home_shell_state.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QPointer>
#include <exception>

namespace {

QList<Agent> inFixedOrder(const QList<Agent> &agents) {
    return AgentConfig::sort<Agent>(agents, [](const Agent &a) { return a.name; });
}

// The catalogue: the agent list, else (when it holds no agent) the public one.
QCoro::Task<> scenarioStateFetchInto(std::shared_ptr<ScenarioBackend> backend, std::shared_ptr<ScenarioTimers> timers,
                                     std::shared_ptr<QList<Agent>> out, std::shared_ptr<bool> timedOut) {
    // Both requests write into one shared answer, so the public list replaces the first answer
    // only when that answer was empty. Every argument is a shared_ptr, so the step coroutine holds
    // its own references.
    auto answer = std::make_shared<AgentsListResponse>();
    const auto step = [](std::shared_ptr<ScenarioBackend> b, std::shared_ptr<AgentsListResponse> a,
                         bool publicList) -> QCoro::Task<> {
        // One await per statement: GCC 12 mishandles an await inside a conditional expression.
        if (publicList)
            *a = co_await b->listPublic();
        else
            *a = co_await b->list();
    };
    const bool listInTime =
        co_await awaitWithinScenarioLimit(step(backend, answer, false), timers, ScenarioState::kLoadLimit);
    // A timeout sets the flag and leaves `out` untouched.
    if (!listInTime) {
        *timedOut = true;
        co_return;
    }
    // Only an empty first answer triggers the public request. Its result, even if empty, is what
    // goes out.
    if (answer->agents.isEmpty()) {
        const bool publicInTime =
            co_await awaitWithinScenarioLimit(step(backend, answer, true), timers, ScenarioState::kLoadLimit);
        if (!publicInTime) {
            *timedOut = true;
            co_return;
        }
    }
    *out = answer->agents;
}

}  // namespace

// The client is defaulted before the backend, because the default backend is built on that client.
ScenarioState::ScenarioState(ScenarioDeps deps, QObject *parent) : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.client) deps_.client = &DioClient::instance();
    if (!deps_.backend) deps_.backend = std::make_shared<RestScenarioBackend>(*deps_.client);
    if (!deps_.timers) deps_.timers = std::make_shared<ScenarioTimers>();
    if (!deps_.creditStatus) deps_.creditStatus = [] { return CreditStatusNotifier::instance().state(); };
    if (!deps_.refreshCredits) {
        deps_.refreshCredits = [] {
            detach(CreditAccountNotifier::instance().fetch());
            detach(CreditStatusNotifier::instance().fetch());
        };
    }
    connect(&CacheEventBus::instance(), &CacheEventBus::cacheCleared, this, &ScenarioState::onCacheCleared);
    connect(&CurrentTabNotifier::instance(), &CurrentTabNotifier::changed, this,
            [this](PageKey previous, PageKey current) {
                // Reloads only when entering the tab from another one, not on repeated signals for
                // the same tab.
                if (current == PageKey::scenario && previous != PageKey::scenario) detach(loadAgents());
            });
}

ScenarioState::~ScenarioState() = default;

void ScenarioState::start() {
    // Only the first call loads; later calls return at once.
    if (started_) return;
    started_ = true;
    detach(loadAgents());
}

QString ScenarioState::cacheKey() const {
    const auto &user = UserNotifier::instance().state();
    // With no signed-in user the id is empty, which ScenarioRules::cacheKey turns into the
    // "default" entry.
    return ScenarioRules::cacheKey(user ? user->userId : QString());
}

// ---- loads ----

QCoro::Task<> ScenarioState::loadAgents() {
    CoroGuard guard(this);
    const QString key = cacheKey();

    const QList<Agent> cached = LocalCache::loadList<Agent>(key, &Agent::fromJson);
    // A cached list replaces what is shown only when it is non-empty. Loading ends either way, so
    // during the fetch the page shows the cache or the empty state instead of the spinner.
    if (!cached.isEmpty()) agents_ = inFixedOrder(cached);
    loading_ = false;
    Q_EMIT changed();

    auto fetched = std::make_shared<QList<Agent>>();
    auto timedOut = std::make_shared<bool>(false);
    QString error;
    try {
        co_await scenarioStateFetchInto(deps_.backend, deps_.timers, fetched, timedOut);
    } catch (const ApiError &e) {
        *timedOut = e.isTimeout();
        if (!*timedOut) error = e.toString();
    } catch (const std::exception &e) {
        error = errorText(e);
    }
    // Both early returns leave agents_ untouched, so the cached list stays on screen.
    if (*timedOut) {
        Logger::w(kTag, QStringLiteral("loadAgents timeout (10s), keep cached"));
        co_return;
    }
    if (!error.isEmpty()) {
        Logger::w(kTag, QStringLiteral("loadAgents failed (silent, keep cache) | ") + error);
        co_return;
    }
    // The guard is checked before members are touched after the fetch's await.
    guard.check();
    // An empty catalogue is shown and saved like any other.
    agents_ = inFixedOrder(*fetched);
    loading_ = false;
    Q_EMIT changed();
    LocalCache::saveList<Agent>(key, *fetched);
    // This timestamp is what LocalCache::isStale later compares against.
    LocalCache::setLastFetchTs(key);
}

QCoro::Task<> ScenarioState::refreshIfStale() {
    if (!LocalCache::isStale(cacheKey())) co_return;
    // refreshing_ blocks only overlapping refreshIfStale calls. Loads started by the tab switch or
    // the cache-clear event still run alongside.
    if (refreshing_) co_return;
    refreshing_ = true;
    CoroGuard guard(this);
    // If the guarded await is abandoned, the flag is reset only while the guarded object still
    // exists.
    guard.onAbandon([this, &guard] {
        if (guard.object()) refreshing_ = false;
    });
    co_await guard(loadAgents());
    refreshing_ = false;
}

void ScenarioState::onCacheCleared() {
    Logger::i(kTag, QStringLiteral("收到缓存清除事件，清空智能体列表并重新加载"));
    // The list is cleared and the spinner shown before reloading, so the old list is not displayed
    // while the new one loads.
    agents_.clear();
    loading_ = true;
    Q_EMIT changed();
    detach(loadAgents());
}

// ---- choosing an agent ----

QCoro::Task<> ScenarioState::startChat(Agent agent) {
    CoroGuard guard(this);
    // Read once. "critical" stops the choice, "warning" asks first, and any other status passes
    // straight through.
    const CreditBalanceStatus status = deps_.creditStatus();
    if (status.status == QLatin1String("critical")) {
        // The exhausted dialog is not awaited, and the agent is never selected.
        detach(showExhaustedThenMaybeRecharge(ScenarioRules::exhaustedText(status.message)));
        co_return;
    }
    if (status.status == QLatin1String("warning")) {
        // If no low-credit dialog is set, the choice stays dismissed, so a warning then blocks the
        // agent.
        CreditChoice choice = CreditChoice::dismissed;
        if (const auto ask = deps_.askLowCredit)
            choice = co_await guard(ask(ScenarioRules::lowCreditText(status.message)));
        // Recharge opens the account centre but still returns below, because only proceed
        // continues.
        if (choice == CreditChoice::recharge && deps_.openAccountCenter) deps_.openAccountCenter();
        if (choice != CreditChoice::proceed) co_return;
    }
    Q_EMIT agentSelected(agent);
    ToastNotifier::instance().show(ScenarioRules::selectedToast(agent), ToastType::success);
    deps_.timers->post(deps_.refreshCredits);
}

QCoro::Task<> ScenarioState::showExhaustedThenMaybeRecharge(QString text) {
    // With no exhausted dialog set, nothing is shown and no recharge is offered.
    if (!deps_.showCreditExhausted) co_return;
    CoroGuard guard(this);
    const auto show = deps_.showCreditExhausted;  // outlives this state if it goes meanwhile
    const CreditChoice choice = co_await guard(show(std::move(text)));
    if (choice == CreditChoice::recharge && deps_.openAccountCenter) deps_.openAccountCenter();
}
