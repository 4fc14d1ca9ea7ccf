/*
 * Refills the home pages' caches after a clear by running five pulls in a fixed order, each
 * through step, which bounds it with stepLimit and logs its outcome. The runner checks before
 * every step that the same user is still signed in, pauses stepPause between steps, counts
 * successes and swallows each step's failure. Every pull rechecks the user after each await and
 * writes its cache, keyed by a prefix plus the user id, only when the answer is not empty. The
 * history pull first waits on the history list's own reload and fetches only when none is
 * reported.
 */
#include "data/bootstrap/home_lists_bootstrap.h"

#include "data/api/agent_api.h"
#include "data/api/conversation_api.h"
#include "data/api/task_api.h"
#include "data/api/user_stock_api.h"
#include "data/local/conversation_cache.h"
#include "data/local/list_reloads.h"
#include "data/local/local_cache.h"
#include "data/models/history_rows.h"
#include "data/providers/user_notifier.h"
#include "utils/async.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/time_limit.h"

#include <exception>
#include <stdexcept>

namespace {
const QString kHomeListsBootstrapTag = QStringLiteral("HomeListsBootstrap");

QString homeListsBootstrapStackLine() {
    // One stack frame appended on its own indented line.
    return QStringLiteral("\n  ") + Logger::currentStack(1);
}

// Every request goes out as whoever is signed in: once that is no longer the user the refill is
// for, nothing more is asked and no answer is written into that user's caches.
bool homeListsBootstrapStillFor(const QString &userId) {
    // Exact comparison with the id the refill started for; after a sign-out or a switch, the
    // caller stops asking and writing.
    if (UserNotifier::instance().signedInId() == userId) return true;
    Logger::i(kHomeListsBootstrapTag, QStringLiteral("用户已变化，停止静默拉取 userId=") + userId);
    return false;
}
}  // namespace

QCoro::Task<> HomeListsBootstrap::runAfterClearCache(QString userId) {
    // Without an id no cache key could be built, so nothing is fetched.
    if (userId.isEmpty()) {
        Logger::w(kHomeListsBootstrapTag, QStringLiteral("runAfterClearCache: userId 为空，跳过静默拉取"));
        co_return;
    }
    Logger::i(kHomeListsBootstrapTag, QStringLiteral("开始后台静默拉取（清空缓存后）userId=") + userId);
    struct Step {
        QString label;
        // A plain function pointer; each one converts to the std::function that step takes.
        QCoro::Task<> (*pull)(QString);
    };
    const Step steps[] = {{QStringLiteral("1 智能体列表"), &pullAgents},
                          {QStringLiteral("2 我的自选列表"), &pullWatchlist},
                          {QStringLiteral("3 自动化任务首屏"), &pullTasks},
                          {QStringLiteral("4 自动化模板"), &pullTemplates},
                          {QStringLiteral("5 历史对话首屏"), &pullHistories}};
    int successes = 0;
    const int count = int(std::size(steps));
    for (int n = 0; n < count; ++n) {
        // Checked before every step, so a user change partway through skips all remaining steps.
        if (!homeListsBootstrapStillFor(userId)) break;
        try {
            co_await step(steps[n].label, userId, steps[n].pull);
            // A step cut off by the time limit returns normally, so it is counted here too: five
            // time-outs log 成功 5/5.
            ++successes;
        } catch (const std::exception &e) {
            Logger::w(kHomeListsBootstrapTag,
                      QStringLiteral("第 %1 步静默拉取失败（已忽略，继续后续步骤）| %2").arg(n + 1).arg(errorText(e)) +
                          homeListsBootstrapStackLine());
        }
        // No pause after the last step: five steps wait four times, and the pause also follows a
        // failed step.
        if (n + 1 < count) co_await sleepMs(stepPause);
    }
    Logger::i(kHomeListsBootstrapTag, QStringLiteral("后台静默拉取完成：成功 %1/%2").arg(successes).arg(count));
}

QCoro::Task<> HomeListsBootstrap::step(QString label, QString userId, std::function<QCoro::Task<>(QString)> pull) {
    const qint64 started = Clock::nowMs();
    bool inTime = false;
    try {
        // awaitWithin gives false when stepLimit passes first; the pull's own exceptions land in
        // the catch.
        inTime = co_await awaitWithin(pull(userId), stepLimit);
    } catch (const std::exception &e) {
        Logger::w(kHomeListsBootstrapTag,
                  label + QStringLiteral(" 失败（%1ms）| %2").arg(Clock::nowMs() - started).arg(errorText(e)) +
                      homeListsBootstrapStackLine());
        throw;
    }
    if (inTime) {
        Logger::i(kHomeListsBootstrapTag, label + QStringLiteral(" 拉取成功 (%1ms)").arg(Clock::nowMs() - started));
    } else {
        Logger::w(kHomeListsBootstrapTag,
                  label + QStringLiteral(" 超时（%1s），已跳过").arg(stepLimit.count() / 1000.0));
    }
}

QCoro::Task<> HomeListsBootstrap::pullAgents(QString userId) {
    AgentApi api;
    AgentsListResponse response;
    bool listed = false;
    try {
        response = co_await api.list();
        // A failure of list() is swallowed and the public list is asked instead; a failure of
        // listPublic() reaches step.
        listed = true;
    } catch (const std::exception &) {
    }
    // Rechecked after every await, since the user may change while a request is in flight.
    if (!homeListsBootstrapStillFor(userId)) co_return;
    if (!listed) response = co_await api.listPublic();
    if (!homeListsBootstrapStillFor(userId)) co_return;
    // An empty answer leaves the existing cache as it is.
    if (response.agents.isEmpty()) {
        Logger::w(kHomeListsBootstrapTag, QStringLiteral("智能体接口返回空（不自建空缓存，保留现有/无缓存）"));
        co_return;
    }
    LocalCache::saveList<Agent>(QStringLiteral("cache_agents_") + userId, response.agents);
}

QCoro::Task<> HomeListsBootstrap::pullWatchlist(QString userId) {
    UserStockApi api;
    const QList<UserStockItem> items = co_await api.list();
    if (!homeListsBootstrapStillFor(userId)) co_return;
    if (items.isEmpty()) {
        Logger::w(kHomeListsBootstrapTag, QStringLiteral("自选股接口返回空（不自建空缓存，保留现有/无缓存）"));
        co_return;
    }
    // The same key UserStockApi::cacheKey builds for this user id, so the watchlist reads what is
    // written here.
    LocalCache::saveList<UserStockItem>(UserStockApi::cacheKeyFor(userId), items);
}

QCoro::Task<> HomeListsBootstrap::pullTasks(QString userId) {
    TaskApi api;
    // Only page 1 is fetched and cached.
    const TaskListResponse page = co_await api.list(1);
    if (!homeListsBootstrapStillFor(userId)) co_return;
    if (page.items.isEmpty()) {
        Logger::w(kHomeListsBootstrapTag, QStringLiteral("自动化任务首屏返回空（不自建空缓存）"));
        co_return;
    }
    LocalCache::saveList<TaskItem>(QStringLiteral("cache_tasks_") + userId, page.items);
}

QCoro::Task<> HomeListsBootstrap::pullTemplates(QString userId) {
    TaskApi api;
    const QList<TaskTemplate> templates = co_await api.getTemplates();
    if (!homeListsBootstrapStillFor(userId)) co_return;
    if (templates.isEmpty()) {
        Logger::w(kHomeListsBootstrapTag, QStringLiteral("自动化模板返回空（不自建空缓存）"));
        co_return;
    }
    LocalCache::saveList<TaskTemplate>(QStringLiteral("cache_templates_") + userId, templates);
}

QCoro::Task<> HomeListsBootstrap::pullHistories(QString userId) {
    // The history list on screen reloads its first page after the clear and caches it itself.
    const std::optional<bool> reloaded = co_await ListReloads::wait(QStringLiteral("cache_histories_") + userId);
    // A value means the history list reloaded on its own: true ends the step, false counts as a
    // failed step. No value means this step fetches the page itself.
    if (reloaded) {
        if (!*reloaded) throw std::runtime_error("history search failed");
        Logger::i(kHomeListsBootstrapTag, QStringLiteral("历史对话首屏已由历史列表重新加载，不再重复拉取"));
        co_return;
    }
    ConversationApi api;
    // A failed search counts as a failed step, not as an empty history.
    const std::optional<QList<Thread>> page = co_await api.trySearch(0);
    if (!homeListsBootstrapStillFor(userId)) co_return;
    if (!page) throw std::runtime_error("history search failed");
    const QList<Thread> &threads = *page;
    if (threads.isEmpty()) {
        Logger::w(kHomeListsBootstrapTag, QStringLiteral("历史对话首屏返回空（不自建空缓存）"));
        co_return;
    }
    QList<HistItem> rows;
    rows.reserve(threads.size());
    // Each thread becomes a history row before either store is written.
    for (const Thread &t : threads) rows.append(HistoryRows::fromThread(t, false));
    // The same rows go to the conversation cache and to the list cache under the key the reload
    // wait uses.
    ConversationCache::save(userId, rows);
    LocalCache::saveList<HistItem>(QStringLiteral("cache_histories_") + userId, rows);
}
