/*
 * Shared REST helpers: a failure line carrying the caller's stack, an id encoded as a path
 * segment, and e-mail masking for log text.
 */
#include "data/api/api_support.h"

#include "utils/logger.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace apisupport {

QString failureLine(const QString &text, const QString &error, int frames) {
    QString line = text + QStringLiteral(" | ") + error;
    // The first stack line is this function itself.
    const QStringList stack = Logger::currentStack(frames + 1).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype k = 1; k < stack.size() && k <= frames; ++k) line += QStringLiteral("\n  ") + stack[k];
    return line;
}

QString pathSegment(const QString &id) {
    return QString::fromUtf8(QUrl::toPercentEncoding(id));
}

QString maskEmails(QString text) {
    static const QRegularExpression address(QStringLiteral("([A-Za-z0-9_%+-])[A-Za-z0-9._%+-]*@"));
    return text.replace(address, QStringLiteral("\\1***@"));
}

}  // namespace apisupport
