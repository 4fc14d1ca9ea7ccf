/*
 * Holds the signed-in user and keeps the client's user id in step with it. setUser and clear
 * update both and emit changed, and the client's sessionEnded signal clears the user.
 * fetchUserState asks the auth API for the user and stores the answer before returning it.
 */
#include "data/providers/user_notifier.h"

#include "data/api/auth_api.h"
#include "data/network/dio_client.h"

UserNotifier &UserNotifier::instance() {
    // Allocated once and never deleted, so the reference stays valid for the whole process.
    static UserNotifier *n = new UserNotifier(DioClient::instance());
    return *n;
}

UserNotifier::UserNotifier(DioClient &client, QObject *parent) : QObject(parent), client_(client) {
    // A 401 ends the session: its user goes with it, so nothing of that account stays on screen.
    connect(&client, &DioClient::sessionEnded, this, [this] {
        if (user_) clear();
    });
}

QString UserNotifier::userKey(const QString &fallback) const {
    if (user_ && !user_->userId.isEmpty()) return user_->userId;
    return fallback;
}

void UserNotifier::setUser(const UserInfo &user) {
    user_ = user;
    client_.setUserId(user.userId);
    Q_EMIT changed();
}

void UserNotifier::clear() {
    user_.reset();
    client_.setUserId(std::nullopt);
    Q_EMIT changed();
}

QCoro::Task<UserInfo> UserNotifier::fetchUserState(std::shared_ptr<CancelToken> cancel) {
    AuthApi api(client_);
    const UserInfo user = co_await api.getUserInfo(std::move(cancel));
    setUser(user);
    co_return user;
}
