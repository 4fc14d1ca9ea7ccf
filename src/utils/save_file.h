#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// Whole-file writes of exported and downloaded files. The bytes go to a fresh, randomly named file
// beside the target, created exclusively with the usual mode of a new file (the umask's), that is
// renamed over it once complete, so a failed write leaves no partial file and a reader sees the old
// file or the whole new one. A link standing at the target, or planted there during the write, is
// replaced, never followed.
namespace SaveFile {
bool writeReplacing(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// The moments between writeReplacing's steps: the target has been looked at (nothing is written
// yet), and the bytes are in the temporary file (the rename is next). Tests change the folder at
// each moment through `betweenSteps`, so a race with another writer is met every time.
enum class Step { looked, written };
inline std::function<void(Step)> betweenSteps;

// The same, for a file saved into a folder the user chose: nothing there is ever replaced. The
// file goes under `path` when that name is free, else under the first free numbered name as file
// managers give it ("报告 (1).pdf", "报告 (2).pdf", …). A name counts as taken whatever stands there
// (a file, a folder, a link, even a broken one), and the claim is made by the final rename itself,
// so two saves at once never take the same name. Returns the path written, or none (with *error).
std::optional<QString> writeNew(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// The name a numbered copy of `fileName` gets: the number goes before the last extension.
QString numberedName(const QString &fileName, int number);

inline constexpr int kMaxNumberedCopies = 9999;
}  // namespace SaveFile
