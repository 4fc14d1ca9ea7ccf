#include "features/chat/chat_page.h"
#include "features/credit/pages/account_center_page.h"
#include "features/history/left_sidebar.h"
#include "features/history/mobile_history_page.h"
#include "features/home/account_tab_page.h"
#include "features/home/account_tab_state.h"
#include "features/home/home_shell_state.h"
#include "features/home/shell_views.h"
#include "features/mcp/mcp_manage_page.h"
#include "features/notices/bell_icon.h"
#include "features/notices/channel_bind_page.h"
#include "features/notices/notification_panel.h"
#include "features/scenario/scenario_page.h"
#include "features/scenario/scenario_state.h"
#include "features/settings/about_page.h"
#include "features/settings/settings_page.h"
#include "features/tasks/tasks_page.h"
#include "features/watchlist/watchlist_page.h"

#include <QTimer>

namespace {
// The start-up loads of the two tabs whose data shows outside them: the agent list the chat names
// agents from, and the credit account that 我的 shows at once when first opened. Each starts after
// the first frame, as its tab would; a switch to the tab builds it, and its own state loads then,
// so the stand-in does not follow the tabs.
QObject *shellTabStandIn(PageKey tab, QObject *parent) {
    QObject *state = nullptr;
    if (tab == PageKey::scenario) {
        auto *agents = new ScenarioState(ScenarioDeps{}, parent);
        QTimer::singleShot(0, agents, [agents] { agents->start(); });
        state = agents;
    } else if (tab == PageKey::account) {
        auto *credit = new AccountTabState(AccountTabDeps{}, parent);
        QTimer::singleShot(0, credit, &AccountTabState::start);
        state = credit;
    }
    if (state) QObject::disconnect(&CurrentTabNotifier::instance(), nullptr, state, nullptr);
    return state;
}
}  // namespace

// The real views of every area, as the shell hosts them; tests build shells with fakes instead.
ShellViewFactory ShellViewFactory::defaults() {
    ShellViewFactory factory;
    factory.chatPage = [](QWidget *parent) -> ChatPageView * { return new ChatPage(parent); };
    factory.scenarioPage = [](QWidget *parent) -> ScenarioTabView * {
        return new ScenarioPage(ScenarioDeps{}, AccountCenterOpener{}, parent);
    };
    factory.tasksPage = [](QWidget *parent) -> TasksTabView * { return new TasksPage({}, parent); };
    factory.watchlistPage = [](QWidget *parent) -> WatchlistTabView * {
        return new WatchlistPage(WatchlistDeps{}, parent);
    };
    factory.accountTab = [](QWidget *parent) -> AccountTabView * { return new AccountTabPage(parent); };
    factory.sidebar = [](QWidget *parent) -> SidebarView * { return new LeftSidebar(parent); };
    factory.historyPage = [](QWidget *parent) -> HistoryListView * { return new MobileHistoryPage(parent); };
    factory.bell = [](QWidget *parent) -> BellView * { return new BellIcon(parent); };
    factory.notificationPanel = [](QWidget *parent) -> NotificationPanelView * {
        return new NotificationPanel(parent);
    };
    factory.overlays[Overlay::accountCenter] = [](QWidget *parent) -> OverlayPage * {
        return new AccountCenterPage(0, 0, AccountCenterPage::Host::overlay, {}, parent);
    };
    factory.accountCenterTab = [](QWidget *accountCenter, int tab) {
        if (auto *page = qobject_cast<AccountCenterPage *>(accountCenter)) page->showTab(tab);
    };
    factory.overlays[Overlay::mcpManage] = [](QWidget *parent) -> OverlayPage * { return new McpManagePage(parent); };
    factory.overlays[Overlay::channelBind] = [](QWidget *parent) -> OverlayPage * {
        return new ChannelBindPage(parent);
    };
    factory.overlays[Overlay::settings] = [](QWidget *parent) -> OverlayPage * { return new SettingsPage(parent); };
    factory.overlays[Overlay::about] = [](QWidget *parent) -> OverlayPage * { return new AboutPage(parent); };
    factory.tabStandIn = &shellTabStandIn;
    return factory;
}
