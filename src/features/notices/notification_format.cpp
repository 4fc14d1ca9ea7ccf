/*
 * Maps a notice to what the panel shows for it, using free functions with no shared state. routeOf
 * turns the exact type string into a destination. relativeTime turns the notice's age into a short
 * label. glyphOf picks the icon before the title.
 */
#include "features/notices/notification_format.h"

namespace notices {

Route routeOf(const NotificationItem &n) {
    Route r;
    if (n.type == QLatin1String("chat_completed") || n.type == QLatin1String("chat_failed")) {
        // A chat notice whose thread id is absent or empty keeps Kind::none, so tapping it leads
        // nowhere.
        if (n.threadId && !n.threadId->isEmpty()) {
            r.kind = Route::Kind::thread;
            r.threadId = *n.threadId;
        }
    } else if (n.type == QLatin1String("task_completed") || n.type == QLatin1String("task_failed")) {
        r.kind = Route::Kind::task;
        r.runId = n.runId;
    } else if (n.type == QLatin1String("coupon_grant")) {
        r.kind = Route::Kind::coupons;
    }
    return r;
}

QString relativeTime(const QDateTime &createdAt, const QDateTime &now) {
    // secsTo is negative when createdAt lies after now, so future times show "刚刚". Example: 3 700
    // s gives 61 minutes, then 1 hour, so "1小时前".
    const qint64 seconds = createdAt.secsTo(now);
    if (seconds < 60) return QStringLiteral("刚刚");
    const qint64 minutes = seconds / 60;
    if (minutes < 60) return QStringLiteral("%1分钟前").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24) return QStringLiteral("%1小时前").arg(hours);
    const qint64 days = hours / 24;
    if (days < 7) return QStringLiteral("%1天前").arg(days);
    // From seven days on, the label uses the notice's local time: month and day unpadded, then
    // hours and minutes padded to two digits.
    const QDateTime local = createdAt.toLocalTime();
    return QStringLiteral("%1/%2 %3")
        .arg(local.date().month())
        .arg(local.date().day())
        .arg(local.toString(QStringLiteral("HH:mm")));
}

Glyph glyphOf(const QString &type) {
    if (type == QLatin1String("task_failed")) return Glyph::taskFailed;
    if (type == QLatin1String("chat_failed")) return Glyph::chatFailed;
    return Glyph::notice;
}

}  // namespace notices
