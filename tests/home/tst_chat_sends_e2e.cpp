// A question belongs to its conversation from Enter to its end, through the home shell on a real
// window against the stand-in: 停止 reaches only the shown conversation's own question, a stopped
// question keeps its thread and its mark, a question asked right after a stop asks on the thread
// still being made, and a run whose cancel the server refuses is followed to its answer. Slow
// answers are replies the stand-in holds until the test lets them go; the polls tick when the test
// fires them.

#include "app/router/app_router.h"
#include "chat_roads.h"
#include "data/providers/user_notifier.h"
#include "features/chat/chat_header.h"
#include "features/chat/chat_question_sender.h"
#include "features/chat/chat_run_texts.h"
#include "features/credit/credit_providers.h"
#include "features/history/history_card_list.h"
#include "features/history/left_sidebar.h"
#include "features/history/mobile_history_page.h"
#include "features/history/sidebar_history_list.h"
#include "features/scenario/scenario_grid.h"
#include "features/scenario/scenario_page.h"
#include "standin/chat_state.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "utils/logger.h"

#include <QtTest>

using namespace chatroads;

namespace {

standin::ChatState &emptyServer(testenv::TestEnv &env) {
    standin::ChatState &server = env.server().state<standin::ChatState>();
    server.threads.clear();
    server.runs.clear();
    return server;
}

// The runs the stand-in holds for `threadId`, oldest first.
QStringList runsOf(testenv::TestEnv &env, const QString &threadId) {
    const standin::ChatState::ThreadRec *thread = env.server().state<standin::ChatState>().thread(threadId);
    return thread ? thread->runIds : QStringList();
}

QString runStatus(testenv::TestEnv &env, const QString &runId) {
    return env.server().state<standin::ChatState>().runs.value(runId).record.value(QStringLiteral("status")).toString();
}

QStringList contentsOf(const ChatPage *chat) {
    QStringList out;
    for (const ChatMessage &m : chat->session()->messages()) out << m.content;
    return out;
}

bool isStoppedMark(const ChatMessage &message) {
    return message.role == QLatin1String("assistant") && !message.streaming &&
           message.error == std::optional<QString>(chat_texts::kTaskCancelled);
}

bool clickStop(ChatPage *chat) {
    QAbstractButton *stop = chat->input()->stopButton();
    return stop->isVisible() && userinput::click(stop, [chat] { return !chat->session()->isStreaming(); });
}

}  // namespace

class TstChatSendsE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Logger::setConsoleEnabled(false); }
    void init() { chatroads::resetNotifiers(); }
    void cleanup() { UserNotifier::instance().clear(); }

    // A conversation with nothing under way offers no 停止, even when another one's run goes on
    // out of sight; 停止 in a conversation cancels only a run it started itself.
    void stopReachesOnlyTheShownConversation_data() {
        QTest::addColumn<QString>("road");
        QTest::newRow("narrow: 智能体 question, 对话 question, back to the first") << "narrow";
        QTest::newRow("desktop: answered, Ctrl+N, a slow run start, 停止") << "desktop";
    }
    void stopReachesOnlyTheShownConversation() {
        QFETCH(QString, road);
        testenv::TestEnv env;
        emptyServer(env);
        auto timers = std::make_shared<chatfake::ManualTimers>();
        const bool narrow = road == QLatin1String("narrow");
        Shell shell(narrow ? 700 : 1280, 900, timers);
        MainLayoutPage *page = shell.page;
        QVERIFY(shell.historyLoadedEmpty());
        ChatPage *chat = shell.chat();

        if (!narrow) {
            QTRY_VERIFY(chat->isVisible() && chat->session()->selectedModelName());
            QVERIFY(ask(env, chat, QStringLiteral("第一个问题")));
            QVERIFY(tickUntil(env, *timers, [chat] { return answered(chat); }));
            const QString first = chat->session()->threadId().value_or(QString());
            QVERIFY(shell.newChat());
            QTRY_VERIFY(!chat->session()->threadId());
            holdNextRunStart(env);
            QVERIFY(
                startAsking(chat, QStringLiteral("第二个问题"), [&env] { return env.server().heldReplies() == 1; }));
            QVERIFY(clickStop(chat));
            QCOMPARE(env.server().releaseHeld(), 1);
            QTRY_COMPARE(runCancels(env), 1);
            const QString second = chat->session()->threadId().value_or(QString());
            QVERIFY(!second.isEmpty() && second != first);
            fixture::waitQuiet(env, kThreads + second + QStringLiteral("/runs"));
            // The late run of the stopped question, on its own thread; never the answered one's.
            QCOMPARE(cancelsAsked(env), QStringList{second + u'/' + runsOf(env, second).value(0)});
            QCOMPARE(runStatus(env, runsOf(env, first).value(0)), QStringLiteral("success"));
            return;
        }

        // 智能体 → an agent's card → question A, whose thread is slow to come.
        QVERIFY(shell.tapBottomNav(PageKey::scenario));
        auto *scenario = qobject_cast<ScenarioPage *>(page->scenarioPage());
        QTRY_VERIFY(scenario->isVisible() && scenario->grid()->agentModel()->rowCount() > 0);
        QVERIFY(userinput::click(scenario->grid()->viewport(), {}, scenario->grid()->chatRect(0).center()));
        QTRY_VERIFY(chat->isVisible() && chat->session()->selectedModelName());
        holdNextThreadCreation(env);
        QVERIFY(startAsking(chat, QStringLiteral("问题甲")));
        QTRY_COMPARE(env.server().heldReplies(), 1);
        // 对话 → question B, a long run, which the chat tab takes over.
        QVERIFY(shell.tapBottomNav(PageKey::history));
        QTRY_COMPARE(shell.shownChat(), shell.slotChat());
        QTRY_VERIFY(shell.slotChat()->session()->selectedModelName());
        QVERIFY(ask(env, shell.slotChat(), QStringLiteral("问题乙 #stay")));
        QVERIFY(testenv::drainPosted());
        QCOMPARE(shell.shownChat(), chat);
        const QString threadB = chat->session()->threadId().value_or(QString());
        QTRY_VERIFY(chat->session()->isPolling());
        // A's thread comes: its run is followed out of sight to its answer.
        QCOMPARE(env.server().releaseHeld(), 1);
        QTRY_COMPARE(runStarts(env), 2);
        QString threadA;
        QTRY_VERIFY(!(threadA =
                          [&] {
                              for (const HistItem &row : page->state().histories())
                                  if (row.threadId != threadB) return row.threadId;
                              return QString();
                          }())
                         .isEmpty());
        const QString runA = runsOf(env, threadA).value(0);
        QVERIFY(tickUntil(env, *timers, [&] { return runStatus(env, runA) == QLatin1String("success"); }));
        QVERIFY(testenv::drainPosted());

        // Back to A from 对话: answered, nothing under way, so no 停止 is offered.
        QVERIFY(openRow(shell, threadA));
        QTRY_COMPARE(chat->session()->threadId(), std::optional<QString>(threadA));
        QTRY_VERIFY(answered(chat));
        QVERIFY(testenv::drainPosted());
        QVERIFY2(!chat->input()->stopButton()->isVisible(), "停止 is offered for another conversation's run");
        QCOMPARE(runCancels(env), 0);
        // B goes on out of sight: its poll still asks after it.
        const int listed = runListings(env, threadB);
        QVERIFY(tickUntil(
            env, *timers, [&] { return runListings(env, threadB) > listed; }, 1));

        // Back to B: its run is still under way there, and 停止 cancels B's own run.
        QVERIFY(openRow(shell, threadB));
        QTRY_COMPARE(chat->session()->threadId(), std::optional<QString>(threadB));
        QTRY_VERIFY(chat->input()->stopButton()->isVisible());
        QVERIFY(userinput::click(chat->input()->stopButton(), [&env] { return runCancels(env) == 1; }));
        QCOMPARE(cancelsAsked(env), QStringList{threadB + u'/' + runsOf(env, threadB).value(0)});
        QTRY_VERIFY(!chat->input()->stopButton()->isVisible());
    }

    // A first question that gets no run keeps its thread: stopped while its thread is still being
    // made (its stopped mark), or refused by the credit check as its run starts (its credit card).
    // Either is one answer in the header, the thread is listed as soon as it comes, and its row opens
    // the question with that answer.
    void firstQuestionKeepsItsThread_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("code");
        const QString stopped = chat_texts::kTaskCancelled, refused = chat_texts::kCreditInsufficient;
        QTest::newRow("停止, desktop") << 1280 << "分析一下贵州茅台" << true << stopped;
        QTest::newRow("停止, narrow 对话") << 700 << "分析一下贵州茅台" << true << stopped;
        QTest::newRow("402, desktop") << 1280 << "分析一下贵州茅台 #402" << false << refused;
        QTest::newRow("402, narrow 对话") << 700 << "分析一下贵州茅台 #402" << false << refused;
    }
    void firstQuestionKeepsItsThread() {
        QFETCH(int, width);
        QFETCH(QString, question);
        QFETCH(bool, stop);
        QFETCH(QString, code);
        testenv::TestEnv env;
        emptyServer(env);
        auto timers = std::make_shared<chatfake::ManualTimers>();
        Shell shell(width, 900, timers);
        MainLayoutPage *page = shell.page;
        QVERIFY(shell.historyLoadedEmpty());
        ChatPage *asking = shell.askingChat();
        QVERIFY(asking);
        if (stop) {
            holdNextThreadCreation(env);
            QVERIFY(startAsking(asking, question, [&env] { return env.server().heldReplies() == 1; }));
            QVERIFY(clickStop(asking));
            QCOMPARE(asking->header()->countsText(), QStringLiteral("1 条对话 · 1 条回复"));
            QVERIFY(isStoppedMark(asking->session()->messages().last()));
            QCOMPARE(env.server().releaseHeld(), 1);
        } else {
            QVERIFY(startAsking(asking, question, [&env] { return runStarts(env) == 1; }));
        }
        ChatPage *chat = shell.chat();
        QTRY_COMPARE(page->state().histories().size(), 1);
        const QString thread = page->state().histories().first().threadId;
        QTRY_COMPARE(page->state().histories().first().title, question);
        fixture::waitQuiet(env, kThreads + thread + QStringLiteral("/runs"));
        QCOMPARE(runStarts(env), stop ? 0 : 1);
        QTRY_VERIFY(shell.shownChat() && !shell.shownChat()->session()->isStreaming());
        QCOMPARE(shell.shownChat()->header()->countsText(), QStringLiteral("1 条对话 · 1 条回复"));
        const QStringList asked = contentsOf(shell.shownChat());

        // Opened again from its row, after a new chat: the question and its answer.
        QVERIFY(shell.newChat());
        QTRY_VERIFY(!chat->session()->threadId());
        QVERIFY(openRow(shell, thread));
        QTRY_COMPARE(chat->session()->threadId(), std::optional<QString>(thread));
        QTRY_VERIFY(!chat->session()->isLoadingHistory());
        QVERIFY(testenv::drainPosted());
        QCOMPARE(contentsOf(chat), asked);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.first(), question);
        QCOMPARE(chat->session()->messages().last().error, std::optional<QString>(code));
        if (stop) QVERIFY(isStoppedMark(chat->session()->messages().last()));
    }

    // A question whose thread is slow to come; meanwhile the list, pulled again by 清空缓存, shows
    // that thread, and the user opens it. Once the thread comes, its conversation is the one shown
    // there, with its question and 停止, and its run is followed to the answer.
    void openingTheThreadStillBeingMade() {
        testenv::TestEnv env;
        emptyServer(env);
        auto timers = std::make_shared<chatfake::ManualTimers>();
        Shell shell(1280, 900, timers);
        MainLayoutPage *page = shell.page;
        QVERIFY(shell.historyLoadedEmpty());
        ChatPage *chat = shell.askingChat();
        QVERIFY(chat);
        holdNextThreadCreation(env);
        QVERIFY(startAsking(chat, QStringLiteral("问题甲"), [&env] { return env.server().heldReplies() == 1; }));
        QVERIFY(clearCacheFromSettings(shell, env));
        QTRY_COMPARE(page->state().histories().size(), 1);
        const QString thread = page->state().histories().first().threadId;
        QVERIFY(openRow(shell, thread));
        QTRY_COMPARE(chat->session()->threadId(), std::optional<QString>(thread));
        QTRY_VERIFY(!chat->session()->isLoadingHistory());

        QCOMPARE(env.server().releaseHeld(), 1);
        QTRY_COMPARE(runStarts(env), 1);
        QVERIFY(settle(env));
        QCOMPARE(contentsOf(chat).value(0), QStringLiteral("问题甲"));
        QVERIFY(chat->input()->stopButton()->isVisible());
        QVERIFY(tickUntil(env, *timers, [chat] { return answered(chat); }));
        QVERIFY(contentsOf(chat).last().contains(QStringLiteral("投研简报：问题甲")));
    }

    // Narrow: a draft typed in the chat tab, then a question asked in 对话, which the chat tab takes
    // over as its thread comes: the draft is still in the chat tab's box.
    void draftStaysThroughTheHandOver() {
        testenv::TestEnv env;
        emptyServer(env);
        auto timers = std::make_shared<chatfake::ManualTimers>();
        Shell shell(700, 900, timers);
        QVERIFY(shell.historyLoadedEmpty());
        ChatPage *chat = shell.chat();
        QTRY_VERIFY(chat->isVisible() && chat->session()->selectedModelName());
        typeInto(chat, QStringLiteral("还没写完的草稿"));
        QVERIFY(shell.tapBottomNav(PageKey::history));
        QTRY_COMPARE(shell.shownChat(), shell.slotChat());
        QTRY_VERIFY(shell.slotChat()->session()->selectedModelName());
        QVERIFY(ask(env, shell.slotChat(), QStringLiteral("问题乙")));
        QVERIFY(testenv::drainPosted());
        QCOMPARE(shell.shownChat(), chat);
        QCOMPARE(contentsOf(chat).value(0), QStringLiteral("问题乙"));
        QCOMPARE(chat->input()->text(), QStringLiteral("还没写完的草稿"));
    }

    // A question asked right after 停止, while the stopped question's thread is still being made,
    // waits for that thread and asks on it: one thread, one conversation with both questions.
    void askAgainAfterStopReusesTheThread_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << 1280;
        QTest::newRow("narrow 对话") << 700;
    }
    void askAgainAfterStopReusesTheThread() {
        QFETCH(int, width);
        testenv::TestEnv env;
        emptyServer(env);
        auto timers = std::make_shared<chatfake::ManualTimers>();
        Shell shell(width, 900, timers);
        MainLayoutPage *page = shell.page;
        QVERIFY(shell.historyLoadedEmpty());
        ChatPage *asking = shell.askingChat();
        QVERIFY(asking);
        holdNextThreadCreation(env);
        QVERIFY(startAsking(asking, QStringLiteral("问题一"), [&env] { return env.server().heldReplies() == 1; }));
        QVERIFY(clickStop(asking));
        QVERIFY(startAsking(asking, QStringLiteral("问题二")));
        QVERIFY(testenv::drainPosted());
        QCOMPARE(threadCreations(env), 1);

        QCOMPARE(env.server().releaseHeld(), 1);
        QTRY_COMPARE(runStarts(env), 1);
        ChatPage *chat = shell.chat();
        QTRY_VERIFY(chat->isVisible() && chat->session()->threadId());
        const QString thread = *chat->session()->threadId();
        QCOMPARE(runsOf(env, thread).size(), 1);
        QVERIFY(tickUntil(env, *timers, [chat] { return answered(chat); }));
        QCOMPARE(threadCreations(env), 1);
        const QStringList shown = contentsOf(chat);
        QCOMPARE(shown.mid(0, 3), (QStringList{QStringLiteral("问题一"), QString(), QStringLiteral("问题二")}));
        QVERIFY(shown.last().contains(QStringLiteral("问题二")));
        QTRY_COMPARE(page->state().histories().size(), 1);
        QCOMPARE(page->state().histories().first().threadId, thread);
    }

    // A question whose run start is still awaited when the user signs out, refused after that:
    // signed in again, the user finds its thread listed, and its row opens with the question.
    void questionOfASignedOutUserKeepsItsThread() {
        testenv::TestEnv env;
        emptyServer(env);
        auto timers = std::make_shared<chatfake::ManualTimers>();
        Shell shell(1280, 900, timers);
        QVERIFY(shell.historyLoadedEmpty());
        ChatPage *asking = shell.askingChat();
        QVERIFY(asking);
        const QString question = QStringLiteral("分析一下贵州茅台 #402");
        holdNextRunStart(env);
        QVERIFY(startAsking(asking, question, [&env] { return env.server().heldReplies() == 1; }));
        QVERIFY(shell.openFromUserMenu(QStringLiteral("退出登录"),
                                       [&shell] { return !ConfirmDialog::shownIn(&shell.host).isEmpty(); }));
        QVERIFY(userinput::click(ConfirmDialog::shownIn(&shell.host).first()->confirmButton(),
                                 [&shell] { return !shell.page; }));
        QCOMPARE(env.server().releaseHeld(), 1);
        QVERIFY(settle(env));

        UserNotifier::instance().setUser(fixture::demoUser());
        QVERIFY(userinput::runInLoop([&shell] { shell.router.replaceAll(Route::mainLayout()); }));
        shell.page = qobject_cast<MainLayoutPage *>(shell.host.currentWidget());
        QVERIFY(shell.page);
        QTRY_COMPARE(shell.page->state().histories().size(), 1);
        const QString thread = shell.page->state().histories().first().threadId;
        QVERIFY(openRow(shell, thread));
        ChatPage *chat = shell.chat();
        QTRY_COMPARE(chat->session()->threadId(), std::optional<QString>(thread));
        QTRY_VERIFY(!chat->session()->isLoadingHistory());
        QVERIFY(testenv::drainPosted());
        QCOMPARE(contentsOf(chat).value(0), question);
    }

    // 停止 while the run is being started, then another question before the server answers: the
    // server accepts the first run after all and refuses its cancel. The user is told, and the
    // conversation follows that run to its answer, beside the second one's.
    void refusedLateCancelIsFollowed() {
        testenv::TestEnv env;
        emptyServer(env);
        auto timers = std::make_shared<chatfake::ManualTimers>();
        Shell shell(1280, 900, timers);
        QVERIFY(shell.historyLoadedEmpty());
        ChatPage *chat = shell.askingChat();
        QVERIFY(chat);
        holdNextRunStart(env);
        QVERIFY(startAsking(chat, QStringLiteral("问题一"), [&env] { return env.server().heldReplies() == 1; }));
        QVERIFY(clickStop(chat));
        QVERIFY(chat->input()->sendButton()->isVisible());
        QVERIFY(ask(env, chat, QStringLiteral("问题二")));
        QTRY_VERIFY(chat->session()->isPolling());

        env.server().script("POST", kThreads + QStringLiteral(":id/runs/:runId/cancel"),
                            standin::Reply::error(500, QStringLiteral("cancel failed")), 1);
        QCOMPARE(env.server().releaseHeld(), 1);
        QTRY_VERIFY(toastShown(QuestionSender::kStopFailed));
        QCOMPARE(runCancels(env), 1);
        const QString thread = chat->session()->threadId().value_or(QString());
        const QStringList runs = runsOf(env, thread);
        QCOMPARE(runs.size(), 2);
        QVERIFY(tickUntil(env, *timers, [&] {
            return answered(chat) && runStatus(env, runs[0]) == QLatin1String("success") &&
                   runStatus(env, runs[1]) == QLatin1String("success");
        }));
        const QStringList shown = contentsOf(chat);
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[0], QStringLiteral("问题一"));
        QVERIFY2(shown[1].contains(QStringLiteral("投研简报：问题一")), qPrintable(shown.join(u'|')));
        QCOMPARE(shown[2], QStringLiteral("问题二"));
        QVERIFY(shown[3].contains(QStringLiteral("投研简报：问题二")));
    }
};

MIREL_TEST_MAIN(TstChatSendsE2e)
#include "tst_chat_sends_e2e.moc"
