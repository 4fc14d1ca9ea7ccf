/*
 * Builds the task detail drawer and keeps it in step with its row. The constructor lays out a
 * fixed header, a QStackedWidget body holding the spinner, the error text and the scroll page, and
 * a footer, then starts loadDetail without waiting for it. The fetch result switches the body to
 * the page through showDetail or to the error through showError. Later, setTask refreshes the
 * shown rows in place or rebuilds them. Each of these, and every resize, ends in placePanel, which
 * sizes the centred card from what the body currently shows.
 */
#include "features/tasks/task_detail_drawer.h"

#include "data/api/task_api.h"
#include "data/network/api_error.h"
#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/task_overlay_palette.h"
#include "design/tokens/task_palette.h"
#include "design/widgets/rounded_box.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"
#include "features/tasks/task_list_states.h"
#include "features/tasks/task_mini_button.h"
#include "features/tasks/task_overlay_scroll.h"
#include "features/tasks/task_row_style.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kTaskDetailDrawerTag = QStringLiteral("TaskDetail");
const QString kLoadFailed = QStringLiteral("加载详情失败");
constexpr int kStatusHeight = 120;  // the spinner's and the error's room

QColor taskDetailDrawerCardFill(const QWidget *w) {
    return TaskOverlayPalette::detailCardFill(AppTheme::brightnessOf(w));
}
QColor taskDetailDrawerCardBorder(const QWidget *w) {
    return TaskOverlayPalette::detailCardBorder(AppTheme::brightnessOf(w));
}

}  // namespace

TaskDetailFetch defaultTaskDetailFetch() {
    // The TaskApi lives in the coroutine frame, so it stays alive until getDetail finishes; each
    // call makes its own.
    return [](QString taskId) -> QCoro::Task<QJsonObject> {
        TaskApi api;
        co_return co_await api.getDetail(std::move(taskId));
    };
}

// ---- one row ----

TaskDetailRowView::TaskDetailRowView(const QString &label, const QString &value, QWidget *parent) : QWidget(parent) {
    // The label keeps a fixed column while the value takes the stretch and wraps. Long values
    // therefore grow downward and the labels stay aligned across rows.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    label_ = new StyledText(label, AppFonts::ui(AppFonts::Size::caption), tokenOf(&AppColors::textTertiary), this);
    label_->setFixedWidth(kLabelWidth);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    value_ = new StyledText(value, AppFonts::ui(AppFonts::Size::caption), tokenOf(&AppColors::textSecondary), this);
    value_->setWrap(true);
    value_->setLineHeight(1.5);
    value_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(label_, 0, Qt::AlignTop);
    row->addWidget(value_, 1, Qt::AlignTop);
}

QString TaskDetailRowView::label() const {
    return label_->text();
}
QString TaskDetailRowView::value() const {
    return value_->text();
}
void TaskDetailRowView::setValue(const QString &value) {
    value_->setText(value);
}

// ---- the drawer ----

TaskDetailDrawer::TaskDetailDrawer(QWidget *page, TaskItem task, TaskDetailFetch fetch)
    : TaskPageLayer(page, kWidth, {}, [](const QWidget *) { return TaskOverlayPalette::drawerDim(); }),
      task_(std::move(task)),
      fetch_(fetch ? std::move(fetch) : defaultTaskDetailFetch()) {
    setObjectName(QStringLiteral("TaskDetailDrawer"));
    // One closing action is shared by the header cross and the footer button; both only emit
    // closeRequested.
    const auto close = [this] { Q_EMIT closeRequested(); };

    auto *col = new QVBoxLayout(card_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    header_ = new QWidget(card_);
    auto *head = new QHBoxLayout(header_);
    head->setContentsMargins(24, 18, 18, 12);
    head->setSpacing(10);
    head->addWidget(
        new StyledText(QStringLiteral("任务详情"), AppFonts::ui(AppFonts::Size::heading, AppFonts::kSemiBold),
                       tokenOf(&AppColors::textPrimary), header_),
        1);
    auto *cross = new TaskMiniButton(TaskGlyphs::kClose, QStringLiteral("关闭"), {}, header_);
    close_ = cross;
    connect(cross, &TaskMiniButton::tapped, this, close);
    head->addWidget(close_);
    col->addWidget(header_);

    body_ = new QStackedWidget(card_);
    spinner_ = new TaskLoadingView(body_, false);
    body_->addWidget(spinner_);
    error_ = new StyledText(
        QString(), AppFonts::ui(AppFonts::Size::body), [](const QWidget *) { return TaskPalette::failed(); }, body_);
    error_->setAlignment(Qt::AlignCenter);
    error_->setWrap(true);
    body_->addWidget(error_);
    scroll_ = taskOverlayScroll(body_);
    body_->addWidget(scroll_);
    col->addWidget(body_, 1);

    footerBar_ = new QWidget(card_);
    auto *foot = new QHBoxLayout(footerBar_);
    foot->setContentsMargins(24, 14, 24, 20);
    foot->addStretch(1);
    footer_ = new StyledButton(TaskPalette::dialogButton(), QStringLiteral("关闭"), footerBar_);
    connect(footer_, &QAbstractButton::clicked, this, close);
    foot->addWidget(footer_);
    foot->addStretch(1);
    col->addWidget(footerBar_);

    // The body starts on the spinner and the card is sized for it before the fetch begins. detach
    // lets the constructor return while loadDetail runs.
    body_->setCurrentWidget(spinner_);
    placePanel();
    detach(loadDetail());
}

QCoro::Task<> TaskDetailDrawer::loadDetail() {
    // The fetch runs on in this frame even if the view (and so fetch_) goes meanwhile.
    const auto fetch = fetch_;
    // Each load takes a new generation, and the guard's predicate holds only while no newer load
    // has started, so a late answer from an older load is not shown. A failure is always logged
    // but displayed only when the guard still stands. On success, guard.check() runs before any
    // widget is touched.
    const quint64 generation = ++loadGeneration_;
    CoroGuard guard(this, [this, generation] { return loadGeneration_ == generation; });
    const Attempt<QJsonObject> detail = co_await attempt(fetch(task_.taskId));
    if (!detail.value) {
        Logger::e(kTaskDetailDrawerTag, kLoadFailed, detail.failure);
        if (guard.stands()) showError(kLoadFailed);
        co_return;
    }
    guard.check();
    showDetail(*detail.value);
}

void TaskDetailDrawer::setTask(TaskItem task) {
    // An unchanged task does nothing. Before the detail arrives, or after a failure, only task_ is
    // stored, and showDetail later merges whatever task_ is by then.
    if (task == task_) return;
    task_ = std::move(task);
    if (phase_ != Phase::shown) return;  // the detail, when it comes, is merged with this row
    const TaskDetailContent next = taskDetailContent(task_, detail_);
    const QList<TaskDetailRowView *> views = rowViews();
    // Rows are updated in place only when their labels match the new content one for one and in
    // order. If the cron rows appear or vanish, the count changes between 6 and 8, and the whole
    // page is rebuilt from the kept detail_, which loses the scroll position.
    bool sameRows = views.size() == next.rows.size();
    for (int i = 0; sameRows && i < views.size(); ++i) sameRows = views.at(i)->label() == next.rows.at(i).label;
    if (!sameRows) {
        showDetail(detail_);
        return;
    }
    // In place, so the card keeps where the user scrolled it.
    content_ = next;
    title_->setText(content_.title);
    badge_->setStatus(content_.status);
    for (int i = 0; i < views.size(); ++i) views.at(i)->setValue(content_.rows.at(i).value);
    placePanel();
}

void TaskDetailDrawer::showDetail(const QJsonObject &detail) {
    // detail_ is kept so that setTask can rebuild later without a second fetch. setWidget deletes
    // the previous page; by then buildContent has already pointed rowsCard_, title_ and badge_ at
    // the new widgets.
    detail_ = detail;
    content_ = taskDetailContent(task_, detail);
    scroll_->setWidget(buildContent());
    scroll_->widget()->setAutoFillBackground(false);  // setWidget turns it on
    phase_ = Phase::shown;
    body_->setCurrentWidget(scroll_);
    placePanel();
}

void TaskDetailDrawer::showError(const QString &text) {
    error_->setText(text);
    phase_ = Phase::failed;
    body_->setCurrentWidget(error_);
    placePanel();
}

QWidget *TaskDetailDrawer::buildContent() {
    // The content is built without a parent, and setWidget in showDetail reparents it into the
    // scroll area. Each row view becomes a child of rowsCard_ through its layout, which is where
    // rowViews finds it.
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(24, 6, 24, 6);
    rowsCard_ = new RoundedBox(taskDetailDrawerCardFill, taskDetailDrawerCardBorder, 12, content);
    auto *rows = new QVBoxLayout(rowsCard_);
    rows->setContentsMargins(16, 14, 16, 16);
    rows->setSpacing(10);

    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    title_ = new StyledText(content_.title, AppFonts::ui(AppFonts::Size::emphasis, AppFonts::kSemiBold),
                            tokenOf(&AppColors::textPrimary), rowsCard_);
    title_->setObjectName(QStringLiteral("TaskDetailTitle"));
    title_->setWrap(true);
    titleLine->addWidget(title_, 1, Qt::AlignTop);
    badge_ = new TaskStatusBadge(content_.status, rowsCard_);
    titleLine->addWidget(badge_, 0, Qt::AlignTop);
    rows->addLayout(titleLine);
    rows->addSpacing(2);
    for (const TaskDetailRow &r : std::as_const(content_.rows))
        rows->addWidget(new TaskDetailRowView(r.label, r.value));
    outer->addWidget(rowsCard_);
    outer->addStretch(1);
    return content;
}

QString TaskDetailDrawer::errorText() const {
    // This is empty outside the failed phase, so an old message is not reported once the detail
    // has been shown.
    return phase_ == Phase::failed ? error_->text() : QString();
}

QList<TaskDetailRowView *> TaskDetailDrawer::rowViews() const {
    // Before the first page is built, rowsCard_ is null and the list is empty. findChildren
    // returns the row views in the order they were added, and setTask relies on that order.
    return rowsCard_ ? rowsCard_->findChildren<TaskDetailRowView *>() : QList<TaskDetailRowView *>();
}

void TaskDetailDrawer::dismiss() {
    // Dismissal from the base layer goes through the same signal as the two buttons.
    Q_EMIT closeRequested();
}

void TaskDetailDrawer::resizeEvent(QResizeEvent *) {
    placePanel();
}

void TaskDetailDrawer::placePanel() {
    const QWidget *win = window();
    // The height limit comes from the top-level window when the drawer sits inside one, else from
    // the drawer's own height.
    const int winH = win && win != this ? win->height() : height();
    // The card is at most kWidth wide and keeps 16 on each side, so a 400-wide drawer gets a
    // 368-wide card.
    const int w = qMin(kWidth, width() - 32);
    int bodyH = kStatusHeight;
    // While loading or failed, the body reserves kStatusHeight. Once shown, a layout with
    // height-for-width gives the height the wrapped text needs at the card width; otherwise the
    // content's size hint is used.
    if (phase_ == Phase::shown && scroll_->widget()) {
        QWidget *content = scroll_->widget();
        const int inner = w;
        bodyH = content->layout()->hasHeightForWidth() ? content->layout()->totalHeightForWidth(inner)
                                                       : content->sizeHint().height();
    }
    const int wanted = header_->sizeHint().height() + bodyH + footerBar_->sizeHint().height();
    // The wanted height is capped at 85% of the window and at the drawer's own height. In an
    // 800-high window, a page wanting 900 gets 680 and the scroll area takes the rest. The card is
    // centred both ways.
    const int h = std::min({wanted, int(winH * kMaxHeightFraction), height()});
    card_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}
