#include "data/network/api_envelope.h"

#include "data/models/json_reader.h"

#include <QFileInfo>
#include <cmath>
#include <limits>

namespace apienvelope {

namespace {

// Long enough for any code a service writes ("40001", "AUTH_EXPIRED"); anything longer is no code.
constexpr qsizetype kShortField = 32;

// A "code" or "success" as it may be shown: a flag, a finite number or a short one-line text.
QString fieldText(const QJsonValue &v) {
    if (v.isBool()) return json::toText(v);
    if (v.isDouble()) {
        const QString text = json::toText(v);
        return std::isfinite(v.toDouble()) && text.size() <= kShortField ? text : kUnreadableField;
    }
    if (v.isString()) {
        const QString text = v.toString();
        if (text.isEmpty() || text.size() > kShortField) return kUnreadableField;
        for (const QChar c : text) {
            if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
                c.category() == QChar::Separator_Paragraph)
                return kUnreadableField;
        }
        return text;
    }
    return kUnreadableField;
}

QByteArray leadingText(const QByteArray &body) {
    QByteArray head = body.left(512).trimmed();
    if (head.startsWith("\xEF\xBB\xBF")) head = head.mid(3).trimmed();
    return head.toLower();
}

bool looksLikeHtml(const HttpResponse &answer) {
    if (answer.header("Content-Type").trimmed().toLower().startsWith("text/html")) return true;
    const QByteArray head = leadingText(answer.body);
    for (const char *start : {"<!doctype html", "<html", "<head", "<body"}) {
        if (head.startsWith(start)) return true;
    }
    return false;
}

// The service's JSON rather than a file: an object or a list, or text that begins as an object
// does (a cut-off answer), or that begins as a list under a JSON content type.
bool looksLikeJson(const HttpResponse &answer) {
    if (answer.data.isObject() || answer.data.isArray()) return true;
    const QByteArray head = leadingText(answer.body);
    if (head.startsWith('{')) return true;
    return head.startsWith('[') && answer.header("Content-Type").trimmed().toLower().startsWith("application/json");
}

// A gateway's or a web framework's error answer: no envelope, an error named, and nothing but
// what such an answer holds beside it ({"error": "gateway timeout"}, {"status": 500, "error":
// "Internal Server Error", "path": ...}).
bool isErrorAnswer(const QJsonObject &o) {
    static const QStringList kErrorAnswerKeys{
        QStringLiteral("error"),      QStringLiteral("message"),   QStringLiteral("msg"),
        QStringLiteral("detail"),     QStringLiteral("status"),    QStringLiteral("statusCode"),
        QStringLiteral("path"),       QStringLiteral("timestamp"), QStringLiteral("requestId"),
        QStringLiteral("request_id"), QStringLiteral("traceId"),   QStringLiteral("trace_id")};
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!kErrorAnswerKeys.contains(it.key())) return false;
    }
    return namedError(o).has_value();
}

}  // namespace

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
    if (hasCode) reading.code = fieldText(code);
    if (hasSuccess) reading.success = fieldText(success);
    if (!hasCode && !hasSuccess) {
        if (isErrorAnswer(o)) {
            reading.verdict = Verdict::refused;
            if (reading.message.isEmpty()) reading.message = namedError(o).value_or(QString());
        }
        return reading;
    }
    // A fraction or another code is no yes; "success" says yes only as the boolean true.
    const bool successSaysYes = !hasSuccess || success == QJsonValue(true);
    reading.verdict = (!hasCode || codeSaysYes(code)) && successSaysYes ? Verdict::accepted : Verdict::refused;
    return reading;
}

namespace {
// An envelope in "data": "code" or "success" beside the envelope's own message or data. A record
// that has a "code" of its own (a stock's) is no envelope.
std::optional<Reading> innerRefusal(const QJsonValue &body) {
    if (!body.isObject()) return std::nullopt;
    const QJsonValue data = body.toObject().value(QStringLiteral("data"));
    if (!data.isObject()) return std::nullopt;
    const QJsonObject inner = data.toObject();
    bool envelope = false;
    for (const char *key : {"message", "msg", "detail", "data"})
        envelope = envelope || inner.contains(QLatin1String(key));
    if (!envelope) return std::nullopt;
    Reading reading = read(data);
    if (reading.verdict != Verdict::refused) return std::nullopt;
    return reading;
}
}  // namespace

Reading readAnswer(const QJsonValue &body) {
    Reading outer = read(body);
    if (outer.verdict == Verdict::refused) return outer;
    if (std::optional<Reading> inner = innerRefusal(body)) return *inner;
    return outer;
}

bool refuses(const QJsonValue &body) {
    return readAnswer(body).verdict == Verdict::refused;
}

std::optional<QString> namedError(const QJsonValue &body) {
    if (!body.isObject()) return std::nullopt;
    const QJsonValue error = body.toObject().value(QStringLiteral("error"));
    if (json::isAbsent(error) || error == QJsonValue(false) || (error.isDouble() && error.toDouble() == 0) ||
        (error.isString() && error.toString().trimmed().isEmpty()) ||
        (error.isObject() && error.toObject().isEmpty()) || (error.isArray() && error.toArray().isEmpty()))
        return std::nullopt;
    if (!error.isString()) return QString();
    const QString text = error.toString().trimmed();
    return text.size() <= 200 ? text : QString();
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
    if (innerRefusal(body) || namedError(body)) return false;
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
    if (reading.code == kUnreadableField) return QStringLiteral("请求失败（错误码无法识别）");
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
    Reading reading = readAnswer(answer.data);
    if (reading.verdict == Verdict::refused) throw ApiRefusal(std::move(reading), answer);
}

void requireDone(const HttpResponse &answer, Accept accept) {
    if (isEmpty(answer)) {
        if (accept.empty) return;
        throw UnreadableAnswer(answer);
    }
    throwIfRefused(answer);
    // A gateway's {"error": ...} beside or without an envelope says the work was not done.
    if (const std::optional<QString> error = namedError(answer.data)) {
        Reading reading = read(answer.data);
        reading.verdict = Verdict::refused;
        if (reading.message.isEmpty()) reading.message = *error;
        throw ApiRefusal(std::move(reading), answer);
    }
    const Verdict verdict = read(answer.data).verdict;
    if (verdict == Verdict::accepted) return;
    if (accept.silent && (answer.data.isObject() || answer.data.isArray())) return;
    throw UnreadableAnswer(answer);
}

void requireFile(const HttpResponse &answer, const QString &fileName) {
    if (isEmpty(answer)) throw UnreadableAnswer(answer);
    if (Reading reading = readAnswer(answer.data); reading.verdict == Verdict::refused)
        throw ApiRefusal(std::move(reading), answer);
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const bool html = suffix == QLatin1String("html") || suffix == QLatin1String("htm");
    const bool jsonFile = suffix == QLatin1String("json");
    if (!html && looksLikeHtml(answer)) throw UnreadableAnswer(answer);
    if (!jsonFile && looksLikeJson(answer)) throw UnreadableAnswer(answer);
}

QCoro::Task<HttpResponse> evenIfRefused(QCoro::Task<HttpResponse> request) {
    try {
        co_return co_await std::move(request);
    } catch (const AnswerFailure &failure) {
        co_return failure.answer();
    }
}

}  // namespace apienvelope
