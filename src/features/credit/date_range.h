#pragma once

// The records' date filter: a complete range of two days or none, the half-picked draft the bar
// shows meanwhile, and the bounds the date picker offers.

#include <QDate>
#include <QString>
#include <optional>

struct DateRange {
    QDate start, end;
    bool operator==(const DateRange &) const = default;
};

// What the filter bar shows: a side may be picked before the other one.
struct DateDraft {
    std::optional<QDate> start, end;
    bool operator==(const DateDraft &) const = default;

    static DateDraft of(const std::optional<DateRange> &range);
    // Both sides known, earlier first; none otherwise.
    std::optional<DateRange> complete() const;
};

namespace DateRules {

// The picker: from January 1 three years before today to today, opened on the side's date (or
// today), kept inside those bounds.
struct PickerBounds {
    QDate first, last, initial;
};
PickerBounds pickerBounds(const QDate &today, const std::optional<QDate> &sideDate);

// A day picked for one side: the other side keeps its date; with both known, a start after the end
// swaps the two.
DateDraft applyPick(const DateDraft &draft, bool forStart, const QDate &picked);

// "2026-03-05", or "请选择" for no date.
QString fmt(const std::optional<QDate> &date);
// "yyyy-MM-dd", the form the records query sends.
QString dayText(const QDate &date);

}  // namespace DateRules
