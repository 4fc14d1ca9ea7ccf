/*
 * Turns a failed request into text: each ErrorKind gets a fixed name, and the server's own message
 * is read from an object body. Header names are looked up without regard to case, and toString and
 * what() give the log text. userFacingError removes the "Exception: " marker that ApiException
 * puts in front of its message.
 */
#include "data/network/api_error.h"
#include "utils/logger.h"

#include <QJsonObject>

QString errorKindName(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::connectionTimeout:
            return QStringLiteral("connectionTimeout");
        case ErrorKind::sendTimeout:
            return QStringLiteral("sendTimeout");
        case ErrorKind::receiveTimeout:
            return QStringLiteral("receiveTimeout");
        case ErrorKind::badCertificate:
            return QStringLiteral("badCertificate");
        case ErrorKind::badResponse:
            return QStringLiteral("badResponse");
        case ErrorKind::cancel:
            return QStringLiteral("cancel");
        case ErrorKind::connectionError:
            return QStringLiteral("connectionError");
        case ErrorKind::unknown:
            return QStringLiteral("unknown");
        case ErrorKind::timeLimit:
            return QStringLiteral("timeLimit");
    }
    // Every enumerator returns inside the switch, so this line runs only for a value outside the
    // enum, such as a cast integer.
    return QStringLiteral("unknown");
}

QString ApiError::serverMessage() const {
    if (!data_.isObject()) return {};
    const QJsonObject object = data_.toObject();
    // The keys are tried in this order and the first non-empty string wins. A numeric "detail" is
    // skipped, so a body like {"detail": 5, "message": "x"} gives "x".
    for (const char *key : {"detail", "message", "msg"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString() && !value.toString().isEmpty()) return value.toString();
    }
    return {};
}

QByteArray ApiError::header(QByteArrayView name) const {
    for (const auto &h : headers_) {
        // When a name appears more than once, the first pair wins. A missing header gives the same
        // empty array as one that is present but empty.
        if (QByteArrayView(h.first).compare(name, Qt::CaseInsensitive) == 0) return h.second;
    }
    return {};
}

QString ApiError::toString() const {
    // For timeLimit the message is already the whole TimeoutException text, so it gets no kind
    // prefix.
    if (kind_ == ErrorKind::timeLimit) return message_;
    return QStringLiteral("DioException [%1]: %2").arg(errorKindName(kind_), message_);
}

const char *ApiError::what() const noexcept {
    // The text is rebuilt on each call. The returned pointer stays valid until the next what()
    // call on this object or its destruction.
    what_ = toString().toUtf8();
    return what_.constData();
}

QString userFacingError(const std::exception &e) {
    QString text = errorText(e);
    // This removes every occurrence in the text, not just a leading one.
    text.replace(QStringLiteral("Exception: "), QString());
    return text;
}
