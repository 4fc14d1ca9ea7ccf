/*
 * Reads and writes MCP server records. McpServerMeta and UserMcpConfig each pair a strict
 * fromJson, which requires a non-empty name key, with a toJson that is built through ObjectWriter
 * and then converted to a QJsonObject. McpServerDisplay nests one meta with an optional user
 * config and derives from them whether the server can be enabled and whether it is. The user's API
 * key is never kept: any non-empty key read is replaced by kKeyMarker, so toJson can write only
 * the marker or null.
 */
#include "data/models/mcp_config_models.h"

#include "data/models/json_reader.h"
#include "data/models/json_writer.h"

#include <cmath>

namespace {

// A number cut to an integer; another kind or one beyond the 64-bit range fails the record.
std::optional<qint64> truncated(const QJsonObject &o, const QString &key) {
    return json::strictOptionalTruncatedInt(o, key);
}

std::optional<QDateTime> dateTime(const QJsonObject &o, const QString &key) {
    // An absent value gives none. Any other value is parsed as ISO text, and a text that does not
    // parse also yields whatever parseIsoDateTime returns for it.
    const QJsonValue v = o.value(key);
    if (json::isAbsent(v)) return std::nullopt;
    return json::parseIsoDateTime(json::toText(v));
}

QJsonValue timeJson(const std::optional<QDateTime> &t) {
    // A default QJsonValue is Null, so an unset time is written as null rather than left out.
    return t ? QJsonValue(json::isoText(*t)) : QJsonValue();
}

}  // namespace

McpServerMeta McpServerMeta::fromJson(const QJsonObject &o) {
    json::requireAnyKey(o, {QStringLiteral("name")}, QStringLiteral("MCP 服务"));
    McpServerMeta m;
    m.name = json::requiredNonEmptyString(o, QStringLiteral("name"));
    m.description = json::strictString(o, QStringLiteral("description"));
    m.requiresUserKey = json::strictBool(o, QStringLiteral("requiresUserKey"));
    // A missing priority falls back to 99, the same as the field's default.
    m.priority = truncated(o, QStringLiteral("priority")).value_or(99);
    m.globalEnabled = json::strictBool(o, QStringLiteral("globalEnabled"));
    m.keyUrl = json::strictOptionalString(o, QStringLiteral("keyUrl"));
    return m;
}

QJsonObject McpServerMeta::toJson() const {
    json::ObjectWriter w;
    w.add(u"name", name).add(u"description", description).add(u"requiresUserKey", requiresUserKey);
    w.add(u"priority", priority).add(u"globalEnabled", globalEnabled).addOrNull(u"keyUrl", keyUrl);
    return w.toObject();
}

UserMcpConfig UserMcpConfig::fromJson(const QJsonObject &o) {
    UserMcpConfig c;
    // "id" is read before the required-key check, so an "id" of the wrong kind fails the record
    // before a missing "mcpServerName" is reported.
    c.id = json::strictOptionalInt(o, QStringLiteral("id"));
    c.userId = truncated(o, QStringLiteral("userId")).value_or(0);
    json::requireAnyKey(o, {QStringLiteral("mcpServerName")}, QStringLiteral("MCP 配置"));
    c.mcpServerName = json::requiredNonEmptyString(o, QStringLiteral("mcpServerName"));
    c.apiKey = json::strictOptionalString(o, QStringLiteral("apiKey"));
    // Only a non-empty key is masked. An empty string stays "" and an absent key stays none, so
    // hasKey gives the same answer before and after masking.
    if (c.hasKey()) c.apiKey = kKeyMarker;
    c.enabled = json::strictBool(o, QStringLiteral("enabled"));
    c.createTime = dateTime(o, QStringLiteral("createTime"));
    c.updateTime = dateTime(o, QStringLiteral("updateTime"));
    return c;
}

QJsonObject UserMcpConfig::toJson() const {
    json::ObjectWriter w;
    w.addOrNull(u"id", id).add(u"userId", userId).add(u"mcpServerName", mcpServerName);
    // An empty-string key is written as null, the same as a missing one; only the marker ever
    // appears as a text value.
    if (hasKey())
        w.add(u"apiKey", kKeyMarker);
    else
        w.addNull(u"apiKey");
    w.add(u"enabled", enabled).add(u"createTime", timeJson(createTime)).add(u"updateTime", timeJson(updateTime));
    return w.toObject();
}

bool McpServerDisplay::canEnable() const {
    // Servers that need no user key can always be enabled. Others need a stored config that holds
    // a key.
    if (!meta.requiresUserKey) return true;
    return userConfig && userConfig->hasKey();
}

bool McpServerDisplay::isEnabled() const {
    // For servers that need a user key, globalEnabled is ignored. The server counts as enabled
    // only when there is a config, it holds a key, and its own enabled flag is set.
    if (!meta.requiresUserKey) return meta.globalEnabled;
    return userConfig && userConfig->hasKey() && userConfig->enabled;
}

McpServerDisplay McpServerDisplay::fromJson(const QJsonObject &o) {
    McpServerDisplay d;
    d.meta =
        McpServerMeta::fromJson(json::requireObject(o.value(QStringLiteral("meta")), QStringLiteral("key \"meta\"")));
    const QJsonValue config = o.value(QStringLiteral("userConfig"));
    // A missing "userConfig" leaves it unset. A present value that is not an object fails through
    // requireObject.
    if (!json::isAbsent(config))
        d.userConfig = UserMcpConfig::fromJson(json::requireObject(config, QStringLiteral("key \"userConfig\"")));
    return d;
}

QJsonObject McpServerDisplay::toJson() const {
    // Built as a plain QJsonObject, so the keys are sorted. A missing config is written as null.
    return QJsonObject{{QStringLiteral("meta"), meta.toJson()},
                       {QStringLiteral("userConfig"), userConfig ? QJsonValue(userConfig->toJson()) : QJsonValue()}};
}
