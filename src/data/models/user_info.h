#pragma once

#include <QJsonObject>
#include <QString>

// The signed-in user; every text is empty when the server gave none.
struct UserInfo {
    QString userId;
    QString username;
    QString nickname;
    QString avatar;
    QString email;
    QString phone;

    QJsonObject toJson() const;
    static UserInfo fromJson(const QJsonObject &o);       // the user-state answer ("userId", else "id")
    static UserInfo fromLoginJson(const QJsonObject &o);  // the sign-in answer's "userInfo"
    bool operator==(const UserInfo &) const = default;
};
