// The account centre's roads against the stand-in server, clicked as a user clicks: the records'
// date filter through the calendar, paying a waiting order from the orders tab, and answers that
// are not what was asked for (a credit status without its fields, a coupon refused inside its
// answer, an order answer without its number) shown as the failures they are.

#include "account_center_rig.h"
#include "data/local/local_cache.h"
#include "design/widgets/app_button.h"
#include "design/widgets/styled_text.h"
#include "features/chat/chat_page.h"
#include "features/chat/credit_warning_banner.h"
#include "features/credit/credit_balance_chip.h"
#include "features/credit/date_range.h"
#include "features/credit/pages/credit_records_list.h"
#include "features/credit/pages/date_filter_bar.h"
#include "features/credit/pages/date_picker_dialog.h"
#include "features/credit/pages/orders_tab.h"
#include "features/credit/pages/pay_order_dialog.h"
#include "features/credit/pages/recharge_section.h"
#include "features/credit/pages/redeem_coupon_dialog.h"
#include "home_shell.h"
#include "standin/credit_state.h"
#include "test_main.h"
#include "user_input.h"

#include <QJsonDocument>

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QListView>
#include <QtTest>

namespace {

const QString kRoadOrders = QStringLiteral("/api/credit/recharge/orders");
const QString kRoadTransactions = QStringLiteral("/api/credit/transactions");

int getsTo(testenv::TestEnv &env, const QString &path) {
    int n = 0;
    for (const standin::Request &r : env.server().requestsTo(path)) n += r.method == "GET" ? 1 : 0;
    return n;
}

DatePickerDialog *shownPicker(QWidget *window) {
    const QList<DatePickerDialog *> shown = DatePickerDialog::shownIn(window);
    return shown.isEmpty() ? nullptr : shown.first();
}

// Opens the picker of `box`, clicks `day` in its calendar (through the month arrows when it lies
// in another month) and confirms; true once `taken` holds.
bool pickRecordsDay(QWidget *window, QAbstractButton *box, QDate day, const std::function<bool()> &taken) {
    if (!userinput::click(box, [window] { return shownPicker(window) != nullptr; })) return false;
    DatePickerDialog *picker = shownPicker(window);
    QCalendarWidget *calendar = picker->calendar();
    if (!userinput::clickDay(calendar, day, [calendar, day] { return calendar->selectedDate() == day; })) return false;
    return userinput::click(picker->okButton(), taken);
}

}  // namespace

class TestCreditRoadsE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        env_ = std::make_unique<testenv::TestEnv>();
        centerrig::signIn();
        ToastNotifier::instance().resetForTests();
    }
    void cleanup() {
        env_.reset();
        centerrig::signIn(false);
    }

    // The records tab: a start day, then an end day from the calendar; the records are asked for
    // that range.
    void recordsDateFilter() {
        centerrig::Rig rig(2);
        CreditRecordsList *list = rig.page->recordsList();
        QTRY_COMPARE(list->shownState(), QStringLiteral("list"));
        QTRY_VERIFY(!list->notifier()->state().loading);
        DateFilterBar *bar = rig.page->dateBar();
        QWidget *window = rig.window.get();
        const QDate today = QDate::currentDate();
        // The start two months back, through the calendar's month arrows.
        const QDate start = today.addMonths(-2), end = today.addDays(-10);
        const int before = getsTo(*env_, kRoadTransactions);
        QVERIFY2(pickRecordsDay(window, bar->startBox(), start,
                                [bar, start] { return bar->startBox()->text() == DateRules::dayText(start); }),
                 "the start day never arrived");
        QCOMPARE(getsTo(*env_, kRoadTransactions), before);  // half a range asks for nothing
        QVERIFY2(pickRecordsDay(window, bar->endBox(), end,
                                [this, before] { return getsTo(*env_, kRoadTransactions) > before; }),
                 "the range never reached the records");
        QCOMPARE(env_->server().requestsTo(kRoadTransactions).last().query.toString(),
                 QStringLiteral("pageNum=1&pageSize=10&start=%1&end=%2")
                     .arg(DateRules::dayText(start), DateRules::dayText(end)));
        QCOMPARE(rig.page->dateRange()->start, start);
        QCOMPARE(rig.page->dateRange()->end, end);
    }

    // The orders tab: "去支付" on a waiting order opens the pay dialog; "完成支付后点击关闭" closes it
    // and the orders are asked for again.
    void payAnOrder() {
        centerrig::Rig rig(1);
        OrdersTab *tab = rig.page->ordersTab();
        QTRY_COMPARE(tab->shownState(), QStringLiteral("list"));
        OrdersModel *model = tab->model();
        int waiting = -1;
        for (int row = 0; row < model->rowCount() && waiting < 0; ++row) {
            if (model->order(row).payStatus == 0) waiting = row;
        }
        QVERIFY(waiting >= 0);
        QListView *view = tab->listView();
        view->scrollTo(model->index(waiting, 0));
        QTRY_VERIFY(view->viewport()->rect().intersects(view->visualRect(model->index(waiting, 0))));
        const QRect pay =
            OrderCardDelegate::payButtonRect(view->visualRect(model->index(waiting, 0)), model->order(waiting));
        QVERIFY(!pay.isEmpty());
        QWidget *window = rig.window.get();
        QVERIFY2(userinput::click(
                     view->viewport(), [window] { return !PayOrderDialog::shownIn(window).isEmpty(); }, pay.center()),
                 "去支付 opened nothing");
        PayOrderDialog *dialog = PayOrderDialog::shownIn(window).first();
        QCOMPARE(dialog->order().orderNo, model->order(waiting).orderNo);
        const int listed = getsTo(*env_, kRoadOrders);
        QVERIFY2(userinput::click(dialog->doneButton(), [this, listed] { return getsTo(*env_, kRoadOrders) > listed; }),
                 "the orders were not asked for again");
        QVERIFY(PayOrderDialog::shownIn(window).isEmpty());
        QTRY_COMPARE(tab->shownState(), QStringLiteral("list"));
    }

    // A status answer without the status's fields, or with them of another kind, is a failed
    // fetch: the chip keeps the balance it showed, no banner says the credits are gone, and the
    // cached status the next start shows stays the one read before.
    void statusWithoutItsFields_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("a list where the status belongs") << QByteArray(R"({"code":200,"data":{"items":[]}})");
        QTest::newRow("amounts of another kind")
            << QByteArray(R"({"code":200,"data":{"available":[],"balance":"NaN","status":"critical"}})");
        QTest::newRow("an empty object") << QByteArray(R"({"code":200,"data":{}})");
    }
    void statusWithoutItsFields() {
        QFETCH(QByteArray, body);
        fixture::HomeShell shell({1280, 860}, {.active = true, .page = fixture::realChatOptions()});
        QVERIFY(shell.page);
        auto *chip = shell.window.findChild<CreditBalanceChip *>();
        auto *chat = qobject_cast<ChatPage *>(shell.page->chatPage());
        QVERIFY(chip && chat);
        const QString balance = QString::number(env_->server().state<standin::CreditState>().available(), 'f', 2);
        QTRY_COMPARE(chip->valueText(), balance);
        QTRY_VERIFY(LocalCache::loadObject(CreditStatusNotifier::cacheKey()));
        const QJsonObject cached = *LocalCache::loadObject(CreditStatusNotifier::cacheKey());
        const CreditBalanceStatus before = CreditStatusNotifier::instance().state();
        QVERIFY(!chat->banner()->isVisible());

        // Every status answer from now on is the one of the row, whichever fetch asks.
        const QString kStatus = QStringLiteral("/api/credit/account/status");
        fixture::waitQuiet(*env_, kStatus);
        env_->server().script("GET", kStatus, standin::Reply::raw(body));
        const qsizetype asked = env_->server().requestsTo(kStatus).size();
        testenv::run(CreditStatusNotifier::instance().fetch());  // as after every run
        QVERIFY(env_->server().requestsTo(kStatus).size() > asked);
        QVERIFY(testenv::drainPosted());
        QCOMPARE(chip->valueText(), balance);
        QVERIFY(!chat->banner()->isVisible());
        QCOMPARE(CreditStatusNotifier::instance().state(), before);
        QCOMPARE(LocalCache::loadObject(CreditStatusNotifier::cacheKey()), std::optional<QJsonObject>(cached));
    }

    // A redemption refused by the envelope inside its answer shows the service's text in the
    // form, no success, and the coupon stays usable.
    void couponRefusedInsideItsAnswer() {
        centerrig::Rig rig;
        QTRY_VERIFY(rig.formReady());
        RechargeSection *section = rig.page->rechargeSection();
        QVERIFY(userinput::click(section->modeButton(1)));
        RedeemCouponDialog *form = section->redeemForm();
        QTRY_VERIFY(form && !form->isLoading());
        const qsizetype usable = form->usable().size();
        QVERIFY(usable > 0);
        const QString code = form->usable().first().couponCode;
        env_->server().script("POST", QStringLiteral("/api/coupon/redeem"),
                              standin::Reply::raw(R"({"code":200,"data":{"code":400,"message":"券码已失效"}})"), 1);
        QVERIFY(userinput::click(form->confirmButton()));
        QTRY_COMPARE(form->submitError().value_or(QString()), QStringLiteral("券码已失效"));
        QVERIFY(testenv::drainPosted());
        for (const ToastMessage &t : ToastNotifier::instance().state())
            QVERIFY2(!t.message.contains(QStringLiteral("核销成功")), qPrintable(t.message));
        QCOMPARE(form->usable().size(), usable);
        QCOMPARE(form->usable().first().couponCode, code);
    }

    // An order answer without the order's number is a failed order with the service's text: no
    // waiting order is shown and nothing is polled.
    void orderAnswerWithoutItsNumber_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused inside data")
            << QByteArray(R"({"code":200,"data":{"code":500,"message":"支付渠道维护中"}})")
            << QStringLiteral("订单创建失败: 支付渠道维护中");
        QTest::newRow("an empty order") << QByteArray(R"({"code":200,"data":{}})")
                                        << QStringLiteral("订单创建失败: 充值订单 缺少字段 orderNo");
        QTest::newRow("an order without its number")
            << QByteArray(R"({"code":200,"data":{"orderNo":"","amount":50,"payStatus":0}})")
            << QStringLiteral("订单创建失败: empty text (key \"orderNo\")");
        QTest::newRow("a gateway's error")
            << QByteArray(R"({"error":"gateway timeout"})") << QStringLiteral("订单创建失败: gateway timeout");
    }
    void orderAnswerWithoutItsNumber() {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        centerrig::Rig rig;
        RechargeSection *section = rig.page->rechargeSection();
        QTRY_VERIFY(rig.formReady());
        const QString kOrders = QStringLiteral("/api/credit/recharge/orders");
        env_->server().script("POST", kOrders, standin::Reply::raw(body), 1);
        QVERIFY(userinput::click(section->submitButton(), [&] { return rig.flow()->rechargeError().has_value(); }));
        const QString shown = rig.flow()->rechargeError().value_or(QString());
        QCOMPARE(shown, error);
        QVERIFY(testenv::drainPosted());
        QCOMPARE(section->shownView(), QStringLiteral("form"));
        QVERIFY(section->errorBox()->isVisible());
        QCOMPARE(section->errorBox()->text(), shown);
        QVERIFY(!rig.flow()->currentOrder());
        QVERIFY(!rig.flow()->isPolling());
        QCOMPARE(rig.timers->activeCount(), 0);
        for (const standin::Request &r : env_->server().requests())
            QVERIFY2(!r.path.startsWith(kOrders + QLatin1Char('/')), qPrintable(r.path));
    }

private:
    std::unique_ptr<testenv::TestEnv> env_;
};

MIREL_TEST_MAIN(TestCreditRoadsE2e)
#include "tst_credit_roads_e2e.moc"
