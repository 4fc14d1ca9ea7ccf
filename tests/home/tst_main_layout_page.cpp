#include "data/local/local_cache.h"
#include "data/models/coupon_models.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/confirm_dialog.h"
#include "design/widgets/overlay_dialog.h"
#include "design/widgets/styled_text.h"
#include "design/widgets/toast.h"
#include "features/auth/privacy_consent_dialog.h"
#include "features/chat/centered_content.h"
#include "features/chat/chat_header.h"
#include "features/chat/chat_input.h"
#include "features/chat/chat_mode_tabs.h"
#include "features/chat/chat_page.h"
#include "features/chat/chat_page_states.h"
#include "features/chat/chat_session.h"
#include "features/chat/credit_warning_banner.h"
#include "features/chat/recharge_snack_bar.h"
#include "features/credit/credit_balance_chip.h"
#include "features/credit/credit_providers.h"
#include "features/history/history_card_list.h"
#include "features/history/left_sidebar.h"
#include "features/history/mobile_history_page.h"
#include "features/history/sidebar_history_list.h"
#include "features/home/account_tab_page.h"
#include "features/legal/legal_pages.h"
#include "features/notices/bell_icon.h"
#include "features/notices/email_bind_dialog.h"
#include "features/notices/feishu_webhook_bind_dialog.h"
#include "features/scenario/scenario_rules.h"
#include "home_shell.h"
#include "layer_pages.h"
#include "layout/page_key.h"
#include "layout/scaffolds.h"
#include "screenshot.h"
#include "standin/bell_state.h"
#include "standin/chat_state.h"
#include "standin/credit_state.h"
#include "standin/seed.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "user_input.h"
#include "utils/async.h"

#include <QInputMethodEvent>
#include <QJsonArray>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QtTest>

using namespace std::chrono_literals;

// A chat page that records what the shell gives it.
class RecordingChatPage : public ChatPageView {
    Q_OBJECT
public:
    explicit RecordingChatPage(QWidget *parent = nullptr) : ChatPageView(parent) {
        setObjectName(QStringLiteral("ChatPage"));
    }
    void setInputs(const ChatPageInputs &inputs) override {
        inputs_ = inputs;
        if (inputs.initialPrompt) prompts_ << *inputs.initialPrompt;
    }
    const ChatPageInputs &inputs() const { return inputs_; }
    // Every prompt the page was given, in order (it sees each for one update only).
    const QStringList &promptsSeen() const { return prompts_; }

private:
    ChatPageInputs inputs_;
    QStringList prompts_;
};

namespace {

// A per-user key of the demo user: prefix + user id.
QString demoKey(const QString &prefix) {
    return prefix + standin::demoAccount().userId;
}

enum class Chat { recording, real };

// The shell's own rules are checked against the stand-in chat page, which records its inputs.
MainLayoutPage::Options recordingChatOptions() {
    MainLayoutPage::Options options;
    options.views.chatPage = [](QWidget *parent) -> ChatPageView * { return new RecordingChatPage(parent); };
    return options;
}

// The page in a window of the given size, shown; the privacy terms as the test left them.
struct Shown : fixture::HomeShell {
    Shown(int width, int height, Chat chat = Chat::recording)
        : HomeShell(
              {width, height},
              {.agreed = false, .page = chat == Chat::recording ? recordingChatOptions() : MainLayoutPage::Options()}) {
    }
};

int seededThreads(testenv::TestEnv &env) {
    return int(env.server().state<standin::ChatState>().threads.size());
}

QString expectedBalance(testenv::TestEnv &env) {
    return QString::number(env.server().state<standin::CreditState>().available(), 'f', 2);
}

// The seeded thread of a research agent, and its agent.
const QString kAgentThread = QStringLiteral("5b1f0c2e-8d3a-4f6b-9a21-0c7e4d2f1a02");
const QString kThreadAgent = QStringLiteral("Industry-Industrial-Chain-Research-Agent");
// Its name in the seeded agent list, which the chat shows in place of the name.
const QString kThreadAgentShownName = QStringLiteral("行业与产业链研究");

// Taps a part of the history row of `threadId` in a list of history rows, as a user picks it.
template <class List, class Part>
bool tapThread(List *list, const QString &threadId, Part part) {
    for (int row = 0; row < list->rowCount(); ++row) {
        const QModelIndex index = list->rowIndex(row);
        if (index.data(HistoryListModel::ThreadIdRole).toString() != threadId) continue;
        list->scrollTo(index);
        QCoreApplication::processEvents();
        return userinput::click(list->viewport(), {}, list->partRect(index, part).center());
    }
    return false;
}

QAbstractButton *bottomNav(MainLayoutPage *page, PageKey key) {
    return page->scaffold()->mobile()->navButtons().value(HomeNavItems::indexOf(key));
}

// Types a question into the chat's input, as an input method commits it, and presses Enter
// through the window; true once the stand-in has the run it starts.
bool askInChat(testenv::TestEnv &env, ChatPage *chat, const QString &threadId, const QString &question) {
    ChatInputEdit *edit = chat->input()->editor();
    edit->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(question);
    QApplication::sendEvent(edit, &commit);
    const QString runs = QStringLiteral("/api/deerflow/api/threads/%1/runs").arg(threadId);
    return userinput::pressKey(
        edit, Qt::Key_Return,
        [&] {
            const QList<standin::Request> posted = env.server().requestsTo(runs);
            return std::any_of(posted.begin(), posted.end(),
                               [](const standin::Request &r) { return r.method == "POST"; });
        },
        30000);
}

// The body of the run the stand-in was last asked to start on the thread.
QJsonObject lastRunBody(testenv::TestEnv &env, const QString &threadId) {
    QJsonObject body;
    for (const standin::Request &r :
         env.server().requestsTo(QStringLiteral("/api/deerflow/api/threads/%1/runs").arg(threadId)))
        if (r.method == "POST") body = r.json().toObject();
    return body;
}

bool shellSettled(MainLayoutPage *page) {
    auto *sidebar = qobject_cast<LeftSidebar *>(page->sidebar());
    return !page->state().isLoadingHistories() && !page->state().histories().isEmpty() && sidebar &&
           CreditStatusNotifier::instance().state().loading == false;
}

}  // namespace

class TestMainLayoutPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        ToastNotifier::instance().resetForTests();
        CurrentTabNotifier::instance().resetForTests();
        UserNotifier::instance().setUser(fixture::demoUser());
        CreditStatusNotifier::instance().resetForTests();
        CreditAccountNotifier::instance().resetForTests();
    }
    void cleanup() { UserNotifier::instance().clear(); }

    // A signed-in user reaches the home layout with the history, the balance and the unread count
    // from the server; the consent dialog and the coupon hint follow the first frame.
    void signedInHome() {
        testenv::TestEnv env;
        Shown shown(1280, 800);
        MainLayoutPage *page = shown.page;
        QVERIFY(page->scaffold()->desktop());
        QTRY_VERIFY(shellSettled(page));
        auto *sidebar = static_cast<LeftSidebar *>(page->sidebar());
        QCOMPARE(sidebar->historyList()->rowCount(), seededThreads(env));
        QCOMPARE(sidebar->props().userInfo->nickname, standin::demoAccount().nickname);
        auto *chip = page->findChild<CreditBalanceChip *>();
        QVERIFY(chip && chip->isVisible());
        QTRY_COMPARE(chip->valueText(), expectedBalance(env));
        const int unread = env.server().state<standin::BellState>().unreadCount();
        QTRY_COMPARE(page->state().unreadCount(), unread);
        QCOMPARE(qobject_cast<BellIcon *>(page->bell())->unreadCount(), unread);
        QCOMPARE(SettingsStore::getInt(demoKey(QStringLiteral("unread_count_"))), unread);

        // Every tab has its place in the stack, the chat is shown first; the others wait for theirs.
        QCOMPARE(page->pageStack()->count(), kPageKeyCount);
        QCOMPARE(page->pageStack()->currentIndex(), pageIndex(PageKey::chat));
        QCOMPARE(page->pageStack()->widget(pageIndex(PageKey::account))->objectName(), QStringLiteral("UnbuiltPage"));

        QTRY_VERIFY(shown.window.findChild<PrivacyConsentDialog *>());
        int usable = 0;
        for (const QJsonObject &c : env.server().state<standin::CreditState>().coupons)
            usable += MyCoupon::fromJson(c).isUsable() ? 1 : 0;
        QVERIFY(usable > 0);
        const QString hint = QStringLiteral("您有 %1 张优惠券待使用，去账户中心使用").arg(usable);
        QTRY_VERIFY(std::any_of(ToastNotifier::instance().state().begin(), ToastNotifier::instance().state().end(),
                                [&](const ToastMessage &t) { return t.message == hint && t.type == ToastType::info; }));
    }

    // A tap on the title bar's balance chip shows the account centre.
    void balanceChipOpensTheAccountCentre() {
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);  // no consent dialog over the shell
        Shown shown(1280, 800);
        MainLayoutPage *page = shown.page;
        QTRY_VERIFY(shellSettled(page));
        auto *chip = page->findChild<CreditBalanceChip *>();
        QVERIFY(chip && chip->isVisible());
        QVERIFY(!page->state().overlays()[Overlay::accountCenter]);
        QVERIFY(userinput::click(chip, [page] { return page->state().overlays()[Overlay::accountCenter]; }));
    }

    void keysAndTabs() {
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        Shown shown(1280, 800);
        MainLayoutPage *page = shown.page;
        HomeShellState &st = page->state();
        st.setOverlay(Overlay::settings, true);
        st.setOverlay(Overlay::accountCenter, true);
        const fixture::LayerPages layer{page->scaffold()->frame()->overlays()};
        QVERIFY(layer.settings()->isVisible() && layer.accountCenter()->isVisible());
        QVERIFY(userinput::pressKey(page, Qt::Key_Escape));
        QVERIFY(!layer.accountCenter()->isVisible() && layer.settings()->isVisible());
        QVERIFY(userinput::pressKey(page, Qt::Key_Escape));
        QVERIFY(!layer.settings()->isVisible());
        QVERIFY(userinput::pressKey(page, Qt::Key_T, Qt::ControlModifier));
        QCOMPARE(page->pageStack()->currentIndex(), pageIndex(PageKey::tasks));
        QVERIFY(userinput::pressKey(page, Qt::Key_N, Qt::ControlModifier));
        QCOMPARE(page->pageStack()->currentIndex(), pageIndex(PageKey::chat));

        // The bell opens the panel; a tap elsewhere closes it.
        st.toggleNotifPanel();
        QVERIFY(layer->panel()->isVisible());
        QVERIFY(userinput::click(
            layer->backdrop(), [layer] { return !layer->panel()->isVisible(); }, QPoint(400, 400)));

        // A watchlist card's chat: the chat page sees the prompt for one update only.
        auto *chat = static_cast<RecordingChatPage *>(page->chatPage());
        st.startChatWithStock(QStringLiteral("300750"), QStringLiteral("宁德时代"));
        QTRY_VERIFY(!chat->inputs().initialPrompt);
        QCOMPARE(chat->promptsSeen(),
                 QStringList{QStringLiteral("请帮我分析一下 宁德时代（300750）的投资价值与近期走势")});
    }

    // Under a dialog the shell's keys do nothing, also where the shell holds the focus (a page shown
    // under the dialog takes it): the page behind the dim stays, and Escape cancels the dialog.
    void shellKeysWaitUnderADialog() {
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        Shown shown(1280, 800);
        MainLayoutPage *page = shown.page;
        QTRY_VERIFY(shellSettled(page));
        page->state().nav(PageKey::watchlist);
        std::optional<bool> answer;
        auto ask = [&]() -> QCoro::Task<> { answer = co_await ConfirmDialog::ask(page, ConfirmDialog::Options{}); };
        auto asking = ask();
        QTRY_COMPARE(ConfirmDialog::shownIn(&shown.window).size(), 1);
        page->setFocus();
        QVERIFY(userinput::pressKey(page, Qt::Key_T, Qt::ControlModifier));
        QVERIFY(userinput::pressKey(page, Qt::Key_N, Qt::ControlModifier));
        QCOMPARE(page->pageStack()->currentIndex(), pageIndex(PageKey::watchlist));
        QCOMPARE(ConfirmDialog::shownIn(&shown.window).size(), 1);
        QVERIFY(userinput::pressKey(page, Qt::Key_Escape, [&] { return answer.has_value(); }));
        QCOMPARE(answer, std::optional<bool>(false));
        QVERIFY(ConfirmDialog::shownIn(&shown.window).isEmpty());
        // Without the dialog the keys are the shell's again.
        QVERIFY(userinput::pressKey(page, Qt::Key_T, Qt::ControlModifier));
        QCOMPARE(page->pageStack()->currentIndex(), pageIndex(PageKey::tasks));
    }

    // With no rows and no load, the narrow 对话 tab shows a new chat instead of the history page.
    void narrowHistorySlot() {
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        env.server().script("POST", QStringLiteral("/api/deerflow/api/threads/search"),
                            standin::Reply::json(QJsonArray()), 1);
        Shown shown(600, 900);
        MainLayoutPage *page = shown.page;
        QVERIFY(page->scaffold()->mobile());
        QTRY_VERIFY(!page->state().isLoadingHistories());
        page->state().nav(PageKey::history);
        QCOMPARE(page->historySlot()->currentWidget(), page->historyChatPage());
        page->state().onThreadCreated(standin::demoThreads().first().id);
        QCOMPARE(page->historySlot()->currentWidget(), page->historyPage());
        QVERIFY(page->scaffold()->mobile()->showsBrand());
        QCOMPARE(page->scaffold()->mobile()->selectedIndex(), 0);
    }

    // Widening the window while on 我的 shows the chat the user had, with its sidebar entry; the
    // desktop frame has no 我的 page.
    void wideningFromAccountShowsChat() {
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        Shown shown(600, 900);
        MainLayoutPage *page = shown.page;
        QVERIFY(page->scaffold()->mobile());
        page->state().nav(PageKey::account);
        QCOMPARE(page->pageStack()->currentIndex(), pageIndex(PageKey::account));
        shown.window.resize(1280, 800);
        QTRY_VERIFY(page->scaffold()->desktop());
        QCOMPARE(page->state().currentPage(), PageKey::chat);
        QCOMPARE(page->pageStack()->currentIndex(), pageIndex(PageKey::chat));
        QCOMPARE(CurrentTabNotifier::instance().state(), PageKey::chat);
        QCOMPARE(static_cast<LeftSidebar *>(page->sidebar())->props().currentPage, PageKey::chat);
        // Another narrow tab stays as it is.
        shown.window.resize(600, 900);
        QTRY_VERIFY(page->scaffold()->mobile());
        page->state().nav(PageKey::watchlist);
        shown.window.resize(1280, 800);
        QTRY_VERIFY(page->scaffold()->desktop());
        QCOMPARE(page->state().currentPage(), PageKey::watchlist);
    }

    // The chat goes on with the agent its thread was asked with (the chat sends its questions with
    // the agent the shell gives it): 智能体 takes the agent but leaves the thread, and widening
    // from 我的 shows that thread again, with its agent.
    void agentComesBackWithItsThread() {
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        Shown shown(1280, 800);
        MainLayoutPage *page = shown.page;
        QVERIFY(page->scaffold()->desktop());
        QTRY_VERIFY(shellSettled(page));
        auto *chat = static_cast<RecordingChatPage *>(page->chatPage());
        auto *sidebar = qobject_cast<LeftSidebar *>(page->sidebar());
        QVERIFY(tapThread(sidebar->historyList(), kAgentThread, SidebarHistoryList::body));
        QTRY_COMPARE(chat->inputs().agentName, std::optional<QString>(kThreadAgent));

        // 智能体 takes the agent and leaves the thread; narrow, 我的; wide again: the chat shows.
        QVERIFY(userinput::click(sidebar->navEntry(PageKey::scenario)));
        QCOMPARE(page->state().currentPage(), PageKey::scenario);
        QVERIFY(!chat->inputs().agentName);
        shown.window.resize(600, 900);
        QTRY_VERIFY(page->scaffold()->mobile());
        QVERIFY(userinput::click(bottomNav(page, PageKey::account)));
        QCOMPARE(page->state().currentPage(), PageKey::account);
        shown.window.resize(1280, 800);
        QTRY_VERIFY(page->scaffold()->desktop());
        QCOMPARE(page->state().currentPage(), PageKey::chat);
        QCOMPARE(chat->inputs().activeThreadId, std::optional<QString>(kAgentThread));
        QTRY_COMPARE(chat->inputs().agentName, std::optional<QString>(kThreadAgent));
    }

    // 继续对话 on the narrow history page brings the agent thread back with its agent.
    void resumeFromHistoryPageKeepsAgent() {
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        Shown shown(600, 900);
        MainLayoutPage *page = shown.page;
        QVERIFY(page->scaffold()->mobile());
        QTRY_VERIFY(shellSettled(page));
        auto *chat = static_cast<RecordingChatPage *>(page->chatPage());
        QVERIFY(userinput::click(bottomNav(page, PageKey::history)));
        auto *history = qobject_cast<MobileHistoryPage *>(page->historyPage());
        QTRY_VERIFY(history->isVisible());
        QVERIFY(tapThread(history->cardList(), kAgentThread, HistoryCardList::resume));
        QCOMPARE(page->state().currentPage(), PageKey::chat);
        QCOMPARE(chat->inputs().activeThreadId, std::optional<QString>(kAgentThread));
        QTRY_COMPARE(chat->inputs().agentName, std::optional<QString>(kThreadAgent));
    }

    // What the chat names is what it asks with: on an agent thread shown again, the question goes
    // out with the thread's agent, which the header names. The thread's details and runs never
    // come, so a question asked before any look-up answers finds the agent already there.
    void questionGoesWithTheThreadsAgent_data() {
        QTest::addColumn<bool>("fromHistoryPage");
        QTest::newRow("智能体, narrow 我的, wide again") << false;
        QTest::newRow("narrow 继续对话") << true;
    }
    void questionGoesWithTheThreadsAgent() {
        QFETCH(bool, fromHistoryPage);
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        const QString thread = QStringLiteral("/api/deerflow/api/threads/") + kAgentThread;
        env.server().script("GET", thread, standin::Reply::hang());
        env.server().script("GET", thread + QStringLiteral("/runs"), standin::Reply::hang());
        Shown shown(fromHistoryPage ? 600 : 1280, fromHistoryPage ? 900 : 800, Chat::real);
        MainLayoutPage *page = shown.page;
        QTRY_VERIFY(shellSettled(page));
        auto *chat = qobject_cast<ChatPage *>(page->chatPage());
        QVERIFY(chat);
        // The agent list the chat names agents from, loaded at start for the 智能体 tab not yet built.
        const QString agents = ScenarioRules::cacheKey(standin::demoAccount().userId);
        QTRY_VERIFY(!LocalCache::loadList<Agent>(agents, &Agent::fromJson).isEmpty());
        QCOMPARE(page->pageStack()->widget(pageIndex(PageKey::scenario))->objectName(), QStringLiteral("UnbuiltPage"));
        if (fromHistoryPage) {
            QVERIFY(userinput::click(bottomNav(page, PageKey::history)));
            auto *history = qobject_cast<MobileHistoryPage *>(page->historyPage());
            QTRY_VERIFY(history->isVisible());
            QVERIFY(tapThread(history->cardList(), kAgentThread, HistoryCardList::resume));
        } else {
            auto *sidebar = qobject_cast<LeftSidebar *>(page->sidebar());
            QVERIFY(tapThread(sidebar->historyList(), kAgentThread, SidebarHistoryList::body));
            QVERIFY(userinput::click(sidebar->navEntry(PageKey::scenario)));
            shown.window.resize(600, 900);
            QTRY_VERIFY(page->scaffold()->mobile());
            QVERIFY(userinput::click(bottomNav(page, PageKey::account)));
            shown.window.resize(1280, 800);
            QTRY_VERIFY(page->scaffold()->desktop());
        }
        QCOMPARE(page->state().currentPage(), PageKey::chat);
        QTRY_VERIFY(chat->isVisible());
        QVERIFY(askInChat(env, chat, kAgentThread, QStringLiteral("再看看上游锂矿的议价能力")));
        const QJsonObject body = lastRunBody(env, kAgentThread);
        QCOMPARE(body.value(QStringLiteral("context")).toObject().value(QStringLiteral("agent_name")).toString(),
                 kThreadAgent);
        QCOMPARE(body.value(QStringLiteral("metadata")).toObject().value(QStringLiteral("agent_name")).toString(),
                 kThreadAgent);
        QCOMPARE(chat->header()->chip()->label(), kThreadAgentShownName);
        QCOMPARE(chat->input()->modeText(), kThreadAgentShownName);
    }

    // 我的 › 隐私政策 opens the privacy policy as a full page that its back action leaves.
    void accountPrivacyRowOpensPolicy() {
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        Shown shown(600, 900);
        MainLayoutPage *page = shown.page;
        shown.router.replaceAll(Route::loginWith(LoginType::withSwitch));  // a route to go back to
        const int depth = shown.router.depth();
        page->state().nav(PageKey::account);
        auto *tab = qobject_cast<AccountTabPage *>(page->pageStack()->widget(pageIndex(PageKey::account)));
        QVERIFY(tab);
        QVERIFY(userinput::click(tab->menuRows().at(1), [&] { return shown.router.depth() == depth + 1; }));
        auto *policy = qobject_cast<LegalPage *>(shown.router.currentPage());
        QVERIFY(policy);
        QStringList texts;
        for (StyledText *t : policy->findChildren<StyledText *>()) texts << t->text();
        QVERIFY2(texts.contains(QStringLiteral("隐私政策")), qPrintable(texts.mid(0, 4).join('|')));
        QVERIFY(!page->state().overlays()[Overlay::settings]);
        // The policy lies in the router's own host: shown, so its back button takes a real click.
        shown.host.resize(1280, 800);
        shown.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown.host));
        QVERIFY(userinput::click(policy->backButton(), [&] { return shown.router.depth() == depth; }));
    }

    void deleteAsksFirst() {
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        Shown shown(1280, 800);
        MainLayoutPage *page = shown.page;
        QTRY_VERIFY(shellSettled(page));
        const int rows = int(page->state().histories().size());
        const QString id = page->state().histories().first().threadId;

        // Dismissed by a tap outside: no.
        detach(page->state().deleteHistory(id));
        QTRY_COMPARE(ConfirmDialog::shownIn(&shown.window).size(), 1);
        ConfirmDialog *dialog = ConfirmDialog::shownIn(&shown.window).first();
        QCOMPARE(dialog->options().title, QStringLiteral("删除对话"));
        QCOMPARE(dialog->options().text, QStringLiteral("确定要删除这条对话吗？删除后无法恢复。"));
        QVERIFY(userinput::click(
            dialog, [&shown] { return ConfirmDialog::shownIn(&shown.window).isEmpty(); }, QPoint(5, 5)));
        QCOMPARE(page->state().histories().size(), rows);

        detach(page->state().deleteHistory(id));
        QTRY_COMPARE(ConfirmDialog::shownIn(&shown.window).size(), 1);
        QVERIFY(userinput::click(ConfirmDialog::shownIn(&shown.window).first()->confirmButton(),
                                 [&] { return int(page->state().histories().size()) == rows - 1; }));
        QTRY_COMPARE(env.server().requestsTo(QStringLiteral("/api/deerflow/api/threads/") + id).size(), 1);
    }

    // Scrolling the sidebar's list near its end loads the next page.
    void sidebarScrollPages() {
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        env.server().script("POST", QStringLiteral("/api/deerflow/api/threads/search"), [](const standin::Request &r) {
            const int offset = r.json().toObject().value(QStringLiteral("offset")).toInt();
            QJsonArray out;
            for (int i = offset; i < (offset == 0 ? 20 : offset + 3); ++i) {
                const QString at =
                    QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC).addSecs(-60 * i).toString(Qt::ISODate);
                out.append(QJsonObject{{QStringLiteral("thread_id"), QStringLiteral("p%1").arg(i)},
                                       {QStringLiteral("updated_at"), at},
                                       {QStringLiteral("metadata"),
                                        QJsonObject{{QStringLiteral("title"), QStringLiteral("对话 %1").arg(i)}}}});
            }
            return standin::Reply::json(out);
        });
        Shown shown(1280, 640);
        MainLayoutPage *page = shown.page;
        QTRY_COMPARE(page->state().histories().size(), 20);
        QTRY_VERIFY(!page->state().isLoadingHistories());
        SidebarHistoryList *list = static_cast<LeftSidebar *>(page->sidebar())->historyList();
        QScrollBar *bar = list->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 200);
        bar->setValue(50);
        QVERIFY(!page->state().isLoadingHistories());  // far from the end: no page asked for
        QCOMPARE(page->state().histories().size(), 20);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(page->state().histories().size(), 23);
        QVERIFY(!page->state().hasMoreHistories());
    }

    // In the narrow layout the history page's list pages the same way: the sidebar is not laid out.
    void historyPageScrollPages() {
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        env.server().script("POST", QStringLiteral("/api/deerflow/api/threads/search"), [](const standin::Request &r) {
            const int offset = r.json().toObject().value(QStringLiteral("offset")).toInt();
            QJsonArray out;
            for (int i = offset; i < (offset == 0 ? 20 : offset + 3); ++i) {
                const QString at =
                    QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC).addSecs(-60 * i).toString(Qt::ISODate);
                out.append(QJsonObject{{QStringLiteral("thread_id"), QStringLiteral("p%1").arg(i)},
                                       {QStringLiteral("updated_at"), at},
                                       {QStringLiteral("metadata"),
                                        QJsonObject{{QStringLiteral("title"), QStringLiteral("对话 %1").arg(i)}}}});
            }
            return standin::Reply::json(out);
        });
        Shown shown(720, 640);
        MainLayoutPage *page = shown.page;
        QVERIFY(!page->scaffold()->desktop());
        QTRY_COMPARE(page->state().histories().size(), 20);
        QTRY_VERIFY(!page->state().isLoadingHistories());
        page->state().nav(PageKey::history);
        auto *history = qobject_cast<MobileHistoryPage *>(page->historyPage());
        QVERIFY(history);
        QTRY_VERIFY(history->isVisible());
        QVERIFY(!page->sidebar()->isVisible());
        QCOMPARE(history->cardList()->rowCount(), 20);
        QScrollBar *bar = history->cardList()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 200);
        bar->setValue(50);
        QCOMPARE(page->state().histories().size(), 20);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(page->state().histories().size(), 23);
        QTRY_COMPARE(history->cardList()->rowCount(), 23);
        QVERIFY(!page->state().hasMoreHistories());
    }

    // A change repaints only what shows it: an unread count no history row, a rename its own row.
    void changesRepaintTheirRowsOnly() {
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        Shown shown(1280, 800);
        MainLayoutPage *page = shown.page;
        QTRY_VERIFY(shellSettled(page));
        QTRY_VERIFY(!ToastNotifier::instance().state().isEmpty());  // the coupon hint
        ToastNotifier::instance().resetForTests();
        SidebarHistoryList *list = static_cast<LeftSidebar *>(page->sidebar())->historyList();
        QTRY_VERIFY(list->paintedRows() >= list->rowCount());
        const auto rowsPainted = [&](const std::function<void()> &change) {
            if (!testenv::drainPosted()) return -1;
            const int before = list->paintedRows();
            change();
            if (!testenv::drainPosted()) return -1;
            return list->paintedRows() - before;
        };
        QCOMPARE(rowsPainted([&] { page->state().handleNotifUnreadChanged(page->state().unreadCount() + 5); }), 0);
        const QString id = page->state().histories().at(1).threadId;
        QCOMPARE(rowsPainted([&] { page->state().renameHistory(id, QStringLiteral("新的标题")); }), 1);
        QCOMPARE(list->model()->index(1, 0).data().toString(), QStringLiteral("新的标题"));
        QTRY_COMPARE(BackgroundAction::pending(), 0);
    }

    void logoutOpensLogin() {
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        fixture::HomeShell shell({1280, 800}, {.routed = true, .page = {}});
        QPointer<MainLayoutPage> page = shell.page;
        QVERIFY(page);
        page->state().handleLogout();
        QCOMPARE(shell.router.currentRoute().name, RouteName::login);
        QCOMPARE(shell.router.currentRoute().login.loginType, LoginType::withSwitch);
        QTRY_VERIFY(!page);  // the shell and its timers end with the route
    }

    // A 401 takes the shell away, and with it every dialog it opened: the delete confirmation
    // (which answers no), the consent dialog and the binding dialogs. None stays
    // over the login page.
    void dialogsGoWithTheShell() {
        testenv::TestEnv env;
        UserNotifier::instance().setUser(fixture::demoUser());
        fixture::HomeShell shell({1280, 800}, {.routed = true, .agreed = false, .page = {}});
        QVERIFY(QTest::qWaitForWindowExposed(&shell.host));
        MainLayoutPage *page = shell.page;
        QVERIFY(page);
        QTRY_VERIFY(shell.host.findChild<PrivacyConsentDialog *>());
        std::optional<bool> answer;
        auto ask = [&]() -> QCoro::Task<> { answer = co_await ConfirmDialog::ask(page, ConfirmDialog::Options{}); };
        auto asking = ask();
        auto *account = qobject_cast<AccountTabPage *>(page->accountPage());
        QVERIFY(account);
        QVERIFY(EmailBindDialog::openOver(account, {}, {}));
        QVERIFY(FeishuWebhookBindDialog::openOver(account, {}, {}));
        QCOMPARE(shell.host.findChildren<OverlayDialog *>(QString(), Qt::FindDirectChildrenOnly).size(), 4);

        DioClient &client = DioClient::instance();
        client.onUnauthorized = [&shell] { shell.router.replaceAll(Route::loginWith(LoginType::withSwitch)); };
        testenv::run(client.setToken(QStringLiteral("session-token")));
        try {
            testenv::run(client.get(QStringLiteral("/test/401")));
        } catch (const ApiError &) {
        }
        QCOMPARE(shell.router.currentRoute().name, RouteName::login);
        QTRY_VERIFY(shell.host.findChildren<OverlayDialog *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
        QTRY_COMPARE(answer, std::optional<bool>(false));
        QVERIFY(!UserNotifier::instance().state());
    }

    // A confirmation destroyed without an answer answers no.
    void confirmationDestroyedAnswersNo() {
        testenv::TestEnv env(false);
        QWidget window;
        window.resize(800, 600);
        std::optional<bool> answer;
        auto ask = [&]() -> QCoro::Task<> {
            answer = co_await ConfirmDialog::ask(QPointer<QWidget>(&window), ConfirmDialog::Options{});
        };
        auto asking = ask();
        QCOMPARE(ConfirmDialog::shownIn(&window).size(), 0);  // not shown: the window is hidden
        auto dialogs = window.findChildren<ConfirmDialog *>();
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(!answer);
        delete dialogs.first();
        QTRY_COMPARE(answer, std::optional<bool>(false));
    }

    // Pictures of the consent dialog a new user meets over the home layout, in both themes.
    void consentScreenshots() {
        MIREL_PICTURES_ONLY();
        for (Brightness b : {Brightness::light, Brightness::dark}) {
            testenv::TestEnv env;
            UserNotifier::instance().setUser(fixture::demoUser());
            screenshot::applyTheme(b);
            Shown shown(1280, 800);
            QTRY_VERIFY(shown.window.findChild<PrivacyConsentDialog *>());
            QVERIFY(testenv::drainPosted());
            screenshot::save(shown.window.grab().toImage(),
                             QStringLiteral("home_consent") +
                                 (b == Brightness::light ? QStringLiteral("_light") : QStringLiteral("_dark")));
        }
        screenshot::applyTheme(Brightness::light);
    }

    // Screenshots of both frames in both themes, with the history and balance loaded.
    void screenshots_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("name");
        QTest::newRow("desktop") << 1280 << 800 << pageIndex(PageKey::chat) << "home_desktop";
        QTest::newRow("narrow history") << 420 << 860 << pageIndex(PageKey::history) << "home_narrow";
        QTest::newRow("narrow account") << 420 << 900 << pageIndex(PageKey::account) << "home_narrow_account";
    }
    void screenshots() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, tab);
        QFETCH(QString, name);
        for (Brightness b : {Brightness::light, Brightness::dark}) {
            testenv::TestEnv env;
            SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
            UserNotifier::instance().setUser(fixture::demoUser());
            screenshot::applyTheme(b);
            Shown shown(width, height);
            MainLayoutPage *page = shown.page;
            QTRY_VERIFY(shellSettled(page));
            QTRY_VERIFY(CreditAccountNotifier::instance().state() && page->state().unreadCount() > 0);
            page->state().nav(PageKey(tab));
            // The coupon hint would cover the view: wait for it, then take it away.
            QTRY_VERIFY(!ToastNotifier::instance().state().isEmpty());
            ToastNotifier::instance().resetForTests();
            QVERIFY(testenv::drainPosted());
            const QImage image = shown.window.grab().toImage();
            screenshot::save(image,
                             name + (b == Brightness::light ? QStringLiteral("_light") : QStringLiteral("_dark")));
            // The frame's background: the top colour of the gradient under the page stack.
            const bool dark = b == Brightness::dark;
            const QColor expected =
                width >= 1000 ? ScaffoldFrame::backgroundTop(dark) : ScaffoldFrame::backgroundBottom(dark);
            const QPoint probe = width >= 1000 ? QPoint(width - 40, 70) : QPoint(4, height - 60 - 4);
            QVERIFY2(screenshot::near(image.pixelColor(probe), expected, 12),
                     qPrintable(image.pixelColor(probe).name()));
        }
    }
};

MIREL_TEST_MAIN(TestMainLayoutPage)
#include "tst_main_layout_page.moc"
