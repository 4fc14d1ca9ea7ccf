#pragma once

// Small pieces the REST clients share: the failure line with stack lines, and the plain error
// whose text is "Exception: <message>" (callers strip that prefix before they show the message).

#include <QByteArray>
#include <QString>
#include <exception>

namespace apisupport {

// "<text> | <error>" followed by the first `frames` lines of the caller's stack, each on a new line
// indented by two blanks.
QString failureLine(const QString &text, const QString &error, int frames = 4);

// An id as one URL path segment ("/" and every reserved character percent-encoded).
QString pathSegment(const QString &id);

// The text with every e-mail address masked to its first letter ("z***@example.com"), for log
// lines that would otherwise carry one.
QString maskEmails(QString text);

}  // namespace apisupport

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
