#pragma once

// The small window dialogs of task creation: the credit and empty-watchlist notices, the date
// picker (a zh_CN calendar between a first and a last day) and the time-of-day picker.

#include "features/tasks/task_create_rules.h"
#include "features/tasks/task_window_dialog.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <functional>
#include <optional>

class QAbstractButton;
class QCalendarWidget;
class QTimeEdit;

// An icon, a title, a text, "我知道了" and an action; a tap outside is "我知道了".
class TaskNoticeDialog : public TaskWindowDialog {
    Q_OBJECT
public:
    struct Options {
        char16_t glyph = 0;
        std::function<QColor(const QWidget *)> iconColor;
        QString title, text;
        QString dismissText = QStringLiteral("我知道了");
        QString actionText;
    };
    // True for the action; false for "我知道了", a tap outside, or a context that is gone.
    static QCoro::Task<bool> ask(QPointer<QWidget> context, Options options);
    static Options creditOptions(double available);
    static Options noStocksOptions();

    TaskNoticeDialog(QWidget *window, Options options);
    const Options &options() const { return options_; }
    QAbstractButton *dismissButton() const { return dismiss_; }
    QAbstractButton *actionButton() const { return action_; }

private:
    Options options_;
    QAbstractButton *dismiss_;
    QAbstractButton *action_;
};

// "选择<caption>": a calendar in Chinese from `first` to `last`, "取消" and "确定".
class TaskDatePicker : public TaskWindowDialog {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<QDate>> ask(QPointer<QWidget> context, QString title, QDate first, QDate last,
                                                 QDate initial);
    TaskDatePicker(QWidget *window, const QString &title, QDate first, QDate last, QDate initial);
    QCalendarWidget *calendar() const { return calendar_; }
    QAbstractButton *confirmButton() const { return confirm_; }
    QAbstractButton *cancelButton() const { return cancel_; }
    QString title() const { return title_; }

private:
    QString title_;
    QCalendarWidget *calendar_;
    QAbstractButton *cancel_;
    QAbstractButton *confirm_;
};

// A time of day as HH:mm, "取消" and "确定".
class TaskTimePicker : public TaskWindowDialog {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<ClockTime>> ask(QPointer<QWidget> context, ClockTime initial);
    TaskTimePicker(QWidget *window, ClockTime initial);
    QTimeEdit *timeEdit() const { return edit_; }
    QAbstractButton *confirmButton() const { return confirm_; }

private:
    QTimeEdit *edit_;
    QAbstractButton *cancel_;
    QAbstractButton *confirm_;
};
