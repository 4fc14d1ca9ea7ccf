#include "features/home/main_layout_page.h"

#include "app/router/app_router.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/confirm_dialog.h"
#include "design/widgets/toast.h"
#include "features/auth/privacy_consent_dialog.h"
#include "features/credit/credit_balance_chip.h"
#include "features/home/account_tab_page.h"
#include "features/legal/legal_pages.h"
#include "layout/scaffolds.h"
#include "utils/async.h"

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
    setFocusPolicy(Qt::StrongFocus);

    HomeShellDeps deps = std::move(options.deps);
    if (!deps.scenarioKey) deps.scenarioKey = [this]() -> RefreshableTab * { return scenario_.data(); };
    if (!deps.tasksKey) deps.tasksKey = [this]() -> RefreshableTab * { return tasks_.data(); };
    if (!deps.watchlistKey) deps.watchlistKey = [this]() -> RefreshableTab * { return watchlist_.data(); };
    if (!deps.confirmDelete) {
        // Not a coroutine itself: the dialog's task owns everything it needs.
        deps.confirmDelete = [self = QPointer<QWidget>(this)] { return ConfirmDialog::ask(self, deleteDialog()); };
    }
    if (!deps.goToLogin) {
        deps.goToLogin = [self = QPointer<MainLayoutPage>(this)] {
            if (self) self->router_.replaceAll(Route::loginWith(LoginType::withSwitch));
        };
    }
    state_ = new HomeShellState(std::move(deps), this);
    HomeShellState *st = state_;

    // The six pages of the stack, in tab order; the four cached tabs are built once.
    pageStack_ = new QStackedWidget(this);
    pageStack_->setObjectName(QStringLiteral("PageStack"));
    chatPage_ = views_.chatPage(pageStack_);
    chatPage_->onThreadCreated = [st](const QString &id) { st->onThreadCreated(id); };
    chatPage_->onRunSubmitted = [] {};
    pageStack_->addWidget(chatPage_);

    historySlot_ = new QStackedWidget(pageStack_);
    historySlot_->setObjectName(QStringLiteral("HistorySlot"));
    historyChat_ = views_.chatPage(historySlot_);
    // The slot's chat is for a first question only: once it has made its thread, the conversation
    // goes on in the chat tab with its send and its poll, so one page holds a thread, the user stays
    // on it while the slot turns to the list, and the slot is a new chat again when next shown.
    historyChat_->onThreadCreated = [this, st](const QString &id) {
        historyChat_->handOverTo(*chatPage_);
        st->continueInChatTab(id);
    };
    historyChat_->onRunSubmitted = [] {};
    HistoryViewCallbacks pageCallbacks;
    pageCallbacks.onNewChat = [st] { st->createNewConversation(); };
    pageCallbacks.onSelect = [st](const QString &id) { st->selectFromHistoryPage(id); };
    pageCallbacks.onTogglePin = [st](const QString &id, bool pinned) { st->togglePin(id, pinned); };
    pageCallbacks.onRename = [st](const QString &id, const QString &title) { st->renameHistory(id, title); };
    pageCallbacks.onDelete = [st](const QString &id) { detach(st->deleteHistory(id)); };
    historyPage_ = views_.historyPage(historySlot_, pageCallbacks);
    historySlot_->addWidget(historyChat_);
    historySlot_->addWidget(historyPage_);
    pageStack_->addWidget(historySlot_);

    scenario_ = views_.scenarioPage(pageStack_, [st](const Agent &agent) { st->selectAgent(agent); });
    tasks_ = views_.tasksPage(pageStack_, [st] { st->nav(PageKey::watchlist); });
    watchlist_ = views_.watchlistPage(
        pageStack_, [st](const QString &code, const QString &name) { st->startChatWithStock(code, name); });
    AccountTabCallbacks accountCallbacks;
    accountCallbacks.onAccountCenter = [st] { st->setOverlay(Overlay::accountCenter, true); };
    accountCallbacks.onMcpManage = [st] { st->setOverlay(Overlay::mcpManage, true); };
    accountCallbacks.onSettings = [st] { st->setOverlay(Overlay::settings, true); };
    accountCallbacks.onPrivacyPolicy = [this] { pushPrivacyPolicy(router_); };
    accountCallbacks.onLogout = [st] { st->handleLogout(); };
    account_ = views_.accountTab(pageStack_, accountCallbacks);
    if (auto *tab = qobject_cast<AccountTabPage *>(account_)) tab->makeChannelBindPage = views_.channelBind;
    for (QWidget *tab : {static_cast<QWidget *>(scenario_.data()), static_cast<QWidget *>(tasks_.data()),
                         static_cast<QWidget *>(watchlist_.data()), account_})
        pageStack_->addWidget(tab);

    SidebarCallbacks sidebarCallbacks;
    sidebarCallbacks.history = pageCallbacks;
    sidebarCallbacks.history.onSelect = [st](const QString &id) { st->selectFromSidebar(id); };
    sidebarCallbacks.onNav = [st](PageKey key) { st->nav(key); };
    sidebarCallbacks.onAccountCenter = [st] { st->setOverlay(Overlay::accountCenter, true); };
    sidebarCallbacks.onMcpManage = [st] { st->setOverlay(Overlay::mcpManage, true); };
    sidebarCallbacks.onChannelBind = [st] { st->setOverlay(Overlay::channelBind, true); };
    sidebarCallbacks.onSettings = [st] { st->setOverlay(Overlay::settings, true); };
    sidebarCallbacks.onAbout = [st] { st->setOverlay(Overlay::about, true); };
    sidebarCallbacks.onLogout = [st] { st->handleLogout(); };
    sidebar_ = views_.sidebar(this, sidebarCallbacks);
    connect(sidebar_, &HistoryListView::scrolled, this, &MainLayoutPage::onScrolled);
    connect(historyPage_, &HistoryListView::scrolled, this, &MainLayoutPage::onScrolled);

    ScaffoldParts parts;
    parts.pageStack = pageStack_;
    parts.sidebar = sidebar_;
    parts.titleBarActions = [this, st](QWidget *parent) -> QWidget * {
        auto *actions = new QWidget(parent);
        auto *row = new QHBoxLayout(actions);
        row->setContentsMargins(0, 0, 8, 0);
        row->setSpacing(0);
        bell_ = views_.bell(actions, [st] { st->toggleNotifPanel(); });
        bell_->setUnreadCount(st->unreadCount());
        row->addWidget(bell_);
        row->addSpacing(12);
        row->addWidget(new CreditBalanceChip([st] { st->setOverlay(Overlay::accountCenter, true); }, actions));
        return actions;
    };
    parts.notificationPanel = [this](QWidget *parent, NotificationPanelCallbacks callbacks) {
        NotificationPanelView *panel = views_.notificationPanel(parent, std::move(callbacks));
        return NotificationPanelHandle{panel, [view = QPointer<NotificationPanelView>(panel)](bool visible) {
                                           if (view) view->setPanelVisible(visible);
                                       }};
    };
    parts.accountCenter = [this](QWidget *parent, int tab, std::function<void()> onClose) {
        return views_.accountCenter(parent, std::move(onClose), tab, 0);
    };
    parts.accountCenterTab = views_.accountCenterTab;
    parts.mcpManage = views_.mcpManage;
    parts.channelBind = views_.channelBind;
    parts.settings = views_.settings;
    parts.about = views_.about;

    ScaffoldActions actions;
    actions.nav = [st](PageKey key) { st->nav(key); };
    actions.toggleNotifPanel = [st] { st->toggleNotifPanel(); };
    actions.openThread = [st](const QString &id) { st->openThreadFromNotice(id); };
    actions.openTasks = [st](const QString &runId) { st->openTasksFromNotice(runId); };
    actions.openCoupons = [st] { st->openAccountCenterWithTab(); };
    actions.unreadChanged = [st](int count) { st->handleNotifUnreadChanged(count); };
    actions.closeOverlay = [st](Overlay overlay) { st->setOverlay(overlay, false); };
    actions.toggleSidebar = [st] { st->toggleSidebar(); };
    scaffold_ = new AdaptiveScaffold(std::move(parts), std::move(actions));
    connect(scaffold_, &AdaptiveScaffold::frameChanged, this, [this] {
        if (scaffold_->desktop()) state_->showChatOnDesktop();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ToastProvider(scaffold_, this));

    // The history rows reach the lists through the model; the history chat is always a new chat.
    historyPage_->setHistoryModel(st->history().model());
    sidebar_->setHistoryModel(st->history().model());
    historyChat_->setInputs(ChatPageInputs{});
    connect(st, &HomeShellState::currentPageChanged, this, [this] {
        showPage();
        showSidebar();
    });
    connect(st, &HomeShellState::chatInputsChanged, this, [this] { chatPage_->setInputs(state_->chatInputs()); });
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
    showPage();
    chatPage_->setInputs(st->chatInputs());
    showHistory();
    showSidebar();
    state_->start();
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
    pageStack_->setCurrentIndex(pageIndex(state_->currentPage()));
}

void MainLayoutPage::showHistory() {
    historySlot_->setCurrentWidget(state_->historySlotShowsChat() ? static_cast<QWidget *>(historyChat_)
                                                                  : historyPage_);
    const HistoryViewStatus status = state_->historyStatus();
    historyPage_->setHistoryStatus(status);
    sidebar_->setHistoryStatus(status);
}

void MainLayoutPage::showSidebar() {
    SidebarProps props;
    props.currentPage = state_->currentPage();
    props.userInfo = UserNotifier::instance().state();
    props.collapsed = state_->sidebarCollapsed();
    sidebar_->setSidebarProps(props);
}

void MainLayoutPage::onScrolled() {
    if (state_) state_->onHistoriesScroll(sidebar_->scrollMetrics(), historyPage_->scrollMetrics());
}

void MainLayoutPage::keyPressEvent(QKeyEvent *event) {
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
    setFocus();
    if (firstShown_) return;
    firstShown_ = true;
    QTimer::singleShot(0, this, [self = QPointer<MainLayoutPage>(this)] {
        if (!self) return;
        detach(PrivacyConsentDialog::checkAndShow(self));
        detach(self->state_->checkPendingCoupons());
    });
}
