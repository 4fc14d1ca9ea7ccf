#pragma once

// The rules of an answer's report files: grouping by report name, the formats a card lists, which
// file a card works on, the names files get on this machine, and the artifact request path.

#include "data/models/attached_file.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace ReportFiles {

// The name without its last extension: the part before the last "."; the whole name when it has
// no "." or its only "." is the first character.
QString baseName(const QString &fileName);
// The lower-cased text after that last "."; empty when the name has no extension by the same rule.
QString extension(const QString &fileName);

// Groups by base name, in the order the names first appear; each group keeps its files' order.
QList<QList<AttachedFile>> groupAttachedFiles(const QList<AttachedFile> &files);
QString reportName(const QList<AttachedFile> &group);            // of the first file
QStringList availableFormats(const QList<AttachedFile> &group);  // distinct extensions, first seen first
// The first file whose name ends in ".md" (any case); else the first file.
AttachedFile sourceFile(const QList<AttachedFile> &group);

// The report name with each of \ / : * ? " < > | and every control character replaced by "_".
QString pdfFileName(const QString &reportName);
// The server path with a final ".md" replaced by ".pdf": the key of a converted copy.
QString pdfCopyKey(const QString &serverPath);

// The report kinds the system's default program may open; any other file can only be saved.
bool opensWithSystem(const QString &fileName);

// For log lines: 1023 B, 1.0 KB, 1.5 MB.
QString fmtSize(qint64 bytes);

// A server file name this machine saves under: not empty, not "." or "..", no leading "." (a
// hidden or dot-file) and no "/" or "\".
bool isSafeLocalName(const QString &name);
// The local name of a server path: its part after the last "/" when that is safe, with each of
// : * ? " < > | and every control character (which Windows file names cannot hold, and ":" would
// name a stream) replaced by "_".
std::optional<QString> localFileName(const QString &serverPath);
// "/api/deerflow/api/threads/<thread>/artifacts/<path>": the thread id encoded as one segment,
// each part of the path (one leading "/" removed) encoded as a URI component.
QString artifactRequestPath(const QString &threadId, const QString &serverPath);

}  // namespace ReportFiles
