/*
 * Runs the save, PDF-convert and open flows for one report card's group of files, and keeps the
 * state the card draws: the busy flag, the copies saved or fetched keyed by server path, and the
 * progress of a running PDF export. downloadByFormat and handleOpen return at once while busy. The
 * fetching flows set busy before their first await and clear it at the end. These coroutines may
 * outlive the object: after an await they touch its state only while the CoroGuard stands, but
 * files are still written and toasts still shown. changed() fires on each state change and every
 * 200 ms during an export, so the card repaints.
 */
#include "features/chat/reports/file_card_state.h"

#include "data/network/api_error.h"
#include "design/widgets/toast.h"
#include "features/chat/reports/report_download.h"
#include "features/chat/reports/report_file_rules.h"
#include "platform/system_opener.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"
#include "utils/pdf/md_to_pdf_converter.h"
#include "utils/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

const QString kFileCardStateTag = QStringLiteral("FileCard");
constexpr int kExportTickMs = 200;  // how often a running export's progress is shown anew

void fileCardStateToast(const QString &message, ToastType type) {
    ToastNotifier::instance().show(message, type);
}

QString fileCardStateErrorText(const std::exception &e) {
    return userFacingError(e);
}

// Opens a file with the system's program; `card` tells whether its toasts may still show.
QCoro::Task<> openFile(QString path, QPointer<QObject> card) {
    if (!ReportFiles::opensWithSystem(QFileInfo(path).fileName())) {
        if (card) fileCardStateToast(QStringLiteral("该类型的文件不能直接打开，请点击“下载”保存"), ToastType::info);
        co_return;
    }
    const QString native = QDir::toNativeSeparators(path);
#ifdef Q_OS_WIN
    Logger::i(kFileCardStateTag, QStringLiteral("打开文件 (Windows): ") + native);
#else
    Logger::i(kFileCardStateTag, QStringLiteral("打开文件: ") + native);
#endif
    try {
        const SystemOpener::Result r = co_await SystemOpener::current().openFile(native);
        if (r.code != 0) {
            Logger::e(kFileCardStateTag, QStringLiteral("打开文件失败 exitCode=%1 stderr=%2").arg(r.code).arg(r.error));
            if (card) fileCardStateToast(QStringLiteral("打开文件失败"), ToastType::error);
        }
    } catch (const std::exception &e) {
        Logger::e(kFileCardStateTag, QStringLiteral("打开文件异常"), errorText(e));
        if (card) fileCardStateToast(QStringLiteral("打开失败：") + fileCardStateErrorText(e), ToastType::error);
    }
}

}  // namespace

// The timer is a child of this object, so it goes away with it. It is only started while an export
// runs, and each tick just re-emits changed so the percent is drawn again.
FileCardState::FileCardState(QList<AttachedFile> files, DioClient *client, QObject *parent)
    : QObject(parent), files_(std::move(files)), client_(client), exportTicks_(new QTimer(this)) {
    exportTicks_->setInterval(kExportTickMs);
    connect(exportTicks_, &QTimer::timeout, this, &FileCardState::changed);
}

FileCardState::~FileCardState() = default;

// The converter's shared progress is read live; the header gives its range as 0..99.
std::optional<int> FileCardState::exportPercent() const {
    if (!export_) return std::nullopt;
    return export_->percent();
}

QString FileCardState::reportName() const {
    return ReportFiles::reportName(files_);
}
QStringList FileCardState::formats() const {
    return ReportFiles::availableFormats(files_);
}
AttachedFile FileCardState::source() const {
    return ReportFiles::sourceFile(files_);
}
bool FileCardState::canOpen() const {
    return ReportFiles::opensWithSystem(source().fileName);
}

// Emits only on a real flip, so repeated clears cost no repaint.
void FileCardState::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    Q_EMIT changed();
}

// A copy under the same key replaces the earlier one.
void FileCardState::record(const QString &key, const AttachedFile &copy) {
    copies_.insert(key, copy);
    Q_EMIT changed();
}

QCoro::Task<> FileCardState::downloadByFormat(QString format) {
    // A second menu choice made while a flow runs, including while the folder dialog is open, is
    // dropped silently.
    if (busy_) co_return;
    if (format == QLatin1String("pdf"))
        co_await downloadAndConvertToPdf(source());
    else
        co_await handleDownload(source());
}

// The work goes on when the card goes away meanwhile: the file is saved and the user told; only
// the card's own state is left alone then.
QCoro::Task<> FileCardState::handleDownload(AttachedFile file) {
    // A file without a server path or thread id does nothing: no toast, and busy is never set.
    if (!file.serverPath || !file.threadId) co_return;
    CoroGuard guard(this);
    // The client and server path are copied out before the first await, because after it this
    // object may be gone and its members must not be read.
    DioClient *client = client_;
    const QString serverPath = *file.serverPath;
    setBusy(true);
    try {
        const std::optional<QString> folder = co_await pickSaveDirectory();
        // A cancelled dialog, or a picker failure, ends the flow quietly with busy cleared.
        if (!folder) {
            if (guard.stands()) setBusy(false);
            co_return;
        }
        const std::optional<QString> saved =
            co_await ReportFiles::downloadArtifactToLocal(*folder, serverPath, *file.threadId, client);
        // downloadArtifactToLocal has already logged the cause and returns none on any failure, so
        // only a generic toast is left to show here.
        if (!saved) {
            fileCardStateToast(QStringLiteral("下载失败，请重试"), ToastType::error);
        } else {
            bool notText = false;
            // The match ignores case, so "Report.MD" also gets the notice.
            if (saved->toLower().endsWith(QLatin1String(".md"))) {
                try {
                    const QString text = ReportFiles::readUtf8Text(*saved);
                    const QString noted = MdToPdfConverter::appendRiskDisclaimerToMarkdown(text);
                    QString error;
                    // When appending changed nothing, the file is not rewritten.
                    if (noted != text && !SaveFile::writeReplacing(*saved, noted.toUtf8(), &error))
                        throw ReportFiles::ReportFileError(error);
                } catch (const std::exception &e) {
                    // A file that is not UTF-8 is left exactly as it came; the user is told.
                    notText = dynamic_cast<const ReportFiles::NotUtf8Error *>(&e) != nullptr;
                    // Other failures, such as a failed read or rewrite, are only logged, and the
                    // success toast below still shows.
                    Logger::w(kFileCardStateTag,
                              QStringLiteral("MD文件追加风险提示失败，path=%1 err=%2").arg(*saved, errorText(e)));
                }
            }
            // Recorded under the server path, so a later handleOpen opens this saved copy instead
            // of fetching again.
            if (guard.stands()) record(serverPath, file.copyWithDownloaded(*saved, QFileInfo(*saved).size()));
            if (notText)
                fileCardStateToast(
                    QStringLiteral("报告已保存至: %1，但文件不是有效的 UTF-8 文本，未追加风险提示").arg(*saved),
                    ToastType::error);
            else
                fileCardStateToast(QStringLiteral("报告已保存至: ") + *saved, ToastType::success);
        }
    } catch (const std::exception &e) {
        Logger::e(kFileCardStateTag, QStringLiteral("文件下载异常"), errorText(e));
        fileCardStateToast(QStringLiteral("下载失败：") + fileCardStateErrorText(e), ToastType::error);
    }
    // Reached on success and on every caught failure; only the cancelled-dialog path clears busy
    // earlier.
    if (guard.stands()) setBusy(false);
}

QCoro::Task<> FileCardState::downloadAndConvertToPdf(AttachedFile file) {
    if (!file.serverPath || !file.threadId) co_return;
    CoroGuard guard(this);
    DioClient *client = client_;
    // Copied before any await for the same reason as the client, as is the title, which reads
    // files_.
    const QString serverPath = *file.serverPath, threadId = *file.threadId;
    const QString title = reportName();
    setBusy(true);
    try {
        const std::optional<QString> folder = co_await pickSaveDirectory();
        if (!folder) {
            if (guard.stands()) setBusy(false);
            co_return;
        }
        // Throws on failure, which ends up in the catch below as a "PDF 下载失败：" toast.
        const QString fetched = co_await ReportFiles::downloadArtifactToTemp(serverPath, threadId, client);
        QString text;
        // A non-UTF-8 or unreadable file still removes the fetched copy before the error
        // propagates.
        try {
            text = ReportFiles::readUtf8Text(fetched);
        } catch (...) {
            QFile::remove(fetched);
            throw;
        }
        // The fetched copy goes before the conversion, which may outlast the window.
        QFile::remove(fetched);
        // The PDF is named from the report name, not the server file name, so a Markdown file and
        // its PDF can differ in stem.
        const QString target = *folder + QLatin1Char('/') + ReportFiles::pdfFileName(title) + QStringLiteral(".pdf");
        // The progress object is shared: the converter writes it, and exportPercent reads it
        // through export_ while the ticks repaint the card.
        auto progress = std::make_shared<MdToPdfConverter::Progress>();
        if (guard.stands()) {
            export_ = progress;
            exportTicks_->start();
            Q_EMIT changed();
        }
        // The export goes on when the card goes (the user left the conversation): the file is
        // saved and the user told.
        const MdToPdfConverter::Saved pdf = co_await MdToPdfConverter::save(text, target, title, progress);
        // Cleared before the outcome toast, so the card stops showing a percent whatever the
        // result.
        if (guard.stands()) {
            export_.reset();
            exportTicks_->stop();
        }
        // Checked in this order: a stopped export, no usable fonts, then any other failure, which
        // carries its own failure text.
        if (pdf.stopped) {
            fileCardStateToast(QStringLiteral("PDF 导出已停止"), ToastType::info);
        } else if (pdf.noFonts) {
            fileCardStateToast(QStringLiteral("PDF 转换失败，请尝试下载 MD 格式"), ToastType::error);
        } else if (!pdf.path) {
            fileCardStateToast(QStringLiteral("PDF 下载失败：") + pdf.failure, ToastType::error);
        } else {
            // The PDF copy gets a key of its own derived from the server path, so it does not
            // replace the source's copy in copies_.
            const QString key = ReportFiles::pdfCopyKey(serverPath);
            if (guard.stands())
                record(key, AttachedFile::fromServerPath(key, threadId)
                                .copyWithDownloaded(*pdf.path, QFileInfo(*pdf.path).size()));
            fileCardStateToast(QStringLiteral("PDF 已保存至: ") + *pdf.path + pdf.missingNote(), ToastType::success);
        }
    } catch (const std::exception &e) {
        Logger::e(kFileCardStateTag, QStringLiteral("PDF下载/转换异常"), errorText(e));
        fileCardStateToast(QStringLiteral("PDF 下载失败：") + fileCardStateErrorText(e), ToastType::error);
    }
    if (guard.stands()) setBusy(false);
}

QCoro::Task<> FileCardState::handleOpen() {
    if (busy_) co_return;
    const AttachedFile file = source();
    if (!canOpen()) {
        fileCardStateToast(QStringLiteral("该类型的文件不能直接打开，请点击“下载”保存"), ToastType::info);
        co_return;
    }
    // A copy already on disk is opened directly: no fetch, no busy flag, and no guard.
    if (file.serverPath && copies_.contains(*file.serverPath) && copies_.value(*file.serverPath).downloaded()) {
        // Opening runs detached; the QPointer lets its toasts be skipped if this card goes first.
        detach(openFile(copies_.value(*file.serverPath).localPath, QPointer<QObject>(this)));
        co_return;
    }
    CoroGuard guard(this);
    DioClient *client = client_;
    setBusy(true);
    try {
        // Thrown inside the try so the user sees "打开失败：" with this reason rather than nothing.
        if (!file.serverPath || !file.threadId) throw ReportFiles::ReportFileError(QStringLiteral("报告缺少下载地址"));
        const QString fetched = co_await ReportFiles::downloadArtifactToTemp(*file.serverPath, *file.threadId, client);
        // The fetched cache copy is recorded, so the next tap takes the direct path above.
        if (guard.stands()) record(*file.serverPath, file.copyWithDownloaded(fetched, QFileInfo(fetched).size()));
        // Busy is cleared as soon as the fetch ends, without waiting for the system program to
        // start.
        detach(openFile(fetched, QPointer<QObject>(guard.object())));
    } catch (const std::exception &e) {
        Logger::e(kFileCardStateTag, QStringLiteral("打开文件异常"), errorText(e));
        fileCardStateToast(QStringLiteral("打开失败：") + fileCardStateErrorText(e), ToastType::error);
    }
    if (guard.stands()) setBusy(false);
}
