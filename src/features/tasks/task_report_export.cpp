/*
 * Exports a task's report to a folder the user picks, either as Markdown with the risk notice
 * appended or as a PDF. The report_export helpers build the file names. ReportExportDeps gathers
 * the dialogs, download, converter, clock and toasts, each replaceable and filled from defaults.
 * exportTaskReport runs format, folder, download and a private temporary copy, then either writes
 * the MD directly or runs a stoppable PDF conversion that reports progress. Failures inside are
 * thrown as std::runtime_error and caught at the end, where they become a log line and an error
 * toast.
 */
#include "features/tasks/task_report_export.h"

#include "data/api/task_api.h"
#include "data/network/api_error.h"
#include "features/chat/reports/report_download.h"
#include "utils/logger.h"
#include "utils/pdf/md_to_pdf_converter.h"
#include "utils/save_file.h"

#include <QDateTime>
#include <QDir>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <chrono>
#include <stdexcept>

namespace report_export {

namespace {

// The characters safeName replaces with an underscore; for example "Q1: a/b" becomes "Q1_ a_b".
const QString kUnsafe = QStringLiteral("\\/:*?\"<>|");

}  // namespace

QString dateText(QDate day) {
    return day.toString(QStringLiteral("yyyyMMdd"));
}

QString safeName(const QString &name) {
    QString out = name;
    for (QChar &c : out) {
        if (kUnsafe.contains(c)) c = QLatin1Char('_');
    }
    return out;
}

// Both targets share one stem: folder "/out" and task "a/b" on a day whose dateText is D give
// "/out/a_b_D.md" and "/out/a_b_D.pdf".
Targets targets(const QString &folder, const QString &taskName, QDate day) {
    const QString stem = folder + QLatin1Char('/') + safeName(taskName) + QLatin1Char('_') + dateText(day);
    return {stem + QStringLiteral(".md"), stem + QStringLiteral(".pdf")};
}

QString progressText(int percent) {
    return QStringLiteral("正在生成 PDF · %1%").arg(percent);
}

// The task id is passed through safeName too, since it becomes part of a file name; epochMs and
// QTemporaryFile's random suffix keep names apart.
QString tempFileTemplate(const QString &taskId, qint64 epochMs) {
    return QStringLiteral("quen_task_%1_%2_XXXXXX.md").arg(safeName(taskId)).arg(epochMs);
}

}  // namespace report_export

namespace {

const QString kTaskReportExportTag = QStringLiteral("TasksPage");
// How often a running PDF export's percent is passed on.
constexpr std::chrono::milliseconds kProgressTick{100};

// UTF-8 text, or none when the bytes are not valid UTF-8.
std::optional<QString> decodeUtf8(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// Failures in the export are thrown from here so that the single catch in exportTaskReport logs
// and toasts them.
[[noreturn]] void fail(const QString &message) {
    throw std::runtime_error(message.toStdString());
}

// Nothing in the user's folder is replaced (nor written through): a name that is taken gets a
// number, as file managers do. Gives the path written.
QString writeWhole(const QString &path, const QByteArray &bytes) {
    QString error;
    const std::optional<QString> saved = SaveFile::writeNew(path, bytes, &error);
    if (!saved) fail(QStringLiteral("无法写入 %1: %2").arg(path, error));
    return *saved;
}

QString taskReportExportErrorText(const std::exception &e) {
    return userFacingError(e);
}

}  // namespace

ReportExportDeps ReportExportDeps::defaults() {
    ReportExportDeps d;
    d.chooseFormat = [](QPointer<QWidget> page) { return TaskExportFormatDialog::ask(page); };
    d.pickFolder = [](QPointer<QWidget>) { return pickSaveDirectory(); };
    d.download = [](QString taskId) -> QCoro::Task<HttpResponse> {
        TaskApi api;
        co_return co_await api.download(std::move(taskId));
    };
    d.convertToPdf = [](QString markdown, QString path, QString title,
                        std::shared_ptr<MdToPdfConverter::Progress> progress) {
        return MdToPdfConverter::save(std::move(markdown), std::move(path), std::move(title), std::move(progress));
    };
    d.appendRiskNotice = &MdToPdfConverter::appendRiskDisclaimerToMarkdown;
    d.today = [] { return QDate::currentDate(); };
    d.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    d.toast = [](const QString &message, ToastType type) { ToastNotifier::instance().show(message, type); };
    return d;
}

// Copies this set and fills each empty entry from defaults(), so a caller can replace any subset
// of the dependencies.
ReportExportDeps ReportExportDeps::withDefaults() const {
    ReportExportDeps d = *this;
    const ReportExportDeps base = defaults();
    if (!d.chooseFormat) d.chooseFormat = base.chooseFormat;
    if (!d.pickFolder) d.pickFolder = base.pickFolder;
    if (!d.download) d.download = base.download;
    if (!d.convertToPdf) d.convertToPdf = base.convertToPdf;
    if (!d.appendRiskNotice) d.appendRiskNotice = base.appendRiskNotice;
    if (!d.today) d.today = base.today;
    if (!d.nowMs) d.nowMs = base.nowMs;
    if (!d.toast) d.toast = base.toast;
    return d;
}

QCoro::Task<> exportTaskReport(QPointer<QWidget> page, TaskItem task, ReportExportDeps given, ReportExportWatch watch) {
    const ReportExportDeps deps = given.withDefaults();
    // Once given, a watcher that went ends the export.
    const bool watched = !watch.stopWith.isNull();
    // Checked only before and after the PDF conversion, so an export that has taken the MD branch
    // goes on to write its file.
    const auto stopped = [&] { return !page || (watched && !watch.stopWith); };
    Logger::i(kTaskReportExportTag, QStringLiteral("导出报告 ") + task.taskId);
    try {
        const std::optional<ReportFormat> format = co_await deps.chooseFormat(page);
        if (!format) co_return;
        const std::optional<QString> folder = co_await deps.pickFolder(page);
        if (!folder || folder->isEmpty()) co_return;

        const HttpResponse answer = co_await deps.download(task.taskId);
        // Any status but 200 gets a generic failure toast, raised whether or not the page still
        // exists.
        if (answer.status != 200) {
            deps.toast(QStringLiteral("导出失败"), ToastType::error);
            co_return;
        }

        const report_export::Targets target = report_export::targets(*folder, task.taskName, deps.today());
        if (!QDir().mkpath(*folder)) fail(QStringLiteral("无法创建目录 %1").arg(*folder));

        // The download waits in a folder of its own (owner-only, unique name) until it is saved or
        // read; the folder goes before a conversion, which may outlast the window.
        std::optional<QString> text;
        {
            // The private directory and temporary file live only in this block, so both are gone
            // before the conversion is awaited.
            QTemporaryDir privateDir(QDir::tempPath() + QStringLiteral("/quen_reports_XXXXXX"));
            if (!privateDir.isValid()) fail(QStringLiteral("无法创建临时目录: %1").arg(privateDir.errorString()));
            QTemporaryFile temp(privateDir.filePath(report_export::tempFileTemplate(task.taskId, deps.nowMs())));
            // A short write counts as failure: the bytes written must equal the body's size before
            // the file is flushed and read back.
            if (!temp.open() || temp.write(answer.body) != answer.body.size() || !temp.flush())
                fail(QStringLiteral("无法写入临时文件: %1").arg(temp.errorString()));
            temp.seek(0);
            const QByteArray bytes = temp.readAll();

            if (*format == ReportFormat::md) {
                QByteArray saved = bytes;
                if (const std::optional<QString> decoded = decodeUtf8(bytes)) {
                    const QString withNotice = deps.appendRiskNotice(*decoded);
                    // The text is re-encoded only if appendRiskNotice changed it; otherwise the
                    // downloaded bytes are saved unchanged.
                    if (withNotice != *decoded) saved = withNotice.toUtf8();
                } else {
                    // Bytes that are not UTF-8 are still saved as Markdown, only without the
                    // notice, and a warning is logged.
                    Logger::w(kTaskReportExportTag, QStringLiteral("MD导出文件追加风险提示失败 path=") +
                                                        target.markdown +
                                                        QStringLiteral(" err=报告文件不是有效的 UTF-8 文本"));
                }
                const QString written = writeWhole(target.markdown, saved);
                temp.remove();
                if (page) deps.toast(QStringLiteral("报告已保存: ") + written, ToastType::success);
                co_return;
            }
            text = decodeUtf8(bytes);
            temp.remove();
        }
        if (!text) fail(QStringLiteral("报告文件不是有效的 UTF-8 文本"));
        if (stopped()) co_return;
        auto progress = std::make_shared<MdToPdfConverter::Progress>();
        QList<QMetaObject::Connection> stops;
        // Destroying the page or the stop object sets progress->cancelled, which is how a running
        // conversion learns to stop; the connections are dropped once it returns.
        for (QObject *owner : {static_cast<QObject *>(page.data()), watch.stopWith.data()})
            if (owner)
                stops << QObject::connect(owner, &QObject::destroyed, [progress] { progress->cancelled = true; });
        QTimer ticks;
        if (watch.progress) {
            // The first percent is sent at once, then every kProgressTick (100 ms) while
            // converting; without a progress callback no timer starts.
            ticks.setInterval(kProgressTick);
            QObject::connect(&ticks, &QTimer::timeout, [&watch, progress] { watch.progress(progress->percent()); });
            ticks.start();
            watch.progress(progress->percent());
        }
        const MdToPdfConverter::Saved pdf = co_await deps.convertToPdf(*text, target.pdf, task.taskName, progress);
        ticks.stop();
        for (const QMetaObject::Connection &c : std::as_const(stops)) QObject::disconnect(c);
        // The callback hears std::nullopt when the conversion returns, whether or not the export
        // then stops quietly.
        if (watch.progress) watch.progress(std::nullopt);
        // A stop, whether by the page, the watcher or the converter, leaves no toast.
        if (stopped() || pdf.stopped) co_return;
        // A written path wins; otherwise a font failure gets its own hint to try MD, and any other
        // failure shows the converter's reason.
        if (pdf.path)
            deps.toast(QStringLiteral("PDF 已保存: ") + *pdf.path + pdf.missingNote(), ToastType::success);
        else if (pdf.noFonts)
            deps.toast(QStringLiteral("PDF 转换失败：中文字体加载失败或内容为空，请尝试 MD 格式"), ToastType::error);
        else
            deps.toast(QStringLiteral("导出失败: ") + pdf.failure, ToastType::error);
    } catch (const std::exception &e) {
        Logger::e(kTaskReportExportTag, QStringLiteral("导出报告失败"), errorText(e));
        // The error toast is skipped once the page is gone, but the failure is logged either way.
        if (page) deps.toast(QStringLiteral("导出失败: ") + taskReportExportErrorText(e), ToastType::error);
    }
}
