#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <exception>

// The kinds of a failed request, named as the client's logs name them.
enum class ErrorKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse,  // a status outside 200..299; the answer is kept
    cancel,
    connectionError,
    unknown,
    timeLimit,  // a caller's limit on the whole exchange ran out
};

QString errorKindName(ErrorKind kind);

// A failed request. For badResponse the answer's status, decoded body and raw body are kept, so
// callers can read "message" or "detail".
class ApiError : public std::exception {
public:
    ApiError(ErrorKind kind, QString message) : kind_(kind), message_(std::move(message)) {}

    ErrorKind kind() const { return kind_; }
    int status() const { return status_; }  // 0: no answer
    const QJsonValue &data() const { return data_; }
    const QByteArray &body() const { return body_; }
    const QString &cause() const { return cause_; }
    const QByteArray &method() const { return method_; }
    const QUrl &uri() const { return uri_; }
    QString message() const { return message_; }
    bool isTimeout() const {
        return kind_ == ErrorKind::connectionTimeout || kind_ == ErrorKind::sendTimeout ||
               kind_ == ErrorKind::receiveTimeout || kind_ == ErrorKind::timeLimit;
    }
    // "detail", else "message", else "msg" of an object body; empty when none.
    QString serverMessage() const;
    // The text a log line or a user message uses: "DioException [<kind>]: <message>" or the
    // TimeoutException text for a caller's limit.
    QString toString() const;
    const char *what() const noexcept override;

    ApiError &withResponse(int status, QJsonValue data, QByteArray body) {
        status_ = status;
        data_ = std::move(data);
        body_ = std::move(body);
        return *this;
    }
    // The answer's headers (a "retry-after" tells when to ask again).
    const QList<QPair<QByteArray, QByteArray>> &headers() const { return headers_; }
    QByteArray header(QByteArrayView name) const;
    ApiError &withHeaders(QList<QPair<QByteArray, QByteArray>> headers) {
        headers_ = std::move(headers);
        return *this;
    }
    ApiError &withRequest(QByteArray method, QUrl uri) {
        method_ = std::move(method);
        uri_ = std::move(uri);
        return *this;
    }
    ApiError &withCause(QString cause) {
        cause_ = std::move(cause);
        return *this;
    }

private:
    ErrorKind kind_;
    QString message_;
    int status_ = 0;
    QJsonValue data_;
    QByteArray body_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    QString cause_;
    QByteArray method_;
    QUrl uri_;
    mutable QByteArray what_;
};

// "Exception: " removed from an exception's text before it is shown to a user.
QString userFacingError(const std::exception &e);

// A failure meant for the user: what() is "Exception: <message>".
class ApiException : public std::exception {
public:
    explicit ApiException(QString message) : message_(std::move(message)), what_(("Exception: " + message_).toUtf8()) {}
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QByteArray what_;
};
