#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace standin {

// Notification channels: the providers on offer, the user's connections, the e-mail codes in
// flight and the test messages pushed.
struct ChannelState {
    static inline const QString kDemoCode = QStringLiteral("246810");  // every mailed code
    static constexpr int kCooldownSeconds = 60;

    struct PendingCode {
        QString code;
        qint64 sentAtMs = 0;
    };

    QJsonArray providers;
    QJsonArray connections;
    QHash<QString, QString> webhooks;   // connection id → webhook URL (kept, never answered)
    QHash<QString, PendingCode> codes;  // address → code
    QJsonArray sent;                    // bodies of /api/notifications/send
    int counter = 3000;

    ChannelState();
    int indexOf(const QString &id) const;
    QString nextId(const QString &prefix) { return prefix + QString::number(++counter); }
    static QString maskEmail(const QString &address);
};

}  // namespace standin
