#pragma once

// What a JSON answer's envelope ({code, message or msg, data}) says about a request, read one way
// by every client that writes: a 2xx status only says the answer arrived, the envelope says
// whether the server did the work.

#include "data/api/api_support.h"
#include "data/network/dio_client.h"

#include <QJsonValue>
#include <QString>

namespace apienvelope {

enum class Verdict {
    accepted,  // "code" 0 or 200, or "success" true, and neither saying otherwise
    refused,   // "code" present and not the number 0 or 200, or "success" present and not true
    silent,    // neither "code" nor "success" (or not an object): the answer says nothing either way
};

struct Reading {
    Verdict verdict = Verdict::silent;
    QString message;  // the first present of "message", "detail", "msg", when it is a non-empty text
    QString code;     // "code" and "success" as the server wrote them, for log lines
    QString success;
};

Reading read(const QJsonValue &body);

// The text a refusal shows: the server's message, else "请求失败: <code>" (or "请求失败").
QString refusalText(const Reading &reading);

// A 2xx answer whose envelope refused the request. Like ApiException its what() is
// "Exception: <text>"; the answer stays readable for callers that take more from it.
class ApiRefusal : public ApiException {
public:
    ApiRefusal(Reading reading, HttpResponse answer)
        : ApiException(refusalText(reading)), reading_(std::move(reading)), answer_(std::move(answer)) {}
    // "" when the server gave no text.
    const QString &serverMessage() const { return reading_.message; }
    const HttpResponse &answer() const { return answer_; }

private:
    Reading reading_;
    HttpResponse answer_;
};

// Throws ApiRefusal when the answer's envelope refused the request.
void throwIfRefused(const HttpResponse &answer);

}  // namespace apienvelope
