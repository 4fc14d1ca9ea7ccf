#pragma once

// Report files of the agent server on this machine: the folder picker of every report export,
// artifact downloads into a chosen folder or the private report folder, and reading a report as
// UTF-8 text.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

class DioClient;

namespace ReportFiles {

// A failure the user is told about in the text given.
class ReportFileError : public std::runtime_error {
public:
    explicit ReportFileError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// A report that is not valid UTF-8 text.
class NotUtf8Error : public ReportFileError {
public:
    NotUtf8Error() : ReportFileError(QStringLiteral("文件不是有效的 UTF-8 文本")) {}
};

// The folder fetched reports go to: "quen_reports" in the application's cache, readable by this
// user only. Created when missing.
QString tempReportDir();
void setTempReportDirForTests(const QString &dir);  // empty: the real one
// The folder of one report's fetched copy: one per thread, and in it one per server path, so a
// report only ever replaces its own earlier copy. Created (owner-only) when missing.
QString reportCopyFolder(const QString &threadId, const QString &serverPath);

// Saves the artifact as <targetFolder>/<name>, or under its first free numbered name when that is
// taken (nothing there is replaced); the saved path, or none after a logged failure. A folder that
// cannot be created is raised.
QCoro::Task<std::optional<QString>> downloadArtifactToLocal(QString targetFolder, QString serverPath, QString threadId,
                                                            DioClient *client = nullptr);
// The same into the report's folder in the private report folder; a failure is logged and raised.
QCoro::Task<QString> downloadArtifactToTemp(QString serverPath, QString threadId, DioClient *client = nullptr);

// The whole file as UTF-8: ReportFileError when it cannot be read, NotUtf8Error when it is not valid UTF-8.
QString readUtf8Text(const QString &path);

}  // namespace ReportFiles

// The system's folder picker titled "选择保存位置": the chosen folder, or none when the user cancels
// or the picker fails (logged). Never raises.
QCoro::Task<std::optional<QString>> pickSaveDirectory();
