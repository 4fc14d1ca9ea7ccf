#pragma once

#include <QByteArray>
#include <QString>

// Whole-file writes of exported and downloaded files. The bytes go to a fresh, randomly named file
// beside the target that is renamed over it once complete, so a failed write leaves no partial file
// and a reader sees the old file or the whole new one. A link already standing at the target is
// replaced, never followed.
namespace SaveFile {
bool writeReplacing(const QString &path, const QByteArray &bytes, QString *error = nullptr);
}  // namespace SaveFile
