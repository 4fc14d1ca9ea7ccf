#pragma once

// A date picker over the window: a zh_CN calendar between a first and a last selectable day,
// "取消" and "确定". A tap outside or Escape cancels.

#include "design/widgets/overlay_dialog.h"
#include "features/credit/date_range.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <optional>

class QAbstractButton;
class QCalendarWidget;

class DatePickerDialog : public OverlayDialog {
    Q_OBJECT
public:
    DatePickerDialog(QWidget *window, const DateRules::PickerBounds &bounds);
    ~DatePickerDialog() override;

    // Completes with the picked day, or none when cancelled (or the context is gone).
    static QCoro::Task<std::optional<QDate>> pick(QPointer<QWidget> context, DateRules::PickerBounds bounds);

    QCalendarWidget *calendar() const { return calendar_; }
    QAbstractButton *okButton() const { return ok_; }
    QAbstractButton *cancelButton() const { return cancel_; }
    static QList<DatePickerDialog *> shownIn(QWidget *window);

Q_SIGNALS:
    void finished(std::optional<QDate> date);

protected:
    void dismiss() override { choose(std::nullopt); }

private:
    void choose(std::optional<QDate> date);
    QCalendarWidget *calendar_;
    QAbstractButton *ok_;
    QAbstractButton *cancel_;
};
