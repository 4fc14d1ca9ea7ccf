/*
 * Reads a reply body's envelope: the first present message field, code and success as text, and a
 * verdict that keeps its default when neither code nor success appears. throwIfRefused turns a
 * refused verdict into an ApiRefusal carrying both the reading and the answer.
 */
#include "data/api/api_envelope.h"

#include "data/models/json_reader.h"

#include <QJsonObject>

namespace apienvelope {

Reading read(const QJsonValue &body) {
    Reading reading;
    if (!body.isObject()) return reading;
    const QJsonObject o = body.toObject();
    for (const char *key : {"message", "detail", "msg"}) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (json::isAbsent(v)) continue;
        if (v.isString()) reading.message = v.toString();
        // The first present key ends the search even when its value is not a string, so
        // {"message": 1, "detail": "x"} gives no message.
        break;
    }
    const QJsonValue code = o.value(QStringLiteral("code"));
    const QJsonValue success = o.value(QStringLiteral("success"));
    const bool hasCode = !json::isAbsent(code);
    const bool hasSuccess = !json::isAbsent(success);
    if (hasCode) reading.code = json::toText(code);
    if (hasSuccess) reading.success = json::toText(success);
    if (!hasCode && !hasSuccess) return reading;
    // A code of another kind ("0" as text) or a fraction is no yes: only the numbers 0 and 200 are.
    const bool codeSaysYes = !hasCode || (code.isDouble() && (code.toDouble() == 0 || code.toDouble() == 200));
    const bool successSaysYes = !hasSuccess || success == QJsonValue(true);
    reading.verdict = codeSaysYes && successSaysYes ? Verdict::accepted : Verdict::refused;
    return reading;
}

QString refusalText(const Reading &reading) {
    if (!reading.message.isEmpty()) return reading.message;
    // Without a message, the code's text follows the generic failure text; with neither, the
    // generic text stands alone.
    return reading.code.isEmpty() ? QStringLiteral("请求失败") : QStringLiteral("请求失败: %1").arg(reading.code);
}

void throwIfRefused(const HttpResponse &answer) {
    Reading reading = read(answer.data);
    if (reading.verdict == Verdict::refused) throw ApiRefusal(std::move(reading), answer);
}

}  // namespace apienvelope
