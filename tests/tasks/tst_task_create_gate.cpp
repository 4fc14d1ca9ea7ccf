// The way into task creation against the stand-in: the credit gate, the watchlist gate with its
// cache and its failures, and the two dialogs with where their actions lead.
#include "data/api/user_stock_api.h"
#include "data/local/local_cache.h"
#include "data/network/dio_client.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/app_button.h"
#include "features/credit/credit_providers.h"
#include "features/credit/pages/account_center_page.h"
#include "features/credit/pages/recharge_section.h"
#include "features/tasks/task_create_dialogs.h"
#include "features/tasks/task_create_gate.h"
#include "features/tasks/tasks_page.h"
#include "features/tasks/template_picker.h"
#include "screenshot.h"
#include "standin/credit_state.h"
#include "standin/stock_state.h"
#include "standin/task_state.h"
#include "task_expect.h"
#include "task_fakes.h"
#include "tasks_page_host.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Watchlist endpoint path. Whether any request reached it tells a test if the watchlist gate ran
// at all.
const QString kWatchlist = QStringLiteral("/api/user-stock/list");

// Reports whether any line the environment logged contains part as a substring. The gate tests
// read the log because checkHasStocks returns only a bool and cannot say whether the cache was
// consulted.
bool logged(const testenv::TestEnv &env, const QString &part) {
    for (const QString &line : env.logLines()) {
        if (line.contains(part)) return true;
    }
    return false;
}

// Writes the given amount as the server's balance and zeroes frozen, so the figure passed in is
// the only credit value a test varies.
void setAvailable(testenv::TestEnv &env, double available) {
    auto &credit = env.server().state<standin::CreditState>();
    credit.balance = available;
    credit.frozen = 0;
}

// Switches seeding off as well as clearing the lists, so the server answers the watchlist request
// with no rows.
void emptyWatchlist(testenv::TestEnv &env) {
    auto &stocks = env.server().state<standin::StockState>();
    stocks.seedWatchlists = false;
    stocks.watchlists.clear();
}

// Two watchlist items used to fill the local cache. watchlistGate expects the log to count exactly
// 2 of them.
QList<UserStockItem> twoStocks() {
    UserStockItem a, b;
    a.stockCode = QStringLiteral("600519");
    a.stockName = QStringLiteral("贵州茅台");
    b.stockCode = QStringLiteral("300750");
    b.stockName = QStringLiteral("宁德时代");
    return {a, b};
}

// Holds the shown page and records what its outward hooks received. goWatchlist counts
// watchlistRequested signals. accountTabs collects the initial tab of each account-centre opening.
// accountContext keeps the widget it was opened for, and as a QPointer it reads null once that
// widget is gone. closeAccountCenter is the callback the page handed over for when the centre
// closes.
struct Shown {
    std::unique_ptr<QWidget> window;
    TasksPage *page = nullptr;
    int goWatchlist = 0;
    QList<int> accountTabs;
    QPointer<QWidget> accountContext;
    std::function<void()> closeAccountCenter;
};

// Builds a 1200×820 window with the TasksPage filling it and shows it. The accountCenter overlay
// is swapped for a recorder, so no account page is built. A test then calls closeAccountCenter
// itself to act as the user closing the centre.
std::unique_ptr<Shown> showPage() {
    auto s = std::make_unique<Shown>();
    s->window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(s->window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    TasksPageOptions options = testTasksPageOptions(nullptr, true);
    Shown *raw = s.get();
    options.overlays.accountCenter = [raw](QWidget *context, int initialTab, std::function<void()> onClosed) {
        raw->accountTabs << initialTab;
        raw->accountContext = context;
        raw->closeAccountCenter = onClosed;
    };
    s->page = new TasksPage(std::move(options), s->window.get());
    // The page is the context object, so the counter stops being bumped once the page is
    // destroyed.
    QObject::connect(s->page, &TasksTabView::watchlistRequested, s->page, [raw] { ++raw->goWatchlist; });
    layout->addWidget(s->page);
    s->window->resize(1200, 820);
    s->window->show();
    return s;
}

// Returns the first notice dialog currently shown in the window, or nullptr when there is none.
// QTRY_VERIFY can therefore poll for a dialog to appear or to go away.
TaskNoticeDialog *noticeIn(QWidget *window) {
    const QList<TaskNoticeDialog *> shown = OverlayDialog::shownIn<TaskNoticeDialog>(window);
    return shown.isEmpty() ? nullptr : shown.first();
}

}  // namespace

class TestTaskCreateGate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function. User "10001" is the id the watchlist cache key is built from
    // in watchlistGate. Both credit notifiers are reset so that a balance fetched in one test does
    // not carry into the next.
    void init() {
        UserNotifier::instance().setUser(UserInfo{QStringLiteral("10001")});
        CreditStatusNotifier::instance().resetForTests();
        CreditAccountNotifier::instance().resetForTests();
    }
    void cleanup() { UserNotifier::instance().clear(); }

    // The amount is written with two decimals and keeps its sign. For example, 0.004 shows as
    // "0.00" and -3.5 as "-3.50".
    void creditText_data() {
        QTest::addColumn<double>("available");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << 0.0 << "0.00";
        QTest::newRow("negative") << -3.5 << "-3.50";
        QTest::newRow("rounded") << 0.004 << "0.00";
    }
    void creditText() {
        QFETCH(double, available);
        QFETCH(QString, shown);
        QCOMPARE(creditShortText(available),
                 QStringLiteral("您的积分余额不足（当前余额 %1 积分），请充值后再创建任务。").arg(shown));
    }

    // Exactly 0 stops at "积分不足"; 0.01 goes on to the picker.
    void creditGate_data() {
        QTest::addColumn<double>("available");
        QTest::addColumn<bool>("passes");
        QTest::newRow("0 blocks") << 0.0 << false;
        QTest::newRow("0.01 passes") << 0.01 << true;
    }
    // Drives TasksPageState without any widget. With a balance of 0, creditDialogRequested fires
    // once, carrying the available amount 0.0, and the picker stays shut.
    void creditGate() {
        QFETCH(double, available);
        QFETCH(bool, passes);
        testenv::TestEnv env;
        setAvailable(env, available);
        TasksPageDeps deps;
        deps.timers = std::make_shared<ManualTaskTimers>();
        deps.followTabs = false;
        TasksPageState state(deps);
        QSignalSpy credit(&state, &TasksPageState::creditDialogRequested);
        // testenv::run carries startCreate through to its end before the picker state and the spy
        // are read.
        testenv::run(state.startCreate());
        QCOMPARE(state.isPickerOpen(), passes);
        QCOMPARE(credit.size(), passes ? 0 : 1);
        if (!passes) QCOMPARE(credit.first().first().toDouble(), 0.0);
        // The balance was asked for first; the watchlist only when the balance let the user on.
        QVERIFY(!env.server().requestsTo(QStringLiteral("/api/credit/account/status")).isEmpty());
        // The watchlist is requested exactly when the credit gate passed, so the two gates run in
        // order and the second is skipped on a block.
        QCOMPARE(env.server().requestsTo(kWatchlist).isEmpty(), !passes);
    }

    void watchlistGate_data() {
        QTest::addColumn<bool>("serverRows");
        QTest::addColumn<bool>("cacheRows");
        QTest::addColumn<bool>("passes");
        QTest::newRow("the server's stocks; no cache read") << true << false << true;
        QTest::newRow("empty answer, a cache of two") << false << true << true;
        QTest::newRow("empty answer, empty cache") << false << false << false;
    }
    // Three rows cover the gate. Server rows pass without reading the cache. An empty answer falls
    // back to the cache and passes when it holds items. An empty answer with an empty cache
    // blocks.
    void watchlistGate() {
        QFETCH(bool, serverRows);
        QFETCH(bool, cacheRows);
        QFETCH(bool, passes);
        testenv::TestEnv env;
        if (!serverRows) emptyWatchlist(env);
        // The cache key uses the same id as the user set in init, so the gate finds these items.
        if (cacheRows)
            LocalCache::saveList<UserStockItem>(UserStockApi::cacheKey(QStringLiteral("10001")), twoStocks());
        QCOMPARE(testenv::run(checkHasStocks(CreateGateDeps::defaults())), passes);
        // The API result is logged on every row. The cache line appears only when the server
        // returned nothing.
        QVERIFY(logged(env, QStringLiteral("[INFO] [TasksPage] _checkHasStocks: API 返回 ")));
        QCOMPARE(logged(env, QStringLiteral("_checkHasStocks: 缓存有 ")), !serverRows);
        if (cacheRows) QVERIFY(logged(env, QStringLiteral("_checkHasStocks: 缓存有 2 条自选股")));
    }

    // A watchlist that does not answer within its limit lets the user on, after the warning.
    void watchlistTimeout() {
        testenv::TestEnv env;
        // Shortens UserStockApi::callLimit to 200ms so the hung reply runs into the limit quickly.
        testenv::LimitGuard limit(UserStockApi::callLimit, 200ms);
        env.server().script("GET", kWatchlist, standin::Reply::hang());
        // A timed-out check returns true. A failure never blocks creation, and the warning log is
        // its only trace.
        QVERIFY(testenv::run(checkHasStocks(CreateGateDeps::defaults())));
        QVERIFY(logged(env, QStringLiteral("[WARN] [TasksPage] 检查自选股数量失败 | ")));
        QVERIFY(!logged(env, QStringLiteral("缓存有")));
    }

    // A failed request is no empty answer: the cache is not read.
    void watchlistFailure() {
        testenv::TestEnv env;
        // A 500 reply also passes the gate. The "缓存有" line stays absent, showing that an error is
        // not handled like an empty answer.
        env.server().script("GET", kWatchlist, standin::Reply::error(500, QStringLiteral("down")));
        QVERIFY(testenv::run(checkHasStocks(CreateGateDeps::defaults())));
        QVERIFY(logged(env, QStringLiteral("检查自选股数量失败 | ")));
        QVERIFY(!logged(env, QStringLiteral("缓存有")));
    }

    void cacheKeyWithoutUser() {
        testenv::TestEnv env;
        // With no user and no client id, the key ends in "default". With " 77 " it ends in "77",
        // so the id is trimmed before use.
        UserNotifier::instance().clear();
        DioClient::instance().setUserId(std::nullopt);
        QCOMPARE(CreateGateDeps::defaults().watchlistCacheKey(), QStringLiteral("cache_watchlist_default"));
        DioClient::instance().setUserId(QStringLiteral(" 77 "));
        QCOMPARE(CreateGateDeps::defaults().watchlistCacheKey(), QStringLiteral("cache_watchlist_77"));
        // Clears the client id again so later tests do not inherit it.
        DioClient::instance().setUserId(std::nullopt);
    }

    // "积分不足" → "去充值": the account centre on its first tab; closing it refreshes the balance
    // and opens no picker.
    void creditDialogToRecharge() {
        testenv::TestEnv env;
        setAvailable(env, 0);
        auto s = showPage();
        // Balance 0, so the click must stop at the credit notice rather than reach the watchlist
        // check.
        QVERIFY(userinput::click(s->page->createButton()));
        QTRY_VERIFY(noticeIn(s->window.get()));
        TaskNoticeDialog *dialog = noticeIn(s->window.get());
        QCOMPARE(dialog->options().title, QStringLiteral("积分不足"));
        QCOMPARE(dialog->options().text, creditShortText(0));
        // The click helper waits until the recorder has seen an account-centre opening.
        QVERIFY(userinput::click(dialog->actionButton(), [&s] { return !s->accountTabs.isEmpty(); }));
        // The account centre opens on tab 0, the dialog is already gone, and the page itself is
        // passed as the context.
        QCOMPARE(s->accountTabs, QList<int>{0});
        QVERIFY(!noticeIn(s->window.get()));
        QCOMPARE(s->accountContext.data(), s->page);

        // Clearing recorded requests first means the checks below see only requests caused by
        // closing the account centre.
        env.server().clearRequests();
        s->closeAccountCenter();
        QTRY_VERIFY(!env.server().requestsTo(QStringLiteral("/api/credit/account/status")).isEmpty());
        QTRY_VERIFY(!env.server().requestsTo(QStringLiteral("/api/credit/account")).isEmpty());
        // After the balance refresh, the picker is not opened automatically.
        QVERIFY(!s->page->state()->isPickerOpen());

        // "我知道了" and a tap outside only close it.
        QVERIFY(userinput::click(s->page->createButton()));
        QTRY_VERIFY(noticeIn(s->window.get()));
        // Clicks at (5,5) inside the dialog widget, the spot the file treats as a tap outside the
        // notice's panel.
        QVERIFY(userinput::click(noticeIn(s->window.get()), {}, QPoint(5, 5)));
        QTRY_VERIFY(!noticeIn(s->window.get()));
        // accountTabs still holds a single entry, so neither the dismiss button nor the outside
        // tap opened the account centre.
        QCOMPARE(s->accountTabs.size(), 1);
    }

    // "请先创建我的自选" → "去添加自选" switches to the watchlist.
    void noStocksDialogToWatchlist() {
        testenv::TestEnv env;
        // A balance of 50 passes the credit gate, so the empty watchlist is what stops creation.
        setAvailable(env, 50);
        emptyWatchlist(env);
        auto s = showPage();
        QVERIFY(userinput::click(s->page->createButton()));
        QTRY_VERIFY(noticeIn(s->window.get()));
        TaskNoticeDialog *dialog = noticeIn(s->window.get());
        QCOMPARE(dialog->options().title, QStringLiteral("请先创建我的自选"));
        QCOMPARE(dialog->options().text, QStringLiteral("您的自选股列表为空，请先添加自选股后再创建任务。"));
        QCOMPARE(dialog->options().dismissText, QStringLiteral("我知道了"));
        // The action emits watchlistRequested exactly once and leaves the picker closed.
        QVERIFY(userinput::click(dialog->actionButton(), [&s] { return s->goWatchlist > 0; }));
        QCOMPARE(s->goWatchlist, 1);
        QVERIFY(!s->page->state()->isPickerOpen());
    }

    // With credit and stocks the picker opens; it shows the templates in sort order, "暂无模板"
    // without any, and its close button clears it.
    void pickerOpens() {
        testenv::TestEnv env;
        setAvailable(env, 50);
        auto s = showPage();
        // Waits for the templates to finish loading, so the picker opens straight into list mode
        // with every demo template.
        QTRY_VERIFY(!s->page->state()->isTemplatesLoading());
        QTRY_COMPARE(s->page->state()->templates().size(), standin::demoTaskTemplates().size());
        QVERIFY(userinput::click(s->page->createButton()));
        QTRY_VERIFY(s->page->overlay(QStringLiteral("picker")));
        auto *picker = qobject_cast<TemplatePicker *>(s->page->overlay(QStringLiteral("picker")));
        QVERIFY(picker);
        QCOMPARE(picker->bodyMode(), QStringLiteral("list"));
        QCOMPARE(picker->model()->rowCount(), standin::demoTaskTemplates().size());
        QCOMPARE(picker->model()->at(0).sortOrder, std::optional<qint64>(1));
        QCOMPARE(picker->model()->at(1).sortOrder, std::optional<qint64>(2));  // the snake_case record
        // On a 1200-wide window the panel is 560 wide. On a 580-wide one it is 548, 32 less than
        // the window.
        QCOMPARE(TemplatePicker::panelWidth(1200), 560);
        QCOMPARE(TemplatePicker::panelWidth(580), 548);
        // A tap on the dimmed area does nothing.
        QVERIFY(userinput::click(picker, {}, QPoint(5, 5)));
        QVERIFY(s->page->overlay(QStringLiteral("picker")));
        // Only the close button clears the picker, both from the state and from the page's
        // overlays.
        QVERIFY(userinput::click(picker->closeButton()));
        QVERIFY(!s->page->state()->isPickerOpen());
        QVERIFY(!s->page->overlay(QStringLiteral("picker")));
    }

    void pickerStates() {
        // A picker that has had no setTemplates call yet shows loading.
        TemplatePicker picker(nullptr);
        QCOMPARE(picker.bodyMode(), QStringLiteral("loading"));
        picker.setTemplates({}, false);
        QCOMPARE(picker.bodyMode(), QStringLiteral("empty"));
        TaskTemplate t;
        t.id = 1;
        // The loading flag wins over having templates. Only loaded and non-empty gives list, and
        // loaded and empty gives empty.
        picker.setTemplates({t}, true);
        QCOMPARE(picker.bodyMode(), QStringLiteral("loading"));
        picker.setTemplates({t}, false);
        QCOMPARE(picker.bodyMode(), QStringLiteral("list"));
    }

    // DAY becomes the "每日" prefix, and any other type is shown raw before the time. An empty type
    // yields an empty string even when a time is set.
    void cardSchedule_data() {
        QTest::addColumn<QString>("cronType");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("shown");
        QTest::newRow("daily") << "DAY"
                               << "09:30"
                               << "每日 09:30";
        QTest::newRow("another type") << "HOUR"
                                      << "09:30"
                                      << "HOUR 09:30";
        QTest::newRow("no type, a time") << ""
                                         << "09:30"
                                         << "";
    }
    void cardSchedule() {
        QFETCH(QString, cronType);
        QFETCH(QString, time);
        QFETCH(QString, shown);
        TaskTemplate t;
        t.defaultCronType = cronType;
        t.defaultExecuteTime = time;
        QCOMPARE(TemplateCardDelegate::scheduleText(t), shown);
    }

    void screenshots() {
        MIREL_PICTURES_ONLY();
        testenv::TestEnv env(false);
        QList<TaskTemplate> templates;
        for (const QJsonValue &v : standin::demoTaskTemplates()) templates << TaskTemplate::fromJson(v.toObject());
        // A template holding only an id and a name, so one card renders with neither category nor
        // schedule.
        TaskTemplate bare;
        bare.id = 9;
        bare.templateName = QStringLiteral("自定义分析（无分类、无周期）");
        templates << bare;
        screenshot::renderBoth(
            [&]() -> QWidget * {
                auto *host = new QWidget;
                host->setFixedSize(1100, 760);
                auto *picker = new TemplatePicker(host);
                picker->setTemplates(templates, false);
                picker->setGeometry(host->rect());
                return host;
            },
            QStringLiteral("task_template_picker"), 1148);
        screenshot::renderBoth(
            [&]() -> QWidget * {
                auto *host = new QWidget;
                host->setFixedSize(1100, 600);
                // The notice is created on a zero-delay timer after the host has been returned,
                // and it is parented to host->window() rather than to host.
                QTimer::singleShot(
                    0, host, [host] { new TaskNoticeDialog(host->window(), TaskNoticeDialog::creditOptions(0)); });
                return host;
            },
            QStringLiteral("task_credit_dialog"), 1148);
    }
};

MIREL_TEST_MAIN(TestTaskCreateGate)
#include "tst_task_create_gate.moc"
