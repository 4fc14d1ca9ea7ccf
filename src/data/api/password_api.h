#pragma once

#include "data/network/dio_client.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>

// Changing the signed-in user's password. The passwords go only into the request body, as typed:
// they are never trimmed, logged or kept.
class PasswordApi {
public:
    static inline std::chrono::milliseconds callLimit{15000};
    static inline const QString kPath = QStringLiteral("/api/user/change-password");

    struct Result {
        bool success = false;
        QString message;  // the server's text, or a fixed one; "" on success without one
    };

    explicit PasswordApi(DioClient &client = DioClient::instance()) : client_(client) {}

    // Never throws: a refusal or a failure is a result with success false and a message.
    QCoro::Task<Result> changePassword(QString currentPassword, QString newPassword);

private:
    DioClient &client_;
};
