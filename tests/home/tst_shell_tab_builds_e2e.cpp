// The home shell builds its tab pages when the user first opens them and keeps them: across a
// second visit, the 1000 px layout crossing both ways, a re-tap and sign-out. What the unbuilt tabs
// loaded at start for other views still comes at start. Through the whole shell of the main-layout
// route in a shown window, against the stand-in, by the sidebar's entries and the bottom bar.

#include "data/local/local_cache.h"
#include "data/models/agent_models.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/confirm_dialog.h"
#include "features/credit/credit_providers.h"
#include "features/history/history_card_list.h"
#include "features/history/left_sidebar.h"
#include "features/history/mobile_history_page.h"
#include "features/home/account_tab_page.h"
#include "features/home/home_shell_state.h"
#include "features/scenario/scenario_rules.h"
#include "features/tasks/tasks_page_state.h"
#include "home_shell.h"
#include "layout/page_key.h"
#include "layout/scaffolds.h"
#include "standin/chat_state.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "user_input.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QPointer>
#include <QStackedWidget>
#include <QtTest>

Q_DECLARE_METATYPE(PageKey)

using namespace std::chrono_literals;

namespace {

const QString kUnbuilt = QStringLiteral("UnbuiltPage");
const QString kTasksList = QStringLiteral("/api/task-center/list");
const QString kStocksList = QStringLiteral("/api/user-stock/list");
const QString kAgentsList = QStringLiteral("/api/uc/agents");

constexpr PageKey kLazyTabs[] = {PageKey::scenario, PageKey::tasks, PageKey::watchlist, PageKey::account};

// The shell of the main-layout route in a window; the login route is a label.
struct Shell : fixture::HomeShell {
    Shell(int width, int height) : HomeShell({width, height}, {.routed = true}) {}
    QWidget *at(PageKey key) const { return page->pageStack()->widget(pageIndex(key)); }
    // The tabs still waiting for their first show.
    QStringList unbuilt() const {
        QStringList out;
        for (PageKey key : kLazyTabs)
            if (at(key)->objectName() == kUnbuilt) out << pageKeyText(key);
        return out;
    }
    // How many pages of the stack are `name`: one once built, however often shown.
    qsizetype pagesNamed(const QString &name) const {
        return page->pageStack()->findChildren<QWidget *>(name, Qt::FindDirectChildrenOnly).size();
    }
    bool cross(bool toWide) { return toWide ? resize(1280, 800) : resize(600, 900); }
    // 退出登录 from the sidebar's user menu, confirmed; true once the shell is gone.
    bool logOutFromUserMenu() {
        return openFromUserMenu(QStringLiteral("退出登录"),
                                [this] { return !ConfirmDialog::shownIn(&host).isEmpty(); }) &&
               userinput::click(ConfirmDialog::shownIn(&host).first()->confirmButton(), [this] { return !page; });
    }
};

QStringList tabNames(QList<PageKey> keys) {
    QStringList out;
    for (PageKey key : keys) out << pageKeyText(key);
    return out;
}

}  // namespace

class TestShellTabBuildsE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // No task poll: only the tab's own loads ask for the list.
        TasksPageState::pollInterval = 1h;
        fixture::startSignedIn();
    }
    void cleanup() {
        TasksPageState::pollInterval = 5s;
        UserNotifier::instance().clear();
    }

    // A tab is built by its first show, in the frame the user opens it in, and is the same page
    // after a second visit and after the layout crossing both ways; the others still wait.
    void tabBuiltOnFirstShow_data() {
        QTest::addColumn<PageKey>("tab");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("name");  // the built page's object name
        QTest::newRow("智能体, wide") << PageKey::scenario << true << "ScenarioPage";
        QTest::newRow("自动化, wide") << PageKey::tasks << true << "TasksPage";
        QTest::newRow("我的自选, wide") << PageKey::watchlist << true << "WatchlistPage";
        QTest::newRow("智能体, narrow") << PageKey::scenario << false << "ScenarioPage";
        QTest::newRow("自动化, narrow") << PageKey::tasks << false << "TasksPage";
        QTest::newRow("我的自选, narrow") << PageKey::watchlist << false << "WatchlistPage";
        QTest::newRow("我的, narrow") << PageKey::account << false << "AccountTabPage";
    }
    void tabBuiltOnFirstShow() {
        QFETCH(PageKey, tab);
        QFETCH(bool, wide);
        QFETCH(QString, name);
        testenv::TestEnv env;
        Shell shell(wide ? 1280 : 600, wide ? 800 : 900);
        QVERIFY(shell.page);
        const QStringList all = tabNames({std::begin(kLazyTabs), std::end(kLazyTabs)});
        QCOMPARE(shell.unbuilt(), all);
        QCOMPARE(shell.page->pageStack()->count(), kPageKeyCount);

        // Unbuilt, the tabs stay so across the crossing.
        QVERIFY(shell.cross(!wide));
        QVERIFY(shell.cross(wide));
        QCOMPARE(shell.unbuilt(), all);

        QVERIFY(shell.openTab(tab));
        const QPointer<QWidget> built = shell.at(tab);
        QCOMPARE(built->objectName(), name);
        QVERIFY(built->isVisible());
        QStringList others = all;
        others.removeOne(pageKeyText(tab));
        QCOMPARE(shell.unbuilt(), others);

        // Shown again: the same page.
        QVERIFY(shell.newChat());
        QVERIFY(shell.openTab(tab));
        QCOMPARE(shell.at(tab), built.data());
        QCOMPARE(shell.pagesNamed(name), 1);

        // Built, across the crossing both ways.
        QVERIFY(shell.cross(!wide));
        QVERIFY(shell.cross(wide));
        QVERIFY(built);
        QCOMPARE(shell.at(tab), built.data());
        QCOMPARE(shell.pagesNamed(name), 1);
        QVERIFY(shell.openTab(tab));
        QVERIFY(built->isVisible());
        QCOMPARE(shell.unbuilt(), others);
    }

    // The narrow 对话 tab builds what it shows when first opened: the list when there are rows, the
    // new chat when there are none; the desktop frame and the narrow chat build neither.
    void historySlotBuiltOnFirstNarrowShow_data() {
        QTest::addColumn<bool>("rows");
        QTest::newRow("with rows: the list") << true;
        QTest::newRow("no rows: a new chat") << false;
    }
    void historySlotBuiltOnFirstNarrowShow() {
        QFETCH(bool, rows);
        testenv::TestEnv env;
        if (!rows)
            env.server().script("POST", QStringLiteral("/api/deerflow/api/threads/search"),
                                standin::Reply::json(QJsonArray()));
        Shell shell(1280, 800);
        QVERIFY(shell.page);
        QStackedWidget *slot = shell.page->historySlot();
        QTRY_VERIFY(!shell.page->state().isLoadingHistories());
        QCOMPARE(shell.page->state().histories().isEmpty(), !rows);
        QCOMPARE(slot->count(), 0);
        QVERIFY(shell.cross(false));
        QVERIFY(shell.shows(PageKey::chat));
        QCOMPARE(slot->count(), 0);

        QVERIFY(shell.openTab(PageKey::history));
        QCOMPARE(slot->count(), 1);
        const QPointer<QWidget> shown = slot->currentWidget();
        QVERIFY(shown && shown->isVisible());
        auto *list = qobject_cast<MobileHistoryPage *>(shown.data());
        QCOMPARE(bool(list), rows);
        QCOMPARE(bool(qobject_cast<ChatPageView *>(shown.data())), !rows);
        if (list)
            QTRY_COMPARE(list->cardList()->rowCount(), int(env.server().state<standin::ChatState>().threads.size()));

        QVERIFY(shell.cross(true));
        QVERIFY(shell.cross(false));
        QVERIFY(shell.openTab(PageKey::history));
        QCOMPARE(slot->count(), 1);
        QCOMPARE(slot->currentWidget(), shown.data());
        QVERIFY(shown->isVisible());
    }

    // The stale refresh of a tab switch finds nothing in a tab not yet built, and the switch that
    // builds a tab leaves its loading to the tab: the list is asked for once. A re-tap on the
    // built tab keeps it.
    void refreshFindsNothingUnbuilt_data() {
        QTest::addColumn<PageKey>("tab");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("name");
        QTest::newRow("自动化") << PageKey::tasks << kTasksList << "TasksPage";
        QTest::newRow("我的自选") << PageKey::watchlist << kStocksList << "WatchlistPage";
    }
    void refreshFindsNothingUnbuilt() {
        QFETCH(PageKey, tab);
        QFETCH(QString, list);
        QFETCH(QString, name);
        testenv::TestEnv env;
        Shell shell(1280, 800);
        QVERIFY(shell.page);
        QTRY_VERIFY(!shell.page->state().isLoadingHistories());
        for (PageKey key : {PageKey::scenario, PageKey::tasks, PageKey::watchlist})
            testenv::run(shell.page->state().refreshTabIfStale(key));
        QVERIFY(testenv::drainPosted());
        QVERIFY(env.server().requestsTo(list).isEmpty());
        QCOMPARE(shell.unbuilt().size(), 4);

        QVERIFY(shell.openTab(tab));
        QTRY_COMPARE(env.server().requestsTo(list).size(), 1);
        fixture::waitQuiet(env, list);
        QCOMPARE(env.server().requestsTo(list).size(), 1);

        const QPointer<QWidget> built = shell.at(tab);
        QVERIFY(shell.openTab(tab));
        fixture::waitQuiet(env, list);
        QCOMPARE(shell.at(tab), built.data());
        QCOMPARE(shell.pagesNamed(name), 1);
        QCOMPARE(env.server().requestsTo(list).size(), 1);  // just loaded: not stale
    }

    // What the unbuilt tabs loaded at start for other views still comes at start: the agent list
    // the chat names agents from, and the credit account that 我的 shows at once when first opened.
    void startUpLoadsWithTabsUnbuilt() {
        testenv::TestEnv env;
        Shell shell(600, 900);
        QVERIFY(shell.page);
        const QString agents = ScenarioRules::cacheKey(fixture::demoUser().userId);
        QTRY_VERIFY(!LocalCache::loadList<Agent>(agents, &Agent::fromJson).isEmpty());
        QTRY_VERIFY(CreditAccountNotifier::instance().state());
        fixture::waitQuiet(env, kAgentsList);
        QCOMPARE(env.server().requestsTo(kAgentsList).size(), 1);
        QCOMPARE(shell.unbuilt().size(), 4);

        QVERIFY(shell.openTab(PageKey::account));
        auto *account = qobject_cast<AccountTabPage *>(shell.at(PageKey::account));
        QVERIFY(account);
        QVERIFY(!account->showsCardSpinner());
        QVERIFY(!account->availableText().isEmpty());

        // The 智能体 tab built later loads again, once, as a first switch to it did.
        QVERIFY(shell.openTab(PageKey::scenario));
        QTRY_COMPARE(env.server().requestsTo(kAgentsList).size(), 2);
        fixture::waitQuiet(env, kAgentsList);
        QCOMPARE(env.server().requestsTo(kAgentsList).size(), 2);
    }

    // Signing out ends the shell whether its tabs were built or not.
    void signOut_data() {
        QTest::addColumn<bool>("visitTabs");
        QTest::addColumn<bool>("fromAccountTab");
        QTest::newRow("no tab built, the user menu") << false << false;
        QTest::newRow("every tab built, the user menu") << true << false;
        QTest::newRow("every tab built, 我的") << true << true;
    }
    void signOut() {
        QFETCH(bool, visitTabs);
        QFETCH(bool, fromAccountTab);
        testenv::TestEnv env;
        Shell shell(visitTabs ? 600 : 1280, visitTabs ? 900 : 800);
        QVERIFY(shell.page);
        QTRY_VERIFY(!shell.page->state().isLoadingHistories());
        if (visitTabs) {
            for (PageKey key : kLazyTabs) QVERIFY(shell.openTab(key));
            QVERIFY(shell.unbuilt().isEmpty());
        }
        if (fromAccountTab) {
            auto *account = qobject_cast<AccountTabPage *>(shell.at(PageKey::account));
            QVERIFY(account);
            QVERIFY(userinput::click(account->logoutButton(), [&shell] { return !shell.page; }));
        } else {
            if (visitTabs) QVERIFY(shell.cross(true));
            QCOMPARE(shell.unbuilt().size(), visitTabs ? 0 : 4);
            QVERIFY(shell.logOutFromUserMenu());
        }
        QCOMPARE(shell.router.currentRoute().name, RouteName::login);
        QVERIFY(!UserNotifier::instance().state());
    }
};

MIREL_TEST_MAIN(TestShellTabBuildsE2e)
#include "tst_shell_tab_builds_e2e.moc"
