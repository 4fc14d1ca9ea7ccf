// The cron-task form: its prefill, its three loads in sequence, the checks and their messages,
// the registration as sent to the stand-in, the stock picker, and a task created through the real
// widgets showing up in the task list; screenshots of the form and the stock picker.
#include "data/providers/user_notifier.h"
#include "design/tokens/app_colors.h"
#include "design/widgets/app_button.h"
#include "design/widgets/app_date_calendar.h"
#include "design/widgets/toast.h"
#include "features/credit/credit_providers.h"
#include "features/notices/channel_bind_page.h"
#include "features/tasks/cron_task_form.h"
#include "features/tasks/stock_select_dialog.h"
#include "features/tasks/task_create_dialogs.h"
#include "features/tasks/task_list_states.h"
#include "features/tasks/task_notice_strip.h"
#include "features/tasks/task_overlay_scroll.h"
#include "features/tasks/task_search_field.h"
#include "features/tasks/tasks_page.h"
#include "features/tasks/template_picker.h"
#include "screenshot.h"
#include "standin/credit_state.h"
#include "standin/task_state.h"
#include "task_fakes.h"
#include "tasks_page_host.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"
#include "utils/async.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Path of the registration call; registrationBody reads the request sent to it from the test
// server, and registrationRefused scripts its answer there.
const QString kRegister = QStringLiteral("/api/task-center/cron-task/register");
// A fixed "today" handed to forms through deps.today, so the date checks never depend on the
// clock: 2025-03-04 falls before it and is refused, and 2025-03-05 is the earliest start accepted.
const QDate kToday(2025, 3, 5);

// Builds template id 4 with a fixed name, category, agent and prompt; only the cron type, the
// execute time and needTarget vary. The defaults give a daily 09:30 schedule that needs a target,
// which is the case most tests use.
TaskTemplate templ(const QString &cronType = QStringLiteral("DAY"), const QString &time = QStringLiteral("09:30"),
                   qint64 needTarget = 1) {
    TaskTemplate t;
    t.id = 4;
    t.templateName = QStringLiteral("产业链景气跟踪");
    t.category = QStringLiteral("行业研究");
    t.defaultTaskName = QStringLiteral("产业链景气跟踪");
    t.agentName = QStringLiteral("Industry-Industrial-Chain-Research-Agent");
    t.defaultPrompt = QStringLiteral("跟踪所选股票所在产业链上下游的价格、库存与订单变化。");
    t.defaultCronType = cronType;
    t.defaultExecuteTime = time;
    t.needTarget = needTarget;
    return t;
}

// Parses a JSON array literal into its objects. An entry that is not an object becomes an empty
// object, and text that is not an array gives an empty list.
QList<QJsonObject> objs(const char *json) {
    QList<QJsonObject> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(json).array()) out << v.toObject();
    return out;
}

// A CronTaskFormState wired to FakeCronBackend and ManualTaskTimers, with today fixed and credit
// refreshes counted. The refreshCredit lambda captures this, so a FakeForm must keep one address
// while its state lives; callers keep it on the stack or behind a pointer and never copy it.
struct FakeForm {
    std::shared_ptr<FakeCronBackend> backend = std::make_shared<FakeCronBackend>();
    std::shared_ptr<ManualTaskTimers> timers = std::make_shared<ManualTaskTimers>();
    int creditRefreshes = 0;
    std::unique_ptr<CronTaskFormState> state;

    // With answerAtOnce, the backend's lists are filled before the state exists, so every load
    // answers at once. Without it they stay unset and each call hangs until the test fires a timer
    // or releases the call. The second stock uses the keys "code" and "name" instead of
    // "stockCode" and "stockName", so both spellings reach the state.
    explicit FakeForm(TaskTemplate t = templ(), bool answerAtOnce = true) {
        if (answerAtOnce) {
            backend->models = objs(
                R"([{"value":"Industry-Industrial-Chain-Research-Agent","label":"产业链研究智能体"},{"value":"b","label":"乙"}])");
            backend->stocks = objs(
                R"([{"stockCode":"600519","stockName":"贵州茅台","py":"GZMT"},{"code":"300750","name":"宁德时代","py":"NDSD"}])");
            // An answered but empty connection list: the fetch succeeds with nothing to offer.
            backend->connections = QList<ChannelConnectionModel>{};
        }
        CronFormDeps deps;
        deps.backend = backend;
        deps.timers = timers;
        deps.today = [] { return kToday; };
        deps.refreshCredit = [this] { ++creditRefreshes; };
        // The template is moved into the state; the deps give it the backend, the timers, the
        // fixed day and the counting refresh.
        state = std::make_unique<CronTaskFormState>(std::move(t), deps);
    }
    // Fills every field so that the checks pass.
    void fill() {
        state->setSelectedStocks({QStringLiteral("600519")});
        // The start equals kToday, the earliest day the checks accept; the end falls later in the
        // same year, so the order check passes too.
        state->setStartDate(QStringLiteral("2025-03-05"));
        state->setEndDate(QStringLiteral("2025-12-31"));
    }
};

// A substring match over every line the env captured, so a test can check a message's prefix
// without its variable tail.
bool logged(const testenv::TestEnv &env, const QString &part) {
    for (const QString &line : env.logLines()) {
        if (line.contains(part)) return true;
    }
    return false;
}

// The messages of the toasts the notifier currently holds. init resets the notifier, so this list
// reflects only the running test.
QStringList toasts() {
    QStringList out;
    for (const ToastMessage &t : ToastNotifier::instance().state()) out << t.message;
    return out;
}

// The form's body scrolled as a user scrolls it, until `target` shows.
void scrollTo(CronTaskForm *form, QWidget *target) {
    // Only when the form has a scroll area; processEvents lets the scroll and the layout settle
    // before a click aims at the widget's position.
    if (auto *scroll = form->findChild<QScrollArea *>()) scroll->ensureWidgetVisible(target);
    QCoreApplication::processEvents();
}

// A form with its loads answered, shown in `window`.
struct ShownForm {
    // Held by unique_ptr so that returning ShownForm by value moves the pointer, not the FakeForm,
    // and the this captured by its state stays valid.
    std::unique_ptr<FakeForm> seed = std::make_unique<FakeForm>();
    CronTaskForm *form = nullptr;
};
// The CronTaskForm builds its own state, sharing the seed's backend and timers. Because the seed
// answers at once, connections loading last means all three loads are done when this returns. The
// wait results are discarded, so a failure shows up in the caller's later checks instead.
ShownForm shownForm(QWidget &window) {
    ShownForm s;
    CronFormDeps deps;
    deps.backend = s.seed->backend;
    deps.timers = s.seed->timers;
    deps.today = [] { return kToday; };
    deps.refreshCredit = [] {};
    s.form = new CronTaskForm(&window, templ(), {}, deps);
    s.form->setGeometry(window.rect());
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    (void)QTest::qWaitFor([&s] { return s.form->state()->connectionsLoaded(); });
    return s;
}

template <class T>
T *shown(QWidget *window) {
    // The first dialog of type T shown in the window, or null when none is shown.
    const QList<T *> all = OverlayDialog::shownIn<T>(window);
    return all.isEmpty() ? nullptr : all.first();
}

}  // namespace

class TestCronTaskForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // Each test starts with a signed-in user and no toasts; cleanup signs the user out again.
        UserNotifier::instance().setUser(UserInfo{QStringLiteral("10001")});
        ToastNotifier::instance().resetForTests();
    }
    void cleanup() { UserNotifier::instance().clear(); }

    // Columns: the template's cron type and time, then the expected frequency, cron expression and
    // label. Expressions have six fields: second, minute, hour, day of month, month and day of
    // week, so "09:30" gives "0 30 9 * * ?".
    void prefill_data() {
        QTest::addColumn<QString>("cronType");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("label");
        QTest::newRow("DAY 09:30") << "DAY"
                                   << "09:30"
                                   << "daily"
                                   << "0 30 9 * * ?"
                                   << "每天 09:30";
        // Single-digit parts are accepted and padded in the label: "7:5" gives minute 5 and hour
        // 7, shown as 07:05.
        QTest::newRow("7:5") << "DAY"
                             << "7:5"
                             << "daily"
                             << "0 5 7 * * ?"
                             << "每天 07:05";
        // A time with a seconds part is not taken; the form falls back to 9:00.
        QTest::newRow("10:30:00 keeps 9:00") << "DAY"
                                             << "10:30:00"
                                             << "daily"
                                             << "0 0 9 * * ?"
                                             << "每天 09:00";
        // Hour 25 and minute 70 are out of range, so 9:00 is used again.
        QTest::newRow("25:70 falls back to 9:00") << "DAY"
                                                  << "25:70"
                                                  << "daily"
                                                  << "0 0 9 * * ?"
                                                  << "每天 09:00";
        // The weekly default is Monday, written as 2 in the day-of-week field, with "?" in day of
        // month; registrationBody shows Sunday as 1.
        QTest::newRow("WEEK: Monday") << "WEEK"
                                      << "16:00"
                                      << "weekly"
                                      << "0 0 16 ? * 2"
                                      << "每周一 16:00";
        // The monthly default is the 1st, and now the "?" sits in the day-of-week field.
        QTest::newRow("MONTH: the 1st") << "MONTH"
                                        << "18:00"
                                        << "monthly"
                                        << "0 0 18 1 * ?"
                                        << "每月1号 18:00";
        // The form offers no hourly choice: an hourly template opens as daily and keeps its time.
        QTest::newRow("HOUR starts daily") << "HOUR"
                                           << "08:00"
                                           << "daily"
                                           << "0 0 8 * * ?"
                                           << "每天 08:00";
        // With neither a type nor a time, the form gives daily at 9:00.
        QTest::newRow("no type") << ""
                                 << ""
                                 << "daily"
                                 << "0 0 9 * * ?"
                                 << "每天 09:00";
    }
    // Only constructs the state and runs no loads. Beyond the schedule, the name and the agent
    // come straight from the template, and the stocks and start date stay empty.
    void prefill() {
        QFETCH(QString, cronType);
        QFETCH(QString, time);
        QFETCH(QString, frequency);
        QFETCH(QString, expr);
        QFETCH(QString, label);
        testenv::TestEnv env(false);
        FakeForm f(templ(cronType, time));
        QCOMPARE(f.state->schedule().frequency, frequency);
        QCOMPARE(f.state->cronExpr(), expr);
        QCOMPARE(f.state->cronLabel(), label);
        QCOMPARE(f.state->taskName(), QStringLiteral("产业链景气跟踪"));
        QCOMPARE(f.state->model(), QStringLiteral("Industry-Industrial-Chain-Research-Agent"));
        QVERIFY(f.state->selectedStocks().isEmpty());
        QVERIFY(f.state->startDate().isEmpty());
    }

    // Agents, then stocks, then connections, each after the last; the stand-in's e-mail and
    // webhook connections are offered ticked, its other channels not at all.
    void loadsInSequence() {
        // No backend is given, so the three calls reach the env's server; the recorded paths show
        // they run one after another in this order.
        testenv::TestEnv env;
        CronTaskFormState state(templ());
        testenv::run(state.loadData());
        QStringList paths;
        for (const standin::Request &r : env.server().requests()) paths << r.path;
        QCOMPARE(paths,
                 (QStringList{"/api/task-center/models", "/api/task-center/stocks", "/api/channels/connections"}));
        // The counts match what the server's TaskState holds, so every model and stock passes
        // through unfiltered.
        QCOMPARE(state.models().size(), env.server().state<standin::TaskState>().models.size());
        QCOMPARE(state.stocks().size(), env.server().state<standin::TaskState>().stocks.size());
        QVERIFY(!state.modelsLoading() && !state.stocksLoading());
        QVERIFY(state.connectionsLoaded());
        // Only two connections appear, and both are ticked by default. canSubmit is already true
        // here with no stock or dates chosen, so it only reflects finished loads; the field checks
        // run at submit.
        QCOMPARE(state.connections().size(), 2);
        QCOMPARE(state.connections().at(0).label, QStringLiteral("邮件通知"));
        QCOMPARE(state.connections().at(0).detail, QStringLiteral("z***@example.com"));
        QCOMPARE(state.connections().at(1).label, QStringLiteral("飞书群机器人"));
        QVERIFY(state.connections().at(0).selected && state.connections().at(1).selected);
        QVERIFY(state.canSubmit());
        // Loaded once: a second call asks nothing.
        testenv::run(state.loadNotifyConnections());
        // requestsTo counts only calls to the connections path, so the earlier model and stock
        // calls don't affect the count of one.
        QCOMPARE(env.server().requestsTo(QStringLiteral("/api/channels/connections")).size(), 1);
    }

    // Pairs the template's agent name with the model the state holds after loading a list in which
    // "first" appears twice.
    void agentChoices_data() {
        QTest::addColumn<QString>("templateAgent");
        QTest::addColumn<QString>("model");
        QTest::newRow("the template's agent wins, even when missing from the list") << "missing-agent"
                                                                                    << "missing-agent";
        QTest::newRow("an empty one takes the first choice") << ""
                                                             << "first";
    }
    // The list's three entries reduce to two choices because the value "first" counts once. The
    // template's agent is kept even when absent from the list; an empty one takes the first value.
    void agentChoices() {
        QFETCH(QString, templateAgent);
        QFETCH(QString, model);
        testenv::TestEnv env(false);
        TaskTemplate t = templ();
        t.agentName = templateAgent;
        FakeForm f(t);
        // Set after construction but before loadData, so the load sees this list rather than the
        // one FakeForm filled in.
        f.backend->models =
            objs(R"([{"value":"first","label":"一"},{"value":"second"},{"value":"first","label":"再一"}])");
        testenv::run(f.state->loadData());
        QCOMPARE(f.state->models().size(), 2);
        QCOMPARE(f.state->model(), model);
    }

    // Three blocks, each with its own FakeForm that answers nothing at once. The env is shared, so
    // logged() also sees lines from earlier blocks, which is why each block checks a different
    // message.
    void agentLoadFailures() {
        testenv::TestEnv env(false);
        {
            FakeForm f(templ(), false);
            // Stocks answer empty at once while models hang, so only the models can time out.
            f.backend->stocks = QList<QJsonObject>{};
            f.state->start();
            QVERIFY(f.state->modelsLoading());
            QCOMPARE(f.state->modelHint(), QStringLiteral("加载中..."));
            QVERIFY(!f.state->canSubmit());
            // Firing the loadLimit timer plays out the timeout without waiting ten seconds. The
            // hint changes from the loading text to the no-agents text, and submission stays
            // blocked.
            QVERIFY(f.timers->fire(CronTaskFormState::loadLimit));
            QCOMPARE(f.state->modelsError(), std::optional<QString>(QStringLiteral("模型列表加载超时")));
            QVERIFY(logged(env, QStringLiteral("[WARN] [CronTaskCreate] 加载模型列表超时（10s）")));
            QCOMPARE(f.state->modelHint(), QStringLiteral("暂无可用智能体"));
            QVERIFY(!f.state->canSubmit());
            // The first two recorded calls show the stocks were asked for after the model load
            // gave up.
            QCOMPARE(f.backend->order.mid(0, 2), (QStringList{"models", "stocks"}));  // it goes on to the stocks
        }
        {
            FakeForm f(templ(), false);
            f.backend->stocks = QList<QJsonObject>{};
            f.state->start();
            // Releasing the held call with a message completes it as a failure. Its error differs
            // from the timeout text, and its log line puts " | " before the reason.
            FakeCronBackend::release(f.backend->modelsCall, QStringLiteral("down"));
            QCOMPARE(f.state->modelsError(), std::optional<QString>(QStringLiteral("模型列表加载失败")));
            QVERIFY(logged(env, QStringLiteral("[WARN] [CronTaskCreate] 加载模型列表失败 | ")));
        }
        {
            // A stock load past its limit leaves the choices empty, with its warning only.
            FakeForm f(templ(), false);
            // The reverse of the first block: models answer empty at once, so only the stocks
            // hang.
            f.backend->models = QList<QJsonObject>{};
            f.state->start();
            QVERIFY(f.state->stocksLoading());
            QVERIFY(f.timers->fire(CronTaskFormState::loadLimit));
            QVERIFY(!f.state->stocksLoading());
            QVERIFY(f.state->stocks().isEmpty());
            QVERIFY(logged(env, QStringLiteral("[WARN] [CronTaskCreate] 加载股票列表超时（10s）")));
            QVERIFY(f.state->connectionsLoaded());  // a failed connection fetch counts as loaded
            QVERIFY(f.state->connections().isEmpty());
        }
    }

    // A name of two spaces counts as empty, and the start lies one day before kToday.
    void checks() {
        testenv::TestEnv env(false);
        FakeForm f;
        testenv::run(f.state->loadData());
        f.state->setTaskName(QStringLiteral("  "));
        f.state->setStartDate(QStringLiteral("2025-03-04"));
        // The submit returns false and records four field errors keyed by field name; nothing
        // reaches the backend.
        QVERIFY(!testenv::run(f.state->submit()));
        QCOMPARE(f.state->error(QStringLiteral("taskName")), std::optional<QString>(QStringLiteral("请输入任务名称")));
        QCOMPARE(f.state->error(QStringLiteral("startTime")),
                 std::optional<QString>(QStringLiteral("开始日期不能早于今天")));
        QCOMPARE(f.state->error(QStringLiteral("endTime")), std::optional<QString>(QStringLiteral("请选择结束日期")));
        QCOMPARE(f.state->error(QStringLiteral("targetSubject")),
                 std::optional<QString>(QStringLiteral("该模板需要分析标的，请选择自选股")));
        QCOMPARE(f.state->errors().size(), 4);
        QVERIFY(f.backend->created.isEmpty());

        // Choosing a start day takes its message away; typing a name leaves the messages.
        f.state->setTaskName(QStringLiteral("x"));
        // Messages from a failed submit stay until their own setter clears them; typing a name
        // does not clear the name's message.
        QVERIFY(f.state->error(QStringLiteral("taskName")));
        f.state->setStartDate(QStringLiteral("2025-03-06"));
        QVERIFY(!f.state->error(QStringLiteral("startTime")));
        f.state->setEndDate(QStringLiteral("2025-03-10"));
        QVERIFY(!f.state->error(QStringLiteral("endTime")));
        // A start on or past the end empties the end.
        f.state->setStartDate(QStringLiteral("2025-03-10"));
        // A start of 03-10 equal to the end of 03-10 clears the end.
        QCOMPARE(f.state->endDate(), QString());
        f.state->setEndDate(QStringLiteral("2025-03-12"));
        // A start of 03-11 before an end of 03-12 keeps the end.
        f.state->setStartDate(QStringLiteral("2025-03-11"));
        QCOMPARE(f.state->endDate(), QStringLiteral("2025-03-12"));
    }

    // A template without a prompt: its message shows in the form's error line.
    void emptyPromptShown() {
        // A prompt made only of spaces counts as empty. Its error is not tied to a field and shows
        // through formError.
        testenv::TestEnv env(false);
        TaskTemplate t = templ();
        t.defaultPrompt = QStringLiteral("   ");
        FakeForm f(t);
        testenv::run(f.state->loadData());
        f.fill();
        QVERIFY(!testenv::run(f.state->submit()));
        QCOMPARE(f.state->formError(), std::optional<QString>(QStringLiteral("请输入提示词")));
        QVERIFY(f.backend->created.isEmpty());
    }

    // needTarget 0: no stock is required, so dates alone pass. The registration then carries an
    // empty targetSubject and needTarget 0.
    void noTargetTemplate() {
        testenv::TestEnv env(false);
        FakeForm f(templ(QStringLiteral("DAY"), QStringLiteral("08:45"), 0));
        QVERIFY(!f.state->needsTarget());
        testenv::run(f.state->loadData());
        f.state->setStartDate(QStringLiteral("2025-03-05"));
        f.state->setEndDate(QStringLiteral("2025-03-06"));
        QVERIFY(testenv::run(f.state->submit()));
        QCOMPARE(f.backend->created.first().targetSubject, QString());
        QCOMPARE(f.backend->created.first().needTarget, 0);
    }

    // The registration as the stand-in receives it: ticks decide "notifyChannels".
    void registrationBody_data() {
        // ticks sets each connection in load order; tail is the expected end of the body JSON.
        QTest::addColumn<QList<bool>>("ticks");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("none ticked: no channels key")
            << QList<bool>{false, false} << QByteArray(R"("nextTemplateId":4,"needTarget":1,"notifyEnabled":false})");
        QTest::newRow("both ticked")
            << QList<bool>{true, true}
            << QByteArray(
                   R"("nextTemplateId":4,"needTarget":1,"notifyEnabled":true,"notifyChannels":["email","feishu-webhook"]})");
    }
    // Uses the env's server and the real date, since the body's dates are built from
    // QDate::currentDate and today's start must pass the check. The body is compared byte for
    // byte, so the key order and the date format both matter.
    void registrationBody() {
        QFETCH(QList<bool>, ticks);
        QFETCH(QByteArray, tail);
        testenv::TestEnv env;
        int refreshes = 0;
        CronFormDeps deps;
        deps.today = [] { return QDate::currentDate(); };
        deps.refreshCredit = [&refreshes] { ++refreshes; };
        CronTaskFormState state(templ(QStringLiteral("WEEK"), QStringLiteral("16:00")), deps);
        testenv::run(state.loadData());
        for (int i = 0; i < ticks.size(); ++i) state.setConnectionSelected(i, ticks.at(i));
        // Sunday at 21:05 yields "0 5 21 ? * 1" in the body.
        state.setDayOfWeek(QStringLiteral("SUN"));
        state.setTime(ClockTime{21, 5});
        // The selection order is kept: targetSubject joins the codes in this order with 、.
        state.setSelectedStocks({QStringLiteral("300750"), QStringLiteral("600519")});
        // dateText gives the plain day; the body adds T00:00:00 to each date.
        const QString start = dateText(QDate::currentDate()), end = dateText(QDate::currentDate().addDays(30));
        state.setStartDate(start);
        state.setEndDate(end);
        // On success the state emits created and closeRequested once each, refreshes credit once,
        // shows one toast and leaves the submitting state.
        QSignalSpy created(&state, &CronTaskFormState::created);
        QSignalSpy closed(&state, &CronTaskFormState::closeRequested);
        QVERIFY(testenv::run(state.submit()));
        const QByteArray body = env.server().requestsTo(kRegister).last().body;
        const QByteArray head =
            QStringLiteral(
                R"({"taskName":"产业链景气跟踪","targetSubject":"300750、600519","userPrompt":"%1",)"
                R"("agentName":"Industry-Industrial-Chain-Research-Agent","cronExpr":"0 5 21 ? * 1","taskStatus":1,)"
                R"("startDate":"%2T00:00:00","endDate":"%3T00:00:00",)")
                .arg(templ().defaultPrompt, start, end)
                .toUtf8();
        QCOMPARE(QString::fromUtf8(body), QString::fromUtf8(head + tail));
        QCOMPARE(created.size(), 1);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(refreshes, 1);
        QCOMPARE(toasts(), QStringList{"任务创建成功"});
        QVERIFY(!state.isSubmitting());
    }

    // A refused registration: the form's message, the server's words in the log only.
    void registrationRefused() {
        testenv::TestEnv env;
        // The register path answers with ok false and a message, which the state treats as a
        // refusal.
        env.server().script(
            "POST", kRegister,
            standin::Reply::json(QJsonObject{{QStringLiteral("ok"), false},
                                             {QStringLiteral("message"), QStringLiteral("任务名称重复")}}));
        CronFormDeps deps;
        deps.today = [] { return QDate::currentDate(); };
        deps.refreshCredit = [] {};
        CronTaskFormState state(templ(), deps);
        testenv::run(state.loadData());
        state.setSelectedStocks({QStringLiteral("600519")});
        state.setStartDate(dateText(QDate::currentDate()));
        state.setEndDate(dateText(QDate::currentDate().addDays(1)));
        QSignalSpy closed(&state, &CronTaskFormState::closeRequested);
        QVERIFY(!testenv::run(state.submit()));
        // The user sees a fixed retry text, held in both submitError and formError; the server's
        // words appear only in the log.
        QCOMPARE(state.submitError(), std::optional<QString>(QStringLiteral("创建任务失败，请重试")));
        QCOMPARE(state.formError(), state.submitError());
        QVERIFY(logged(env, QStringLiteral("[ERROR] [CronTaskCreate] 创建任务失败")));
        QVERIFY(logged(env, QStringLiteral("任务名称重复")));
        // A refusal keeps the form open and submittable, with its values kept.
        QCOMPARE(closed.size(), 0);
        QVERIFY(state.canSubmit());
        QCOMPARE(state.selectedStocks(), QStringList{"600519"});  // every value kept
    }

    // While the registration runs, further presses do nothing.
    void singleSubmission() {
        testenv::TestEnv env(false);
        FakeForm f;
        // holdCreate keeps the create call pending until it is released, so the state stays
        // submitting.
        f.backend->holdCreate = true;
        testenv::run(f.state->loadData());
        f.fill();
        // The first submission is kept but not awaited, so it stays in flight while the later
        // presses are tried.
        auto first = f.state->submit();
        QVERIFY(f.state->isSubmitting());
        QVERIFY(!f.state->canSubmit());
        QVERIFY(!testenv::run(f.state->submit()));
        f.state->setFrequency(QStringLiteral("monthly"));  // inert too
        QCOMPARE(f.state->schedule().frequency, QStringLiteral("daily"));
        // The create call was recorded once, although submit was pressed twice.
        QCOMPARE(f.backend->created.size(), 1);
        // Releasing the held call completes it: submitting ends and credit is refreshed exactly
        // once.
        FakeCronBackend::release(f.backend->createCall);
        QVERIFY(!f.state->isSubmitting());
        QCOMPARE(f.creditRefreshes, 1);
    }

    // The form goes while its registration runs (at a sign-out, say): the late answer touches
    // nothing of it and tells nobody.
    void formGoneWhileSubmitting() {
        testenv::TestEnv env(false);
        FakeForm f;
        f.backend->holdCreate = true;
        testenv::run(f.state->loadData());
        f.fill();
        int created = 0;
        connect(f.state.get(), &CronTaskFormState::created, this, [&created] { ++created; });
        QCoro::Task<bool> submission = f.state->submit();
        // The create call must be pending when the state is destroyed, so that the answer arrives
        // after the form is gone.
        QVERIFY(f.backend->createCall);
        // The state is destroyed while the call is held. After the release the coroutine finishes,
        // but no created signal, credit refresh or toast follows.
        f.state.reset();
        FakeCronBackend::release(f.backend->createCall);
        QVERIFY(submission.isReady());
        QCOMPARE(created, 0);
        QCOMPARE(f.creditRefreshes, 0);
        QVERIFY(toasts().isEmpty());
    }

    // 管理连接 shows the channel manager; its close fetches the connections again, all ticked.
    void channelManagerReloads() {
        testenv::TestEnv env;
        QWidget window;
        window.resize(1100, 800);
        QPointer<QWidget> context;
        std::function<void()> closeManager;
        CronTaskFormHooks hooks;
        // The hook records the widget the manager was opened from and the callback to run when it
        // closes.
        hooks.channelManager = [&](QWidget *from, std::function<void()> onClosed) {
            context = from;
            closeManager = onClosed;
        };
        // Only the first connection fetch gets the scripted empty list; later fetches get the
        // server's two connections.
        env.server().script("GET", QStringLiteral("/api/channels/connections"), standin::Reply::envelope(QJsonArray{}),
                            1);
        auto *form = new CronTaskForm(&window, templ(), hooks);
        window.show();
        // The loads run through the event loop, so QTRY polls until they finish.
        QTRY_VERIFY(form->state()->connectionsLoaded());
        QVERIFY(form->state()->connections().isEmpty());
        // The manager button shows only while the form has no connection.
        QVERIFY(form->channelManagerButton()->isVisible());
        scrollTo(form, form->channelManagerButton());
        // The click waits until the hook has stored closeManager.
        QVERIFY(userinput::click(form->channelManagerButton(), [&closeManager] { return bool(closeManager); }));
        QCOMPARE(context.data(), form);
        // Calling the stored callback plays the manager closing. It starts a new fetch, which
        // brings two connections with check boxes and hides the button.
        closeManager();
        QTRY_COMPARE(form->state()->connections().size(), 2);
        QVERIFY(!form->channelManagerButton()->isVisible());
        QCOMPARE(form->connectionChecks().size(), 2);
    }

    // The stock picker: a filtered, checkable list kept in tick order; "关闭" returns nothing.
    void stockPicker() {
        testenv::TestEnv env(false);
        QWidget window;
        window.resize(1000, 800);
        window.show();
        // The third stock uses the keys "code" and "name"; it still appears as a row.
        const QList<QJsonObject> stocks = objs(R"([{"stockCode":"600519","stockName":"贵州茅台","py":"GZMT"},
            {"stockCode":"300750","stockName":"宁德时代","py":"NDSD"},{"code":"002594","name":"比亚迪","py":"BYD"},
            {"stockCode":"601318","stockName":"中国平安","py":"ZGPA"}])");
        // The outer optional says whether the dialog answered; the inner holds the chosen codes,
        // or nullopt when it closed without confirming.
        std::optional<std::optional<QStringList>> result;
        // The coroutine lambda takes its values as parameters, not captures: parameters are copied
        // into the coroutine frame, while captures would die with the temporary lambda. result is
        // a local of the test, so the pointer stays valid.
        const auto ask = [&](QStringList initial, bool loading) {
            result.reset();
            detach([](QPointer<QWidget> w, QList<QJsonObject> s, QStringList i, bool l,
                      std::optional<std::optional<QStringList>> *out) -> QCoro::Task<> {
                *out = co_await StockSelectDialog::ask(w, s, i, l);
            }(&window, stocks, initial, loading, &result));
        };
        // The initial code 000001 matches no row.
        ask({QStringLiteral("000001")}, false);
        StockSelectDialog *dialog = shown<StockSelectDialog>(&window);
        QVERIFY(dialog);
        QCOMPARE(dialog->countText(), QStringLiteral("已选 1 项"));  // a code no row shows still counts
        QCOMPARE(dialog->model()->rowCount(), 4);
        // Ticking rows 2, 0 and 3 adds 002594, 600519 and 601318 after 000001, giving four.
        dialog->toggleRow(2);
        dialog->toggleRow(0);
        dialog->toggleRow(3);
        QCOMPARE(dialog->countText(), QStringLiteral("已选 4 项"));
        // Unticking and reticking row 3 moves 601318 to the end of the tick order.
        dialog->toggleRow(3);
        dialog->toggleRow(3);
        QCOMPARE(dialog->model()->data(dialog->model()->index(2), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // "zg" matches only the py field ZGPA, leaving 601318. The "x" typed next makes "zgx",
        // which matches nothing.
        typeInto(dialog->searchField()->field(), QStringLiteral("zg"));
        QCOMPARE(dialog->model()->rowCount(), 1);
        QCOMPARE(stockCodeOf(dialog->model()->at(0)), QStringLiteral("601318"));
        typeInto(dialog->searchField()->field(), QStringLiteral("x"));
        QCOMPARE(dialog->bodyMode(), QStringLiteral("no-match"));
        // The clear button restores all four rows.
        QVERIFY(userinput::click(dialog->searchField()->clearButton()));
        QCOMPARE(dialog->model()->rowCount(), 4);
        // A tap on a row ticks it.
        const QRect row1 = dialog->list()->visualRect(dialog->model()->index(1));
        QVERIFY(userinput::click(dialog->list()->viewport(), {}, row1.center()));
        const auto answered = [&result] { return result.has_value(); };
        QVERIFY(userinput::click(dialog->confirmButton(), answered));
        // The result follows tick order: the initial code, then 002594, 600519 and 601318, then
        // 300750.
        QCOMPARE(*result, std::optional<QStringList>(QStringList{"000001", "002594", "600519", "601318", "300750"}));

        // A tick followed by closing gives nullopt, and the tick is dropped.
        ask({}, false);
        dialog = shown<StockSelectDialog>(&window);
        dialog->toggleRow(0);
        QVERIFY(userinput::click(dialog->closeButton(), answered));
        QCOMPARE(*result, std::optional<QStringList>());

        // With loading on, the body shows the loading mode. A tap at (3,3) on the dialog answers
        // with nothing chosen.
        ask({}, true);
        dialog = shown<StockSelectDialog>(&window);
        QCOMPARE(dialog->bodyMode(), QStringLiteral("loading"));
        QVERIFY(userinput::click(dialog, answered, QPoint(3, 3)));  // a tap outside: nothing
        QCOMPARE(*result, std::optional<QStringList>());

        ask({}, false);
        // A separate dialog built with no stocks shows the "none" mode. Deleting it leaves the
        // dialog that ask opened pending.
        dialog = new StockSelectDialog(&window, {}, {QStringLiteral("600519")}, false);
        QCOMPARE(dialog->bodyMode(), QStringLiteral("none"));
        delete dialog;
        // The asked one, deleted unanswered, answers nothing.
        delete shown<StockSelectDialog>(&window);
        // The answer may arrive later through the event loop, so the test waits for it.
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, std::optional<QStringList>());
    }

    // The form's messages on screen; "取消" and the dimmed layer close it, not while submitting.
    void formOnScreen() {
        testenv::TestEnv env(false);
        QWidget window;
        window.resize(1100, 860);
        int closes = 0;
        FakeForm seed;
        CronFormDeps deps;
        deps.backend = seed.backend;
        deps.timers = seed.timers;
        deps.today = [] { return kToday; };
        deps.refreshCredit = [] {};
        // The create call is held, so the second submit below stays pending while the layer is
        // tested.
        seed.backend->holdCreate = true;
        auto *form = new CronTaskForm(&window, templ(), {}, deps);
        QObject::connect(form, &TaskPageLayer::closeRequested, form, [&closes] { ++closes; });
        window.show();
        QTRY_VERIFY(form->state()->connectionsLoaded());
        // The agent box shows the label belonging to the template's agent value.
        QCOMPARE(form->agentBox()->currentText(), QStringLiteral("产业链研究智能体"));
        QVERIFY(form->agentBox()->isEnabled());
        // Submitting with no stocks or dates puts errors on those fields; the dates field reports
        // the missing start, and no form-level error appears.
        QVERIFY(userinput::click(form->submitButton()));
        QTRY_COMPARE(form->field(QStringLiteral("targetSubject"))->errorText(),
                     QStringLiteral("该模板需要分析标的，请选择自选股"));
        QCOMPARE(form->field(QStringLiteral("dates"))->errorText(), QStringLiteral("请选择开始日期"));
        QCOMPARE(form->formErrorText(), QString());
        // Emitting activated(1) acts like a user's pick, and the state takes the value "b".
        form->agentBox()->activated(1);
        QCOMPARE(form->state()->model(), QStringLiteral("b"));

        // A click at (4,4) lands on the dimmed layer outside the panel and emits closeRequested;
        // the cancel button emits it too.
        QVERIFY(userinput::click(form, {}, QPoint(4, 4)));
        QCOMPARE(closes, 1);
        QVERIFY(userinput::click(form->cancelButton()));
        QCOMPARE(closes, 2);

        form->state()->setSelectedStocks({QStringLiteral("600519")});
        form->state()->setStartDate(QStringLiteral("2025-03-05"));
        form->state()->setEndDate(QStringLiteral("2025-03-08"));
        // The form is valid now. The held create keeps it submitting, with the buttons disabled
        // and a dim click ignored.
        QVERIFY(userinput::click(form->submitButton()));
        QTRY_VERIFY(form->state()->isSubmitting());
        QCOMPARE(form->submitButton()->text(), QStringLiteral("创建中..."));
        QVERIFY(!form->submitButton()->isEnabled());
        QVERIFY(!form->cancelButton()->isEnabled());
        QVERIFY(userinput::click(form, {}, QPoint(4, 4)));
        QCOMPARE(closes, 2);
        // Making the create fail and then releasing it gives the form error and restores the
        // button text.
        seed.backend->createSucceeds = false;
        FakeCronBackend::release(seed.backend->createCall);
        QTRY_COMPARE(form->formErrorText(), QStringLiteral("创建任务失败，请重试"));
        QCOMPARE(form->submitButton()->text(), QStringLiteral("创建任务"));
    }

    // Ten stocks: every chip keeps its whole label and the chips wrap onto further rows inside the box.
    void stockChipsWrap() {
        testenv::TestEnv env(false);
        QWidget window;
        window.resize(1100, 860);
        FakeForm seed;
        QStringList codes;
        QJsonArray stocks;
        const QStringList names{"贵州茅台", "宁德时代", "比亚迪",   "中国平安", "招商银行",
                                "五粮液",   "隆基绿能", "东方财富", "药明康德", "迈瑞医疗"};
        for (int i = 0; i < names.size(); ++i) {
            // Pads i to two digits, so i = 3 gives "600003" and the codes run 600000 to 600009.
            const QString code = QStringLiteral("6000%1").arg(i, 2, 10, QLatin1Char('0'));
            codes << code;
            stocks.append(QJsonObject{{"stockCode", code}, {"stockName", names.at(i)}});
        }
        // The array is round-tripped through JSON text so objs builds the backend's list.
        seed.backend->stocks = objs(QJsonDocument(stocks).toJson().constData());
        CronFormDeps deps;
        deps.backend = seed.backend;
        deps.timers = seed.timers;
        deps.today = [] { return kToday; };
        deps.refreshCredit = [] {};
        auto *form = new CronTaskForm(&window, templ(), {}, deps);
        form->setGeometry(window.rect());
        window.show();
        QTRY_VERIFY(form->state()->connectionsLoaded());
        form->state()->setSelectedStocks(codes);
        // The chip labels equal the full names in selection order.
        QTRY_COMPARE(form->stockChipLabels(), names);
        QWidget *box = form->stockBox();
        // The box grows past one field's height once the chips wrap.
        QTRY_VERIFY(box->height() > TaskFieldBox::kHeight);
        QSet<int> rows;
        for (QAbstractButton *remove : form->stockChipRemovers()) {
            QWidget *chip = remove->parentWidget();
            // Each chip is at least as wide as its size hint and lies wholly inside the box;
            // distinct y positions count the rows.
            QVERIFY2(chip->width() >= chip->sizeHint().width(), "a chip is squeezed");
            const QRect inBox(chip->mapTo(box, QPoint(0, 0)), chip->size());
            QVERIFY2(box->rect().contains(inBox), "a chip lies outside the box");
            rows.insert(inBox.y());
        }
        QVERIFY(rows.size() > 1);
    }

    // The empty stock box is a whole field high, its hint shown whole.
    void emptyStockBoxIsAFieldHigh() {
        testenv::TestEnv env(false);
        QWidget window;
        window.resize(1100, 860);
        auto form = shownForm(window);
        QWidget *box = form.form->stockBox();
        QVERIFY(box->isVisible());
        // The box reaches at least kHeight even with no chips.
        QVERIFY2(box->height() >= TaskFieldBox::kHeight, qPrintable(QString::number(box->height())));
    }

    // A double click on the time field: its first click opens the picker, the second lands on the
    // picker's dim, and the picker stays.
    void doubleClickKeepsThePicker() {
        testenv::TestEnv env(false);
        QWidget window;
        window.resize(1100, 860);
        auto form = shownForm(window);
        QVERIFY(userinput::doubleClick(form.form->timeBox()));
        QVERIFY2(shown<TaskTimePicker>(&window), "the second press closed the picker");
        for (OverlayDialog *d : OverlayDialog::shownIn<OverlayDialog>(&window)) delete d;
    }

    // The time picker's step buttons carry their chevrons, and a click on one steps the hours.
    void timePickerSteps() {
        testenv::TestEnv env(false);
        QWidget window;
        window.resize(1100, 860);
        auto form = shownForm(window);
        // The click waits until the picker appears.
        QVERIFY(userinput::click(form.form->timeBox(), [&window] { return shown<TaskTimePicker>(&window); }));
        auto *clock = qobject_cast<AppTimePicker *>(shown<TaskTimePicker>(&window)->timeEdit());
        QVERIFY(clock);
        QTRY_VERIFY(clock->isVisible() && clock->width() > 0);
        // Looks inside the middle half of each step rect for more than three pixels within 40 of
        // the secondary text color. A 20×16 rect gives a 10×8 middle.
        const QImage drawn = clock->grab().toImage();
        const QColor ink = AppColors::textSecondary(clock);
        for (const bool up : {true, false}) {
            const QRect r = clock->stepRect(up);
            QVERIFY(!r.isEmpty());
            int inked = 0;
            const QRect middle = r.adjusted(r.width() / 4, r.height() / 4, -r.width() / 4, -r.height() / 4);
            for (int x = middle.left(); x <= middle.right(); ++x)
                for (int y = middle.top(); y <= middle.bottom(); ++y)
                    inked += screenshot::near(drawn.pixelColor(x, y), ink, 40) ? 1 : 0;
            QVERIFY2(inked > 3, up ? "no chevron on the step up" : "no chevron on the step down");
        }
        // The picker starts at the template's 09:30, and one click on step-up adds an hour to give
        // 10:30.
        QCOMPARE(clock->time(), QTime(9, 30));
        QVERIFY(userinput::click(
            clock, [clock] { return clock->time() != QTime(9, 30); }, clock->stepRect(true).center()));
        QCOMPARE(clock->time(), QTime(10, 30));
    }

    // "按周": the weekday list shows all seven days at once, 周日 too, with nothing to scroll, also
    // when the box lies near the bottom of the screen (the list goes above it then).
    void weekdayListShowsEveryDay_data() {
        QTest::addColumn<int>("roomBelow");  // from the box's bottom to the screen's; 0: where it falls
        QTest::addColumn<int>("brightness");
        QTest::newRow("room below, light") << 0 << int(Brightness::light);
        QTest::newRow("near the screen's bottom, dark") << 60 << int(Brightness::dark);
    }
    void weekdayListShowsEveryDay() {
        QFETCH(int, roomBelow);
        QFETCH(int, brightness);
        testenv::TestEnv env(false);
        // Applies the app's style sheet for the row's brightness; the last line restores light so
        // later tests start light.
        screenshot::applyTheme(Brightness(brightness));  // the app's style sheet, as the app runs
        QWidget window;
        window.resize(1100, 760);
        auto form = shownForm(window);
        // The second frequency button switches to weekly, which shows the weekday box.
        QVERIFY(userinput::click(form.form->frequencyButtons().at(1)));
        QComboBox *weekday = form.form->weekdayBox();
        QTRY_VERIFY(weekday->isVisible());
        const QRect screen = window.screen()->availableGeometry();
        // Moves the window so the box's bottom sits roomBelow pixels above the screen's bottom;
        // the QTRY allows 2 px of slack.
        if (roomBelow > 0) {
            const int boxBottom = weekday->mapTo(&window, QPoint(0, weekday->height())).y();
            window.move(window.x(), screen.bottom() - roomBelow - boxBottom);
            QTRY_VERIFY(weekday->mapToGlobal(QPoint(0, weekday->height())).y() >= screen.bottom() - roomBelow - 2);
        } else {
            window.move(window.x(), screen.top());
        }
        QAbstractItemView *days = weekday->view();
        QVERIFY(userinput::click(weekday, [days] { return days->isVisible(); }));
        QCOMPARE(days->model()->rowCount(), 7);
        for (QWidget *w : days->window()->findChildren<QWidget *>()) {
            // QComboBoxPrivateScroller is Qt's internal class for the popup's scroll arrows; a
            // visible one means the list does not fit.
            if (w->inherits("QComboBoxPrivateScroller")) QVERIFY2(!w->isVisible(), "the list shows a scroll arrow");
        }
        const QRect shown = days->viewport()->rect();
        // Every row's rect must lie within the viewport, so no day is cut off.
        for (int row = 0; row < 7; ++row) {
            const QRect r = days->visualRect(days->model()->index(row, 0));
            QVERIFY2(r.top() >= shown.top() && r.bottom() <= shown.bottom(),
                     qPrintable(days->model()->index(row, 0).data().toString() + QStringLiteral(" is cut off")));
        }
        // The popup lies wholly on screen; with 60 px below the box, it has to open above it.
        QVERIFY(screen.contains(days->window()->geometry()));
        screenshot::save(days->window()->grab().toImage(), Brightness(brightness) == Brightness::dark
                                                               ? QStringLiteral("task_weekday_list_dark")
                                                               : QStringLiteral("task_weekday_list_light"));
        // Escape closes the popup and the click waits until it hides.
        QVERIFY(userinput::pressKey(days, Qt::Key_Escape, [days] { return !days->isVisible(); }));
        screenshot::applyTheme(Brightness::light);
    }

    void screenshots() {
        MIREL_PICTURES_ONLY();
        testenv::TestEnv env(false);
        // makeForm returns a factory that builds the host. The heap FakeForm is deleted when the
        // host is destroyed, so the backend and timers last as long as the form shown.
        const auto makeForm = [](bool errors) {
            return [errors]() -> QWidget * {
                auto *host = new QWidget;
                host->setFixedSize(1100, 860);
                auto *f = new FakeForm();
                // Two connected channels, so the notify section renders with both rows.
                f->backend->connections = QList<ChannelConnectionModel>{
                    ChannelConnectionModel{QStringLiteral("c1"), QStringLiteral("email"), QStringLiteral("connected"),
                                           QStringLiteral("z***@example.com")},
                    ChannelConnectionModel{QStringLiteral("c2"), QStringLiteral("feishu-webhook"),
                                           QStringLiteral("connected"), QStringLiteral("飞书群「投研晨会」···3f9a")}};
                CronFormDeps deps;
                deps.backend = f->backend;
                deps.timers = f->timers;
                deps.today = [] { return kToday; };
                deps.refreshCredit = [] {};
                auto *form = new CronTaskForm(host, templ(QStringLiteral("WEEK"), QStringLiteral("16:00")), {}, deps);
                form->setGeometry(host->rect());
                // drainEvents lets the loads answer before the state is edited.
                drainEvents();
                if (errors) {
                    // An empty name and a start before kToday, submitted so the messages render.
                    form->state()->setTaskName(QString());
                    form->state()->setStartDate(QStringLiteral("2025-03-01"));
                    testenv::run(form->state()->submit());
                } else {
                    form->state()->setSelectedStocks({QStringLiteral("600519"), QStringLiteral("300750")});
                    form->state()->setStartDate(QStringLiteral("2025-03-05"));
                    form->state()->setEndDate(QStringLiteral("2025-12-31"));
                    // Unticking the second channel shows both check states in one picture.
                    form->state()->setConnectionSelected(1, false);
                }
                QObject::connect(host, &QObject::destroyed, [f] { delete f; });
                return host;
            };
        };
        screenshot::renderBoth(makeForm(false), QStringLiteral("task_cron_form"), 1148);
        screenshot::renderBoth(makeForm(true), QStringLiteral("task_cron_form_errors"), 1148);
        screenshot::renderBoth(
            []() -> QWidget * {
                auto *host = new QWidget;
                host->setFixedSize(1100, 760);
                // The zero-delay timer builds the dialog from the event loop, after the factory
                // has returned the host.
                QTimer::singleShot(0, host, [host] {
                    auto *d = new StockSelectDialog(host->window(),
                                                    objs(R"([{"stockCode":"600519","stockName":"贵州茅台","py":"GZMT"},
                        {"stockCode":"300750","stockName":"宁德时代","py":"NDSD"},{"stockCode":"002594","stockName":"比亚迪","py":"BYD"},
                        {"stockCode":"601318","stockName":"中国平安","py":"ZGPA"},{"stockCode":"000858","stockName":"五粮液","py":"WLY"}])"),
                                                    {QStringLiteral("300750"), QStringLiteral("600519")}, false);
                    Q_UNUSED(d);
                });
                return host;
            },
            QStringLiteral("task_stock_picker"), 1148);
        screenshot::renderBoth(
            []() -> QWidget * {
                auto *host = new QWidget;
                host->setFixedSize(1100, 760);
                QTimer::singleShot(0, host, [host] {
                    // Given kToday, kLastSelectableDay and kToday plus three days, which is
                    // 2025-03-08.
                    new TaskDatePicker(host->window(), QStringLiteral("选择开始日期"), kToday, kLastSelectableDay,
                                       kToday.addDays(3));
                });
                return host;
            },
            QStringLiteral("task_date_picker"), 1148);
        screenshot::renderBoth(
            []() -> QWidget * {
                auto *host = new QWidget;
                host->setFixedSize(1100, 560);
                QTimer::singleShot(0, host, [host] { new TaskTimePicker(host->window(), ClockTime{16, 35}); });
                return host;
            },
            QStringLiteral("task_time_picker"), 1148);
    }

private:
    // Sends a press and a release for each character with Key_unknown; the event's text carries
    // the character, so the field receives it as typed input.
    static void typeInto(QWidget *field, const QString &text) {
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
};

MIREL_TEST_MAIN(TestCronTaskForm)
#include "tst_cron_task_form.moc"
