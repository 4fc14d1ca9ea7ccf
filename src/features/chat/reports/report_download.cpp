/*
 * Fetches report artifacts from the server either into a folder the user picks or into a private
 * per-report cache folder, and reads fetched files back as UTF-8 text. Both downloads go through
 * reportDownloadFetchInto, which derives the local name and request path, sends a GET with
 * download=true and writes the body. downloadArtifactToLocal logs failures and returns none, while
 * downloadArtifactToTemp logs and rethrows. The cache root can be replaced through
 * setTempReportDirForTests.
 */
#include "features/chat/reports/report_download.h"

#include "data/network/api_error.h"
#include "data/network/dio_client.h"
#include "features/chat/reports/report_file_rules.h"
#include "platform/folder_picker.h"
#include "utils/logger.h"
#include "utils/save_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

namespace ReportFiles {

namespace {

const QString kReportDownloadTag = QStringLiteral("AttachedFile");

// Empty means no override, and tempReportDir then falls back to the cache location.
QString &tempDirOverride() {
    static QString dir;
    return dir;
}

void ensureFolder(const QString &folder) {
    if (!QDir().mkpath(folder)) throw ReportFileError(QStringLiteral("无法创建目录: ") + folder);
}

// The private folder: a real directory (a link there is replaced) that only this user may enter.
void ensurePrivateFolder(const QString &folder) {
    // A symlink or a plain file at the path is removed first, so mkpath makes a real directory;
    // then the rights are cut down to the owner's read, write and enter.
    const QFileInfo info(folder);
    if (info.isSymLink() || (info.exists() && !info.isDir())) QFile::remove(folder);
    ensureFolder(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A folder name for an outside text: its digest, so any thread id or path makes one safe name.
QString reportCopyDigest(const QString &text) {
    // SHA-256 as 64 hex characters, of which the first 32 are kept, so any thread id or path gives
    // a 32-character folder name with no separators.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

// Steps shared by both downloads; raises every failure.
QCoro::Task<QString> reportDownloadFetchInto(QString folder, QString serverPath, QString threadId, DioClient *client,
                                             bool temp) {
    // A server path that yields no usable local name fails before any request; the message shows
    // only its last segment, so "a/b/x.md" is reported as "x.md".
    const std::optional<QString> name = localFileName(serverPath);
    if (!name)
        throw ReportFileError(QStringLiteral("文件名无效，无法保存: ") + serverPath.section(QLatin1Char('/'), -1));
    const QString target = folder + QLatin1Char('/') + *name;
    const QString requestPath = artifactRequestPath(threadId, serverPath);
    Logger::w(kReportDownloadTag,
              (temp ? QStringLiteral("下载 artifact 到临时目录: %1 → %2") : QStringLiteral("下载 artifact: %1 → %2"))
                  .arg(requestPath, target));
    RequestOptions options{.answer = AnswerKind::file};
    options.fileName = *name;  // a gateway's page is no Markdown report, though an .html artifact may be a page
    options.query.addQueryItem(QStringLiteral("download"), QStringLiteral("true"));
    const HttpResponse response =
        co_await (client ? *client : DioClient::instance()).get(requestPath, std::move(options));
    QString error;
    // The private copies are fetched again over themselves; in the user's folder nothing is
    // replaced: a name that is taken gets a number.
    std::optional<QString> saved;
    if (temp) {
        if (SaveFile::writeReplacing(target, response.body, &error)) saved = target;
    } else {
        saved = SaveFile::writeNew(target, response.body, &error);
    }
    // Either writer reports its reason through `error`, and that text becomes the exception
    // message.
    if (!saved) throw ReportFileError(error);
    Logger::w(kReportDownloadTag, (temp ? QStringLiteral("artifact 下载到临时目录完成: %1 (%2)")
                                        : QStringLiteral("artifact 下载完成: %1 (%2)"))
                                      .arg(*saved, fmtSize(QFileInfo(*saved).size())));
    const QString written = *saved;
    co_return written;
}

}  // namespace

QString tempReportDir() {
    QString dir = tempDirOverride();
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/quen_reports");
    // Recreated and re-restricted on every call, so a folder deleted or replaced meanwhile is made
    // again.
    ensurePrivateFolder(dir);
    return dir;
}

void setTempReportDirForTests(const QString &dir) {
    tempDirOverride() = dir;
}

QCoro::Task<std::optional<QString>> downloadArtifactToLocal(QString targetFolder, QString serverPath, QString threadId,
                                                            DioClient *client) {
    // This runs outside the try, so a folder that cannot be made throws to the caller instead of
    // becoming none; handleDownload turns that into a "下载失败：" toast.
    ensureFolder(targetFolder);
    try {
        co_return co_await reportDownloadFetchInto(targetFolder, serverPath, threadId, client, false);
    } catch (const std::exception &e) {
        // The file is written whole or not at all, so no partial file is left to delete.
        Logger::e(kReportDownloadTag, QStringLiteral("下载 artifact 失败: ") + serverPath, errorText(e),
                  Logger::currentStack());
    }
    co_return std::nullopt;
}

QString reportCopyFolder(const QString &threadId, const QString &serverPath) {
    // The layout is root/digest(thread)/digest(serverPath)/name, and each level is made private,
    // so copies of different threads or paths never share a folder.
    const QString thread = tempReportDir() + QLatin1Char('/') + reportCopyDigest(threadId);
    ensurePrivateFolder(thread);
    const QString folder = thread + QLatin1Char('/') + reportCopyDigest(serverPath);
    ensurePrivateFolder(folder);
    return folder;
}

QCoro::Task<QString> downloadArtifactToTemp(QString serverPath, QString threadId, DioClient *client) {
    try {
        // The folder is made inside the try, so its failures are also logged before being
        // rethrown.
        co_return co_await reportDownloadFetchInto(reportCopyFolder(threadId, serverPath), serverPath, threadId, client,
                                                   true);
    } catch (const std::exception &e) {
        Logger::e(kReportDownloadTag, QStringLiteral("下载 artifact 到临时目录失败: ") + serverPath, errorText(e),
                  Logger::currentStack());
        throw;
    }
}

QString readUtf8Text(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportFileError(QStringLiteral("无法读取文件: %1 (%2)").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // Any invalid byte sequence anywhere in the file raises NotUtf8Error, which handleDownload
    // recognises so it can leave such a file untouched.
    if (decoder.hasError()) throw NotUtf8Error();
    return text;
}

}  // namespace ReportFiles

// A cancelled dialog, an empty choice and a picker error all come back as none, so callers just
// stop quietly.
QCoro::Task<std::optional<QString>> pickSaveDirectory() {
    try {
        std::optional<QString> folder = co_await FolderPicker::current().pickFolder(QStringLiteral("选择保存位置"));
        if (folder && folder->isEmpty()) folder.reset();
        co_return folder;
    } catch (const std::exception &e) {
        Logger::e(QStringLiteral("AttachedFile"), QStringLiteral("选择目录失败"), errorText(e));
    }
    co_return std::nullopt;
}
