#include "features/home/home_shell_state.h"

#include "data/api/models_api.h"
#include "data/api/notification_api.h"
#include "data/local/cache_event_bus.h"
#include "data/local/conversation_cache.h"
#include "data/local/local_cache.h"
#include "data/local/stock_dict_manager.h"
#include "data/models/history_rows.h"
#include "data/api/coupon_api.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "features/credit/credit_providers.h"
#include "features/home/widgets/toast.h"
#include "utils/async.h"
#include "utils/clock.h"
#include "utils/logger.h"

#include <QGuiApplication>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <limits>

namespace {
const QString kTag = QStringLiteral("MainLayout");

QString errorText(const std::exception &e) {
    return QString::fromUtf8(e.what());
}

class QtShellTimer : public ShellTimer {
public:
    QtShellTimer(std::chrono::milliseconds interval, std::function<void()> tick) {
        timer_.setInterval(interval);
        QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
        timer_.start();
    }

private:
    QTimer timer_;
};

std::optional<UserInfo> currentUser() {
    return UserNotifier::instance().state();
}

QCoro::Task<> runWithRetries(QString label, std::function<QCoro::Task<>()> action) {
    for (int attempt = 1;; ++attempt) {
        QString error;
        bool done = false;
        try {
            co_await action();
            done = true;
        } catch (const std::exception &e) {
            error = errorText(e);
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        if (done) co_return;
        if (attempt >= HomeShellState::kMaxAttempts) {
            Logger::e(kTag, QStringLiteral("%1 重试 %2 次均失败").arg(label).arg(HomeShellState::kMaxAttempts), error,
                      Logger::currentStack());
            co_return;
        }
        co_await sleepMs(attempt == 1 ? HomeShellState::firstRetryDelay : HomeShellState::secondRetryDelay);
    }
}
}  // namespace

std::unique_ptr<ShellTimer> ShellTimers::startPeriodic(std::chrono::milliseconds interval, std::function<void()> tick) {
    return std::make_unique<QtShellTimer>(interval, std::move(tick));
}

// ---- currentTabProvider ----

CurrentTabNotifier &CurrentTabNotifier::instance() {
    static CurrentTabNotifier *notifier = new CurrentTabNotifier;
    return *notifier;
}

void CurrentTabNotifier::set(PageKey tab) {
    if (tab == tab_) return;
    const PageKey previous = tab_;
    tab_ = tab;
    Q_EMIT changed(previous, tab);
}

// ---- HomeShellState ----

HomeShellState::HomeShellState(HomeShellDeps deps, QObject *parent)
    : QObject(parent), deps_(std::move(deps)), conversations_(deps_.client ? *deps_.client : DioClient::instance()) {
    if (!deps_.client) deps_.client = &DioClient::instance();
    if (!deps_.timers) deps_.timers = std::make_shared<ShellTimers>();
}

HomeShellState::~HomeShellState() {
    pollTimer_.reset();
    disconnect(cacheClearedSub_);
    disconnect(lifecycleSub_);
}

void HomeShellState::start() {
    if (started_) return;
    started_ = true;
    loadCachedUnreadCount();
    startNotificationPolling();
    initHistories();
    if (deps_.followApplicationState && qGuiApp) {
        lifecycleSub_ =
            connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
                switch (s) {
                    case Qt::ApplicationActive:
                        handleLifecycle(AppLifecycle::resumed);
                        break;
                    case Qt::ApplicationInactive:
                        handleLifecycle(AppLifecycle::inactive);
                        break;
                    case Qt::ApplicationHidden:
                        handleLifecycle(AppLifecycle::hidden);
                        break;
                    case Qt::ApplicationSuspended:
                        handleLifecycle(AppLifecycle::paused);
                        break;
                }
            });
    }
    cacheClearedSub_ =
        connect(&CacheEventBus::instance(), &CacheEventBus::cacheCleared, this, &HomeShellState::onCacheCleared);
    // The credit status in a later turn, while the shell still exists.
    QTimer::singleShot(0, this, [] { detach(CreditStatusNotifier::instance().fetch()); });
    if (deps_.warmStockDictionary) detach(StockDictManager::instance().init());
}

ChatPageInputs HomeShellState::chatInputs() const {
    ChatPageInputs in;
    in.activeThreadId = activeThreadId_;
    in.agentName = agentName_;
    in.agentDescription = agentDescription_;
    in.agentDisplayName = agentDisplayName_;
    in.agentDefaultPrompt = agentDefaultPrompt_;
    in.initialPrompt = initialPrompt_;
    return in;
}

ScaffoldState HomeShellState::scaffoldState() const {
    ScaffoldState s;
    s.currentPage = currentPage_;
    s.unreadCount = unreadCount_;
    s.notifPanelShown = showNotifPanel_;
    s.overlays = overlays_;
    s.accountCenterTab = accountCenterTab_;
    s.sidebarCollapsed = sidebarCollapsed_;
    return s;
}

HistoryViewProps HomeShellState::historyProps() const {
    HistoryViewProps p;
    p.history = histories_;
    p.activeThreadId = activeThreadId_;
    p.hasMore = hasMoreHistories_;
    p.isLoading = isLoadingHistories_;
    return p;
}

QString HomeShellState::unreadCountKey() {
    return QStringLiteral("unread_count_") + UserNotifier::instance().userKey(QStringLiteral("guest"));
}

QString HomeShellState::historiesCacheKey() const {
    const auto user = currentUser();
    return user ? QStringLiteral("cache_histories_") + user->userId : QString();
}

void HomeShellState::clearAgent() {
    agentName_.reset();
    agentDescription_.reset();
    agentDisplayName_.reset();
    agentDefaultPrompt_.reset();
}

void HomeShellState::markActive(const std::optional<QString> &threadId) {
    for (HistItem &row : histories_) row.active = threadId && row.threadId == *threadId;
}

void HomeShellState::afterNextFrame(std::function<void()> step) {
    QTimer::singleShot(0, this, std::move(step));
}

void HomeShellState::fetchCredit() {
    detach(CreditAccountNotifier::instance().fetch());
    detach(CreditStatusNotifier::instance().fetch());
}

// ---- tabs ----

void HomeShellState::nav(PageKey key) {
    currentPage_ = key;
    CurrentTabNotifier::instance().set(key);
    if (key == PageKey::scenario) clearAgent();
    if (key == PageKey::chat) {
        activeThreadId_.reset();
        clearAgent();
    }
    Q_EMIT changed();
    QTimer::singleShot(0, this, [this, key] { detach(refreshTabIfStale(key)); });
}

QCoro::Task<> HomeShellState::refreshTabIfStale(PageKey key) {
    QPointer<HomeShellState> self(this);
    try {
        switch (key) {
            case PageKey::chat:
                co_await refreshChatModelsIfStale();
                break;
            case PageKey::history:
                co_await refreshHistoriesIfStale();
                break;
            case PageKey::scenario:
            case PageKey::tasks:
            case PageKey::watchlist: {
                const auto &lookup = key == PageKey::scenario ? deps_.scenarioKey
                                     : key == PageKey::tasks  ? deps_.tasksKey
                                                              : deps_.watchlistKey;
                if (RefreshableTab *tab = lookup ? lookup() : nullptr) co_await tab->refreshIfStale();
                break;
            }
            case PageKey::account:
                break;
        }
    } catch (const std::exception &e) {
        Logger::w(kTag,
                  QStringLiteral("_refreshTabIfStale(%1) failed (silent): %2").arg(pageKeyText(key), errorText(e)));
    }
    if (!self) co_return;
    const auto user = currentUser();
    if (user && !user->userId.isEmpty() && LocalCache::isStale(QStringLiteral("cache_credit_status_") + user->userId))
        detach(CreditStatusNotifier::instance().fetch());
}

QCoro::Task<> HomeShellState::refreshChatModelsIfStale() {
    const QString key = QStringLiteral("cache_models");
    if (!LocalCache::isStale(key)) co_return;
    Logger::i(kTag, QStringLiteral("models stale (>20m), silent reload"));
    try {
        ModelsApi api(*deps_.client);
        const ModelsResponse response = co_await api.list();
        if (!response.models.isEmpty()) {
            LocalCache::saveList<ModelInfo>(key, response.models);
            LocalCache::setLastFetchTs(key);
        }
    } catch (const std::exception &e) {
        Logger::w(kTag, QStringLiteral("_refreshChatModelsIfStale failed (silent): ") + errorText(e));
    }
}

QCoro::Task<> HomeShellState::refreshHistoriesIfStale() {
    const auto user = currentUser();
    if (!user || user->userId.isEmpty()) co_return;
    try {
        if (LocalCache::isStale(QStringLiteral("cache_histories_") + user->userId) && !isLoadingHistories_) {
            Logger::i(kTag, QStringLiteral("history stale (>20m), silent reload"));
            co_await loadHistories(true, true);
        }
    } catch (const std::exception &e) {
        Logger::w(kTag, QStringLiteral("_refreshHistoriesIfStale failed (silent): ") + errorText(e));
    }
}

void HomeShellState::startChatWithStock(const QString &code, const QString &name) {
    initialPrompt_ = QStringLiteral("请帮我分析一下 ") + name + QStringLiteral("（") + code +
                     QStringLiteral("）的投资价值与近期走势");
    clearAgent();
    currentPage_ = PageKey::chat;
    activeThreadId_.reset();
    markActive(std::nullopt);
    Q_EMIT changed();
    // The chat page takes the prompt from this one update.
    afterNextFrame([this] {
        initialPrompt_.reset();
        Q_EMIT changed();
        fetchCredit();
    });
}

void HomeShellState::selectAgent(const Agent &agent) {
    agentName_ = agent.name;
    agentDescription_ = agent.description;
    agentDisplayName_ = agent.displayName;
    agentDefaultPrompt_ = agent.defaultPrompt;
    currentPage_ = PageKey::chat;
    activeThreadId_.reset();
    Q_EMIT changed();
}

// ---- overlays ----

void HomeShellState::openAccountCenter() {
    accountCenterTab_ = 0;
    overlays_.accountCenter = true;
    Q_EMIT changed();
}

void HomeShellState::openAccountCenterWithTab() {
    accountCenterTab_ = 3;
    showNotifPanel_ = false;
    overlays_.accountCenter = true;
    Q_EMIT changed();
}

void HomeShellState::openMcpManage() {
    overlays_.mcpManage = true;
    Q_EMIT changed();
}

void HomeShellState::openChannelBind() {
    overlays_.channelBind = true;
    Q_EMIT changed();
}

void HomeShellState::openSettings() {
    overlays_.settings = true;
    Q_EMIT changed();
}

void HomeShellState::openAbout() {
    overlays_.about = true;
    Q_EMIT changed();
}

void HomeShellState::closeAccountCenter() {
    overlays_.accountCenter = false;
    Q_EMIT changed();
}

void HomeShellState::closeMcpManage() {
    overlays_.mcpManage = false;
    Q_EMIT changed();
}

void HomeShellState::closeChannelBind() {
    overlays_.channelBind = false;
    Q_EMIT changed();
}

void HomeShellState::closeSettings() {
    overlays_.settings = false;
    Q_EMIT changed();
}

void HomeShellState::closeAbout() {
    overlays_.about = false;
    Q_EMIT changed();
}

void HomeShellState::toggleNotifPanel() {
    showNotifPanel_ = !showNotifPanel_;
    Q_EMIT changed();
}

void HomeShellState::closeNotifPanel() {
    if (!showNotifPanel_) return;
    showNotifPanel_ = false;
    Q_EMIT changed();
}

void HomeShellState::openThreadFromNotice(const QString &threadId) {
    showNotifPanel_ = false;
    activeThreadId_ = threadId;
    currentPage_ = PageKey::chat;
    Q_EMIT changed();
}

void HomeShellState::openTasksFromNotice(const QString &) {
    showNotifPanel_ = false;
    currentPage_ = PageKey::tasks;
    Q_EMIT changed();
}

void HomeShellState::toggleSidebar() {
    sidebarCollapsed_ = !sidebarCollapsed_;
    Q_EMIT changed();
}

// ---- keyboard ----

bool HomeShellState::handleKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    if (autoRepeat) return false;
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (ctrl && key == Qt::Key_N) {
        createNewConversation();
        if (currentPage_ != PageKey::chat) {
            currentPage_ = PageKey::chat;
            Q_EMIT changed();
        }
        return true;
    }
    if (ctrl && key == Qt::Key_T) {
        currentPage_ = PageKey::tasks;
        Q_EMIT changed();
        return true;
    }
    if (key == Qt::Key_Escape) {
        // The About overlay is not closed by Escape.
        if (showNotifPanel_)
            showNotifPanel_ = false;
        else if (overlays_.accountCenter)
            overlays_.accountCenter = false;
        else if (overlays_.mcpManage)
            overlays_.mcpManage = false;
        else if (overlays_.channelBind)
            overlays_.channelBind = false;
        else if (overlays_.settings)
            overlays_.settings = false;
        else
            return false;
        Q_EMIT changed();
        return true;
    }
    return false;
}

// ---- unread count ----

void HomeShellState::loadCachedUnreadCount() {
    const qint64 stored = SettingsStore::getInt(unreadCountKey());
    if (stored > 0) {
        unreadCount_ = int(std::min<qint64>(stored, std::numeric_limits<int>::max()));
        Q_EMIT changed();
    }
}

void HomeShellState::startNotificationPolling() {
    pollTimer_.reset();
    detach(pollUnreadCount());
    QPointer<HomeShellState> self(this);
    pollTimer_ = deps_.timers->startPeriodic(unreadPollInterval, [self] {
        if (self) detach(self->pollUnreadCount());
    });
}

QCoro::Task<> HomeShellState::pollUnreadCount() {
    // One poll at a time: a tick or a resume while one waits for the server makes no second one.
    if (pollInFlight_) co_return;
    pollInFlight_ = true;
    QPointer<HomeShellState> self(this);
    try {
        NotificationApi api(*deps_.client);
        const qint64 count = co_await api.getUnreadCount();
        if (!self) co_return;
        const int shown = int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
        if (shown != unreadCount_) {
            unreadCount_ = shown;
            Q_EMIT changed();
        }
        SettingsStore::setInt(unreadCountKey(), count);
    } catch (...) {
        // Swallowed: the count and the stored value stay.
    }
    if (self) pollInFlight_ = false;
}

void HomeShellState::handleLifecycle(AppLifecycle state) {
    if (state == AppLifecycle::resumed)
        startNotificationPolling();
    else
        pollTimer_.reset();
}

void HomeShellState::handleNotifUnreadChanged(int count) {
    const int value = qMax(0, count);
    if (value == unreadCount_) return;
    unreadCount_ = value;
    Q_EMIT changed();
    SettingsStore::setInt(unreadCountKey(), value);
}

// ---- start, cache clear, logout ----

void HomeShellState::initHistories() {
    const auto user = currentUser();
    if (!user || user->userId.isEmpty()) {
        Logger::w(kTag, QStringLiteral("user not set at _initHistories (splash should have set it), skip"));
        return;
    }
    Logger::i(kTag, QStringLiteral("user ready: userId=%1, nickname=%2").arg(user->userId, user->nickname));
    QList<HistItem> cached = ConversationCache::load(user->userId);
    if (!cached.isEmpty()) {
        Logger::i(kTag, QStringLiteral("loaded %1 cached histories").arg(cached.size()));
        HistoryRows::sort(cached);
        histories_ = cached;
        Q_EMIT changed();
    }
    Logger::i(kTag, QStringLiteral("calling _loadHistories from _initHistories"));
    detach(loadHistories());
}

void HomeShellState::onCacheCleared() {
    Logger::i(kTag, QStringLiteral("收到缓存清除事件，清空历史对话列表并重新加载"));
    histories_.clear();
    historyOffset_ = 0;
    hasMoreHistories_ = true;
    unreadCount_ = 0;
    Q_EMIT changed();
    detach(loadHistories(true, false));
}

void HomeShellState::handleLogout() {
    SettingsStore::setBool(QStringLiteral("auto_login"), false);
    detach(deps_.client->setToken(std::nullopt));
    const QString unreadKey = unreadCountKey();
    UserNotifier::instance().clear();
    SettingsStore::remove(QStringLiteral("credit_rate"));
    SettingsStore::remove(QStringLiteral("recharge_presets"));
    SettingsStore::remove(unreadKey);
    if (deps_.goToLogin) deps_.goToLogin();
}

QCoro::Task<> HomeShellState::checkPendingCoupons() {
    QPointer<HomeShellState> self(this);
    try {
        CouponApi api(*deps_.client);
        const QList<MyCoupon> coupons = co_await api.listMyCoupons();
        int usable = 0;
        for (const MyCoupon &c : coupons) usable += c.isUsable() ? 1 : 0;
        if (usable > 0 && self)
            ToastNotifier::instance().show(QStringLiteral("您有 %1 张优惠券待使用，去账户中心使用").arg(usable),
                                           ToastType::info);
    } catch (const std::exception &e) {
        Logger::w(kTag, QStringLiteral("检测优惠券失败（不影响主流程）: ") + errorText(e));
    }
}

// ---- history ----

void HomeShellState::saveHistoriesToCache() const {
    const auto user = currentUser();
    if (!user) return;
    ConversationCache::save(user->userId, histories_);
}

QCoro::Task<> HomeShellState::loadHistories(bool reset, bool silent) {
    QPointer<HomeShellState> self(this);
    if (isLoadingHistories_ && !reset) co_return;
    if (!silent) {
        isLoadingHistories_ = true;
        Q_EMIT changed();
    }
    const QString cacheKey = historiesCacheKey();
    const int offset = reset ? 0 : historyOffset_;
    Logger::i(kTag, QStringLiteral("_loadHistories called, reset=%1, offset=%2")
                        .arg(reset ? QStringLiteral("true") : QStringLiteral("false"))
                        .arg(offset));
    ConversationApi api(conversations_);
    try {
        const std::optional<QList<Thread>> page = co_await api.trySearch(offset);
        const QList<Thread> threads = page.value_or(QList<Thread>());
        Logger::i(kTag, QStringLiteral("_loadHistories got %1 threads from API").arg(threads.size()));
        if (self) {
            if (reset) {
                if (threads.isEmpty() && !histories_.isEmpty()) {
                    Logger::w(
                        kTag,
                        QStringLiteral("_loadHistories: API 返回空，保留缓存中的 %1 条记录").arg(histories_.size()));
                } else {
                    QList<HistItem> rows;
                    rows.reserve(threads.size());
                    for (const Thread &t : threads)
                        rows.append(HistoryRows::fromThread(t, activeThreadId_ && *activeThreadId_ == t.threadId));
                    histories_ = rows;
                }
                historyOffset_ = int(threads.size());
            } else {
                QSet<QString> known;
                for (const HistItem &row : std::as_const(histories_)) known.insert(row.threadId);
                int appended = 0;
                for (const Thread &t : threads) {
                    if (known.contains(t.threadId)) continue;
                    known.insert(t.threadId);
                    histories_.append(HistoryRows::fromThread(t, activeThreadId_ && *activeThreadId_ == t.threadId));
                    ++appended;
                }
                historyOffset_ += appended;
            }
            hasMoreHistories_ = threads.size() >= kHistoryPageSize;
            HistoryRows::sort(histories_);
            Q_EMIT changed();
            saveHistoriesToCache();
            // Fresh only after a search that really answered: a failed one leaves the key stale,
            // so the next visit tries again.
            if (reset && !cacheKey.isEmpty() && page) {
                LocalCache::saveList<HistItem>(cacheKey, histories_);
                LocalCache::setLastFetchTs(cacheKey);
            }
        }
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("loadHistories error"), errorText(e));
    }
    if (self && !silent) {
        isLoadingHistories_ = false;
        Q_EMIT changed();
    }
}

void HomeShellState::onHistoriesScroll(std::optional<ScrollMetrics> sidebar, std::optional<ScrollMetrics> historyPage) {
    if (!hasMoreHistories_ || isLoadingHistories_) return;
    const auto nearEnd = [](const std::optional<ScrollMetrics> &m) {
        return m && m->pixels >= m->maxExtent - kLoadMoreDistance;
    };
    const bool load = sidebar ? nearEnd(sidebar) : nearEnd(historyPage);
    if (load) detach(loadHistories(false, false));
}

void HomeShellState::onThreadCreated(const QString &threadId) {
    activeThreadId_ = threadId;
    bool present = false;
    for (const HistItem &row : std::as_const(histories_)) present = present || row.threadId == threadId;
    if (!present) {
        histories_.prepend(HistoryRows::placeholder(threadId, Clock::nowLocal()));
        HistoryRows::sort(histories_);
    }
    Q_EMIT changed();
    saveHistoriesToCache();
    QPointer<HomeShellState> self(this);
    fireAndForget(QStringLiteral("获取新对话详情 threadId=") + threadId,
                  [self, api = ConversationApi(conversations_), threadId]() mutable -> QCoro::Task<> {
                      const Thread thread = co_await api.get(threadId);
                      if (!self) co_return;
                      for (HistItem &row : self->histories_) {
                          if (row.threadId == threadId) {
                              row = HistoryRows::fromThread(thread, false);
                              break;
                          }
                      }
                      HistoryRows::sort(self->histories_);
                      Q_EMIT self->changed();
                      self->saveHistoriesToCache();
                  });
}

void HomeShellState::createNewConversation() {
    if (!activeThreadId_ && currentPage_ == PageKey::chat) return;
    currentPage_ = PageKey::chat;
    activeThreadId_.reset();
    clearAgent();
    markActive(std::nullopt);
    Q_EMIT changed();
    afterNextFrame([] { fetchCredit(); });
}

void HomeShellState::selectFromHistoryPage(const QString &threadId) {
    currentPage_ = PageKey::chat;
    activeThreadId_ = threadId;
    clearAgent();
    markActive(threadId);
    Q_EMIT changed();
}

void HomeShellState::selectFromSidebar(const QString &threadId) {
    selectFromHistoryPage(threadId);
    QPointer<HomeShellState> self(this);
    // Handles its own failure, so it is never retried.
    fireAndForget(QStringLiteral("历史点进恢复智能体标识 threadId=") + threadId,
                  [self, api = ConversationApi(conversations_), threadId]() mutable -> QCoro::Task<> {
                      try {
                          const Thread thread = co_await api.get(threadId);
                          if (!self || !thread.isAgentDirect()) co_return;
                          const QString name =
                              thread.metadata
                                  ? thread.metadata->value(QStringLiteral("agent_name")).toString().trimmed()
                                  : QString();
                          if (name.isEmpty()) co_return;
                          if (self && self->activeThreadId_ == threadId) {
                              self->agentName_ = name;
                              self->agentDisplayName_.reset();
                              self->agentDescription_.reset();
                              Q_EMIT self->changed();
                          }
                      } catch (const std::exception &e) {
                          Logger::w(kTag, QStringLiteral("历史点进恢复智能体标识失败: ") + errorText(e));
                      }
                  });
}

void HomeShellState::renameHistory(const QString &threadId, const QString &title) {
    for (HistItem &row : histories_) {
        if (row.threadId == threadId) {
            row.title = title;
            break;
        }
    }
    Q_EMIT changed();
    saveHistoriesToCache();
    ToastNotifier::instance().show(QStringLiteral("已重命名"), ToastType::success);
    fireAndForget(QStringLiteral("重命名 threadId=") + threadId,
                  [api = ConversationApi(conversations_), threadId, title]() mutable -> QCoro::Task<> {
                      QJsonObject metadata{{QStringLiteral("title"), title}};
                      co_await api.patch(threadId, std::move(metadata));
                  });
}

void HomeShellState::togglePin(const QString &threadId, bool pinned) {
    for (HistItem &row : histories_) {
        if (row.threadId == threadId) {
            row.pinned = pinned;
            break;
        }
    }
    HistoryRows::sort(histories_);
    Q_EMIT changed();
    saveHistoriesToCache();
    ToastNotifier::instance().show(pinned ? QStringLiteral("已置顶") : QStringLiteral("已取消置顶"),
                                   ToastType::success);
    fireAndForget(QStringLiteral("置顶更新 threadId=") + threadId,
                  [api = ConversationApi(conversations_), threadId, pinned]() mutable -> QCoro::Task<> {
                      QJsonObject metadata{{QStringLiteral("pinned"), pinned}};
                      co_await api.patch(threadId, std::move(metadata));
                  });
}

QCoro::Task<> HomeShellState::deleteHistory(QString threadId) {
    QPointer<HomeShellState> self(this);
    ConversationApi api(conversations_);
    bool yes = true;
    if (deps_.confirmDelete) yes = co_await deps_.confirmDelete();
    if (!yes) co_return;
    if (self) {
        const bool wasActive = activeThreadId_ == threadId;
        histories_.removeIf([&](const HistItem &row) { return row.threadId == threadId; });
        if (wasActive) {
            activeThreadId_.reset();
            clearAgent();
        }
        Q_EMIT changed();
        saveHistoriesToCache();
        ToastNotifier::instance().show(QStringLiteral("已删除"), ToastType::success);
    }
    // Also when the shell is gone by now.
    fireAndForget(QStringLiteral("删除 threadId=") + threadId,
                  [api, threadId]() mutable -> QCoro::Task<> { co_await api.remove(threadId); });
}

void HomeShellState::fireAndForget(const QString &label, std::function<QCoro::Task<>()> action) {
    QTimer::singleShot(
        0, [label, action = std::move(action)]() mutable { detach(runWithRetries(label, std::move(action))); });
}
