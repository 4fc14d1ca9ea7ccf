#include "data/api/mcp_config_api.h"

#include "data/api/api_support.h"
#include "data/models/json_reader.h"
#include "data/models/json_writer.h"
#include "data/network/api_envelope.h"
#include "utils/logger.h"

#include <QHash>

namespace {

const QString kMcpConfigApiTag = QStringLiteral("McpConfigApi");

// A bare array, or the "data" array of an object. An answer without one ({} or a gateway's object)
// says nothing about the servers: read as none, the manager would show an empty list.
QJsonArray itemsOf(const QJsonValue &body) {
    if (body.isArray()) return body.toArray();
    const QJsonValue data = body.toObject().value(QStringLiteral("data"));
    if (!data.isArray()) throw json::FormatError(QStringLiteral("MCP 列表响应缺少列表: ") + json::kindName(body));
    return data.toArray();
}

template <class T>
QCoro::Task<QList<T>> readList(DioClient &client, QString path, QString operation) {
    try {
        const HttpResponse r = co_await client.get(path);
        co_return json::readStrictList<T>(itemsOf(r.data), &T::fromJson);
    } catch (const std::exception &e) {
        Logger::w(kMcpConfigApiTag, apisupport::failureLine(operation + QStringLiteral("() failed"), errorText(e)));
        throw;
    }
}

}  // namespace

bool McpConfigApi::isNoKeyMcp(const QString &name) {
    for (const char *builtIn : {"quen-finance", "quen-kline", "quen-user-stock", "quen-rag"}) {
        if (name == QLatin1String(builtIn)) return true;
    }
    return false;
}

QCoro::Task<QList<McpServerMeta>> McpConfigApi::listServers() {
    co_return co_await readList<McpServerMeta>(client_, QStringLiteral("/api/mcp-server/list"),
                                               QStringLiteral("listServers"));
}

QCoro::Task<QList<UserMcpConfig>> McpConfigApi::listUserConfigs() {
    co_return co_await readList<UserMcpConfig>(client_, QStringLiteral("/api/user-mcp-config/list"),
                                               QStringLiteral("listUserConfigs"));
}

QList<McpServerDisplay> McpConfigApi::merge(const QList<McpServerMeta> &servers, const QList<UserMcpConfig> &configs) {
    QHash<QString, UserMcpConfig> byName;
    for (const UserMcpConfig &c : configs) byName.insert(c.mcpServerName, c);
    QList<McpServerDisplay> out;
    for (McpServerMeta meta : servers) {
        if (meta.name == kHiddenServer) continue;
        if (isNoKeyMcp(meta.name)) {
            meta.requiresUserKey = false;
            meta.globalEnabled = true;
        }
        const auto found = byName.constFind(meta.name);
        out.append(
            McpServerDisplay{meta, found == byName.cend() ? std::nullopt : std::optional<UserMcpConfig>(*found)});
    }
    return out;
}

QCoro::Task<QList<McpServerDisplay>> McpConfigApi::getDisplayList() {
    const QList<McpServerMeta> servers = co_await listServers();
    const QList<UserMcpConfig> configs = co_await listUserConfigs();
    co_return merge(servers, configs);
}

QCoro::Task<bool> McpConfigApi::save(QString name, bool enabled, std::optional<QString> apiKey) {
    // A built-in server cannot be switched off.
    if (isNoKeyMcp(name) && !enabled) co_return true;
    try {
        json::ObjectWriter body;
        body.add(u"mcpServerName", name);
        if (apiKey) body.add(u"apiKey", *apiKey);
        body.add(u"enabled", enabled);
        const HttpResponse r = co_await client_.post(QStringLiteral("/api/user-mcp-config/save"), body.bytes());
        if (!r.data.isObject()) co_return false;
        const QJsonObject outer = r.data.toObject();
        const QJsonValue data = outer.value(QStringLiteral("data"));
        // Saved only when the payload ("data" when it is an object, else the answer) has a "success"
        // that says yes.
        const apienvelope::Reading saved = apienvelope::read(data.isObject() ? data : QJsonValue(outer));
        co_return saved.verdict == apienvelope::Verdict::accepted && !saved.success.isEmpty();
    } catch (const std::exception &e) {
        // The error text never holds the body, so the key stays out of the log.
        Logger::w(kMcpConfigApiTag,
                  apisupport::failureLine(QStringLiteral("save(name=%1) failed").arg(name), errorText(e)));
    }
    co_return false;
}
