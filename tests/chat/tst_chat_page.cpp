// The chat page driven with QTest over a chat session on the fake agent server, with the credit
// status from the stand-in server: its states, the welcome tabs, the header, the input wiring
// (the stop button while a run is followed), and the credit banner, dialog and snack bar.

#include "bubble_samples.h"
#include "chat_session_fixture.h"
#include "data/local/conversation_cache.h"
#include "design/widgets/styled_text.h"
#include "features/chat/centered_content.h"
#include "features/chat/chat_header.h"
#include "features/chat/chat_input.h"
#include "features/chat/chat_mode_tabs.h"
#include "features/chat/chat_page.h"
#include "features/chat/chat_page_states.h"
#include "features/chat/chat_run_texts.h"
#include "features/chat/credit_warning_banner.h"
#include "features/chat/message_bubble.h"
#include "features/chat/message_list_view.h"
#include "features/chat/recharge_snack_bar.h"
#include "features/chat/welcome_state.h"
#include "features/credit/credit_providers.h"
#include "features/credit/pages/account_center_page.h"
#include "features/scenario/credit_gate_dialog.h"
#include "layout/adaptive_scaffold.h"
#include "screenshot.h"
#include "standin/credit_state.h"
#include "standin/routes_chat_runs.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"
#include "utils/logger.h"

#include <QAbstractButton>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

Q_DECLARE_METATYPE(Brightness)

using namespace chatfake;
namespace rules = chat_page_rules;

namespace {

const QString kThread = QStringLiteral("th-page");

struct World {
    testenv::TestEnv env;  // the stand-in answers the credit status
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    int fullPageOpens = 0;
    int dialogOpens = 0;
    std::unique_ptr<QWidget> window;
    ChatPage *page = nullptr;

    World() {
        CreditStatusNotifier::instance().resetForTests();
        ModelRunningNotifier::instance().set(false);
        answer(QStringLiteral("listModels"), [](const Call &) {
            ModelsResponse response;
            response.models << ModelInfo{QStringLiteral("m1"), QStringLiteral("model-1")};
            return std::any(response);
        });
        answer(QStringLiteral("listRuns"), [](const Call &) { return std::any(QList<Run>()); });
        answer(QStringLiteral("getThreadMessages"), [](const Call &) { return std::any(chatfake::page({})); });
        answer(QStringLiteral("getState"), [](const Call &) { return std::any(ThreadState()); });
        answer(QStringLiteral("getThread"), [](const Call &call) { return std::any(threadRec(call.args[0])); });
        answer(QStringLiteral("listThreadArtifacts"), [](const Call &) { return std::any(QJsonArray()); });
        answer(QStringLiteral("getRunMessages"), [](const Call &) { return std::any(chatfake::page({})); });
        answer(QStringLiteral("cancelRun"), [](const Call &) { return std::any(true); });
        answer(QStringLiteral("createThread"), [](const Call &) { return std::any(threadRec(kThread)); });
        answer(QStringLiteral("startRun"), [](const Call &) { return std::any(QStringLiteral("run-1")); });
    }
    ~World() {
        window.reset();
        CreditStatusNotifier::instance().resetForTests();
    }
    void answer(const QString &op, FakeBackend::Handler handler) { backend->handlers[op] = std::move(handler); }
    void defer(const QString &op) { backend->handlers.remove(op); }

    ChatPage &make(ChatPageInputs inputs = {}, int width = 1280, int height = 800) {
        ChatPageDeps deps;
        deps.session.backend = backend;
        deps.session.timers = timers;
        deps.session.followApplicationState = false;
        deps.openAccountCenter = [this](QWidget *) { ++fullPageOpens; };
        deps.openAccountCenterDialog = [this](QWidget *) { ++dialogOpens; };
        window = std::make_unique<QWidget>();
        auto *col = new QVBoxLayout(window.get());
        col->setContentsMargins(0, 0, 0, 0);
        page = new ChatPage(deps, window.get());
        col->addWidget(page);
        window->resize(width, height);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        page->setInputs(inputs);
        QApplication::processEvents();
        return *page;
    }
    // The stand-in's balance, fetched into the credit status.
    void balance(double available) {
        auto &credit = env.server().state<standin::CreditState>();
        credit.balance = available;
        credit.frozen = 0;
        testenv::run(CreditStatusNotifier::instance().fetch());
    }
    int creditStatusFetches() {
        return int(env.server().requestsTo(QStringLiteral("/api/credit/account/status")).size());
    }
    // Enter is pressed through the window; the loop it runs ends once `done` holds, when given.
    void type(const QString &text, const std::function<bool()> &done = {}) {
        ChatInputEdit *edit = page->input()->editor();
        edit->setFocus();
        // Chinese text arrives from the input method as a committed string.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
        QVERIFY(userinput::pressKey(edit, Qt::Key_Return, done));
    }
};

bool shown(const QWidget *widget) {
    return widget && widget->isVisible();
}

}  // namespace

class TstChatPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        RechargeSnackBar::lifetime = std::chrono::milliseconds(60'000);  // closed by the tests themselves
    }

    // A new chat without an agent: the welcome, the tabs with 速答 chosen; 深度 changes the
    // description and, once sent, the header chip.
    void welcomeTabsAndFirstSend() {
        World world;
        ChatPage &page = world.make();
        QCOMPARE(page.pageState(), rules::PageState::welcome);
        QVERIFY(shown(page.welcomeArea()) && !shown(page.messageList()));
        QVERIFY(!shown(page.header()));
        QVERIFY(shown(page.modeTabsArea()));
        QVERIFY(page.modeTabs()->tab(ChatMode::professional)->isSelected());
        QVERIFY(!page.modeTabs()->tab(ChatMode::agent)->isSelected());
        QCOMPARE(page.modeTabs()->description(), rules::modeDescription(ChatMode::professional));
        QVERIFY(!page.welcome()->showsAgent());
        QVERIFY(page.input()->width() <= 1094);
        QCOMPARE(page.inputArea()->maxWidth(), 1094);

        QVERIFY(userinput::click(page.modeTabs()->tab(ChatMode::agent)));
        QCOMPARE(page.session()->chatMode(), ChatMode::agent);
        QVERIFY(page.modeTabs()->tab(ChatMode::agent)->isSelected());
        QCOMPARE(page.modeTabs()->description(), rules::modeDescription(ChatMode::agent));
        QCOMPARE(page.input()->modeText(), QStringLiteral("深度"));

        QSignalSpy created(&page, &ChatPageView::threadCreated);
        world.type(QStringLiteral("分析宁德时代"));
        QCOMPARE(created.count(), 1);
        QCOMPARE(created.first().first().toString(), kThread);
        QCOMPARE(page.pageState(), rules::PageState::conversation);
        QVERIFY(shown(page.header()) && shown(page.messageList()) && !shown(page.modeTabsArea()));
        QCOMPARE(page.header()->chip()->label(), QStringLiteral("深度"));
        QCOMPARE(page.header()->chip()->codePoint(), 58364);
        QVERIFY(page.header()->chip()->iconColor().has_value());  // gold
        // The answer is still to come: the question counts, the placeholder does not.
        QCOMPARE(page.header()->countsText(), QStringLiteral("1 条对话 · 0 条回复"));
        QCOMPARE(page.inputArea()->maxWidth(), CenteredContent::kMaxWidth);
        QCOMPARE(page.input()->text(), QString());
    }

    // The page follows the session: loading, then the error state, whose 重试 restores again.
    void loadingErrorAndRetry() {
        World world;
        world.answer(QStringLiteral("listRuns"),
                     [](const Call &) { return std::any(QList<Run>{run(QStringLiteral("r1"), "success")}); });
        world.defer(QStringLiteral("getRunMessages"));
        ChatPage &page = world.make({.activeThreadId = kThread});
        QCOMPARE(page.pageState(), rules::PageState::loading);
        QVERIFY(shown(page.loadingView()));
        QVERIFY(!shown(page.input()) && !shown(page.header()) && !shown(page.modeTabsArea()));

        QJsonObject broken = aiRecord(QStringLiteral("a"), QStringLiteral("x"));
        broken.insert(QStringLiteral("tool_calls"), QStringLiteral("oops"));
        QVERIFY(world.backend->resolve(QStringLiteral("getRunMessages"),
                                       chatfake::page({msg(1, QStringLiteral("r1"), broken)})));
        QCOMPARE(page.pageState(), rules::PageState::error);
        QVERIFY(shown(page.errorView()) && !shown(page.loadingView()) && !shown(page.input()));
        QVERIFY(page.errorView()->errorText().startsWith(QStringLiteral("加载失败: ")));

        const QList<RunMessage> good = pairsOfRun(QStringLiteral("r1"), 1);
        world.answer(QStringLiteral("getRunMessages"), [good](const Call &) { return std::any(chatfake::page(good)); });
        QVERIFY(userinput::click(page.errorView()->retryButton()));
        QTRY_COMPARE(page.pageState(), rules::PageState::conversation);
        QVERIFY(shown(page.messageList()) && shown(page.input()) && shown(page.header()));
        QCOMPARE(page.messageList()->rowCount(), 2);
        QCOMPARE(page.header()->countsText(), QStringLiteral("1 条对话 · 1 条回复"));
        QCOMPARE(page.header()->chip()->label(), QStringLiteral("速答"));
        QVERIFY(!page.header()->chip()->iconColor().has_value());  // the default blue
    }

    // Opened for an agent: no tabs; the header and the input show the agent. A restored thread's
    // agent shows in both without any page agent.
    void agentInHeaderAndInput_data() {
        QTest::addColumn<bool>("restored");
        QTest::newRow("page agent") << false;
        QTest::newRow("agent found by the restore") << true;
    }
    void agentInHeaderAndInput() {
        QFETCH(bool, restored);
        World world;
        const QString name = QStringLiteral("Flow Monitor");
        ChatPageInputs inputs;
        if (restored) {
            inputs.activeThreadId = kThread;
            const QJsonObject meta{{QStringLiteral("agent_name"), name}};
            world.answer(QStringLiteral("listRuns"), [meta](const Call &) {
                return std::any(QList<Run>{run(QStringLiteral("r1"), "success", {}, meta)});
            });
            const QList<RunMessage> good = pairsOfRun(QStringLiteral("r1"), 1);
            world.answer(QStringLiteral("getRunMessages"),
                         [good](const Call &) { return std::any(chatfake::page(good)); });
        } else {
            inputs.agentName = name;
            inputs.agentDisplayName = QStringLiteral("资金流监控");
        }
        ChatPage &page = world.make(inputs);
        if (restored) {
            QTRY_COMPARE(page.pageState(), rules::PageState::conversation);
        } else {
            QCOMPARE(page.pageState(), rules::PageState::welcome);
            QVERIFY(!shown(page.modeTabsArea()));
            QVERIFY(page.welcome()->showsAgent());
            world.type(QStringLiteral("今日资金流向"));
        }
        const QString label = restored ? name : QStringLiteral("资金流监控");
        QCOMPARE(page.header()->chip()->codePoint(), 60058);
        QCOMPARE(page.header()->chip()->label(), label);
        QVERIFY(!page.header()->chip()->iconColor().has_value());
        QCOMPARE(page.input()->modeText(), label);
        QCOMPARE(page.session()->chatMode(), ChatMode::agent);
    }

    // A question asked on a thread of an agent before the restore has found that agent goes out
    // with it all the same, and the header names it: what the page shows is what it asks with.
    void questionBeforeTheRestoreGoesWithTheAgent() {
        World world;
        const QString name = QStringLiteral("Flow Monitor");
        world.defer(QStringLiteral("listRuns"));  // the restore is still under way
        world.answer(QStringLiteral("getThread"), [name](const Call &call) {
            return std::any(threadRec(call.args[0], {{QStringLiteral("agent_name"), name}}));
        });
        ChatPage &page = world.make({.activeThreadId = kThread});
        QVERIFY(!page.session()->restoredAgentName());
        world.type(QStringLiteral("今日资金流向"),
                   [&world] { return !world.backend->callsTo(QStringLiteral("startRun")).isEmpty(); });
        const Call run = world.backend->callsTo(QStringLiteral("startRun")).first();
        QCOMPARE(run.args, (QStringList{kThread, ChatSession::kLeadAgent}));
        const QList<QByteArray> parts = run.body.split('\n');
        QCOMPARE(QJsonDocument::fromJson(parts.value(0)).object().value(QStringLiteral("agent_name")).toString(), name);
        QCOMPARE(QJsonDocument::fromJson(parts.value(2)).object().value(QStringLiteral("agent_name")).toString(), name);
        QCOMPARE(page.header()->chip()->label(), name);
        // The restore ends after all; the header still names the agent.
        QVERIFY(world.backend->resolve(QStringLiteral("listRuns"), QList<Run>()));
        QTRY_VERIFY(!page.session()->isLoadingHistory());
        QCOMPARE(page.header()->chip()->label(), name);
    }

    // The stop button shows while the run is submitted and while it is followed; stop cancels it.
    void stopWhileSubmittedOrFollowed() {
        World world;
        world.defer(QStringLiteral("startRun"));
        ChatPage &page = world.make();
        world.type(QStringLiteral("问一个问题"));
        QVERIFY(page.session()->isStreaming());
        QVERIFY(ModelRunningNotifier::instance().state());
        QVERIFY(page.input()->showsStop());
        QVERIFY(world.backend->resolve(QStringLiteral("startRun"), QStringLiteral("run-9")));
        QVERIFY(!page.session()->isStreaming() && page.session()->isPolling());
        QVERIFY(!ModelRunningNotifier::instance().state());
        QVERIFY(page.input()->showsStop());
        QVERIFY(page.input()->stopButton()->isVisible());

        const int fetches = world.creditStatusFetches();
        QVERIFY(userinput::click(page.input()->stopButton()));
        QCOMPARE(world.backend->callsTo(QStringLiteral("cancelRun")).value(0).args,
                 (QStringList{kThread, QStringLiteral("run-9")}));
        QVERIFY(!page.session()->isPolling());
        QVERIFY(!page.input()->showsStop());
        // The empty placeholder is the stopped mark: the question reads as answered by the stop.
        QCOMPARE(page.messageList()->rowCount(), 2);
        QCOMPARE(page.session()->messages().last().error, std::optional<QString>(chat_texts::kTaskCancelled));
        QCOMPARE(page.header()->countsText(), QStringLiteral("1 条对话 · 1 条回复"));
        // The credit status is fetched again after a stop (the real provider).
        QTRY_VERIFY(world.creditStatusFetches() > fetches);
    }

    // Counts exclude a streaming answer; a poll tick's merge updates the bubble in place.
    void headerCountsFollowTheTranscript() {
        World world;
        ConversationCache::saveMessages(
            kThread, {samples::user(QStringLiteral("问一")), samples::assistant(QStringLiteral("答一")),
                      samples::user(QStringLiteral("问二")), samples::assistant(QStringLiteral("答二"))});
        ChatPage &page = world.make({.activeThreadId = kThread});
        QTRY_COMPARE(page.pageState(), rules::PageState::conversation);
        QCOMPARE(page.header()->countsText(), QStringLiteral("2 条对话 · 2 条回复"));
        world.type(QStringLiteral("问三"));
        QCOMPARE(page.header()->countsText(), QStringLiteral("3 条对话 · 2 条回复"));
        QVERIFY(page.messageList()->isAtBottom());

        world.answer(QStringLiteral("listRuns"), [](const Call &) {
            return std::any(QList<Run>{run(QStringLiteral("run-1"), QStringLiteral("running"))});
        });
        world.answer(QStringLiteral("getRunMessages"), [](const Call &) {
            return std::any(chatfake::page({msg(
                1, QStringLiteral("run-1"), aiRecord(QStringLiteral("a3"), QString(), QStringLiteral("先看资金面")))}));
        });
        QVERIFY(world.timers->fire(ChatSession::pollInterval));
        QTRY_VERIFY(page.session()->messages().last().reasoningContent.has_value());
        QVERIFY(page.session()->messages().last().streaming);
        QCOMPARE(page.header()->countsText(), QStringLiteral("3 条对话 · 2 条回复"));

        world.answer(QStringLiteral("listRuns"), [](const Call &) {
            return std::any(QList<Run>{run(QStringLiteral("run-1"), QStringLiteral("success"))});
        });
        world.answer(QStringLiteral("getRunMessages"), [](const Call &) {
            return std::any(chatfake::page(
                {msg(1, QStringLiteral("run-1"), humanRecord(QStringLiteral("h3"), "问三")),
                 msg(2, QStringLiteral("run-1"),
                     aiRecord(QStringLiteral("a3"), QStringLiteral("答三"), QStringLiteral("先看资金面")))}));
        });
        QVERIFY(world.timers->fire(ChatSession::pollInterval));
        QTRY_COMPARE(page.header()->countsText(), QStringLiteral("3 条对话 · 3 条回复"));
        QVERIFY(!page.input()->showsStop());
    }

    // A critical status stops the send with the dialog; its 去充值 opens the account centre page,
    // and the typed question stays.
    void criticalSendShowsTheDialog_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("opens");
        QTest::newRow("我知道了") << QStringLiteral("我知道了") << 0;
        QTest::newRow("去充值") << QStringLiteral("去充值") << 1;
    }
    void criticalSendShowsTheDialog() {
        QFETCH(QString, button);
        QFETCH(int, opens);
        World world;
        ChatPage &page = world.make();
        world.balance(0.5);
        // The status's own message shows in the banner and in the dialog.
        const QString message = CreditStatusNotifier::instance().state().message.value_or(QString());
        QVERIFY(!message.isEmpty());
        QCOMPARE(page.banner()->banner().level, rules::BannerLevel::critical);
        QCOMPARE(page.banner()->text(), message);
        QVERIFY(!page.banner()->showsAvailable());
        world.type(QStringLiteral("还能问吗"));
        QCOMPARE(page.session()->messages().size(), 0);
        QCOMPARE(world.backend->count(QStringLiteral("createThread")), 0);
        const QList<CreditGateDialog *> dialogs = CreditGateDialog::shownIn(world.window.get());
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first()->title(), QStringLiteral("积分不足"));
        QCOMPARE(dialogs.first()->text(), message);
        QVERIFY(userinput::click(dialogs.first()->button(button)));
        QTRY_VERIFY(CreditGateDialog::shownIn(world.window.get()).isEmpty());
        QTRY_COMPARE(world.fullPageOpens, opens);
        QCOMPARE(world.dialogOpens, 0);
        // Nothing was sent: the question is still in the box, to send once the credit is there.
        QCOMPARE(page.input()->text(), QStringLiteral("还能问吗"));
    }

    // A warning shows the snack bar beside the send that goes on; the banner shows the balance.
    void warningSnackBarAndBanner() {
        World world;
        ChatPage &page = world.make({}, 1280, 800);
        world.balance(3.456);
        QVERIFY(shown(page.banner()));
        const QString message = CreditStatusNotifier::instance().state().message.value_or(QString());
        QVERIFY(!message.isEmpty());
        QCOMPARE(page.banner()->text(), message);
        QCOMPARE(page.banner()->availableText(), QStringLiteral("可用: 3.5"));
        world.type(QStringLiteral("继续分析"));
        QCOMPARE(page.session()->messages().size(), 2);  // sent
        RechargeSnackBar *bar = page.snackBar();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->text(), message);
        QCOMPARE(bar->geometry().left(), RechargeSnackBar::kSide);
        QCOMPARE(bar->geometry().right(), page.width() - RechargeSnackBar::kSide - 1);
        QCOMPARE(bar->geometry().bottom(), page.height() - RechargeSnackBar::kBottom - 1);
        QVERIFY(userinput::click(bar->actionButton()));
        QCOMPARE(world.fullPageOpens, 1);
        QTRY_VERIFY(!page.snackBar());

        QVERIFY(userinput::click(page.banner()->rechargeButton()));
        QCOMPARE(world.dialogOpens, 1);
        // The banner follows the status by itself and takes no room when all is well.
        world.balance(500);
        QVERIFY(!shown(page.banner()));
        QCOMPARE(page.banner()->height() * int(page.banner()->isVisible()), 0);
    }

    // The snack bar goes by itself after its time.
    void snackBarGoesAway() {
        World world;
        ChatPage &page = world.make();
        world.balance(5);
        const auto lifetime = RechargeSnackBar::lifetime;
        RechargeSnackBar::lifetime = std::chrono::milliseconds(500);
        // Seen as soon as it shows, from inside the loop of the key press.
        bool appeared = false;
        world.type(QStringLiteral("继续"), [&] { return appeared = appeared || page.snackBar(); });
        RechargeSnackBar::lifetime = lifetime;
        QVERIFY(appeared);
        QTRY_VERIFY(!page.snackBar());
    }

    // The banner's 去充值 by default asks the home shell of the window for its own account centre,
    // on 账户; its close refreshes the credit status.
    void bannerOpensTheShellsAccountCentre() {
        World world;
        ChatPageDeps deps;
        deps.session.backend = world.backend;
        deps.session.timers = world.timers;
        deps.session.followApplicationState = false;
        QWidget window;
        auto *shell = new AdaptiveScaffold(ScaffoldParts{}, &window);
        shell->hide();
        QList<OverlayRequest> asked;
        QObject::connect(shell, &AdaptiveScaffold::overlayOpenRequested, shell,
                         [&asked](const OverlayRequest &request) { asked << request; });
        auto *col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        auto *page = new ChatPage(deps, &window);
        col->addWidget(page);
        window.resize(1280, 800);
        window.show();
        page->setInputs({});
        world.balance(0);
        QVERIFY(userinput::click(page->banner()->rechargeButton(), [&asked] { return !asked.isEmpty(); }));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().overlay, Overlay::accountCenter);
        QCOMPARE(asked.first().tab, 0);
        QVERIFY(window.findChildren<AccountCenterPage *>().isEmpty());
        const int fetches = world.creditStatusFetches();
        QVERIFY(asked.first().onClosed);
        asked.first().onClosed();
        QTRY_VERIFY(world.creditStatusFetches() > fetches);
    }

    // Server text never reaches a rich-text label anywhere on the page.
    void serverTextIsPlain() {
        World world;
        const QString html = QStringLiteral("<b>粗</b><img src=\"http://x/y.png\">");
        ConversationCache::saveMessages(kThread, {samples::user(html), samples::assistant(html)});
        ChatPage &page =
            world.make({.activeThreadId = kThread, .agentName = QStringLiteral("a"), .agentDisplayName = html});
        QTRY_COMPARE(page.pageState(), rules::PageState::conversation);
        QCOMPARE(page.header()->chip()->label(), html);
        for (QLabel *label : page.findChildren<QLabel *>()) QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // The agent thread whose run still thinks, opened from the history: a question typed meanwhile
    // is answered below it, and the resumed run's bubble stays under its own question. Against the
    // stand-in, in both themes, with a screenshot of each.
    void newQuestionOverResumedRun_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::light;
        QTest::newRow("dark") << Brightness::dark;
    }
    void newQuestionOverResumedRun() {
        QFETCH(Brightness, brightness);
        World world;
        world.backend.reset();  // the session's own client, on the stand-in
        screenshot::applyTheme(brightness);
        ChatPage &page = world.make({.activeThreadId = standin::kStandinActiveThreadId}, 820, 900);
        ChatSession *session = page.session();
        QTRY_VERIFY(session->resumeRunId().has_value() && !session->isLoadingHistory());
        const QString first = session->messages().first().content;
        world.type(QStringLiteral("再补充负极材料的供应商"), [session] { return session->isPolling(); });
        // Each tick lists the runs, which moves the new run on; the resumed one is not followed.
        const auto answered = [session] { return !session->isPolling() && !session->messages().last().streaming; };
        QTRY_VERIFY_WITH_TIMEOUT((world.timers->fire(ChatSession::pollInterval), answered()), 30000);
        const QList<ChatMessage> &shown = session->messages();
        QVERIFY(shown.size() >= 4);
        QCOMPARE(shown.at(0).content, first);
        const ChatMessage &resumed = shown.at(1);
        QCOMPARE(resumed.role, QStringLiteral("assistant"));
        QVERIFY(resumed.streaming && resumed.isResumePlaceholder);
        QCOMPARE(shown.at(2).role, QStringLiteral("user"));
        QCOMPARE(shown.at(2).content, QStringLiteral("再补充负极材料的供应商"));
        for (qsizetype row = 3; row < shown.size(); ++row) QCOMPARE(shown.at(row).role, QStringLiteral("assistant"));
        QVERIFY(!shown.last().content.isEmpty());
        QCOMPARE(page.messageList()->rowCount(), int(shown.size()));
        page.messageList()->scrollToBottom();
        QApplication::processEvents();
        screenshot::save(world.window->grab().toImage(),
                         QStringLiteral("chat_resumed_run_and_new_question_%1")
                             .arg(brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light")));
        screenshot::applyTheme(Brightness::light);
    }

    // Pictures of a whole conversation: reasoning, tool steps, a table, code, a long answer and an
    // error card, in both themes, wide and narrow.
    void gallery_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("name");
        QTest::newRow("wide") << 1280 << QStringLiteral("chat_page_wide");
        QTest::newRow("narrow") << 420 << QStringLiteral("chat_page_narrow");
    }
    void gallery() {
        MIREL_PICTURES_ONLY();
        QFETCH(int, width);
        QFETCH(QString, name);
        testenv::TestEnv env;
        auto backend = std::make_shared<FakeBackend>();
        backend->handlers[QStringLiteral("listRuns")] = [](const Call &) { return std::any(QList<Run>()); };
        backend->handlers[QStringLiteral("getThreadMessages")] = [](const Call &) {
            return std::any(chatfake::page({}));
        };
        backend->handlers[QStringLiteral("getState")] = [](const Call &) { return std::any(ThreadState()); };
        backend->handlers[QStringLiteral("getThread")] = [](const Call &call) {
            return std::any(threadRec(call.args[0]));
        };
        backend->handlers[QStringLiteral("listThreadArtifacts")] = [](const Call &) { return std::any(QJsonArray()); };
        backend->handlers[QStringLiteral("listModels")] = [](const Call &) { return std::any(ModelsResponse()); };
        ChatMessage first = samples::assistant(QString::fromUtf8(samples::kTableAnswer));
        first.reasoningContent = QStringLiteral("先检索最新年报与行情，再对比收入结构与毛利率。");
        first.thinkingDuration = 12;
        first.toolSteps = samples::researchSteps(false);
        ChatMessage failed = samples::assistant(QStringLiteral("积分余额不足，请充值后使用"));
        failed.error = QStringLiteral("credit_insufficient");
        const QList<ChatMessage> conversation{samples::user(QStringLiteral("分析贵州茅台近两年的财务表现")),
                                              first,
                                              samples::user(QStringLiteral("给一段计算市盈率的代码")),
                                              samples::assistant(QString::fromUtf8(samples::kCodeAnswer)),
                                              samples::user(QStringLiteral("写一份完整的投研简报")),
                                              samples::assistant(samples::longAnswer(2)),
                                              samples::user(QStringLiteral("再更新一次数据")),
                                              failed};
        ConversationCache::saveMessages(kThread, conversation);
        auto &credit = env.server().state<standin::CreditState>();
        credit.balance = 4.2;
        credit.frozen = 0;
        CreditStatusNotifier::instance().resetForTests();
        testenv::run(CreditStatusNotifier::instance().fetch());
        // The page fills the window as it does in the shell; once at its end, once at its start.
        auto make = [backend](bool atTop) {
            ChatPageDeps deps;
            deps.session.backend = backend;
            deps.session.timers = std::make_shared<ManualTimers>();
            deps.session.followApplicationState = false;
            auto *page = new ChatPage(deps);
            page->setMinimumHeight(900 - 48);
            page->setInputs({.activeThreadId = kThread});
            if (atTop) {
                QTimer::singleShot(0, page, [page] { page->messageList()->verticalScrollBar()->setValue(0); });
            }
            return page;
        };
        screenshot::renderBoth([make] { return make(true); }, name + QStringLiteral("_top"), width, 900);
        const auto [light, dark] = screenshot::renderBoth([make] { return make(false); }, name, width, 900);
        QVERIFY(!light.isNull() && !dark.isNull());
        QVERIFY(light.pixelColor(light.width() / 2, 60) != dark.pixelColor(dark.width() / 2, 60));
        // The welcome state, with its tabs and a low balance banner.
        auto welcome = [backend] {
            ChatPageDeps deps;
            deps.session.backend = backend;
            deps.session.timers = std::make_shared<ManualTimers>();
            deps.session.followApplicationState = false;
            auto *page = new ChatPage(deps);
            page->setMinimumHeight(800 - 48);
            page->setInputs({});
            return page;
        };
        screenshot::renderBoth(welcome, name + QStringLiteral("_welcome"), width, 800);
        CreditStatusNotifier::instance().resetForTests();
    }
};

MIREL_TEST_MAIN(TstChatPage)
#include "tst_chat_page.moc"
