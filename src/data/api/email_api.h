#pragma once

#include "data/models/email_models.h"
#include "data/network/dio_client.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <chrono>

// The e-mail channel: binding in two steps (a code is mailed, then checked), unbinding, and the
// push switch kept with the e-mail connection. Each request is bounded by callLimit.
class EmailApi {
public:
    static inline std::chrono::milliseconds callLimit{15000};

    explicit EmailApi(DioClient &client = DioClient::instance()) : client_(client) {}

    // Ordinary failures come back as a result with success false and a message; a mistyped value in
    // a failed answer's body throws json::KindError. A 2xx answer whose envelope refused (a code
    // that is not 0 or 200, "success" false) is a failed answer.
    QCoro::Task<EmailBindResult> sendCode(QString email);
    QCoro::Task<EmailBindResult> bindEmail(QString email, QString code);
    QCoro::Task<EmailBindResult> unbindEmail();
    // Never fail.
    QCoro::Task<NotificationPreference> getNotificationPreference();
    QCoro::Task<bool> saveNotificationPreference(NotificationPreference preference);

    // The e-mail connection of the user's connection list. `failed` when the list could not be
    // fetched or read: that is not the same as having no connection.
    struct Lookup {
        enum State { found, none, failed } state = none;
        QJsonObject connection;
        QByteArray raw;   // the connection's JSON text, whose key order the preference save keeps
        QString message;  // `failed` by a refusal: the server's text, when it gave one
    };
    QCoro::Task<Lookup> fetchEmailConnection();

private:
    DioClient &client_;
};
