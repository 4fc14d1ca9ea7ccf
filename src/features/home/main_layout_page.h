#pragma once

#include "features/home/home_shell_state.h"
#include "features/home/shell_views.h"

#include <QPointer>
#include <QWidget>

class AdaptiveScaffold;
class AppRouter;
class QStackedWidget;

// The home shell of a signed-in user (the page of the main-layout route): it builds the tab pages
// once, puts them into the adaptive scaffold with the sidebar, the title-bar actions and the
// overlays, and draws HomeShellState, which holds all of the shell's logic.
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
    ChatPageView *historyChatPage() const { return historyChat_; }
    HistoryListView *historyPage() const { return historyPage_; }
    QStackedWidget *historySlot() const { return historySlot_; }
    SidebarView *sidebar() const { return sidebar_; }
    TabPage *scenarioPage() const { return scenario_; }
    TabPage *tasksPage() const { return tasks_; }
    TabPage *watchlistPage() const { return watchlist_; }
    AccountTabView *accountPage() const { return account_; }
    BellView *bell() const { return bell_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The build steps, in order.
    HomeShellDeps withPageDefaults(HomeShellDeps deps);
    void buildChatPage();
    void buildHistorySlot();
    void buildTabs();
    void buildSidebar();
    void connectHistoryView(HistoryListView *view);
    void buildScaffold();
    QWidget *buildTitleBarActions(QWidget *parent);
    void watchState();

    void showFrame();
    void showPage();
    void showHistory();
    void showSidebar();
    void onScrolled();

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
    QPointer<BellView> bell_;
    bool firstShown_ = false;
};
