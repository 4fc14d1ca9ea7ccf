#include "utils/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include "platform/win32/win32_error.h"
#include "platform/win32/win32_files.h"
#else
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace {

std::function<AtomicFile::Fault(const QString &)> &faultHook() {
    static std::function<AtomicFile::Fault(const QString &)> hook;
    return hook;
}

// Moves `from` over `to`, replacing it in one step. std::rename and QFile::rename refuse an
// existing target on Windows, so there the native call with replace-existing does it, after a
// flush of `from`.
bool atomicFileReplaceFile(const QString &from, const QString &to, QString *error) {
#ifdef Q_OS_WIN
    const unsigned long code =
        Win32::replaceFile(QDir::toNativeSeparators(from).toStdWString(), QDir::toNativeSeparators(to).toStdWString());
    if (code == 0) return true;
    if (error) *error = QStringLiteral("rename failed: %1").arg(QString::fromStdWString(Win32::errorText(code)));
    return false;
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    if (error) *error = QStringLiteral("rename failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
#endif
}

// The temporary file's bytes reach the disk before the rename, so a power cut after the rename
// cannot leave an empty file behind. On Windows replaceFile flushes the file itself.
void syncToDisk(QFile &file) {
#ifndef Q_OS_WIN
    ::fsync(file.handle());
#else
    Q_UNUSED(file);
#endif
}

}  // namespace

bool AtomicFile::replace(const QString &from, const QString &to, QString *error) {
    return atomicFileReplaceFile(from, to, error);
}

void AtomicFile::setFaultForTests(std::function<Fault(const QString &)> fault) {
    faultHook() = std::move(fault);
}

bool AtomicFile::write(const QString &path, const QByteArray &bytes, QString *error, const QString &tmpPath) {
    const QString tmp = tmpPath.isEmpty() ? path + QStringLiteral(".tmp") : tmpPath;
    const Fault fault = faultHook() ? faultHook()(path) : Fault::none;
    if (fault == Fault::tempWriteFails) {
        if (error) *error = QStringLiteral("cannot write %1 (injected)").arg(QFileInfo(tmp).fileName());
        return false;
    }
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
        syncToDisk(out);
        out.close();
    }
    if (fault == Fault::stopBeforeReplace) {
        if (error) *error = QStringLiteral("stopped before the rename (injected)");
        return false;
    }
    QString reason;
    const bool replaced = fault == Fault::replaceRefused ? (reason = QStringLiteral("rename refused (injected)"), false)
                                                         : atomicFileReplaceFile(tmp, path, &reason);
    if (replaced) return true;
    // The old file stays as it was; never delete it first, a crash in between would lose it.
    QFile::remove(tmp);
    if (error) *error = QStringLiteral("%1 of %2").arg(reason, QFileInfo(path).fileName());
    return false;
}
