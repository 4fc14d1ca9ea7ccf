#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// Channel models. A key counts as absent when it is missing or null; a value of another kind (a
// number where a text is expected, a text where a flag is expected) throws json::KindError.

// The push preferences the server keeps with a connection (snake_case keys, camelCase accepted).
struct ChannelPushPrefs {
    bool pushEnabled = true;
    bool pushOnSuccess = true;
    bool pushOnError = true;
    bool pushIncludeAttachment = true;
    bool pushChatResult = false;
    bool useHtml = true;

    static ChannelPushPrefs fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    bool operator==(const ChannelPushPrefs &) const = default;
};

// One connection of the user to a channel; "connected" is the active status.
struct ChannelConnectionModel {
    QString id;
    QString provider;
    QString status = QStringLiteral("pending");
    QString maskedDisplay;
    ChannelPushPrefs preferences;

    // Needs "id" (or "external_account_id") and a non-empty "provider".
    static ChannelConnectionModel fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    bool operator==(const ChannelConnectionModel &) const = default;
};

// What the server says about one provider.
struct ChannelProviderStatus {
    QString provider;
    bool enabled = true;
    bool configured = false;
    std::optional<QString> unavailableReason;
    QString displayName;
    QString iconAsset;

    // Needs a non-empty "provider".
    static ChannelProviderStatus fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    bool operator==(const ChannelProviderStatus &) const = default;
};

// The label and icon of a provider ("email" → "邮箱", "📧"; any other → the text itself, "🔗").
QString channelProviderLabel(const QString &provider);
QString channelProviderIcon(const QString &provider);
