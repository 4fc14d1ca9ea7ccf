// Sign-in routes: token refresh (more come with the sign-in screens).
#include "standin/auth_state.h"
#include "standin/server.h"

#include <QJsonObject>

namespace standin {

// Refresh tokens are single-use: take removes the given one before a new pair is issued, so
// replaying it, or sending none, gets 401.
void installAuthRoutes(Server &server) {
    server.route("POST", QStringLiteral("/api/auth/refresh"), [&server](const Request &r) {
        AuthState &auth = server.state<AuthState>();
        const QString given = r.json().toObject().value(QStringLiteral("refreshToken")).toString();
        if (given.isEmpty() || !auth.refreshTokens.contains(given))
            return Reply::error(401, QStringLiteral("refresh token invalid"));
        const QString user = auth.refreshTokens.take(given);
        const AuthState::Session s = auth.issue(user);
        return Reply::envelope(QJsonObject{{QStringLiteral("token"), s.token}, {QStringLiteral("refreshToken"), s.refreshToken}});
    });
}

}  // namespace standin
