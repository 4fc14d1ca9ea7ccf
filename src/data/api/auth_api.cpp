#include "data/api/auth_api.h"

#include "data/models/json_reader.h"
#include "data/models/json_writer.h"
#include "data/network/api_envelope.h"
#include "data/network/dio_client.h"
#include "utils/logger.h"

namespace {

const QString kAuthApiTag = QStringLiteral("AuthApi");

QJsonObject asObject(const QJsonValue &v) {
    return v.isObject() ? v.toObject() : QJsonObject();
}

QString authApiPick(const QJsonObject &body, const char *key) {
    const QJsonValue top = body.value(QLatin1String(key));
    if (top.isString() && !top.toString().isEmpty()) return top.toString();
    const QJsonValue nested = asObject(body.value(QStringLiteral("data"))).value(QLatin1String(key));
    return nested.isString() ? nested.toString() : QString();
}

}  // namespace

AuthApi::AuthApi(DioClient &client) : client_(client) {}

QCoro::Task<CaptchaResult> AuthApi::getCaptcha(std::shared_ptr<CancelToken> cancel) {
    DioClient &client = client_;  // the object may be gone when the call resumes
    RequestOptions options{.limit = callLimit, .cancel = std::move(cancel)};
    const HttpResponse response = co_await client.get(QStringLiteral("/api/auth/captcha"), std::move(options));
    const QJsonObject body = asObject(response.data);
    // A captcha answer names its id: without one no sign-in can be sent.
    json::requireAnyKey(body, {QStringLiteral("captchaId")}, QStringLiteral("验证码"));
    co_return CaptchaResult{json::toText(body.value(QStringLiteral("captchaId"))),
                            json::toText(body.value(QStringLiteral("data")))};
}

QCoro::Task<LoginResult> AuthApi::loginWithCredentials(QString username, QString password, QString captchaId,
                                                       QString captchaCode, std::shared_ptr<CancelToken> cancel) {
    DioClient &client = client_;  // the object may be gone when the call resumes
    Logger::i(kAuthApiTag, QStringLiteral("loginWithCredentials start"));
    try {
        json::ObjectWriter writer;
        writer.add(u"username", username)
            .add(u"password", password)
            .add(u"captchaId", captchaId)
            .add(u"captchaCode", captchaCode);
        RequestOptions options{.limit = callLimit, .cancel = std::move(cancel)};
        // A refused sign-in is a result with the server's text, not a failed request.
        const HttpResponse response = co_await apienvelope::evenIfRefused(
            client.post(QStringLiteral("/api/auth/login"), writer.bytes(), std::move(options)));
        Logger::i(kAuthApiTag, QStringLiteral("login response status=%1").arg(response.status));
        // A gateway's page with a 2xx is no answer of the service.
        if (apienvelope::isNotJson(response)) throw apienvelope::UnreadableAnswer(response);
        const QJsonObject body = asObject(response.data);
        // "token" is taken at either level before "accessToken" is looked at.
        QString token = authApiPick(body, "token");
        if (token.isEmpty()) token = authApiPick(body, "accessToken");
        const QString refresh = authApiPick(body, "refreshToken");
        // A sign-in is done only with a token, and neither the answer nor an envelope in its "data"
        // refusing: a code that says failure beside a token is still a refusal.
        const apienvelope::Reading outer = apienvelope::read(body);
        const apienvelope::Reading inner = apienvelope::read(body.value(QStringLiteral("data")));
        const bool refused =
            outer.verdict == apienvelope::Verdict::refused || inner.verdict == apienvelope::Verdict::refused;
        const bool success = !refused && !token.isEmpty();
        // A refused sign-in never leaves its token behind.
        if (success) co_await client.setToken(token, refresh);
        LoginResult result{success, std::nullopt, {}};
        if (refused) {
            result.message = outer.verdict == apienvelope::Verdict::refused ? outer.message : inner.message;
            Logger::w(kAuthApiTag,
                      QStringLiteral("login refused: code=%1, success=%2")
                          .arg(outer.verdict == apienvelope::Verdict::refused ? outer.code : inner.code,
                               outer.verdict == apienvelope::Verdict::refused ? outer.success : inner.success));
        }
        QJsonValue info = body.value(QStringLiteral("userInfo"));
        if (!info.isObject()) info = asObject(body.value(QStringLiteral("data"))).value(QStringLiteral("userInfo"));
        if (info.isObject()) result.userInfo = UserInfo::fromLoginJson(info.toObject());
        co_return result;
    } catch (const std::exception &e) {
        Logger::e(kAuthApiTag, QStringLiteral("login error"), errorText(e));
        throw;
    }
}

QCoro::Task<LoginResult> AuthApi::refreshTokenUc(QString refreshToken, std::shared_ptr<CancelToken> cancel) {
    DioClient &client = client_;  // the object may be gone when the call resumes
    Logger::i(kAuthApiTag, QStringLiteral("refreshTokenUc start (UC)"));
    try {
        json::ObjectWriter writer;
        writer.add(u"refreshToken", refreshToken);
        // Options that own something are built outside the co_await expression: GCC 12 destroys
        // the temporaries of a braced initializer there twice.
        RequestOptions options{.noAuth = true, .limit = callLimit, .cancel = std::move(cancel)};
        const HttpResponse response =
            co_await client.post(QStringLiteral("/api/auth/refresh"), writer.bytes(), std::move(options));
        const QJsonObject body = asObject(response.data);
        const QString token = authApiPick(body, "token");
        const QString next = authApiPick(body, "refreshToken");
        if (!token.isEmpty()) {
            Logger::i(kAuthApiTag, QStringLiteral("refreshTokenUc success"));
            co_await client.setToken(token, next);
            co_return LoginResult{true, std::nullopt, {}};
        }
        Logger::w(kAuthApiTag, QStringLiteral("refreshTokenUc failed: token empty"));
        co_return LoginResult{false, std::nullopt, {}};
    } catch (const std::exception &e) {
        Logger::e(kAuthApiTag, QStringLiteral("refreshTokenUc error"), errorText(e));
        co_return LoginResult{false, std::nullopt, {}};
    }
}

QCoro::Task<UserInfo> AuthApi::getUserInfo(std::shared_ptr<CancelToken> cancel) {
    DioClient &client = client_;  // the object may be gone when the call resumes
    Logger::i(kAuthApiTag, QStringLiteral("getUserInfo start"));
    RequestOptions options{.limit = callLimit, .cancel = std::move(cancel)};
    const HttpResponse response = co_await client.get(QStringLiteral("/api/user/state"), std::move(options));
    const QJsonObject body = asObject(response.data);
    // The answer is personal data (e-mail, phone): only its shape is logged.
    Logger::i(kAuthApiTag, QStringLiteral("getUserInfo response: {%1}").arg(body.keys().join(QStringLiteral(", "))));
    // A user state without the user's id is no user: signed in as nobody, every per-user key
    // would take its guest form.
    json::requireAnyKey(body, {QStringLiteral("userId"), QStringLiteral("id")}, QStringLiteral("用户信息"));
    co_return UserInfo::fromJson(body);
}
