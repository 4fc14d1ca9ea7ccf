#pragma once

// The views the home shell hosts, as the shell sees them: what it gives each one and what it
// calls on it. The tab pages and overlays of the other areas derive from these; ShellViewFactory
// builds them (shell_view_factory.cpp), and tests give the shell fakes in their place.

#include "data/models/agent_models.h"
#include "data/models/conversation_models.h"
#include "data/models/user_info.h"
#include "features/chat/chat_session.h"
#include "features/history/history_list_model.h"
#include "features/home/refreshable_tab.h"
#include "layout/page_key.h"
#include "layout/scaffold_state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

// The scenario, tasks and watchlist tabs.
class TabPage : public QWidget, public RefreshableTab {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// The chat tab. The shell sets its inputs at every change of its state; an initial prompt is
// there for one such update only.
class ChatPageView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setInputs(const ChatPageInputs &inputs) = 0;
    // The conversation this page holds goes on in `page`, with everything under way for it (a send
    // being submitted, the poll of its run); this page starts again as a new chat. False when this
    // view cannot hand it over.
    virtual bool handOverTo(ChatPageView &page) {
        Q_UNUSED(page);
        return false;
    }
    std::function<void(const QString &)> onThreadCreated;
    std::function<void()> onRunSubmitted;
};

// The paging state under a history list's rows.
struct HistoryViewStatus {
    bool hasMore = true;
    bool isLoading = false;
    bool operator==(const HistoryViewStatus &) const = default;
};

struct HistoryViewCallbacks {
    std::function<void()> onNewChat;
    std::function<void(const QString &)> onSelect;
    std::function<void(const QString &, bool)> onTogglePin;
    std::function<void(const QString &, const QString &)> onRename;
    std::function<void(const QString &)> onDelete;
};

// A view of the history rows with its own list: the desktop sidebar and the narrow history page.
// The rows are the shell's model (in display order, the chat's thread selected); the view shows
// it with a list view and a delegate.
class HistoryListView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setHistoryModel(HistoryListModel *model) = 0;
    virtual void setHistoryStatus(const HistoryViewStatus &status) = 0;
    // None while the list is not laid out (not attached).
    virtual std::optional<ScrollMetrics> scrollMetrics() const = 0;
Q_SIGNALS:
    void scrolled();  // any change of the list's scroll position
};

struct SidebarProps {
    PageKey currentPage = PageKey::chat;
    std::optional<UserInfo> userInfo;
    bool collapsed = false;
};

struct SidebarCallbacks {
    HistoryViewCallbacks history;
    std::function<void(PageKey)> onNav;
    std::function<void()> onAccountCenter, onMcpManage, onChannelBind, onSettings, onAbout, onLogout;
};

// The desktop sidebar: navigation, history, and the user menu.
class SidebarView : public HistoryListView {
    Q_OBJECT
public:
    using HistoryListView::HistoryListView;
    virtual void setSidebarProps(const SidebarProps &props) = 0;
};

// The bell of the desktop title bar.
class BellView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setUnreadCount(int count) = 0;
};

// The notice panel: mounted with the shell, it loads when created and whenever it is shown again.
class NotificationPanelView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setPanelVisible(bool visible) = 0;
};

struct AccountTabCallbacks {
    std::function<void()> onAccountCenter, onMcpManage, onSettings, onPrivacyPolicy, onLogout;
};

// Builds every hosted view: the defaults are the real views of every area; tests put fakes in their place.
struct ShellViewFactory {
    std::function<ChatPageView *(QWidget *parent)> chatPage;
    std::function<TabPage *(QWidget *parent, std::function<void(const Agent &)> onAgentSelected)> scenarioPage;
    std::function<TabPage *(QWidget *parent, std::function<void()> onGoWatchlist)> tasksPage;
    std::function<TabPage *(QWidget *parent, std::function<void(const QString &, const QString &)> onStartChat)>
        watchlistPage;
    std::function<QWidget *(QWidget *parent, AccountTabCallbacks callbacks)> accountTab;
    std::function<SidebarView *(QWidget *parent, SidebarCallbacks callbacks)> sidebar;
    std::function<HistoryListView *(QWidget *parent, HistoryViewCallbacks callbacks)> historyPage;
    std::function<BellView *(QWidget *parent, std::function<void()> onTap)> bell;
    std::function<NotificationPanelView *(QWidget *parent, NotificationPanelCallbacks callbacks)> notificationPanel;
    // initialTab 0..3 (0 账户, 3 优惠券); initialRechargeMode is always 0 here.
    std::function<QWidget *(QWidget *parent, std::function<void()> onClose, int initialTab, int initialRechargeMode)>
        accountCenter;
    // The shell asks the account centre it keeps for another tab (as a new initialTab).
    std::function<void(QWidget *accountCenter, int tab)> accountCenterTab;
    std::function<QWidget *(QWidget *parent, std::function<void()> onClose)> mcpManage, channelBind, settings, about;

    static ShellViewFactory defaults();
};
