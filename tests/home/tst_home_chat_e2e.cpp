// The chat through the home shell on a real window against the stand-in, as a user drives it: the
// first question in the narrow 对话 tab once every conversation is gone, and the name an agent goes
// by on each road back to its thread.

#include "chat_roads.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/confirm_dialog.h"
#include "design/widgets/toast.h"
#include "fast_runs.h"
#include "features/chat/centered_content.h"
#include "features/chat/chat_header.h"
#include "features/chat/chat_input.h"
#include "features/chat/chat_mode_tabs.h"
#include "features/chat/chat_page.h"
#include "features/chat/chat_page_states.h"
#include "features/chat/chat_question_sender.h"
#include "features/chat/credit_warning_banner.h"
#include "features/chat/recharge_snack_bar.h"
#include "features/credit/credit_providers.h"
#include "features/history/history_card_list.h"
#include "features/history/history_dialogs.h"
#include "features/history/left_sidebar.h"
#include "features/history/mobile_history_page.h"
#include "features/history/sidebar_history_list.h"
#include "features/scenario/scenario_grid.h"
#include "features/scenario/scenario_page.h"
#include "home_shell.h"
#include "layout/scaffolds.h"
#include "standin/chat_state.h"
#include "standin/seed.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "user_input.h"
#include "utils/logger.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QRegularExpression>
#include <QtTest>

using namespace std::chrono_literals;

namespace rules = chat_page_rules;

using namespace chatroads;

namespace {

// What the chat calls its agent, in the header and in the input.
QStringList agentNamesShown(const ChatPage *chat) {
    return {chat->header()->chip()->label(), chat->input()->modeText()};
}

}  // namespace

class TstHomeChatE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Logger::setConsoleEnabled(false); }
    void init() { chatroads::resetNotifiers(); }
    void cleanup() { UserNotifier::instance().clear(); }

    // Every conversation gone, the narrow 对话 tab shows a new chat. Its first question stays on
    // screen with its run followed by one poll, 继续对话 shows that same conversation, and once it
    // is deleted the tab shows a new chat again, whose question starts a thread of its own.
    void firstQuestionWithNoConversationLeft() {
        testenv::TestEnv env;
        standin::ChatState &server = env.server().state<standin::ChatState>();
        server.threads.clear();
        server.runs.clear();
        auto timers = std::make_shared<chatfake::ManualTimers>();
        Shell shell(1280, 800, timers);
        MainLayoutPage *page = shell.page;
        QVERIFY(page);
        QVERIFY(shell.historyLoadedEmpty());
        QTRY_VERIFY(shell.chat()->session()->selectedModelName() && shell.slotChat()->session()->selectedModelName());

        QVERIFY(shell.resize(700, 900));
        QVERIFY(shell.tapBottomNav(PageKey::history));
        QTRY_COMPARE(shell.shownChat(), shell.slotChat());
        QCOMPARE(shell.slotChat()->pageState(), rules::PageState::welcome);
        QVERIFY(userinput::click(shell.slotChat()->modeTabs()->tab(ChatMode::agent)));
        const QString question = QStringLiteral("请分析贵州茅台的基本面");
        QVERIFY(ask(env, shell.slotChat(), question));

        // The conversation stays on screen: the chat tab has it, with its run under way.
        QVERIFY(testenv::drainPosted());
        ChatPage *chat = shell.shownChat();
        QCOMPARE(chat, shell.chat());
        QVERIFY(!shell.historyPage()->isVisible());
        QCOMPARE(page->scaffold()->mobile()->selectedIndex(), HomeNavItems::indexOf(PageKey::history));
        const QString thread = chat->session()->threadId().value_or(QString());
        QVERIFY(!thread.isEmpty());
        QCOMPARE(page->state().activeThreadId(), std::optional<QString>(thread));
        QCOMPARE(chat->session()->messages().first().content, question);
        QCOMPARE(chat->session()->chatMode(), ChatMode::agent);
        QTRY_VERIFY(chat->session()->isPolling());
        QVERIFY(!shell.slotChat()->session()->threadId());
        QVERIFY(shell.slotChat()->session()->messages().isEmpty());

        // One poll follows the run, on the page that shows it: each tick lists the runs once and
        // brings the run's next step into the chat on screen; nothing else lists them.
        QCOMPARE(timers->active(ChatSession::pollInterval), 1);
        const auto last = [chat] { return chat->session()->messages().last(); };
        const QList<std::function<bool()>> steps{
            [&] { return last().reasoningContent.value_or(QString()).contains(QStringLiteral("先检索")); },
            [&] { return last().reasoningContent.value_or(QString()).contains(QStringLiteral("整理成报告文件")); },
            [&] { return answered(chat); },
        };
        for (int tick = 1; tick <= int(steps.size()); ++tick) {
            QVERIFY(userinput::runInLoop([&] { QVERIFY(timers->fire(ChatSession::pollInterval)); }, steps[tick - 1]));
            QCOMPARE(runListings(env, thread), tick);
        }
        QVERIFY(chat->session()->messages().last().content.startsWith(QStringLiteral("## 投研简报")));
        QCOMPARE(timers->active(ChatSession::pollInterval), 0);
        QCOMPARE(runListings(env, thread), 3);

        // 继续对话 shows the same conversation, answered, without asking the server again.
        QVERIFY(shell.tapBottomNav(PageKey::history));
        QTRY_VERIFY(shell.historyPage()->isVisible());
        QVERIFY(tapThread(shell.historyPage()->cardList(), thread, HistoryCardList::resume));
        QTRY_COMPARE(shell.shownChat(), shell.chat());
        QVERIFY(testenv::drainPosted());
        QVERIFY(answered(chat));
        QCOMPARE(chat->session()->threadId(), std::optional<QString>(thread));
        QVERIFY(!chat->session()->resumeRunId());
        QCOMPARE(runListings(env, thread), 3);

        // Deleted from the 对话 tab: no page shows it, the tab is a new chat again.
        QVERIFY(shell.tapBottomNav(PageKey::history));
        QTRY_VERIFY(shell.historyPage()->isVisible());
        QVERIFY(tapThread(shell.historyPage()->cardList(), thread, HistoryCardList::handle));
        QTRY_VERIFY(shell.historyPage()->actionSheet());
        QVERIFY(userinput::click(shell.historyPage()->actionSheet()->entry(HistoryActionSheet::Action::remove)));
        QTRY_VERIFY(shell.historyPage()->deleteConfirmation());
        // The page asks, then the shell asks again.
        const QPointer<ConfirmDialog> pageAsks = shell.historyPage()->deleteConfirmation();
        QVERIFY(userinput::click(pageAsks->confirmButton(), [&] {
            const QList<ConfirmDialog *> shown = ConfirmDialog::shownIn(&shell.host);
            return shown.size() == 1 && shown.first() != pageAsks;
        }));
        const qsizetype deletedAt = env.server().requests().size();
        QVERIFY(userinput::click(ConfirmDialog::shownIn(&shell.host).first()->confirmButton(),
                                 [&] { return page->state().histories().isEmpty(); }));
        QTRY_COMPARE(requestsAbout(env, thread, deletedAt), QStringList{QStringLiteral("DELETE ") + kThreads + thread});
        QTRY_COMPARE(shell.shownChat(), shell.slotChat());
        QCOMPARE(shell.slotChat()->pageState(), rules::PageState::welcome);
        QVERIFY(!shell.slotChat()->session()->threadId());
        QVERIFY(!shell.chat()->session()->threadId());
        QVERIFY(shell.chat()->session()->messages().isEmpty());

        // The next question there starts a thread of its own; the deleted one is never asked again.
        const QString next = QStringLiteral("再看看五粮液");
        QVERIFY(ask(env, shell.slotChat(), next));
        QVERIFY(testenv::drainPosted());
        QCOMPARE(shell.shownChat(), shell.chat());
        const QString second = chat->session()->threadId().value_or(QString());
        QVERIFY(!second.isEmpty() && second != thread);
        QCOMPARE(chat->session()->messages().first().content, next);
        QTRY_VERIFY(chat->session()->isPolling());
        QCOMPARE(timers->active(ChatSession::pollInterval), 1);
        QVERIFY(testenv::drainPosted());
        QCOMPARE(requestsAbout(env, thread, deletedAt), QStringList{QStringLiteral("DELETE ") + kThreads + thread});
    }

    // Ctrl+N shows a new chat whose input box takes what the user types next, wherever the user was.
    void ctrlNFocusesTheInput_data() {
        QTest::addColumn<QString>("from");
        QTest::newRow("a new chat") << "new";
        QTest::newRow("a conversation") << "thread";
        QTest::newRow("自动化") << "tasks";
        QTest::newRow("narrow 对话 list") << "narrow";
    }
    void ctrlNFocusesTheInput() {
        QFETCH(QString, from);
        testenv::TestEnv env;
        Shell shell(1280, 800);
        MainLayoutPage *page = shell.page;
        QVERIFY(page);
        shell.host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&shell.host));
        QTRY_VERIFY(!page->state().isLoadingHistories() && !page->state().histories().isEmpty());
        ChatPage *chat = shell.chat();
        if (from == QLatin1String("thread")) {
            const QString thread = page->state().histories().first().id;
            QVERIFY(tapThread(shell.sidebar()->historyList(), thread, SidebarHistoryList::body));
            QTRY_COMPARE(chat->session()->threadId(), std::optional<QString>(thread));
        } else if (from == QLatin1String("tasks")) {
            QVERIFY(userinput::click(shell.sidebar()->navEntry(PageKey::tasks)));
            QTRY_VERIFY(page->tasksPage()->isVisible());
        } else if (from == QLatin1String("narrow")) {
            QVERIFY(shell.resize(700, 900));
            QVERIFY(shell.tapBottomNav(PageKey::history));
            QTRY_VERIFY(shell.historyPage()->isVisible());
        }
        page->setFocus();
        QTRY_VERIFY(page->hasFocus());
        ChatInputEdit *edit = chat->input()->editor();
        QVERIFY(userinput::pressKey(page, Qt::Key_N, Qt::ControlModifier, [&] {
            return chat->isVisible() && !chat->session()->threadId() && QApplication::focusWidget() == edit;
        }));
    }

    // 停止 while the first question is being submitted, on the desktop chat tab and in the narrow
    // 对话 tab: the send is stopped for good. A thread that comes after it gets no run; a run the
    // server accepts after it is cancelled and never followed.
    void stopDuringSubmission_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("slow");
        QTest::newRow("desktop, thread being made") << 1280 << "thread";
        QTest::newRow("narrow 对话, thread being made") << 700 << "thread";
        QTest::newRow("desktop, run being started") << 1280 << "run";
        QTest::newRow("narrow 对话, run being started") << 700 << "run";
    }
    void stopDuringSubmission() {
        QFETCH(int, width);
        QFETCH(QString, slow);
        testenv::TestEnv env;
        standin::ChatState &server = env.server().state<standin::ChatState>();
        server.threads.clear();
        server.runs.clear();
        auto timers = std::make_shared<chatfake::ManualTimers>();
        Shell shell(width, 900, timers);
        QVERIFY(shell.historyLoadedEmpty());
        ChatPage *asking = shell.askingChat();
        QVERIFY(asking);
        if (slow == QLatin1String("thread"))
            holdNextThreadCreation(env);
        else
            holdNextRunStart(env);
        QVERIFY(startAsking(asking, QStringLiteral("分析一下贵州茅台"),
                            [&env] { return env.server().heldReplies() == 1; }));
        // The chat tab takes the conversation over once its thread is made.
        ChatPage *shown = shell.shownChat();
        QVERIFY(shown && shown->session()->isStreaming());
        QAbstractButton *stop = shown->input()->stopButton();
        QVERIFY(stop->isVisible());
        QVERIFY(userinput::click(stop, [shown] { return !shown->session()->isStreaming(); }));
        QCOMPARE(env.server().releaseHeld(), 1);
        // The conversation goes on in the chat tab once its thread is known.
        QTRY_VERIFY(shell.chat()->session()->threadId().has_value());
        ChatPage *chat = shell.chat();
        const QString thread = *chat->session()->threadId();
        if (slow == QLatin1String("run")) QTRY_COMPARE(runCancels(env), 1);
        fixture::waitQuiet(env, kThreads + thread + QStringLiteral("/runs"));
        QCOMPARE(runStarts(env), slow == QLatin1String("run") ? 1 : 0);
        QCOMPARE(runCancels(env), slow == QLatin1String("run") ? 1 : 0);
        QVERIFY2(!chat->session()->isPolling(), "the stopped send's run is followed");
        QCOMPARE(timers->active(ChatSession::pollInterval), 0);
        QCOMPARE(runListings(env, thread), 0);
        // The question stays, answered by its stopped mark.
        QCOMPARE(chat->session()->messages().size(), 2);
        QCOMPARE(chat->session()->messages().first().content, QStringLiteral("分析一下贵州茅台"));
        QCOMPARE(chat->session()->messages().last().error, std::optional<QString>(QStringLiteral("task_cancelled")));
    }

    // 停止 on a run being followed, and the server refuses the cancel: the user is told, and the
    // run stays followed to its answer rather than shown as stopped.
    void refusedStopKeepsFollowing_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << 1280;
        QTest::newRow("narrow 对话") << 700;
    }
    void refusedStopKeepsFollowing() {
        QFETCH(int, width);
        testenv::TestEnv env;
        fixture::FastRuns fast;
        standin::ChatState &server = env.server().state<standin::ChatState>();
        server.threads.clear();
        server.runs.clear();
        ToastNotifier::instance().resetForTests();
        Shell shell(width, 900);
        QVERIFY(shell.historyLoadedEmpty());
        ChatPage *asking = shell.askingChat();
        QVERIFY(asking);
        // A run that keeps running until it is cancelled.
        QVERIFY(ask(env, asking, QStringLiteral("继续跟踪资金流向 #stay")));
        ChatPage *chat = shell.chat();
        QTRY_VERIFY(chat->isVisible() && chat->session()->isPolling());
        const QString thread = chat->session()->threadId().value_or(QString());
        env.server().script("POST", kThreads + QStringLiteral(":id/runs/:runId/cancel"),
                            standin::Reply::error(500, QStringLiteral("cancel failed")), 1);

        QAbstractButton *stop = chat->input()->stopButton();
        QTRY_VERIFY(stop->isVisible());
        QVERIFY(userinput::click(stop, [] { return toastShown(QuestionSender::kStopFailed); }));
        QCOMPARE(runCancels(env), 1);
        QVERIFY2(chat->session()->isPolling(), "the run is no longer followed");
        QVERIFY(chat->session()->messages().last().streaming);
        QVERIFY(!chat->session()->messages().last().error);
        QVERIFY(stop->isVisible());
        const int listed = runListings(env, thread);
        QTRY_VERIFY2(runListings(env, thread) > listed, "the run is no longer polled");
    }

    // 智能体 → an agent's card → a question, whose thread is slow to come; at once 对话 (the history
    // still empty) → another question. That one goes on in the chat tab, and the first is not
    // dropped: its run starts once its thread comes, is followed out of sight to its answer, and its
    // conversation is listed and opens answered.
    void handOverKeepsTheQuestionUnderWay() {
        testenv::TestEnv env;
        standin::ChatState &server = env.server().state<standin::ChatState>();
        server.threads.clear();
        server.runs.clear();
        fixture::FastRuns fast;
        Shell shell(700, 900);
        MainLayoutPage *page = shell.page;
        QVERIFY(shell.historyLoadedEmpty());

        QVERIFY(shell.tapBottomNav(PageKey::scenario));
        auto *scenario = qobject_cast<ScenarioPage *>(page->scenarioPage());
        QTRY_VERIFY(scenario->isVisible() && scenario->grid()->agentModel()->rowCount() > 0);
        QVERIFY(userinput::click(scenario->grid()->viewport(), {}, scenario->grid()->chatRect(0).center()));
        ChatPage *chat = shell.chat();
        QTRY_VERIFY(chat->isVisible() && chat->session()->selectedModelName());
        holdNextThreadCreation(env);
        QVERIFY(startAsking(chat, QStringLiteral("问题甲")));
        QTRY_COMPARE(env.server().heldReplies(), 1);

        QVERIFY(shell.tapBottomNav(PageKey::history));
        QTRY_COMPARE(shell.shownChat(), shell.slotChat());
        QTRY_VERIFY(shell.slotChat()->session()->selectedModelName());
        QVERIFY(ask(env, shell.slotChat(), QStringLiteral("问题乙")));
        QVERIFY(testenv::drainPosted());
        QCOMPARE(shell.shownChat(), chat);
        const QString second = chat->session()->threadId().value_or(QString());
        QCOMPARE(chat->session()->messages().first().content, QStringLiteral("问题乙"));

        // The first thread comes: its run starts and is followed, out of sight.
        QCOMPARE(env.server().releaseHeld(), 1);
        QTRY_COMPARE(runStarts(env), 2);
        QString first;
        QTRY_VERIFY((first =
                         [&] {
                             for (const HistItem &row : page->state().histories())
                                 if (row.threadId != second) return row.threadId;
                             return QString();
                         }())
                        .size() > 0);
        QTRY_VERIFY2(runListings(env, first) >= 3, "the first question's run is not followed");
        QCOMPARE(chat->session()->threadId(), std::optional<QString>(second));

        // Opened again from the history, the first conversation shows its answer.
        QVERIFY(shell.tapBottomNav(PageKey::history));
        QTRY_VERIFY(shell.historyPage()->isVisible());
        QVERIFY(tapThread(shell.historyPage()->cardList(), first, HistoryCardList::resume));
        QTRY_COMPARE(shell.shownChat(), chat);
        QTRY_COMPARE(chat->session()->threadId(), std::optional<QString>(first));
        QTRY_VERIFY(answered(chat));
        QCOMPARE(chat->session()->messages().first().content, QStringLiteral("问题甲"));
    }

    // The chat names the agent by its display name, as the agent card does, whichever way the
    // user comes back to the agent's thread.
    void agentNamedAsOnItsCard_data() {
        QTest::addColumn<QString>("road");
        QTest::newRow("sidebar row") << "sidebar";
        QTest::newRow("智能体, narrow 我的, wide again") << "widen";
        QTest::newRow("narrow 继续对话") << "resume";
    }
    void agentNamedAsOnItsCard() {
        QFETCH(QString, road);
        testenv::TestEnv env;
        fixture::FastRuns fast;
        const QString agentName = QStringLiteral("Fundamental-Equity-Research-Agent");
        const QString displayName = QStringLiteral("基本面研究");
        Shell shell(1280, 800);
        MainLayoutPage *page = shell.page;
        QVERIFY(page);
        QTRY_VERIFY(!page->state().isLoadingHistories() && !page->state().histories().isEmpty());

        // From the agent's card: the chat asks with the agent and names it as the card does.
        QVERIFY(userinput::click(shell.sidebar()->navEntry(PageKey::scenario)));
        auto *scenario = qobject_cast<ScenarioPage *>(page->scenarioPage());
        QVERIFY(scenario);
        QTRY_VERIFY(scenario->isVisible() && scenario->grid()->agentModel()->rowCount() > 0);
        int card = -1;
        for (int row = 0; row < scenario->grid()->agentModel()->rowCount(); ++row)
            if (scenario->grid()->agentModel()->at(row).agent.name == agentName) card = row;
        QVERIFY(card >= 0);
        scenario->grid()->scrollTo(scenario->grid()->agentModel()->index(card));
        QVERIFY(userinput::click(scenario->grid()->viewport(), {}, scenario->grid()->chatRect(card).center()));
        ChatPage *chat = shell.chat();
        QTRY_VERIFY(chat->isVisible());
        QTRY_VERIFY(chat->session()->selectedModelName());
        QVERIFY(ask(env, chat, QStringLiteral("分析贵州茅台的护城河")));
        QTRY_VERIFY_WITH_TIMEOUT(answered(chat), 10000);
        const QString thread = chat->session()->threadId().value_or(QString());
        QVERIFY(!thread.isEmpty());
        QCOMPARE(agentNamesShown(chat), (QStringList{displayName, displayName}));
        QTRY_COMPARE(BackgroundAction::pending(), 0);

        if (road == QLatin1String("sidebar")) {
            QVERIFY(userinput::click(shell.sidebar()->newChatButton()));
            QTRY_VERIFY(!chat->session()->threadId());
            QVERIFY(tapThread(shell.sidebar()->historyList(), thread, SidebarHistoryList::body));
        } else if (road == QLatin1String("widen")) {
            QVERIFY(userinput::click(shell.sidebar()->navEntry(PageKey::scenario)));
            QVERIFY(shell.resize(700, 900));
            QVERIFY(shell.tapBottomNav(PageKey::account));
            QVERIFY(shell.resize(1280, 800));
        } else {
            QVERIFY(shell.resize(700, 900));
            QVERIFY(shell.tapBottomNav(PageKey::history));
            QTRY_VERIFY(shell.historyPage()->isVisible());
            QVERIFY(tapThread(shell.historyPage()->cardList(), thread, HistoryCardList::resume));
        }
        QTRY_COMPARE(shell.shownChat(), chat);
        QTRY_COMPARE(chat->session()->threadId(), std::optional<QString>(thread));
        QTRY_COMPARE(chat->pageState(), rules::PageState::conversation);
        QTRY_COMPARE(page->state().agentName(), std::optional<QString>(agentName));
        QTRY_COMPARE(BackgroundAction::pending(), 0);
        QVERIFY(testenv::drainPosted());
        QCOMPARE(agentNamesShown(chat), (QStringList{displayName, displayName}));
    }
};

MIREL_TEST_MAIN(TstHomeChatE2e)
#include "tst_home_chat_e2e.moc"
