#include "data/models/user_info.h"

#include "data/models/json_reader.h"

QJsonObject UserInfo::toJson() const {
    return {{QStringLiteral("userId"), userId},     {QStringLiteral("username"), username},
            {QStringLiteral("nickname"), nickname}, {QStringLiteral("avatar"), avatar},
            {QStringLiteral("email"), email},       {QStringLiteral("phone"), phone}};
}

UserInfo UserInfo::fromJson(const QJsonObject &o) {
    UserInfo u;
    const QJsonValue id = o.contains(QStringLiteral("userId")) && !o.value(QStringLiteral("userId")).isNull()
                              ? o.value(QStringLiteral("userId"))
                              : o.value(QStringLiteral("id"));
    u.userId = json::toText(id);
    u.username = json::toText(o.value(QStringLiteral("username")));
    u.nickname = json::toText(o.value(QStringLiteral("nickname")));
    u.avatar = json::toText(o.value(QStringLiteral("avatar")));
    u.email = json::toText(o.value(QStringLiteral("email")));
    u.phone = json::toText(o.value(QStringLiteral("phone")));
    return u;
}

UserInfo UserInfo::fromLoginJson(const QJsonObject &o) {
    UserInfo u;
    u.userId = json::toText(o.value(QStringLiteral("id")));
    const auto str = [&o](const char *k) {
        const QJsonValue v = o.value(QLatin1String(k));
        return v.isString() ? v.toString() : QString();
    };
    u.nickname = str("nickname");
    u.avatar = str("avatar");
    u.phone = str("phone");
    return u;
}
