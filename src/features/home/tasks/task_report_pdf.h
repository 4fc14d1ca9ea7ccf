#pragma once

// The PDF step of the report export. Until the shared Markdown-to-PDF converter of the report files
// is in, this writes the report with the Markdown document builder and QPdfWriter: the risk notice
// appended once, A4 pages, the title as the document's title. Its signature is the converter's.

#include "features/home/tasks/task_report_export.h"

ReportPdfConverter defaultReportPdfConverter();

// The same, awaited nowhere: none when no Chinese font is there, the content is empty, or the file
// cannot be written (logged).
std::optional<QString> writeReportPdf(const QString &markdown, const QString &path, const QString &title);
