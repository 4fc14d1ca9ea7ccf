#pragma once

#include "data/models/user_info.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <optional>

class CancelToken;
class DioClient;

// userProvider: the signed-in user, held in memory only and set afresh at every sign-in.
class UserNotifier : public QObject {
    Q_OBJECT
public:
    static UserNotifier &instance();
    explicit UserNotifier(DioClient &client, QObject *parent = nullptr);

    const std::optional<UserInfo> &state() const { return user_; }
    // The per-user part of cache keys: the user id, else `fallback` ("default" or "guest").
    QString userKey(const QString &fallback) const;

    void setUser(const UserInfo &user);
    void clear();
    QCoro::Task<UserInfo> fetchUserState(std::shared_ptr<CancelToken> cancel = nullptr);

Q_SIGNALS:
    void changed();

private:
    DioClient &client_;
    std::optional<UserInfo> user_;
};
