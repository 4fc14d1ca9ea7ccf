// The cash recharge without widgets, driven step by step: rate and presets, the order and its
// checks (first after 5 s, then every 2 s, one at a time), confirmation, cancel and late answers,
// and the cashier page file.
#include "credit_fakes.h"
#include "data/network/settings_store.h"
#include "features/credit/cashier_page.h"
#include "features/credit/recharge_flow.h"
#include "test_env.h"
#include "test_main.h"
#include "utils/async.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QtTest>

using namespace std::chrono_literals;
using creditfake::order;

namespace {

struct Rig {
    std::shared_ptr<creditfake::FakeCreditApi> api = std::make_shared<creditfake::FakeCreditApi>();
    std::shared_ptr<creditfake::ManualTimers> timers = std::make_shared<creditfake::ManualTimers>();
    std::shared_ptr<creditfake::FakeCashier> cashier = std::make_shared<creditfake::FakeCashier>();
    QList<QPair<QString, ToastType>> toasts;
    int refreshes = 0;
    int keys = 0;
    std::unique_ptr<RechargeFlow> flow;

    explicit Rig(double rate = 10) {
        if (rate > 0) {
            api->handlers.insert(QStringLiteral("getCreditRate"), [rate](const creditfake::Call &) {
                return std::any(QJsonObject{{QStringLiteral("cnyToCredit"), rate}});
            });
        }
        api->handlers.insert(QStringLiteral("getRechargePresets"),
                             [](const creditfake::Call &) { return std::any(QList<double>()); });
        RechargeFlowDeps deps;
        deps.api = api;
        deps.timers = timers;
        deps.cashier = cashier;
        deps.refreshCredits = [this]() -> QCoro::Task<> {
            ++refreshes;
            co_return;
        };
        deps.toast = [this](const QString &text, ToastType type) { toasts << qMakePair(text, type); };
        deps.newIdempotencyKey = [this] { return QStringLiteral("key-%1").arg(++keys); };
        flow = std::make_unique<RechargeFlow>(deps);
        if (rate > 0) testenv::run(flow->loadRate());
    }

    QStringList toastTexts() const {
        QStringList out;
        for (const auto &t : toasts) out << t.first;
        return out;
    }

    // Submits the default 100 yuan and answers with a waiting order.
    void placeOrder(const RechargeOrder &o = order(QStringLiteral("RC1"), 0)) {
        detach(flow->submit());
        QVERIFY(api->resolve(QStringLiteral("createRechargeOrder"), o));
    }
    // The first check at 5 s answered with `status`, which starts the 2 s ticks while it waits.
    void firstCheck(int status) {
        QVERIFY(timers->fire(RechargeFlow::firstCheckDelay));
        QVERIFY(api->resolve(QStringLiteral("getRechargeOrder"), order(QStringLiteral("RC1"), status)));
    }
};

}  // namespace

class TestRechargeFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { env_ = std::make_unique<testenv::TestEnv>(false); }
    void cleanup() { env_.reset(); }

    // The first check at 5 s finds the order paid: one confirmation, one toast, the success card,
    // and no later checks.
    void paidAtTheFirstCheck() {
        Rig r;
        r.placeOrder();
        QVERIFY(r.flow->isPolling());
        QCOMPARE(r.timers->active(5000ms), 1);
        QCOMPARE(r.flow->cashView(), RechargeFlow::CashView::order);
        QCOMPARE(r.api->count(QStringLiteral("getRechargeOrder")), 0);

        r.firstCheck(1);
        QCOMPARE(r.api->count(QStringLiteral("confirmPaid")), 1);
        QCOMPARE(r.api->callsTo(QStringLiteral("confirmPaid")).first().args, QStringList{"RC1"});
        QVERIFY(!r.flow->paySuccess());  // not before the confirmation is through
        QVERIFY(r.api->resolveVoid(QStringLiteral("confirmPaid")));
        QCOMPARE(r.refreshes, 1);
        QCOMPARE(r.toastTexts(), QStringList{QStringLiteral("充值成功: +1000.00 积分")});
        QCOMPARE(r.toasts.first().second, ToastType::success);
        QVERIFY(r.flow->paySuccess());
        QCOMPARE(r.flow->cashView(), RechargeFlow::CashView::success);
        QVERIFY(!r.flow->isPolling());
        QCOMPARE(r.timers->activeCount(), 0);
        QVERIFY(!r.timers->fire(RechargeFlow::pollInterval));
        QCOMPARE(r.api->count(QStringLiteral("getRechargeOrder")), 1);

        r.flow->dismissSuccess();
        QCOMPARE(r.flow->cashView(), RechargeFlow::CashView::form);
    }

    // A failed confirmation is only logged: the server credits the account from the provider's
    // own notice.
    void failedConfirmationStillSucceeds() {
        Rig r;
        r.placeOrder();
        r.firstCheck(1);
        QVERIFY(r.api->fail(QStringLiteral("confirmPaid")));
        QVERIFY(r.flow->paySuccess());
        QCOMPARE(r.refreshes, 1);
        QVERIFY(env_->logLines().join('\n').contains(
            QStringLiteral("confirmPaid 兜底失败（依赖支付宝异步通知入账）: boom")));
    }

    // The page closes while the first check waits: whatever it answers, no periodic check starts
    // and a paid answer is not acted on (the order card stays for "已完成支付").
    void closedDuringTheFirstCheck_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("still waiting") << 0;
        QTest::newRow("paid") << 1;
        QTest::newRow("failed") << -1;
    }
    void closedDuringTheFirstCheck() {
        QFETCH(int, status);
        Rig r;
        r.placeOrder();
        QVERIFY(r.timers->fire(RechargeFlow::firstCheckDelay));
        r.flow->close();
        QVERIFY(!r.flow->isPolling());
        if (status < 0)
            QVERIFY(r.api->fail(QStringLiteral("getRechargeOrder")));
        else
            QVERIFY(r.api->resolve(QStringLiteral("getRechargeOrder"), order(QStringLiteral("RC1"), status)));
        QCOMPARE(r.timers->activeCount(), 0);
        QCOMPARE(r.api->count(QStringLiteral("confirmPaid")), 0);
        QVERIFY(r.toasts.isEmpty());
        QCOMPARE(r.flow->cashView(), RechargeFlow::CashView::order);
        QCOMPARE(r.flow->currentOrder()->payStatus, 0);
    }

    // A closed, cancelled or timed-out order ends the polling and brings the form back.
    void finalStatusReturnsToTheForm_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::newRow("timed out") << 4 << "订单超时关闭";
        QTest::newRow("cancelled") << 2 << "订单已取消";
    }
    void finalStatusReturnsToTheForm() {
        QFETCH(int, status);
        QFETCH(QString, toast);
        Rig r;
        r.placeOrder();
        r.firstCheck(0);
        QCOMPARE(r.timers->active(2000ms), 1);
        QVERIFY(r.timers->fire(RechargeFlow::pollInterval));
        QVERIFY(r.api->resolve(QStringLiteral("getRechargeOrder"), order(QStringLiteral("RC1"), status)));
        QCOMPARE(r.toasts, (QList<QPair<QString, ToastType>>{{toast, ToastType::info}}));
        QCOMPARE(r.flow->cashView(), RechargeFlow::CashView::form);
        QVERIFY(!r.flow->currentOrder());
        QCOMPARE(r.timers->activeCount(), 0);
        QCOMPARE(r.api->count(QStringLiteral("confirmPaid")), 0);
    }

    // A refunded or unknown status keeps the order card and the polling.
    void otherStatusesKeepPolling() {
        Rig r;
        r.placeOrder();
        r.firstCheck(3);
        QCOMPARE(r.flow->currentOrder()->payStatus, 3);
        QVERIFY(r.timers->fire(RechargeFlow::pollInterval));
        QVERIFY(r.api->resolve(QStringLiteral("getRechargeOrder"), order(QStringLiteral("RC1"), 7)));
        QVERIFY(r.flow->isPolling());
        QCOMPARE(r.flow->cashView(), RechargeFlow::CashView::order);
        QVERIFY(r.timers->fire(RechargeFlow::pollInterval));
        QVERIFY(r.api->fail(QStringLiteral("getRechargeOrder")));
        QVERIFY(r.flow->isPolling());
        QVERIFY(env_->logLines().join('\n').contains(QStringLiteral("轮询订单状态失败: boom")));
        QVERIFY(r.toasts.isEmpty());
    }

    // A check that was in flight when the order was cancelled never brings it back, even when it
    // says "paid", and cancelling stops every tick.
    void lateAnswerAfterCancel_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("answerFirst");
        QTest::newRow("paid answer during the cancel") << 1 << true;
        QTest::newRow("waiting answer during the cancel") << 0 << true;
        QTest::newRow("paid answer after the cancel") << 1 << false;
        QTest::newRow("waiting answer after the cancel") << 0 << false;
    }
    void lateAnswerAfterCancel() {
        QFETCH(int, status);
        QFETCH(bool, answerFirst);
        Rig r;
        r.placeOrder();
        r.firstCheck(0);
        QVERIFY(r.timers->fire(RechargeFlow::pollInterval));
        QCOMPARE(r.api->pendingCount(QStringLiteral("getRechargeOrder")), 1);
        detach(r.flow->cancelOrder());
        QVERIFY(r.flow->isSubmitting());
        QVERIFY(r.timers->fire(RechargeFlow::pollInterval));  // a tick meanwhile starts nothing
        QCOMPARE(r.api->count(QStringLiteral("getRechargeOrder")), 2);
        if (answerFirst) {
            QVERIFY(r.api->resolve(QStringLiteral("getRechargeOrder"), order(QStringLiteral("RC1"), status)));
            QVERIFY(r.api->resolveVoid(QStringLiteral("cancelRechargeOrder")));
        } else {
            QVERIFY(r.api->resolveVoid(QStringLiteral("cancelRechargeOrder")));
            QVERIFY(r.api->resolve(QStringLiteral("getRechargeOrder"), order(QStringLiteral("RC1"), status)));
        }
        QCOMPARE(r.toastTexts(), QStringList{QStringLiteral("订单已取消")});
        QCOMPARE(r.flow->cashView(), RechargeFlow::CashView::form);
        QVERIFY(!r.flow->currentOrder());
        QVERIFY(!r.flow->paySuccess());
        QVERIFY(!r.flow->isSubmitting());
        QCOMPARE(r.api->count(QStringLiteral("confirmPaid")), 0);
        QCOMPARE(r.timers->activeCount(), 0);
    }

    // A refused cancel keeps the order and its polling.
    void failedCancelKeepsTheOrder() {
        Rig r;
        r.placeOrder();
        r.firstCheck(0);
        detach(r.flow->cancelOrder());
        QVERIFY(r.api->fail(QStringLiteral("cancelRechargeOrder")));
        QCOMPARE(r.toastTexts(), QStringList{QStringLiteral("取消失败")});
        QVERIFY(r.flow->currentOrder());
        QVERIFY(!r.flow->isSubmitting());
        // The order is asked for again; a still waiting answer changes nothing.
        QCOMPARE(r.api->pendingCount(QStringLiteral("getRechargeOrder")), 1);
        QVERIFY(r.api->resolve(QStringLiteral("getRechargeOrder"), order(QStringLiteral("RC1"), 0)));
        QCOMPARE(r.toastTexts(), QStringList{QStringLiteral("取消失败")});
        QCOMPARE(r.flow->cashView(), RechargeFlow::CashView::order);
        QVERIFY(r.timers->fire(RechargeFlow::pollInterval));
        QCOMPARE(r.api->pendingCount(QStringLiteral("getRechargeOrder")), 1);
    }

    // Never two checks at once: slow answers skip ticks, and a manual press meanwhile is answered
    // by the check in flight.
    void neverTwoChecksInFlight() {
        Rig r;
        r.placeOrder();
        r.firstCheck(0);
        QVERIFY(r.timers->fire(RechargeFlow::pollInterval));
        QVERIFY(r.timers->fire(RechargeFlow::pollInterval));
        QVERIFY(r.timers->fire(RechargeFlow::pollInterval));
        detach(r.flow->checkNow());
        QCOMPARE(r.api->count(QStringLiteral("getRechargeOrder")), 2);
        QCOMPARE(r.api->pendingCount(QStringLiteral("getRechargeOrder")), 1);
        QVERIFY(r.api->resolve(QStringLiteral("getRechargeOrder"), order(QStringLiteral("RC1"), 0)));
        QCOMPARE(r.toastTexts(), QStringList{QStringLiteral("订单尚未支付，请完成支付后重试")});
        QVERIFY(r.flow->isPolling());
        // The next tick checks again.
        QVERIFY(r.timers->fire(RechargeFlow::pollInterval));
        QCOMPARE(r.api->count(QStringLiteral("getRechargeOrder")), 3);
        // A manual press while a paid answer is being confirmed starts nothing either.
        QVERIFY(r.api->resolve(QStringLiteral("getRechargeOrder"), order(QStringLiteral("RC1"), 1)));
        detach(r.flow->checkNow());
        QCOMPARE(r.api->count(QStringLiteral("getRechargeOrder")), 3);
        QVERIFY(r.api->resolveVoid(QStringLiteral("confirmPaid")));
        QCOMPARE(r.api->count(QStringLiteral("confirmPaid")), 1);
        QCOMPARE(r.toastTexts().count(QStringLiteral("充值成功: +1000.00 积分")), 1);
        QVERIFY(r.flow->paySuccess());
    }

    // "已完成支付" by itself.
    void manualCheck_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("polling");
        QTest::newRow("paid") << 1 << "充值成功: +1000.00 积分" << false;
        QTest::newRow("waiting") << 0 << "订单尚未支付，请完成支付后重试" << true;
        QTest::newRow("timed out meanwhile") << 4 << "订单超时关闭" << false;
        QTest::newRow("cancelled meanwhile") << 2 << "订单已取消" << false;
        QTest::newRow("failed") << -1 << "订单状态查询失败，请稍后重试" << true;
    }
    void manualCheck() {
        QFETCH(int, status);
        QFETCH(QString, toast);
        QFETCH(bool, polling);
        Rig r;
        r.api->handlers.insert(QStringLiteral("confirmPaid"), [](const creditfake::Call &) { return std::any(); });
        r.placeOrder();
        detach(r.flow->checkNow());
        if (status < 0)
            QVERIFY(r.api->fail(QStringLiteral("getRechargeOrder")));
        else
            QVERIFY(r.api->resolve(QStringLiteral("getRechargeOrder"), order(QStringLiteral("RC1"), status)));
        QCOMPARE(r.toastTexts(), QStringList{toast});
        QCOMPARE(r.flow->isPolling(), polling);
        QCOMPARE(r.flow->paySuccess(), status == 1);
        QCOMPARE(r.api->count(QStringLiteral("confirmPaid")), status == 1 ? 1 : 0);
        QCOMPARE(r.flow->cashView() == RechargeFlow::CashView::form, status == 2 || status == 4);
    }

    // The page closed (its polling stopped) and the order then ended on the server: "已完成支付",
    // a refused "取消订单" and showing the page again each find it ended and return to the form.
    void endedWhileThePageWasClosed_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("paid pressed, timed out") << "check" << 4 << QStringList{"订单超时关闭"};
        QTest::newRow("cancel refused, timed out") << "cancel" << 4 << QStringList{"取消失败", "订单超时关闭"};
        QTest::newRow("cancel refused, cancelled") << "cancel" << 2 << QStringList{"取消失败", "订单已取消"};
        QTest::newRow("shown again, timed out") << "resume" << 4 << QStringList{"订单超时关闭"};
        QTest::newRow("shown again, paid") << "resume" << 1 << QStringList{"充值成功: +1000.00 积分"};
    }
    void endedWhileThePageWasClosed() {
        QFETCH(QString, way);
        QFETCH(int, status);
        QFETCH(QStringList, toasts);
        Rig r;
        r.api->handlers.insert(QStringLiteral("confirmPaid"), [](const creditfake::Call &) { return std::any(); });
        r.placeOrder();
        r.firstCheck(0);
        r.flow->close();
        QVERIFY(!r.flow->isPolling());
        if (way == QLatin1String("check")) {
            detach(r.flow->checkNow());
        } else if (way == QLatin1String("cancel")) {
            detach(r.flow->cancelOrder());
            QVERIFY(r.api->fail(QStringLiteral("cancelRechargeOrder")));
        } else {
            r.flow->resume();
            QVERIFY(r.flow->isPolling());
        }
        QCOMPARE(r.api->pendingCount(QStringLiteral("getRechargeOrder")), 1);
        QVERIFY(r.api->resolve(QStringLiteral("getRechargeOrder"), order(QStringLiteral("RC1"), status)));
        QCOMPARE(r.toastTexts(), toasts);
        QCOMPARE(r.flow->cashView(), status == 1 ? RechargeFlow::CashView::success : RechargeFlow::CashView::form);
        QVERIFY(!r.flow->isPolling());
        QCOMPARE(r.timers->activeCount(), 0);
    }

    // Shown again with the order still waiting: checked at once, then every 2 s as before; nothing
    // is resumed without a waiting order or while it is already followed.
    void resumeFollowsAWaitingOrder() {
        Rig r;
        r.flow->resume();
        QVERIFY(!r.flow->isPolling());
        r.placeOrder();
        r.flow->resume();  // already polling: the first check stays at 5 s
        QCOMPARE(r.api->count(QStringLiteral("getRechargeOrder")), 0);
        r.flow->close();
        r.flow->resume();
        QCOMPARE(r.api->count(QStringLiteral("getRechargeOrder")), 1);
        QVERIFY(r.api->resolve(QStringLiteral("getRechargeOrder"), order(QStringLiteral("RC1"), 0)));
        QVERIFY(r.toasts.isEmpty());
        QCOMPARE(r.timers->active(RechargeFlow::pollInterval), 1);
        QVERIFY(r.timers->fire(RechargeFlow::pollInterval));
        QCOMPARE(r.api->count(QStringLiteral("getRechargeOrder")), 2);
    }

    void submitFailure() {
        Rig r;
        detach(r.flow->submit());
        QVERIFY(r.flow->isSubmitting());
        detach(r.flow->submit());  // a second press while submitting makes no second order
        QCOMPARE(r.api->count(QStringLiteral("createRechargeOrder")), 1);
        QVERIFY(r.api->fail(QStringLiteral("createRechargeOrder"), QStringLiteral("Exception: 网络错误")));
        QCOMPARE(r.toastTexts(), QStringList{QStringLiteral("订单创建失败")});
        QCOMPARE(r.flow->rechargeError().value_or(QString()), QStringLiteral("订单创建失败: 网络错误"));
        QVERIFY(!r.flow->isSubmitting());
        QCOMPARE(r.flow->cashView(), RechargeFlow::CashView::form);
        // A new submit clears the error and uses a new idempotency key.
        detach(r.flow->submit());
        QVERIFY(!r.flow->rechargeError());
        const auto sent = r.api->callsTo(QStringLiteral("createRechargeOrder"));
        QCOMPARE(sent[0].args, (QStringList{"100.00", "key-1"}));
        QCOMPARE(sent[1].args, (QStringList{"100.00", "key-2"}));
    }

    void checksBeforeAnOrder() {
        Rig r(0);
        detach(r.flow->loadRate());  // the rate answer is left waiting
        detach(r.flow->submit());
        QCOMPARE(r.toastTexts(), QStringList{QStringLiteral("汇率未加载，请稍后重试")});
        r.flow->setCustomText(QString());
        detach(r.flow->submit());
        QCOMPARE(r.toastTexts().last(), QStringLiteral("请输入有效金额"));
        QCOMPARE(r.api->count(QStringLiteral("createRechargeOrder")), 0);
    }

    // The rate: the stored one first, then the server's; a known rate hides a later failure.
    void rate_data() {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("answer");  // "fail", or the cnyToCredit JSON value
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("error");
        QTest::addColumn<double>("storedAfter");
        QTest::newRow("none, none") << 0.0 << "" << 0.0 << "积分汇率未配置，无法充值，请联系管理员" << 0.0;
        QTest::newRow("none, zero") << 0.0 << "0" << 0.0 << "积分汇率未配置，无法充值，请联系管理员" << 0.0;
        QTest::newRow("none, failure") << 0.0 << "fail" << 0.0 << "获取积分汇率失败，无法充值" << 0.0;
        QTest::newRow("none, 10") << 0.0 << "10" << 10.0 << "" << 10.0;
        QTest::newRow("none, text 12.5") << 0.0 << "\"12.5\"" << 12.5 << "" << 12.5;
        QTest::newRow("stored 8, failure") << 8.0 << "fail" << 8.0 << "" << 8.0;
        QTest::newRow("stored 8, none") << 8.0 << "" << 8.0 << "" << 8.0;
        QTest::newRow("stored 8, 12") << 8.0 << "12" << 12.0 << "" << 12.0;
    }
    void rate() {
        QFETCH(double, stored);
        QFETCH(QString, answer);
        QFETCH(double, rate);
        QFETCH(QString, error);
        QFETCH(double, storedAfter);
        if (stored > 0) SettingsStore::setDouble(QStringLiteral("credit_rate"), stored);
        Rig r(0);
        if (answer == QLatin1String("fail")) {
            r.api->handlers.insert(QStringLiteral("getCreditRate"),
                                   [](const creditfake::Call &) -> std::any { throw std::runtime_error("boom"); });
        } else {
            const QJsonObject body =
                answer.isEmpty() ? QJsonObject()
                                 : QJsonDocument::fromJson("{\"cnyToCredit\":" + answer.toUtf8() + "}").object();
            r.api->handlers.insert(QStringLiteral("getCreditRate"),
                                   [body](const creditfake::Call &) { return std::any(body); });
        }
        testenv::run(r.flow->loadRate());
        QCOMPARE(r.flow->creditRate(), rate);
        QCOMPARE(r.flow->rechargeError().value_or(QString()), error);
        QCOMPARE(SettingsStore::getDouble(QStringLiteral("credit_rate")), storedAfter);
        QCOMPARE(r.flow->creditAmount(), 100 * rate);
        // The coupon mode clears the error box.
        r.flow->setRechargeMode(1);
        QVERIFY(!r.flow->rechargeError());
    }

    // Server presets replace the stored ones; the chosen amount stays 100 until a chip is tapped.
    void presets() {
        SettingsStore::setString(QStringLiteral("recharge_presets"), QStringLiteral("[30,300]"));
        Rig r;
        testenv::run(r.flow->loadPresets());
        QCOMPARE(r.flow->presets(), (QList<double>{30, 300}));
        QCOMPARE(r.flow->selectedAmount(), 100.0);
        QVERIFY(!r.flow->isPresetSelected(30) && !r.flow->isPresetSelected(300));
        QCOMPARE(r.flow->creditAmount(), 1000.0);
        r.api->handlers.insert(QStringLiteral("getRechargePresets"), [](const creditfake::Call &) {
            return std::any(QList<double>{50, 500});
        });
        testenv::run(r.flow->loadPresets());
        QCOMPARE(r.flow->presets(), (QList<double>{50, 500}));
        QCOMPARE(SettingsStore::getString(QStringLiteral("recharge_presets")).value_or(QString()),
                 QStringLiteral("[50,500]"));
        r.flow->selectPreset(500);
        QVERIFY(r.flow->isPresetSelected(500));
        r.flow->setCustomText(QStringLiteral("12"));
        QVERIFY(!r.flow->isPresetSelected(500));
        QCOMPARE(r.flow->creditAmount(), 120.0);
        r.flow->selectPreset(50);
        QCOMPARE(r.flow->customText(), QString());

        // A cache clear forgets both settings and loads them again.
        testenv::run(r.flow->reloadAfterCacheClear());
        QCOMPARE(SettingsStore::getString(QStringLiteral("recharge_presets")).value_or(QString()),
                 QStringLiteral("[50,500]"));
        QCOMPARE(r.api->count(QStringLiteral("getCreditRate")), 2);
    }

    // The cashier page is written to the user's own folder under a safe name and opened there.
    void cashierPage() {
        Rig r;
        const QString html = QStringLiteral("<form action=\"https://pay.example/x\">支付</form>");
        r.flow->openCashier(order(QStringLiteral("RC/../7?x"), 0, QStringLiteral("alipay"), html));
        QCOMPARE(r.cashier->opened.size(), 1);
        const QString path = r.cashier->opened.first().toLocalFile();
        QCOMPARE(path, env_->supportFile(QStringLiteral("pay/alipay_pay_RC7x.html")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), html);
#ifndef Q_OS_WIN
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QCOMPARE(QFileInfo(QFileInfo(path).path()).permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
#endif
        const QString log = env_->logLines().join('\n');
        QVERIFY(log.contains(QStringLiteral("支付宝支付页面已打开: ") + path));
        QVERIFY(!log.contains(QStringLiteral("pay.example")));
        QVERIFY(r.toasts.isEmpty());

        // A second page of the same order replaces the first.
        r.flow->openCashier(order(QStringLiteral("RC/../7?x"), 0, QStringLiteral("alipay"), QStringLiteral("second")));
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second"));

        r.cashier->canOpen = false;
        r.flow->openCashier(order(QStringLiteral("RC8"), 0));
        QCOMPARE(r.toastTexts(), QStringList{QStringLiteral("无法打开浏览器")});
        r.flow->openCashier(order(QStringLiteral("RC9"), 0, QStringLiteral("alipay"), QString()));
        QCOMPARE(r.cashier->opened.size(), 3);  // nothing to open without a page
    }

    // The order log line carries the payload's length only.
    void orderLogHasNoPayload() {
        Rig r;
        r.placeOrder(order(QStringLiteral("RC1"), 0, QStringLiteral("alipay"), QStringLiteral("SECRET-FORM")));
        const QString log = env_->logLines().join('\n');
        QVERIFY(log.contains(QStringLiteral("订单创建成功: RC1, prepaidId=len=11")));
        QVERIFY(!log.contains(QStringLiteral("SECRET-FORM")));
    }

    void modeIgnoredWhileSubmitting() {
        Rig r;
        detach(r.flow->submit());
        r.flow->setRechargeMode(1);
        QCOMPARE(r.flow->rechargeMode(), 0);
    }

    // The paid Alipay block's "返回" leaves the order without waiting for anything.
    void backFromThePaidBlock() {
        Rig r;
        r.placeOrder();
        r.firstCheck(1);  // confirmation waiting: the order shows paid
        QCOMPARE(r.flow->currentOrder()->payStatus, 1);
        r.flow->backFromPaidOrder();
        QVERIFY(r.api->resolveVoid(QStringLiteral("confirmPaid")));
        QCOMPARE(r.toastTexts(), QStringList{QStringLiteral("充值成功: +1000.00 积分")});
        QCOMPARE(r.flow->cashView(), RechargeFlow::CashView::form);
    }

private:
    std::unique_ptr<testenv::TestEnv> env_;
};

MIREL_TEST_MAIN(TestRechargeFlow)
#include "tst_recharge_flow.moc"
