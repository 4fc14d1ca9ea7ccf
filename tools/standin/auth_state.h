#pragma once

#include <QHash>
#include <QString>

namespace standin {

struct Request;

// Accounts and sessions of the stand-in: access token → user id, refresh token → user id.
struct AuthState {
    struct Account {
        QString userId, username, password, nickname, email, phone, avatar;
    };
    struct Session {
        QString token;
        QString refreshToken;
    };
    QHash<QString, Account> accounts;  // by user name
    QHash<QString, QString> tokens;
    QHash<QString, QString> refreshTokens;
    QHash<QString, QString> captchas;  // captcha id → code
    // WeChat QR tickets: the ticket a QR page shows → whether a phone has scanned it.
    QHash<QString, bool> wechatTickets;
    QString lastWeChatTicket;
    int counter = 0;

    AuthState();
    Session issue(const QString &userId);
    const Account *accountById(const QString &userId) const;
    // The user of a request's bearer token; empty when it has none or an unknown one.
    QString userOf(const Request &request) const;
};

}  // namespace standin
