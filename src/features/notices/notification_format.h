#pragma once

// Pure rules of the notice panel: where a tapped notice leads, the relative time on a card, the
// glyph before a title.

#include "data/models/notification_models.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace notices {

struct Route {
    enum class Kind { none, thread, task, coupons };
    Kind kind = Kind::none;
    QString threadId;              // Kind::thread
    std::optional<QString> runId;  // Kind::task; may be absent
    bool operator==(const Route &) const = default;
};

// By the exact type: a chat notice with a non-empty thread opens the thread, a task notice the
// tasks tab (with its run id, if any), a coupon grant the coupons; anything else nothing.
Route routeOf(const NotificationItem &notice);

// "刚刚" under a minute (the future too), "<n>分钟前", "<n>小时前", "<n>天前" under 7 days, else
// "M/d HH:mm" of the notice's local time; whole units, cut toward zero.
QString relativeTime(const QDateTime &createdAt, const QDateTime &now);

enum class Glyph { notice, taskFailed, chatFailed };
Glyph glyphOf(const QString &type);

}  // namespace notices
