#include "data/api/password_api.h"

#include "data/api/api_support.h"
#include "data/models/json_reader.h"
#include "data/models/json_writer.h"
#include "utils/logger.h"

namespace {

const QString kPasswordApiTag = QStringLiteral("PasswordApi");
const QString kFailed = QStringLiteral("密码修改失败，请稍后重试");

// "message", else "detail", else "msg" of an answer, when it is a text.
QString messageOf(const QJsonValue &body) {
    if (!body.isObject()) return {};
    return json::firstString(body.toObject(),
                             {QStringLiteral("message"), QStringLiteral("detail"), QStringLiteral("msg")})
        .value_or(QString());
}

enum class PasswordVerdict { yes, refused, unreadable };

// A yes needs an envelope that says it: "code" 0 or 200, or "success" true, and neither saying
// otherwise. An object with neither ({}, a gateway's {"error": ...}) or with one of another kind
// (a code as text) says nothing, so its text is not the server's answer either.
PasswordVerdict passwordApiVerdict(const QJsonObject &answer) {
    const QJsonValue code = answer.value(QStringLiteral("code"));
    const QJsonValue success = answer.value(QStringLiteral("success"));
    const bool hasCode = !json::isAbsent(code);
    const bool hasSuccess = !json::isAbsent(success);
    if (!hasCode && !hasSuccess) return PasswordVerdict::unreadable;
    if ((hasCode && !code.isDouble()) || (hasSuccess && !success.isBool())) return PasswordVerdict::unreadable;
    if (hasCode && code.toDouble() != 0 && code.toDouble() != 200) return PasswordVerdict::refused;
    if (hasSuccess && !success.toBool()) return PasswordVerdict::refused;
    return PasswordVerdict::yes;
}

}  // namespace

QCoro::Task<PasswordApi::Result> PasswordApi::changePassword(QString currentPassword, QString newPassword) {
    try {
        json::ObjectWriter body;
        body.add(u"oldPassword", currentPassword).add(u"newPassword", newPassword);
        const HttpResponse r = co_await client_.post(kPath, body.bytes(), {.limit = callLimit});
        // Only a readable envelope can say yes: a 2xx page of a proxy or an empty body says nothing.
        if (!r.data.isObject()) {
            Logger::w(kPasswordApiTag, QStringLiteral("changePassword: answer is not a JSON object"));
            co_return Result{false, kFailed};
        }
        const QJsonObject answer = r.data.toObject();
        const PasswordVerdict verdict = passwordApiVerdict(answer);
        if (verdict == PasswordVerdict::unreadable) {
            Logger::w(kPasswordApiTag,
                      QStringLiteral("changePassword: answer is no envelope, keys=%1").arg(json::keyList(answer)));
            co_return Result{false, kFailed};
        }
        if (verdict == PasswordVerdict::refused) {
            const QString message = messageOf(r.data);
            Logger::w(kPasswordApiTag, QStringLiteral("changePassword refused: code=%1, success=%2")
                                           .arg(json::toText(answer.value(QStringLiteral("code"))),
                                                json::toText(answer.value(QStringLiteral("success")))));
            co_return Result{false, message.isEmpty() ? kFailed : message};
        }
        co_return Result{true, messageOf(r.data)};
    } catch (const ApiError &e) {
        Logger::w(kPasswordApiTag, apisupport::failureLine(QStringLiteral("changePassword() failed"), e.toString()));
        const QString message = e.serverMessage();
        co_return Result{false, message.isEmpty() ? kFailed : message};
    } catch (const std::exception &e) {
        Logger::w(kPasswordApiTag, apisupport::failureLine(QStringLiteral("changePassword() failed"), errorText(e)));
    }
    co_return Result{false, kFailed};
}
