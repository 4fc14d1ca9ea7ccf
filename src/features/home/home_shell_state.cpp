#include "features/home/home_shell_state.h"

#include "data/api/coupon_api.h"
#include "data/local/cache_event_bus.h"
#include "data/local/stock_dict_manager.h"
#include "data/models/history_rows.h"
#include "data/network/api_error.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/toast.h"
#include "features/credit/credit_providers.h"
#include "utils/async.h"
#include "utils/clock.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QTimer>
#include <exception>
#include <utility>

namespace {
const QString kHomeShellStateTag = QStringLiteral("MainLayout");

}  // namespace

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
    history_ = new ConversationHistory(
        *deps_.client, deps_.timers, [this] { return chat_.activeThreadId; }, this);
    connect(history_, &ConversationHistory::statusChanged, this, &HomeShellState::historyChanged);
    HistoryListModel *rows = history_->model();
    for (auto rowSignal : {&HistoryListModel::rowsInserted, &HistoryListModel::rowsRemoved})
        connect(rows, rowSignal, this, &HomeShellState::historyChanged);
    connect(rows, &HistoryListModel::modelReset, this, &HomeShellState::historyChanged);
    unread_ = new UnreadPoll(*deps_.client, deps_.timers, this);
    connect(unread_, &UnreadPoll::countChanged, this, [this](int count) {
        scaffold_.unreadCount = count;
        Q_EMIT unreadCountChanged(count);
    });
    tabs_ = new TabRefresh(*deps_.client,
                           TabRefresh::Tabs{.scenario = deps_.scenarioKey,
                                            .tasks = deps_.tasksKey,
                                            .watchlist = deps_.watchlistKey,
                                            .history = [this] { return history_->refreshIfStale(); }},
                           this);
    connect(&UserNotifier::instance(), &UserNotifier::changed, this, &HomeShellState::userChanged);
    connect(&CreditAccountNotifier::instance(), &CreditAccountNotifier::changed, this, &HomeShellState::creditChanged);
    connect(&CreditStatusNotifier::instance(), &CreditStatusNotifier::changed, this, &HomeShellState::creditChanged);
}

HomeShellState::~HomeShellState() {
    disconnect(cacheClearedSub_);
}

void HomeShellState::start() {
    if (started_) return;
    started_ = true;
    unread_->start();
    history_->init();
    if (deps_.followApplicationState) unread_->followApplicationState();
    cacheClearedSub_ =
        connect(&CacheEventBus::instance(), &CacheEventBus::cacheCleared, this, &HomeShellState::onCacheCleared);
    // The credit status in a later turn, while the shell still exists.
    QTimer::singleShot(0, this, [] { detach(CreditStatusNotifier::instance().fetch()); });
    if (deps_.warmStockDictionary) detach(StockDictManager::instance().init());
}

HistoryViewStatus HomeShellState::historyStatus() const {
    return HistoryViewStatus{.hasMore = history_->hasMore(), .isLoading = history_->isLoading()};
}

void HomeShellState::clearAgent() {
    chat_.agentName.reset();
    chat_.agentDescription.reset();
    chat_.agentDisplayName.reset();
    chat_.agentDefaultPrompt.reset();
}

// The chat's inputs changed: the lists follow the thread it shows.
void HomeShellState::chatChanged() {
    ++chatGeneration_;
    history_->model()->setSelected(chat_.activeThreadId);
    Q_EMIT chatInputsChanged();
}

void HomeShellState::setPage(PageKey page) {
    // Every way to a page tells the tabs, so one left by a shortcut, a notice or a history row
    // still reloads when the user comes back to it.
    CurrentTabNotifier::instance().set(page);
    if (page == scaffold_.currentPage) return;
    ++chatGeneration_;
    scaffold_.currentPage = page;
    Q_EMIT currentPageChanged(page);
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
    CurrentTabNotifier::instance().set(key);
    if (key == PageKey::scenario) clearAgent();
    if (key == PageKey::chat) {
        chat_.activeThreadId.reset();
        clearAgent();
    }
    setPage(key);
    chatChanged();
    QTimer::singleShot(0, this, [this, key] { detach(refreshTabIfStale(key)); });
}

void HomeShellState::startChatWithStock(const QString &code, const QString &name) {
    chat_.initialPrompt = QStringLiteral("请帮我分析一下 ") + name + QStringLiteral("（") + code +
                          QStringLiteral("）的投资价值与近期走势");
    clearAgent();
    chat_.activeThreadId.reset();
    history_->markActive(std::nullopt);
    setPage(PageKey::chat);
    chatChanged();
    // The chat page takes the prompt from this one update.
    afterNextFrame([this] {
        chat_.initialPrompt.reset();
        chatChanged();
        fetchCredit();
    });
}

void HomeShellState::selectAgent(const Agent &agent) {
    chat_.agentName = agent.name;
    chat_.agentDescription = agent.description;
    chat_.agentDisplayName = agent.displayName;
    chat_.agentDefaultPrompt = agent.defaultPrompt;
    chat_.activeThreadId.reset();
    setPage(PageKey::chat);
    chatChanged();
}

// ---- overlays ----

void HomeShellState::setOverlay(Overlay overlay, bool shown) {
    if (shown) {
        openOverlay(OverlayRequest{.overlay = overlay});
        return;
    }
    scaffold_.overlays[overlay] = false;
    Q_EMIT overlaysChanged();
    closed(overlay);
}

void HomeShellState::openOverlay(OverlayRequest request) {
    const Overlay overlay = request.overlay;
    if (overlay == Overlay::accountCenter) {
        scaffold_.accountCenterTab = request.tab;
        ++scaffold_.accountCenterRoads;
    }
    if (request.onClosed) {
        // A road that was not closed yet keeps its promise too.
        auto earlier = std::move(onClosed_[overlay]);
        onClosed_[overlay] = [earlier = std::move(earlier), later = std::move(request.onClosed)] {
            if (earlier) earlier();
            later();
        };
    }
    scaffold_.overlays[overlay] = true;
    Q_EMIT overlaysChanged();
}

void HomeShellState::closed(Overlay overlay) {
    if (auto then = std::exchange(onClosed_[overlay], {})) then();
}

void HomeShellState::openAccountCenterWithTab() {
    scaffold_.notifPanelShown = false;
    openOverlay(OverlayRequest{.overlay = Overlay::accountCenter, .tab = 3});
}

void HomeShellState::toggleNotifPanel() {
    scaffold_.notifPanelShown = !scaffold_.notifPanelShown;
    Q_EMIT overlaysChanged();
}

void HomeShellState::closeNotifPanel() {
    if (!scaffold_.notifPanelShown) return;
    scaffold_.notifPanelShown = false;
    Q_EMIT overlaysChanged();
}

void HomeShellState::openThreadFromNotice(const QString &threadId) {
    scaffold_.notifPanelShown = false;
    Q_EMIT overlaysChanged();
    detach(openThreadIfItExists(threadId));
}

// A notice may outlive its conversation: a gone thread would open as a blank chat in place of the
// one the user was reading, so it is looked up first.
QCoro::Task<> HomeShellState::openThreadIfItExists(QString threadId) {
    const int generation = ++chatGeneration_;
    // The user chose another page or chat meanwhile: that choice stands.
    CoroGuard guard(this, [this, generation] { return generation == chatGeneration_; });
    ConversationApi api = conversations_;
    bool gone = false;
    std::optional<Thread> thread;
    try {
        Thread found = co_await guard(api.get(threadId));
        thread = std::move(found);
    } catch (const ApiError &e) {
        gone = e.status() == 404;
    } catch (const std::exception &) {
        // Any other failure: the chat page loads the thread itself and says what went wrong.
    }
    if (gone) {
        ToastNotifier::instance().show(QStringLiteral("该对话已不存在"), ToastType::error);
        co_return;
    }
    chat_.activeThreadId = threadId;
    // The chat of another thread kept the agent it was asked with: this thread's own goes with it.
    clearAgent();
    if (thread) {
        history_->noteAgent(*thread);
        chat_.agentName = HistoryRows::agentOf(*thread);
    }
    setPage(PageKey::chat);
    chatChanged();
    if (!thread) restoreThreadAgent(threadId);
}

void HomeShellState::showChatOnDesktop() {
    if (scaffold_.currentPage != PageKey::account) return;
    CurrentTabNotifier::instance().set(PageKey::chat);
    setPage(PageKey::chat);
    // The 智能体 tab took the agent but left the thread: the chat shown again is that thread's.
    if (!chat_.activeThreadId || chat_.agentName) return;
    chat_.agentName = history_->agentOf(*chat_.activeThreadId);
    if (chat_.agentName)
        chatChanged();
    else
        restoreThreadAgent(*chat_.activeThreadId);
}

void HomeShellState::openTasksFromNotice(const QString &) {
    scaffold_.notifPanelShown = false;
    Q_EMIT overlaysChanged();
    setPage(PageKey::tasks);
}

void HomeShellState::toggleSidebar() {
    scaffold_.sidebarCollapsed = !scaffold_.sidebarCollapsed;
    Q_EMIT sidebarCollapsedChanged(scaffold_.sidebarCollapsed);
}

// ---- keyboard ----

bool HomeShellState::handleKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    if (autoRepeat) return false;
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (ctrl && key == Qt::Key_N) {
        createNewConversation();
        setPage(PageKey::chat);
        Q_EMIT chatInputFocusRequested();
        return true;
    }
    if (ctrl && key == Qt::Key_T) {
        setPage(PageKey::tasks);
        return true;
    }
    if (key == Qt::Key_Escape) {
        // The panel first, then the overlays bottom to top; the About overlay is not closed by Escape.
        if (scaffold_.notifPanelShown) {
            scaffold_.notifPanelShown = false;
            Q_EMIT overlaysChanged();
            return true;
        }
        for (const OverlayEntry &entry : kOverlayTable) {
            if (!entry.escapeCloses || !scaffold_.overlays[entry.overlay]) continue;
            setOverlay(entry.overlay, false);
            return true;
        }
        return false;
    }
    return false;
}

// ---- cache clear, logout ----

void HomeShellState::onCacheCleared() {
    Logger::i(kHomeShellStateTag, QStringLiteral("收到缓存清除事件，清空历史对话列表并重新加载"));
    unread_->clearCount();
    history_->clearAndReload();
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
    CoroGuard guard(this);
    try {
        CouponApi api(*deps_.client);
        const QList<MyCoupon> coupons = co_await api.listMyCoupons();
        int usable = 0;
        for (const MyCoupon &coupon : coupons) usable += coupon.isUsable() ? 1 : 0;
        if (usable > 0 && guard.stands())
            ToastNotifier::instance().show(QStringLiteral("您有 %1 张优惠券待使用，去账户中心使用").arg(usable),
                                           ToastType::info);
    } catch (const std::exception &e) {
        Logger::w(kHomeShellStateTag, QStringLiteral("检测优惠券失败（不影响主流程）: ") + errorText(e));
    }
}

// ---- history ----

void HomeShellState::onThreadCreated(const QString &threadId) {
    chat_.activeThreadId = threadId;
    history_->addCreated(threadId);
    chatChanged();
}

void HomeShellState::continueInChatTab(const QString &threadId) {
    clearAgent();
    if (scaffold_.currentPage == PageKey::history) setPage(PageKey::chat);
    onThreadCreated(threadId);
}

void HomeShellState::createNewConversation() {
    if (!chat_.activeThreadId && scaffold_.currentPage == PageKey::chat) return;
    chat_.activeThreadId.reset();
    clearAgent();
    history_->markActive(std::nullopt);
    setPage(PageKey::chat);
    chatChanged();
    afterNextFrame([] { fetchCredit(); });
}

void HomeShellState::selectFromHistoryPage(const QString &threadId) {
    selectThread(threadId);
    if (!chat_.agentName) restoreThreadAgent(threadId);
}

void HomeShellState::selectFromSidebar(const QString &threadId) {
    selectThread(threadId);
    // Asked of the server all the same: the page that told the agent may be out of date.
    restoreThreadAgent(threadId);
}

void HomeShellState::selectThread(const QString &threadId) {
    chat_.activeThreadId = threadId;
    clearAgent();
    // A question asked before a look-up answers goes with the agent the chat has by then: one the
    // history knows comes with the thread.
    chat_.agentName = history_->agentOf(threadId);
    history_->markActive(threadId);
    setPage(PageKey::chat);
    chatChanged();
}

// The chat sends its questions with the agent the shell hands it, while its header names the
// agent that the thread itself records: the shell takes that one back from the thread, so the
// screen and the request agree.
void HomeShellState::restoreThreadAgent(const QString &threadId) {
    // A chat changed meanwhile (智能体 took the agent, another thread) keeps what it was given.
    const int generation = chatGeneration_;
    history_->lookUpAgent(threadId, [this, threadId, generation](const std::optional<QString> &name) {
        if (!name || chat_.activeThreadId != threadId || chatGeneration_ != generation) return;
        chat_.agentName = name;
        chat_.agentDisplayName.reset();
        chat_.agentDescription.reset();
        chatChanged();
    });
}

void HomeShellState::renameHistory(const QString &threadId, const QString &title) {
    history_->rename(threadId, title);
}

void HomeShellState::togglePin(const QString &threadId, bool pinned) {
    history_->setPinned(threadId, pinned);
}

QCoro::Task<> HomeShellState::deleteHistory(QString threadId) {
    CoroGuard guard(this);
    const bool removed = co_await guard(history_->remove(threadId, deps_.confirmDelete));
    if (!removed || chat_.activeThreadId != threadId) co_return;
    chat_.activeThreadId.reset();
    clearAgent();
    chatChanged();
}
