// The task tab's roads through the whole home shell and the stand-in server, clicked as a user
// clicks: a scheduled task made from a template, and the two notices of the way in that lead to
// the account centre and to the watchlist tab.

#include "data/providers/user_notifier.h"
#include "design/widgets/app_button.h"
#include "design/widgets/app_date_calendar.h"
#include "design/widgets/toast.h"
#include "features/credit/credit_providers.h"
#include "features/credit/pages/account_center_page.h"
#include "features/history/left_sidebar.h"
#include "features/tasks/cron_task_form.h"
#include "features/tasks/stock_select_dialog.h"
#include "features/tasks/task_create_dialogs.h"
#include "features/tasks/task_detail_drawer.h"
#include "features/tasks/task_tree_view.h"
#include "features/tasks/tasks_page.h"
#include "features/tasks/tasks_page_state.h"
#include "features/tasks/template_picker.h"
#include "home_shell.h"
#include "layer_pages.h"
#include "layout/page_key.h"
#include "layout/scaffolds.h"
#include "painted_text.h"
#include "standin/credit_state.h"
#include "standin/stock_state.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "user_input.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListView>
#include <QTimeEdit>
#include <QWindow>
#include <QtTest>

namespace {

// The home shell, its task tab at hand.
struct Shell : fixture::HomeShell {
    TasksPage *tasks() const { return qobject_cast<TasksPage *>(page->tasksPage()); }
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

// Types `text` a character at a time through the window, to whatever has its focus, as a keyboard
// does; then as userinput::click for `done`.
bool typeText(QWidget *window, const QString &text, const std::function<bool()> &done) {
    QPointer<QWindow> target(window->windowHandle());
    return userinput::runInLoop(
        [target, text] {
            for (const QChar c : text) {
                if (!target) return;
                QTest::sendKeyEvent(QTest::Press, target.data(), Qt::Key_unknown, QString(c), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, target.data(), Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        },
        done);
}

// Whether the list shows `row` and paints `text` in it.
bool rowPaints(TaskTreeView *tree, int row, const QString &text) {
    if (!tree->isVisible() || row >= tree->model()->rowCount()) return false;
    const QRect shown = tree->rowRect(row).intersected(tree->viewport()->rect());
    return !shown.isEmpty() && painted::texts(tree->viewport(), shown).join(QString()).contains(text);
}

// Picks `day` in the date picker that `box` opens, through its month arrows and its day cells,
// and confirms.
bool pickDay(QWidget *window, QWidget *box, QDate day, const std::function<bool()> &taken) {
    if (!userinput::click(box, [window] { return shownIn<TaskDatePicker>(window) != nullptr; })) return false;
    TaskDatePicker *picker = shownIn<TaskDatePicker>(window);
    QCalendarWidget *calendar = picker->calendar();
    if (!userinput::clickDay(calendar, day, [calendar, day] { return calendar->selectedDate() == day; })) return false;
    return userinput::click(picker->confirmButton(), taken);
}

// Sets the time picker to `hour`:`minute` with its own controls: a click on the hours or the
// minutes, then on the step buttons.
bool stepTime(AppTimePicker *picker, int hour, int minute) {
    auto *text = picker->findChild<QLineEdit *>();
    if (!text) return false;
    const int digit = QFontMetrics(text->font()).horizontalAdvance(QLatin1Char('0'));
    const QPoint colon = text->rect().center();
    const auto stepTo = [picker](QTimeEdit::Section section, int wanted) {
        const auto value = [picker, section] {
            return section == QTimeEdit::HourSection ? picker->time().hour() : picker->time().minute();
        };
        for (int steps = 0; value() != wanted; ++steps) {
            const int before = value();
            if (steps > 60 || !userinput::click(
                                  picker, [&] { return value() != before; }, picker->stepRect(true).center()))
                return false;
        }
        return true;
    };
    return userinput::click(
               text, [picker] { return picker->currentSection() == QTimeEdit::HourSection; },
               colon - QPoint(digit * 3 / 2, 0)) &&
           stepTo(QTimeEdit::HourSection, hour) &&
           userinput::click(
               text, [picker] { return picker->currentSection() == QTimeEdit::MinuteSection; },
               colon + QPoint(digit * 3 / 2, 0)) &&
           stepTo(QTimeEdit::MinuteSection, minute);
}

// The key presses that reach `window` itself: those a layer over it let through. A layer on the
// window lies beside the shell page, not inside it, so a key it lets through goes up to the window
// and never to the shell's shortcuts: the tabs alone cannot tell whether the layer took it.
class KeysReachingWindow : public QObject {
public:
    explicit KeysReachingWindow(QWidget *window) : window_(window) { window->installEventFilter(this); }
    QStringList keys;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != window_ || event->type() != QEvent::KeyPress) return false;
        // A modifier pressed alone does nothing anywhere; the shortcuts it starts are what count.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta) return false;
        keys << QKeySequence(static_cast<QKeyEvent *>(event)->keyCombination()).toString();
        return false;
    }

private:
    QWidget *window_;
};

QString detailValue(TaskDetailDrawer *drawer, const QString &label) {
    for (TaskDetailRowView *row : drawer->rowViews()) {
        if (row->label() == label) return row->value();
    }
    return QString();
}

}  // namespace

class TestTaskRoadsE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { fixture::startSignedIn(); }
    void cleanup() { UserNotifier::instance().clear(); }

    // "自动化" in the navigation → "模版创建任务" → a template → the form: the name, a stock from the
    // picker, a weekly time stepped in the time picker, the start day and an end day two months on
    // from the calendar → "创建任务": the new task heads the list, and its detail says what was made.
    void scheduledTaskFromTemplate() {
        testenv::TestEnv env;
        auto &credit = env.server().state<standin::CreditState>();
        credit.balance = 80;
        credit.frozen = 0;
        Shell shell;
        QVERIFY(shell.openTab(PageKey::tasks));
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

        // The name: a click into the field, Ctrl+A over the template's name, and the new one typed.
        QLineEdit *name = form->nameField();
        QVERIFY(userinput::click(name, [window, name] { return window->focusWidget() == name; }));
        QVERIFY(userinput::pressKey(window, Qt::Key_A, Qt::ControlModifier, [name] {
            return !name->text().isEmpty() && name->selectedText() == name->text();
        }));
        QVERIFY(typeText(window, QStringLiteral("茅台周度跟踪"),
                         [form] { return form->state()->taskName() == QStringLiteral("茅台周度跟踪"); }));
        QCOMPARE(name->text(), QStringLiteral("茅台周度跟踪"));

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
        auto *clock = qobject_cast<AppTimePicker *>(shownIn<TaskTimePicker>(window)->timeEdit());
        QVERIFY(clock);
        QVERIFY2(stepTime(clock, 16, 35), qPrintable(clock->time().toString()));
        QVERIFY(userinput::click(shownIn<TaskTimePicker>(window)->confirmButton(),
                                 [form] { return form->cronLabelText() == QStringLiteral("每周五 16:35"); }));

        const QDate today = QDate::currentDate();
        const QDate start = today.addDays(1), end = today.addMonths(2);
        QVERIFY(pickDay(window, form->startBox(), start,
                        [form, start] { return form->state()->startDate() == dateText(start); }));
        QVERIFY(
            pickDay(window, form->endBox(), end, [form, end] { return form->state()->endDate() == dateText(end); }));

        QVERIFY2(userinput::click(form->submitButton(), [] { return toastShown(QStringLiteral("任务创建成功")); }),
                 "the task was not created");
        QTRY_VERIFY(!tasks->overlay(QStringLiteral("form")));

        // What the list shows: its first row is painted with the new task's name; tapping "详情" there
        // tells what was made.
        TaskTreeView *tree = tasks->tree();
        QTRY_VERIFY2(rowPaints(tree, 0, QStringLiteral("茅台周度跟踪")), "the first row does not show the new task");
        const std::optional<QRect> detail = tree->buttonRect(0, RowAction::detail);
        QVERIFY(detail);
        QVERIFY(userinput::click(
            tree->viewport(), [tasks] { return tasks->overlay(QStringLiteral("detail")); }, detail->center()));
        auto *drawer = qobject_cast<TaskDetailDrawer *>(tasks->overlay(QStringLiteral("detail")));
        QVERIFY(drawer);
        QTRY_VERIFY(!detailValue(drawer, QStringLiteral("生效日期")).isEmpty() &&
                    detailValue(drawer, QStringLiteral("生效日期")) != QStringLiteral("- 至 -"));
        QCOMPARE(drawer->content().title, QStringLiteral("茅台周度跟踪"));
        QCOMPARE(detailValue(drawer, QStringLiteral("执行频率")), QStringLiteral("每周五 16:35"));
        QCOMPARE(detailValue(drawer, QStringLiteral("分析标的")), chosen.join(QStringLiteral("、")));
        QCOMPARE(detailValue(drawer, QStringLiteral("生效日期")),
                 QStringLiteral("%1 至 %2").arg(dateText(start), dateText(end)));
    }

    // No credit: "积分不足" → "去充值" shows the shell's own account centre over the window: the
    // shell's Ctrl+N and Ctrl+T still act under it, it follows the window, and it goes with the
    // shell at a sign-out.
    void creditNoticeToAccountCentre() {
        testenv::TestEnv env;
        auto &credit = env.server().state<standin::CreditState>();
        credit.balance = 0;
        credit.frozen = 0;
        Shell shell;
        QVERIFY(shell.openTab(PageKey::tasks));
        TasksPage *tasks = shell.tasks();
        QWidget *window = &shell.window;
        QVERIFY(userinput::click(tasks->createButton(), [window] { return shownIn<TaskNoticeDialog>(window); }));
        TaskNoticeDialog *notice = shownIn<TaskNoticeDialog>(window);
        QCOMPARE(notice->options().title, QStringLiteral("积分不足"));
        QPointer<QWidget> centre = fixture::LayerPages{shell.page->scaffold()->frame()->overlays()}.accountCenter();
        QVERIFY(qobject_cast<AccountCenterPage *>(centre));
        QVERIFY2(userinput::click(notice->actionButton(), [centre] { return centre && centre->isVisible(); }),
                 "去充值 opened nothing");
        QVERIFY(!shownIn<TaskNoticeDialog>(window));

        // The shell's shortcuts act under it as under any overlay, and go no further.
        KeysReachingWindow through(window);
        QVERIFY(userinput::pressKey(window, Qt::Key_N, Qt::ControlModifier,
                                    [&shell] { return shell.shows(PageKey::chat); }));
        QVERIFY(userinput::pressKey(window, Qt::Key_T, Qt::ControlModifier,
                                    [&shell] { return shell.shows(PageKey::tasks); }));
        QVERIFY2(through.keys.isEmpty(),
                 qPrintable(QStringLiteral("the overlay let through: ") + through.keys.join(' ')));
        QVERIFY(centre && centre->isVisible());
        window->resize(1100, 760);
        QTRY_VERIFY2(centre->mapTo(window, QPoint(0, 0)) == QPoint(0, 0) && centre->size() == window->size(),
                     "the account centre does not follow the window");
        QPointer<MainLayoutPage> home = shell.page;
        QVERIFY2(userinput::runInLoop([home] { delete home.data(); }, [&centre] { return !centre; }),
                 "the account centre stays after a sign-out");
        QTRY_VERIFY(OverlayDialog::shownIn<OverlayDialog>(window).isEmpty());
    }

    // An empty watchlist: "请先创建我的自选" → "去添加自选" shows the watchlist tab.
    void emptyWatchlistNoticeToWatchlist() {
        testenv::TestEnv env;
        auto &credit = env.server().state<standin::CreditState>();
        credit.balance = 80;
        credit.frozen = 0;
        auto &stocks = env.server().state<standin::StockState>();
        stocks.seedWatchlists = false;
        stocks.watchlists.clear();
        Shell shell;
        QVERIFY(shell.openTab(PageKey::tasks));
        TasksPage *tasks = shell.tasks();
        QWidget *window = &shell.window;
        QVERIFY(userinput::click(tasks->createButton(), [window] { return shownIn<TaskNoticeDialog>(window); }));
        TaskNoticeDialog *notice = shownIn<TaskNoticeDialog>(window);
        QCOMPARE(notice->options().title, QStringLiteral("请先创建我的自选"));
        QVERIFY2(userinput::click(notice->actionButton(), [&shell] { return shell.shows(PageKey::watchlist); }),
                 "去添加自选 went nowhere");
        QVERIFY(!shownIn<TaskNoticeDialog>(window));
        QVERIFY(!tasks->state()->isPickerOpen());
    }
};

MIREL_TEST_MAIN(TestTaskRoadsE2e)
#include "tst_task_roads_e2e.moc"
