#pragma once

#include "data/models/user_info.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class CancelToken;
class DioClient;

struct LoginResult {
    bool success = false;
    std::optional<UserInfo> userInfo;  // only the password sign-in fills it
    QString message;                   // the server's text of a refused sign-in; empty when none
};

struct CaptchaResult {
    QString captchaId;
    QString data;  // the captcha image as the server sends it
};

// The sign-in client on the shared HTTP client; each call has its own limit on the whole exchange.
// A call may outlive the object it was started on: nothing after its first await touches more than
// the client. A cancelled call aborts its request, so a late answer can store no token.
class AuthApi {
public:
    static inline std::chrono::milliseconds callLimit{10000};

    explicit AuthApi(DioClient &client);

    QCoro::Task<CaptchaResult> getCaptcha(std::shared_ptr<CancelToken> cancel = nullptr);
    QCoro::Task<LoginResult> loginWithCredentials(QString username, QString password, QString captchaId,
                                                  QString captchaCode, std::shared_ptr<CancelToken> cancel = nullptr);
    // Never throws.
    QCoro::Task<LoginResult> refreshTokenUc(QString refreshToken, std::shared_ptr<CancelToken> cancel = nullptr);
    QCoro::Task<UserInfo> getUserInfo(std::shared_ptr<CancelToken> cancel = nullptr);

private:
    DioClient &client_;
};
