// The chat page against the stand-in agent server over loopback, driven as a user drives it (the
// mode tab clicked, the question typed and sent with Enter, the refresh button clicked): the
// request bodies as sent, a whole question from send to saved transcript, the failures the server
// can answer with, and the restore of the server's demo threads.

#include "chat_fakes.h"
#include "data/api/conversation_api.h"
#include "data/local/conversation_cache.h"
#include "data/models/json_writer.h"
#include "design/widgets/arc_spinner.h"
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
#include "standin/chat_state.h"
#include "standin/routes_chat_runs.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"
#include "utils/logger.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Threads are created by a POST to this path, and each thread's runs are posted to this path plus
// "/<thread id>/runs"; `body()` matches these paths exactly.
const QString kThreads = QStringLiteral("/api/deerflow/api/threads");

// Intervals shrunk for the test; restored when the scope ends.
struct FastIntervals {
    std::chrono::milliseconds poll = ChatSession::pollInterval, hint = ChatSession::hintDelay,
                              giveUp = ChatSession::pollGiveUp, credit = ChatSession::creditRefreshDelay,
                              call = ConversationApi::callLimit;
    FastIntervals() {
        // Polls every 25 ms against a 600 ms limit, so a run the server never finishes ends in a
        // test's 5000 ms wait rather than at the real interval.
        ChatSession::pollInterval = std::chrono::milliseconds(25);
        ChatSession::hintDelay = std::chrono::milliseconds(5);
        ChatSession::pollGiveUp = std::chrono::milliseconds(600);
        ChatSession::creditRefreshDelay = std::chrono::milliseconds(10);
        ConversationApi::callLimit = std::chrono::milliseconds(300);
    }
    ~FastIntervals() {
        ChatSession::pollInterval = poll;
        ChatSession::hintDelay = hint;
        ChatSession::pollGiveUp = giveUp;
        ChatSession::creditRefreshDelay = credit;
        ConversationApi::callLimit = call;
    }
};

// One per test function. `window` is declared after `env` and `fast`, so it is destroyed first:
// the page and its session go away while the server is still up and before the real intervals
// return.
struct World {
    testenv::TestEnv env;
    FastIntervals fast;
    // These three are fed only by the callbacks `make()` hands to the session, so they count what
    // the session asked of the credit and model-running hooks.
    int accountFetches = 0;
    int statusFetches = 0;
    QList<bool> running;
    std::unique_ptr<QWidget> window;
    ChatPage *page = nullptr;

    // The chat page in a window of its own, given `inputs` as the home shell gives them. Real HTTP;
    // the timers are real unless `timers` is given.
    ChatSession &make(ChatPageInputs inputs = {}, std::shared_ptr<ChatTimers> timers = nullptr) {
        // Every credit and model-running hook the session would call is replaced here, so nothing
        // outside this test answers them.
        ChatPageDeps deps;
        deps.session.timers = std::move(timers);
        deps.session.creditStatus = [] { return CreditGate{}; };
        deps.session.fetchCreditAccount = [this] { ++accountFetches; };
        deps.session.fetchCreditStatus = [this] { ++statusFetches; };
        deps.session.setModelRunning = [this](bool isRunning) { running << isRunning; };
        deps.session.followApplicationState = false;
        // The previous page and its session are destroyed before the next one is built. Any
        // `ChatSession &` from an earlier `make()` dangles from here on, so callers keep copies of
        // anything they need to compare later.
        window.reset();
        window = std::make_unique<QWidget>();
        auto *col = new QVBoxLayout(window.get());
        col->setContentsMargins(0, 0, 0, 0);
        page = new ChatPage(deps, window.get());
        col->addWidget(page);
        window->resize(1280, 800);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        // The inputs are applied after the window is shown, as the shell does, and the returned
        // reference stays valid only until the next `make()`.
        page->setInputs(inputs);
        return *page->session();
    }
    // The mode's tab clicked; a chat opened for an agent shows no tabs and runs deep.
    void choose(ChatMode mode) {
        // A failed check here returns from this helper only; the test function carries on after
        // the call and is still marked failed.
        if (page->session()->inputs().agentName) {
            QVERIFY(!page->modeTabsArea()->isVisible());
            QCOMPARE(page->session()->chatMode(), ChatMode::agent);
            QCOMPARE(mode, ChatMode::agent);
            return;
        }
        QVERIFY(userinput::click(page->modeTabs()->tab(mode)));
        QCOMPARE(page->session()->chatMode(), mode);
    }
    // The question typed (committed by the input method, as Chinese text arrives) and sent with
    // Enter through the window; the loop runs until `done` holds, when given.
    void ask(const QString &question, const std::function<bool()> &done = {}) {
        ChatInputEdit *edit = page->input()->editor();
        edit->setFocus();
        QInputMethodEvent commit;
        commit.setCommitString(question);
        QApplication::sendEvent(edit, &commit);
        // The key goes through `userinput`, with `done` as the condition and 30000 as the limit;
        // after a send, the box must be empty.
        QVERIFY(userinput::pressKey(edit, Qt::Key_Return, done, 30000));
        QCOMPARE(page->input()->text(), QString());
    }
    // Asked, until the server has taken the run or refused it.
    void askUntilSubmitted(const QString &question) {
        // Streaming stops either when the run is accepted (the session then polls) or when it is
        // refused (the error is in the transcript). Both leave at least the question in the list.
        ask(question, [this] { return !page->session()->isStreaming() && !page->session()->messages().isEmpty(); });
    }
    // Collects the POSTs to exactly `path`, in the order the server received them. If fewer than
    // `index + 1` were made, `value()` yields a default request, so a missing call shows up as an
    // empty body.
    QByteArray body(const QString &path, int index = 0) {
        QList<standin::Request> posts;
        for (const standin::Request &request : env.server().requests()) {
            if (request.method == "POST" && request.path == path) posts << request;
        }
        return posts.value(index).body;
    }
};

// A run has ended once nothing is polled or streamed and the last message is no longer streaming.
// The check on an empty list keeps a page that has sent nothing from counting as settled.
bool settled(const ChatSession &session) {
    return !session.isPolling() && !session.isStreaming() && !session.messages().isEmpty() &&
           !session.messages().last().streaming;
}

}  // namespace

class TstChatE2e : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        // Registered so that `ChatMode` can be carried in test data columns and in spied signal
        // arguments.
        qRegisterMetaType<ChatMode>();
    }
    void requestBodies_data();
    void requestBodies();
    void wholeQuestion();
    void failures_data();
    void failures();
    void creditCardInView();
    void demoThreads();
};

void TstChatE2e::requestBodies_data() {
    QTest::addColumn<ChatMode>("mode");
    QTest::addColumn<QString>("agentName");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("title");
    const QString fifty = QStringLiteral(
        "请从营收、利润、现金流、估值和行业地位五个维度分析贵州茅台（600519）近三年的经营情况并给出结论");
    // The length is checked so that the next two rows really sit at and one past 50 characters. At
    // 50 the title is the whole prompt; at 51 it is the first 50 characters plus "...".
    QCOMPARE(fifty.size(), 50);
    QTest::newRow("professional, 50 characters") << ChatMode::professional << "" << fifty << fifty;
    QTest::newRow("agent, 51 characters")
        << ChatMode::agent << "" << fifty + QStringLiteral("。") << fifty + QStringLiteral("...");
    QTest::newRow("agent chat") << ChatMode::agent << "industry_researcher" << QStringLiteral("调研锂电池产业链")
                                << QStringLiteral("调研锂电池产业链");
}

void TstChatE2e::requestBodies() {
    QFETCH(ChatMode, mode);
    QFETCH(QString, agentName);
    QFETCH(QString, prompt);
    QFETCH(QString, title);
    World world;
    ChatPageInputs inputs;
    if (!agentName.isEmpty()) inputs.agentName = agentName;
    // The timers are handed in rather than real, so the session is checked while still polling,
    // right after the run is accepted.
    ChatSession &session = world.make(inputs, std::make_shared<chatfake::ManualTimers>());
    world.choose(mode);
    // The run body names the selected model (`model_name`), so the question waits until the model
    // list has chosen one.
    QTRY_VERIFY(session.selectedModelName().has_value());
    world.askUntilSubmitted(prompt);
    QVERIFY(session.isPolling());
    const QString threadId = *session.threadId();

    const bool agent = mode == ChatMode::agent;
    // Added only for a chat opened for an agent. For "industry_researcher" it is
    // `,"agent_name":"industry_researcher"`, appended to both the thread metadata and the run.
    const QByteArray agentPart =
        agentName.isEmpty() ? QByteArray() : ",\"agent_name\":" + json::encodeString(agentName);
    const QByteArray taskType = agent ? "\"agent\"" : "\"chat\"";
    // The bodies are compared byte for byte, so key order matters. For the professional row the
    // expected body is `{"metadata":{"title":<fifty>,"taskType":"chat"}}`; the agent rows start
    // with `"assistant_id":"lead_agent"`.
    QByteArray create = agent ? "{\"assistant_id\":\"lead_agent\"," : "{";
    create += "\"metadata\":{\"title\":" + json::encodeString(title) + ",\"taskType\":" + taskType + agentPart + "}}";
    QCOMPARE(world.body(kThreads), create);

    // All three switches follow the mode together: "true" for agent, "false" for professional.
    // `reasoning_effort` is 1.0 or 0.0 to match.
    const QByteArray flag = agent ? "true" : "false";
    QByteArray run = "{\"input\":{\"messages\":[{\"type\":\"human\",\"content\":[{\"type\":\"text\",\"text\":" +
                     json::encodeString(prompt) + "}]}]},";
    run += "\"context\":{\"thinking_enabled\":" + flag + ",\"is_plan_mode\":" + flag + ",\"subagent_enabled\":" + flag +
           ",\"reasoning_effort\":" + (agent ? "1.0" : "0.0") + ",\"task_type\":" + taskType +
           ",\"thread_id\":" + json::encodeString(threadId) + ",\"model_name\":\"atlas-v3\"" + agentPart + "},";
    run += "\"metadata\":{\"taskType\":" + taskType + agentPart + "},";
    if (agent) run += "\"assistant_id\":\"lead_agent\",";
    run += "\"config\":{\"recursion_limit\":1000}}";
    // The run goes under the thread the create call returned, so the thread id from the session is
    // the one inside the run's context.
    QCOMPARE(world.body(kThreads + QLatin1Char('/') + threadId + QStringLiteral("/runs")), run);
}

void TstChatE2e::wholeQuestion() {
    World world;
    ChatSession &session = world.make();
    world.choose(ChatMode::agent);
    QSignalSpy created(&session, &ChatSession::threadCreated);
    QTRY_VERIFY(session.selectedModelName().has_value());

    world.askUntilSubmitted(QStringLiteral("请分析贵州茅台的基本面"));
    QCOMPARE(created.size(), 1);
    // By the time the run is submitted, the model-running hook has been given true once and then
    // false twice, in that order.
    QCOMPARE(world.running, (QList<bool>{true, false, false}));
    // The timers are real here (no `timers` passed to `make()`), so the run is followed through
    // the shortened poll interval until it settles.
    QTRY_VERIFY_WITH_TIMEOUT(settled(session), 5000);

    const QString threadId = *session.threadId();
    QCOMPARE(session.messages().size(), 2);
    // Copied rather than referenced, because the second `make()` below destroys this session and
    // its messages.
    const ChatMessage answer = session.messages().last();
    QCOMPARE(answer.role, QStringLiteral("assistant"));
    QVERIFY(answer.content.startsWith(QStringLiteral("## 投研简报")));
    // File paths under the sandbox prefix must not appear in the shown answer, even though
    // `attachedFiles` names the report.
    QVERIFY(!answer.content.contains(QStringLiteral("/mnt/user-data")));
    QVERIFY(!answer.content.contains(QStringLiteral("标题：")));  // the middleware's note stays hidden
    QVERIFY(answer.reasoningContent->contains(QStringLiteral("先检索")));
    QVERIFY(answer.reasoningContent->contains(QStringLiteral("结论：基本面稳健。")));
    QCOMPARE(answer.toolSteps.size(), 2);
    QCOMPARE(answer.toolSteps[0].name, QStringLiteral("web_search"));
    QVERIFY(answer.toolSteps[0].result->contains(QStringLiteral("营收同比增长")));
    QCOMPARE(answer.toolSteps[1].name, QStringLiteral("present_files"));
    QCOMPARE(answer.attachedFiles.size(), 1);
    QVERIFY(answer.attachedFiles[0].fileName.startsWith(QStringLiteral("研究报告_")));
    QCOMPARE(answer.attachedFiles[0].threadId, std::optional<QString>(threadId));
    QCOMPARE(answer.hintText, std::optional<QString>(chat_texts::backgroundHint()));
    QVERIFY(!answer.error);
    // Waited for, because the credit refresh comes after `creditRefreshDelay` rather than at the
    // end of the run. Each fetch then happened exactly once.
    QTRY_COMPARE(world.accountFetches, 1);
    QCOMPARE(world.statusFetches, 1);

    const auto saved = ConversationCache::loadMessages(threadId);
    QVERIFY(saved);
    QCOMPARE(saved->size(), 2);
    QCOMPARE(saved->last().content, answer.content);
    QVERIFY(!saved->last().hintText);  // shown only, never stored

    // The same thread restored from the server alone gives the same transcript.
    QFile::remove(*ConversationCache::messagesFile(threadId));
    ChatSession &restored = world.make({.activeThreadId = threadId});
    QTRY_VERIFY(!restored.isLoadingHistory() && restored.messages().size() == 2);
    QCOMPARE(restored.chatMode(), ChatMode::agent);
    const ChatMessage &again = restored.messages().last();
    QCOMPARE(again.content, answer.content);
    QCOMPARE(again.reasoningContent, answer.reasoningContent);
    QCOMPARE(again.toolSteps, answer.toolSteps);
    QCOMPARE(again.attachedFiles, answer.attachedFiles);
    // A finished thread leaves no run to resume.
    QVERIFY(!restored.resumeRunId());
}

void TstChatE2e::failures_data() {
    QTest::addColumn<QString>("prompt");
    // A row passes when the last message's error starts with `code` and its content equals
    // `content`.
    QTest::addColumn<QString>("content");  // "<S>": the failure's own text, which starts with `code`
    QTest::addColumn<QString>("code");
    QTest::newRow("402") << "分析 #402"
                         << "积分余额不足，请充值后使用"
                         << "credit_insufficient";
    QTest::newRow("429") << "分析 #429"
                         << "请求过于频繁，请稍后重试"
                         << "DioException [badResponse]";
    QTest::newRow("error status") << "分析 #500"
                                  << "请求失败（500），请稍后重试"
                                  << "DioException [badResponse]";
    QTest::newRow("time-out") << "分析 #timeout"
                              << "<S>"
                              << "TimeoutException after";
    // The last two rows compare against the app's own texts, while the earlier rows spell out the
    // server-facing strings.
    QTest::newRow("failed run") << "分析 #fail" << chat_texts::runFailed() << "run_error";
    QTest::newRow("vanished run") << "分析 #vanish" << chat_texts::monitoringLost() << "poll_timeout_300s";
}

void TstChatE2e::failures() {
    QFETCH(QString, prompt);
    QFETCH(QString, content);
    QFETCH(QString, code);
    World world;
    ChatSession &session = world.make();
    world.choose(ChatMode::agent);
    world.ask(prompt);
    QTRY_VERIFY_WITH_TIMEOUT(settled(session), 5000);
    const ChatMessage &last = session.messages().last();
    QVERIFY2(last.error && last.error->startsWith(code), qPrintable(last.error.value_or(QStringLiteral("<none>"))));
    QCOMPARE(last.content, content == QLatin1String("<S>") ? *last.error : content);
    // Whatever the failure, the question stays as the first message.
    QCOMPARE(session.messages().first().content, prompt);
}

// A 402 as the run starts, in a conversation longer than the window: the list follows the credit
// card that answers the question, as it follows a question's bubbles.
void TstChatE2e::creditCardInView() {
    World world;
    standin::ChatState &server = world.env.server().state<standin::ChatState>();
    const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-600);
    const QString thread = QStringLiteral("long-thread");
    standin::ChatState::ThreadRec &record =
        server.createThread(thread, QJsonObject{{QStringLiteral("title"), QStringLiteral("长对话")}}, when);
    QList<QPair<QJsonObject, QString>> messages;
    for (int i = 0; i < 6; ++i) {
        messages << qMakePair(standin::ChatState::human(QStringLiteral("第 %1 问").arg(i), when),
                              QStringLiteral("user"));
        messages << qMakePair(
            standin::ChatState::ai(QStringLiteral("第 %1 答。").arg(i).repeated(60), QJsonArray(), QString(), when),
            QStringLiteral("lead_agent"));
    }
    server.addRun(record, QStringLiteral("run-long"), QStringLiteral("success"), QJsonObject(), QStringLiteral("agent"),
                  messages, when);
    ChatSession &session = world.make({.activeThreadId = thread});
    QTRY_VERIFY(!session.isLoadingHistory() && session.messages().size() == 12);
    MessageListView *list = world.page->messageList();
    // A maximum above zero proves the content is taller than the view; only then does being at the
    // bottom after the restore mean anything.
    QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0 && list->isAtBottom());

    world.ask(QStringLiteral("分析 #402"));
    QTRY_VERIFY_WITH_TIMEOUT(settled(session), 5000);
    QCOMPARE(session.messages().last().error, std::optional<QString>(chat_texts::kCreditInsufficient));
    // Posted events are processed before the position is read, so that any scroll the list
    // schedules for the new card has happened.
    QVERIFY(testenv::drainPosted());
    QVERIFY2(list->isAtBottom(), "the credit card is below the fold");
}

void TstChatE2e::demoThreads() {
    World world;
    // A finished agent answer with its tool steps and report.
    ChatSession &report = world.make({.activeThreadId = QStringLiteral("5b1f0c2e-8d3a-4f6b-9a21-0c7e4d2f1a02")});
    QTRY_VERIFY(!report.isLoadingHistory() && report.messages().size() == 2);
    QCOMPARE(report.chatMode(), ChatMode::agent);
    QCOMPARE(report.restoredAgentName(),
             std::optional<QString>(QStringLiteral("Industry-Industrial-Chain-Research-Agent")));
    const ChatMessage &answer = report.messages().last();
    QVERIFY(answer.content.startsWith(QStringLiteral("已完成宁德时代产业链研究")));
    QVERIFY(!answer.content.contains(QStringLiteral("/mnt/user-data")));
    QCOMPARE(answer.attachedFiles.value(0).fileName, QStringLiteral("宁德时代产业链研究报告.md"));
    QCOMPARE(answer.toolSteps.size(), 2);

    // A run that failed: its own error as the answer.
    ChatSession &failed = world.make({.activeThreadId = QStringLiteral("5b1f0c2e-8d3a-4f6b-9a21-0c7e4d2f1a04")});
    QTRY_VERIFY(!failed.isLoadingHistory() && failed.messages().size() == 2);
    // The failed run's own message becomes the answer's content, while `error` carries the fixed
    // run-error text.
    QCOMPARE(failed.messages().last().content, QStringLiteral("模型调用超时"));
    QCOMPARE(failed.messages().last().error, std::optional<QString>(chat_texts::kRunError));

    // An agent's run still running: shown once as a resume placeholder, refreshed on request.
    ChatSession &active = world.make({.activeThreadId = standin::kStandinActiveThreadId});
    // The placeholder's reasoning reflects the run's progress so far (group 3) when it is first
    // restored.
    QTRY_VERIFY(active.resumeRunId().has_value() && active.messages().last().reasoningContent.has_value() &&
                active.messages().last().reasoningContent->contains(QStringLiteral("第 3 组")));
    QCOMPARE(active.restoredAgentName(),
             std::optional<QString>(QStringLiteral("Industry-Industrial-Chain-Research-Agent")));
    QCOMPARE(active.chatMode(), ChatMode::agent);
    QVERIFY(active.messages().last().isResumePlaceholder);
    QCOMPARE(active.messages().last().hintText, std::optional<QString>(chat_texts::backgroundHint()));
    MessageListView *list = world.page->messageList();
    // The last row's bubble must exist and carry its action button before it can be clicked.
    QTRY_VERIFY(list->bubbleAt(list->rowCount() - 1) && list->bubbleAt(list->rowCount() - 1)->actionButton());
    // The click refreshes the running run; the loop waits until the refresh is over and the
    // reasoning has moved on to group 4.
    QVERIFY(userinput::click(list->bubbleAt(list->rowCount() - 1)->actionButton(), [&] {
        const auto &reasoning = active.messages().last().reasoningContent;
        return !active.isRefreshingActiveRun() && reasoning.value_or(QString()).contains(QStringLiteral("第 4 组"));
    }));
    // After the refresh the placeholder still shows as streaming, but polling has not started
    // again.
    QVERIFY(active.messages().last().streaming);
    QVERIFY(active.messages().last().reasoningContent->contains(QStringLiteral("继续核对第 4 组数据。")));
    QVERIFY(!active.isPolling());
}

MIREL_TEST_MAIN(TstChatE2e)
#include "tst_chat_e2e.moc"
