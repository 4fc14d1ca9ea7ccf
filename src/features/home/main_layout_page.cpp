#include "features/home/main_layout_page.h"

#include "app/router/app_router.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/confirm_dialog.h"
#include "design/widgets/overlay_dialog.h"
#include "design/widgets/toast.h"
#include "features/auth/privacy_consent_dialog.h"
#include "features/credit/credit_balance_chip.h"
#include "features/home/account_tab_page.h"
#include "features/legal/legal_pages.h"
#include "layout/scaffolds.h"
#include "utils/async.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
ConfirmDialog::Options deleteDialog() {
    ConfirmDialog::Options options;
    options.title = QStringLiteral("删除对话");
    options.text = QStringLiteral("确定要删除这条对话吗？删除后无法恢复。");
    options.confirmText = QStringLiteral("删除");
    return options;
}
}  // namespace

MainLayoutPage::MainLayoutPage(AppRouter &router, QWidget *parent) : MainLayoutPage(router, Options(), parent) {}

MainLayoutPage::MainLayoutPage(AppRouter &router, Options options, QWidget *parent)
    : QWidget(parent), router_(router), views_(std::move(options.views)) {
    setObjectName(QStringLiteral("MainLayoutPage"));
    // The shell takes the keys that no control inside it holds, given the focus by its show alone: a
    // click on one of its buttons (the title bar's minimise) leaves the focus where it was, and Tab
    // passes it by (it draws no focus of its own).
    setFocusPolicy(Qt::NoFocus);
    state_ = new HomeShellState(withPageDefaults(std::move(options.deps)), this);
    // The six pages of the stack, in tab order; the four cached tabs are built when first shown.
    pageStack_ = new QStackedWidget(this);
    pageStack_->setObjectName(QStringLiteral("PageStack"));
    buildChatPage();
    buildHistorySlot();
    addUnbuiltTabs();
    buildSidebar();
    buildScaffold();
    watchState();
    showPage();
    chatPage_->setInputs(state_->chatInputs());
    showHistory();
    showSidebar();
    state_->start();
}

// What the caller left out of the deps: this page's tabs, delete dialog and login route.
HomeShellDeps MainLayoutPage::withPageDefaults(HomeShellDeps deps) {
    if (!deps.scenarioKey) deps.scenarioKey = [this] { return tabToRefresh(PageKey::scenario, scenario_); };
    if (!deps.tasksKey) deps.tasksKey = [this] { return tabToRefresh(PageKey::tasks, tasks_); };
    if (!deps.watchlistKey) deps.watchlistKey = [this] { return tabToRefresh(PageKey::watchlist, watchlist_); };
    if (!deps.confirmDelete) {
        // Not a coroutine itself: the dialog's task owns everything it needs.
        deps.confirmDelete = [self = QPointer<QWidget>(this)] { return ConfirmDialog::ask(self, deleteDialog()); };
    }
    if (!deps.goToLogin) {
        deps.goToLogin = [self = QPointer<MainLayoutPage>(this)] {
            if (self) self->router_.replaceAll(Route::loginWith(LoginType::withSwitch));
        };
    }
    return deps;
}

void MainLayoutPage::buildChatPage() {
    chatPage_ = views_.chatPage(pageStack_);
    connect(chatPage_, &ChatPageView::threadCreated, state_, &HomeShellState::onThreadCreated);
    connect(chatPage_, &ChatPageView::threadCreatedAside, this,
            [this](const QString &threadId) { state_->history().addCreated(threadId); });
    pageStack_->addWidget(chatPage_);
}

// The narrow layout's history tab: a new chat over the history list, each built when the slot
// first shows it.
void MainLayoutPage::buildHistorySlot() {
    historySlot_ = new QStackedWidget(pageStack_);
    historySlot_->setObjectName(QStringLiteral("HistorySlot"));
    pageStack_->addWidget(historySlot_);
    built_[pageIndex(PageKey::chat)] = true;
    built_[pageIndex(PageKey::history)] = true;
}

void MainLayoutPage::buildHistoryChat() {
    historyChat_ = views_.chatPage(historySlot_);
    // The slot's chat is for a first question only: once it has made its thread, the conversation
    // goes on in the chat tab with its send and its poll, so one page holds a thread, the user stays
    // on it while the slot turns to the list, and the slot is a new chat again when next shown.
    connect(historyChat_, &ChatPageView::threadCreated, this, [this](const QString &id) {
        historyChat_->handOverTo(*chatPage_);
        state_->continueInChatTab(id);
    });
    historyChat_->setInputs(ChatPageInputs{});
    historySlot_->addWidget(historyChat_);
}

void MainLayoutPage::buildHistoryPage() {
    historyPage_ = views_.historyPage(historySlot_);
    connectHistoryView(historyPage_);
    connect(historyPage_, &HistoryListView::selected, state_, &HomeShellState::selectFromHistoryPage);
    historyPage_->setHistoryModel(state_->history().model());
    historyPage_->setHistoryStatus(state_->historyStatus());
    historySlot_->addWidget(historyPage_);
}

// An empty page holds each tab's index until the tab is first shown; a stand-in meanwhile does
// the start-up loads that other views show.
void MainLayoutPage::addUnbuiltTabs() {
    for (PageKey key : {PageKey::scenario, PageKey::tasks, PageKey::watchlist, PageKey::account}) {
        auto *unbuilt = new QWidget(pageStack_);
        unbuilt->setObjectName(QStringLiteral("UnbuiltPage"));
        pageStack_->addWidget(unbuilt);
        if (views_.tabStandIn) standIns_[pageIndex(key)] = views_.tabStandIn(key, this);
    }
}

void MainLayoutPage::ensurePage(PageKey key) {
    const int index = pageIndex(key);
    if (built_[index]) return;
    built_[index] = true;
    delete standIns_[index].data();
    QWidget *unbuilt = pageStack_->widget(index);
    pageStack_->insertWidget(index, buildTab(key));
    pageStack_->removeWidget(unbuilt);
    delete unbuilt;
    // The switch that built the tab asks for a stale refresh a turn later, when the tab's own
    // first load is already under way: that refresh leaves the tab alone; from the turn after, the
    // tab is refreshed as any other.
    firstLoadPending_[index] = true;
    QTimer::singleShot(
        0, this, [this, index] { QTimer::singleShot(0, this, [this, index] { firstLoadPending_[index] = false; }); });
}

RefreshableTab *MainLayoutPage::tabToRefresh(PageKey key, TabPage *tab) const {
    return firstLoadPending_[pageIndex(key)] ? nullptr : tab;
}

QWidget *MainLayoutPage::buildTab(PageKey key) {
    HomeShellState *st = state_;
    switch (key) {
        case PageKey::scenario: {
            ScenarioTabView *scenario = views_.scenarioPage(pageStack_);
            connect(scenario, &ScenarioTabView::agentSelected, st, &HomeShellState::selectAgent);
            scenario_ = scenario;
            return scenario;
        }
        case PageKey::tasks: {
            TasksTabView *tasks = views_.tasksPage(pageStack_);
            connect(tasks, &TasksTabView::watchlistRequested, st, [st] { st->nav(PageKey::watchlist); });
            tasks_ = tasks;
            return tasks;
        }
        case PageKey::watchlist: {
            WatchlistTabView *watchlist = views_.watchlistPage(pageStack_);
            connect(watchlist, &WatchlistTabView::chatWithStockRequested, st, &HomeShellState::startChatWithStock);
            watchlist_ = watchlist;
            return watchlist;
        }
        case PageKey::account:
            return buildAccountTab();
        case PageKey::chat:
        case PageKey::history:
            break;
    }
    return nullptr;
}

AccountTabView *MainLayoutPage::buildAccountTab() {
    HomeShellState *st = state_;
    account_ = views_.accountTab(pageStack_);
    connect(account_, &AccountTabView::overlayRequested, st, &HomeShellState::openOverlay);
    connect(account_, &AccountTabView::privacyPolicyRequested, this, [this] { pushPrivacyPolicy(router_); });
    connect(account_, &AccountTabView::logoutRequested, st, &HomeShellState::handleLogout);
    return account_;
}

ChatPageView *MainLayoutPage::historyChatPage() {
    if (!historyChat_) {
        buildHistoryChat();
        showHistorySlot();
    }
    return historyChat_;
}

HistoryListView *MainLayoutPage::historyPage() {
    if (!historyPage_) {
        buildHistoryPage();
        showHistorySlot();
    }
    return historyPage_;
}

TabPage *MainLayoutPage::scenarioPage() {
    ensurePage(PageKey::scenario);
    return scenario_;
}

TabPage *MainLayoutPage::tasksPage() {
    ensurePage(PageKey::tasks);
    return tasks_;
}

TabPage *MainLayoutPage::watchlistPage() {
    ensurePage(PageKey::watchlist);
    return watchlist_;
}

AccountTabView *MainLayoutPage::accountPage() {
    ensurePage(PageKey::account);
    return account_;
}

void MainLayoutPage::buildSidebar() {
    HomeShellState *st = state_;
    sidebar_ = views_.sidebar(this);
    connectHistoryView(sidebar_);
    connect(sidebar_, &HistoryListView::selected, st, &HomeShellState::selectFromSidebar);
    connect(sidebar_, &SidebarView::navRequested, st, &HomeShellState::nav);
    connect(sidebar_, &SidebarView::overlayRequested, st, [st](Overlay overlay) { st->setOverlay(overlay, true); });
    connect(sidebar_, &SidebarView::logoutRequested, st, &HomeShellState::handleLogout);
}

// What both history lists ask alike; each one's selection goes its own way.
void MainLayoutPage::connectHistoryView(HistoryListView *view) {
    HomeShellState *st = state_;
    connect(view, &HistoryListView::newChatRequested, st, &HomeShellState::createNewConversation);
    connect(view, &HistoryListView::pinToggled, st, &HomeShellState::togglePin);
    connect(view, &HistoryListView::renameRequested, st, &HomeShellState::renameHistory);
    connect(view, &HistoryListView::deleteRequested, st, [st](const QString &id) { detach(st->deleteHistory(id)); });
}

void MainLayoutPage::buildScaffold() {
    // Every row of the overlay table has its page: a row left without one would be a road that
    // shows nothing.
    for (const OverlayEntry &entry : kOverlayTable) {
        if (!views_.overlays[entry.overlay])
            Logger::e(QStringLiteral("MainLayout"),
                      QStringLiteral("overlay %1 has no page maker").arg(QLatin1String(entry.name)));
        Q_ASSERT_X(views_.overlays[entry.overlay], "MainLayoutPage", "an overlay of the table has no page maker");
    }
    ScaffoldParts parts;
    parts.pageStack = pageStack_;
    parts.sidebar = sidebar_;
    parts.titleBarActions = [this](QWidget *parent) { return buildTitleBarActions(parent); };
    parts.notificationPanel = views_.notificationPanel;
    parts.overlays = views_.overlays;
    parts.accountCenterTab = views_.accountCenterTab;
    scaffold_ = new AdaptiveScaffold(std::move(parts));

    HomeShellState *st = state_;
    connect(scaffold_, &AdaptiveScaffold::navRequested, st, &HomeShellState::nav);
    connect(scaffold_, &AdaptiveScaffold::notifPanelToggleRequested, st, &HomeShellState::toggleNotifPanel);
    connect(scaffold_, &AdaptiveScaffold::threadOpenRequested, st, &HomeShellState::openThreadFromNotice);
    connect(scaffold_, &AdaptiveScaffold::tasksOpenRequested, st, &HomeShellState::openTasksFromNotice);
    connect(scaffold_, &AdaptiveScaffold::couponsOpenRequested, st, &HomeShellState::openAccountCenterWithTab);
    connect(scaffold_, &AdaptiveScaffold::unreadCountChanged, st, &HomeShellState::handleNotifUnreadChanged);
    connect(scaffold_, &AdaptiveScaffold::overlayCloseRequested, st,
            [st](Overlay overlay) { st->setOverlay(overlay, false); });
    connect(scaffold_, &AdaptiveScaffold::overlayOpenRequested, st, &HomeShellState::openOverlay);
    connect(scaffold_, &AdaptiveScaffold::sidebarToggleRequested, st, &HomeShellState::toggleSidebar);
    connect(scaffold_, &AdaptiveScaffold::frameChanged, this, [this] {
        if (scaffold_->desktop()) state_->showChatOnDesktop();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ToastProvider(scaffold_, this));
}

// The desktop title bar's bell and credit chip; built anew with every desktop frame.
QWidget *MainLayoutPage::buildTitleBarActions(QWidget *parent) {
    HomeShellState *st = state_;
    auto *actions = new QWidget(parent);
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(0);
    bell_ = views_.bell(actions);
    connect(bell_, &BellView::tapped, st, &HomeShellState::toggleNotifPanel);
    bell_->setUnreadCount(st->unreadCount());
    row->addWidget(bell_);
    row->addSpacing(12);
    auto *chip = new CreditBalanceChip(actions);
    connect(chip, &QAbstractButton::clicked, st, [st] { st->setOverlay(Overlay::accountCenter, true); });
    row->addWidget(chip);
    return actions;
}

// The history rows reach the lists through the model; the history chat is always a new chat.
void MainLayoutPage::watchState() {
    HomeShellState *st = state_;
    sidebar_->setHistoryModel(st->history().model());
    connect(st, &HomeShellState::currentPageChanged, this, [this] {
        showPage();
        showSidebar();
    });
    connect(st, &HomeShellState::chatInputsChanged, this, [this] { chatPage_->setInputs(state_->chatInputs()); });
    connect(st, &HomeShellState::chatInputFocusRequested, this, [this] { chatPage_->focusInput(); });
    connect(st, &HomeShellState::overlaysChanged, this, &MainLayoutPage::showFrame);
    connect(st, &HomeShellState::sidebarCollapsedChanged, this, [this] {
        showFrame();
        showSidebar();
    });
    connect(st, &HomeShellState::unreadCountChanged, this, [this](int count) {
        showFrame();
        if (bell_) bell_->setUnreadCount(count);
    });
    connect(st, &HomeShellState::historyChanged, this, &MainLayoutPage::showHistory);
    connect(st, &HomeShellState::userChanged, this, &MainLayoutPage::showSidebar);
}

MainLayoutPage::~MainLayoutPage() {
    // The state goes first, so nothing it does while ending reaches half-destroyed views.
    disconnect(state_, nullptr, this, nullptr);
    delete state_;
    state_ = nullptr;
}

// The frame shows the page, the unread count, the overlays and the sidebar's state; it redraws
// only the areas that changed.
void MainLayoutPage::showFrame() {
    scaffold_->setState(state_->scaffoldState());
}

void MainLayoutPage::showPage() {
    showFrame();
    const PageKey page = state_->currentPage();
    ensurePage(page);
    if (page == PageKey::history) showHistorySlot();
    pageStack_->setCurrentIndex(pageIndex(page));
}

void MainLayoutPage::showHistory() {
    showHistorySlot();
    const HistoryViewStatus status = state_->historyStatus();
    if (historyPage_) historyPage_->setHistoryStatus(status);
    sidebar_->setHistoryStatus(status);
}

// The slot shows the new chat or the list, as the state says; the one it shows is built when the
// history tab is the page shown, and until then the slot keeps what it had.
void MainLayoutPage::showHistorySlot() {
    const bool showsChat = state_->historySlotShowsChat();
    if (state_->currentPage() == PageKey::history) {
        if (showsChat && !historyChat_) buildHistoryChat();
        if (!showsChat && !historyPage_) buildHistoryPage();
    }
    QWidget *shown = showsChat ? static_cast<QWidget *>(historyChat_) : historyPage_;
    if (shown) historySlot_->setCurrentWidget(shown);
}

void MainLayoutPage::showSidebar() {
    SidebarProps props;
    props.currentPage = state_->currentPage();
    props.userInfo = UserNotifier::instance().state();
    props.collapsed = state_->sidebarCollapsed();
    sidebar_->setSidebarProps(props);
}

void MainLayoutPage::keyPressEvent(QKeyEvent *event) {
    // Under a dialog over the window the shell's keys do nothing: they belong to the dialog (Escape
    // is its cancel), also where the shell holds the focus (a page shown under the dialog took it).
    if (OverlayDialog *dialog = OverlayDialog::modalIn(window())) {
        QCoreApplication::sendEvent(dialog, event);
        return;
    }
    if (state_ && state_->handleKey(event->key(), event->modifiers(), event->isAutoRepeat())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainLayoutPage::mousePressEvent(QMouseEvent *event) {
    // A tap that no inner control took.
    if (state_) state_->closeNotifPanel();
    QWidget::mousePressEvent(event);
}

void MainLayoutPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The shell takes the keys where nothing holds them: at its first show, or after the page over
    // it went with the focus. Shown as the window comes back (from the taskbar, the tray or a second
    // start), it leaves the focus where the user left it, which the window gives back as it is
    // activated: in the chat input, or in a dialog over the shell.
    if (!window()->focusWidget()) setFocus();
    if (firstShown_) return;
    firstShown_ = true;
    QTimer::singleShot(0, this, [self = QPointer<MainLayoutPage>(this)] {
        if (!self) return;
        detach(PrivacyConsentDialog::checkAndShow(self));
        detach(self->state_->checkPendingCoupons());
    });
}
