#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Writes go to "<path>.tmp" (or `tmpPath` when given), are flushed to the disk and then moved over
// <path> in one replacing rename, so a reader sees either the old or the new complete file and a
// crash at any point leaves the old file intact. Returns false and fills *error on failure; the
// old file is then untouched.
namespace AtomicFile {
bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr, const QString &tmpPath = QString());

// Tests: a failure injected into the write of a given path.
enum class Fault {
    none,
    tempWriteFails,     // the temporary file cannot be written
    stopBeforeReplace,  // the process stops after the temporary file was written (it stays behind)
    replaceRefused,     // the file system refuses the rename
};
void setFaultForTests(std::function<Fault(const QString &path)> fault);  // empty: no faults
}  // namespace AtomicFile
