#include "data/api/password_api.h"

#include "data/api/api_support.h"
#include "data/models/json_reader.h"
#include "data/models/json_writer.h"
#include "data/network/api_envelope.h"
#include "utils/logger.h"

namespace {

const QString kPasswordApiTag = QStringLiteral("PasswordApi");
const QString kFailed = QStringLiteral("密码修改失败，请稍后重试");

}  // namespace

QCoro::Task<PasswordApi::Result> PasswordApi::changePassword(QString currentPassword, QString newPassword) {
    try {
        json::ObjectWriter body;
        body.add(u"oldPassword", currentPassword).add(u"newPassword", newPassword);
        RequestOptions options{.limit = callLimit};
        // A refusal is a result with the server's text.
        const HttpResponse r =
            co_await apienvelope::evenIfRefused(client_.post(kPath, body.bytes(), std::move(options)));
        // Only a readable envelope can say yes: a 2xx page of a proxy or an empty body says nothing.
        if (!r.data.isObject()) {
            Logger::w(kPasswordApiTag, QStringLiteral("changePassword: answer is not a JSON object"));
            co_return Result{false, kFailed};
        }
        // A yes needs an envelope that says it; an object that says nothing ({}, {"message": ...})
        // is no answer of the server, so its text is not shown either. The answer's own envelope
        // (a gateway's {"error": ...} refuses with its text), or one in its "data" that refuses.
        const apienvelope::Reading reading = apienvelope::readAnswer(r.data);
        if (reading.verdict == apienvelope::Verdict::silent) {
            Logger::w(
                kPasswordApiTag,
                QStringLiteral("changePassword: answer is no envelope, keys=%1").arg(json::keyList(r.data.toObject())));
            co_return Result{false, kFailed};
        }
        if (reading.verdict == apienvelope::Verdict::refused) {
            Logger::w(kPasswordApiTag,
                      QStringLiteral("changePassword refused: code=%1, success=%2").arg(reading.code, reading.success));
            co_return Result{false, reading.message.isEmpty() ? kFailed : reading.message};
        }
        // A yes beside a named error ({"code": 200, "error": "gateway timeout"}) changed nothing.
        if (apienvelope::namedError(r.data)) {
            Logger::w(kPasswordApiTag, QStringLiteral("changePassword: answer names an error"));
            co_return Result{false, kFailed};
        }
        co_return Result{true, reading.message};
    } catch (const ApiError &e) {
        Logger::w(kPasswordApiTag, apisupport::failureLine(QStringLiteral("changePassword() failed"), e.toString()));
        const QString message = e.serverMessage();
        co_return Result{false, message.isEmpty() ? kFailed : message};
    } catch (const std::exception &e) {
        Logger::w(kPasswordApiTag, apisupport::failureLine(QStringLiteral("changePassword() failed"), errorText(e)));
    }
    co_return Result{false, kFailed};
}
