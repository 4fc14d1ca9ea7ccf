#pragma once

#include "data/models/mcp_config_models.h"
#include "data/network/dio_client.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

// The MCP servers the service offers and the user's configuration of each. The two list reads
// log and rethrow; save never throws. A user's API key travels only in the save request's body:
// it is never logged, kept or handed back.
class McpConfigApi {
public:
    explicit McpConfigApi(DioClient &client = DioClient::instance()) : client_(client) {}

    QCoro::Task<QList<McpServerMeta>> listServers();
    QCoro::Task<QList<UserMcpConfig>> listUserConfigs();
    // The servers in the service's order, without the hidden one; built-in servers forced on and
    // keyless; each with the user's configuration of its name (the last one wins).
    QCoro::Task<QList<McpServerDisplay>> getDisplayList();
    QCoro::Task<bool> save(QString name, bool enabled, std::optional<QString> apiKey = std::nullopt);

    static bool isNoKeyMcp(const QString &name);
    static inline const QString kHiddenServer = QStringLiteral("ferro-fin-base");

    // The display list from the two answers.
    static QList<McpServerDisplay> merge(const QList<McpServerMeta> &servers, const QList<UserMcpConfig> &configs);

private:
    DioClient &client_;
};
