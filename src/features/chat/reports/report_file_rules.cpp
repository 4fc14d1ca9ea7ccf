/*
 * Derives what report cards and downloads need from attached file names and server paths, using
 * only string work and no shared state. Base names and lower-cased extensions drive grouping, the
 * format lists and the choice of a card's source file. Server paths become local file names,
 * converted-copy keys and percent-encoded artifact request paths.
 */
#include "features/chat/reports/report_file_rules.h"

#include "data/api/conversation_api.h"

#include <QUrl>

namespace ReportFiles {

namespace {
// A dot at index 0 counts as no extension, so ".env" is its own base name; -1 means none. Example:
// "a.b.md" gives 3.
qsizetype extensionDot(const QString &name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? dot : -1;
}
}  // namespace

QString baseName(const QString &fileName) {
    const qsizetype dot = extensionDot(fileName);
    return dot < 0 ? fileName : fileName.left(dot);
}

QString extension(const QString &fileName) {
    const qsizetype dot = extensionDot(fileName);
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

// Keys and groups are parallel lists, so a key's index is its group's index. Example: a.md, b.pdf,
// a.pdf gives [[a.md, a.pdf], [b.pdf]].
QList<QList<AttachedFile>> groupAttachedFiles(const QList<AttachedFile> &files) {
    QList<QList<AttachedFile>> groups;
    QStringList keys;
    for (const AttachedFile &f : files) {
        const QString key = baseName(f.fileName);
        const qsizetype at = keys.indexOf(key);
        if (at >= 0) {
            groups[at].append(f);
        } else {
            keys.append(key);
            groups.append({f});
        }
    }
    return groups;
}

QString reportName(const QList<AttachedFile> &group) {
    return group.isEmpty() ? QString() : baseName(group.first().fileName);
}

QStringList availableFormats(const QList<AttachedFile> &group) {
    QStringList formats;
    for (const AttachedFile &f : group) {
        const QString ext = extension(f.fileName);
        if (!ext.isEmpty() && !formats.contains(ext)) formats.append(ext);
    }
    return formats;
}

// The ".md" test is on the lowered name, so "R.MD" qualifies; an empty group yields a default
// AttachedFile.
AttachedFile sourceFile(const QList<AttachedFile> &group) {
    for (const AttachedFile &f : group)
        if (f.fileName.toLower().endsWith(QLatin1String(".md"))) return f;
    return group.isEmpty() ? AttachedFile{} : group.first();
}

QString pdfFileName(const QString &reportName) {
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString out = reportName;
    for (QChar &c : out)
        if (forbidden.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('_');
    return out;
}

QString pdfCopyKey(const QString &serverPath) {
    // The test is case-sensitive, unlike sourceFile's, so "/x/R.MD" is returned unchanged.
    if (serverPath.endsWith(QLatin1String(".md"))) return serverPath.chopped(3) + QStringLiteral(".pdf");
    return serverPath;
}

bool opensWithSystem(const QString &fileName) {
    static const QStringList kinds = {QStringLiteral("md"),   QStringLiteral("pdf"), QStringLiteral("html"),
                                      QStringLiteral("csv"),  QStringLiteral("txt"), QStringLiteral("xlsx"),
                                      QStringLiteral("docx"), QStringLiteral("pptx")};
    return kinds.contains(extension(fileName));
}

// The unit is chosen before rounding, so 1536 gives "1.5 KB" and 1048575 gives "1024.0 KB".
QString fmtSize(qint64 bytes) {
    if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1048576) return QStringLiteral("%1 KB").arg(bytes / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(bytes / 1048576.0, 0, 'f', 1);
}

bool isSafeLocalName(const QString &name) {
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\'));
}

std::optional<QString> localFileName(const QString &serverPath) {
    // section(-1) takes the text after the last "/", so a path ending in "/" gives an empty name,
    // which is refused.
    const QString name = serverPath.section(QLatin1Char('/'), -1);
    if (!isSafeLocalName(name)) return std::nullopt;
    static const QString replaced = QStringLiteral(":*?\"<>|");
    QString out = name;
    for (QChar &c : out)
        if (replaced.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('_');
    return out;
}

// Only one leading "/" is removed, and each segment is percent-encoded with !~*'() kept, so "/a
// b/c.md" becomes "a%20b/c.md" before threadPath joins it to the thread.
QString artifactRequestPath(const QString &threadId, const QString &serverPath) {
    const QString relative = serverPath.startsWith(QLatin1Char('/')) ? serverPath.mid(1) : serverPath;
    QStringList parts;
    for (const QString &part : relative.split(QLatin1Char('/')))
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(part, QByteArrayLiteral("!~*'()"))));
    return ConversationApi::threadPath(threadId, QStringLiteral("/artifacts/") + parts.join(QLatin1Char('/')));
}

}  // namespace ReportFiles
