#pragma once

// The password form without its widgets: it checks the three texts as typed (never trimmed) and
// shows why it refuses them, then hands the current and the new password to the service and
// waits. A refusal keeps the form open with the service's message.

#include "data/api/password_api.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <optional>

class DioClient;

class PasswordChangeForm : public QObject {
    Q_OBJECT
public:
    explicit PasswordChangeForm(DioClient *client = nullptr, QObject *parent = nullptr);

    bool isBusy() const { return busy_; }
    const std::optional<QString> &message() const { return message_; }

    QCoro::Task<> submit(QString current, QString next, QString confirm);

Q_SIGNALS:
    void changed();
    void succeeded();  // after the success toast; the dialog closes

private:
    PasswordApi api_;
    bool busy_ = false;
    std::optional<QString> message_;
};
