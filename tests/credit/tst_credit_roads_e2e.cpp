// The account centre's roads against the stand-in server, clicked as a user clicks: the records'
// date filter through the calendar, and paying a waiting order from the orders tab.

#include "account_center_rig.h"
#include "features/credit/date_range.h"
#include "features/credit/pages/credit_records_list.h"
#include "features/credit/pages/date_filter_bar.h"
#include "features/credit/pages/date_picker_dialog.h"
#include "features/credit/pages/orders_tab.h"
#include "features/credit/pages/pay_order_dialog.h"
#include "test_main.h"
#include "user_input.h"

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

private:
    std::unique_ptr<testenv::TestEnv> env_;
};

MIREL_TEST_MAIN(TestCreditRoadsE2e)
#include "tst_credit_roads_e2e.moc"
