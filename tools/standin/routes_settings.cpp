// The settings dialog's password change: the signed-in account's password, checked and replaced.
#include "standin/auth_state.h"
#include "standin/server.h"

#include <QJsonObject>

namespace standin {

void installSettingsRoutes(Server &server) {
    server.route("POST", QStringLiteral("/api/user/change-password"), [&server](const Request &r) {
        AuthState &auth = server.state<AuthState>();
        // An empty user id from userOf means the request is not signed in, answered with 401.
        const QString userId = auth.userOf(r);
        if (userId.isEmpty()) return Reply::error(401, QStringLiteral("Unauthorized"));
        const QJsonObject body = r.json().toObject();
        const QJsonValue current = body.value(QStringLiteral("oldPassword"));
        const QJsonValue next = body.value(QStringLiteral("newPassword"));
        // Both fields must be JSON strings; missing fields or numbers get 400 with a parameter
        // error.
        if (!current.isString() || !next.isString())
            return Reply::json(
                QJsonObject{{QStringLiteral("code"), 400}, {QStringLiteral("message"), QStringLiteral("参数错误")}},
                400);
        // Accounts are scanned for the caller's id; for it the checks run in order (wrong current
        // password, new one under 6, new equals current) and the first that fails is reported.
        for (auto it = auth.accounts.begin(); it != auth.accounts.end(); ++it) {
            if (it->userId != userId) continue;
            if (it->password != current.toString())
                return Reply::json(QJsonObject{{QStringLiteral("code"), 400},
                                               {QStringLiteral("message"), QStringLiteral("当前密码错误")}},
                                   400);
            // size counts UTF-16 code units, so "12345" is refused and "123456" passes.
            if (next.toString().size() < 6)
                return Reply::json(QJsonObject{{QStringLiteral("code"), 400},
                                               {QStringLiteral("message"), QStringLiteral("新密码长度不能少于6位")}},
                                   400);
            if (next.toString() == current.toString())
                return Reply::json(QJsonObject{{QStringLiteral("code"), 400},
                                               {QStringLiteral("message"), QStringLiteral("新密码不能与当前密码相同")}},
                                   400);
            // Writing through the iterator changes the stored account itself, not a copy.
            it->password = next.toString();
            return Reply::envelope(QJsonValue(), 200, QStringLiteral("密码修改成功"));
        }
        // A signed-in user id with no matching account is also answered with 401.
        return Reply::error(401, QStringLiteral("Unauthorized"));
    });
}

}  // namespace standin
