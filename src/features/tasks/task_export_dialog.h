#pragma once

// "选择导出格式": PDF ("适合打印和分享") or MD ("适合编辑和查看源文"), over the whole window. A tap
// outside the box or Escape answers nothing.

#include "features/tasks/task_window_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <optional>

class QAbstractButton;

enum class ReportFormat { pdf, md };

class TaskExportFormatDialog : public TaskWindowDialog {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<ReportFormat>> ask(QPointer<QWidget> context);
    explicit TaskExportFormatDialog(QWidget *window);

    QAbstractButton *pdfOption() const { return pdf_; }
    QAbstractButton *mdOption() const { return md_; }
    static constexpr int kWidth = 340;

private:
    QAbstractButton *pdf_;
    QAbstractButton *md_;
};
