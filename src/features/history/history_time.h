#pragma once

// The time line of a history row: how long ago, today, yesterday, this year or a full date, in the
// time zone of the `now` given (the local time in the client).

#include <QDateTime>
#include <QString>
#include <optional>

namespace HistoryTime {

// An ISO 8601 date or date-time: "T" or a space between them, seconds and a fraction optional, and
// "Z" or a ±hh:mm (±hhmm, ±hh) zone. A time with a zone is moved into `zone`; one without is taken
// as a time in `zone`. Nothing for any other text or an impossible date.
std::optional<QDateTime> parse(const QString &text, const QTimeZone &zone);

// "刚刚", "<m>分钟前", "今天 HH:mm", "昨天 HH:mm", "<M>月<d>日 HH:mm" or "<y>/<M>/<d> HH:mm" for a
// time seen at `now`. A time after now is "刚刚".
QString relative(const QDateTime &time, const QDateTime &now);

// The sidebar's form: "" for an empty or unreadable text.
QString sidebarText(const QString &text, const QDateTime &now);
// The history page's form: an unreadable text is shown as it stands.
QString pageText(const QString &text, const QDateTime &now);

}  // namespace HistoryTime
