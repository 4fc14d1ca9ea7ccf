#pragma once

// What a JSON answer's envelope ({code, message or msg, data}) says about a request, read one way
// by every client: a 2xx status only says the answer arrived, the envelope says whether the server
// did the work.

#include "data/network/api_error.h"
#include "data/network/http_response.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace apienvelope {

enum class Verdict {
    accepted,  // "code" 0 or 200 (a number or its text), or "success" true, and neither saying otherwise
    refused,   // "code" present and not 0 or 200, or "success" present and not true
    silent,    // neither "code" nor "success" (or not an object): the answer says nothing either way
};

struct Reading {
    Verdict verdict = Verdict::silent;
    QString message;  // the first present of "message", "detail", "msg", when it is a non-empty text
    // "code" and "success" as log lines and texts show them: a short number, text or flag as the
    // server wrote it, kUnreadableField for a value of any other kind or length, "" when absent.
    QString code;
    QString success;
};

// What a log line or a refusal shows of a "code" or "success" that is no short number, text or
// flag: never the value itself, which may be anything (an object holding a token).
inline const QString kUnreadableField = QStringLiteral("(无法识别)");

// The envelope of the answer itself. An answer without "code" and "success" that is a gateway's
// or a web framework's error ({"error": "gateway timeout"}: nothing beside the error but a
// message, a status, a path, a time or a request id) refuses, with the error's text when it has
// no message.
Reading read(const QJsonValue &body);
// The whole answer: a refusal of its own envelope, else a refusal of an envelope that is its
// "data" (an object there with its own "code" or "success" beside a "message", "msg", "detail"
// or "data"), else its own envelope's reading.
Reading readAnswer(const QJsonValue &body);
// Whether the answer, or an envelope in its "data", refuses.
bool refuses(const QJsonValue &body);

// The error an answer names: a top-level "error" that is not null, false, 0 or empty (a gateway's
// {"error": "gateway timeout"}); its text when it is a short text. Nothing when none is named.
std::optional<QString> namedError(const QJsonValue &body);

// Whether a "code" value says yes: the number 0 or 200, or that number as text.
bool codeSaysYes(const QJsonValue &code);

// Whether an object is an envelope around its payload: it names "code" or "message", even as null.
bool isEnvelope(const QJsonObject &body);

// Whether the body is an object that names "code", even as null (a null code is no yes either).
bool namesCode(const QJsonValue &body);

// The body's "code" as an integer, for a client's own error codes: -1 when it is absent, no
// integer, or beyond the range of one.
int codeNumber(const QJsonValue &body);

// Whether the body's "success" is the boolean true.
bool successIsTrue(const QJsonValue &body);

// A flag as a service writes one: a boolean, or a number (not 0 says yes); nothing for other kinds.
std::optional<bool> flagOf(const QJsonValue &value);

// What an answer made of flags says: a bare flag says itself; in an object a "code" that is not a
// yes says no and outweighs the rest, then a "data" flag, then a "success" flag, then a code alone
// says yes. Nothing when the body states none of these.
std::optional<bool> flagAnswer(const QJsonValue &body);

// The text a refusal shows: the server's message, else "请求失败: <code>", "请求失败（错误码无法识别）"
// or "请求失败".
QString refusalText(const Reading &reading);

// The text of a 2xx answer that is not the service's answer (a gateway's page, an empty or
// shapeless body).
inline const QString kUnreadableText = QStringLiteral("服务器返回了无法识别的内容");

// A 2xx answer that the reader did not take: the answer stays readable for callers that take
// more from it. Like ApiException its what() is "Exception: <text>".
class AnswerFailure : public ApiException {
public:
    AnswerFailure(QString text, HttpResponse answer) : ApiException(std::move(text)), answer_(std::move(answer)) {}
    const HttpResponse &answer() const { return answer_; }

private:
    HttpResponse answer_;
};

// A 2xx answer whose envelope refused the request.
class ApiRefusal : public AnswerFailure {
public:
    ApiRefusal(Reading reading, HttpResponse answer)
        : AnswerFailure(refusalText(reading), std::move(answer)), reading_(std::move(reading)) {}
    // "" when the server gave no text.
    const QString &serverMessage() const { return reading_.message; }
    const Reading &reading() const { return reading_; }

private:
    Reading reading_;
};

// A 2xx answer that is not JSON, or JSON that does not say what the client needs to know.
class UnreadableAnswer : public AnswerFailure {
public:
    explicit UnreadableAnswer(HttpResponse answer) : AnswerFailure(kUnreadableText, std::move(answer)) {}
};

// The answer of a request whatever the reader said of it, for the few clients that give a refusal
// or a page that is no JSON their own form (a sign-in result, a client's own error codes and
// texts); they read it with the functions above. Every other failure propagates.
QCoro::Task<HttpResponse> evenIfRefused(QCoro::Task<HttpResponse> request);

// The body was empty (blanks only).
bool isEmpty(const HttpResponse &answer);
// A non-empty body that does not parse as JSON.
bool isNotJson(const HttpResponse &answer);

// Throws ApiRefusal when the answer's envelope, or an envelope in its "data", refused the request,
// UnreadableAnswer when the body is not JSON. An empty body and JSON that says nothing pass: the
// caller reads its own kind.
void throwIfRefused(const HttpResponse &answer);

// What a write takes as done besides an envelope that says yes.
struct Accept {
    bool empty = false;   // an empty body (a write whose answer carries nothing)
    bool silent = false;  // JSON without "code" or "success" (the caller checks its own shape)
};

// For writes: returns normally only when the answer says the work was done. Throws ApiRefusal on a
// refusal (also one inside "data", and an answer that names an error) and UnreadableAnswer on
// every other body that is not accepted.
void requireDone(const HttpResponse &answer, Accept accept = {});

// For a file route: returns normally only when the answer can be the file `fileName` asked for:
// not empty, no refusal, and of a kind that fits the name (an HTML page only for an .html file,
// the service's JSON only for a .json file). Throws ApiRefusal or UnreadableAnswer otherwise.
void requireFile(const HttpResponse &answer, const QString &fileName);

}  // namespace apienvelope
