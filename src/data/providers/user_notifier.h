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
    // The signed-in user's id, none while nobody is signed in. A request takes it when it starts
    // and its answer is applied only while it is still the same: after a sign-out, or once someone
    // else signed in, the answer is dropped.
    std::optional<QString> signedInId() const { return user_ ? std::optional<QString>(user_->userId) : std::nullopt; }

    void setUser(const UserInfo &user);
    void clear();
    QCoro::Task<UserInfo> fetchUserState(std::shared_ptr<CancelToken> cancel = nullptr);

Q_SIGNALS:
    void changed();

private:
    DioClient &client_;
    std::optional<UserInfo> user_;
};
