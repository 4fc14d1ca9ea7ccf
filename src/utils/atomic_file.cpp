#include "utils/atomic_file.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

bool AtomicFile::write(const QString &path, const QByteArray &bytes, QString *error, const QString &tmpPath) {
    const QString tmp = tmpPath.isEmpty() ? path + QStringLiteral(".tmp") : tmpPath;
    {
        QFile out(tmp);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            if (error) *error = out.errorString();
            return false;
        }
        if (out.write(bytes) != bytes.size() || !out.flush()) {
            if (error) *error = out.errorString();
            out.close();
            QFile::remove(tmp);
            return false;
        }
        out.close();
    }
    // POSIX rename replaces the target atomically; QFile::rename would refuse an existing file.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) == 0) return true;
    // Fall back to copy-and-delete (e.g. a target held open on Windows).
    QFile::remove(path);
    if (!QFile::copy(tmp, path)) {
        if (error) *error = QStringLiteral("rename and copy of %1 failed").arg(QFileInfo(tmp).fileName());
        return false;
    }
    QFile::remove(tmp);
    return true;
}
