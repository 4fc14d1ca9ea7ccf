#include "utils/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#ifdef Q_OS_WIN
#include "platform/win32/win32_error.h"
#include "platform/win32/win32_files.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace SaveFile {

bool writeReplacing(const QString &path, const QByteArray &bytes, QString *error) {
    auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    const QFileInfo target(path);
    // QSaveFile resolves links and would write through one; the link itself goes instead.
    if (target.isSymLink() && !QFile::remove(path)) return fail(QStringLiteral("Cannot replace link: ") + path);
    if (target.isDir() && !target.isSymLink()) return fail(QStringLiteral("Is a directory: ") + path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Cannot open file, path = '%1' (%2)").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(QStringLiteral("Cannot write file, path = '%1' (%2)").arg(path, why));
    }
    if (!file.commit()) return fail(QStringLiteral("Cannot save file, path = '%1' (%2)").arg(path, file.errorString()));
    return true;
}

QString numberedName(const QString &fileName, int number) {
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts the name, not an extension (".env" gives ".env (1)").
    const bool hasExtension = dot > 0;
    const QString stem = hasExtension ? fileName.left(dot) : fileName;
    const QString extension = hasExtension ? fileName.mid(dot) : QString();
    return QStringLiteral("%1 (%2)%3").arg(stem).arg(number).arg(extension);
}

namespace {

enum class Claim { done, taken, failed };

// Gives the written temporary file the name `to` unless something stands there already. The link
// is made without following or replacing anything, so it fails on any entry at all.
Claim claimName(const QString &from, const QString &to, QString *why) {
#ifdef Q_OS_WIN
    const unsigned long code =
        Win32::moveFileNew(QDir::toNativeSeparators(from).toStdWString(), QDir::toNativeSeparators(to).toStdWString());
    if (code == 0) return Claim::done;
    if (Win32::isNameTaken(code)) return Claim::taken;
    *why = QString::fromStdWString(Win32::errorText(code));
    return Claim::failed;
#else
    const QByteArray source = QFile::encodeName(from), name = QFile::encodeName(to);
    if (::link(source.constData(), name.constData()) == 0) return Claim::done;
    int code = errno;
    // File systems without hard links (FAT on a stick): a rename that refuses an existing name.
    if (code == EPERM || code == EOPNOTSUPP || code == ENOSYS) {
#ifdef RENAME_NOREPLACE
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) == 0)
            return Claim::done;
        code = errno;
#endif
        if (code != EEXIST) {
            // Nor that: a look first, then a plain rename (a save racing this one is not expected).
            struct stat entry;
            if (::lstat(name.constData(), &entry) == 0) return Claim::taken;
            if (std::rename(source.constData(), name.constData()) == 0) return Claim::done;
            code = errno;
        }
    }
    if (code == EEXIST) return Claim::taken;
    *why = QString::fromLocal8Bit(std::strerror(code));
    return Claim::failed;
#endif
}

}  // namespace

std::optional<QString> writeNew(const QString &path, const QByteArray &bytes, QString *error) {
    auto fail = [error](const QString &message) -> std::optional<QString> {
        if (error) *error = message;
        return std::nullopt;
    };
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    // A fresh file of our own beside the target (created, never opened through something there),
    // with the permissions any new file of the user gets.
    QFile temp;
    for (int tries = 0; tries < 8 && !temp.isOpen(); ++tries) {
        temp.setFileName(folder + QStringLiteral("/.mirel-save-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).left(13));
        temp.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    if (!temp.isOpen()) return fail(QStringLiteral("Cannot open file, path = '%1' (%2)").arg(path, temp.errorString()));
    const QString tempPath = temp.fileName();
    const bool written = temp.write(bytes) == bytes.size() && temp.flush();
    const QString writeError = temp.errorString();
    temp.close();
    if (!written) {
        QFile::remove(tempPath);
        return fail(QStringLiteral("Cannot write file, path = '%1' (%2)").arg(path, writeError));
    }
    const QString name = target.fileName();
    for (int n = 0; n <= kMaxNumberedCopies; ++n) {
        const QString candidate = folder + QLatin1Char('/') + (n == 0 ? name : numberedName(name, n));
        QString why;
        const Claim claim = claimName(tempPath, candidate, &why);
        if (claim == Claim::taken) continue;
        if (claim == Claim::done) {
#ifndef Q_OS_WIN
            QFile::remove(tempPath);  // the written file's second name; the claimed one stays
#endif
            return candidate;
        }
        QFile::remove(tempPath);
        return fail(QStringLiteral("Cannot save file, path = '%1' (%2)").arg(candidate, why));
    }
    QFile::remove(tempPath);
    return fail(QStringLiteral("No free name for '%1'").arg(path));
}

}  // namespace SaveFile
