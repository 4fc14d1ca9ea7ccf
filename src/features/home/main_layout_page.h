#pragma once

#include "features/home/home_shell_state.h"
#include "features/home/shell_views.h"

#include <QPointer>
#include <QWidget>
#include <array>

class AdaptiveScaffold;
class AppRouter;
class QStackedWidget;

// The home shell of a signed-in user (the page of the main-layout route): it puts the tab pages into
// the adaptive scaffold with the sidebar, the title-bar actions and the overlays, and draws
// HomeShellState, which holds all of the shell's logic. The chat page and the sidebar come with the
// shell; every other page is built when first shown, in place of an empty page at its index of the
// stack, and kept from then on.
class MainLayoutPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        ShellViewFactory views = ShellViewFactory::defaults();
        HomeShellDeps deps;  // the page fills in the page keys, the delete dialog and the login route
    };

    explicit MainLayoutPage(AppRouter &router, QWidget *parent = nullptr);
    MainLayoutPage(AppRouter &router, Options options, QWidget *parent = nullptr);
    ~MainLayoutPage() override;

    HomeShellState &state() { return *state_; }
    AdaptiveScaffold *scaffold() const { return scaffold_; }
    QStackedWidget *pageStack() const { return pageStack_; }
    ChatPageView *chatPage() const { return chatPage_; }
    QStackedWidget *historySlot() const { return historySlot_; }
    SidebarView *sidebar() const { return sidebar_; }
    BellView *bell() const { return bell_; }
    // The pages built on first show; asked for, they are built now, as that show would build them.
    ChatPageView *historyChatPage();
    HistoryListView *historyPage();
    TabPage *scenarioPage();
    TabPage *tasksPage();
    TabPage *watchlistPage();
    AccountTabView *accountPage();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The build steps, in order.
    HomeShellDeps withPageDefaults(HomeShellDeps deps);
    void buildChatPage();
    void buildHistorySlot();
    void addUnbuiltTabs();
    void buildSidebar();
    void connectHistoryView(HistoryListView *view);
    void buildScaffold();
    QWidget *buildTitleBarActions(QWidget *parent);
    void watchState();

    // The pages built on first show.
    void ensurePage(PageKey key);
    QWidget *buildTab(PageKey key);
    AccountTabView *buildAccountTab();
    void buildHistoryChat();
    void buildHistoryPage();
    RefreshableTab *tabToRefresh(PageKey key, TabPage *tab) const;

    void showFrame();
    void showPage();
    void showHistory();
    void showHistorySlot();
    void showSidebar();

    AppRouter &router_;
    ShellViewFactory views_;
    HomeShellState *state_ = nullptr;
    AdaptiveScaffold *scaffold_ = nullptr;
    QStackedWidget *pageStack_ = nullptr;
    QStackedWidget *historySlot_ = nullptr;
    ChatPageView *chatPage_ = nullptr;
    ChatPageView *historyChat_ = nullptr;
    HistoryListView *historyPage_ = nullptr;
    SidebarView *sidebar_ = nullptr;
    QPointer<TabPage> scenario_, tasks_, watchlist_;
    AccountTabView *account_ = nullptr;
    // By page index: built yet; built by the switch now under way (its own first load runs, so
    // that switch's stale refresh leaves it); what stands in for the tab's start-up loads until then.
    std::array<bool, kPageKeyCount> built_{};
    std::array<bool, kPageKeyCount> firstLoadPending_{};
    std::array<QPointer<QObject>, kPageKeyCount> standIns_;
    QPointer<BellView> bell_;
    bool firstShown_ = false;
};
