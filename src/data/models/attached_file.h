#pragma once

// A report file of an answer: its name, the agent server's path and thread, and a downloaded copy.

#include "data/models/json_writer.h"

#include <QJsonObject>
#include <QString>
#include <optional>

struct AttachedFile {
    QString fileName;   // display name, as the server gives it (report_file_rules decides a local name)
    QString localPath;  // downloaded copy; "" when none
    qint64 size = 0;    // bytes of the downloaded copy
    std::optional<QString> description;
    std::optional<QString> serverPath;
    std::optional<QString> threadId;

    // fileName: the path's last "/"-separated part, "report.md" when that part is empty.
    static AttachedFile fromServerPath(const QString &serverPath, const std::optional<QString> &threadId);
    AttachedFile copyWithDownloaded(const QString &localPath, qint64 size) const;
    bool downloaded() const;  // localPath is set and a file exists there

    static AttachedFile fromJson(const QJsonObject &o);
    // "fileName", "localPath", "size", "description", "serverPath", "threadId"; none as null.
    json::ObjectWriter toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toObject(); }
    bool operator==(const AttachedFile &) const = default;
};
