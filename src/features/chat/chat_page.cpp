// The chat tab's page: it builds its views (header, loading and error states, welcome, transcript,
// mode tabs, input, credit banner and snack bar), binds them to the conversation it shows (a
// ChatSession of its ChatConversations) and redraws them from that conversation's state on every
// change, hands the shown conversation to another page, and opens the credit prompts and the
// account centre the conversation asks for.

#include "features/chat/chat_page.h"

#include "data/providers/user_notifier.h"
#include "design/widgets/slim_scroll_bar.h"
#include "features/chat/centered_content.h"
#include "features/chat/chat_header.h"
#include "features/chat/chat_input.h"
#include "features/chat/chat_mode_tabs.h"
#include "features/chat/chat_page_states.h"
#include "features/chat/credit_warning_banner.h"
#include "features/chat/message_list_view.h"
#include "features/chat/recharge_snack_bar.h"
#include "features/chat/welcome_state.h"
#include "features/credit/account_center.h"
#include "features/credit/credit_providers.h"
#include "features/scenario/credit_gate_dialog.h"
#include "utils/async.h"

#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace rules = chat_page_rules;

namespace {

// Maximum width of the input box while the welcome state shows; render switches back to
// CenteredContent::kMaxWidth for a conversation.
constexpr int kWelcomeInputWidth = 1094;

// The app's providers behind the session's hooks, where the caller left them empty.
ChatSessionDeps withProviders(ChatSessionDeps deps) {
    // Each hook is filled only when the caller left it empty, so a hook given in ChatPageDeps is
    // kept.
    if (!deps.creditStatus)
        deps.creditStatus = [] { return rules::creditGate(CreditStatusNotifier::instance().state()); };
    if (!deps.fetchCreditAccount) deps.fetchCreditAccount = [] { detach(CreditAccountNotifier::instance().fetch()); };
    if (!deps.fetchCreditStatus) deps.fetchCreditStatus = [] { detach(CreditStatusNotifier::instance().fetch()); };
    if (!deps.setModelRunning)
        deps.setModelRunning = [](bool running) { ModelRunningNotifier::instance().set(running); };
    return deps;
}

// The shell's own account centre, with whatever the user left in it; closing it refreshes the
// balance the prompts were about.
void openRechargeAccountCenter(QWidget *context) {
    openAccountCenter(context, {.refreshCreditsOnClose = true});
}

// Detached: the dialog outlives nothing it does not own; the page is checked after the answer.
QCoro::Task<> askCreditExhausted(QPointer<ChatPage> page, QString text) {
    // The page can be destroyed while the dialog waits, so the QPointer is checked after the
    // answer. Only the recharge choice opens the account centre.
    const CreditChoice choice =
        co_await CreditGateDialog::ask(QPointer<QWidget>(page.data()), CreditGateDialog::Kind::exhausted, text);
    if (page && choice == CreditChoice::recharge) page->openRechargeModal();
}

}  // namespace

ChatPage::ChatPage(QWidget *parent) : ChatPage(ChatPageDeps{}, parent) {}

ChatPage::ChatPage(ChatPageDeps deps, QWidget *parent) : ChatPageView(parent), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("ChatPage"));
    // The hooks are filled before the conversations are made from deps_.session, so the
    // conversations get the filled set.
    deps_.session = withProviders(std::move(deps_.session));
    conversations_ = std::make_unique<ChatConversations>(deps_.session);
    // leaving unbinds the old session before shownChanged binds the new one, so a session no
    // longer shown stops reaching the page and the input.
    connect(conversations_.get(), &ChatConversations::leaving, this, &ChatPage::unbind);
    connect(conversations_.get(), &ChatConversations::shownChanged, this, [this] {
        bind();
        render();
    });
    connect(conversations_.get(), &ChatConversations::threadCreatedAside, this, &ChatPageView::threadCreatedAside);
    if (!deps_.openAccountCenter) deps_.openAccountCenter = openRechargeAccountCenter;
    if (!deps_.openAccountCenterDialog) deps_.openAccountCenterDialog = openRechargeAccountCenter;
    // build must run before renderCredit, which writes to the banner that build creates.
    build();
    connect(&CreditStatusNotifier::instance(), &CreditStatusNotifier::changed, this, &ChatPage::renderCredit);
    renderCredit();
}

ChatPage::~ChatPage() {
    // The conversations go first: nothing they say while ending reaches the half-destroyed view.
    if (ChatSession *shown = session()) unbind(shown);
    // Unbinding above also drops the list's model. This disconnect keeps leaving and shownChanged
    // from reaching the page while the conversations are reset.
    disconnect(conversations_.get(), nullptr, this, nullptr);
    conversations_.reset();
}

void ChatPage::build() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stack holds the loading view, the error view and the main view; render picks one of them
    // from the page state.
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);

    loading_ = new ChatLoadingView(stack_);
    error_ = new ChatLoadErrorView(
        [this] {
            if (session()) session()->retryLoad();
        },
        stack_);
    main_ = new QWidget(stack_);
    stack_->addWidget(loading_);
    stack_->addWidget(error_);
    stack_->addWidget(main_);

    auto *col = new QVBoxLayout(main_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    header_ = new ChatHeader(main_);
    banner_ = new CreditWarningBanner([this] { openBannerRecharge(); }, main_);
    // The centre switches between the welcome scroll area and the message list; the header,
    // banner, mode tabs and input stay around it.
    centre_ = new QStackedWidget(main_);

    welcomeArea_ = new QScrollArea(centre_);
    welcomeArea_->setFocusPolicy(Qt::NoFocus);  // no Tab stop: Tab goes to what it scrolls
    welcomeArea_->setObjectName(QStringLiteral("WelcomeArea"));
    welcomeArea_->setFrameShape(QFrame::NoFrame);
    welcomeArea_->setWidgetResizable(true);
    welcomeArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useSlimScrollBar(welcomeArea_);
    welcomeArea_->viewport()->setAutoFillBackground(false);
    welcomeArea_->setAutoFillBackground(false);

    list_ = new MessageListView(centre_);
    list_->setObjectName(QStringLiteral("MessageList"));
    // The page's own background runs on under the list, as under the welcome area.
    list_->setFrameShape(QFrame::NoFrame);
    list_->viewport()->setAutoFillBackground(false);
    // The list's requests act on whichever session is shown when they fire. The coroutines are
    // detached, so the list does not wait for them.
    connect(list_, &MessageListView::retryRequested, this, [this] {
        if (session()) detach(session()->regenerate());
    });
    connect(list_, &MessageListView::refreshRequested, this, [this] {
        if (session()) detach(session()->refreshActiveRun());
    });
    connect(list_, &MessageListView::rechargeRequested, this, [this] { openRechargeModal(); });
    list_->followUser(UserNotifier::instance());
    centre_->addWidget(welcomeArea_);
    centre_->addWidget(list_);

    // The tabs and the input are made without a parent and handed to a CenteredContent that holds
    // them.
    tabs_ = new ModeTabs(nullptr);
    // A tab click only informs the session. The highlighted tab changes when the next render reads
    // session()->chatMode() back into setMode.
    connect(tabs_, &ModeTabs::selected, this, [this](ChatMode mode) {
        if (session()) session()->setChatMode(mode);
    });
    tabsArea_ = new CenteredContent(tabs_, CenteredContent::kMaxWidth, main_);

    input_ = new ChatInput(nullptr);
    connect(input_, &ChatInput::sendRequested, this, [this](const QString &text) {
        if (session()) detach(session()->sendMessage(text));
    });
    connect(input_, &ChatInput::stopRequested, this, [this] {
        if (session()) session()->stopStreaming();
    });
    // Typed text goes to the session, and the session's inputTextChanged comes back through
    // setText, connected in bind.
    connect(input_, &ChatInput::textChanged, this, [this](const QString &text) {
        if (session()) session()->setInputText(text);
    });
    inputArea_ = new CenteredContent(input_, CenteredContent::kMaxWidth, main_);

    col->addWidget(header_);
    col->addWidget(banner_);
    col->addWidget(centre_, 1);
    col->addWidget(tabsArea_);
    col->addWidget(inputArea_);
    col->addSpacing(8);
    stack_->setCurrentWidget(main_);
    renderWelcome();
}

RechargeSnackBar *ChatPage::snackBar() const {
    return snackBar_.data();
}

QWidget *ChatPage::modeTabsArea() const {
    return tabsArea_;
}

void ChatPage::setInputs(const ChatPageInputs &inputs) {
    // The conversations take the new inputs first; render then reads them back through
    // session()->inputs().
    conversations_->setInputs(inputs);
    render();
}

bool ChatPage::handOverTo(ChatPageView &view) {
    auto *page = qobject_cast<ChatPage *>(&view);
    if (!page || page == this || !session()) return false;
    // Focus is read before the hand-over, while this page's editor still shows the conversation.
    const bool typing = input_->editor()->hasFocus();
    // release takes the conversations out of this page, and adopt gives them to the other page,
    // which then shows the session.
    page->conversations_->adopt(conversations_->release());
    // Empty inputs re-render this page without the conversation it gave away.
    setInputs(ChatPageInputs{});
    // The question goes on where the user now sees it, and so does the typing.
    if (typing) {
        // The focus waits one turn of the event loop. With page as the context, the call is
        // dropped if that page is destroyed first, and it only focuses a visible page.
        QTimer::singleShot(0, page, [page] {
            if (page->isVisible()) page->input_->focusInput();
        });
    }
    return true;
}

void ChatPage::focusInput() {
    if (isVisible()) input_->focusInput();
}

void ChatPage::unbind(ChatSession *session) {
    // Every connection from the session to the page and to the input, and from its transcript to
    // the page, is removed, so a session no longer shown redraws nothing here.
    disconnect(session, nullptr, this, nullptr);
    disconnect(session, nullptr, input_, nullptr);
    disconnect(session->transcript(), nullptr, this, nullptr);
    if (list_) list_->setModel(nullptr);
}

void ChatPage::bind() {
    // bind dereferences session() without a check and is called only from the shownChanged
    // handler.
    ChatSession *session = this->session();
    ChatTranscript *transcript = session->transcript();
    list_->setModel(transcript, ChatTranscript::MessageRole);
    connect(session, &ChatSession::changed, this, &ChatPage::render);
    // The header counts follow every row, also the changes that come without a redraw.
    for (auto rowSignal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(transcript, rowSignal, this, &ChatPage::renderHeader);
    // Together with the inserted and removed rows above, dataChanged and modelReset cover every
    // way the transcript's rows change.
    connect(transcript, &QAbstractItemModel::dataChanged, this, &ChatPage::renderHeader);
    connect(transcript, &QAbstractItemModel::modelReset, this, &ChatPage::renderHeader);
    connect(session, &ChatSession::scrollToBottomRequested, this, &ChatPage::scrollToBottom);
    connect(session, &ChatSession::creditExhaustedDialogRequested, this, &ChatPage::showCreditExhaustedDialog);
    connect(session, &ChatSession::rechargeSnackbarRequested, this, &ChatPage::showRechargeSnackbar);
    connect(session, &ChatSession::inputTextChanged, input_, &ChatInput::setText);
    // The focus request is carried out one event-loop turn later, through a zero-delay timer tied
    // to the page.
    connect(session, &ChatSession::focusInputRequested, this,
            [this] { QTimer::singleShot(0, this, [this] { input_->focusInput(); }); });
    connect(session, &ChatSession::threadCreated, this, &ChatPageView::threadCreated);
    connect(session, &ChatSession::runSubmitted, this, &ChatPageView::runSubmitted);
    // The connection above carries only later changes, so the session's current text is copied
    // into the input now.
    input_->setText(session->inputText());
}

rules::PageState ChatPage::pageState() const {
    if (!session()) return rules::PageState::welcome;
    return rules::pageState(session()->isLoadingHistory(), session()->loadError().has_value(),
                            session()->transcript()->isEmpty());
}

void ChatPage::render() {
    // Loading and error replace the whole main view, header and input included; welcome and
    // conversation both use the main view.
    const rules::PageState state = pageState();
    switch (state) {
        case rules::PageState::loading:
            stack_->setCurrentWidget(loading_);
            break;
        case rules::PageState::error:
            error_->setError(session()->loadError().value_or(QString()));
            stack_->setCurrentWidget(error_);
            break;
        case rules::PageState::welcome:
        case rules::PageState::conversation:
            stack_->setCurrentWidget(main_);
            break;
    }
    const bool welcome = state == rules::PageState::welcome;
    const ChatPageInputs inputs = session() ? session()->inputs() : ChatPageInputs{};
    // The header is hidden only in the welcome state; its counts and chip are still refreshed for
    // a later switch.
    header_->setVisible(!welcome);
    renderHeader();
    renderWelcome();
    centre_->setCurrentWidget(welcome ? static_cast<QWidget *>(welcomeArea_) : list_);
    // Whether the mode tabs show depends on the state and on the given agent name, as
    // chat_page_rules decides.
    tabsArea_->setVisible(rules::showsModeTabs(state, inputs.agentName));
    const ChatMode mode = session() ? session()->chatMode() : ChatMode::professional;
    tabs_->setMode(mode);

    inputArea_->setMaxWidth(welcome ? kWelcomeInputWidth : CenteredContent::kMaxWidth);
    // Without a session, only the welcome flag is passed on; streaming, run, mode and agent keep
    // what they last held.
    if (!session()) {
        input_->setWelcome(welcome);
        return;
    }
    input_->setStreaming(session()->isStreaming());
    input_->setRunActive(session()->isPolling());
    input_->setMode(mode);
    input_->setWelcome(welcome);
    // Three sources of agent names go in: the page inputs, those restored with the conversation,
    // and those the session resolved. inputAgent picks from them the name, display name and
    // default prompt the input shows.
    rules::AgentNames names{inputs.agentName,
                            inputs.agentDisplayName,
                            inputs.agentDefaultPrompt,
                            session()->restoredAgentName(),
                            session()->restoredAgentDisplayName(),
                            session()->restoredAgentDefaultPrompt(),
                            session()->resolvedDefaultPrompt(),
                            session()->resolvedDisplayName()};
    const rules::InputAgent agent = rules::inputAgent(names);
    input_->setAgent(agent.name, agent.displayName);
    input_->setDefaultPrompt(agent.defaultPrompt);
    list_->setRefreshing(session()->isRefreshingActiveRun());
}

void ChatPage::renderHeader() {
    if (!session()) return;
    header_->setCounts(rules::countsText(rules::headerCounts(session()->messages())));
    const ChatPageInputs &inputs = session()->inputs();
    // Only the naming fields are filled; the default-prompt fields stay empty here.
    rules::AgentNames names;
    names.agentName = inputs.agentName;
    names.agentDisplayName = inputs.agentDisplayName;
    names.restoredName = session()->restoredAgentName();
    names.restoredDisplayName = session()->restoredAgentDisplayName();
    names.resolvedDisplayName = session()->resolvedDisplayName();
    header_->setChip(rules::headerChip(session()->chatMode(), names));
}

void ChatPage::renderCredit() {
    banner_->setBanner(rules::creditBanner(CreditStatusNotifier::instance().state()));
}

void ChatPage::renderWelcome() {
    const ChatPageInputs inputs = session() ? session()->inputs() : ChatPageInputs{};
    // The welcome content is rebuilt only when the agent's name, description or display name has
    // changed since the last build; the first call always builds.
    if (welcomeBuilt_ && inputs.agentName == welcomeName_ && inputs.agentDescription == welcomeDescription_ &&
        inputs.agentDisplayName == welcomeDisplayName_)
        return;
    welcomeBuilt_ = true;
    welcomeName_ = inputs.agentName;
    welcomeDescription_ = inputs.agentDescription;
    welcomeDisplayName_ = inputs.agentDisplayName;
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addStretch(1);
    col->addSpacing(24);
    welcome_ = new WelcomeState(inputs.agentName, inputs.agentDescription, inputs.agentDisplayName);
    welcomeHolder_ = new CenteredContent(welcome_, CenteredContent::kMaxWidth, content);
    col->addWidget(welcomeHolder_);
    col->addStretch(1);
    // takeWidget hands back the previous content, or null on the first build, so it can be deleted
    // before the new content is set.
    delete welcomeArea_->takeWidget();
    welcomeArea_->setWidget(content);
}

void ChatPage::scrollToBottom(bool again) {
    list_->scrollToBottom();
    // When again is set, the list scrolls once more on the next event-loop turn; the QPointer
    // skips that scroll if the list is gone by then.
    if (again) {
        QTimer::singleShot(0, list_, [list = QPointer<MessageListView>(list_)] {
            if (list) list->scrollToBottom();
        });
    }
}

void ChatPage::showCreditExhaustedDialog(const QString &message) {
    // The gate stopped the send: what the user typed is still to be sent.
    input_->keepSentText();
    // The dialog is detached, so this slot returns at once; the coroutine checks the page itself
    // after the answer.
    detach(askCreditExhausted(QPointer<ChatPage>(this), rules::exhaustedText(message)));
}

void ChatPage::showRechargeSnackbar(const QString &text) {
    // One snack bar at a time: a live earlier one is closed before the new one is made.
    if (snackBar_) snackBar_->close();
    snackBar_ = new RechargeSnackBar(
        text, [this] { openRechargeModal(); }, this);
}

void ChatPage::openRechargeModal() {
    // Opens the account centre for the list, the snack bar and the exhausted dialog, while the
    // banner uses its own hook; both hooks default to the same opener.
    if (deps_.openAccountCenter) deps_.openAccountCenter(this);
}

void ChatPage::openBannerRecharge() {
    if (deps_.openAccountCenterDialog) deps_.openAccountCenterDialog(this);
}
