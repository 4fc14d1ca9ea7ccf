/*
 * Moves the signed-in user between JSON and UserInfo: toJson and fromJson mirror each other over
 * six keys, while fromLoginJson reads the sign-in answer's different shape.
 */
#include "data/models/user_info.h"

#include "data/models/json_reader.h"

QJsonObject UserInfo::toJson() const {
    return {{QStringLiteral("userId"), userId},     {QStringLiteral("username"), username},
            {QStringLiteral("nickname"), nickname}, {QStringLiteral("avatar"), avatar},
            {QStringLiteral("email"), email},       {QStringLiteral("phone"), phone}};
}

UserInfo UserInfo::fromJson(const QJsonObject &o) {
    UserInfo user;
    // "userId" is used unless it is missing or null, and then "id" is used; toJson writes
    // "userId", so its output reads back through the first branch.
    const QJsonValue id = o.contains(QStringLiteral("userId")) && !o.value(QStringLiteral("userId")).isNull()
                              ? o.value(QStringLiteral("userId"))
                              : o.value(QStringLiteral("id"));
    user.userId = json::toText(id);
    user.username = json::toText(o.value(QStringLiteral("username")));
    user.nickname = json::toText(o.value(QStringLiteral("nickname")));
    user.avatar = json::toText(o.value(QStringLiteral("avatar")));
    user.email = json::toText(o.value(QStringLiteral("email")));
    user.phone = json::toText(o.value(QStringLiteral("phone")));
    return user;
}

UserInfo UserInfo::fromLoginJson(const QJsonObject &o) {
    UserInfo user;
    user.userId = json::toText(o.value(QStringLiteral("id")));
    // Unlike fromJson, a value that is not a string gives empty text here, and username and email
    // are never read, so they stay empty.
    const auto str = [&o](const char *k) {
        const QJsonValue value = o.value(QLatin1String(k));
        return value.isString() ? value.toString() : QString();
    };
    user.nickname = str("nickname");
    user.avatar = str("avatar");
    user.phone = str("phone");
    return user;
}
