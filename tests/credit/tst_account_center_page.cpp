// The account centre through its widgets against the stand-in server: the tabs and what their
// first visit loads, a recharge from the form to the success card, cancel and close, the orders
// tab with its pay dialog, the records with the date bar, chips and paging, the coupons with both
// redeem forms, a cache clear, and the ways in for other pages.
#include "account_center_rig.h"
#include "app/router/app_router.h"
#include "data/local/cache_event_bus.h"
#include "data/local/local_cache.h"
#include "data/network/settings_store.h"
#include "design/widgets/app_button.h"
#include "design/widgets/message_bar.h"
#include "design/widgets/styled_text.h"
#include "features/credit/account_center.h"
#include "features/credit/pages/balance_card.h"
#include "features/credit/pages/coupon_list_section.h"
#include "features/credit/pages/credit_records_list.h"
#include "features/credit/pages/credit_widgets.h"
#include "features/credit/pages/date_filter_bar.h"
#include "features/credit/pages/orders_tab.h"
#include "features/credit/pages/pay_order_dialog.h"
#include "features/credit/pages/qr_code_view.h"
#include "features/credit/pages/recharge_section.h"
#include "features/credit/pages/redeem_coupon_dialog.h"
#include "features/home/shell_views.h"
#include "screenshot.h"
#include "standin/credit_state.h"
#include "test_main.h"
#include "user_input.h"
#include "utils/async.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>

using namespace std::chrono_literals;
using standin::Reply;

namespace {

const QString kOrders = QStringLiteral("/api/credit/recharge/orders");
const QString kTransactions = QStringLiteral("/api/credit/transactions");

int toastCount(const QString &text) {
    int n = 0;
    for (const ToastMessage &t : ToastNotifier::instance().state()) n += t.message == text;
    return n;
}

QList<standin::Request> requests(standin::Server &server, const QString &path, const QByteArray &method) {
    QList<standin::Request> out;
    for (const standin::Request &r : server.requestsTo(path)) {
        if (r.method == method) out << r;
    }
    return out;
}

template <class Button>
QAbstractButton *chipWithText(const QList<Button *> &chips, const QString &text) {
    for (Button *c : chips) {
        if (c->text() == text) return c;
    }
    return nullptr;
}

bool isRedeemed(const QList<MyCoupon> &coupons, const QString &code) {
    for (const MyCoupon &c : coupons) {
        if (c.couponCode == code && c.status == 2) return true;
    }
    return false;
}

// Clicks the painted button of a list row at `rect` (in the row's own coordinates).
void clickInRow(QListView *list, int row, const std::function<QRect(const QRect &)> &button) {
    list->scrollTo(list->model()->index(row, 0));
    QApplication::processEvents();
    const QRect item = list->visualRect(list->model()->index(row, 0));
    const QRect target = button(item);
    QVERIFY(!target.isEmpty());
    QVERIFY(userinput::click(list->viewport(), {}, target.center()));
}

// Runs `act` from the application's own event loop, as a user's input arrives.
void fromEventLoop(const std::function<void()> &act) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop, &act] {
        act();
        loop.quit();
    });
    loop.exec();
}

// A press or release of the left button on `w` at `at`, sent to its window.
void windowMouse(bool press, QWidget *w, QPoint at) {
    QVERIFY(testenv::drainPosted());  // pending layouts first: the target is where it is drawn
    QWindow *window = w->window()->windowHandle();
    const QPoint pos = w->mapTo(w->window(), at);
    fromEventLoop([press, window, pos] {
        if (press)
            QTest::mousePress(window, Qt::LeftButton, {}, pos);
        else
            QTest::mouseRelease(window, Qt::LeftButton, {}, pos);
    });
}

int firstUsableRow(CouponListModel *model) {
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->coupon(row).isUsable()) return row;
    }
    return -1;
}

}  // namespace

class TestAccountCenterPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        env_ = std::make_unique<testenv::TestEnv>();
        centerrig::signIn();
        ToastNotifier::instance().resetForTests();
        MessageBar::defaultTime = 60s;
    }
    void cleanup() {
        ToastNotifier::instance().resetForTests();
        UserNotifier::instance().clear();
        env_.reset();
    }

    // The first tab: clamped, visited at once, and loading only what it shows.
    void initialTab_data() {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("shown");
        QTest::newRow("-1") << -1 << 0;
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("1 orders") << 1 << 1;
        QTest::newRow("2 records") << 2 << 2;
        QTest::newRow("3 coupons") << 3 << 3;
        QTest::newRow("4") << 4 << 0;
    }
    void initialTab() {
        QFETCH(int, given);
        QFETCH(int, shown);
        centerrig::Rig rig(given);
        QCOMPARE(rig.page->currentTab(), shown);
        QVERIFY(rig.page->tabButton(shown)->isChecked());
        if (shown == 1) QCOMPARE(rig.page->ordersTab()->shownState(), QStringLiteral("waiting"));
        QVERIFY(userinput::click(rig.page->tabButton(shown)));  // the shown tab again: nothing
        QVERIFY(rig.page->tabButton(shown)->isChecked());
        for (int tab = 1; tab < AccountCenterPage::kTabs; ++tab) QCOMPARE(rig.page->isVisited(tab), tab == shown);
        QCOMPARE(rig.page->ordersTab() != nullptr, shown == 1);
        QCOMPARE(rig.page->recordsList() != nullptr, shown == 2);
        QCOMPARE(rig.page->couponList() != nullptr, shown == 3);
        QTRY_VERIFY(rig.formReady());
        QCOMPARE(requests(env_->server(), kOrders, "GET").size(), shown == 1 ? 1 : 0);
        // The account is fetched each time the page starts for a signed-in user.
        QTRY_VERIFY(!env_->server().requestsTo(QStringLiteral("/api/credit/account")).isEmpty());
        QVERIFY(!rig.page->balanceCard()->isLoadingShown());
    }

    // A recharge against the stand-in, from the form to the success card through the widgets.
    void rechargeFromTheFormToTheSuccessCard() {
        env_->server().state<standin::CreditState>().paidAfterChecks = 2;
        centerrig::Rig rig;
        RechargeSection *section = rig.page->rechargeSection();
        QTRY_VERIFY(rig.formReady());
        QTRY_COMPARE(section->presetChips().size(), 5);
        QCOMPARE(section->creditsValue()->text(), QStringLiteral("1000.00"));  // 100 yuan until a chip is tapped
        QAbstractButton *fifty = chipWithText(section->presetChips(), QStringLiteral("50"));
        QVERIFY(fifty);
        QVERIFY(userinput::click(fifty));
        QVERIFY(fifty->isChecked());
        QCOMPARE(section->creditsValue()->text(), QStringLiteral("500.00"));
        const double before = env_->server().state<standin::CreditState>().available();
        QTRY_VERIFY(CreditAccountNotifier::instance().state() &&
                    CreditAccountNotifier::instance().state()->available == before);

        QVERIFY(userinput::click(section->submitButton()));
        QTRY_COMPARE(section->shownView(), QStringLiteral("order"));
        const auto created = requests(env_->server(), kOrders, "POST");
        QCOMPARE(created.size(), 1);
        QVERIFY(created.first().body.contains("\"amount\":50.0"));
        QVERIFY(created.first().body.contains("\"method\":\"alipay\""));
        QVERIFY(rig.flow()->isPolling());

        QAbstractButton *open = section->cardButton(QStringLiteral("OrderOpenAlipay"));
        QVERIFY(open);
        QVERIFY(userinput::click(open));
        QCOMPARE(rig.cashier->opened.size(), 1);
        QFile page(rig.cashier->opened.first().toLocalFile());
        QVERIFY(page.open(QIODevice::ReadOnly));
        QVERIFY(page.readAll().contains("/pay/mock/"));

        // First check at 5 s: still waiting; the next one, 2 s later, finds it paid.
        QVERIFY(rig.timers->fire(RechargeFlow::firstCheckDelay));
        QTRY_COMPARE(rig.timers->active(RechargeFlow::pollInterval), 1);
        QCOMPARE(section->shownView(), QStringLiteral("order"));
        QVERIFY(rig.timers->fire(RechargeFlow::pollInterval));
        QTRY_COMPARE(section->shownView(), QStringLiteral("success"));
        QCOMPARE(section->successCard()->findChild<StyledText *>(QStringLiteral("SuccessCredits"))->text(),
                 QStringLiteral("到账 500.00 积分"));
        QCOMPARE(toastCount(QStringLiteral("充值成功: +500.00 积分")), 1);
        const QString orderNo = rig.flow()->currentOrder()->orderNo;
        QCOMPARE(env_->server().requestsTo(kOrders + QLatin1Char('/') + orderNo + QStringLiteral("/confirm")).size(),
                 1);
        QCOMPARE(rig.timers->activeCount(), 0);
        QTRY_COMPARE(CreditAccountNotifier::instance().state()->available, before + 500.0);
        QCOMPARE(rig.page->balanceCard()->availableText(), QString::number(before + 500.0, 'f', 2));

        // Leaving the account tab dismisses the success card.
        QVERIFY(userinput::click(rig.page->tabButton(1)));
        QVERIFY(userinput::click(rig.page->tabButton(0)));
        QCOMPARE(section->shownView(), QStringLiteral("form"));
    }

    // The custom amount: digits only, four at most; an empty one is refused before any order.
    void customAmount() {
        centerrig::Rig rig;
        RechargeSection *section = rig.page->rechargeSection();
        QTRY_VERIFY(rig.formReady());
        QVERIFY(userinput::click(section->customBox(), {}, QPoint(8, 8)));
        QVERIFY(rig.flow()->useCustomAmount());
        for (QAbstractButton *chip : section->presetChips()) QVERIFY(!chip->isChecked());
        QTest::keyClicks(section->customField(), QStringLiteral("9a9.9 99"));
        QCOMPARE(section->customField()->text(), QStringLiteral("9999"));
        QCOMPARE(section->creditsValue()->text(), QStringLiteral("99990.00"));
        QVERIFY(userinput::click(section->customField()));
        section->customField()->selectAll();
        QVERIFY(userinput::pressKey(section->customField(), Qt::Key_Backspace));
        QCOMPARE(section->creditsValue()->text(), QStringLiteral("0.00"));
        QVERIFY(userinput::click(section->submitButton()));
        QCOMPARE(toastCount(QStringLiteral("请输入有效金额")), 1);
        QVERIFY(requests(env_->server(), kOrders, "POST").isEmpty());
        // A chip clears the custom text.
        QTest::keyClicks(section->customField(), QStringLiteral("12"));
        QVERIFY(userinput::click(chipWithText(section->presetChips(), QStringLiteral("200"))));
        QCOMPARE(section->customField()->text(), QString());
        QCOMPARE(section->creditsValue()->text(), QStringLiteral("2000.00"));
    }

    // A click inside the field, or the focus reaching it from the keyboard, chooses the custom
    // amount before any keystroke.
    void customFieldChoosesTheCustomAmount_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("click in the field") << "click";
        QTest::newRow("tab focus") << "focus";
    }
    void customFieldChoosesTheCustomAmount() {
        QFETCH(QString, way);
        centerrig::Rig rig;
        RechargeSection *section = rig.page->rechargeSection();
        QTRY_VERIFY(rig.formReady());
        QVERIFY(!rig.flow()->useCustomAmount());
        QCOMPARE(section->creditsValue()->text(), QStringLiteral("1000.00"));
        QLineEdit *field = section->customField();
        if (way == QLatin1String("click")) {
            windowMouse(true, field, field->rect().center());
            windowMouse(false, field, field->rect().center());
        } else {
            rig.window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
            QVERIFY(!rig.flow()->useCustomAmount());  // focus given with the window is no choice
            fromEventLoop([field] {
                field->clearFocus();
                field->setFocus(Qt::TabFocusReason);
            });
            QVERIFY(field->hasFocus());
        }
        QVERIFY(rig.flow()->useCustomAmount());
        for (QAbstractButton *chip : section->presetChips()) QVERIFY(!chip->isChecked());
        QCOMPARE(section->creditsValue()->text(), QStringLiteral("0.00"));
    }

    // The custom amount field is clear on its box in both themes, also after a theme switch: no
    // pill of the field's own base colour shows behind the hint.
    void customFieldIsClearOnItsBox_data() { screenshot::addThemeSwitchRows(); }
    void customFieldIsClearOnItsBox() {
        QFETCH(Brightness, first);
        QFETCH(Brightness, shown);
        screenshot::applyTheme(first);
        {
            centerrig::Rig rig;
            RechargeSection *section = rig.page->rechargeSection();
            QTRY_VERIFY(rig.formReady());
            if (shown != first) {
                screenshot::applyTheme(shown);
                QApplication::processEvents();
            }
            QWidget *box = section->customBox();
            const QRect field = section->customField()->geometry();
            const QImage image = box->grab().toImage();
            const qreal dpr = image.devicePixelRatio();
            // Beside the field and inside it, right of the hint: the same fill.
            const QColor beside = image.pixelColor(QPoint(field.left() - 3, field.center().y()) * dpr);
            const QColor inside = image.pixelColor(QPoint(field.right() - 2, field.center().y()) * dpr);
            QVERIFY2(screenshot::near(inside, beside, 3),
                     qPrintable(inside.name() + QStringLiteral(" on ") + beside.name()));
        }
        screenshot::applyTheme(Brightness::light);
    }

    // A server without a rate: the red box, 0.00 credits, and no order.
    void noRateOnTheServer() {
        env_->server().script("GET", QStringLiteral("/api/credit/rate"), Reply::envelope(QJsonObject()));
        centerrig::Rig rig;
        RechargeSection *section = rig.page->rechargeSection();
        QTRY_COMPARE(section->errorBox()->text(), QStringLiteral("积分汇率未配置，无法充值，请联系管理员"));
        QVERIFY(section->errorBox()->isVisibleTo(rig.page));
        QCOMPARE(section->creditsValue()->text(), QStringLiteral("0.00"));
        QVERIFY(userinput::click(section->submitButton()));
        QCOMPARE(toastCount(QStringLiteral("汇率未加载，请稍后重试")), 1);
        // The coupon mode clears the box; its preview shows no amount without a rate.
        QVERIFY(userinput::click(section->modeButton(1)));
        QTRY_VERIFY(section->redeemForm() && !section->redeemForm()->isLoading());
        QCOMPARE(section->redeemForm()->previewText(), QStringLiteral("-"));
        QVERIFY(!rig.flow()->rechargeError());
    }

    void cancelFromTheOrderCard() {
        centerrig::Rig rig;
        RechargeSection *section = rig.page->rechargeSection();
        QTRY_VERIFY(rig.formReady());
        QVERIFY(userinput::click(section->submitButton()));
        QTRY_COMPARE(section->shownView(), QStringLiteral("order"));
        const QString orderNo = rig.flow()->currentOrder()->orderNo;
        QVERIFY(userinput::click(section->cardButton(QStringLiteral("OrderCancel"))));
        QTRY_COMPARE(section->shownView(), QStringLiteral("form"));
        QCOMPARE(toastCount(QStringLiteral("订单已取消")), 1);
        QCOMPARE(
            env_->server().state<standin::CreditState>().order(orderNo)->value(QStringLiteral("payStatus")).toInt(), 2);
        QCOMPARE(rig.timers->activeCount(), 0);
    }

    // Payment data the server could not make: "支付参数异常" with a way to cancel; a WeChat order
    // shows its QR code.
    void paymentBlocks() {
        auto &credit = env_->server().state<standin::CreditState>();
        credit.alipayConfigured = false;
        centerrig::Rig rig;
        RechargeSection *section = rig.page->rechargeSection();
        QTRY_VERIFY(rig.formReady());
        QVERIFY(userinput::click(rig.page->rechargeSection()->submitButton()));
        QTRY_COMPARE(section->shownView(), QStringLiteral("order"));
        QVERIFY(section->cardButton(QStringLiteral("OrderBlockCancel")));
        QVERIFY(!section->cardButton(QStringLiteral("OrderOpenAlipay")));
        QVERIFY(userinput::click(section->cardButton(QStringLiteral("OrderBlockCancel"))));
        QTRY_COMPARE(section->shownView(), QStringLiteral("form"));

        credit.alipayConfigured = true;
        credit.payMethodOverride = QStringLiteral("wechat");
        QVERIFY(userinput::click(rig.page->rechargeSection()->submitButton()));
        QTRY_COMPARE(section->shownView(), QStringLiteral("order"));
        auto *qr = section->orderCard()->findChild<QrCodeView *>();
        QVERIFY(qr);
        QVERIFY(qr->matrix().size >= 21);
        QCOMPARE(qr->size(), QSize(QrCodeView::kSize, QrCodeView::kSize));
    }

    // A WeChat payload too long for any QR code leaves the square with the message, not blank.
    void qrCodeThatCannotBeEncoded() {
        auto &credit = env_->server().state<standin::CreditState>();
        credit.payMethodOverride = QStringLiteral("wechat");
        credit.wechatPayload = QStringLiteral("weixin://wxpay/bizpayurl?pr=") + QString(3000, QLatin1Char('x'));
        centerrig::Rig rig;
        RechargeSection *section = rig.page->rechargeSection();
        QTRY_VERIFY(rig.formReady());
        QVERIFY(userinput::click(section->submitButton()));
        QTRY_COMPARE(section->shownView(), QStringLiteral("order"));
        // The card is built for the order in a later turn; it is the one on screen that counts.
        const auto shownQr = [section]() -> QrCodeView * {
            QrCodeView *qr = section->orderCard() ? section->orderCard()->findChild<QrCodeView *>() : nullptr;
            return qr && qr->isVisible() ? qr : nullptr;
        };
        QTRY_VERIFY(shownQr());
        QrCodeView *qr = shownQr();
        QCOMPARE(qr->matrix().size, 0);
        QCOMPARE(qr->size(), QSize(QrCodeView::kSize, QrCodeView::kSize));
        auto *message = qr->findChild<StyledText *>();
        QVERIFY(message && message->isVisible());
        QCOMPARE(message->text(), QStringLiteral("二维码生成失败"));
        QVERIFY(qr->rect().contains(message->geometry()));
        // What the window shows of the square is not empty: the message's strokes are there.
        const QImage shown = qr->grab().toImage();
        int marked = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) marked += shown.pixelColor(x, y) != shown.pixelColor(0, 0);
        }
        QVERIFY2(marked > 50, qPrintable(QString::number(marked)));
    }

    // Closing stops the polling before onClose runs; the order card stays for the next opening.
    void closeStopsThePolling() {
        centerrig::Rig rig;
        QTRY_VERIFY(rig.formReady());
        QVERIFY(userinput::click(rig.page->rechargeSection()->submitButton()));
        QTRY_VERIFY(rig.flow()->isPolling());
        bool pollingAtClose = true;
        QVERIFY(userinput::click(rig.page->footerButton()));
        pollingAtClose = rig.flow()->isPolling();
        QCOMPARE(rig.closes, 1);
        QVERIFY(!pollingAtClose);
        QCOMPARE(rig.timers->activeCount(), 0);
        QCOMPARE(rig.page->rechargeSection()->shownView(), QStringLiteral("order"));
        QVERIFY(userinput::click(rig.page->closeButton()));
        QCOMPARE(rig.closes, 2);
    }

    // The page was closed and its order then timed out on the server: a refused cancel and showing
    // the page again each find it ended and bring the form back.
    void endedOrderOfAClosedPage_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("shown again") << "shown again";
    }
    void endedOrderOfAClosedPage() {
        QFETCH(QString, way);
        env_->server().state<standin::CreditState>().paidAfterChecks = 0;
        centerrig::Rig rig;
        RechargeSection *section = rig.page->rechargeSection();
        QTRY_VERIFY(rig.formReady());
        QVERIFY(userinput::click(rig.page->rechargeSection()->submitButton()));
        QTRY_COMPARE(section->shownView(), QStringLiteral("order"));
        const QString orderNo = rig.flow()->currentOrder()->orderNo;
        QVERIFY(userinput::click(rig.page->footerButton()));
        QVERIFY(!rig.flow()->isPolling());
        env_->server().state<standin::CreditState>().order(orderNo)->insert(QStringLiteral("payStatus"), 4);
        if (way == QLatin1String("cancel")) {
            QVERIFY(userinput::click(section->cardButton(QStringLiteral("OrderCancel"))));
            QTRY_COMPARE(toastCount(QStringLiteral("取消失败")), 1);
        } else {
            rig.window->hide();
            rig.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        }
        QTRY_COMPARE(section->shownView(), QStringLiteral("form"));
        QCOMPARE(toastCount(QStringLiteral("订单超时关闭")), 1);
        QCOMPARE(rig.timers->activeCount(), 0);
    }

    // A poll answer that changes nothing keeps the order card: a press before it and the release
    // after it still make a click.
    void orderCardKeptAcrossUnchangedPolls() {
        env_->server().state<standin::CreditState>().paidAfterChecks = 0;
        centerrig::Rig rig;
        RechargeSection *section = rig.page->rechargeSection();
        QTRY_VERIFY(rig.formReady());
        QVERIFY(userinput::click(rig.page->rechargeSection()->submitButton()));
        QTRY_COMPARE(section->shownView(), QStringLiteral("order"));
        const QString orderPath = kOrders + QLatin1Char('/') + rig.flow()->currentOrder()->orderNo;
        QVERIFY(rig.timers->fire(RechargeFlow::firstCheckDelay));
        QTRY_COMPARE(rig.timers->active(RechargeFlow::pollInterval), 1);
        const QPointer<QWidget> card = section->orderCard();
        const QPointer<QAbstractButton> paid = section->cardButton(QStringLiteral("OrderPaid"));
        QVERIFY(card && paid);
        windowMouse(true, paid, paid->rect().center());
        QVERIFY(paid->isDown());
        const int checks = env_->server().requestsTo(orderPath).size();
        QVERIFY(rig.timers->fire(RechargeFlow::pollInterval));
        QTRY_COMPARE(env_->server().requestsTo(orderPath).size(), checks + 1);
        QTRY_VERIFY(!rig.flow()->isChecking());
        QVERIFY(card && paid);  // neither was built again
        QCOMPARE(section->orderCard(), card.data());
        windowMouse(false, paid, paid->rect().center());
        QTRY_COMPARE(toastCount(QStringLiteral("订单尚未支付，请完成支付后重试")), 1);
        QCOMPARE(env_->server().requestsTo(orderPath).size(), checks + 2);
    }

    // The orders tab: the first page, "去支付" on waiting orders only, and the pay dialog.
    void ordersTabAndPayDialog() {
        centerrig::Rig rig(1);
        OrdersTab *tab = rig.page->ordersTab();
        QTRY_COMPARE(tab->shownState(), QStringLiteral("list"));
        OrdersModel *model = tab->model();
        int wechat = -1, alipay = -1;
        for (int row = 0; row < model->rowCount(); ++row) {
            const RechargeOrder &o = model->order(row);
            QCOMPARE(OrderCardDelegate::payButtonRect(QRect(0, 0, 600, 300), o).isEmpty(), o.payStatus != 0);
            if (o.payStatus == 0 && o.payMethod == QLatin1String("wechat")) wechat = row;
            if (o.payStatus == 0 && o.payMethod == QLatin1String("alipay")) alipay = row;
        }
        QVERIFY(wechat >= 0 && alipay >= 0);
        const int listed = requests(env_->server(), kOrders, "GET").size();

        clickInRow(tab->listView(), wechat,
                   [&](const QRect &item) { return OrderCardDelegate::payButtonRect(item, model->order(wechat)); });
        QTRY_COMPARE(PayOrderDialog::shownIn(rig.window.get()).size(), 1);
        PayOrderDialog *dialog = PayOrderDialog::shownIn(rig.window.get()).first();
        QVERIFY(dialog->box()->findChild<QrCodeView *>());
        QVERIFY(userinput::click(dialog, {}, QPoint(2, 2)));  // a tap outside closes nothing
        QCOMPARE(PayOrderDialog::shownIn(rig.window.get()).size(), 1);
        QVERIFY(userinput::click(dialog->closeButton(),
                                 [&rig] { return PayOrderDialog::shownIn(rig.window.get()).isEmpty(); }));
        QCOMPARE(requests(env_->server(), kOrders, "GET").size(), listed);

        clickInRow(tab->listView(), alipay,
                   [&](const QRect &item) { return OrderCardDelegate::payButtonRect(item, model->order(alipay)); });
        QTRY_COMPARE(PayOrderDialog::shownIn(rig.window.get()).size(), 1);
        dialog = PayOrderDialog::shownIn(rig.window.get()).first();
        QVERIFY(!dialog->openAlipayButton());  // the stand-in's placeholder payload
        bool namesVariables = false;
        for (StyledText *t : dialog->findChildren<StyledText *>())
            namesVariables |= t->text().contains(QStringLiteral("ALIPAY_NOTIFY_URL"));
        QVERIFY(namesVariables);
        QVERIFY2(userinput::click(dialog->doneButton(),
                                  [&] { return requests(env_->server(), kOrders, "GET").size() == listed + 1; }),
                 "the orders were not reloaded");
        QVERIFY(PayOrderDialog::shownIn(rig.window.get()).isEmpty());
        QTRY_COMPARE(tab->shownState(), QStringLiteral("list"));
    }

    void ordersFailureAndEmpty() {
        env_->server().script("GET", kOrders, Reply::error(500, QStringLiteral("down")), 1);
        centerrig::Rig rig(1);
        QTRY_COMPARE(rig.page->ordersTab()->shownState(), QStringLiteral("failed"));
        env_->server().state<standin::CreditState>().orders.clear();
        rig.page->ordersTab()->reload();
        QTRY_COMPARE(rig.page->ordersTab()->shownState(), QStringLiteral("empty"));
    }

    // The records tab: the date bar completes a range only once both sides are known, a reversed
    // pick is swapped, the chips filter by kind, and scrolling near the end loads the next page.
    void recordsWithTheDateBar() {
        centerrig::Rig rig(2);
        CreditRecordsList *list = rig.page->recordsList();
        QTRY_COMPARE(list->shownState(), QStringLiteral("list"));
        QTRY_VERIFY(!list->notifier()->state().loading);
        QVERIFY(list->totalsRow()->isVisibleTo(rig.page));
        const QDate today = QDate::currentDate();
        QList<QDate> picks{today.addDays(-20), today.addDays(-10), today.addDays(-5)};
        QList<DateRules::PickerBounds> offered;
        rig.page->dateBar()->picker = [&](QPointer<QWidget>,
                                          DateRules::PickerBounds bounds) -> QCoro::Task<std::optional<QDate>> {
            offered << bounds;
            co_return picks.takeFirst();
        };
        const int before = env_->server().requestsTo(kTransactions).size();
        testenv::run(rig.page->dateBar()->pickDate(true));
        QCOMPARE(env_->server().requestsTo(kTransactions).size(), before);  // half a range
        QCOMPARE(rig.page->dateBar()->startBox()->text(), DateRules::dayText(today.addDays(-20)));
        QCOMPARE(rig.page->dateBar()->endBox()->text(), QStringLiteral("请选择"));
        testenv::run(rig.page->dateBar()->pickDate(false));
        QTRY_COMPARE(env_->server().requestsTo(kTransactions).size(), before + 1);
        QCOMPARE(env_->server().requestsTo(kTransactions).last().query.toString(),
                 QStringLiteral("pageNum=1&pageSize=10&start=%1&end=%2")
                     .arg(DateRules::dayText(today.addDays(-20)), DateRules::dayText(today.addDays(-10))));
        // A start after the end swaps the two.
        testenv::run(rig.page->dateBar()->pickDate(true));
        QTRY_COMPARE(env_->server().requestsTo(kTransactions).size(), before + 2);
        QCOMPARE(rig.page->dateRange()->start, today.addDays(-10));
        QCOMPARE(rig.page->dateRange()->end, today.addDays(-5));
        QCOMPARE(offered[0].first, QDate(today.year() - 3, 1, 1));
        QCOMPARE(offered[0].last, today);
        QCOMPARE(offered[2].initial, today.addDays(-20));

        // 消耗 only, then all again with every page reachable by scrolling.
        rig.page->dateBar()->setDraft({});
        list->setDateRange(std::nullopt);
        QTRY_VERIFY(!env_->server().requestsTo(kTransactions).last().query.hasQueryItem(QStringLiteral("start")));
        QVERIFY(userinput::click(chipWithText(list->chips(), QStringLiteral("消耗"))));
        QTRY_COMPARE(env_->server().requestsTo(kTransactions).last().query.queryItemValue(QStringLiteral("type")),
                     QStringLiteral("2"));
        QTRY_VERIFY(!list->notifier()->state().loading);
        for (const CreditTransaction &t : list->notifier()->state().records) QCOMPARE(t.txType, 2);
        QVERIFY(userinput::click(chipWithText(list->chips(), QStringLiteral("全部"))));
        QTRY_VERIFY(!list->notifier()->state().loading && list->notifier()->state().filter.type == std::nullopt);
        const qint64 total = list->notifier()->state().total;
        QVERIFY(total > 30);
        QTRY_VERIFY(list->listView()->verticalScrollBar()->maximum() > 0);
        list->listView()->verticalScrollBar()->setValue(list->listView()->verticalScrollBar()->maximum());
        QTRY_COMPARE(list->notifier()->state().records.size(), 20);
        QCOMPARE(env_->server().requestsTo(kTransactions).last().query.queryItemValue(QStringLiteral("pageNum")),
                 QStringLiteral("2"));
        QCOMPARE(list->model()->rowCount(), 20);
        // The records last shown are the next visit's first picture.
        const auto cached =
            LocalCache::loadList<CreditTransaction>(CreditsNotifier::recordsCacheKey(), &CreditTransaction::fromJson);
        QCOMPARE(cached.size(), 20);
    }

    // The coupons tab: status tabs, and a new list on every switch while signed in.
    void couponsTab() {
        centerrig::Rig rig(3);
        CouponListSection *coupons = rig.page->couponList();
        QTRY_COMPARE(coupons->shownState(), QStringLiteral("list"));
        QVERIFY(userinput::click(chipWithText(coupons->statusChips(), QStringLiteral("未使用"))));
        bool expiredUnusable = false;
        for (const MyCoupon &c : coupons->model()->coupons()) {
            QCOMPARE(c.status, 1);
            if (!c.isUsable()) {
                expiredUnusable = true;
                QCOMPARE(c.statusLabel(), QStringLiteral("已过期"));
                QVERIFY(CouponCardDelegate::buttonRect(QRect(0, 0, 600, 200), c).isEmpty());
            }
        }
        QVERIFY(expiredUnusable);
        QVERIFY(userinput::click(chipWithText(coupons->statusChips(), QStringLiteral("已过期"))));
        for (const MyCoupon &c : coupons->model()->coupons()) QCOMPARE(c.status, 3);
        QVERIFY(coupons->model()->rowCount() > 0);

        const int version = rig.page->couponListVersion();
        QVERIFY(userinput::click(rig.page->tabButton(0)));
        QVERIFY(userinput::click(rig.page->tabButton(3)));
        QCOMPARE(rig.page->couponListVersion(), version + 1);
        QVERIFY(rig.page->couponList() != coupons);
        QTRY_COMPARE(rig.page->couponList()->shownState(), QStringLiteral("list"));
        QCOMPARE(rig.page->couponList()->selectedStatus(), std::nullopt);

        // Signed out: the shown list stays.
        UserNotifier::instance().clear();
        CouponListSection *kept = rig.page->couponList();
        QVERIFY(userinput::click(rig.page->tabButton(0)));
        QVERIFY(userinput::click(rig.page->tabButton(3)));
        QCOMPARE(rig.page->couponList(), kept);
    }

    // From a coupon card: the modal form, the toast, and a new coupon list.
    void redeemInTheModalForm() {
        centerrig::Rig rig(3);
        CouponListSection *coupons = rig.page->couponList();
        QTRY_COMPARE(coupons->shownState(), QStringLiteral("list"));
        QTRY_VERIFY(rig.flow()->creditRate() > 0);
        const int row = firstUsableRow(coupons->model());
        QVERIFY(row >= 0);
        const MyCoupon coupon = coupons->model()->coupon(row);
        clickInRow(coupons->listView(), row,
                   [&](const QRect &item) { return CouponCardDelegate::buttonRect(item, coupon); });
        QTRY_VERIFY(rig.page->openRedeemDialog() && !rig.page->openRedeemDialog()->isLoading());
        RedeemCouponDialog *dialog = rig.page->openRedeemDialog();
        QVERIFY(!dialog->isEmbedded());
        QCOMPARE(dialog->selectedCode(), std::optional<QString>(coupon.couponCode));
        const QString credits = QString::number(coupon.faceValue * 10, 'f', 2);
        QCOMPARE(dialog->previewText(), credits);
        QVERIFY(dialog->cancelButton() && dialog->closeButton());
        const int version = rig.page->couponListVersion();
        QVERIFY(userinput::click(dialog->confirmButton()));
        QTRY_VERIFY(!rig.page->openRedeemDialog());
        // One word of success: the toast, with no snack bar saying the same.
        QVERIFY(!MessageBar::current(rig.window.get()));
        QCOMPARE(toastCount(QStringLiteral("优惠券核销成功：+") + credits + QStringLiteral(" 积分")), 1);
        QCOMPARE(rig.page->couponListVersion(), version + 1);
        QTRY_COMPARE(rig.page->couponList()->shownState(), QStringLiteral("list"));
        QTRY_VERIFY(isRedeemed(rig.page->couponList()->coupons(), coupon.couponCode));
    }

    // The modal form opened for a code that is no longer usable selects the first usable one;
    // "取消" closes it without a result.
    void modalFallsBackToTheFirstUsable() {
        centerrig::Rig rig(3);
        QTRY_COMPARE(rig.page->couponList()->shownState(), QStringLiteral("list"));
        detach(rig.page->openRedeemCouponDialog(QStringLiteral("MRLWINTER24X9")));  // expired
        QTRY_VERIFY(rig.page->openRedeemDialog() && !rig.page->openRedeemDialog()->isLoading());
        RedeemCouponDialog *dialog = rig.page->openRedeemDialog();
        QCOMPARE(dialog->selectedCode(), std::optional<QString>(dialog->usable().first().couponCode));
        QVERIFY(dialog->optionButtons().first()->isChecked());
        QVERIFY(userinput::click(dialog->optionButtons().last()));
        QCOMPARE(dialog->selectedCode(), std::optional<QString>(dialog->usable().last().couponCode));
        const int version = rig.page->couponListVersion();
        QVERIFY(userinput::click(dialog->cancelButton()));
        QTRY_VERIFY(!rig.page->openRedeemDialog());
        QCOMPARE(rig.page->couponListVersion(), version);
        QVERIFY(env_->server().requestsTo(QStringLiteral("/api/coupon/redeem")).isEmpty());
    }

    // The embedded form stays open after a redemption, loads its usable coupons again and shows
    // no snack bar; a refusal shows the service's message.
    void redeemInTheEmbeddedForm() {
        centerrig::Rig rig;
        QTRY_VERIFY(rig.formReady());
        RechargeSection *section = rig.page->rechargeSection();
        QVERIFY(userinput::click(section->modeButton(1)));
        QCOMPARE(section->shownView(), QStringLiteral("coupon"));
        RedeemCouponDialog *form = section->redeemForm();
        QTRY_VERIFY(form && !form->isLoading());
        QVERIFY(form->isEmbedded());
        QVERIFY(!form->cancelButton() && !form->closeButton());
        const int usable = int(form->usable().size());
        const MyCoupon first = form->usable().first();
        const QString credits = QString::number(first.faceValue * 10, 'f', 2);
        QCOMPARE(form->previewText(), credits);
        QVERIFY(userinput::click(form->confirmButton()));
        QTRY_COMPARE(toastCount(QStringLiteral("优惠券核销成功：+") + credits + QStringLiteral(" 积分")), 1);
        QTRY_COMPARE(form->usable().size(), usable - 1);
        QCOMPARE(section->redeemForm(), form);
        QVERIFY(!MessageBar::current(rig.window.get()));

        env_->server().script("POST", QStringLiteral("/api/coupon/redeem"),
                              Reply::json(QJsonObject{{"code", 4003}, {"message", QStringLiteral("该优惠券已过期")}}),
                              1);
        QVERIFY(userinput::click(form->confirmButton()));
        QTRY_COMPARE(form->submitError().value_or(QString()), QStringLiteral("该优惠券已过期"));
        QCOMPARE(form->usable().size(), usable - 1);
        QVERIFY(form->confirmButton()->isActive());
    }

    // At the app's default window size the account tab scrolls the coupon form into view when the
    // mode switches to it: "确认核销" shows whole, above the footer.
    void couponFormButtonShows() {
        centerrig::Rig rig(0, QSize(1540, 860));
        QTRY_VERIFY(rig.formReady());
        RechargeSection *section = rig.page->rechargeSection();
        QVERIFY(userinput::click(section->modeButton(1)));
        RedeemCouponDialog *form = section->redeemForm();
        QTRY_VERIFY(form && !form->isLoading());
        auto *scroll = rig.page->findChild<QScrollArea *>(QStringLiteral("AccountTabScroll"));
        QVERIFY(scroll);
        QWidget *confirm = form->confirmButton();
        const auto whole = [scroll, confirm] {
            const QRect inView(confirm->mapTo(scroll->viewport(), QPoint(0, 0)), confirm->size());
            return scroll->viewport()->rect().contains(inView);
        };
        QTRY_VERIFY2(whole(), "确认核销 lies under the footer");
        // And a click there reaches it.
        QVERIFY(userinput::click(
            confirm, [this] { return !env_->server().requestsTo(QStringLiteral("/api/coupon/redeem")).isEmpty(); }));
    }

    // Without a WeChat binding both the list and the form say so.
    void wechatNotBound() {
        env_->server().state<standin::CreditState>().wechatBound = false;
        centerrig::Rig rig(3);
        QTRY_COMPARE(rig.page->couponList()->shownState(), QStringLiteral("error"));
        QCOMPARE(rig.page->couponList()->error().value_or(QString()),
                 QStringLiteral("请先绑定微信账号后再使用优惠券功能"));
        QVERIFY(userinput::click(rig.page->tabButton(0)));
        QVERIFY(userinput::click(rig.page->rechargeSection()->modeButton(1)));
        RedeemCouponDialog *form = rig.page->rechargeSection()->redeemForm();
        QTRY_VERIFY(form && !form->isLoading());
        QCOMPARE(form->loadError().value_or(QString()), QStringLiteral("请先绑定微信账号后再使用优惠券功能"));
        QVERIFY(!form->confirmButton()->isActive());
        // Another failure names the error.
        env_->server().state<standin::CreditState>().wechatBound = true;
        env_->server().script("GET", QStringLiteral("/api/coupon/my"), Reply::error(502, QStringLiteral("bad gateway")),
                              1);
        testenv::run(form->loadUsableCoupons());
        QVERIFY(form->loadError().value_or(QString()).startsWith(QStringLiteral("加载失败：")));
        testenv::run(form->loadUsableCoupons());
        QVERIFY(!form->loadError());
    }

    // A cache clear while the page is open (or hidden): the rate and presets settings are forgotten
    // and loaded again, and a new coupon list loads.
    void cacheCleared() {
        centerrig::Rig rig(3);
        QTRY_VERIFY(rig.formReady());
        QTRY_VERIFY(SettingsStore::getDouble(QStringLiteral("credit_rate")) > 0);
        QTRY_VERIFY(SettingsStore::getString(QStringLiteral("recharge_presets")).has_value());
        rig.window->hide();
        const QString presetsPath = QStringLiteral("/api/sys-param/by-code/RECHARGE_PRESET");
        const int rates = env_->server().requestsTo(QStringLiteral("/api/credit/rate")).size();
        const int presets = env_->server().requestsTo(presetsPath).size();
        const int version = rig.page->couponListVersion();
        // The loads after the clear fail, so only the clear itself can have emptied the settings.
        env_->server().script("GET", QStringLiteral("/api/credit/rate"), Reply::error(500, QStringLiteral("down")), 1);
        env_->server().script("GET", presetsPath, Reply::error(500, QStringLiteral("down")), 1);
        CacheEventBus::notifyCacheCleared();
        QTRY_COMPARE(rig.page->couponListVersion(), version + 1);
        QTRY_COMPARE(env_->server().requestsTo(QStringLiteral("/api/credit/rate")).size(), rates + 1);
        QTRY_COMPARE(env_->server().requestsTo(presetsPath).size(), presets + 1);
        QTRY_VERIFY(!env_->logLines().filter(QStringLiteral("获取汇率失败")).isEmpty());
        QCOMPARE(SettingsStore::getDouble(QStringLiteral("credit_rate")), 0.0);
        QVERIFY(!SettingsStore::getString(QStringLiteral("recharge_presets")).has_value());
        QCOMPARE(rig.flow()->creditRate(), 10.0);  // the rate held stays until a new one arrives
        // The next clear loads and stores both again.
        CacheEventBus::notifyCacheCleared();
        QTRY_VERIFY(SettingsStore::getDouble(QStringLiteral("credit_rate")) > 0);
        QTRY_VERIFY(SettingsStore::getString(QStringLiteral("recharge_presets")).has_value());
    }

    // A failed load keeps the cached coupons on screen, without the error view.
    void cachedCouponsStayOnAFailedLoad() {
        QJsonObject row = env_->server().state<standin::CreditState>().coupons.first();
        row.insert(QStringLiteral("couponCode"), QStringLiteral("CACHED-1"));
        LocalCache::saveList<MyCoupon>(CouponListSection::cacheKey(), {MyCoupon::fromJson(row)});
        env_->server().script("GET", QStringLiteral("/api/coupon/my"), Reply::error(500, QStringLiteral("down")));
        centerrig::Rig rig(3);
        CouponListSection *coupons = rig.page->couponList();
        QTRY_VERIFY(!env_->logLines().filter(QStringLiteral("加载我的优惠券失败")).isEmpty());
        QVERIFY(!coupons->isLoading());
        QCOMPARE(coupons->shownState(), QStringLiteral("list"));
        QVERIFY(!coupons->error());
        QCOMPARE(coupons->model()->rowCount(), 1);
        QCOMPARE(coupons->model()->coupon(0).couponCode, QStringLiteral("CACHED-1"));
    }

    // Pull-to-refresh shows its spinner at the top of the list while the refresh runs.
    void pullToRefreshShowsProgress_data() {
        QTest::addColumn<int>("tab");
        QTest::newRow("records") << 2;
        QTest::newRow("coupons") << 3;
    }
    void pullToRefreshShowsProgress() {
        QFETCH(int, tab);
        centerrig::Rig rig(tab);
        CreditRecordsList *records = rig.page->recordsList();
        CouponListSection *coupons = rig.page->couponList();
        if (records) {
            QTRY_COMPARE(records->shownState(), QStringLiteral("list"));
            QTRY_VERIFY(!records->notifier()->state().loading);
        } else {
            QTRY_COMPARE(coupons->shownState(), QStringLiteral("list"));
        }
        PullToRefresh *pull = records ? records->pullToRefresh() : coupons->pullToRefresh();
        QListView *list = records ? records->listView() : coupons->listView();
        QVERIFY(!pull->indicator()->isVisible());
        pull->trigger();
        QVERIFY(pull->isRefreshing());
        QVERIFY(pull->indicator()->isVisible());
        QCOMPARE(pull->indicator()->parentWidget(), list->viewport());
        QVERIFY(list->viewport()->rect().contains(pull->indicator()->geometry()));
        QTRY_VERIFY(!pull->isRefreshing());
        QVERIFY(!pull->indicator()->isVisible());
    }

    // A road to the live page names a tab: it shows at once, also when the road before named the
    // same one and the user chose another since; the tab shown already stays as it is.
    void roadTabOnALivePage() {
        centerrig::Rig rig(0);
        rig.page->showTab(1);
        QVERIFY(rig.page->isVisited(1));  // at once, the orders request too
        QVERIFY(rig.page->ordersTab());
        QCOMPARE(rig.page->currentTab(), 1);
        QVERIFY(userinput::click(rig.page->tabButton(2), [&rig] { return rig.page->currentTab() == 2; }));
        rig.page->showTab(1);  // the same road again
        QCOMPARE(rig.page->currentTab(), 1);
        QVERIFY(userinput::click(rig.page->tabButton(2), [&rig] { return rig.page->currentTab() == 2; }));
        rig.page->showTab(9);  // counts as 0
        QCOMPARE(rig.page->currentTab(), 0);
        rig.page->showTab(0);
        QCOMPARE(rig.page->currentTab(), 0);
    }

    // The home shell hosts the real page as its overlay.
    void shellHostsTheRealPage() {
        QWidget parent;
        parent.resize(900, 900);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        int closes = 0;
        const ShellViewFactory views = ShellViewFactory::defaults();
        OverlayPage *view = views.overlays[Overlay::accountCenter](&parent);
        QObject::connect(view, &OverlayPage::closeRequested, view, [&] { ++closes; });
        auto *page = qobject_cast<AccountCenterPage *>(view);
        QVERIFY(page);
        page->setGeometry(parent.rect());  // where the shell lays its overlay out
        page->show();
        views.accountCenterTab(page, 3);
        QTRY_COMPARE(page->currentTab(), 3);
        QVERIFY(userinput::click(page->closeButton()));
        QCOMPARE(closes, 1);
    }

private:
    std::unique_ptr<testenv::TestEnv> env_;
};

MIREL_TEST_MAIN(TestAccountCenterPage)
#include "tst_account_center_page.moc"
