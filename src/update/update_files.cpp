/*
 * Turns a release's version and download counts into file names, progress fractions and the status
 * lines, builds the installer's silent command line, and prepares the folder downloads go into.
 * Apart from makePrivateFolder, each function depends only on its arguments, so callers may use
 * them in any order. The folder step touches the file system and reports failure as a returned
 * text rather than by throwing.
 */
#include "update/update_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#ifdef Q_OS_WIN
#include "platform/win32/win32_files.h"
#endif

namespace UpdateFiles {

// Unwanted characters are dropped one by one rather than rejecting the version: "1.2.3/../x" keeps
// "1.2.3..x", so no slash reaches the name. A version with nothing allowed still gives a name,
// with an empty middle.
QString installerFileName(const QString &version) {
    QString safe;
    for (const QChar c : version) {
        const bool allowed =
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('.') || c == QLatin1Char('-');
        if (allowed) safe += c;
    }
    return QStringLiteral("MIREL-Setup-%1.exe").arg(safe);
}

QString partFileName(const QString &installerPath) {
    return installerPath + QStringLiteral(".part");
}

bool digestMatches(const QString &actualHex, const QString &expected) {
    if (expected.isEmpty() || actualHex.isEmpty()) return false;
    // An empty actual digest also fails, so a hash that could not be computed never passes.
    return actualHex.toLower() == expected.toLower();
}

std::optional<double> fraction(qint64 received, qint64 total) {
    // An unknown or zero total gives no fraction, which also avoids dividing by zero. More
    // received than expected clamps, so 150 of 100 gives 1.0.
    if (total <= 0) return std::nullopt;
    return std::clamp(double(received) / double(total), 0.0, 1.0);
}

QString percentText(double fraction) {
    // Rounds to the nearest whole percent, halves away from zero: 0.125 gives "13%" and 0.996
    // gives "100%".
    return QStringLiteral("%1%").arg(std::llround(fraction * 100));
}

QString startMessage(const QString &version) {
    return QStringLiteral("开始下载新版 %1").arg(version);
}

QString downloadingMessage(const QString &version, double fraction) {
    return QStringLiteral("正在下载新版 %1（%2）").arg(version, percentText(fraction));
}

QStringList installerArguments(const QString &logPath) {
    return {QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"), QStringLiteral("/NORESTART"),
            QStringLiteral("/SP-"), QStringLiteral("/LOG=") + logPath};
}

std::optional<QString> makePrivateFolder(const QString &path) {
    const QFileInfo info(path);
    // A link is refused before existence is checked, so a link to an existing folder is never
    // taken for that folder.
    if (info.isSymLink()) return QStringLiteral("update folder is a link: %1").arg(path);
#ifdef Q_OS_WIN
    // A junction or another reparse point is no symbolic link to QFileInfo, yet it leads elsewhere too.
    if (Win32::isReparsePoint(QDir::toNativeSeparators(path).toStdWString()))
        return QStringLiteral("update folder is a link: %1").arg(path);
#endif
    if (info.exists() && !info.isDir()) return QStringLiteral("update folder is not a folder: %1").arg(path);
    // mkpath also creates the missing parents; an existing plain file at the path has already
    // failed above.
    if (!info.exists() && !QDir().mkpath(path)) return QStringLiteral("cannot create the update folder %1").arg(path);
    // On Windows the per-user data folder already keeps others out; this sets the POSIX bits.
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return QStringLiteral("cannot make the update folder private: %1").arg(path);
    // No text means the folder exists and its permissions were set to owner-only.
    return std::nullopt;
}

}  // namespace UpdateFiles
