#include "design/widgets/confirm_dialog.h"
#include "features/credit/pages/date_picker_dialog.h"
#include "features/credit/pages/pay_order_dialog.h"
#include "features/credit/pages/redeem_coupon_dialog.h"
#include "features/scenario/credit_gate_dialog.h"
#include "features/tasks/stock_select_dialog.h"
#include "features/tasks/task_create_dialogs.h"
#include "features/tasks/task_export_dialog.h"
#include "focus_walk.h"
#include "test_env.h"
#include "test_main.h"
#include "update/update_dialog.h"
#include "user_input.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QtTest>

// Every dialog that answers a waiting coroutine, clicked as a user clicks: the dialog deletes
// itself as it answers, and the answer still reaches the asker. A dialog whose asking view goes
// (deleted from inside a running event loop, as a sign-out deletes the shell) or that is deleted
// unanswered goes too, and answers none. Escape answers as the dialog's cancel.

namespace {

const QDate kAnswerDay(2026, 3, 5);

struct AnswerCase {
    // Asks over `context` and gives the answer as text.
    std::function<QCoro::Task<QString>(QPointer<QWidget>)> ask;
    // What the user clicks, found on the window that shows the dialog.
    std::function<QWidget *(QWidget *)> target;
    QString clicked;  // the answer to that click
    QString none;     // the answer when the dialog goes unanswered
};

template <class T>
T *shownDialog(QWidget *window) {
    const QList<T *> shown = window->findChildren<T *>(Qt::FindDirectChildrenOnly);
    for (T *d : shown) {
        if (d->isVisible()) return d;
    }
    return nullptr;
}

// The answers as text, made outside the coroutines (GCC 12 mishandles string literals in them).
QString noneText() {
    return QStringLiteral("none");
}

QString pickText(bool first, const char *a, const char *b) {
    return QString::fromLatin1(first ? a : b);
}

QString choiceText(CreditChoice c) {
    if (c == CreditChoice::recharge) return QStringLiteral("recharge");
    return pickText(c == CreditChoice::proceed, "proceed", "dismissed");
}

QString startTitle() {
    return QStringLiteral("选择开始日期");
}

QString clockText(ClockTime t) {
    return QTime(t.hour, t.minute).toString(QStringLiteral("HH:mm"));
}

QStringList firstPickerStock() {
    return {QStringLiteral("600519")};
}

QString lowCreditText() {
    return QStringLiteral("积分较低");
}

UpdateRelease offeredRelease() {
    UpdateRelease release;
    release.version = QStringLiteral("9.9.9");
    release.build = 999;
    release.url = QStringLiteral("http://127.0.0.1:1/setup.exe");
    return release;
}

RechargeOrder waitingOrder() {
    RechargeOrder order;
    order.orderNo = QStringLiteral("R20260305001");
    order.payAmount = 10;
    order.creditAmount = 100;
    order.payMethod = QStringLiteral("alipay");
    return order;
}

QString dayText(const std::optional<QDate> &d) {
    return d ? d->toString(Qt::ISODate) : QStringLiteral("none");
}

QCoro::Task<QString> askNotice(QPointer<QWidget> context) {
    const bool action = co_await TaskNoticeDialog::ask(context, TaskNoticeDialog::creditOptions(3));
    co_return pickText(action, "action", "dismissed");
}

QCoro::Task<QString> askTaskDate(QPointer<QWidget> context) {
    const std::optional<QDate> d = co_await TaskDatePicker::ask(context, startTitle(), kAnswerDay.addDays(-10),
                                                                kAnswerDay.addDays(30), kAnswerDay);
    co_return dayText(d);
}

QCoro::Task<QString> askTaskTime(QPointer<QWidget> context) {
    const std::optional<ClockTime> t = co_await TaskTimePicker::ask(context, ClockTime{9, 30});
    if (!t) co_return noneText();
    co_return clockText(*t);
}

QList<QJsonObject> pickerStocks() {
    return {QJsonObject{{"stockCode", "600519"}, {"stockName", "贵州茅台"}},
            QJsonObject{{"stockCode", "000001"}, {"stockName", "平安银行"}}};
}

QCoro::Task<QString> askStocks(QPointer<QWidget> context) {
    const std::optional<QStringList> chosen =
        co_await StockSelectDialog::ask(context, pickerStocks(), firstPickerStock(), false);
    co_return chosen ? chosen->join(u',') : noneText();
}

QCoro::Task<QString> askExportFormat(QPointer<QWidget> context) {
    const std::optional<ReportFormat> f = co_await TaskExportFormatDialog::ask(context);
    if (!f) co_return noneText();
    co_return pickText(*f == ReportFormat::pdf, "pdf", "md");
}

QCoro::Task<QString> askUpdate(QPointer<QWidget> context) {
    const bool upgrade = co_await showUpdateDialog(context, offeredRelease());
    co_return pickText(upgrade, "upgrade", "later");
}

QCoro::Task<QString> askCreditDate(QPointer<QWidget> context) {
    const std::optional<QDate> d =
        co_await DatePickerDialog::pick(context, {kAnswerDay.addDays(-30), kAnswerDay.addDays(30), kAnswerDay});
    co_return dayText(d);
}

QCoro::Task<QString> askPayOrder(QPointer<QWidget> context) {
    const PayOrderDialog::Outcome outcome = co_await PayOrderDialog::show(context, waitingOrder(), {});
    co_return pickText(outcome == PayOrderDialog::Outcome::done, "done", "closed");
}

QCoro::Task<QString> askConfirm(QPointer<QWidget> context) {
    const bool yes = co_await ConfirmDialog::ask(context, ConfirmDialog::Options{});
    co_return pickText(yes, "yes", "no");
}

QCoro::Task<QString> askFirmConfirm(QPointer<QWidget> context) {
    ConfirmDialog::Options options;
    options.dismissible = false;  // a tap outside holds
    const bool yes = co_await ConfirmDialog::ask(context, std::move(options));
    co_return pickText(yes, "yes", "no");
}

QCoro::Task<QString> askCreditGate(QPointer<QWidget> context) {
    const CreditChoice c = co_await CreditGateDialog::ask(context, CreditGateDialog::Kind::lowCredit, lowCreditText());
    co_return choiceText(c);
}

QCoro::Task<QString> askRedeem(QPointer<QWidget> context) {
    const std::optional<RedeemResult> r = co_await RedeemCouponDialog::show(context, QString(), 100);
    co_return r ? r->couponCode : noneText();
}

// One row per dialog: how it is asked for and what it answers when it goes without an answer.
struct EndCase {
    std::function<QCoro::Task<QString>(QPointer<QWidget>)> ask;
    QString none;
};

const QHash<QString, EndCase> &endCases() {
    static const QHash<QString, EndCase> cases{
        {"notice", {&askNotice, "dismissed"}},
        {"task date", {&askTaskDate, "none"}},
        {"task time", {&askTaskTime, "none"}},
        {"stock picker", {&askStocks, "none"}},
        {"export format", {&askExportFormat, "none"}},
        {"update offer", {&askUpdate, "later"}},
        {"credit date", {&askCreditDate, "none"}},
        {"pay order", {&askPayOrder, "closed"}},
        {"confirm", {&askConfirm, "no"}},
        {"confirm held against a tap outside", {&askFirmConfirm, "no"}},
        {"credit gate", {&askCreditGate, "dismissed"}},
        {"redeem coupon", {&askRedeem, "none"}},
    };
    return cases;
}

template <class T>
std::function<QWidget *(QWidget *)> buttonOf(QAbstractButton *(T::*button)() const) {
    return [button](QWidget *window) -> QWidget * {
        T *d = shownDialog<T>(window);
        return d ? (d->*button)() : nullptr;
    };
}

const QHash<QString, AnswerCase> &answerCases() {
    static const QHash<QString, AnswerCase> cases{
        {"notice action", {&askNotice, buttonOf(&TaskNoticeDialog::actionButton), "action", "dismissed"}},
        {"notice dismiss", {&askNotice, buttonOf(&TaskNoticeDialog::dismissButton), "dismissed", "dismissed"}},
        {"task date confirm", {&askTaskDate, buttonOf(&TaskDatePicker::confirmButton), "2026-03-05", "none"}},
        {"task date cancel", {&askTaskDate, buttonOf(&TaskDatePicker::cancelButton), "none", "none"}},
        {"task time confirm", {&askTaskTime, buttonOf(&TaskTimePicker::confirmButton), "09:30", "none"}},
        {"stock picker confirm", {&askStocks, buttonOf(&StockSelectDialog::confirmButton), "600519", "none"}},
        {"stock picker close", {&askStocks, buttonOf(&StockSelectDialog::closeButton), "none", "none"}},
        {"export pdf", {&askExportFormat, buttonOf(&TaskExportFormatDialog::pdfOption), "pdf", "none"}},
        {"export md", {&askExportFormat, buttonOf(&TaskExportFormatDialog::mdOption), "md", "none"}},
        {"update upgrade", {&askUpdate, buttonOf(&UpdateDialog::upgradeButton), "upgrade", "later"}},
        {"update later", {&askUpdate, buttonOf(&UpdateDialog::laterButton), "later", "later"}},
        {"credit date ok", {&askCreditDate, buttonOf(&DatePickerDialog::okButton), "2026-03-05", "none"}},
        {"credit date cancel", {&askCreditDate, buttonOf(&DatePickerDialog::cancelButton), "none", "none"}},
        {"pay order done", {&askPayOrder, buttonOf(&PayOrderDialog::doneButton), "done", "closed"}},
        {"pay order close", {&askPayOrder, buttonOf(&PayOrderDialog::closeButton), "closed", "closed"}},
        {"confirm yes", {&askConfirm, buttonOf(&ConfirmDialog::confirmButton), "yes", "no"}},
        {"confirm no", {&askConfirm, buttonOf(&ConfirmDialog::cancelButton), "no", "no"}},
        {"credit gate recharge",
         {&askCreditGate,
          [](QWidget *window) -> QWidget * {
              CreditGateDialog *d = shownDialog<CreditGateDialog>(window);
              return d ? d->button(QStringLiteral("去充值")) : nullptr;
          },
          "recharge", "dismissed"}},
    };
    return cases;
}

// A shown window with the asking view inside it.
struct AskingWindow {
    QWidget window;
    QPointer<QWidget> view = new QWidget(&window);
    AskingWindow() {
        window.resize(1000, 760);
        view->setGeometry(0, 0, 200, 200);
        window.show();
    }
};

// Starts `ask`; the answer lands in `out`.
QCoro::Task<> askInto(std::function<QCoro::Task<QString>(QPointer<QWidget>)> ask, QPointer<QWidget> context,
                      std::optional<QString> *out) {
    QString answer = co_await ask(context);
    *out = answer;
}

QList<OverlayDialog *> layersOf(QWidget *window) {
    return window->findChildren<OverlayDialog *>(Qt::FindDirectChildrenOnly);
}

bool dialogShown(QWidget *window) {
    for (OverlayDialog *d : layersOf(window)) {
        if (d->isVisible()) return true;
    }
    return false;
}

}  // namespace

class TestDialogAnswers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { env_ = std::make_unique<testenv::TestEnv>(false); }
    void cleanup() { env_.reset(); }

    void clickAnswers_data() {
        QTest::addColumn<QString>("name");
        QStringList names = answerCases().keys();
        names.sort();
        for (const QString &n : names) QTest::newRow(qPrintable(n)) << n;
    }
    // The click arrives through the window inside a running event loop; the dialog deletes itself
    // as it answers, and the asker gets the answer of the button it clicked.
    void clickAnswers() {
        QFETCH(QString, name);
        const AnswerCase &c = answerCases()[name];
        AskingWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        std::optional<QString> answer;
        askInto(c.ask, w.view, &answer);
        QWidget *target = c.target(&w.window);
        QVERIFY2(target, "the dialog is not shown");
        QVERIFY2(userinput::click(target, [&answer] { return answer.has_value(); }), "the answer never arrived");
        QCOMPARE(*answer, c.clicked);
        QTRY_VERIFY(w.window.findChildren<OverlayDialog *>(Qt::FindDirectChildrenOnly).isEmpty());
    }

    void endsWithoutAnswer_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("viewGoes");
        QStringList names = endCases().keys();
        names.sort();
        for (const QString &n : names) {
            QTest::addRow("%s, its view goes", qPrintable(n)) << n << true;
            QTest::addRow("%s, deleted unanswered", qPrintable(n)) << n << false;
        }
    }
    // The view that asked goes while the dialog is open (the dialog goes with it), or the dialog is
    // deleted without an answer (its window closing): either way from inside a running event loop,
    // where a deferred delete runs before the queued calls posted after it, and the asker wakes
    // with none.
    void endsWithoutAnswer() {
        QFETCH(QString, name);
        QFETCH(bool, viewGoes);
        const EndCase &c = endCases()[name];
        AskingWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        std::optional<QString> answer;
        askInto(c.ask, w.view, &answer);
        QVERIFY2(dialogShown(&w.window), "the dialog is not shown");
        QWidget *window = &w.window;
        QPointer<QWidget> view = w.view;
        QVERIFY2(userinput::runInLoop(
                     [viewGoes, view, window] {
                         if (viewGoes)
                             delete view.data();
                         else
                             qDeleteAll(layersOf(window));
                     },
                     [&answer] { return answer.has_value(); }),
                 "the answer never arrived");
        QCOMPARE(*answer, c.none);
        QTRY_VERIFY(layersOf(&w.window).isEmpty());
    }

    void escapeAnswers_data() {
        QTest::addColumn<QString>("name");
        QStringList names = endCases().keys();
        names.sort();
        for (const QString &n : names) QTest::newRow(qPrintable(n)) << n;
    }
    // Escape, sent to the window, is the dialog's cancel: it answers what its close or 取消 button
    // answers, which is also the answer of a dialog that goes unanswered.
    void escapeAnswers() {
        QFETCH(QString, name);
        const EndCase &c = endCases()[name];
        AskingWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        std::optional<QString> answer;
        askInto(c.ask, w.view, &answer);
        QVERIFY2(dialogShown(&w.window), "the dialog is not shown");
        QVERIFY2(userinput::pressKey(&w.window, Qt::Key_Escape, [&answer] { return answer.has_value(); }),
                 "Escape left the dialog open");
        QCOMPARE(*answer, c.none);
        QTRY_VERIFY(layersOf(&w.window).isEmpty());
    }

    void everyTabStopShows_data() {
        QTest::addColumn<QString>("name");
        QStringList names = endCases().keys();
        names.sort();
        for (const QString &n : names) QTest::newRow(qPrintable(n)) << n;
    }
    // Tab pressed on the window goes round the dialog's own controls, and every stop shows on the
    // screen: Space never acts on a control the user cannot see they are on.
    void everyTabStopShows() {
        QFETCH(QString, name);
        AskingWindow w;
        QVERIFY(focuswalk::activate(&w.window));
        std::optional<QString> answer;
        askInto(endCases()[name].ask, w.view, &answer);
        QVERIFY2(dialogShown(&w.window), "the dialog is not shown");
        OverlayDialog *dialog = nullptr;
        for (OverlayDialog *d : layersOf(&w.window)) dialog = d->isVisible() ? d : dialog;
        QVERIFY(testenv::drainPosted());
        const QList<focuswalk::Stop> stops = focuswalk::walk(&w.window, 8);
        QCOMPARE(stops.size(), 8);
        for (const focuswalk::Stop &stop : stops) {
            QVERIFY2(stop.widget && dialog->isAncestorOf(stop.widget), qPrintable(stop.name + " lies outside"));
            QVERIFY2(!stop.unseen(),
                     qPrintable(QStringLiteral("Tab to %1 changed %2 pixels").arg(stop.name).arg(stop.changed)));
        }
        delete dialog;
        QTRY_VERIFY(answer.has_value());
    }

private:
    std::unique_ptr<testenv::TestEnv> env_;
};

MIREL_TEST_MAIN(TestDialogAnswers)
#include "tst_dialog_answers.moc"
