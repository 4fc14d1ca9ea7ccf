// The task tab's roads through the whole home shell and the stand-in server, clicked as a user
// clicks: a scheduled task made from a template, and the two notices of the way in that lead to
// the account centre and to the watchlist tab.

#include "app/router/app_router.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/app_button.h"
#include "design/widgets/toast.h"
#include "features/credit/credit_providers.h"
#include "features/credit/pages/account_center_page.h"
#include "features/home/main_layout_page.h"
#include "features/home/shell_views.h"
#include "features/tasks/cron_task_form.h"
#include "features/tasks/stock_select_dialog.h"
#include "features/tasks/task_create_dialogs.h"
#include "features/tasks/tasks_page.h"
#include "features/tasks/tasks_page_state.h"
#include "features/tasks/template_picker.h"
#include "layout/page_key.h"
#include "standin/credit_state.h"
#include "standin/stock_state.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "user_input.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The chat tab stays out of these roads.
class QuietChatPage : public ChatPageView {
public:
    using ChatPageView::ChatPageView;
    void setInputs(const ChatPageInputs &) override {}
};

// The home shell with its real tabs in a shown window; the login route is a label.
struct Shell {
    QStackedWidget host;
    AppRouter router{&host, [this](const Route &route) -> QWidget * {
                         if (route.name == RouteName::mainLayout) return new MainLayoutPage(router);
                         return new QLabel(QStringLiteral("login"));
                     }};
    QWidget window;
    MainLayoutPage *page;

    Shell() {
        auto *col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        MainLayoutPage::Options options;
        options.views.chatPage = [](QWidget *parent) -> ChatPageView * { return new QuietChatPage(parent); };
        page = new MainLayoutPage(router, std::move(options), &window);
        col->addWidget(page);
        window.resize(1280, 860);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    TasksPage *tasks() const { return qobject_cast<TasksPage *>(page->tasksPage()); }
    int currentTab() const { return page->pageStack()->currentIndex(); }
};

template <class T>
T *shownIn(QWidget *window) {
    const QList<T *> all = OverlayDialog::shownIn<T>(window);
    return all.isEmpty() ? nullptr : all.first();
}

bool toastShown(const QString &text) {
    for (const ToastMessage &t : ToastNotifier::instance().state()) {
        if (t.message == text) return true;
    }
    return false;
}

void typeText(QWidget *field, const QString &text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Picks `day` in the date picker that `box` opens, and confirms.
bool pickDay(QWidget *window, QWidget *box, QDate day, const std::function<bool()> &taken) {
    if (!userinput::click(box, [window] { return shownIn<TaskDatePicker>(window) != nullptr; })) return false;
    TaskDatePicker *picker = shownIn<TaskDatePicker>(window);
    picker->calendar()->setSelectedDate(day);
    return userinput::click(picker->confirmButton(), taken);
}

}  // namespace

class TestTaskRoadsE2e : public QObject {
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

    // "模版创建任务" → a template → the form: the name, a stock from the picker, a weekly time from
    // the time picker, the start and end days from the calendar → "创建任务": the new task heads the list.
    void scheduledTaskFromTemplate() {
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        auto &credit = env.server().state<standin::CreditState>();
        credit.balance = 80;
        credit.frozen = 0;
        Shell shell;
        shell.page->state().nav(PageKey::tasks);
        TasksPage *tasks = shell.tasks();
        QVERIFY(tasks);
        QTRY_VERIFY(!tasks->state()->tasks().isEmpty());
        QTRY_VERIFY(!tasks->state()->templates().isEmpty());
        QWidget *window = &shell.window;

        QVERIFY(userinput::click(tasks->createButton(), [tasks] { return tasks->overlay(QStringLiteral("picker")); }));
        auto *picker = qobject_cast<TemplatePicker *>(tasks->overlay(QStringLiteral("picker")));
        QTRY_COMPARE(picker->bodyMode(), QStringLiteral("list"));
        QVERIFY(userinput::click(
            picker->list()->viewport(), [tasks] { return tasks->overlay(QStringLiteral("form")); },
            picker->list()->cardRect(0).center()));
        auto *form = qobject_cast<CronTaskForm *>(tasks->overlay(QStringLiteral("form")));
        QVERIFY(form);
        QTRY_VERIFY(form->state()->connectionsLoaded());
        QTRY_VERIFY(!form->state()->stocksLoading());

        form->nameField()->selectAll();
        typeText(form->nameField(), QStringLiteral("茅台周度跟踪"));
        QCOMPARE(form->state()->taskName(), QStringLiteral("茅台周度跟踪"));

        QVERIFY(userinput::click(form->stockBox(), [window] { return shownIn<StockSelectDialog>(window); }));
        StockSelectDialog *stocks = shownIn<StockSelectDialog>(window);
        QListView *stockList = stocks->list();
        QVERIFY(userinput::click(
            stockList->viewport(), [stocks] { return !stocks->selected().isEmpty(); },
            stockList->visualRect(stockList->model()->index(0, 0)).center()));
        const QStringList chosen = stocks->selected();
        QVERIFY(
            userinput::click(stocks->confirmButton(), [form] { return !form->state()->selectedStocks().isEmpty(); }));
        QCOMPARE(form->state()->selectedStocks(), chosen);

        QVERIFY(userinput::click(form->frequencyButtons().at(1)));
        QCOMPARE(form->state()->schedule().frequency, QStringLiteral("weekly"));
        // 周五 from the weekday list, as a user picks it.
        QComboBox *weekday = form->weekdayBox();
        QVERIFY(userinput::click(weekday, [weekday] { return weekday->view()->isVisible(); }));
        QAbstractItemView *days = weekday->view();
        QVERIFY(userinput::click(
            days->viewport(), [days] { return !days->isVisible(); },
            days->visualRect(days->model()->index(4, 0)).center()));
        QCOMPARE(weekday->currentText(), QStringLiteral("周五"));
        QVERIFY(userinput::click(form->timeBox(), [window] { return shownIn<TaskTimePicker>(window); }));
        shownIn<TaskTimePicker>(window)->timeEdit()->setTime(QTime(16, 30));
        QVERIFY(userinput::click(shownIn<TaskTimePicker>(window)->confirmButton(),
                                 [form] { return form->cronLabelText() == QStringLiteral("每周五 16:30"); }));

        const QDate today = QDate::currentDate();
        QVERIFY(pickDay(window, form->startBox(), today.addDays(1),
                        [form, today] { return form->state()->startDate() == dateText(today.addDays(1)); }));
        QVERIFY(pickDay(window, form->endBox(), today.addDays(60),
                        [form, today] { return form->state()->endDate() == dateText(today.addDays(60)); }));

        QVERIFY2(userinput::click(form->submitButton(), [] { return toastShown(QStringLiteral("任务创建成功")); }),
                 "the task was not created");
        QTRY_VERIFY(!tasks->overlay(QStringLiteral("form")));
        QTRY_COMPARE(tasks->state()->tasks().first().taskName, QStringLiteral("茅台周度跟踪"));
        const TaskItem created = tasks->state()->tasks().first();
        QCOMPARE(created.cronExpr, std::optional<QString>(QStringLiteral("0 30 16 ? * 6")));
        QCOMPARE(created.target, std::optional<QString>(chosen.join(u',')));
    }

    // No credit: "积分不足" → "去充值" opens the account centre over the window.
    void creditNoticeToAccountCentre() {
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        auto &credit = env.server().state<standin::CreditState>();
        credit.balance = 0;
        credit.frozen = 0;
        Shell shell;
        shell.page->state().nav(PageKey::tasks);
        TasksPage *tasks = shell.tasks();
        QWidget *window = &shell.window;
        QVERIFY(userinput::click(tasks->createButton(), [window] { return shownIn<TaskNoticeDialog>(window); }));
        TaskNoticeDialog *notice = shownIn<TaskNoticeDialog>(window);
        QCOMPARE(notice->options().title, QStringLiteral("积分不足"));
        QVERIFY2(userinput::click(notice->actionButton(),
                                  [tasks] { return tasks->accountCenter() && tasks->accountCenter()->isVisible(); }),
                 "去充值 opened nothing");
        QVERIFY(qobject_cast<AccountCenterPage *>(tasks->accountCenter()));
        QVERIFY(!shownIn<TaskNoticeDialog>(window));
    }

    // An empty watchlist: "请先创建我的自选" → "去添加自选" shows the watchlist tab.
    void emptyWatchlistNoticeToWatchlist() {
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        auto &credit = env.server().state<standin::CreditState>();
        credit.balance = 80;
        credit.frozen = 0;
        auto &stocks = env.server().state<standin::StockState>();
        stocks.seedWatchlists = false;
        stocks.watchlists.clear();
        Shell shell;
        shell.page->state().nav(PageKey::tasks);
        TasksPage *tasks = shell.tasks();
        QWidget *window = &shell.window;
        QVERIFY(userinput::click(tasks->createButton(), [window] { return shownIn<TaskNoticeDialog>(window); }));
        TaskNoticeDialog *notice = shownIn<TaskNoticeDialog>(window);
        QCOMPARE(notice->options().title, QStringLiteral("请先创建我的自选"));
        QVERIFY2(userinput::click(notice->actionButton(),
                                  [&shell] { return shell.currentTab() == pageIndex(PageKey::watchlist); }),
                 "去添加自选 went nowhere");
        QVERIFY(!shownIn<TaskNoticeDialog>(window));
        QVERIFY(!tasks->state()->isPickerOpen());
    }
};

MIREL_TEST_MAIN(TestTaskRoadsE2e)
#include "tst_task_roads_e2e.moc"
