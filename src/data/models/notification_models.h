#pragma once

#include "data/models/user_info.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// One notice of the bell. Text fields take the text form of whatever value comes; "read" must be a
// JSON boolean (anything else throws json::KindError and fails the whole read).
struct NotificationItem {
    QString id;
    QString type = QStringLiteral("info");
    QString title;
    QString content;
    std::optional<QString> threadId;
    std::optional<QString> runId;
    bool read = false;
    QDateTime createdAt;
    std::optional<QJsonObject> extra;

    // Needs "id" (a notice without one cannot be read, marked or deleted).
    static NotificationItem fromJson(const QJsonObject &o);
    // "id", "type", "title", "content", "threadId", "runId", "read", "createdAt" (local time, no
    // zone), "extra"; absent optionals as null.
    QJsonObject toJson() const;
    QByteArray toJsonBytes() const;  // the same, keys in that order
    NotificationItem asRead() const;

    // "createTime", else "createdAt": 13+ digits are epoch milliseconds, else ISO-8601, else now.
    static QDateTime parseCreatedAt(const QJsonObject &o);
    // "cache_notifications_<userId>", "cache_notifications_default" when nobody is signed in.
    static QString cacheKey(const std::optional<UserInfo> &user);

    bool operator==(const NotificationItem &) const = default;
};
