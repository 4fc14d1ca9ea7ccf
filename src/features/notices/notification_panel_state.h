#pragma once

// The notice panel without its widgets: the list (cached first, then the server's), the loading
// flag, the unread count the panel reports to the shell, and the operations on notices. Every
// change shows at once and is saved to the per-user cache; a failed delete or clear puts back the
// whole list as it was when that operation began. Operations are not serialised, so a list answer
// to a request sent before a change reached the server is dropped (it would put the change back)
// and the list is read again once no change is on its way.
//
// "The panel is still alive" is the life of this object: every step after an await checks it.

#include "data/api/notification_api.h"
#include "features/notices/notification_list_model.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <functional>

class DioClient;

struct NotificationPanelDeps {
    DioClient *client = nullptr;     // default: DioClient::instance()
    std::function<QDateTime()> now;  // default: the app's clock (local time)
    bool followCacheClears = true;   // listen to the cache-cleared broadcast
};

class NotificationPanelState : public QObject {
    Q_OBJECT
public:
    explicit NotificationPanelState(NotificationPanelDeps deps = {}, QObject *parent = nullptr);
    ~NotificationPanelState() override;

    // Creation: the cache-cleared subscription and the first load. Apart from the constructor so
    // the view can connect first.
    void start();
    // The owner's `visible`: a change from hidden to shown loads again.
    void setVisible(bool visible);

    // ---- state ----
    NotificationListModel *model() const { return model_; }
    const QList<NotificationItem> &items() const { return model_->items(); }
    bool isLoading() const { return loading_; }
    // A list request is waiting for its answer.
    bool isReading() const { return readsInFlight_ > 0; }
    int unreadCount() const { return unread_; }
    bool hasUnread() const { return model_->unreadRows() > 0; }
    bool isEmpty() const { return model_->rowCount() == 0; }
    QDateTime now() const { return deps_.now(); }
    // The cache key of the signed-in user.
    static QString cacheKey();

    // ---- operations ----
    QCoro::Task<> loadNotices();
    void onCacheCleared();
    QCoro::Task<> markAsRead(QString id);
    QCoro::Task<> markAllRead();
    QCoro::Task<> deleteItem(QString id);
    QCoro::Task<> clearAll();
    // Marks the notice read, hides the panel and opens what the notice names.
    void tapItem(const QString &id);

Q_SIGNALS:
    void changed();  // the flags, the count or the list
    // What the panel tells its owner.
    void unreadCountChanged(int count);
    void closeRequested();
    void threadOpenRequested(const QString &threadId);
    void taskOpenRequested(const QString &runId);
    void couponsOpenRequested();

private:
    void setUnread(int count);
    void saveCache() const;  // under the signed-in user's key
    void saveCache(const QString &key) const;
    // A change on its way to the server: begun before its request, ended once it is answered.
    void beginWrite();
    void endWrite();
    // Reads the list again now, or once the last change on its way is answered.
    void reloadOnceQuiet();

    NotificationPanelDeps deps_;
    NotificationApi api_;
    NotificationListModel *model_;
    bool loading_ = true;
    int unread_ = 0;
    bool visible_ = false;
    int readsInFlight_ = 0;
    int writesInFlight_ = 0;
    quint64 writeGeneration_ = 0;  // counts every begun and ended change
    bool reloadAfterWrites_ = false;
};
