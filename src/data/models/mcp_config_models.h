#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// MCP configuration models, read strictly by kind (a present value of the wrong kind throws
// json::KindError and fails the whole list).

struct McpServerMeta {
    QString name;
    QString description;
    bool requiresUserKey = false;
    qint64 priority = 99;
    bool globalEnabled = false;
    std::optional<QString> keyUrl;

    // Needs a non-empty "name".
    static McpServerMeta fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    bool operator==(const McpServerMeta &) const = default;
};

// The user's configuration of one server. The key itself is a secret: the model never holds it,
// only whether there is one (a present key is replaced by kKeyMarker when it is read).
struct UserMcpConfig {
    static inline const QString kKeyMarker = QStringLiteral("********");

    std::optional<qint64> id;
    qint64 userId = 0;
    QString mcpServerName;
    std::optional<QString> apiKey;  // kKeyMarker, "" or none
    bool enabled = false;
    std::optional<QDateTime> createTime;
    std::optional<QDateTime> updateTime;

    bool hasKey() const { return apiKey && !apiKey->isEmpty(); }

    // Needs a non-empty "mcpServerName".
    static UserMcpConfig fromJson(const QJsonObject &o);
    QJsonObject toJson() const;  // the cached form: "apiKey" is the marker or null
    bool operator==(const UserMcpConfig &) const = default;
};

struct McpServerDisplay {
    McpServerMeta meta;
    std::optional<UserMcpConfig> userConfig;

    bool canEnable() const;
    bool isEnabled() const;

    static McpServerDisplay fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    bool operator==(const McpServerDisplay &) const = default;
};
