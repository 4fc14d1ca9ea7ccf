#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The page the server sends the embedded browser to once WeChat has authorised the user; its
// query carries the session.
struct WeChatResult {
    std::optional<QString> status, token, refreshToken, userId, nickname, avatar, msg;

    bool succeeded() const { return status == QLatin1String("success") && token && !token->isEmpty(); }

    // Only a main-frame navigation to the configured server (same scheme, host and port), on the
    // result path itself, counts: the URL carries a token, so no other site may hand one in.
    static bool isResultUrl(const QUrl &url, const QUrl &server, bool mainFrame);
    static WeChatResult fromUrl(const QUrl &url);
};
