#include "data/network/api_envelope.h"

#include "data/models/json_reader.h"

#include <limits>

namespace apienvelope {

bool codeSaysYes(const QJsonValue &code) {
    if (code.isDouble()) return code.toDouble() == 0 || code.toDouble() == 200;
    if (code.isString()) {
        const QString text = code.toString().trimmed();
        return text == QLatin1String("0") || text == QLatin1String("200");
    }
    return false;
}

Reading read(const QJsonValue &body) {
    Reading reading;
    if (!body.isObject()) return reading;
    const QJsonObject o = body.toObject();
    for (const char *key : {"message", "detail", "msg"}) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (json::isAbsent(v)) continue;
        if (v.isString()) reading.message = v.toString();
        break;
    }
    const QJsonValue code = o.value(QStringLiteral("code"));
    const QJsonValue success = o.value(QStringLiteral("success"));
    const bool hasCode = !json::isAbsent(code);
    const bool hasSuccess = !json::isAbsent(success);
    if (hasCode) reading.code = json::toText(code);
    if (hasSuccess) reading.success = json::toText(success);
    if (!hasCode && !hasSuccess) return reading;
    // A fraction or another code is no yes; "success" says yes only as the boolean true.
    const bool successSaysYes = !hasSuccess || success == QJsonValue(true);
    reading.verdict = (!hasCode || codeSaysYes(code)) && successSaysYes ? Verdict::accepted : Verdict::refused;
    return reading;
}

bool isEnvelope(const QJsonObject &body) {
    return body.contains(QStringLiteral("code")) || body.contains(QStringLiteral("message"));
}

bool namesCode(const QJsonValue &body) {
    return body.isObject() && body.toObject().contains(QStringLiteral("code"));
}

int codeNumber(const QJsonValue &body) {
    const QJsonValue code = body.toObject().value(QStringLiteral("code"));
    if (!json::isWhole(code)) return -1;
    const double number = code.toDouble();
    if (number < double(std::numeric_limits<int>::min()) || number > double(std::numeric_limits<int>::max())) return -1;
    return int(number);
}

bool successIsTrue(const QJsonValue &body) {
    return body.toObject().value(QStringLiteral("success")) == QJsonValue(true);
}

std::optional<bool> flagOf(const QJsonValue &value) {
    if (value.isBool()) return value.toBool();
    if (value.isDouble()) return value.toDouble() != 0;
    return std::nullopt;
}

std::optional<bool> flagAnswer(const QJsonValue &body) {
    if (const auto flag = flagOf(body)) return flag;
    if (!body.isObject()) return std::nullopt;
    const QJsonObject o = body.toObject();
    const QJsonValue code = o.value(QStringLiteral("code"));
    if (!json::isAbsent(code) && !codeSaysYes(code)) return false;
    if (const auto data = flagOf(o.value(QStringLiteral("data")))) return data;
    if (const auto success = flagOf(o.value(QStringLiteral("success")))) return success;
    if (!json::isAbsent(code)) return true;
    return std::nullopt;
}

QString refusalText(const Reading &reading) {
    if (!reading.message.isEmpty()) return reading.message;
    return reading.code.isEmpty() ? QStringLiteral("请求失败") : QStringLiteral("请求失败: %1").arg(reading.code);
}

bool isEmpty(const HttpResponse &answer) {
    return answer.body.trimmed().isEmpty();
}

bool isNotJson(const HttpResponse &answer) {
    if (isEmpty(answer)) return false;
    // The client has decoded the body already: an object, a list, a number or a flag there is JSON.
    // Text is either a JSON string or the body of no JSON, and null may be an answer made by hand;
    // only those are parsed again.
    if (!answer.data.isString() && !answer.data.isNull()) return false;
    return !json::parse(answer.body);
}

void throwIfRefused(const HttpResponse &answer) {
    if (isNotJson(answer)) throw UnreadableAnswer(answer);
    Reading reading = read(answer.data);
    if (reading.verdict == Verdict::refused) throw ApiRefusal(std::move(reading), answer);
}

void requireDone(const HttpResponse &answer, Accept accept) {
    if (isEmpty(answer)) {
        if (accept.empty) return;
        throw UnreadableAnswer(answer);
    }
    throwIfRefused(answer);
    const Verdict verdict = read(answer.data).verdict;
    if (verdict == Verdict::accepted) return;
    if (accept.silent && (answer.data.isObject() || answer.data.isArray())) return;
    throw UnreadableAnswer(answer);
}

QCoro::Task<HttpResponse> evenIfRefused(QCoro::Task<HttpResponse> request) {
    try {
        co_return co_await std::move(request);
    } catch (const AnswerFailure &failure) {
        co_return failure.answer();
    }
}

void throwIfInnerRefused(const HttpResponse &answer) {
    if (!answer.data.isObject()) return;
    const QJsonValue data = answer.data.toObject().value(QStringLiteral("data"));
    if (!data.isObject()) return;
    Reading inner = read(data);
    if (inner.verdict != Verdict::refused) return;
    throw ApiRefusal(std::move(inner), answer);
}

}  // namespace apienvelope
