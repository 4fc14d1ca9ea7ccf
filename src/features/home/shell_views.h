#pragma once

// The views the home shell hosts, as the shell sees them: what it gives each one, what it calls on
// it, and the signals it hears from it (the shell connects them, directly, in one place). The tab
// pages and overlays of the other areas derive from these; ShellViewFactory builds them
// (shell_view_factory.cpp), and tests give the shell fakes in their place.

#include "data/models/agent_models.h"
#include "data/models/conversation_models.h"
#include "data/models/user_info.h"
#include "features/chat/chat_session.h"
#include "features/history/history_list_model.h"
#include "features/home/refreshable_tab.h"
#include "layout/notification_panel_view.h"
#include "layout/page_key.h"
#include "layout/scaffold_parts.h"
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

class ScenarioTabView : public TabPage {
    Q_OBJECT
public:
    using TabPage::TabPage;
Q_SIGNALS:
    void agentSelected(const Agent &agent);  // past the credit gate
};

class TasksTabView : public TabPage {
    Q_OBJECT
public:
    using TabPage::TabPage;
Q_SIGNALS:
    void watchlistRequested();
};

class WatchlistTabView : public TabPage {
    Q_OBJECT
public:
    using TabPage::TabPage;
Q_SIGNALS:
    void chatWithStockRequested(const QString &code, const QString &name);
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
    // The input box takes the keyboard focus, when the page is shown.
    virtual void focusInput() {}
Q_SIGNALS:
    void threadCreated(const QString &threadId);
    // A conversation the page still follows out of sight (a hand-over put another one on it) made
    // its thread: the history lists it, and nothing switches to it.
    void threadCreatedAside(const QString &threadId);
    void runSubmitted();
};

// The paging state under a history list's rows.
struct HistoryViewStatus {
    bool hasMore = true;
    bool isLoading = false;
    bool operator==(const HistoryViewStatus &) const = default;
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
Q_SIGNALS:
    void newChatRequested();
    void selected(const QString &threadId);
    void pinToggled(const QString &threadId, bool pinned);
    void renameRequested(const QString &threadId, const QString &title);
    void deleteRequested(const QString &threadId);
};

struct SidebarProps {
    PageKey currentPage = PageKey::chat;
    std::optional<UserInfo> userInfo;
    bool collapsed = false;
};

// The desktop sidebar: navigation, history, and the user menu.
class SidebarView : public HistoryListView {
    Q_OBJECT
public:
    using HistoryListView::HistoryListView;
    virtual void setSidebarProps(const SidebarProps &props) = 0;
Q_SIGNALS:
    void navRequested(PageKey page);
    void overlayRequested(Overlay overlay);  // an entry of the user menu
    void logoutRequested();
};

// The bell of the desktop title bar.
class BellView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setUnreadCount(int count) = 0;
Q_SIGNALS:
    void tapped();
};

// "我的", the account tab of the narrow layout.
class AccountTabView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
Q_SIGNALS:
    void overlayRequested(const OverlayRequest &request);  // a shortcut or a row of an overlay
    void privacyPolicyRequested();
    void logoutRequested();
};

// Builds every hosted view: the defaults are the real views of every area; tests put fakes in their place.
struct ShellViewFactory {
    std::function<ChatPageView *(QWidget *parent)> chatPage;
    std::function<ScenarioTabView *(QWidget *parent)> scenarioPage;
    std::function<TasksTabView *(QWidget *parent)> tasksPage;
    std::function<WatchlistTabView *(QWidget *parent)> watchlistPage;
    std::function<AccountTabView *(QWidget *parent)> accountTab;
    std::function<SidebarView *(QWidget *parent)> sidebar;
    std::function<HistoryListView *(QWidget *parent)> historyPage;
    std::function<BellView *(QWidget *parent)> bell;
    std::function<NotificationPanelView *(QWidget *parent)> notificationPanel;
    // The overlay pages, one maker each: the only place they are built, so every road to one of
    // them reaches the page that stands (OverlayRoad).
    OverlayMap<OverlayFactory> overlays;
    // The shell shows the tab a road named on the account centre it keeps.
    std::function<void(QWidget *accountCenter, int tab)> accountCenterTab;
    // What a tab not yet built loads at the shell's start because other views show it: a state
    // without its page, which the shell drops when it builds the tab. Null (or none) for no loads.
    std::function<QObject *(PageKey tab, QObject *parent)> tabStandIn;

    static ShellViewFactory defaults();
};
