#pragma once

// Small pieces the REST clients share: the failure line with stack lines, a path segment, masked
// e-mail addresses. The plain error ApiException lives with the other request errors.

#include "data/network/api_error.h"

#include <QString>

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
