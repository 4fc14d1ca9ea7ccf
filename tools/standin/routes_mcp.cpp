// MCP servers and the user's configuration of each (switch and API key).
#include "standin/mcp_state.h"
#include "standin/seed.h"
#include "standin/server.h"

#include <QDateTime>

namespace standin {

namespace {

QString nowIso() {
    // Local time without zone or milliseconds, used for both createTime and updateTime of configs.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

}  // namespace

McpState::McpState() {
    // Seeded configs are keyed by server name, while configOrder keeps their seed order for the
    // list route.
    const QJsonObject data = seed(QStringLiteral("mcp"));
    servers = data.value(QStringLiteral("servers")).toArray();
    for (const QJsonValue &v : data.value(QStringLiteral("configs")).toArray()) {
        const QJsonObject c = v.toObject();
        const QString name = c.value(QStringLiteral("mcpServerName")).toString();
        configs.insert(name, c);
        configOrder << name;
        nextId = qMax(nextId, qint64(c.value(QStringLiteral("id")).toDouble()));
    }
}

QJsonObject McpState::server(const QString &name) const {
    // Linear search by name; no match gives an empty object, which the save route takes to mean an
    // unknown server.
    for (const QJsonValue &v : servers) {
        if (v.toObject().value(QStringLiteral("name")).toString() == name) return v.toObject();
    }
    return {};
}

QString McpState::mask(const QString &key) {
    // Keeps the first 3 and last 4 characters: "sk-abcdef123456" becomes "sk-****3456"; a short
    // key such as "abcde" gives "abc****bcde"; an empty key stays empty.
    if (key.isEmpty()) return key;
    return key.left(3) + QStringLiteral("****") + key.right(4);
}

void installMcpRoutes(Server &server) {
    server.route("GET", QStringLiteral("/api/mcp-server/list"),
                 [&server](const Request &) { return Reply::envelope(server.state<McpState>().servers); });

    server.route("GET", QStringLiteral("/api/user-mcp-config/list"), [&server](const Request &) {
        const McpState &mcp = server.state<McpState>();
        QJsonArray out;
        for (const QString &name : mcp.configOrder) {
            QJsonObject c = mcp.configs.value(name);
            // The list route masks each key in a copy, so the stored config keeps the full key.
            c.insert(QStringLiteral("apiKey"), McpState::mask(c.value(QStringLiteral("apiKey")).toString()));
            out.append(c);
        }
        return Reply::envelope(out);
    });

    server.route("POST", QStringLiteral("/api/user-mcp-config/save"), [&server](const Request &r) {
        McpState &mcp = server.state<McpState>();
        const QJsonObject body = r.json().toObject();
        const QString name = body.value(QStringLiteral("mcpServerName")).toString();
        // Refusals still answer HTTP 200, with success false and the reason in the envelope's
        // message.
        const auto refuse = [](const QString &message) {
            return Reply::envelope(QJsonObject{{QStringLiteral("success"), false}}, 200, message);
        };
        const QJsonObject meta = mcp.server(name);
        if (meta.isEmpty()) return refuse(QStringLiteral("MCP 服务不存在"));
        // enabled must be a JSON boolean; 1 or "true" are refused.
        if (!body.value(QStringLiteral("enabled")).isBool()) return refuse(QStringLiteral("enabled 必须为布尔值"));
        QJsonObject config = mcp.configs.value(name);
        // A server without a config yet gets a new one numbered by incrementing nextId, with
        // userId 10001 and an empty key, and its name is appended to configOrder.
        if (config.isEmpty()) {
            config = QJsonObject{{QStringLiteral("id"), ++mcp.nextId},
                                 {QStringLiteral("userId"), 10001},
                                 {QStringLiteral("mcpServerName"), name},
                                 {QStringLiteral("apiKey"), QStringLiteral("")},
                                 {QStringLiteral("createTime"), nowIso()}};
            mcp.configOrder << name;
        }
        // The key is replaced only when the body carries apiKey; sending an empty string clears
        // it.
        if (body.contains(QStringLiteral("apiKey")))
            config.insert(QStringLiteral("apiKey"), body.value(QStringLiteral("apiKey")).toString().trimmed());
        const bool enabled = body.value(QStringLiteral("enabled")).toBool();
        const bool needsKey = meta.value(QStringLiteral("requiresUserKey")).toBool();
        // Enabling a server whose metadata has requiresUserKey needs a non-empty key after this
        // request's change; disabling needs none.
        if (enabled && needsKey && config.value(QStringLiteral("apiKey")).toString().isEmpty())
            return refuse(QStringLiteral("请先填写 API Key"));
        // Enabled and updateTime are written only once every check has passed.
        config.insert(QStringLiteral("enabled"), enabled);
        config.insert(QStringLiteral("updateTime"), nowIso());
        mcp.configs.insert(name, config);
        return Reply::envelope(QJsonObject{{QStringLiteral("success"), true}}, 200, QStringLiteral("保存成功"));
    });
}

}  // namespace standin
