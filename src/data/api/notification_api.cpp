/*
 * Reads and changes the user's notices under "/api/bell/". The two reads unwrap the answer through
 * notificationApiPayload, parse it strictly, and log and rethrow every failure. Marking notices
 * read swallows every failure after logging it, so callers get no signal. The two deletions catch
 * every exception, including a refusal raised by apienvelope::requireDone, and report the outcome
 * as a bool.
 */
#include "data/api/notification_api.h"

#include "data/api/api_support.h"
#include "data/models/json_reader.h"
#include "data/models/json_writer.h"
#include "data/network/api_envelope.h"
#include "utils/logger.h"

namespace {

const QString kNotificationApiTag = QStringLiteral("NotificationApi");
const QString kNotices = QStringLiteral("/api/bell/notices");

// When json::isAbsent says "data" is absent, the outer object is the payload. Any other "data"
// must itself be an object, so an answer like {"data": []} fails instead of reading as empty.
QJsonObject notificationApiPayload(const QJsonValue &body) {
    const QJsonObject outer = json::requireObject(body, QStringLiteral("body"));
    const QJsonValue data = outer.value(QStringLiteral("data"));
    if (json::isAbsent(data)) return outer;
    return json::requireObject(data, QStringLiteral("data"));
}

// A JSON number cut toward zero; absent gives 0; another kind or one beyond the 64-bit range fails.
qint64 countOf(const QJsonObject &o, const QString &key) {
    return json::strictTruncatedInt(o, key, 0);
}

}  // namespace

NotificationListResult NotificationApi::parseList(const QJsonValue &body) {
    const QJsonObject p = notificationApiPayload(body);
    // A payload without "noticeList" fails instead of being read as no notices, which would hide
    // notices that exist.
    json::requireAnyKey(p, {QStringLiteral("noticeList")}, QStringLiteral("通知列表"));
    NotificationListResult result;
    result.noticeList = json::readStrictList<NotificationItem>(json::strictArray(p, QStringLiteral("noticeList")),
                                                               &NotificationItem::fromJson);
    // Unlike "unreadCount", "totalUnread" may be absent and then reads as 0. A value of 3.9 gives
    // 3.
    result.totalUnread = countOf(p, QStringLiteral("totalUnread"));
    return result;
}

qint64 NotificationApi::parseUnreadCount(const QJsonValue &body) {
    const QJsonObject p = notificationApiPayload(body);
    // An answer without the count is no count: read as 0 it would clear the badge.
    json::requireAnyKey(p, {QStringLiteral("unreadCount")}, QStringLiteral("未读数"));
    return countOf(p, QStringLiteral("unreadCount"));
}

QCoro::Task<NotificationListResult> NotificationApi::list() {
    try {
        const HttpResponse r = co_await client_.get(kNotices);
        co_return parseList(r.data);
    } catch (const std::exception &e) {
        Logger::w(kNotificationApiTag, apisupport::failureLine(QStringLiteral("list() failed"), errorText(e)));
        throw;
    }
}

QCoro::Task<qint64> NotificationApi::getUnreadCount() {
    try {
        const HttpResponse r = co_await client_.get(QStringLiteral("/api/bell/unread/count"));
        co_return parseUnreadCount(r.data);
    } catch (const std::exception &e) {
        Logger::w(kNotificationApiTag,
                  apisupport::failureLine(QStringLiteral("getUnreadCount() failed"), errorText(e)));
        throw;
    }
}

QCoro::Task<> NotificationApi::markAsRead(QStringList msgIds) {
    // The id array is built outside the try. An empty msgIds still posts {"msgIds": []}.
    json::ArrayWriter ids;
    for (const QString &id : std::as_const(msgIds)) ids.append(id);
    json::ObjectWriter body;
    body.add(u"msgIds", ids);
    try {
        const HttpResponse r = co_await client_.post(QStringLiteral("/api/bell/read"), body.bytes());
        apienvelope::requireDone(r, {.empty = true});  // the answer carries nothing more
    } catch (const std::exception &e) {
        // The failure ends here. The caller's task completes normally whether or not the server
        // marked anything.
        Logger::w(kNotificationApiTag,
                  apisupport::failureLine(QStringLiteral("markAsRead() failed, ignored"), errorText(e)));
    }
}

QCoro::Task<> NotificationApi::markAllAsRead() {
    try {
        const HttpResponse r = co_await client_.post(QStringLiteral("/api/bell/read-all"), QByteArray());
        apienvelope::requireDone(r, {.empty = true});  // the answer carries nothing more
    } catch (const std::exception &e) {
        Logger::w(kNotificationApiTag,
                  apisupport::failureLine(QStringLiteral("markAllAsRead() failed, ignored"), errorText(e)));
    }
}

QCoro::Task<bool> NotificationApi::deleteNotice(QString msgId) {
    if (msgId.isEmpty()) {
        Logger::w(kNotificationApiTag, QStringLiteral("deleteNotice(msgId=) skipped: empty id"));
        co_return false;
    }
    try {
        // The id goes through apisupport::pathSegment before it is appended as the one segment
        // after the notices path.
        const HttpResponse r = co_await client_.del(kNotices + QLatin1Char('/') + apisupport::pathSegment(msgId));
        apienvelope::requireDone(r, {.empty = true});  // the answer carries nothing more
        co_return true;
    } catch (const std::exception &e) {
        Logger::w(kNotificationApiTag,
                  apisupport::failureLine(QStringLiteral("deleteNotice(msgId=%1) failed").arg(msgId), errorText(e)));
        // Any exception lands here after logging, including a refusal from requireDone, so callers
        // see only false.
        co_return false;
    }
}

QCoro::Task<bool> NotificationApi::clearAllNotices() {
    try {
        // A DELETE on the bare notices path clears every notice. This is the path an empty id in
        // deleteNotice would reach.
        const HttpResponse r = co_await client_.del(kNotices);
        apienvelope::requireDone(r, {.empty = true});  // the answer carries nothing more
        co_return true;
    } catch (const std::exception &e) {
        Logger::w(kNotificationApiTag,
                  apisupport::failureLine(QStringLiteral("clearAllNotices() failed"), errorText(e)));
        co_return false;
    }
}
