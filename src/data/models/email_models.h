#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The outcome of a step of binding or unbinding an e-mail address.
struct EmailBindResult {
    bool success = false;
    QString message;
    std::optional<QString> email;              // as the server reports it (masked for a sent code)
    std::optional<qint64> resendAfterSeconds;  // only from sendCode

    bool operator==(const EmailBindResult &) const = default;
};

// The settings dialog's four switches; only emailNotify lives on the server.
struct NotificationPreference {
    bool systemNotify = true;
    bool emailNotify = false;
    bool trayResident = true;
    bool autoStart = false;

    QJsonObject toJson() const;
    QByteArray toJsonBytes() const;  // "systemNotify", "emailNotify", "trayResident", "autoStart"
    bool operator==(const NotificationPreference &) const = default;
};
