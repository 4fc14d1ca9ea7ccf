/*
 * Turns the stored timestamp text of a history row into its time line. `parse` matches the text
 * against one regular expression. It then builds the date-time in the given zone, or, when the
 * text carries its own offset, builds it at that offset and converts it into the zone. `relative`
 * chooses its phrase first by whole minutes elapsed, then by the calendar day in the zone of
 * `now`. The sidebar and page forms both parse in `now`'s zone and differ only in what an
 * unreadable text yields.
 */
#include "features/history/history_time.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace HistoryTime {

namespace {

QString twoDigits(int value) {
    // Pads to two digits with leading zeros, so 7 gives "07" and 14 stays "14".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString clock(const QDateTime &time) {
    return twoDigits(time.time().hour()) + QLatin1Char(':') + twoDigits(time.time().minute());
}

}  // namespace

std::optional<QDateTime> parse(const QString &text, const QTimeZone &zone) {
    // Static, so the pattern is compiled once. Groups 1–3 are the date, 4–5 hour and minute, 6
    // seconds, 7 the fraction and 8 the zone; `\z` requires the match to reach the very end of the
    // trimmed text.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)? ?(Z|z|[+-]\d{2}(?::?\d{2})?)?)?\z)"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The pattern accepts any two digits, so a day such as 02-30 is only rejected here, by QDate's
    // validity check.
    if (!date.isValid()) return std::nullopt;
    QTime time(0, 0);
    if (match.hasCaptured(4)) {
        int millis = 0;
        // Keeps the first three fraction digits and pads on the right: ".5" becomes "500", 500 ms,
        // and ".123456" becomes 123 ms.
        if (match.hasCaptured(7)) millis = match.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
        time = QTime(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.hasCaptured(6) ? match.captured(6).toInt() : 0, millis);
        // Hour 24 or minute 60 pass the pattern but make an invalid QTime, so the text is
        // rejected.
        if (!time.isValid()) return std::nullopt;
    }
    // No zone suffix: the wall-clock time is taken as already in `zone`.
    if (!match.hasCaptured(8)) return QDateTime(date, time, zone);
    const QString offset = match.captured(8);
    int seconds = 0;
    if (offset.compare(QLatin1String("z"), Qt::CaseInsensitive) != 0) {
        // Drops the sign and any colon: "+05:30" becomes "0530", 5 h 30 min, 19800 s; "-08"
        // becomes "08", −28800 s.
        const QString digits = offset.mid(1).remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2).toInt() : 0;
        if (hours > 23 || minutes > 59) return std::nullopt;
        seconds = (hours * 3600 + minutes * 60) * (offset.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    // Built at the fixed offset and then converted, so the instant is kept and only the wall time
    // shown changes.
    return QDateTime(date, time, QTimeZone(seconds)).toTimeZone(zone);
}

QString relative(const QDateTime &time, const QDateTime &now) {
    // Positive when `time` lies before `now`; a future time gives a negative value and falls into
    // the first case.
    const qint64 millis = time.msecsTo(now);
    if (millis < 0) return QStringLiteral("刚刚");
    const qint64 minutes = millis / 60000;
    if (minutes < 1) return QStringLiteral("刚刚");
    // Integer division floors, so 59 min 59 s still reads "59分钟前". From 60 minutes on, the
    // calendar-day cases below take over.
    if (minutes < 60) return QString::number(minutes) + QStringLiteral("分钟前");
    // Converted into `now`'s zone so the day comparisons use the same calendar as `now`.
    const QDateTime local = time.toTimeZone(now.timeZone());
    const QDate day = local.date();
    if (day == now.date()) return QStringLiteral("今天 ") + clock(local);
    // "Yesterday" is the date 24 hours before now, compared by calendar day rather than by elapsed
    // time.
    if (day == now.addSecs(-24 * 3600).date()) return QStringLiteral("昨天 ") + clock(local);
    if (day.year() == now.date().year())
        return QStringLiteral("%1月%2日 ").arg(day.month()).arg(day.day()) + clock(local);
    return QStringLiteral("%1/%2/%3 ").arg(day.year()).arg(day.month()).arg(day.day()) + clock(local);
}

QString sidebarText(const QString &text, const QDateTime &now) {
    if (text.isEmpty()) return {};
    const auto time = parse(text, now.timeZone());
    // An unreadable text gives an empty line in the sidebar.
    return time ? relative(*time, now) : QString();
}

QString pageText(const QString &text, const QDateTime &now) {
    if (text.isEmpty()) return {};
    const auto time = parse(text, now.timeZone());
    // On the page, an unreadable text is shown unchanged instead of being dropped.
    return time ? relative(*time, now) : text;
}

}  // namespace HistoryTime
