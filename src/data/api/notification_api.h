#pragma once

#include "data/models/notification_models.h"
#include "data/network/dio_client.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

struct NotificationListResult {
    QList<NotificationItem> noticeList;  // in the server's order
    qint64 totalUnread = 0;              // the server's count, not the count of noticeList
};

// The notices under "/api/bell/". Reads fail on every failure (logged, then rethrown); marking
// read never fails; deleting tells success by its flag.
class NotificationApi {
public:
    explicit NotificationApi(DioClient &client = DioClient::instance()) : client_(client) {}

    QCoro::Task<NotificationListResult> list();
    QCoro::Task<qint64> getUnreadCount();
    QCoro::Task<> markAsRead(QStringList msgIds);
    QCoro::Task<> markAllAsRead();
    // An empty id sends nothing and gives false: "/api/bell/notices/" alone would be the clear-all.
    QCoro::Task<bool> deleteNotice(QString msgId);
    QCoro::Task<bool> clearAllNotices();

    // Parsing of the two read answers (the body must be an object; "data" when present, else it;
    // which must name "noticeList", resp. "unreadCount").
    static NotificationListResult parseList(const QJsonValue &body);
    static qint64 parseUnreadCount(const QJsonValue &body);

private:
    DioClient &client_;
};
