#include "utils/save_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

}  // namespace SaveFile
