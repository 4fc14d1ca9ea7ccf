/*
 * Builds the report viewer layer. It has a header with the task name, an export progress label and
 * download and close buttons, then a stacked body showing a spinner, a failure message, an empty
 * message or the rendered report with its risk card, then a footer. The constructor builds these,
 * shows the spinner and starts loadReport, which fetches the report and switches the body's phase.
 * Closing and exporting go back through onClose and onExport, and the page feeds export progress
 * in through showExportProgress. placePanel recentres the card within width and height limits on
 * each resize.
 */
#include "features/tasks/task_report_viewer.h"

#include "data/api/task_api.h"
#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/task_overlay_palette.h"
#include "design/tokens/task_palette.h"
#include "design/widgets/framed_rect.h"
#include "design/widgets/markdown_view.h"
#include "design/widgets/rounded_box.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"
#include "features/tasks/task_list_states.h"
#include "features/tasks/task_mini_button.h"
#include "features/tasks/task_overlay_scroll.h"
#include "features/tasks/task_report_export.h"
#include "features/tasks/task_report_style.h"
#include "features/tasks/task_row_style.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kTaskReportViewerTag = QStringLiteral("ReportViewer");

// The document icon on its blue tile.
class ReportTile : public QWidget {
public:
    // The size is read once at construction, while paintEvent reads the palette on every paint, so
    // a brightness change recolours the tile without resizing it.
    explicit ReportTile(QWidget *parent) : QWidget(parent) {
        const int size = TaskPalette::reportTile(AppTheme::brightnessOf(this)).size;
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const TaskPalette::ReportTileStyle s = TaskPalette::reportTile(AppTheme::brightnessOf(this));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(s.fill);
        p.drawRoundedRect(QRectF(rect()), s.radius, s.radius);
        p.setPen(s.glyph);
        p.setFont(AppFonts::icons(s.iconSize));
        p.drawText(rect(), Qt::AlignCenter, AppIcons::named(TaskGlyphs::kReport));
    }
};

}  // namespace

// Each call of the returned function makes its own TaskApi and awaits getReport for the given id.
TaskReportFetch defaultTaskReportFetch() {
    return [](QString taskId) -> QCoro::Task<ReportData> {
        TaskApi api;
        co_return co_await api.getReport(std::move(taskId));
    };
}

// ---- risk card ----

TaskReportRiskCard::TaskReportRiskCard(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TaskReportRiskCard"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    // Each lambda passes the widget it draws, so the icon, title and text follow the brightness
    // where they are shown.
    const auto colors = [](const QWidget *w) { return TaskOverlayPalette::riskCard(AppTheme::brightnessOf(w)); };
    // The icon size is read once, against this card's brightness at construction.
    const int iconSize = colors(this).iconSize;
    auto *icon = new IconView(
        AppIcons::named(TaskGlyphs::kWarning), iconSize, [colors](const QWidget *w) { return colors(w).icon; }, this);
    icon->setFixedSize(iconSize, iconSize);
    head->addWidget(icon);
    head->addWidget(new StyledText(
                        kTitle, AppFonts::ui(AppFonts::Size::caption, AppFonts::kSemiBold),
                        [colors](const QWidget *w) { return colors(w).title; }, this),
                    1);
    col->addLayout(head);
    auto *text = new StyledText(
        kText, AppFonts::ui(AppFonts::Size::caption), [colors](const QWidget *w) { return colors(w).text; }, this);
    text->setWrap(true);
    text->setLineHeight(1.5);
    col->addWidget(text);
}

void TaskReportRiskCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TaskOverlayPalette::RiskCard c = TaskOverlayPalette::riskCard(AppTheme::brightnessOf(this));
    paintFramedRect(p, QRectF(rect()), c.fill, c.border, c.borderWidth, c.radius);
}

// ---- viewer ----

TaskReportViewer::TaskReportViewer(QWidget *page, TaskItem task, std::function<void()> onClose,
                                   std::function<void(const TaskItem &)> onExport, TaskReportFetch fetch)
    : TaskPageLayer(page, kMaxWidth, {}),
      task_(std::move(task)),
      onClose_(std::move(onClose)),
      onExport_(std::move(onExport)),
      fetch_(fetch ? std::move(fetch) : defaultTaskReportFetch()) {
    setObjectName(QStringLiteral("TaskReportViewer"));
    // A dim tap, and Escape through TaskPageLayer::cancel, calls onClose just as the close button
    // does; the base gets no dismiss action, so it is set here once this exists.
    onDismiss_ = [this] {
        if (onClose_) onClose_();
    };

    auto *col = new QVBoxLayout(card_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildHeader());
    col->addWidget(buildBody(), 1);
    addFooter(col);

    // The body starts on the spinner, placePanel sizes the card before any resize event, and the
    // load is detached so construction does not wait for it.
    showPhase(Phase::loading);
    placePanel();
    detach(loadReport());
}

// The spinner, the failure and empty messages, and the report, one shown at a time.
QWidget *TaskReportViewer::buildBody() {
    body_ = new QStackedWidget(card_);
    spinner_ = new TaskLoadingView(body_, false);
    body_->addWidget(spinner_);
    // buildMessage returns its text widget through the out pointer; the failure text is kept in
    // error_ for loadReport, while the empty message's text is set once here.
    failed_ = buildMessage(TaskGlyphs::kWarning, taskFailedRed(), &error_);
    body_->addWidget(failed_);
    StyledText *emptyText = nullptr;
    empty_ = buildMessage(TaskGlyphs::kReport, tokenOf(&AppColors::textTertiary), &emptyText);
    emptyText->setText(QStringLiteral("暂无报告内容"));
    body_->addWidget(empty_);
    body_->addWidget(buildReportPane());
    return body_;
}

// The report's card, then the risk card, scrolled.
QWidget *TaskReportViewer::buildReportPane() {
    scroll_ = taskOverlayScroll(body_);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(24, 4, 24, 16);
    inner->setSpacing(16);
    auto *card = new RoundedBox(
        tokenOf(AppColors::surfaceElevated),
        [](const QWidget *w) { return TaskOverlayPalette::detailCardBorder(AppTheme::brightnessOf(w)); }, 12, content);
    auto *cardCol = new QVBoxLayout(card);
    cardCol->setContentsMargins(24, 20, 24, 20);
    // The style ignores the second argument; only brightness changes the report's look.
    markdown_ = new MarkdownView([](Brightness b, double) { return task_report::markdownStyle(b); }, card);
    markdown_->setObjectName(QStringLiteral("TaskReportMarkdown"));
    cardCol->addWidget(markdown_);
    inner->addWidget(card);
    risk_ = new TaskReportRiskCard(content);
    inner->addWidget(risk_);
    inner->addStretch(1);
    scroll_->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on
    return scroll_;
}

void TaskReportViewer::addFooter(QVBoxLayout *col) {
    auto *footer = new StyledText(kFooter, AppFonts::ui(AppFonts::Size::caption, AppFonts::kMedium),
                                  tokenOf(&AppColors::textTertiary), card_);
    footer->setObjectName(QStringLiteral("TaskReportFooter"));
    footer->setAlignment(Qt::AlignCenter);
    footer->setWrap(true);
    auto *footBox = new QVBoxLayout;
    footBox->setContentsMargins(24, 10, 24, 14);
    footBox->addWidget(footer);
    col->addLayout(footBox);
}

QWidget *TaskReportViewer::buildHeader() {
    auto *header = new QWidget(card_);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 18, 18, 14);
    row->setSpacing(12);
    row->addWidget(new ReportTile(header), 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *name = new StyledText(task_.taskName, AppFonts::ui(AppFonts::Size::subtitle, AppFonts::kSemiBold),
                                tokenOf(&AppColors::textPrimary), header);
    name->setObjectName(QStringLiteral("TaskReportTitle"));
    name->setElide(Qt::ElideRight);
    // A zero minimum width lets a long task name shrink and elide instead of widening the header.
    name->setMinimumWidth(0);
    titles->addWidget(name);
    titles->addWidget(new StyledText(QStringLiteral("由澜策®智能体自动生成"), AppFonts::ui(AppFonts::Size::caption),
                                     tokenOf(&AppColors::textTertiary), header));
    row->addLayout(titles, 1);
    progress_ =
        new StyledText(QString(), AppFonts::ui(AppFonts::Size::caption), tokenOf(&AppColors::textTertiary), header);
    progress_->setObjectName(QStringLiteral("TaskReportExportProgress"));
    // Stays hidden until the page passes a percent through showExportProgress.
    progress_->hide();
    row->addWidget(progress_, 0, Qt::AlignVCenter);
    download_ = new StyledButton(TaskPalette::downloadButton(AppIcons::named(TaskGlyphs::kExport)),
                                 QStringLiteral("下载"), header);
    download_->setObjectName(QStringLiteral("TaskReportDownload"));
    // The viewer stays open on download; the page's export action gets the whole task item.
    connect(download_, &QAbstractButton::clicked, this, [this] {
        if (onExport_) onExport_(task_);
    });
    row->addWidget(download_, 0, Qt::AlignVCenter);
    auto *cross = new TaskMiniButton(TaskGlyphs::kClose, QStringLiteral("关闭"), {}, header);
    close_ = cross;
    connect(cross, &TaskMiniButton::tapped, this, [this] {
        if (onClose_) onClose_();
    });
    row->addWidget(close_, 0, Qt::AlignVCenter);
    return header;
}

// A number sets the text and shows it, for example "正在生成 PDF · 40%" for 40; std::nullopt hides the
// label and keeps its last text.
void TaskReportViewer::showExportProgress(std::optional<int> percent) {
    if (percent) progress_->setText(report_export::progressText(*percent));
    progress_->setVisible(percent.has_value());
}

QWidget *TaskReportViewer::buildMessage(char16_t g, ColorToken color, StyledText **text) {
    auto *box = new QWidget(body_);
    constexpr TaskPalette::ReportMessageStyle s = TaskPalette::reportMessage();
    auto *col = new QVBoxLayout(box);
    col->setSpacing(s.gap);
    col->addStretch(1);
    auto *icon = new IconView(AppIcons::named(g), s.iconSize, color, box);
    icon->setFixedSize(s.iconSize, s.iconSize);
    col->addWidget(icon, 0, Qt::AlignHCenter);
    *text = new StyledText(QString(), AppFonts::ui(s.textSize), color, box);
    (*text)->setAlignment(Qt::AlignCenter);
    col->addWidget(*text, 0, Qt::AlignHCenter);
    col->addStretch(1);
    return box;
}

QCoro::Task<> TaskReportViewer::loadReport() {
    // The fetch runs on in this frame even if the view (and so fetch_) goes meanwhile.
    const auto fetch = fetch_;
    // Each load takes a new generation; the guard is given the viewer and a test that this load is
    // still the latest, and is checked before any widget is touched after the await.
    const quint64 generation = ++loadGeneration_;
    CoroGuard guard(this, [this, generation] { return loadGeneration_ == generation; });
    // A result without a value is a failed fetch; its failure is logged before the guard is
    // checked.
    const Attempt<ReportData> report = co_await attempt(fetch(task_.taskId));
    if (!report.value) {
        Logger::e(kTaskReportViewerTag, QStringLiteral("加载报告失败"), report.failure);
        guard.check();
        error_->setText(QStringLiteral("报告加载失败"));
        showPhase(Phase::failed);
        co_return;
    }
    guard.check();
    content_ = report.value->content;
    // An empty report shows the "暂无报告内容" message instead of an empty Markdown view, while content_
    // still holds the empty text.
    if (content_.isEmpty()) {
        showPhase(Phase::empty);
        co_return;
    }
    markdown_->setMarkdown(content_);
    showPhase(Phase::content);
}

void TaskReportViewer::showPhase(Phase phase) {
    phase_ = phase;
    switch (phase) {
        case Phase::loading:
            body_->setCurrentWidget(spinner_);
            break;
        case Phase::content:
            body_->setCurrentWidget(scroll_);
            break;
        case Phase::empty:
            body_->setCurrentWidget(empty_);
            break;
        case Phase::failed:
            body_->setCurrentWidget(failed_);
            break;
    }
}

// Empty unless the failure message is showing, so the text left in error_ is not reported after a
// later phase.
QString TaskReportViewer::errorText() const {
    return phase_ == Phase::failed ? error_->text() : QString();
}

void TaskReportViewer::resizeEvent(QResizeEvent *) {
    placePanel();
}

void TaskReportViewer::placePanel() {
    const QWidget *win = window();
    // When the layer has no separate window, its own size stands in for the window's.
    const QSize winSize = win && win != this ? win->size() : size();
    // Width is the smallest of kMaxWidth, a fraction of the window's width and the layer's width;
    // height is a fraction of the window's height, capped by the layer's height.
    const int w = std::min({kMaxWidth, int(winSize.width() * kWidthFraction), width()});
    const int h = std::min(int(winSize.height() * kHeightFraction), height());
    // Centred in the layer: a 1000×800 layer with w 800 and h 600 places the card at (100, 100).
    card_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}
