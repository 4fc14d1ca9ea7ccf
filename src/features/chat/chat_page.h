#pragma once

// The chat tab: the view of the conversation it shows (a ChatSession of its ChatConversations). It
// shows that conversation's state (loading, error, welcome or the transcript with its header), the
// credit banner that follows the credit status, the input, and the credit prompts the conversation
// asks for. It has no request, timer or cache of its own: every operation goes to the conversation
// shown, and every change of it redraws the page.

#include "features/chat/chat_conversations.h"
#include "features/chat/chat_page_rules.h"
#include "features/chat/chat_session.h"
#include "features/home/shell_views.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class ChatHeader;
class ChatInput;
class ChatLoadErrorView;
class ChatLoadingView;
class CenteredContent;
class CreditWarningBanner;
class MessageListView;
class ModeTabs;
class QScrollArea;
class QStackedWidget;
class RechargeSnackBar;
class WelcomeState;

struct ChatPageDeps {
    // Backend, store and timers of the session. Its credit and model-running hooks, when left
    // empty, are the app's providers.
    ChatSessionDeps session;
    // The account centre for a recharge: the dialog's, the snack bar's and the error bubble's
    // "去充值", and the banner's. Both default to the shell's own page, and refresh the credit
    // status and account when it is closed.
    std::function<void(QWidget *context)> openAccountCenter;
    std::function<void(QWidget *context)> openAccountCenterDialog;
};

class ChatPage : public ChatPageView {
    Q_OBJECT
public:
    explicit ChatPage(QWidget *parent = nullptr);
    explicit ChatPage(ChatPageDeps deps, QWidget *parent = nullptr);
    ~ChatPage() override;

    // The first inputs start the session (its restore, its models); later ones go to it.
    void setInputs(const ChatPageInputs &inputs) override;
    // The session moves to `page` (a ChatPage), which drops its own; this page starts a new one with
    // no inputs.
    bool handOverTo(ChatPageView &page) override;
    void focusInput() override;

    // The conversation shown.
    ChatSession *session() const { return conversations_->shown(); }
    ChatConversations *conversations() const { return conversations_.get(); }
    chat_page_rules::PageState pageState() const;

    // The parts, for tests.
    ChatHeader *header() const { return header_; }
    CreditWarningBanner *banner() const { return banner_; }
    MessageListView *messageList() const { return list_; }
    ChatInput *input() const { return input_; }
    CenteredContent *inputArea() const { return inputArea_; }
    ModeTabs *modeTabs() const { return tabs_; }
    QWidget *modeTabsArea() const;
    QScrollArea *welcomeArea() const { return welcomeArea_; }
    WelcomeState *welcome() const { return welcome_; }
    ChatLoadingView *loadingView() const { return loading_; }
    ChatLoadErrorView *errorView() const { return error_; }
    RechargeSnackBar *snackBar() const;  // the one shown, if any

    // The account centre, as the credit prompts open it.
    void openRechargeModal();

private:
    void build();
    void bind();
    // The view lets go of `session`: no signal of it reaches this page any more.
    void unbind(ChatSession *session);
    void render();
    void renderHeader();
    void renderCredit();
    void renderWelcome();
    void showCreditExhaustedDialog(const QString &message);
    void showRechargeSnackbar(const QString &text);
    void openBannerRecharge();
    void scrollToBottom(bool again);

    ChatPageDeps deps_;
    std::unique_ptr<ChatConversations> conversations_;

    QStackedWidget *stack_ = nullptr;
    ChatLoadingView *loading_ = nullptr;
    ChatLoadErrorView *error_ = nullptr;
    QWidget *main_ = nullptr;
    ChatHeader *header_ = nullptr;
    CreditWarningBanner *banner_ = nullptr;
    QStackedWidget *centre_ = nullptr;
    QScrollArea *welcomeArea_ = nullptr;
    CenteredContent *welcomeHolder_ = nullptr;
    WelcomeState *welcome_ = nullptr;
    MessageListView *list_ = nullptr;
    CenteredContent *tabsArea_ = nullptr;
    ModeTabs *tabs_ = nullptr;
    CenteredContent *inputArea_ = nullptr;
    ChatInput *input_ = nullptr;
    QPointer<RechargeSnackBar> snackBar_;

    // What the welcome panel was built for.
    std::optional<QString> welcomeName_, welcomeDescription_, welcomeDisplayName_;
    bool welcomeBuilt_ = false;
};
