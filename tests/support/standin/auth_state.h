#pragma once

#include <QHash>
#include <QString>

namespace standin {

// Sessions the stand-in has issued: access token → user id, refresh token → user id.
struct AuthState {
    struct Session {
        QString token;
        QString refreshToken;
    };
    QHash<QString, QString> tokens;
    QHash<QString, QString> refreshTokens;
    int counter = 0;

    AuthState() { refreshTokens.insert(QStringLiteral("demo-refresh"), QStringLiteral("10001")); }

    Session issue(const QString &userId) {
        ++counter;
        Session s{QStringLiteral("tok-%1-%2").arg(userId).arg(counter), QStringLiteral("ref-%1-%2").arg(userId).arg(counter)};
        tokens.insert(s.token, userId);
        refreshTokens.insert(s.refreshToken, userId);
        return s;
    }
};

}  // namespace standin
