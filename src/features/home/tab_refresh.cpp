#include "features/home/tab_refresh.h"

#include "data/api/models_api.h"
#include "data/local/local_cache.h"
#include "data/network/dio_client.h"
#include "data/providers/user_notifier.h"
#include "features/credit/credit_providers.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/coro_quietly.h"
#include "utils/logger.h"

#include <exception>

namespace {
const QString kTabRefreshTag = QStringLiteral("MainLayout");
}  // namespace

TabRefresh::TabRefresh(DioClient &client, Tabs tabs, QObject *parent)
    : QObject(parent), client_(client), tabs_(std::move(tabs)) {}

QCoro::Task<> TabRefresh::refreshIfStale(PageKey key) {
    CoroGuard guard(this);
    try {
        switch (key) {
            case PageKey::chat:
                co_await refreshChatModelsIfStale();
                break;
            case PageKey::history:
                if (tabs_.history) co_await quietly(tabs_.history());
                break;
            case PageKey::scenario:
            case PageKey::tasks:
            case PageKey::watchlist: {
                const auto &lookup = key == PageKey::scenario ? tabs_.scenario
                                     : key == PageKey::tasks  ? tabs_.tasks
                                                              : tabs_.watchlist;
                if (RefreshableTab *tab = lookup ? lookup() : nullptr) co_await quietly(tab->refreshIfStale());
                break;
            }
            case PageKey::account:
                break;
        }
    } catch (const std::exception &e) {
        Logger::w(kTabRefreshTag,
                  QStringLiteral("_refreshTabIfStale(%1) failed (silent): %2").arg(pageKeyText(key), errorText(e)));
    }
    guard.check();
    const auto user = UserNotifier::instance().state();
    if (user && !user->userId.isEmpty() && LocalCache::isStale(QStringLiteral("cache_credit_status_") + user->userId))
        detach(CreditStatusNotifier::instance().fetch());
}

QCoro::Task<> TabRefresh::refreshChatModelsIfStale() {
    const QString key = QStringLiteral("cache_models");
    if (!LocalCache::isStale(key)) co_return;
    Logger::i(kTabRefreshTag, QStringLiteral("models stale (>20m), silent reload"));
    try {
        ModelsApi api(client_);
        const ModelsResponse response = co_await api.list();
        if (!response.models.isEmpty()) {
            LocalCache::saveList<ModelInfo>(key, response.models);
            LocalCache::setLastFetchTs(key);
        }
    } catch (const std::exception &e) {
        Logger::w(kTabRefreshTag, QStringLiteral("_refreshChatModelsIfStale failed (silent): ") + errorText(e));
    }
}
