#include "utils/save_file.h"

#include "utils/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifndef Q_OS_WIN
#include <unistd.h>
#include <cerrno>
#include <cstring>
#endif

namespace {

// A name beside the target that nobody can guess ahead of time.
QString saveFileTemporaryName(const QFileInfo &target) {
    const quint64 random = QRandomGenerator::system()->generate64();
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.') +
           QString::number(random, 36) + QStringLiteral(".tmp");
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
    // The bytes go into a file made here and now (an exclusive create follows no link, so nothing
    // planted at its name is written through), then it is renamed over the target: a rename
    // replaces whatever stands at the target, a link too, and never writes through it.
    QFile file;
    for (int attempt = 0; attempt < 8 && !file.isOpen(); ++attempt) {
        file.setFileName(saveFileTemporaryName(target));
        // The usual mode of a new file (the umask applies): an export is the user's document.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                     QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                                     QFileDevice::ReadOther | QFileDevice::WriteOther))
            break;
        // Another error than a taken name ends the write; a taken name gets another.
        const QFileInfo taken(file.fileName());
        if (!taken.exists() && !taken.isSymLink()) break;
    }
    if (!file.isOpen()) return fail(QStringLiteral("Cannot open file, path = '%1' (%2)").arg(path, file.errorString()));
    const QString temporary = file.fileName();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.close();
        QFile::remove(temporary);
        return fail(QStringLiteral("Cannot write file, path = '%1' (%2)").arg(path, why));
    }
#ifndef Q_OS_WIN
    // On the disk before the rename, so a power cut after it cannot leave an empty file.
    // (On Windows the replacing rename flushes the file itself.)
    if (::fsync(file.handle()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        file.close();
        QFile::remove(temporary);
        return fail(QStringLiteral("Cannot save file, path = '%1' (%2)").arg(path, why));
    }
#endif
    file.close();
    QString why;
    if (!AtomicFile::replace(temporary, path, &why)) {
        QFile::remove(temporary);
        return fail(QStringLiteral("Cannot save file, path = '%1' (%2)").arg(path, why));
    }
    return true;
}

}  // namespace SaveFile
