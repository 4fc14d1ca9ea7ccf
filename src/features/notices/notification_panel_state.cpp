/*
 * Holds the panel's data and runs its network work: a list model, the unread count, and loads that
 * first show the local cache and then the server's list. Mark-read, mark-all, delete and clear-all
 * change the model at once, save the cache and emit changed, and only then call the server. A
 * failed delete or clear restores the earlier list. Each write bumps a generation counter, and a
 * load whose answer may predate a write is dropped and redone once all writes end. Tapping a
 * notice marks it read, asks to close the panel, then emits where to go.
 */
#include "features/notices/notification_panel_state.h"

#include "data/local/cache_event_bus.h"
#include "data/local/local_cache.h"
#include "data/network/dio_client.h"
#include "data/providers/user_notifier.h"
#include "features/notices/notification_format.h"
#include "utils/async.h"
#include "utils/clock.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QPointer>
#include <algorithm>
#include <limits>

namespace {
const QString kNotificationPanelStateTag = QStringLiteral("NotificationPanel");
}

NotificationPanelState::NotificationPanelState(NotificationPanelDeps deps, QObject *parent)
    : QObject(parent),
      deps_(std::move(deps)),
      api_(deps_.client ? *deps_.client : DioClient::instance()),
      model_(new NotificationListModel(this)) {
    // Without a clock in the deps, the local system clock is used.
    if (!deps_.now) deps_.now = [] { return Clock::nowLocal(); };
}

NotificationPanelState::~NotificationPanelState() = default;

QString NotificationPanelState::cacheKey() {
    return NotificationItem::cacheKey(UserNotifier::instance().state());
}

void NotificationPanelState::start() {
    if (deps_.followCacheClears)
        connect(&CacheEventBus::instance(), &CacheEventBus::cacheCleared, this,
                &NotificationPanelState::onCacheCleared);
    detach(loadNotices());
}

void NotificationPanelState::setVisible(bool visible) {
    // Only a change from hidden to shown reloads; repeated calls with true start nothing more.
    const bool opened = visible && !visible_;
    visible_ = visible;
    if (opened) detach(loadNotices());
}

void NotificationPanelState::setUnread(int count) {
    unread_ = count;
    Q_EMIT unreadCountChanged(count);
}

void NotificationPanelState::saveCache() const {
    saveCache(cacheKey());
}

void NotificationPanelState::saveCache(const QString &key) const {
    LocalCache::saveList<NotificationItem>(key, model_->items());
}

void NotificationPanelState::beginWrite() {
    // Both beginWrite and endWrite bump the generation, so any read that overlaps a write in any
    // way sees a different value when it finishes.
    ++writesInFlight_;
    ++writeGeneration_;
}

void NotificationPanelState::endWrite() {
    --writesInFlight_;
    ++writeGeneration_;
    // When the last write ends and a load was dropped meanwhile, one fresh load starts now.
    if (writesInFlight_ == 0 && reloadAfterWrites_) reloadOnceQuiet();
}

void NotificationPanelState::reloadOnceQuiet() {
    // The flag means "load when writes reach zero"; with no writes in flight, the load starts at
    // once and the flag is cleared.
    reloadAfterWrites_ = writesInFlight_ > 0;
    if (!reloadAfterWrites_) detach(loadNotices());
}

QCoro::Task<> NotificationPanelState::loadNotices() {
    CoroGuard guard(this);
    const QString key = cacheKey();
    const QList<NotificationItem> cached = LocalCache::loadList<NotificationItem>(key, &NotificationItem::fromJson);
    bool cacheShown = false;
    // A non-empty cache is shown at once and ends the spinner; an empty one leaves loading_ as it
    // was.
    if (!cached.isEmpty()) {
        model_->reset(cached);
        loading_ = false;
        cacheShown = true;
        Q_EMIT changed();
    }
    NotificationApi api = api_;
    // The answer is the server's word only if none of our changes was on its way meanwhile.
    const quint64 writeGeneration = writeGeneration_;
    const bool quiet = writesInFlight_ == 0;
    ++readsInFlight_;
    try {
        NotificationListResult result = co_await guard(api.list());
        --readsInFlight_;
        // Example: a markAsRead that begins while the request is out changes writeGeneration_, so
        // this answer is discarded and the reload waits until that write ends.
        if (!quiet || writeGeneration != writeGeneration_) {
            reloadOnceQuiet();
            co_return;
        }
        model_->reset(std::move(result.noticeList));  // an empty answer replaces the cache too
        loading_ = false;
        // The server's count is clamped into int range, so a negative count becomes 0.
        setUnread(int(std::clamp<qint64>(result.totalUnread, 0, std::numeric_limits<int>::max())));
        saveCache(key);  // the asking user's, also when another signed in meanwhile
        Q_EMIT changed();
    } catch (const std::exception &e) {
        Logger::w(kNotificationPanelStateTag, QStringLiteral("loadNotices failed: %1").arg(errorText(e)));
        guard.check();
        --readsInFlight_;
        // With a cache shown, a failed load changes nothing; without one, the spinner ends and the
        // model keeps the rows it held.
        if (!cacheShown) {
            loading_ = false;
            Q_EMIT changed();
        }
    }
}

void NotificationPanelState::onCacheCleared() {
    Logger::i(kNotificationPanelStateTag, QStringLiteral("收到缓存清除事件，清空消息列表并重新加载"));
    // Emptying the model and setting loading_ makes the panel show the spinner until the reload
    // answers.
    model_->reset({});
    loading_ = true;
    Q_EMIT changed();
    detach(loadNotices());
}

QCoro::Task<> NotificationPanelState::markAsRead(QString id) {
    const int row = model_->indexOf(id);
    // Unknown ids and notices already read do nothing, so a repeated tap lowers the count only
    // once.
    if (row < 0 || model_->at(row).read) co_return;
    model_->markRead(row);
    // The count is never lowered below zero here.
    if (unread_ > 0) setUnread(unread_ - 1);
    saveCache();
    Q_EMIT changed();
    beginWrite();
    CoroGuard guard(this);
    NotificationApi api = api_;
    QStringList ids;
    ids << id;
    co_await guard(api.markAsRead(ids));  // never fails; the notice stays read here whatever the server did
    endWrite();
}

QCoro::Task<> NotificationPanelState::markAllRead() {
    // The model and count change before the request, and the request's outcome is not checked.
    model_->markAllRead();
    setUnread(0);
    saveCache();
    Q_EMIT changed();
    beginWrite();
    CoroGuard guard(this);
    NotificationApi api = api_;
    co_await guard(api.markAllAsRead());
    endWrite();
}

QCoro::Task<> NotificationPanelState::deleteItem(QString id) {
    // The whole list is copied before removal, so a failed delete restores the exact earlier rows
    // and order.
    const QList<NotificationItem> before = model_->items();
    const int row = model_->indexOf(id);
    const bool wasUnread = row >= 0 && !model_->at(row).read;
    model_->removeId(id);
    if (wasUnread && unread_ > 0) setUnread(unread_ - 1);
    saveCache();
    Q_EMIT changed();
    beginWrite();
    CoroGuard guard(this);
    NotificationApi api = api_;
    const bool ok = co_await guard(api.deleteNotice(id));
    if (!ok) {
        model_->reset(before);
        // One is added to the current count, not to the count held before the delete, since other
        // changes may have come in while waiting.
        if (wasUnread) setUnread(unread_ + 1);
        Q_EMIT changed();
    }
    endWrite();
}

QCoro::Task<> NotificationPanelState::clearAll() {
    const QList<NotificationItem> before = model_->items();
    const int unreadBefore = model_->unreadRows();
    model_->reset({});
    setUnread(0);
    saveCache();
    Q_EMIT changed();
    beginWrite();
    CoroGuard guard(this);
    NotificationApi api = api_;
    const bool ok = co_await guard(api.clearAllNotices());
    if (!ok) {
        model_->reset(before);
        setUnread(unreadBefore);  // what the kept list holds, not the count held before
        Q_EMIT changed();
    }
    // endWrite also runs after a restore, so a load dropped during the clear is redone.
    endWrite();
}

void NotificationPanelState::tapItem(const QString &id) {
    const int row = model_->indexOf(id);
    if (row < 0) return;
    // The notice is copied because closing may destroy this state and its model.
    const NotificationItem notice = model_->at(row);
    detach(markAsRead(id));  // its screen change happens before the next step
    // Closing may hide or even rebuild the panel, and this state with it.
    const QPointer<NotificationPanelState> alive(this);
    Q_EMIT closeRequested();
    if (!alive) return;
    const notices::Route route = notices::routeOf(notice);
    switch (route.kind) {
        case notices::Route::Kind::thread:
            Q_EMIT threadOpenRequested(route.threadId);
            break;
        case notices::Route::Kind::task:
            // A task notice without a run id still opens the tasks tab, with an empty id.
            Q_EMIT taskOpenRequested(route.runId.value_or(QString()));
            break;
        case notices::Route::Kind::coupons:
            Q_EMIT couponsOpenRequested();
            break;
        case notices::Route::Kind::none:
            break;
    }
}
