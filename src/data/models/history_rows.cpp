/*
 * Turns server threads and newly created thread ids into history rows, and orders those rows for
 * display. Row times stay as the text they arrived in. sort parses each row's time once through
 * timeMicros, so server ISO times with offsets and the local placeholder stamp compare as
 * instants. Pinned state comes from the thread metadata, and rows that compare equal keep their
 * incoming order.
 */
#include "data/models/history_rows.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>

namespace HistoryRows {

HistItem fromThread(const Thread &thread, bool active) {
    HistItem row;
    row.id = thread.threadId;
    row.threadId = thread.threadId;
    row.title = thread.title();
    row.time = thread.updatedAt.value_or(thread.createdAt.value_or(QString()));
    row.active = active;
    if (thread.metadata) {
        const QJsonValue pinned = thread.metadata->value(QStringLiteral("pinned"));
        // Only JSON true or a number equal to 1 pins a row: "pinned": 1.0 pins, while "pinned":
        // "1" or 2 does not.
        row.pinned = pinned == QJsonValue(true) || (pinned.isDouble() && pinned.toDouble() == 1.0);
    }
    row.mode = thread.mode();
    row.isAgentDirect = thread.isAgentDirect();
    return row;
}

std::optional<QString> agentOf(const Thread &thread) {
    if (!thread.isAgentDirect()) return std::nullopt;
    const QString name = thread.metadata->value(QStringLiteral("agent_name")).toString().trimmed();
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

QString placeholderTime(const QDateTime &local) {
    // QDateTime keeps milliseconds only, so the microsecond digits are always zero here.
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

HistItem placeholder(const QString &threadId, const QDateTime &nowLocal) {
    HistItem row;
    row.id = threadId;
    row.threadId = threadId;
    row.title = QStringLiteral("新对话");
    row.time = placeholderTime(nowLocal);
    return row;
}

std::optional<qint64> timeMicros(const QString &text) {
    // Accepts a date, a "T" or a blank, hours and minutes, then optional seconds, a fraction of up
    // to nine digits, and a zone of "Z" or ±hh[:]mm. Nothing may follow the zone.
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?(Z|[+-]\d{2}:?\d{2})?\z)"));
    const QRegularExpressionMatch match = re.match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).isEmpty() ? 0 : match.captured(6).toInt());
    // The pattern lets through out-of-range values such as 2025-02-30 or 25:00; these give no
    // time.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QString zone = match.captured(8);
    QDateTime at;
    if (zone.isEmpty()) {
        at = QDateTime(date, time, Qt::LocalTime);
    } else if (zone == QLatin1String("Z")) {
        at = QDateTime(date, time, QTimeZone::utc());
    } else {
        // The offset in seconds: "+05:30" leaves "0530", giving 5*3600 + 30*60 = 19800; "-0800"
        // gives -28800.
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int seconds = (digits.left(2).toInt() * 3600 + digits.mid(2, 2).toInt() * 60) *
                            (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
        at = QDateTime(date, time, QTimeZone(seconds));
    }
    if (!at.isValid()) return std::nullopt;
    // The QTime carries no milliseconds, so the whole fraction is added here as six digits: ".5"
    // becomes 500000 µs, and ".1234567" is cut to 123456.
    const QString fraction = (match.captured(7) + QStringLiteral("000000")).left(6);
    return at.toMSecsSinceEpoch() * 1000 + fraction.toLongLong();
}

void sort(QList<HistItem> &rows) {
    QList<std::pair<std::optional<qint64>, HistItem>> keyed;
    keyed.reserve(rows.size());
    // Each time is parsed once, before sorting; the rows are moved into the keyed list and then
    // moved back.
    for (HistItem &row : rows) keyed.append({timeMicros(row.time), std::move(row)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        if (a.second.pinned != b.second.pinned) return a.second.pinned;
        if (a.first.has_value() != b.first.has_value()) return a.first.has_value();
        // Two rows without a time, or with equal times, compare false, so the stable sort keeps
        // their order.
        return a.first && *a.first > *b.first;
    });
    rows.clear();
    for (auto &entry : keyed) rows.append(std::move(entry.second));
}

}  // namespace HistoryRows
