#pragma once

// The home shell without its widgets: navigation (the current tab, the keyboard shortcuts, the
// notices that open a page, logout), the chat parameters handed to the chat page, and the overlay
// flags. Its parts each own one job: the unread count (UnreadPoll), the conversation history with
// its paging, row writes and agent look-ups (ConversationHistory), and what a tab switch refreshes
// (TabRefresh). The page (MainLayoutPage) only draws this state and forwards input to it.
//
// "Mounted" is the life of this object: every step after an await checks that it still exists.

#include "data/models/agent_models.h"
#include "data/models/conversation_models.h"
#include "features/chat/chat_session.h"
#include "features/history/conversation_history.h"
#include "features/home/shell_timers.h"
#include "features/home/shell_views.h"
#include "features/home/tab_refresh.h"
#include "features/home/unread_poll.h"
#include "layout/overlay_table.h"
#include "layout/page_key.h"
#include "layout/scaffold_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DioClient;

struct HomeShellDeps {
    DioClient *client = nullptr;          // default: DioClient::instance()
    std::shared_ptr<ShellTimers> timers;  // default: QTimer
    // The pages reached through their keys; a null page (not built, or gone) is skipped.
    std::function<RefreshableTab *()> scenarioKey, tasksKey, watchlistKey;
    // Asks whether to delete a conversation (the page shows its dialog).
    std::function<QCoro::Task<bool>()> confirmDelete;
    // Replaces the route by the login page with login type 3.
    std::function<void()> goToLogin;
    bool followApplicationState = true;  // listen to the application's state changes
    bool warmStockDictionary = true;
};

class HomeShellState : public QObject {
    Q_OBJECT
public:
    explicit HomeShellState(HomeShellDeps deps = {}, QObject *parent = nullptr);
    ~HomeShellState() override;

    // The shell's creation steps that need no view: cached unread count, unread polling, history,
    // lifecycle, cache-cleared subscription, credit status, stock dictionary.
    void start();
    // After the shell's first frame: the unused coupons.
    QCoro::Task<> checkPendingCoupons();

    // ---- state ----
    // Copies: the chat page and the frames keep what they were handed.
    ChatPageInputs chatInputs() const { return chat_; }
    ScaffoldState scaffoldState() const { return scaffold_; }
    PageKey currentPage() const { return scaffold_.currentPage; }
    const std::optional<QString> &activeThreadId() const { return chat_.activeThreadId; }
    const std::optional<QString> &initialPrompt() const { return chat_.initialPrompt; }
    const std::optional<QString> &agentName() const { return chat_.agentName; }
    const std::optional<QString> &agentDisplayName() const { return chat_.agentDisplayName; }
    const std::optional<QString> &agentDescription() const { return chat_.agentDescription; }
    const std::optional<QString> &agentDefaultPrompt() const { return chat_.agentDefaultPrompt; }
    int unreadCount() const { return scaffold_.unreadCount; }
    UnreadPoll &unread() { return *unread_; }
    bool isPolling() const { return unread_->isPolling(); }
    bool isPollRunning() const { return unread_->isPollRunning(); }
    bool notifPanelShown() const { return scaffold_.notifPanelShown; }
    const OverlayFlags &overlays() const { return scaffold_.overlays; }
    int accountCenterTab() const { return scaffold_.accountCenterTab; }
    bool sidebarCollapsed() const { return scaffold_.sidebarCollapsed; }

    ConversationHistory &history() { return *history_; }
    const QList<HistItem> &histories() const { return history_->rows(); }
    int historyOffset() const { return history_->offset(); }
    bool hasMoreHistories() const { return history_->hasMore(); }
    bool isLoadingHistories() const { return history_->isLoading(); }
    HistoryViewStatus historyStatus() const;
    // The narrow history slot shows a new chat instead of the history page.
    bool historySlotShowsChat() const { return histories().isEmpty() && !isLoadingHistories(); }

    // "unread_count_" + the user's id, or "guest".
    static QString unreadCountKey() { return UnreadPoll::key(); }

    // ---- operations handed to the views ----
    void nav(PageKey key);
    void startChatWithStock(const QString &code, const QString &name);
    void selectAgent(const Agent &agent);
    // Shows or hides an overlay; the account centre opens on its first tab.
    void setOverlay(Overlay overlay, bool shown);
    // A view inside the shell asks for an overlay: the account centre on the tab asked for.
    void openOverlay(OverlayRequest request);
    void openAccountCenterWithTab();  // the coupon tab, from a notice
    void toggleNotifPanel();
    void closeNotifPanel();
    void handleNotifUnreadChanged(int count) { unread_->takePanelCount(count); }
    // Opens the notice's conversation once the server knows it; a gone one is only reported.
    void openThreadFromNotice(const QString &threadId);
    void openTasksFromNotice(const QString &runId);
    void toggleSidebar();
    // The desktop frame took over: 我的 has no place there, so the chat shows instead.
    void showChatOnDesktop();
    void handleLogout();
    // Key-down events; true when handled.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false);
    void handleLifecycle(AppLifecycle state) { unread_->handleLifecycle(state); }

    // ---- history ----
    void onThreadCreated(const QString &threadId);
    // The history slot's new chat made its thread: the chat tab shows it from now on, as a plain
    // chat, and the user is taken there from the history tab.
    void continueInChatTab(const QString &threadId);
    void createNewConversation();
    void selectFromSidebar(const QString &threadId);
    void selectFromHistoryPage(const QString &threadId);
    void renameHistory(const QString &threadId, const QString &title);
    void togglePin(const QString &threadId, bool pinned);
    QCoro::Task<> deleteHistory(QString threadId);

    // ---- on a tab switch ----
    QCoro::Task<> refreshTabIfStale(PageKey key) { return tabs_->refreshIfStale(key); }

Q_SIGNALS:
    // One signal per area, so a view redraws only what it shows.
    void currentPageChanged(PageKey page);
    void chatInputsChanged();  // the thread, agent or prompt handed to the chat page
    void overlaysChanged();    // the overlays, the notice panel, the account centre's tab
    void sidebarCollapsedChanged(bool collapsed);
    void unreadCountChanged(int count);
    void historyChanged();  // the paging state, or the rows' count (the rows: the history's model)
    void userChanged();     // the signed-in user
    void creditChanged();   // the credit account or balance status

    // The chat shown takes what the user types next.
    void chatInputFocusRequested();

private:
    QCoro::Task<> openThreadIfItExists(QString threadId);
    void selectThread(const QString &threadId);
    // In the background: the agent the thread records becomes the chat's, while it still shows it.
    void restoreThreadAgent(const QString &threadId);
    void setPage(PageKey page);
    void onCacheCleared();
    void clearAgent();
    void chatChanged();
    void afterNextFrame(std::function<void()> step);
    void closed(Overlay overlay);
    static void fetchCredit();

    HomeShellDeps deps_;
    ConversationApi conversations_;

    // The page, the overlays, the unread count and the sidebar, as the frames show them.
    ScaffoldState scaffold_;
    OverlayMap<std::function<void()>> onClosed_;  // what the roads to each overlay asked for at its close
    // The thread, the agent and the prompt, as the chat page is handed them.
    ChatPageInputs chat_;
    UnreadPoll *unread_ = nullptr;
    TabRefresh *tabs_ = nullptr;

    int chatGeneration_ = 0;  // every change of page or chat; a late notice open checks it
    ConversationHistory *history_ = nullptr;

    QMetaObject::Connection cacheClearedSub_;
    bool started_ = false;
};

// currentTabProvider: the page shown, however the shell got there (initially history, before the first
// page change).
class CurrentTabNotifier : public QObject {
    Q_OBJECT
public:
    static CurrentTabNotifier &instance();
    PageKey state() const { return tab_; }
    void set(PageKey tab);
    void resetForTests() { tab_ = PageKey::history; }

Q_SIGNALS:
    void changed(PageKey previous, PageKey current);

private:
    CurrentTabNotifier() = default;
    PageKey tab_ = PageKey::history;
};
