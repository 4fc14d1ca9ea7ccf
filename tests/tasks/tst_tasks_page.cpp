// The task page on screen: against the stand-in (paging, the tree's rows and buttons, expansion,
// search, rerun and delete through their confirmations, the hosted overlays), the header at both
// widths, and screenshots of its states in both themes.
#include "data/providers/user_notifier.h"
#include "design/widgets/app_button.h"
#include "design/widgets/toast.h"
#include "features/home/home_shell_state.h"
#include "features/tasks/task_detail_drawer.h"
#include "features/tasks/task_list_states.h"
#include "features/tasks/task_notice_strip.h"
#include "features/tasks/task_overlay_scroll.h"
#include "features/tasks/task_page_layers.h"
#include "features/tasks/task_rules.h"
#include "features/tasks/task_search_field.h"
#include "features/tasks/task_tree_view.h"
#include "features/tasks/tasks_page.h"
#include "painted_text.h"
#include "screenshot.h"
#include "standin/task_state.h"
#include "task_fakes.h"
#include "tasks_page_host.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

Q_DECLARE_METATYPE(Brightness)

using namespace std::chrono_literals;

namespace {

// The list endpoint: tests count its recorded requests and read their page and keyword parameters.
const QString kList = QStringLiteral("/api/task-center/list");

// The window owns the page through Qt parenting, so page stays valid only as long as window lives.
struct Shown {
    std::unique_ptr<QWidget> window;
    TasksPage *page = nullptr;
};

// The page in a window of `width`, on the stand-in (or `backend`), its poll left to the test.
Shown showPage(int width, std::shared_ptr<TaskPageBackend> backend = nullptr, TaskOverlayViews overlays = {},
               std::shared_ptr<ManualTaskTimers> timers = std::make_shared<ManualTaskTimers>()) {
    Shown s;
    s.window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(s.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    TasksPageOptions options;
    options.deps.backend = std::move(backend);
    options.deps.timers = std::move(timers);
    options.deps.followTabs = false;
    options.overlays = std::move(overlays);
    s.page = new TasksPage(std::move(options), s.window.get());
    layout->addWidget(s.page);
    s.window->resize(width, 820);
    s.window->show();
    return s;
}

// Types `text` one character at a time, as a person would (keyClicks takes only ASCII).
void typeText(QWidget *field, const QString &text) {
    for (const QChar c : text) {
        // Key_unknown with text attached makes the line edit insert each character by itself, and
        // each insertion is one edit. That is why two characters lead to two searches in
        // searchOpensRoots.
        QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

QStringList toasts() {
    QStringList out;
    // The messages of the toasts currently held by the notifier, in its order. init resets the
    // notifier so that only this test's toasts appear.
    for (const ToastMessage &t : ToastNotifier::instance().state()) out << t.message;
    return out;
}

QList<TaskItem> demoRows() {
    QList<TaskItem> out;
    for (const QJsonValue &v : standin::demoTaskRows()) out << TaskItem::fromJson(v.toObject());
    return out;
}

QStringList keywordsSent(testenv::TestEnv &env) {
    QStringList out;
    // The keyword of each list request, in the order the server received them.
    for (const standin::Request &r : env.server().requestsTo(kList)) out << r.queryValue(QStringLiteral("keyword"));
    return out;
}

// A tree that shows every look: a main task with running, finished and failed links, manual tasks.
QList<TaskItem> galleryRows() {
    // cron-301 is a main task whose links have chain indexes 1 to 3, and cron-310 is a second main
    // task. The three manual rows cover failed, completed and canceled, and 7102 has a long name.
    // That makes 8 rows, the total the fake backends report in hostedOverlays.
    return {
        Row("cron-301")
            .cron(301)
            .chain(0)
            .code("TK-CRON-301")
            .name("贵州茅台（600519）个股深度分析")
            .status(TaskStatus::running)
            .start("2025-03-06 09:30:00"),
        Row("cron-next-302")
            .cron(302)
            .parent(301)
            .chain(1)
            .code("TK-CRON-NEXT-302")
            .name("贵州茅台（600519）技术面周度复盘")
            .start("2025-03-06 09:37:00")
            .end("2025-03-06 09:41:15"),
        Row("cron-next-303")
            .cron(303)
            .parent(301)
            .chain(2)
            .code("TK-CRON-NEXT-303")
            .name("贵州茅台（600519）产业链景气跟踪")
            .status(TaskStatus::failed)
            .start("2025-03-06 09:42:00")
            .end("2025-03-06 09:43:05"),
        Row("cron-next-304")
            .cron(304)
            .parent(301)
            .chain(3)
            .code("TK-CRON-NEXT-304")
            .name("贵州茅台（600519）月度组合风险归因")
            .status(TaskStatus::running)
            .start("2025-03-06 09:44:00"),
        Row("cron-310").cron(310).chain(0).code("TK-CRON-310").name("每日盘前市场情绪速览").status(TaskStatus::pending),
        Row("7101")
            .code("TK-7101")
            .name("比亚迪（002594）产业链景气跟踪")
            .source(TaskSource::manual)
            .status(TaskStatus::failed)
            .start("2025-03-04 15:00:00")
            .end("2025-03-04 15:02:40"),
        Row("7102")
            .code("TK-7102")
            .name("中国平安（601318）估值修复逻辑：寿险新业务价值连续两个季度转正，当前 PEV 处于历史低位区间")
            .source(TaskSource::manual)
            .status(TaskStatus::completed)
            .start("2025-03-03 14:20:00")
            .end("2025-03-03 14:27:05"),
        Row("7103")
            .code("TK-7103")
            .name("A 股市场风格切换观察")
            .source(TaskSource::manual)
            .status(TaskStatus::canceled)
            .start("2025-03-01 09:40:00")
            .end("2025-03-01 09:40:18")};
}

}  // namespace

class TestTasksPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // Each test starts signed in as the same user, and the toasts are cleared so toasts() sees
        // only this test's messages.
        UserNotifier::instance().setUser(UserInfo{QStringLiteral("10001")});
        ToastNotifier::instance().resetForTests();
    }
    void cleanup() { UserNotifier::instance().clear(); }

    // Pages of 10, 10 and 5 against a total of 25, through the list's "加载更多".
    void pagingAgainstStandIn() {
        testenv::TestEnv env;
        const QList<TaskItem> all = demoRows();
        QCOMPARE(all.size(), 25);
        Shown s = showPage(1200);
        TasksPage *page = s.page;
        QTRY_COMPARE(page->state()->tasks().size(), 10);
        QCOMPARE(page->bodyMode(), QStringLiteral("list"));
        TaskTreeModel *model = page->treeModel();
        // The tree's last model row is the footer, not a task.
        const TaskTreeEntry footer = model->entry(model->rowCount() - 1);
        QVERIFY(footer.isFooter);
        QCOMPARE(footer.footer.text,
                 QStringLiteral("加载更多（已显示 %1 个主任务）").arg(mainTaskCount(all.mid(0, 10))));

        QVERIFY(clickButton(page->tree(), model->rowCount() - 1, RowAction::loadMore));
        QTRY_COMPARE(page->state()->tasks().size(), 20);
        QVERIFY(page->state()->hasMore());
        QVERIFY(clickButton(page->tree(), model->rowCount() - 1, RowAction::loadMore));
        QTRY_COMPARE(page->state()->tasks().size(), 25);
        QVERIFY(!page->state()->hasMore());
        QCOMPARE(idsOf(page->state()->tasks()), idsOf(all));
        QCOMPARE(model->entry(model->rowCount() - 1).footer.text,
                 QStringLiteral("已加载全部 %1 个主任务").arg(mainTaskCount(all)));
        // Once everything is loaded, the footer no longer has a load-more button.
        QVERIFY(!page->tree()->buttonRect(model->rowCount() - 1, RowAction::loadMore));
        QStringList pages;
        for (const standin::Request &r : env.server().requestsTo(kList)) pages << r.queryValue(QStringLiteral("page"));
        QCOMPARE(pages, (QStringList{"1", "2", "3"}));
    }

    // With a task running, the 5 s poll keeps the pages "加载更多" added: it asks for each of them
    // again, and the list on screen still ends with "已加载全部".
    void pollKeepsLoadedPages_data() {
        // Run once per theme, so the screenshot at the end exists in light and in dark.
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::light;
        QTest::newRow("dark") << Brightness::dark;
    }
    void pollKeepsLoadedPages() {
        QFETCH(Brightness, brightness);
        testenv::TestEnv env;
        screenshot::applyTheme(brightness);
        const QList<TaskItem> all = demoRows();
        auto timers = std::make_shared<ManualTaskTimers>();
        Shown s = showPage(1200, nullptr, {}, timers);
        TasksPage *page = s.page;
        TaskTreeModel *model = page->treeModel();
        QTRY_COMPARE(page->state()->tasks().size(), 10);
        QVERIFY(clickButton(page->tree(), model->rowCount() - 1, RowAction::loadMore));
        QTRY_COMPARE(page->state()->tasks().size(), 20);
        QVERIFY(clickButton(page->tree(), model->rowCount() - 1, RowAction::loadMore));
        QTRY_COMPARE(page->state()->tasks().size(), 25);
        const int rows = model->rowCount();
        const QString allLoaded = QStringLiteral("已加载全部 %1 个主任务").arg(mainTaskCount(all));
        QCOMPARE(model->entry(rows - 1).footer.text, allLoaded);

        // Firing the poll interval by hand makes the page reload every page loaded so far.
        QVERIFY(timers->fire(TasksPageState::pollInterval));
        // The count is 6: three requests from the initial load and the two load-mores, then three
        // from the poll.
        QTRY_COMPARE(env.server().requestsTo(kList).size(), 6);
        QTRY_VERIFY(!page->state()->isPollLoadRunning());
        QStringList pages;
        for (const standin::Request &r : env.server().requestsTo(kList)) pages << r.queryValue(QStringLiteral("page"));
        QCOMPARE(pages, (QStringList{"1", "2", "3", "1", "2", "3"}));
        QCOMPARE(idsOf(page->state()->tasks()), idsOf(all));
        // The row count is unchanged, so the poll neither dropped nor doubled any row.
        QCOMPARE(model->rowCount(), rows);
        QCOMPARE(model->entry(model->rowCount() - 1).footer.text, allLoaded);
        page->tree()->scrollToBottom();
        QCoreApplication::processEvents();
        screenshot::save(s.window->grab().toImage(),
                         QStringLiteral("tasks_all_pages_after_poll_%1")
                             .arg(brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light")));
        // Set the theme back to light so that later tests do not inherit dark.
        screenshot::applyTheme(Brightness::light);
    }

    // A main task with three chain links: the caret and a tap on the row open and close it; the
    // children come latest start first with the buttons their status allows.
    void treeRowsAndButtons() {
        testenv::TestEnv env;
        Shown s = showPage(1200);
        TasksPage *page = s.page;
        QTRY_COMPARE(page->state()->tasks().size(), 10);
        TaskTreeModel *model = page->treeModel();
        TaskTreeView *tree = page->tree();
        const int row = rowOfTask(model, QStringLiteral("cron-107"));
        QVERIFY(row >= 0);
        QVERIFY(!model->entry(row).expanded);
        QCOMPARE(idsOf(model->entry(row).group.children),
                 (QStringList{"cron-next-111", "cron-next-109", "cron-next-108"}));
        QVERIFY(tree->buttonRect(row, RowAction::detail));
        QVERIFY(tree->buttonRect(row, RowAction::remove));
        QVERIFY(!tree->buttonRect(row, RowAction::rerun));
        // While the root is collapsed, not even child 0 has a button.
        QVERIFY(!tree->buttonRect(row, RowAction::rerun, 0));  // collapsed: no child rows

        QVERIFY(clickButton(tree, row, RowAction::toggle));
        QVERIFY(model->entry(row).expanded);
        const TaskTreeEntry e = model->entry(row);
        const int cancelled = childIndex(e, QStringLiteral("cron-next-111")),
                  second = childIndex(e, QStringLiteral("cron-next-109")),
                  first = childIndex(e, QStringLiteral("cron-next-108"));
        // The cancelled link offers only rerun. The finished one offers report and export but no
        // delete. Only the earliest link offers delete, which is childMayDelete's rule.
        QVERIFY(tree->buttonRect(row, RowAction::rerun, cancelled));
        QVERIFY(!tree->buttonRect(row, RowAction::report, cancelled));
        QVERIFY(!tree->buttonRect(row, RowAction::remove, cancelled));
        QVERIFY(tree->buttonRect(row, RowAction::report, second));
        QVERIFY(tree->buttonRect(row, RowAction::exportReport, second));
        QVERIFY(!tree->buttonRect(row, RowAction::remove, second));
        QVERIFY(tree->buttonRect(row, RowAction::remove, first));  // the earliest link
        // When expanded, the root's single row grows to hold its three children.
        QVERIFY(tree->rowRect(row).height() > 300);

        // A tap on the root row away from its buttons closes it again; a tap on a child does nothing.
        const QRect r = tree->rowRect(row);
        // A point 60 px below the top of the row lies in the root's area, away from its buttons,
        // so the click collapses the row.
        QVERIFY(userinput::click(tree->viewport(), {}, QPoint(r.center().x(), r.top() + 60)));
        QVERIFY(!model->entry(row).expanded);
        const int plain = rowOfTask(model, QStringLiteral("7011"));
        // 7011 is a plain row with no children, so it has no toggle.
        QVERIFY(!tree->buttonRect(plain, RowAction::toggle));
    }

    // Typing two letters sends two searches; a keyword opens the roots, clearing it closes them.
    void searchOpensRoots() {
        testenv::TestEnv env;
        Shown s = showPage(1200);
        TasksPage *page = s.page;
        QTRY_COMPARE(page->state()->tasks().size(), 10);
        // Drop the requests of the initial load, so keywordsSent lists only the typed searches.
        env.server().clearRequests();
        QLineEdit *field = page->searchField()->field();
        field->setFocus();
        typeText(field, QStringLiteral("五粮"));
        QTRY_COMPARE(keywordsSent(env), (QStringList{QStringLiteral("五"), QStringLiteral("五粮")}));
        QTRY_VERIFY(page->state()->tasks().size() < 10);
        TaskTreeModel *model = page->treeModel();
        const int row = rowOfTask(model, QStringLiteral("cron-107"));
        QVERIFY(row >= 0);
        // A non-empty keyword opens every root shown.
        QVERIFY(model->entry(row).expanded);
        QVERIFY(page->searchField()->clearButton()->isVisible());

        QVERIFY(userinput::click(page->searchField()->clearButton()));
        QCOMPARE(field->text(), QString());
        QVERIFY(!page->searchField()->clearButton()->isVisible());
        QTRY_COMPARE(page->state()->tasks().size(), 10);
        // Clearing the field sends one more list request with an empty keyword, and the roots
        // close again.
        QCOMPARE(keywordsSent(env).last(), QString());
        QVERIFY(!model->entry(rowOfTask(model, QStringLiteral("cron-107"))).expanded);
    }

    void noMatch() {
        testenv::TestEnv env;
        // At 800 px the page uses the narrow header, and the search still reaches the empty view.
        Shown s = showPage(800);
        TasksPage *page = s.page;
        QTRY_COMPARE(page->state()->tasks().size(), 10);
        QVERIFY(!page->isWide());
        QTest::keyClicks(page->searchField()->field(), QStringLiteral("zz"));
        QTRY_COMPARE(page->bodyMode(), QStringLiteral("empty"));
        QCOMPARE(page->emptyView()->title(), QStringLiteral("没有找到匹配的任务"));
        QVERIFY(page->emptyView()->clearButton()->isVisible());
        // The empty view's clear button empties both the keyword and the search field, so the list
        // comes back.
        QVERIFY(userinput::click(page->emptyView()->clearButton()));
        QCOMPARE(page->state()->keyword(), QString());
        QCOMPARE(page->searchField()->field()->text(), QString());
        QTRY_COMPARE(page->bodyMode(), QStringLiteral("list"));
    }

    void emptyAndLoading() {
        // FakeTaskBackend has no autoList here, so the list it returns is empty.
        testenv::TestEnv env(false);
        auto backend = std::make_shared<FakeTaskBackend>();
        Shown s = showPage(1200, backend);
        TasksPage *page = s.page;
        QCOMPARE(page->bodyMode(), QStringLiteral("loading"));  // until the cache is read
        // Wait until exactly one list call has been made; after that the page shows the empty view
        // without a clear button, since there is no keyword.
        QTRY_VERIFY(backend->count(QStringLiteral("list")) == 1);
        QCOMPARE(page->bodyMode(), QStringLiteral("empty"));
        QCOMPARE(page->emptyView()->title(), QStringLiteral("暂无任务记录"));
        QVERIFY(!page->emptyView()->clearButton()->isVisible());
    }

    void headerFollowsWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        // 1000 is the first wide width and 999 the last narrow one.
        QTest::newRow("1000 wide") << 1000 << true;
        QTest::newRow("999 wide") << 999 << false;
    }
    void headerFollowsWidth() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        testenv::TestEnv env(false);
        Shown s = showPage(width, std::make_shared<FakeTaskBackend>());
        QCOMPARE(s.page->isWide(), wide);
        QVERIFY(s.page->searchField()->isVisible());
        QVERIFY(s.page->createButton()->isVisible());
        QCOMPARE(s.page->createButton()->label(), QStringLiteral("模版创建任务"));
        // Both fields drive one keyword.
        s.window->resize(wide ? 900 : 1200, 820);
        QTRY_COMPARE(s.page->isWide(), !wide);
        QTest::keyClicks(s.page->searchField()->field(), QStringLiteral("x"));
        s.window->resize(width, 820);
        QTRY_COMPARE(s.page->isWide(), wide);
        QCOMPARE(s.page->searchField()->field()->text(), QStringLiteral("x"));
    }

    // "删除" on a main task asks first; the confirmation sends "cron-<id>" and the rows go.
    void deleteThroughConfirmation() {
        testenv::TestEnv env;
        Shown s = showPage(1200);
        TasksPage *page = s.page;
        QTRY_COMPARE(page->state()->tasks().size(), 10);
        TaskTreeModel *model = page->treeModel();
        // cron-113 is a main task with one link, so a delete takes two rows.
        const int row = rowOfTask(model, QStringLiteral("cron-113"));
        QVERIFY(clickButton(page->tree(), row, RowAction::remove));
        auto *confirm = qobject_cast<TaskConfirmLayer *>(page->overlay(QStringLiteral("delete")));
        QVERIFY(confirm);
        QCOMPARE(confirm->options().title, QStringLiteral("确认删除"));
        QCOMPARE(confirm->options().text, QStringLiteral("确定要删除任务「招商银行（600036）月度组合风险归因」吗？该操"
                                                         "作将连同其下全部子任务一起删除，且不可撤销。"));
        QVERIFY(confirm->options().note.isEmpty());
        // The card keeps TaskConfirmLayer's fixed width at 1200 px.
        QCOMPARE(confirm->cardGeometry().width(), TaskConfirmLayer::kWidth);

        // A tap on the card itself does nothing; "确认删除" closes before the request goes.
        QVERIFY(userinput::click(confirm, {}, confirm->cardGeometry().topLeft() + QPoint(10, 10)));
        QVERIFY(page->overlay(QStringLiteral("delete")));
        QVERIFY(userinput::click(confirm->confirmButton()));
        QVERIFY(!page->overlay(QStringLiteral("delete")));
        // The two rows leave the list before the delete request has been answered.
        QVERIFY(page->state()->tasks().size() == 8);  // the main task and its link, at once
        QTRY_VERIFY(!env.server().requestsTo(QStringLiteral("/api/task-center/delete")).isEmpty());
        // The request names the main task by its row id, cron-113.
        QCOMPARE(env.server()
                     .requestsTo(QStringLiteral("/api/task-center/delete"))
                     .last()
                     .queryValue(QStringLiteral("taskId")),
                 QStringLiteral("cron-113"));
        QTRY_COMPARE(toasts(), QStringList{"任务已删除"});
        QTRY_COMPARE(page->state()->tasks().size(), 10);  // the reload moves page 2's first rows up
        QVERIFY(rowOfTask(model, QStringLiteral("cron-113")) < 0);

        // A running task's confirmation carries the amber note; "取消" keeps everything.
        QVERIFY(clickButton(page->tree(), rowOfTask(model, QStringLiteral("7012")), RowAction::remove));
        confirm = qobject_cast<TaskConfirmLayer *>(page->overlay(QStringLiteral("delete")));
        QVERIFY(confirm);
        QCOMPARE(confirm->options().note,
                 QStringLiteral("该任务正在运行中，删除后后台执行可能仍会继续，但记录将被移除。"));
        QVERIFY(userinput::click(confirm->cancelButton()));
        QVERIFY(!page->overlay(QStringLiteral("delete")));
        // The count is still 1, from the first delete, so cancelling sent nothing.
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/task-center/delete")).size(), 1);
    }

    void escapeClosesTheLayerOnTop_data() {
        QTest::addColumn<QString>("layer");
        // Each case names the overlay that must be on top when Escape is pressed.
        QTest::newRow("delete confirmation") << QStringLiteral("delete");
        QTest::newRow("detail drawer") << QStringLiteral("detail");
        QTest::newRow("report viewer over the detail drawer") << QStringLiteral("report");
    }
    // Escape, sent to the window, is the close of the layer on top of the page: the confirmation
    // cancels (nothing is deleted), the drawer and the report viewer close; the one beneath stays
    // and closes at the next Escape, and the keys are back where they were.
    void escapeClosesTheLayerOnTop() {
        QFETCH(QString, layer);
        testenv::TestEnv env;
        Shown s = showPage(1200);
        TasksPage *page = s.page;
        QTRY_COMPARE(page->state()->tasks().size(), 10);
        TaskTreeModel *model = page->treeModel();
        const int row = rowOfTask(model, QStringLiteral("cron-113"));
        // Focus starts on the tree, so the test can check that focus goes back there.
        page->tree()->setFocus();
        QVERIFY(clickButton(page->tree(), row, layer == u"delete" ? RowAction::remove : RowAction::detail));
        // The report viewer is opened through the state, on top of the detail drawer that the
        // detail button has just opened.
        if (layer == u"report") page->state()->openReport(model->entry(row).group.root);
        const QString top = layer;
        QVERIFY(page->overlay(top));
        // pressKey sends Escape to the window and waits until the top overlay is gone.
        QVERIFY(userinput::pressKey(s.window.get(), Qt::Key_Escape, [&] { return !page->overlay(top); }));
        if (layer == u"report") {
            QVERIFY(page->overlay(QStringLiteral("detail")));
            QVERIFY(userinput::pressKey(s.window.get(), Qt::Key_Escape,
                                        [&] { return !page->overlay(QStringLiteral("detail")); }));
        }
        // Closing a layer also clears the task the state held for it.
        QVERIFY(!page->state()->deleteCandidate() && !page->state()->detailTask() && !page->state()->reportTask());
        QTRY_COMPARE(s.window->focusWidget(), static_cast<QWidget *>(page->tree()));
        // Processing the remaining posted events must not bring any layer back or send a delete.
        QVERIFY(testenv::drainPosted());
        QVERIFY(env.server().requestsTo(QStringLiteral("/api/task-center/delete")).isEmpty());
    }

    // Two pages loaded, then "删除" on a row of the first through its confirmation: the reload asks
    // for both pages again, so the rows of the second stay and the list moves up by the two it lost.
    void deleteKeepsLoadedPages() {
        testenv::TestEnv env;
        const QList<TaskItem> all = demoRows();
        Shown s = showPage(1200);
        TasksPage *page = s.page;
        TaskTreeModel *model = page->treeModel();
        QTRY_COMPARE(page->state()->tasks().size(), 10);
        QVERIFY(clickButton(page->tree(), model->rowCount() - 1, RowAction::loadMore));
        QTRY_COMPARE(page->state()->tasks().size(), 20);
        // Only the requests made by the delete's reload are counted below.
        env.server().clearRequests();

        QVERIFY(clickButton(page->tree(), rowOfTask(model, QStringLiteral("cron-113")), RowAction::remove));
        auto *confirm = qobject_cast<TaskConfirmLayer *>(page->overlay(QStringLiteral("delete")));
        QVERIFY(confirm);
        QVERIFY(userinput::click(confirm->confirmButton(), [] { return toasts() == QStringList{"任务已删除"}; }));
        // The reload asks for both loaded pages, not just the first.
        QTRY_COMPARE(env.server().requestsTo(kList).size(), 2);
        QStringList pages;
        for (const standin::Request &r : env.server().requestsTo(kList)) pages << r.queryValue(QStringLiteral("page"));
        QCOMPARE(pages, (QStringList{"1", "2"}));
        // cron-113 and its link were the first two rows.
        QTRY_COMPARE(idsOf(page->state()->tasks()), idsOf(all.mid(2, 20)));
        for (const TaskItem &t : all.mid(10, 10)) {
            // Only root rows are looked up, since child rows appear inside their root's row.
            if (!t.parentTaskId) QVERIFY2(rowOfTask(model, t.taskId) >= 0, qPrintable(t.taskId));
        }
        // The footer now counts the main tasks of rows 2 to 21 of the demo list.
        QCOMPARE(model->entry(model->rowCount() - 1).footer.text,
                 QStringLiteral("加载更多（已显示 %1 个主任务）").arg(mainTaskCount(all.mid(2, 20))));
    }

    // The detail drawer stays open over a task that finishes: the poll's answer shows in it.
    void detailDrawerFollowsThePoll() {
        testenv::TestEnv env;
        auto timers = std::make_shared<ManualTaskTimers>();
        Shown s = showPage(1200, nullptr, {}, timers);
        TasksPage *page = s.page;
        TaskTreeModel *model = page->treeModel();
        QTRY_COMPARE(page->state()->tasks().size(), 10);
        QVERIFY(clickButton(page->tree(), rowOfTask(model, QStringLiteral("7012")), RowAction::detail));
        auto *drawer = qobject_cast<TaskDetailDrawer *>(page->overlay(QStringLiteral("detail")));
        QVERIFY(drawer);
        // Wait for the drawer to finish opening before reading the text it has painted.
        QTRY_COMPARE(drawer->phase(), TaskDetailDrawer::Phase::shown);
        QVERIFY(painted::texts(drawer).contains(QStringLiteral("运行中")));

        auto &tasks = env.server().state<standin::TaskState>();
        const int i = tasks.indexOfTask(QStringLiteral("7012"));
        QJsonObject row = tasks.rows.at(i).toObject();
        row.insert(QStringLiteral("status"), QStringLiteral("SUCCESS"));
        row.insert(QStringLiteral("endTime"), QStringLiteral("2025-03-06 10:04:05"));
        tasks.rows.replace(i, row);
        QVERIFY(timers->fire(TasksPageState::pollInterval));
        // 7012 is the third task in the list, and the poll must be over before its row is checked.
        QTRY_VERIFY(!page->state()->isPollLoadRunning() && page->state()->tasks().at(2).status == TaskStatus::success);
        QCOMPARE(page->overlay(QStringLiteral("detail")), drawer);  // the same drawer, not opened anew
        const QStringList shown = painted::texts(drawer);
        QVERIFY2(shown.contains(QStringLiteral("已完成")) && !shown.contains(QStringLiteral("运行中")),
                 qPrintable(shown.join(',')));
        // The new end time shows, down to the minute.
        QVERIFY2(shown.contains(QStringLiteral("2025-03-06 10:04")), qPrintable(shown.join(QLatin1Char('|'))));
    }

    // A chain link reruns through its cron task's trigger, after its confirmation.
    void rerunThroughConfirmation() {
        testenv::TestEnv env;
        Shown s = showPage(1200);
        TasksPage *page = s.page;
        QTRY_COMPARE(page->state()->tasks().size(), 10);
        TaskTreeModel *model = page->treeModel();
        TaskTreeView *tree = page->tree();
        const int row = rowOfTask(model, QStringLiteral("cron-107"));
        QVERIFY(clickButton(tree, row, RowAction::toggle));
        // cron-next-109 is the finished link of cron-107, and it offers rerun.
        const int link = childIndex(model->entry(row), QStringLiteral("cron-next-109"));
        QVERIFY(clickButton(tree, row, RowAction::rerun, link));
        auto *confirm = qobject_cast<TaskConfirmLayer *>(page->overlay(QStringLiteral("rerun")));
        QVERIFY(confirm);
        QCOMPARE(confirm->options().text,
                 QStringLiteral("确定要重跑任务「五粮液（000858）产业链景气跟踪」吗？该任务将重新执行。"));
        // A tap on the dimmed area cancels.
        QVERIFY(userinput::click(confirm, {}, QPoint(5, 5)));
        QVERIFY(!page->overlay(QStringLiteral("rerun")));
        QVERIFY(!page->state()->rerunCandidate());

        QVERIFY(clickButton(tree, row, RowAction::rerun, link));
        confirm = qobject_cast<TaskConfirmLayer *>(page->overlay(QStringLiteral("rerun")));
        QVERIFY(userinput::click(confirm->confirmButton()));
        QTRY_COMPARE(toasts(), QStringList{"定时任务已触发"});
        // Other loads of the page may come between, so look for the call, not its place.
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/cron/task/109/trigger")).size(), 1);
        // At least the initial load plus one reload after the rerun.
        QTRY_VERIFY(env.server().requestsTo(kList).size() >= 2);
        const TaskTreeEntry after = model->entry(rowOfTask(model, QStringLiteral("cron-107")));
        QCOMPARE(after.group.children.at(childIndex(after, QStringLiteral("cron-next-109"))).status,
                 TaskStatus::running);
        // After the reload, the link shows as running and its root is still open.
        QVERIFY(after.expanded);  // the reload keeps the row open
    }

    // The detail drawer, the report viewer and the export come from the page's overlay views.
    void hostedOverlays() {
        testenv::TestEnv env(false);
        auto backend = std::make_shared<FakeTaskBackend>();
        // Every list call returns the gallery rows with a total of 8, so everything fits on one
        // page.
        backend->autoList = [](int, std::optional<QString>) { return page(galleryRows(), 8); };
        backend->autoTemplates = [] { return QList<TaskTemplate>{}; };
        QStringList exported;
        TaskOverlayViews views;
        // The export records the task only while the page still exists.
        views.exportReport = [&exported](QPointer<QWidget> page, TaskItem task, ReportExportWatch) -> QCoro::Task<> {
            if (page) exported << task.taskId;
            co_return;
        };
        Shown s = showPage(1200, backend, views);
        TasksPage *page = s.page;
        QTRY_COMPARE(page->state()->tasks().size(), 8);
        TaskTreeModel *model = page->treeModel();
        TaskTreeView *tree = page->tree();
        const int row = rowOfTask(model, QStringLiteral("cron-301"));
        QVERIFY(clickButton(tree, row, RowAction::detail));
        QWidget *detail = page->overlay(QStringLiteral("detail"));
        QVERIFY(detail);
        QCOMPARE(detail->objectName(), QStringLiteral("TaskDetailDrawer"));
        QCOMPARE(page->state()->detailTask()->taskId, QStringLiteral("cron-301"));
        // The drawer covers the whole page, and its footer button closes it and clears detailTask.
        QCOMPARE(detail->geometry(), page->rect());
        QVERIFY(userinput::click(qobject_cast<TaskDetailDrawer *>(detail)->footerButton()));
        QVERIFY(!page->overlay(QStringLiteral("detail")));
        QVERIFY(!page->state()->detailTask());

        QVERIFY(clickButton(tree, row, RowAction::toggle));
        const int done = childIndex(model->entry(row), QStringLiteral("cron-next-302"));
        QVERIFY(clickButton(tree, row, RowAction::exportReport, done));
        // Export is called on the finished link cron-next-302.
        QTRY_COMPARE(exported, QStringList{"cron-next-302"});
        QVERIFY(clickButton(tree, row, RowAction::report, done));
        QVERIFY(page->overlay(QStringLiteral("report")));
        QCOMPARE(page->state()->reportTask()->taskId, QStringLiteral("cron-next-302"));
        // The report viewer lies above the detail drawer.
        page->state()->openDetail(model->entry(row).group.root);
        QWidget *report = page->overlay(QStringLiteral("report"));
        const auto &siblings = page->children();
        QVERIFY(siblings.indexOf(report) > siblings.indexOf(page->overlay(QStringLiteral("detail"))));
    }

    void screenshots() {
        MIREL_PICTURES_ONLY();
        testenv::TestEnv env(false);
        // Returns a factory that builds a fresh page; renderBoth takes the factory and builds a
        // page from it for each render. The page is started first, then given its keyword, then
        // its first row is expanded.
        const auto make = [](const std::function<void(FakeTaskBackend &)> &setup, bool autoStart, bool expand,
                             const QString &keyword = {}) {
            return [=]() -> QWidget * {
                auto backend = std::make_shared<FakeTaskBackend>();
                setup(*backend);
                auto *page = new TasksPage(testTasksPageOptions(backend));
                page->setFixedHeight(760);
                if (autoStart) page->state()->start();
                if (!keyword.isEmpty()) page->state()->setKeyword(keyword);
                if (expand) page->treeModel()->toggle(0);
                return page;
            };
        };
        // No list is set up and the page is never started, so it stays in its loading look.
        const auto none = [](FakeTaskBackend &) {};
        const auto empty = [](FakeTaskBackend &b) {
            b.autoList = [](int, std::optional<QString>) { return page({}, 0); };
            b.autoTemplates = [] { return QList<TaskTemplate>{}; };
        };
        const auto rows = [](FakeTaskBackend &b) {
            // A total of 30 against 8 rows, so the footer still offers more.
            b.autoList = [](int, std::optional<QString>) { return page(galleryRows(), 30); };
            b.autoTemplates = [] { return QList<TaskTemplate>{}; };
        };
        screenshot::renderBoth(make(none, false, false), QStringLiteral("tasks_loading"), 1200);
        const auto [emptyLight, emptyDark] =
            screenshot::renderBoth(make(empty, true, false), QStringLiteral("tasks_empty"), 1200);
        // The light and dark renders of the empty state must differ.
        QVERIFY(emptyLight != emptyDark);
        screenshot::renderBoth(make(empty, true, false, QStringLiteral("zz")), QStringLiteral("tasks_no_match"), 1200);
        screenshot::renderBoth(make(rows, true, true), QStringLiteral("tasks_tree"), 1200);
        screenshot::renderBoth(make(rows, true, true), QStringLiteral("tasks_tree_narrow"), 820);

        // The confirmations over the page.
        const auto confirm = [=](bool remove) {
            return [=]() -> QWidget * {
                QWidget *w = make(rows, true, true)();
                auto *page = static_cast<TasksPage *>(w);
                const TaskItem t = page->state()->tasks().at(remove ? 0 : 1);
                if (remove)
                    page->state()->confirmDelete(t);
                else
                    page->state()->confirmRerun(t);
                return w;
            };
        };
        screenshot::renderBoth(confirm(true), QStringLiteral("tasks_delete_confirm"), 1200);
        screenshot::renderBoth(confirm(false), QStringLiteral("tasks_rerun_confirm"), 1200);
    }
};

MIREL_TEST_MAIN(TestTasksPage)
#include "tst_tasks_page.moc"
