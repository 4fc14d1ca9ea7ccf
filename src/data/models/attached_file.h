#pragma once

// A report file of an answer: its name, the agent server's path and thread, and a downloaded copy.

#include "data/models/json_writer.h"

#include <QJsonObject>
#include <QString>
#include <optional>

struct AttachedFile {
    QString fileName;   // display name
    QString localPath;  // downloaded copy; "" when none
    qint64 size = 0;    // bytes of the downloaded copy
    std::optional<QString> description;
    std::optional<QString> serverPath;
    std::optional<QString> threadId;

    // fileName: the path's last "/"-separated part, "report.md" when that part is empty.
    static AttachedFile fromServerPath(const QString &serverPath, const std::optional<QString> &threadId);
    AttachedFile copyWithDownloaded(const QString &localPath, qint64 size) const;
    bool downloaded() const;  // localPath is set and a file exists there

    // The name comes from the server: it is kept for display, but a name that is empty, "." or
    // "..", or holds a path separator, must never become part of a path on this machine.
    bool isSafeFileName() const;

    static AttachedFile fromJson(const QJsonObject &o);
    // "fileName", "localPath", "size", "description", "serverPath", "threadId"; none as null.
    json::ObjectWriter toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    bool operator==(const AttachedFile &) const = default;
};
