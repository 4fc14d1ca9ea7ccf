#include "features/chat/chat_page.h"
#include "features/credit/pages/account_center_page.h"
#include "features/history/left_sidebar.h"
#include "features/history/mobile_history_page.h"
#include "features/home/account_tab_page.h"
#include "features/home/shell_views.h"
#include "features/mcp/mcp_manage_page.h"
#include "features/notices/bell_icon.h"
#include "features/notices/channel_bind_page.h"
#include "features/notices/notification_panel.h"
#include "features/scenario/scenario_page.h"
#include "features/settings/about_page.h"
#include "features/settings/settings_page.h"
#include "features/tasks/tasks_page.h"
#include "features/watchlist/watchlist_page.h"

// The real views of every area, as the shell hosts them; tests build shells with fakes instead.
ShellViewFactory ShellViewFactory::defaults() {
    ShellViewFactory factory;
    factory.chatPage = [](QWidget *parent) -> ChatPageView * { return new ChatPage(parent); };
    factory.scenarioPage = [](QWidget *parent, std::function<void(const Agent &)> onAgentSelected) -> TabPage * {
        return new ScenarioPage(std::move(onAgentSelected), ScenarioDeps{}, AccountCenterOpener{}, parent);
    };
    factory.tasksPage = [](QWidget *parent, std::function<void()> onGoWatchlist) -> TabPage * {
        return new TasksPage(std::move(onGoWatchlist), {}, parent);
    };
    factory.watchlistPage = [](QWidget *parent,
                               std::function<void(const QString &, const QString &)> onStartChat) -> TabPage * {
        return new WatchlistPage(std::move(onStartChat), WatchlistDeps{}, parent);
    };
    factory.accountTab = [](QWidget *parent, AccountTabCallbacks callbacks) -> QWidget * {
        return new AccountTabPage(std::move(callbacks), parent);
    };
    factory.sidebar = [](QWidget *parent, SidebarCallbacks callbacks) -> SidebarView * {
        return new LeftSidebar(std::move(callbacks), parent);
    };
    factory.historyPage = [](QWidget *parent, HistoryViewCallbacks callbacks) -> HistoryListView * {
        return new MobileHistoryPage(std::move(callbacks), parent);
    };
    factory.bell = [](QWidget *parent, std::function<void()> onTap) -> BellView * {
        return new BellIcon(std::move(onTap), parent);
    };
    factory.notificationPanel = [](QWidget *parent, NotificationPanelCallbacks callbacks) -> NotificationPanelView * {
        return new NotificationPanel(std::move(callbacks), parent);
    };
    factory.accountCenter = [](QWidget *parent, std::function<void()> onClose, int initialTab,
                               int initialRechargeMode) -> QWidget * {
        return new AccountCenterPage(std::move(onClose), initialTab, initialRechargeMode,
                                     AccountCenterPage::Host::overlay, {}, parent);
    };
    factory.accountCenterTab = [](QWidget *accountCenter, int tab) {
        if (auto *page = qobject_cast<AccountCenterPage *>(accountCenter)) page->setInitialTab(tab);
    };
    factory.mcpManage = [](QWidget *parent, std::function<void()> onClose) -> QWidget * {
        return new McpManagePage(std::move(onClose), parent);
    };
    factory.channelBind = [](QWidget *parent, std::function<void()> onClose) -> QWidget * {
        return new ChannelBindPage(std::move(onClose), parent);
    };
    factory.settings = [](QWidget *parent, std::function<void()> onClose) -> QWidget * {
        return new SettingsPage(std::move(onClose), parent);
    };
    factory.about = [](QWidget *parent, std::function<void()> onClose) -> QWidget * {
        return new AboutPage(std::move(onClose), parent);
    };
    return factory;
}
