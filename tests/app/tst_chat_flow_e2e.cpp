// The whole client against the stand-in server, as a user drives it: sign in, ask a question in the
// chat and read the answer with its reasoning and tool steps, stop a second run, switch to another
// thread and back.

#include "app/mirel_app.h"
#include "data/api/conversation_api.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/app_button.h"
#include "design/widgets/app_input.h"
#include "design/widgets/arc_spinner.h"
#include "design/widgets/markdown_view.h"
#include "fast_runs.h"
#include "features/auth/login_page.h"
#include "features/chat/bubble_avatar.h"
#include "features/chat/bubble_notices.h"
#include "features/chat/centered_content.h"
#include "features/chat/chat_header.h"
#include "features/chat/chat_input.h"
#include "features/chat/chat_mode_tabs.h"
#include "features/chat/chat_page.h"
#include "features/chat/chat_page_states.h"
#include "features/chat/chat_run_texts.h"
#include "features/chat/clamped_text.h"
#include "features/chat/copy_button.h"
#include "features/chat/credit_warning_banner.h"
#include "features/chat/message_bubble.h"
#include "features/chat/message_list_view.h"
#include "features/chat/recharge_snack_bar.h"
#include "features/chat/tool_steps_section.h"
#include "features/history/left_sidebar.h"
#include "features/history/sidebar_history_list.h"
#include "features/home/main_layout_page.h"
#include "features/splash/splash_controller.h"
#include "screenshot.h"
#include "standin/auth_state.h"
#include "standin/seed.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"
#include "utils/logger.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Types as an input method does (a committed string), then presses Enter.
void ask(ChatPage *chat, const QString &question) {
    // Focus first so the Enter press reaches the editor; the commit string enters the whole
    // question in one event.
    ChatInputEdit *edit = chat->input()->editor();
    edit->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(question);
    QApplication::sendEvent(edit, &commit);
    QVERIFY(userinput::pressKey(edit, Qt::Key_Return));
}

// The bubble of the last row, or nullptr when the list is empty; callers wait on it with QTRY
// because bubbles can appear after the messages.
MessageBubble *lastBubble(ChatPage *chat) {
    MessageListView *list = chat->messageList();
    return list->rowCount() ? list->bubbleAt(list->rowCount() - 1) : nullptr;
}

// Taps the sidebar's history row of `threadId`, as a user picks a conversation.
bool tapHistoryRow(MainLayoutPage *shell, const QString &threadId) {
    // Returns false when the sidebar is not a LeftSidebar or no row carries threadId yet, so
    // QTRY_VERIFY can retry until the history list has loaded that thread.
    auto *sidebar = qobject_cast<LeftSidebar *>(shell->sidebar());
    if (!sidebar) return false;
    SidebarHistoryList *list = sidebar->historyList();
    for (int row = 0; row < list->rowCount(); ++row) {
        const QModelIndex index = list->rowIndex(row);
        if (index.data(HistoryListModel::ThreadIdRole).toString() != threadId) continue;
        // Hovers, then clicks the centre of the row's body part.
        const QPoint at = list->partRect(index, SidebarHistoryList::body).center();
        QTest::mouseMove(list->viewport(), at);
        return userinput::click(list->viewport(), {}, at);
    }
    return false;
}

// Done only when neither polling nor streaming, at least a question and an answer exist, and the
// last message is no longer marked streaming.
bool answered(ChatPage *chat) {
    const ChatSession *session = chat->session();
    return !session->isPolling() && !session->isStreaming() && session->messages().size() >= 2 &&
           !session->messages().last().streaming;
}

}  // namespace

class TstChatFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Keeps log output off the console for the whole run.
    void initTestCase() { Logger::setConsoleEnabled(false); }

    void askStopSwitch() {
        testenv::TestEnv env;
        fixture::FastRuns fast;
        SplashController::startDelay = 20ms;
        LoginController::navigateDelay = 10ms;
        LoginController::messageBarTime = 20ms;
        UserNotifier::instance().clear();
        // Agreed beforehand, so the consent dialog never blocks this flow.
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);

        MirelApp app;
        app.resize(1400, 860);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QTRY_COMPARE(app.router().currentRoute().name, RouteName::login);
        auto *login = app.findChild<LoginPage *>();
        QVERIFY(login);
        QTRY_VERIFY(!login->controller().captchaId().isEmpty());
        QVERIFY(userinput::click(login->agreementBox(), {}, QPoint(10, 10)));
        const standin::DemoAccount &demo = standin::demoAccount();
        QTest::keyClicks(login->usernameInput()->field(), demo.username);
        QTest::keyClicks(login->passwordInput()->field(), demo.password);
        QTest::keyClicks(login->captchaInput()->field(),
                         env.server().state<standin::AuthState>().captchas.value(login->controller().captchaId()));
        QVERIFY(userinput::click(login->loginButton()));
        QTRY_COMPARE(app.router().currentRoute().name, RouteName::mainLayout);

        auto *shell = app.findChild<MainLayoutPage *>();
        QVERIFY(shell);
        auto *chat = qobject_cast<ChatPage *>(shell->chatPage());
        QVERIFY(chat);
        // The chat page and its session appear after the route change; waiting keeps session()
        // non-null for the checks below.
        QTRY_VERIFY(chat->isVisible() && chat->session());
        QCOMPARE(chat->pageState(), chat_page_rules::PageState::welcome);
        // Waits until the session has chosen a model before anything is asked.
        QTRY_VERIFY(chat->session()->selectedModelName().has_value());

        // A deep question: Enter sends it, and the answer arrives with its reasoning and tool steps.
        QVERIFY(userinput::click(chat->modeTabs()->tab(ChatMode::agent)));
        ask(chat, QStringLiteral("请分析贵州茅台的基本面"));
        // An emptied input shows that Enter sent the question.
        QCOMPARE(chat->input()->text(), QString());
        QCOMPARE(chat->pageState(), chat_page_rules::PageState::conversation);
        // Up to 10 s, since the answer arrives over polling and streaming.
        QTRY_VERIFY_WITH_TIMEOUT(answered(chat), 10000);
        QTRY_VERIFY(lastBubble(chat));
        MessageBubble *answer = lastBubble(chat);
        QVERIFY(answer->message().content.startsWith(QStringLiteral("## 投研简报")));
        QVERIFY(answer->reasoning() && answer->reasoning()->isVisible());
        QVERIFY(answer->toolSteps() && answer->toolSteps()->isVisible());
        // The server's answer carries two tool steps.
        QCOMPARE(answer->toolSteps()->rows().size(), 2);
        QVERIFY(answer->answerView() && answer->answerView()->isVisible());
        // Header counts after one question and one answer.
        QCOMPARE(chat->header()->countsText(), QStringLiteral("1 条对话 · 1 条回复"));
        const QString firstThread = chat->session()->threadId().value_or(QString());
        QVERIFY(!firstThread.isEmpty());
        // The shell's active thread follows the session's new thread.
        QCOMPARE(shell->state().activeThreadId(), std::optional<QString>(firstThread));
        screenshot::save(app.grab().toImage(), QStringLiteral("chat_flow_answer"));

        // A second run that keeps running: the stop button stops it on the server too.
        ask(chat, QStringLiteral("继续跟踪资金流向 #stay"));
        // The run must be live and polling before it can be stopped.
        QTRY_VERIFY(chat->session()->isPolling());
        QVERIFY(chat->input()->stopButton()->isVisible());
        // Waiting for reasoning content makes the stop land mid-run, with partial output already
        // shown.
        QTRY_VERIFY(chat->session()->messages().last().reasoningContent.has_value());
        // Shown stopped once the server has taken the cancel.
        QVERIFY(userinput::click(chat->input()->stopButton(), [chat] { return !chat->session()->isPolling(); }));
        QTRY_VERIFY(!chat->input()->stopButton()->isVisible());
        // runId still holds the cancelled run's id, used to find its cancel request.
        const QString runId = chat->session()->runId().value_or(QString());
        // Exactly one cancel request reached the server for this thread and run.
        QTRY_COMPARE(
            env.server()
                .requestsTo(QStringLiteral("/api/deerflow/api/threads/%1/runs/%2/cancel").arg(firstThread, runId))
                .size(),
            1);
        const ChatMessage stopped = chat->session()->messages().last();
        // The cancelled message carries the cancellation error and is no longer streaming.
        QCOMPARE(stopped.error, std::optional<QString>(chat_texts::kTaskCancelled));
        QVERIFY(!stopped.streaming);
        // Both runs are counted, the stopped one included.
        QCOMPARE(chat->header()->countsText(), QStringLiteral("2 条对话 · 2 条回复"));

        // Another thread and back, picked in the sidebar: each shows its own transcript.
        const standin::DemoThread other = standin::demoThreads().first();
        // The first seeded thread must differ from the one this test created, or the switch proves
        // nothing.
        QVERIFY(other.id != firstThread);
        QTRY_VERIFY(tapHistoryRow(shell, other.id));
        QTRY_COMPARE(chat->session()->threadId(), std::optional<QString>(other.id));
        QTRY_COMPARE(chat->pageState(), chat_page_rules::PageState::conversation);
        QTRY_VERIFY(!chat->session()->messages().isEmpty());
        // The other thread's transcript holds none of the first thread's question.
        for (const ChatMessage &message : chat->session()->messages())
            QVERIFY(message.content != QStringLiteral("请分析贵州茅台的基本面"));

        QTRY_VERIFY(tapHistoryRow(shell, firstThread));
        QTRY_COMPARE(chat->session()->threadId(), std::optional<QString>(firstThread));
        QTRY_COMPARE(chat->pageState(), chat_page_rules::PageState::conversation);
        QTRY_VERIFY(chat->session()->messages().size() >= 2);
        QCOMPARE(chat->session()->messages().first().content, QStringLiteral("请分析贵州茅台的基本面"));
        // Row 1 is the answer to the question at row 0.
        QTRY_VERIFY(chat->messageList()->bubbleAt(1));
        MessageBubble *again = chat->messageList()->bubbleAt(1);
        QVERIFY(again->message().content.startsWith(QStringLiteral("## 投研简报")));
        QVERIFY(again->toolSteps() && again->toolSteps()->isVisible());
        screenshot::save(app.grab().toImage(), QStringLiteral("chat_flow_back"));

        // The narrow layout shows the same page in its chat tab.
        app.resize(480, 900);
        // At 480 px the chat page is still visible and fits the window's width.
        QTRY_VERIFY(chat->isVisible() && chat->width() <= 480);
        QTRY_VERIFY(chat->messageList()->bubbleAt(1));
        screenshot::save(app.grab().toImage(), QStringLiteral("chat_flow_narrow"));
    }
};

MIREL_TEST_MAIN(TstChatFlow)
#include "tst_chat_flow_e2e.moc"
