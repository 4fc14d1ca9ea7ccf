#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The rules of the update's files and texts: names, digests, progress and the installer's
// command line.
namespace UpdateFiles {

// "MIREL-Setup-<version>.exe" with only [0-9A-Za-z.-] of the version kept, so a manifest cannot
// steer the name out of the update folder.
QString installerFileName(const QString &version);
QString partFileName(const QString &installerPath);  // "<installer>.part"
inline const QString kFolderName = QStringLiteral("mirel_update");
inline const QString kInstallLogName = QStringLiteral("update_install.log");

// The lower-case hex digest against the manifest's: case does not matter, anything else does;
// an empty expected digest never matches.
bool digestMatches(const QString &actualHex, const QString &expected);

// received ÷ total clamped to 0..1, only when the total is known (above 0).
std::optional<double> fraction(qint64 received, qint64 total);
// "<fraction × 100, no decimals>%"
QString percentText(double fraction);
QString startMessage(const QString &version);                         // "开始下载新版 <version>"
QString downloadingMessage(const QString &version, double fraction);  // "正在下载新版 <version>（NN%）"

// The installer's switches, in this order, with its log beside it.
QStringList installerArguments(const QString &logPath);

// Creates `path` (with its parents) and leaves it readable by its owner only; an error text when
// it cannot be made private (a link in its place counts as that).
std::optional<QString> makePrivateFolder(const QString &path);

}  // namespace UpdateFiles
