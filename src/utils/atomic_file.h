#pragma once

#include <QByteArray>
#include <QString>

// Writes go to "<path>.tmp" (or `tmpPath` when given), are flushed and then renamed over <path>, so a
// reader sees either the old or the new complete file. Returns false and fills *error on failure.
namespace AtomicFile {
bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr, const QString &tmpPath = QString());
}
