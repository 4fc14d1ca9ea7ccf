#pragma once

// Exporting a task's report: the user picks PDF or MD and a folder; the report file is downloaded
// and saved there as "<name>_<yyyyMMdd>.md" with the risk notice appended, or converted to
// "<name>_<yyyyMMdd>.pdf"; a name already taken there gets a number ("<name>_<yyyyMMdd> (1).pdf"),
// nothing is replaced. The user hears of the outcome through toasts; nothing is thrown.

#include "data/models/task_models.h"
#include "data/network/dio_client.h"
#include "design/widgets/toast.h"
#include "features/tasks/task_export_dialog.h"
#include "utils/pdf/md_to_pdf_converter.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace report_export {

// The day as yyyyMMdd ("20250501").
QString dateText(QDate day);
// The name with each of \ / : * ? " < > | replaced by "_".
QString safeName(const QString &name);

struct Targets {
    QString markdown;  // <folder>/<safe name>_<date>.md
    QString pdf;       // <folder>/<safe name>_<date>.pdf
};
Targets targets(const QString &folder, const QString &taskName, QDate day);

// "正在生成 PDF · N%": a running PDF export, where its export was started.
QString progressText(int percent);

// The name pattern of the download's temporary file, inside the export's private folder:
// "quen_task_<safe id>_<epoch ms>_XXXXXX.md" (QTemporaryFile fills in the X's).
QString tempFileTemplate(const QString &taskId, qint64 epochMs);

}  // namespace report_export

// Converts Markdown into a PDF under a title and writes it to a path, or to its first free numbered
// name when that is taken; gives what came of it (MdToPdfConverter::save): the path written, or
// why none was (no Chinese font, a stop through `progress`, another failure's cause). Never throws.
using ReportPdfConverter = std::function<QCoro::Task<MdToPdfConverter::Saved>(
    QString markdown, QString path, QString title, std::shared_ptr<MdToPdfConverter::Progress> progress)>;

// What an export talks to; empty entries take the defaults.
struct ReportExportDeps {
    std::function<QCoro::Task<std::optional<ReportFormat>>(QPointer<QWidget> page)> chooseFormat;
    // The folder picker titled "选择保存位置"; none when the user cancels.
    std::function<QCoro::Task<std::optional<QString>>(QPointer<QWidget> page)> pickFolder;
    std::function<QCoro::Task<HttpResponse>(QString taskId)> download;
    ReportPdfConverter convertToPdf;
    std::function<QString(const QString &markdown)> appendRiskNotice;
    std::function<QDate()> today;
    std::function<qint64()> nowMs;
    std::function<void(const QString &message, ToastType type)> toast;

    static ReportExportDeps defaults();
    ReportExportDeps withDefaults() const;
};

// What else follows an export: `progress` hears the percent of a PDF being made, then none when it
// ends; the export stops when `stopWith` (set when given) goes, and says nothing then.
struct ReportExportWatch {
    QPointer<QObject> stopWith;
    std::function<void(std::optional<int> percent)> progress;
};

// The export of one task's report; its dialogs open over `page`, and its toasts are raised only
// while `page` still exists (but for "导出失败" after an unusable download answer). A PDF export
// stops when `page` or the watch's `stopWith` goes, and writes nothing then.
QCoro::Task<> exportTaskReport(QPointer<QWidget> page, TaskItem task, ReportExportDeps deps = {},
                               ReportExportWatch watch = {});
