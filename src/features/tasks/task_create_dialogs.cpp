/*
 * Implements the notice, date and time dialogs of task creation. Each static `ask` returns early
 * when the asking view is gone, creates its dialog on that view's window and awaits its answer
 * code. The notice maps code 1 to true. The pickers copy their value at the "确定" click into shared
 * storage through a direct connection and return it only for code 1. Each constructor lays out its
 * widgets, ties its buttons to answer codes and opens itself.
 */
#include "features/tasks/task_create_dialogs.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/task_palette.h"
#include "design/widgets/app_date_calendar.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"
#include "features/tasks/task_create_gate.h"
#include "features/tasks/task_page_layers.h"
#include "features/tasks/task_row_style.h"
#include "utils/dialog_answer.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The leading stretch pushes both buttons to the right edge, with `left` before `right`.
QHBoxLayout *buttonRow(QAbstractButton *left, QAbstractButton *right) {
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addStretch(1);
    row->addWidget(left);
    row->addWidget(right);
    return row;
}

// The dialog's code, closing with the view that asked: 0 when that view goes first.
QCoro::Task<int> awaitTaskDialogCode(QPointer<QWidget> context, OverlayDialog *dialog) {
    // The code is passed through unchanged; each `ask` gives it its meaning.
    const int code = co_await OverlayDialog::awaitAnswer(context, dialog);
    co_return code;
}

}  // namespace

// ---- notices ----

QCoro::Task<bool> TaskNoticeDialog::ask(QPointer<QWidget> context, Options options) {
    if (!context) co_return false;
    auto *dialog = new TaskNoticeDialog(context->window(), std::move(options));
    // "我知道了" answers 2. That code, like any other code except 1, becomes false.
    const int code = co_await awaitTaskDialogCode(context, dialog);
    co_return code == 1;
}

TaskNoticeDialog::Options TaskNoticeDialog::creditOptions(double available) {
    Options o;
    o.glyph = TaskGlyphs::kCreditShort;
    o.iconColor = [](const QWidget *) { return TaskPalette::failed(); };
    o.title = QStringLiteral("积分不足");
    // The balance text shows the amount with two decimals, for example 3.5 as "3.50".
    o.text = creditShortText(available);
    o.actionText = QStringLiteral("去充值");
    return o;
}

TaskNoticeDialog::Options TaskNoticeDialog::noStocksOptions() {
    Options o;
    o.glyph = TaskGlyphs::kNoStocks;
    o.iconColor = [](const QWidget *) { return TaskPalette::cron(); };
    o.title = QStringLiteral("请先创建我的自选");
    o.text = QStringLiteral("您的自选股列表为空，请先添加自选股后再创建任务。");
    o.actionText = QStringLiteral("去添加自选");
    return o;
}

TaskNoticeDialog::TaskNoticeDialog(QWidget *window, Options options)
    : OverlayDialog(window, taskDialogFrame(400)), options_(std::move(options)) {
    setObjectName(QStringLiteral("TaskNoticeDialog"));
    auto *col = new QVBoxLayout(box());
    col->setContentsMargins(24, 24, 24, 20);
    col->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    // The callback is copied into the icon's lambda rather than read through `this`. An empty
    // callback falls back to the secondary text colour.
    auto iconColor = options_.iconColor;
    auto *icon = new IconView(
        QString(QChar(options_.glyph)), 24,
        [iconColor](const QWidget *w) { return iconColor ? iconColor(w) : AppColors::textSecondary(w); }, box());
    icon->setFixedSize(24, 24);
    head->addWidget(icon);
    head->addWidget(new StyledText(options_.title, AppFonts::ui(AppFonts::Size::heading, AppFonts::kSemiBold),
                                   tokenOf(&AppColors::textPrimary), box()),
                    1);
    col->addLayout(head);
    col->addSpacing(14);
    auto *text =
        new StyledText(options_.text, AppFonts::ui(AppFonts::Size::body), tokenOf(&AppColors::textSecondary), box());
    text->setWrap(true);
    text->setLineHeight(1.6);
    col->addWidget(text);
    col->addSpacing(22);
    dismiss_ = new StyledButton(TaskPalette::dialogButton(), options_.dismissText, box());
    action_ = new StyledButton(TaskPalette::dialogButton(TaskPalette::running()), options_.actionText, box());
    col->addLayout(buttonRow(dismiss_, action_));
    // The dismiss button answers 2 and the action button answers 1.
    connect(dismiss_, &QAbstractButton::clicked, this, [this] { answer(2); });
    connect(action_, &QAbstractButton::clicked, this, [this] { answer(1); });
    open();
}

// ---- date ----

QCoro::Task<std::optional<QDate>> TaskDatePicker::ask(QPointer<QWidget> context, QString title, QDate first, QDate last,
                                                      QDate initial) {
    if (!context) co_return std::nullopt;
    auto *dialog = new TaskDatePicker(context->window(), title, first, last, initial);
    // If the calendar is destroyed before "确定" is clicked, `chosen` keeps its invalid default
    // date.
    QPointer<QCalendarWidget> calendar(dialog->calendar());
    // The chosen day is read when "确定" answers, before the dialog goes.
    auto chosen = std::make_shared<QDate>();
    connect(
        dialog->confirmButton(), &QAbstractButton::clicked, dialog,
        [calendar, chosen] {
            if (calendar) *chosen = calendar->selectedDate();
        },
        Qt::DirectConnection);
    const int code = co_await awaitTaskDialogCode(context, dialog);
    // A default `QDate` is invalid, so even code 1 yields `nullopt` if no day was copied.
    if (code != 1 || !chosen->isValid()) co_return std::nullopt;
    co_return *chosen;
}

TaskDatePicker::TaskDatePicker(QWidget *window, const QString &title, QDate first, QDate last, QDate initial)
    : OverlayDialog(window, taskDialogFrame(380)), title_(title) {
    setObjectName(QStringLiteral("TaskDatePicker"));
    auto *col = new QVBoxLayout(box());
    col->setContentsMargins(20, 18, 20, 18);
    col->setSpacing(12);
    col->addWidget(new StyledText(title, AppFonts::ui(AppFonts::Size::subtitle, AppFonts::kSemiBold),
                                  tokenOf(&AppColors::textPrimary), box()));
    calendar_ = new AppDateCalendar(first, last, initial, box());
    col->addWidget(calendar_);
    cancel_ = new StyledButton(TaskPalette::dialogButton(), QStringLiteral("取消"), box());
    confirm_ = new StyledButton(TaskPalette::dialogButton(TaskPalette::running()), QStringLiteral("确定"), box());
    col->addLayout(buttonRow(cancel_, confirm_));
    connect(cancel_, &QAbstractButton::clicked, this, [this] { answer(0); });
    connect(confirm_, &QAbstractButton::clicked, this, [this] { answer(1); });
    open();
}

// ---- time ----

QCoro::Task<std::optional<ClockTime>> TaskTimePicker::ask(QPointer<QWidget> context, ClockTime initial) {
    if (!context) co_return std::nullopt;
    auto *dialog = new TaskTimePicker(context->window(), initial);
    QPointer<QTimeEdit> edit(dialog->timeEdit());
    // The result stays empty if the time edit is gone by the click, so code 1 can still return
    // `nullopt`.
    auto chosen = std::make_shared<std::optional<ClockTime>>();
    connect(
        dialog->confirmButton(), &QAbstractButton::clicked, dialog,
        [edit, chosen] {
            // Only hours and minutes are kept, so 08:30:45 becomes {8, 30}.
            if (edit) *chosen = ClockTime{edit->time().hour(), edit->time().minute()};
        },
        Qt::DirectConnection);
    const int code = co_await awaitTaskDialogCode(context, dialog);
    if (code != 1) co_return std::nullopt;
    co_return *chosen;
}

TaskTimePicker::TaskTimePicker(QWidget *window, ClockTime initial) : OverlayDialog(window, taskDialogFrame(300)) {
    setObjectName(QStringLiteral("TaskTimePicker"));
    auto *col = new QVBoxLayout(box());
    col->setContentsMargins(20, 20, 20, 18);
    col->setSpacing(16);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *icon = new IconView(QString(QChar(TaskGlyphs::kClock)), 22, tokenOf(&AppColors::textTertiary), box());
    icon->setFixedSize(22, 22);
    row->addWidget(icon);
    edit_ = new AppTimePicker(QTime(initial.hour, initial.minute), box());
    row->addWidget(edit_, 1);
    col->addLayout(row);
    cancel_ = new StyledButton(TaskPalette::dialogButton(), QStringLiteral("取消"), box());
    confirm_ = new StyledButton(TaskPalette::dialogButton(TaskPalette::running()), QStringLiteral("确定"), box());
    col->addLayout(buttonRow(cancel_, confirm_));
    connect(cancel_, &QAbstractButton::clicked, this, [this] { answer(0); });
    connect(confirm_, &QAbstractButton::clicked, this, [this] { answer(1); });
    open();
}
