#pragma once

// The report of a finished task over the task page: fetched once when the viewer opens and shown as
// Markdown (no raw HTML, nothing loaded from anywhere, links not followed) with the risk card under
// it; a spinner while loading, "报告加载失败" when the fetch fails, "暂无报告内容" for an empty
// report. "下载" runs the page's export in every state and leaves the viewer open.

#include "data/models/task_models.h"
#include "features/tasks/task_page_layers.h"

#include "design/widgets/color_token.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class MarkdownView;
class QAbstractButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class StyledText;
class TaskLoadingView;

using TaskReportFetch = std::function<QCoro::Task<ReportData>(QString taskId)>;
TaskReportFetch defaultTaskReportFetch();

// "风险提示": the amber card under a report.
class TaskReportRiskCard : public QWidget {
    Q_OBJECT
public:
    explicit TaskReportRiskCard(QWidget *parent = nullptr);
    static inline const QString kTitle = QStringLiteral("风险提示");
    static inline const QString kText =
        QStringLiteral("澜策®为投研辅助工具，生成内容仅供参考，不构成任何投资建议。市场有风险，投资需谨慎。");

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TaskReportViewer : public TaskPageLayer {
    Q_OBJECT
public:
    enum class Phase { loading, content, empty, failed };

    TaskReportViewer(QWidget *page, TaskItem task, std::function<void()> onClose,
                     std::function<void(const TaskItem &)> onExport, TaskReportFetch fetch = {});

    Phase phase() const { return phase_; }
    const TaskItem &task() const { return task_; }
    QString content() const { return content_; }
    QString errorText() const;
    MarkdownView *markdownView() const { return markdown_; }
    TaskReportRiskCard *riskCard() const { return risk_; }
    QAbstractButton *downloadButton() const { return download_; }
    QAbstractButton *closeButton() const { return close_; }
    // "正在生成 PDF · N%" beside "下载" while an export from here makes its PDF; none hides it.
    void showExportProgress(std::optional<int> percent);
    StyledText *exportProgress() const { return progress_; }

    static inline const QString kFooter =
        QStringLiteral("— 澜策®为投研辅助工具，生成内容仅供参考，不构成任何投资建议。市场有风险，投资需谨慎。 —");
    static constexpr int kMaxWidth = 960;
    static constexpr qreal kWidthFraction = 0.9, kHeightFraction = 0.85;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> loadReport();
    void showPhase(Phase phase);
    void placePanel();
    QWidget *buildHeader();
    QWidget *buildBody();
    QWidget *buildReportPane();
    void addFooter(QVBoxLayout *col);
    QWidget *buildMessage(char16_t glyph, ColorToken color, StyledText **text);

    TaskItem task_;
    std::function<void()> onClose_;
    std::function<void(const TaskItem &)> onExport_;
    TaskReportFetch fetch_;
    Phase phase_ = Phase::loading;
    quint64 loadGeneration_ = 0;
    QString content_;

    QStackedWidget *body_ = nullptr;
    TaskLoadingView *spinner_ = nullptr;
    QWidget *failed_ = nullptr;
    StyledText *error_ = nullptr;
    QWidget *empty_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    MarkdownView *markdown_ = nullptr;
    TaskReportRiskCard *risk_ = nullptr;
    QAbstractButton *download_ = nullptr;
    QAbstractButton *close_ = nullptr;
    StyledText *progress_ = nullptr;
};
