/*
 * Keeps the MCP manager's data: rows loaded first from the local cache and then from the service
 * into the list model, the on/off toggle, the key save, and a reload after a cache clear. Each
 * coroutine copies the API client into its own frame and ties its results to this object through a
 * CoroGuard. toggle and saveKey both end by awaiting a fresh load. The loading flag emits changed
 * only when it actually flips.
 */
#include "features/mcp/mcp_manage_state.h"

#include "data/local/cache_event_bus.h"
#include "data/local/local_cache.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/toast.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/coro_quietly.h"
#include "utils/logger.h"

#include <QPointer>

namespace {

// Every outcome message goes through the shared toast notifier.
void mcpManageStateToast(const QString &message, ToastType type) {
    ToastNotifier::instance().show(message, type);
}

}  // namespace

McpManageState::McpManageState(McpManageDeps deps, QObject *parent)
    : QObject(parent), api_(deps.client ? *deps.client : DioClient::instance()) {
    connect(&CacheEventBus::instance(), &CacheEventBus::cacheCleared, this, &McpManageState::onCacheCleared);
}

QString McpManageState::cacheKey() {
    return QStringLiteral("cache_mcp_servers_") + UserNotifier::instance().userKey(QStringLiteral("guest"));
}

bool McpManageState::switchUsable(const McpServerDisplay &row) {
    // A built-in keyless server never gets a usable switch, whatever canEnable reports.
    return !McpConfigApi::isNoKeyMcp(row.meta.name) && row.canEnable();
}

void McpManageState::setLoading(bool loading) {
    // Emits only on a real change, so the cache and the fetch each calling setLoading(false)
    // produce a single sync.
    if (loading_ == loading) return;
    loading_ = loading;
    Q_EMIT changed();
}

QCoro::Task<> McpManageState::load() {
    CoroGuard guard(this);
    // The answer is the asking user's, also when another signed in meanwhile.
    const QString key = cacheKey();
    try {
        // A cache hit shows rows and drops the spinner before the network answers. An empty cache
        // leaves the spinner on, and a failing cache is only logged.
        QList<McpServerDisplay> cached = LocalCache::loadList<McpServerDisplay>(key, &McpServerDisplay::fromJson);
        if (!cached.isEmpty()) {
            model_.setItems(std::move(cached));
            setLoading(false);
        }
    } catch (const std::exception &e) {
        Logger::w(kTag, QStringLiteral("加载缓存的 MCP 列表失败: ") + errorText(e));
    }
    // The api is copied into this frame: the request may outlive the state.
    McpConfigApi api = api_;
    try {
        QList<McpServerDisplay> fetched = co_await guard(api.getDisplayList());
        // When the names match the rows already shown, setItems updates only the rows that differ,
        // so a refresh after cached rows does not reset the view.
        model_.setItems(fetched);
        setLoading(false);
        // An empty answer leaves the cache as it was.
        if (!fetched.isEmpty()) LocalCache::saveList<McpServerDisplay>(key, fetched);
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("加载 MCP 列表失败"), errorText(e));
        // On failure, the flag is cleared only if the state still exists; any cached rows stay
        // shown.
        if (guard.stands()) setLoading(false);
    }
}

QCoro::Task<> McpManageState::toggle(QString name, bool enabled) {
    const int row = model_.indexOf(name);
    // Repeats the delegate's check, so an unknown or built-in server, or one whose switch is not
    // usable, sends nothing.
    if (row < 0 || !switchUsable(model_.at(row))) co_return;
    CoroGuard guard(this);
    McpConfigApi api = api_;
    const bool ok = co_await guard(api.save(name, enabled));
    if (!ok) {
        mcpManageStateToast(QStringLiteral("操作失败"), ToastType::error);
        co_return;
    }
    // The success toast waits for the reload, so it appears together with the refreshed rows.
    co_await guard(load());
    mcpManageStateToast((enabled ? QStringLiteral("已启用 ") : QStringLiteral("已禁用 ")) + name, ToastType::success);
}

QCoro::Task<McpManageState::KeySave> McpManageState::saveKey(QString name, QString typedKey, bool hadKey,
                                                             std::function<void()> closeDialog) {
    // Example: "  abc  " is sent as "abc"; "   " trims to empty, returns ignored, sends no request
    // and leaves the dialog open.
    const QString key = typedKey.trimmed();
    if (key.isEmpty()) co_return KeySave::ignored;
    CoroGuard guard(this);
    McpConfigApi api = api_;
    const bool ok = co_await api.save(name, true, key);
    // The answer is awaited without the guard, so the object's survival is checked here; if it is
    // gone, the call returns gone without touching the dialog.
    if (!guard.stands()) co_return KeySave::gone;
    // The dialog closes on refusal as well as on success, and before the reload, so its spinner
    // stops as soon as the answer arrives.
    if (closeDialog) closeDialog();
    if (!ok) {
        mcpManageStateToast(QStringLiteral("保存失败"), ToastType::error);
        co_return KeySave::refused;
    }
    co_await quietly(load());
    // The state can be destroyed during the reload, so survival is checked again before the toast.
    if (!guard.stands()) co_return KeySave::gone;
    mcpManageStateToast(hadKey ? QStringLiteral("Key 已更新，MCP 已启用") : QStringLiteral("Key 已保存，MCP 已启用"),
                        ToastType::success);
    co_return KeySave::saved;
}

void McpManageState::onCacheCleared() {
    Logger::i(kTag, QStringLiteral("收到缓存清除事件，清空 MCP 列表并重新加载"));
    // Rows are cleared and the spinner is shown before reloading, so nothing from the previous
    // cache stays on screen; the new load reads the cache key of the user who is signed in now.
    model_.setItems({});
    setLoading(true);
    detach(load());
}
