#include "utils/save_file.h"

#include "utils/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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

namespace {

// A name beside the target that nobody can guess ahead of time.
QString saveFileTemporaryName(const QFileInfo &target) {
    const quint64 random = QRandomGenerator::system()->generate64();
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.') +
           QString::number(random, 36) + QStringLiteral(".tmp");
}

// Writes the bytes into a file made here and now beside the target, with the usual mode of a new
// file (the umask applies: an export is the user's document), and gives its name. An exclusive
// create follows no link, so nothing planted at its name is written through.
std::optional<QString> writtenBeside(const QFileInfo &target, const QByteArray &bytes, QString *message) {
    const QString path = target.filePath();
    QFile file;
    for (int attempt = 0; attempt < 8 && !file.isOpen(); ++attempt) {
        file.setFileName(saveFileTemporaryName(target));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                     QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                                     QFileDevice::ReadOther | QFileDevice::WriteOther))
            break;
        // Another error than a taken name ends the write; a taken name gets another.
        const QFileInfo taken(file.fileName());
        if (!taken.exists() && !taken.isSymLink()) break;
    }
    if (!file.isOpen()) {
        *message = QStringLiteral("Cannot open file, path = '%1' (%2)").arg(path, file.errorString());
        return std::nullopt;
    }
    const QString temporary = file.fileName();
    auto fail = [&](const QString &what, const QString &why) -> std::optional<QString> {
        file.close();
        QFile::remove(temporary);
        *message = QStringLiteral("%1, path = '%2' (%3)").arg(what, path, why);
        return std::nullopt;
    };
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail(QStringLiteral("Cannot write file"), file.errorString());
#ifndef Q_OS_WIN
    // On the disk before it takes the target's name, so a power cut after that cannot leave an
    // empty file. (On Windows the rename flushes the file itself.)
    if (::fsync(file.handle()) != 0)
        return fail(QStringLiteral("Cannot save file"), QString::fromLocal8Bit(std::strerror(errno)));
#endif
    file.close();
    return temporary;
}

}  // namespace

namespace SaveFile {

bool writeReplacing(const QString &path, const QByteArray &bytes, QString *error) {
    auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    const QFileInfo target(path);
    if (target.isDir() && !target.isSymLink()) return fail(QStringLiteral("Is a directory: ") + path);
    if (betweenSteps) betweenSteps(Step::looked);
    QString message;
    const std::optional<QString> temporary = writtenBeside(target, bytes, &message);
    if (!temporary) return fail(message);
    if (betweenSteps) betweenSteps(Step::written);
    // A rename replaces whatever stands at the target, a link too, and never writes through it.
    QString why;
    if (!AtomicFile::replace(*temporary, path, &why)) {
        QFile::remove(*temporary);
        return fail(QStringLiteral("Cannot save file, path = '%1' (%2)").arg(path, why));
    }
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
    QString message;
    const std::optional<QString> written = writtenBeside(target, bytes, &message);
    if (!written) return fail(message);
    const QString tempPath = *written;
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
