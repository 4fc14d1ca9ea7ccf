#include "data/models/attached_file.h"

#include "data/models/json_reader.h"

#include <QFileInfo>

AttachedFile AttachedFile::fromServerPath(const QString &serverPath, const std::optional<QString> &threadId) {
    AttachedFile f;
    const QString last = serverPath.section(QLatin1Char('/'), -1);
    f.fileName = last.isEmpty() ? QStringLiteral("report.md") : last;
    f.serverPath = serverPath;
    f.threadId = threadId;
    return f;
}

AttachedFile AttachedFile::copyWithDownloaded(const QString &path, qint64 bytes) const {
    AttachedFile f = *this;
    f.localPath = path;
    f.size = bytes;
    return f;
}

bool AttachedFile::downloaded() const { return !localPath.isEmpty() && QFileInfo::exists(localPath); }

bool AttachedFile::isSafeFileName() const {
    return !fileName.isEmpty() && fileName != QLatin1String(".") && fileName != QLatin1String("..") &&
           !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\'));
}

AttachedFile AttachedFile::fromJson(const QJsonObject &o) {
    AttachedFile f;
    f.fileName = json::strictString(o, QStringLiteral("fileName"));
    f.localPath = json::strictString(o, QStringLiteral("localPath"));
    f.size = json::strictInt(o, QStringLiteral("size"), 0);
    f.description = json::strictOptionalString(o, QStringLiteral("description"));
    f.serverPath = json::strictOptionalString(o, QStringLiteral("serverPath"));
    f.threadId = json::strictOptionalString(o, QStringLiteral("threadId"));
    return f;
}

json::ObjectWriter AttachedFile::toOrderedJson() const {
    json::ObjectWriter w;
    w.add(u"fileName", fileName)
        .add(u"localPath", localPath)
        .add(u"size", size)
        .addOrNull(u"description", description)
        .addOrNull(u"serverPath", serverPath)
        .addOrNull(u"threadId", threadId);
    return w;
}
