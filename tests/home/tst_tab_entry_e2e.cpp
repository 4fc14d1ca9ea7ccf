// A tab that reloads when the user comes to it does so however the user left it: by Ctrl+N, by a
// conversation picked in the sidebar, and back by its navigation entry or Ctrl+T. Through the whole
// home shell in a shown window, against the stand-in, which sees the reload's request.

#include "data/providers/user_notifier.h"
#include "features/credit/credit_providers.h"
#include "features/history/left_sidebar.h"
#include "features/history/sidebar_history_list.h"
#include "features/home/home_shell_state.h"
#include "features/tasks/task_tree_view.h"
#include "features/tasks/tasks_page.h"
#include "features/tasks/tasks_page_state.h"
#include "home_shell.h"
#include "layout/page_key.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "user_input.h"

#include <QAbstractButton>
#include <QStackedWidget>
#include <QtTest>

Q_DECLARE_METATYPE(PageKey)

using namespace std::chrono_literals;

namespace {

// Clicks a row's button of the task list, scrolled into view first.
bool clickRowButton(TaskTreeView *tree, int row, RowAction action) {
    tree->scrollTo(tree->treeModel()->index(row));
    QCoreApplication::processEvents();
    const std::optional<QRect> r = tree->buttonRect(row, action);
    return r && userinput::click(tree->viewport(), {}, r->center());
}

}  // namespace

class TestTabEntryE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // No task poll: only the way in may ask for the list.
        TasksPageState::pollInterval = 1h;
        fixture::startSignedIn();
    }
    void cleanup() {
        TasksPageState::pollInterval = 5s;
        UserNotifier::instance().clear();
    }

    void comingBackReloads_data() {
        QTest::addColumn<PageKey>("tab");
        QTest::addColumn<QString>("list");   // the request of the tab's reload
        QTest::addColumn<QString>("leave");  // "ctrlN", "history"
        QTest::addColumn<QString>("back");   // "nav", "ctrlT"
        const QString tasks = QStringLiteral("/api/task-center/list"), stocks = QStringLiteral("/api/user-stock/list");
        QTest::newRow("自动化, Ctrl+N, 自动化") << PageKey::tasks << tasks << "ctrlN"
                                                << "nav";
        QTest::newRow("自动化, a conversation, 自动化") << PageKey::tasks << tasks << "history"
                                                        << "nav";
        QTest::newRow("自动化, Ctrl+N, Ctrl+T") << PageKey::tasks << tasks << "ctrlN"
                                                << "ctrlT";
        QTest::newRow("我的自选, Ctrl+N, 我的自选") << PageKey::watchlist << stocks << "ctrlN"
                                                    << "nav";
        QTest::newRow("我的自选, a conversation, 我的自选") << PageKey::watchlist << stocks << "history"
                                                            << "nav";
    }
    void comingBackReloads() {
        QFETCH(PageKey, tab);
        QFETCH(QString, list);
        QFETCH(QString, leave);
        QFETCH(QString, back);
        testenv::TestEnv env;
        fixture::HomeShell shell;
        QVERIFY(shell.openTab(tab));
        QTRY_VERIFY(!env.server().requestsTo(list).isEmpty());
        fixture::waitQuiet(env, list);

        if (leave == QLatin1String("ctrlN")) {
            QVERIFY(shell.newChat());
        } else {
            SidebarHistoryList *history = shell.sidebar()->historyList();
            QTRY_VERIFY(history->rowCount() > 0);
            const QModelIndex first = history->rowIndex(0);
            QVERIFY(userinput::click(
                history->viewport(), [&shell] { return shell.shows(PageKey::chat); },
                history->partRect(first, SidebarHistoryList::body).center()));
        }
        const qsizetype before = env.server().requestsTo(list).size();

        if (back == QLatin1String("nav")) {
            QVERIFY(shell.openTab(tab));
        } else {
            QVERIFY(userinput::pressKey(&shell.window, Qt::Key_T, Qt::ControlModifier,
                                        [&shell] { return shell.shows(PageKey::tasks); }));
        }
        QTRY_VERIFY2(env.server().requestsTo(list).size() > before, "the tab shown again did not reload");
    }

    // The task pages that "加载更多" added stay loaded however the user comes back to 自动化: each
    // of them is asked again and the place in the list is kept.
    void comingBackKeepsLoadedTaskPages_data() {
        QTest::addColumn<QString>("back");  // "nav", "ctrlT"
        QTest::newRow("Ctrl+N, 自动化") << "nav";
        QTest::newRow("Ctrl+N, Ctrl+T") << "ctrlT";
    }
    void comingBackKeepsLoadedTaskPages() {
        QFETCH(QString, back);
        testenv::TestEnv env;
        fixture::HomeShell shell;
        QVERIFY(shell.openTab(PageKey::tasks));
        auto *tasks = qobject_cast<TasksPage *>(shell.page->tasksPage());
        QVERIFY(tasks);
        TasksPageState *state = tasks->state();
        QTRY_COMPARE(state->tasks().size(), 10);
        fixture::waitQuiet(env, QStringLiteral("/api/task-center/list"));
        for (const int loaded : {20, 25}) {
            QVERIFY(clickRowButton(tasks->tree(), tasks->treeModel()->rowCount() - 1, RowAction::loadMore));
            QTRY_COMPARE(state->tasks().size(), loaded);
        }
        const QList<TaskItem> loaded = state->tasks();
        QVERIFY(shell.newChat());
        env.server().clearRequests();
        if (back == QLatin1String("nav")) {
            QVERIFY(shell.openTab(PageKey::tasks));
        } else {
            QVERIFY(userinput::pressKey(&shell.window, Qt::Key_T, Qt::ControlModifier,
                                        [&shell] { return shell.shows(PageKey::tasks); }));
        }
        QTRY_VERIFY(!env.server().requestsTo(QStringLiteral("/api/task-center/list")).isEmpty());
        fixture::waitQuiet(env, QStringLiteral("/api/task-center/list"));
        QSet<QString> pages;
        for (const standin::Request &r : env.server().requestsTo(QStringLiteral("/api/task-center/list")))
            pages << r.queryValue(QStringLiteral("page"));
        QCOMPARE(pages, (QSet<QString>{"1", "2", "3"}));
        QCOMPARE(state->tasks().size(), loaded.size());
        QVERIFY(!state->hasMore());
        QCOMPARE(tasks->treeModel()
                     ->entry(tasks->treeModel()->rowCount() - 1)
                     .footer.text.startsWith(QStringLiteral("已加载全部")),
                 true);
    }
};

MIREL_TEST_MAIN(TestTabEntryE2e)
#include "tst_tab_entry_e2e.moc"
