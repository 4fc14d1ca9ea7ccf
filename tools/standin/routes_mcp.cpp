// MCP servers and the user's configuration of each (switch and API key).
#include "standin/mcp_state.h"
#include "standin/server.h"

#include <QDateTime>

namespace standin {

namespace {

QJsonObject meta(const char *name, const char *description, bool requiresKey, double priority, bool enabled, const char *keyUrl) {
    return QJsonObject{{QStringLiteral("name"), QString::fromUtf8(name)},
                       {QStringLiteral("description"), QString::fromUtf8(description)},
                       {QStringLiteral("requiresUserKey"), requiresKey},
                       {QStringLiteral("priority"), priority},
                       {QStringLiteral("globalEnabled"), enabled},
                       {QStringLiteral("keyUrl"), keyUrl ? QJsonValue(QString::fromUtf8(keyUrl)) : QJsonValue()}};
}

QString nowIso() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

}  // namespace

McpState::McpState() {
    servers = QJsonArray{
        meta("quen-finance", "A 股行情、财务报表与估值数据（内置）", false, 1, true, nullptr),
        meta("quen-kline", "日线 / 分钟线 K 线与技术指标（内置）", false, 2, true, nullptr),
        meta("quen-user-stock", "读取与管理您的自选股（内置）", false, 3, true, nullptr),
        meta("quen-rag", "研报与公告知识库检索（内置）", true, 4, false, nullptr),
        meta("ferro-fin-base", "平台内部基础数据服务", false, 0, true, nullptr),
        meta("tushare-pro", "Tushare Pro 金融数据接口：宏观、行业与个股深度数据", true, 10, true, "https://tushare.pro/register"),
        meta("juhe-news", "聚合财经新闻与快讯，支持按个股检索", true, 20.5, true, "https://www.juhe.cn/docs"),
        meta("wencai-screener", "自然语言选股与条件筛选", true, 30, false, "https://www.iwencai.com/"),
    };
    const QJsonObject tushare{{QStringLiteral("id"), 501},
                              {QStringLiteral("userId"), 10001},
                              {QStringLiteral("mcpServerName"), QStringLiteral("tushare-pro")},
                              {QStringLiteral("apiKey"), QStringLiteral("ts-demo-8c1f0a9e3b7d")},
                              {QStringLiteral("enabled"), true},
                              {QStringLiteral("createTime"), QStringLiteral("2025-02-10T09:00:00")},
                              {QStringLiteral("updateTime"), QStringLiteral("2025-03-01T18:20:00")}};
    const QJsonObject juhe{{QStringLiteral("id"), 502},
                           {QStringLiteral("userId"), 10001},
                           {QStringLiteral("mcpServerName"), QStringLiteral("juhe-news")},
                           {QStringLiteral("apiKey"), QStringLiteral("")},
                           {QStringLiteral("enabled"), false},
                           {QStringLiteral("createTime"), QStringLiteral("2025-02-12T11:30:00")},
                           {QStringLiteral("updateTime"), QJsonValue()}};
    configs.insert(QStringLiteral("tushare-pro"), tushare);
    configs.insert(QStringLiteral("juhe-news"), juhe);
    configOrder << QStringLiteral("tushare-pro") << QStringLiteral("juhe-news");
}

QJsonObject McpState::server(const QString &name) const {
    for (const QJsonValue &v : servers) {
        if (v.toObject().value(QStringLiteral("name")).toString() == name) return v.toObject();
    }
    return {};
}

QString McpState::mask(const QString &key) {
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
            c.insert(QStringLiteral("apiKey"), McpState::mask(c.value(QStringLiteral("apiKey")).toString()));
            out.append(c);
        }
        return Reply::envelope(out);
    });

    server.route("POST", QStringLiteral("/api/user-mcp-config/save"), [&server](const Request &r) {
        McpState &mcp = server.state<McpState>();
        const QJsonObject body = r.json().toObject();
        const QString name = body.value(QStringLiteral("mcpServerName")).toString();
        const auto refuse = [](const QString &message) {
            return Reply::envelope(QJsonObject{{QStringLiteral("success"), false}}, 200, message);
        };
        const QJsonObject meta = mcp.server(name);
        if (meta.isEmpty()) return refuse(QStringLiteral("MCP 服务不存在"));
        if (!body.value(QStringLiteral("enabled")).isBool()) return refuse(QStringLiteral("enabled 必须为布尔值"));
        QJsonObject config = mcp.configs.value(name);
        if (config.isEmpty()) {
            config = QJsonObject{{QStringLiteral("id"), ++mcp.nextId},
                                 {QStringLiteral("userId"), 10001},
                                 {QStringLiteral("mcpServerName"), name},
                                 {QStringLiteral("apiKey"), QStringLiteral("")},
                                 {QStringLiteral("createTime"), nowIso()}};
            mcp.configOrder << name;
        }
        if (body.contains(QStringLiteral("apiKey"))) config.insert(QStringLiteral("apiKey"), body.value(QStringLiteral("apiKey")).toString().trimmed());
        const bool enabled = body.value(QStringLiteral("enabled")).toBool();
        const bool needsKey = meta.value(QStringLiteral("requiresUserKey")).toBool();
        if (enabled && needsKey && config.value(QStringLiteral("apiKey")).toString().isEmpty())
            return refuse(QStringLiteral("请先填写 API Key"));
        config.insert(QStringLiteral("enabled"), enabled);
        config.insert(QStringLiteral("updateTime"), nowIso());
        mcp.configs.insert(name, config);
        return Reply::envelope(QJsonObject{{QStringLiteral("success"), true}}, 200, QStringLiteral("保存成功"));
    });
}

}  // namespace standin
