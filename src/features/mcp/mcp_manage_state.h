#pragma once

// The MCP manager without its widgets: the rows (cached, then fetched on every load), the loading
// flag, the on/off switch and the API key save, and the reload after a cache clear. "The view
// still exists" is the life of this object; answers that arrive later change nothing.
//
// The key the user types goes only into the save request: it is never kept here, shown, logged
// or cached (the cached rows carry only whether a key is present).

#include "data/api/mcp_config_api.h"
#include "features/mcp/mcp_server_list_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>

class DioClient;

struct McpManageDeps {
    DioClient *client = nullptr;  // default: DioClient::instance()
};

class McpManageState : public QObject {
    Q_OBJECT
public:
    static inline const QString kTag = QStringLiteral("McpManagePage");

    // Subscribes to the cache-cleared event; the owner starts the first load.
    explicit McpManageState(McpManageDeps deps = {}, QObject *parent = nullptr);

    // "cache_mcp_servers_" + the signed-in user's id, or "guest".
    static QString cacheKey();

    bool isLoading() const { return loading_; }
    McpServerListModel &model() { return model_; }
    const QList<McpServerDisplay> &items() const { return model_.items(); }
    // A row's switch reacts: the server needs a key and one is saved.
    static bool switchUsable(const McpServerDisplay &row);

    // The cached rows first (when there are any), then the service's.
    QCoro::Task<> load();
    // Only for a usable switch: saves the new value (no key) and reloads on success.
    QCoro::Task<> toggle(QString name, bool enabled);

    enum class KeySave { ignored, saved, refused, gone };
    // Saves a key typed for `name` (trimmed; blank does nothing) and switches the server on. On an
    // answer, `closeDialog` runs first, then the reload and the toast. `hadKey`: the row had a key
    // when its dialog opened.
    QCoro::Task<KeySave> saveKey(QString name, QString typedKey, bool hadKey, std::function<void()> closeDialog);

Q_SIGNALS:
    void changed();  // the loading flag changed (the rows report through the model)

private:
    void onCacheCleared();
    void setLoading(bool loading);

    McpConfigApi api_;
    McpServerListModel model_;
    bool loading_ = true;
};
