/*
 * Turns days picked one at a time into the records' date filter. A draft may hold either side
 * alone, and only a draft with both sides gives a range, earlier day first. The picker's bounds
 * and the day text are both worked out from the date passed in as today.
 */
#include "features/credit/date_range.h"

DateDraft DateDraft::of(const std::optional<DateRange> &range) {
    if (!range) return {};
    return {range->start, range->end};
}

std::optional<DateRange> DateDraft::complete() const {
    if (!start || !end) return std::nullopt;
    // Sides picked in reverse order are swapped: a start on the 10th with an end on the 5th gives
    // the 5th to the 10th.
    if (*start > *end) return DateRange{*end, *start};
    return DateRange{*start, *end};
}

namespace DateRules {

PickerBounds pickerBounds(const QDate &today, const std::optional<QDate> &sideDate) {
    // With today in year Y, the first day offered is January 1 of Y-3. The side's date is clamped
    // into that window.
    const QDate first(today.year() - 3, 1, 1);
    QDate initial = sideDate.value_or(today);
    if (initial < first) initial = first;
    if (initial > today) initial = today;
    return {first, today, initial};
}

DateDraft applyPick(const DateDraft &draft, bool forStart, const QDate &picked) {
    DateDraft next{forStart ? std::optional<QDate>(picked) : draft.start,
                   forStart ? draft.end : std::optional<QDate>(picked)};
    if (next.start && next.end && *next.start > *next.end) std::swap(next.start, next.end);
    return next;
}

QString fmt(const std::optional<QDate> &date) {
    return date ? dayText(*date) : QStringLiteral("请选择");
}

QString dayText(const QDate &date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

}  // namespace DateRules
