#pragma once

// "日期范围" with a start and an end box; a tap on a box picks that side's day. The bar shows the
// draft (a side may be picked before the other); the page gets a complete range through changed().

#include "features/credit/date_range.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;

class DateFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit DateFilterBar(QWidget *parent = nullptr);

    void setDraft(const DateDraft &draft);
    const DateDraft &draft() const { return draft_; }
    // The picker; default: DatePickerDialog over this window. Tests replace it.
    std::function<QCoro::Task<std::optional<QDate>>(QPointer<QWidget>, DateRules::PickerBounds)> picker;

    QAbstractButton *startBox() const { return start_; }
    QAbstractButton *endBox() const { return end_; }
    QCoro::Task<> pickDate(bool forStart);

Q_SIGNALS:
    // Every new draft; it is complete once both sides are known.
    void changed(const DateDraft &draft);

private:
    DateDraft draft_;
    QAbstractButton *start_;
    QAbstractButton *end_;
};
