/*
 * Builds report-file records from a server path, records a downloaded copy by returning a new
 * value, and reads and writes the record as JSON with a fixed key order.
 */
#include "data/models/attached_file.h"

#include "data/models/json_reader.h"

#include <QFileInfo>

AttachedFile AttachedFile::fromServerPath(const QString &serverPath, const std::optional<QString> &threadId) {
    AttachedFile file;
    // Example: "outputs/q1.md" gives "q1.md"; "outputs/" has an empty last part and gives
    // "report.md".
    const QString last = serverPath.section(QLatin1Char('/'), -1);
    file.fileName = last.isEmpty() ? QStringLiteral("report.md") : last;
    file.serverPath = serverPath;
    file.threadId = threadId;
    return file;
}

AttachedFile AttachedFile::copyWithDownloaded(const QString &path, qint64 bytes) const {
    // Leaves this value unchanged and returns the modified copy.
    AttachedFile file = *this;
    file.localPath = path;
    file.size = bytes;
    return file;
}

bool AttachedFile::downloaded() const {
    // Checks the disk on every call, so a file deleted after its download reads as not downloaded.
    return !localPath.isEmpty() && QFileInfo::exists(localPath);
}

AttachedFile AttachedFile::fromJson(const QJsonObject &o) {
    AttachedFile file;
    file.fileName = json::strictString(o, QStringLiteral("fileName"));
    file.localPath = json::strictString(o, QStringLiteral("localPath"));
    // A missing size reads as 0, the same as a file never downloaded.
    file.size = json::strictInt(o, QStringLiteral("size"), 0);
    file.description = json::strictOptionalString(o, QStringLiteral("description"));
    file.serverPath = json::strictOptionalString(o, QStringLiteral("serverPath"));
    file.threadId = json::strictOptionalString(o, QStringLiteral("threadId"));
    return file;
}

json::ObjectWriter AttachedFile::toOrderedJson() const {
    json::ObjectWriter writer;
    writer.add(u"fileName", fileName)
        .add(u"localPath", localPath)
        .add(u"size", size)
        .addOrNull(u"description", description)
        .addOrNull(u"serverPath", serverPath)
        .addOrNull(u"threadId", threadId);
    return writer;
}
