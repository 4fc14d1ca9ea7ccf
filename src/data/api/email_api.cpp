/*
 * Binds an email address as a notification channel, unbinds it, and reads or writes its push
 * preference through the channel connection routes. sendCode and bindEmail post to connect and
 * verify. They turn success and failure alike into an EmailBindResult, taking the message and
 * resend delay of a failed answer from answerOf and failureMessage. fetchEmailConnection reads the
 * connection list and reports the first entry whose provider is "email" as found, none or failed.
 * unbindEmail and both preference methods call it first and act on that state. std::exception
 * failures are logged with addresses masked and end in a result instead of propagating.
 */
#include "data/api/email_api.h"

#include "data/api/api_support.h"
#include "data/api/channel_api.h"
#include "data/models/json_reader.h"
#include "data/models/json_writer.h"
#include "data/network/api_envelope.h"
#include "utils/logger.h"

#include <QSet>

namespace {

const QString kEmailApiTag = QStringLiteral("EmailApi");
const QString kEmailApiConnections = QStringLiteral("/api/channels/connections");

// Error texts can echo the address the user typed, so they are masked before they reach the log.
QString emailApiErrorText(const std::exception &e) {
    return apisupport::maskEmails(errorText(e));
}

void warnFailure(const QString &what, const std::exception &e) {
    Logger::w(kEmailApiTag, apisupport::failureLine(what, emailApiErrorText(e)));
}

// A value that is no object becomes an empty object, so later value() lookups give undefined
// instead of failing.
QJsonObject objectOr(const QJsonValue &v) {
    return v.isObject() ? v.toObject() : QJsonObject();
}

// A bare answer of the connection list: the list under one of the keys the list is read from.
bool holdsList(const QJsonObject &body) {
    // The payload is unwrapped first, so a list held inside an envelope's payload counts as well
    // as one at the top.
    const QJsonObject payload = ChannelApi::unwrapPayload(body);
    for (const char *key : {"connections", "data", "records", "items"}) {
        if (payload.value(QLatin1String(key)).isArray()) return true;
    }
    return false;
}

// A bare answer of the code request: an object without an envelope that holds one of the keys
// the sent code is read from.
bool namesSentCode(const QJsonValue &body) {
    // An object that carries an envelope (any verdict but silent) is not bare.
    // {"code":500,"email":"x"} therefore still goes through requireDone.
    if (!body.isObject() || apienvelope::read(body).verdict != apienvelope::Verdict::silent) return false;
    const QJsonObject o = body.toObject();
    for (const char *key : {"email_masked", "masked_email", "email", "resend_after_seconds", "retry_after_seconds",
                            "cooldown_seconds", "instruction"}) {
        if (o.contains(QLatin1String(key))) return true;
    }
    return false;
}

QStringList keys(std::initializer_list<const char *> names) {
    QStringList out;
    for (const char *n : names) out << QString::fromLatin1(n);
    return out;
}

// The answer a failed request carries, when it carries one. A 2xx answer whose envelope refused
// is read as a failed answer with the same body and headers.
std::optional<ApiError> answerOf(const std::exception &e) {
    // A refusal is rebuilt as a badResponse ApiError with the refused answer's status, data, body
    // and headers. Callers can then read a refusal and an HTTP failure the same way.
    if (const auto *refusal = dynamic_cast<const apienvelope::ApiRefusal *>(&e)) {
        const HttpResponse &r = refusal->answer();
        ApiError error(ErrorKind::badResponse, refusal->message());
        error.withResponse(r.status, r.data, r.body).withHeaders(r.headers);
        return error;
    }
    const auto *api = dynamic_cast<const ApiError *>(&e);
    // An ApiError without a positive status, or any other exception, carries no answer. Callers
    // then fall back to their default texts.
    if (api && api->status() > 0) return *api;
    return std::nullopt;
}

// "message", else "detail" of the unwrapped payload, else of the outer body (strict texts), else
// the envelope's "msg".
std::optional<QString> failureMessage(const QJsonObject &outer) {
    const QJsonObject payload = ChannelApi::unwrapPayload(outer);
    // The unwrapped payload's "message" or "detail" wins over the outer body's. The envelope's
    // "msg" is the last resort, and an empty one counts as none.
    if (auto m = json::firstString(payload, keys({"message", "detail"}))) return m;
    if (auto m = json::firstString(outer, keys({"message", "detail"}))) return m;
    const QString msg = apienvelope::readAnswer(outer).message;
    return msg.isEmpty() ? std::nullopt : std::optional<QString>(msg);
}

std::optional<qint64> retryAfterHeader(const ApiError &e) {
    bool ok = false;
    // Only a whole number of seconds parses. Any other header text, or a missing header, gives
    // nullopt.
    const qint64 seconds = QString::fromLatin1(e.header("retry-after")).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(seconds) : std::nullopt;
}

// The preferences object with "push_enabled" set: every other key kept in the server's order,
// a new key last.
QByteArray preferencesBody(const QJsonObject &connection, const QByteArray &connectionRaw, bool pushEnabled) {
    json::ObjectWriter w;
    bool written = false;
    // The raw text of metadata.preferences is taken from the connection's own JSON text, so the
    // server's key order and value forms survive the rewrite.
    QByteArray prefsRaw =
        json::rawMember(json::rawMember(connectionRaw, QStringLiteral("metadata")), QStringLiteral("preferences"));
    if (prefsRaw.isEmpty()) {
        // Without the text, the parsed object (its keys sorted) is the copy.
        const QJsonValue prefs =
            objectOr(connection.value(QStringLiteral("metadata"))).value(QStringLiteral("preferences"));
        // Falling back to the parsed object loses the original order but still keeps every key.
        if (prefs.isObject()) prefsRaw = json::encodeValue(prefs);
    }
    if (const auto members = json::rawMembers(prefsRaw)) {
        QSet<QString> seen;
        for (const auto &m : *members) {
            // Each key is written once, so the body sent never repeats a key even when the
            // server's text did.
            if (seen.contains(m.first)) continue;  // the parser keeps one value per key
            seen.insert(m.first);
            // push_enabled is replaced where it stood. For example,
            // {"a":1,"push_enabled":false,"b":2} with true becomes
            // {"a":1,"push_enabled":true,"b":2}. Without that key, the new value is appended last
            // below.
            if (m.first == QLatin1String("push_enabled")) {
                w.add(u"push_enabled", pushEnabled);
                written = true;
            } else {
                w.addRaw(m.first, json::rawMember(prefsRaw, m.first));
            }
        }
    }
    if (!written) w.add(u"push_enabled", pushEnabled);
    return w.bytes();
}

}  // namespace

QCoro::Task<EmailBindResult> EmailApi::sendCode(QString email) {
    // The trimmed address is sent and logged. The email as passed in is what result.email falls
    // back to.
    const QString address = email.trimmed();
    Logger::i(kEmailApiTag,
              QStringLiteral("sendCode start, email=%1, scene=BIND").arg(apisupport::maskEmails(address)));
    std::optional<ApiError> answer;
    try {
        json::ObjectWriter body;
        body.add(u"email", address);
        const HttpResponse r =
            co_await client_.post(QStringLiteral("/api/channels/email/connect"), body.bytes(), {.limit = callLimit});
        // The bare payload that names what was sent is this route's yes too; {} says nothing.
        if (!namesSentCode(r.data) || apienvelope::namedError(r.data)) apienvelope::requireDone(r);
        const QJsonObject payload = ChannelApi::unwrapPayload(objectOr(r.data));
        Logger::i(kEmailApiTag,
                  QStringLiteral("sendCode response payload=%1").arg(apisupport::maskEmails(json::toText(payload))));
        EmailBindResult result;
        result.success = true;
        result.email = json::firstString(payload, keys({"email_masked", "masked_email", "email"})).value_or(email);
        // The first integer among these keys is taken, in this order: resend, then retry, then
        // cooldown.
        result.resendAfterSeconds =
            json::firstInt(payload, keys({"resend_after_seconds", "retry_after_seconds", "cooldown_seconds"}));
        result.message = json::firstString(payload, keys({"message", "instruction"}))
                             .value_or(QStringLiteral("验证码已发送，请查收邮件（10 分钟内有效）"));
        co_return result;
    } catch (const std::exception &e) {
        warnFailure(QStringLiteral("sendCode() failed"), e);
        answer = answerOf(e);
    }
    std::optional<QString> message;
    std::optional<qint64> seconds;
    // On failure, the resend delay comes from the answer's payload (resend or retry key only),
    // else from the Retry-After header. The message comes from failureMessage or a plain string
    // body. Without an answer, both stay empty and the default text is used.
    if (answer) {
        if (answer->data().isObject()) {
            const QJsonObject outer = answer->data().toObject();
            seconds =
                json::firstInt(ChannelApi::unwrapPayload(outer), keys({"resend_after_seconds", "retry_after_seconds"}));
            message = failureMessage(outer);
        } else if (answer->data().isString()) {
            message = answer->data().toString();
        }
        if (!seconds) seconds = retryAfterHeader(*answer);
    }
    co_return EmailBindResult{false, message.value_or(QStringLiteral("发送失败，请稍后重试")), std::nullopt, seconds};
}

QCoro::Task<EmailBindResult> EmailApi::bindEmail(QString email, QString code) {
    const QString address = email.trimmed();
    Logger::i(kEmailApiTag, QStringLiteral("bindEmail start, email=%1").arg(apisupport::maskEmails(address)));
    std::optional<ApiError> answer;
    try {
        json::ObjectWriter body;
        // The code is trimmed as well as the address.
        body.add(u"email", address).add(u"code", code.trimmed());
        const HttpResponse r =
            co_await client_.post(QStringLiteral("/api/channels/email/verify"), body.bytes(), {.limit = callLimit});
        apienvelope::requireDone(r);
        const QJsonObject payload = ChannelApi::unwrapPayload(objectOr(r.data));
        Logger::i(kEmailApiTag, QStringLiteral("bindEmail response payload keys=%1").arg(json::keyList(payload)));
        EmailBindResult result;
        result.success = true;
        std::optional<QString> bound;
        // The bound address is chosen in this order: metadata's "email", then the first string
        // among the account keys below, then the email as passed in (untrimmed).
        const QJsonValue metadata = payload.value(QStringLiteral("metadata"));
        if (metadata.isObject()) bound = json::strictOptionalString(metadata.toObject(), QStringLiteral("email"));
        if (!bound)
            bound = json::firstString(payload,
                                      keys({"external_account_id", "external_account_name", "email", "display_name"}));
        result.email = bound.value_or(email);
        result.message =
            json::strictOptionalString(payload, QStringLiteral("message")).value_or(QStringLiteral("邮箱绑定成功 ✅"));
        co_return result;
    } catch (const std::exception &e) {
        warnFailure(QStringLiteral("bindEmail() failed"), e);
        answer = answerOf(e);
    }
    std::optional<QString> message;
    // A failed bind reads a message only from an object body. A string body and the Retry-After
    // header are ignored here.
    if (answer && answer->data().isObject()) message = failureMessage(answer->data().toObject());
    co_return EmailBindResult{false, message.value_or(QStringLiteral("绑定失败，请稍后重试")), std::nullopt,
                              std::nullopt};
}

QCoro::Task<EmailApi::Lookup> EmailApi::fetchEmailConnection() {
    try {
        const HttpResponse r = co_await client_.get(kEmailApiConnections, {.limit = callLimit});
        // Only a list tells whether an address is bound: a bare one, one held under a key the list
        // is read from, or one an envelope that says yes holds; such an envelope without any data
        // says there is none.
        const bool accepted = apienvelope::read(r.data).verdict == apienvelope::Verdict::accepted;
        // This counts only an accepted envelope whose "data" is absent. An accepted envelope
        // holding a non-list "data" goes to findList instead.
        const bool saysNone = accepted && json::isAbsent(objectOr(r.data).value(QStringLiteral("data")));
        QList<QByteArray> rawEntries;
        std::optional<QJsonArray> found;
        if (saysNone)
            found = QJsonArray();
        else if (r.data.isArray() || accepted || holdsList(objectOr(r.data)))
            found = ChannelApi::findList(r.data, QStringLiteral("connections"), r.body, &rawEntries);
        // An answer that is neither a list nor an accepted envelope, or whose list findList cannot
        // find, becomes UnreadableAnswer. The catch below turns it into the failed state.
        if (!found) throw apienvelope::UnreadableAnswer(r);
        const QJsonArray list = *found;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QJsonValue entry = list.at(i);
            // Entries that are no object, or whose provider is not exactly the string "email", are
            // skipped. Only the first match is returned.
            if (!entry.isObject() ||
                entry.toObject().value(QStringLiteral("provider")) != QJsonValue(QStringLiteral("email")))
                continue;
            // When no raw text exists for this index, an empty QByteArray is passed on, and
            // preferencesBody falls back to the parsed object.
            co_return Lookup{Lookup::found, entry.toObject(), i < rawEntries.size() ? rawEntries.at(i) : QByteArray()};
        }
        co_return Lookup{Lookup::none, {}, {}};
    } catch (const std::exception &e) {
        Logger::w(kEmailApiTag,
                  apisupport::failureLine(QStringLiteral("_fetchEmailConnection failed"), emailApiErrorText(e), 1));
        // Only a refusal keeps the server's message for the caller to show. Every other failure
        // gives the failed state with an empty message.
        if (const auto *refusal = dynamic_cast<const apienvelope::ApiRefusal *>(&e)) {
            Lookup refused{Lookup::failed, {}, {}};
            refused.message = refusal->serverMessage();
            co_return refused;
        }
    }
    co_return Lookup{Lookup::failed, {}, {}};
}

QCoro::Task<EmailBindResult> EmailApi::unbindEmail() {
    Logger::i(kEmailApiTag, QStringLiteral("unbindEmail start"));
    const QString failureText = QStringLiteral("解绑失败，请稍后重试");
    QString refusalText;
    const Lookup lookup = co_await fetchEmailConnection();
    // Not reaching the server is not "not bound": the binding may well still be there.
    if (lookup.state == Lookup::failed)
        co_return EmailBindResult{false, lookup.message.isEmpty() ? failureText : lookup.message, std::nullopt,
                                  std::nullopt};
    if (lookup.state == Lookup::none)
        co_return EmailBindResult{false, QStringLiteral("当前未绑定邮箱，无需解绑"), std::nullopt, std::nullopt};
    std::optional<ApiError> answer;
    try {
        const QString id = json::strictString(lookup.connection, QStringLiteral("id"));
        // A connection without an id fails before any request is sent. The catch below then
        // reports failureText.
        if (id.isEmpty()) throw ApiException(QStringLiteral("email connection has no id, nothing sent"));
        const HttpResponse r = co_await client_.del(
            kEmailApiConnections + QLatin1Char('/') + apisupport::pathSegment(id), {}, {.limit = callLimit});
        apienvelope::requireDone(r);
        const QJsonObject body = objectOr(r.data);
        Logger::i(kEmailApiTag,
                  QStringLiteral("unbindEmail response: %1").arg(apisupport::maskEmails(json::toText(body))));
        const QString message =
            json::strictOptionalString(body, QStringLiteral("message")).value_or(QStringLiteral("邮箱解绑成功"));
        co_return EmailBindResult{true, message, std::nullopt, std::nullopt};
    } catch (const std::exception &e) {
        warnFailure(QStringLiteral("unbindEmail() failed"), e);
        answer = answerOf(e);
        // A refusal in "data" speaks through the envelope there.
        if (const auto *refusal = dynamic_cast<const apienvelope::ApiRefusal *>(&e))
            refusalText = refusal->serverMessage();
    }
    std::optional<QString> message;
    // The message is chosen in this order: the refusal's server message, then a string "message"
    // or "detail" of the outer body, then the envelope's message, then failureText. Unlike
    // failureMessage, this never looks inside the unwrapped payload.
    if (!refusalText.isEmpty()) {
        message = refusalText;
    } else if (answer && answer->data().isObject()) {
        const QJsonObject body = answer->data().toObject();
        for (const char *key : {"message", "detail"}) {
            const QJsonValue v = body.value(QLatin1String(key));
            if (v.isString()) {
                message = v.toString();
                break;
            }
        }
        if (const QString msg = apienvelope::read(body).message; !message && !msg.isEmpty()) message = msg;
    }
    co_return EmailBindResult{false, message.value_or(failureText), std::nullopt, std::nullopt};
}

QCoro::Task<NotificationPreference> EmailApi::getNotificationPreference() {
    Logger::i(kEmailApiTag, QStringLiteral("getNotificationPreference start"));
    NotificationPreference preference;
    try {
        const Lookup lookup = co_await fetchEmailConnection();
        if (lookup.state == Lookup::found) {
            const QJsonObject metadata = objectOr(lookup.connection.value(QStringLiteral("metadata")));
            const QJsonObject prefs = objectOr(metadata.value(QStringLiteral("preferences")));
            // A found connection with no push_enabled reads as enabled. The none and failed states
            // leave the preference as constructed.
            preference.emailNotify = json::strictBool(prefs, QStringLiteral("push_enabled"), true);
        }
    } catch (const std::exception &e) {
        warnFailure(QStringLiteral("getNotificationPreference() failed"), e);
        // Any std::exception raised while reading the preference makes email notification read as
        // off.
        preference.emailNotify = false;
    }
    co_return preference;
}

QCoro::Task<bool> EmailApi::saveNotificationPreference(NotificationPreference preference) {
    Logger::i(kEmailApiTag, QStringLiteral("saveNotificationPreference: emailNotify=%1")
                                .arg(preference.emailNotify ? QStringLiteral("true") : QStringLiteral("false")));
    try {
        const Lookup lookup = co_await fetchEmailConnection();
        // A lookup that did not reach the server has saved nothing.
        if (lookup.state == Lookup::failed) co_return false;
        if (lookup.state == Lookup::none) {
            Logger::w(kEmailApiTag, QStringLiteral("saveNotificationPreference skipped (no email connection bound)"));
            // With nothing bound there is nothing to save, and this counts as success.
            co_return true;
        }
        const QString id = json::strictString(lookup.connection, QStringLiteral("id"));
        if (id.isEmpty()) throw ApiException(QStringLiteral("email connection has no id, nothing sent"));
        const HttpResponse r = co_await client_.patch(
            kEmailApiConnections + QLatin1Char('/') + apisupport::pathSegment(id) + QStringLiteral("/preferences"),
            preferencesBody(lookup.connection, lookup.raw, preference.emailNotify), {.limit = callLimit});
        apienvelope::requireDone(r);
        co_return true;
    } catch (const std::exception &e) {
        warnFailure(QStringLiteral("saveNotificationPreference() failed"), e);
    }
    co_return false;
}
