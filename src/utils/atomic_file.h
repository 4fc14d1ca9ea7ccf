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

// Moves the written file `from` over `to` in one replacing rename (on Windows write-through, after
// a flush). A link standing at `to` is replaced, never followed. False with the reason on failure.
bool replace(const QString &from, const QString &to, QString *error = nullptr);

// Tests: a failure injected into the write of a given path.
enum class Fault {
    none,
    tempWriteFails,     // the temporary file cannot be written
    stopBeforeReplace,  // the process stops after the temporary file was written (it stays behind)
    replaceRefused,     // the file system refuses the rename
};
void setFaultForTests(std::function<Fault(const QString &path)> fault);  // empty: no faults
}  // namespace AtomicFile
