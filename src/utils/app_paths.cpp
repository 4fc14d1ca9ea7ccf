/*
 * Resolves the per-user support directory, preferring a test override held in a function-local
 * static, and creates the directory on every call. Also checks file-name parts against a narrow
 * character set.
 */
#include "utils/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {
QString &overrideDir() {
    static QString dir;
    return dir;
}
}  // namespace

QString AppPaths::supportDir() {
    QString dir = overrideDir();
    if (dir.isEmpty()) {
        // The names are set only when empty, because AppLocalDataLocation is built from them; an
        // app that set its own keeps them.
        if (QCoreApplication::organizationName().isEmpty())
            QCoreApplication::setOrganizationName(QStringLiteral("Mirel"));
        if (QCoreApplication::applicationName().isEmpty())
            QCoreApplication::setApplicationName(QStringLiteral("Mirel"));
        dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    }
    QDir().mkpath(dir);
    return dir;
}

QString AppPaths::file(const QString &name) {
    return supportDir() + QLatin1Char('/') + name;
}

void AppPaths::setSupportDirForTests(const QString &dir) {
    overrideDir() = dir;
}

bool AppPaths::isSafeNamePart(const QString &part) {
    if (part.isEmpty()) return false;
    for (const QChar ch : part) {
        // Compares UTF-16 code units, so any non-ASCII letter, space, dot or slash fails: "a.b"
        // and "../x" are refused.
        const ushort code = ch.unicode();
        const bool ok = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') ||
                        code == '_' || code == '-';
        if (!ok) return false;
    }
    return true;
}
