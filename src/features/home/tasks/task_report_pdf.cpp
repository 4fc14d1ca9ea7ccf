#include "features/home/tasks/task_report_pdf.h"

#include "features/home/tasks/task_report_style.h"
#include "utils/logger.h"
#include "utils/markdown/markdown_document.h"

#include <QFontDatabase>
#include <QPageLayout>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace {

const QString kTag = QStringLiteral("MdToPdf");

bool hasChineseFont() {
    return !QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty();
}

}  // namespace

ReportPdfConverter defaultReportPdfConverter() {
    return [](QString markdown, QString path, QString title) -> QCoro::Task<std::optional<QString>> {
        co_return writeReportPdf(markdown, path, title);
    };
}

std::optional<QString> writeReportPdf(const QString &markdown, const QString &path, const QString &title) {
    if (!hasChineseFont() || markdown.trimmed().isEmpty()) {
        Logger::w(kTag, QStringLiteral("PDF转换失败: convert返回null（字体加载失败）"));
        return std::nullopt;
    }
    markdown::DocumentStyle style = task_report::markdownStyle(Brightness::light);
    style.codeBlockBoxInDocument = true;
    QTextDocument doc;
    markdown::build(report_export::withRiskNotice(markdown), doc, style);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        Logger::e(kTag, QStringLiteral("PDF转换/保存异常"), file.errorString());
        return std::nullopt;
    }
    {
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("澜策"));
        writer.setResolution(96);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                                         QPageLayout::Millimeter));
        doc.setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
        doc.print(&writer);
    }
    if (!file.commit()) {
        Logger::e(kTag, QStringLiteral("PDF转换/保存异常"), file.errorString());
        return std::nullopt;
    }
    return path;
}
