#pragma once

#include <QByteArray>
#include <QString>

// Whole-file writes of exported and downloaded files. The bytes go to a fresh, randomly named,
// owner-only file beside the target, created exclusively, that is renamed over it once complete, so
// a failed write leaves no partial file and a reader sees the old file or the whole new one. A link
// standing at the target, or planted there during the write, is replaced, never followed.
namespace SaveFile {
bool writeReplacing(const QString &path, const QByteArray &bytes, QString *error = nullptr);
}  // namespace SaveFile
