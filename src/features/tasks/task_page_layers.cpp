/*
 * Builds the task page's overlay layers on the shared OverlayDialog frame. A helper fixes the
 * card's frame. TaskPageLayer sends dim taps and Escape to its onDismiss callback or, for Escape
 * without one, to closeRequested, and moves focus as it shows and hides. TaskConfirmLayer fills
 * the card with a rerun or delete confirmation. It answers both dim taps and Escape with cancelled
 * and its confirm button with confirmed. Its texts come from the two static option builders.
 */
#include "features/tasks/task_page_layers.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/task_palette.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Every layer shares this frame: 16-pixel margins around a card of the given width, 14-pixel
// corners and a 1-pixel subtle border. A dim tap closes on release, and the frame's takesKeys is
// off while the layer moves focus itself on show and hide.
OverlayDialog::Frame taskPageLayerFrame(int cardWidth, ColorToken dim) {
    OverlayDialog::Frame f;
    // An empty dim token falls back to the task palette's dialog dim.
    f.dim = dim ? std::move(dim) : [](const QWidget *) { return TaskPalette::dim(); };
    f.width = cardWidth;
    f.sideMargin = 16;
    f.verticalMargin = 16;
    f.boxFill = tokenOf(&AppColors::surface);
    f.boxBorder = tokenOf(&AppColors::borderSubtle);
    f.borderWidth = 1;
    f.radius = 14;
    f.dimTap = OverlayDialog::DimTap::closesOnRelease;
    f.takesKeys = false;
    return f;
}

}  // namespace

TaskPageLayer::TaskPageLayer(QWidget *page, int cardWidth, std::function<void()> onDismiss, ColorToken dim)
    : OverlayDialog(page, taskPageLayerFrame(cardWidth, std::move(dim))),
      card_(box()),
      onDismiss_(std::move(onDismiss)) {}

// Without an onDismiss callback a dim tap does nothing, unlike cancel, which then emits
// closeRequested.
void TaskPageLayer::dismiss() {
    if (onDismiss_) onDismiss_();
}

void TaskPageLayer::showEvent(QShowEvent *event) {
    OverlayDialog::showEvent(event);
    // Not as the window comes back (a spontaneous show): the keys are where the user left them.
    if (!event->spontaneous()) takeFocus();
}

void TaskPageLayer::hideEvent(QHideEvent *event) {
    // Focus goes back only on a non-spontaneous hide, mirroring showEvent, so minimising the
    // window leaves the keys where they were.
    if (!event->spontaneous()) giveFocusBack();
    OverlayDialog::hideEvent(event);
}

void TaskPageLayer::cancel() {
    // The layer's close: its dismiss action where it has one, else its close button's request.
    if (onDismiss_)
        onDismiss_();
    else
        Q_EMIT closeRequested();
}

TaskConfirmLayer::TaskConfirmLayer(QWidget *page, Options options)
    : TaskPageLayer(page, kWidth, {}), options_(std::move(options)) {
    // The object name tells the delete and rerun confirmations apart by the danger flag alone.
    setObjectName(options_.danger ? QStringLiteral("TaskDeleteConfirm") : QStringLiteral("TaskRerunConfirm"));
    auto *col = new QVBoxLayout(card_);
    col->setContentsMargins(24, 22, 24, 20);
    col->setSpacing(0);
    auto *title = new StyledText(options_.title, AppFonts::ui(AppFonts::Size::subtitle, AppFonts::kSemiBold),
                                 tokenOf(&AppColors::textPrimary), card_);
    col->addWidget(title);
    col->addSpacing(12);
    auto *text =
        new StyledText(options_.text, AppFonts::ui(AppFonts::Size::body), tokenOf(&AppColors::textSecondary), card_);
    text->setWrap(true);
    text->setLineHeight(1.6);
    col->addWidget(text);
    // The note and its spacing are added only when a note was given; deleteOptions sets one just
    // for a running task.
    if (!options_.note.isEmpty()) {
        col->addSpacing(10);
        auto *note = new StyledText(
            options_.note, AppFonts::ui(AppFonts::Size::compact),
            [](const QWidget *w) { return TaskPalette::runningNote(AppTheme::brightnessOf(w)); }, card_);
        note->setWrap(true);
        note->setLineHeight(1.5);
        col->addWidget(note);
    }
    col->addSpacing(22);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    cancel_ = new StyledButton(TaskPalette::dialogButton(), QStringLiteral("取消"), card_);
    const bool danger = options_.danger;
    confirm_ = new StyledButton(TaskPalette::dialogButton(danger ? TaskPalette::failed() : TaskPalette::running()),
                                options_.confirmText, card_);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    col->addLayout(buttons);
    connect(cancel_, &QAbstractButton::clicked, this, &TaskConfirmLayer::cancelled);
    connect(confirm_, &QAbstractButton::clicked, this, &TaskConfirmLayer::confirmed);
    relayout();
}

// A dim tap and Escape both end as cancelled, the same as the "取消" button, so the page has one
// path for backing out.
void TaskConfirmLayer::dismiss() {
    Q_EMIT cancelled();
}

void TaskConfirmLayer::cancel() {
    Q_EMIT cancelled();
}

TaskConfirmLayer::Options TaskConfirmLayer::rerunOptions(const TaskItem &task) {
    Options o;
    o.title = QStringLiteral("确认重跑");
    o.text = QStringLiteral("确定要重跑任务「%1」吗？该任务将重新执行。").arg(task.taskName);
    o.confirmText = QStringLiteral("确认重跑");
    return o;
}

TaskConfirmLayer::Options TaskConfirmLayer::deleteOptions(const TaskItem &task) {
    Options o;
    o.title = QStringLiteral("确认删除");
    // A task with a parent id gets the chain-deletion warning; a top-level task gets the warning
    // that all its subtasks go with it.
    o.text =
        task.parentTaskId
            ? QStringLiteral(
                  "确定要删除子任务「%"
                  "1」吗？仅可从链式中最早的一条开始删除，逐条向上；删到最后一条时主任务将一并删除。此操作不可撤销。")
                  .arg(task.taskName)
            : QStringLiteral("确定要删除任务「%1」吗？该操作将连同其下全部子任务一起删除，且不可撤销。")
                  .arg(task.taskName);
    if (task.status == TaskStatus::running)
        o.note = QStringLiteral("该任务正在运行中，删除后后台执行可能仍会继续，但记录将被移除。");
    o.confirmText = QStringLiteral("确认删除");
    o.danger = true;
    return o;
}
