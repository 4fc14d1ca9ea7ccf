/*
 * Drives the recharge section. It keeps the form state (preset or custom amount, pay method, mode,
 * error) and loads the credit rate and the presets, first from settings, then from the server. It
 * creates an order on submit and then follows it until it is paid, ended or cancelled.
 * RechargeFlowDeps supplies timers, a cashier opener, a credit refresh, an idempotency key, a
 * toast hook and an api, with defaults filled in by the constructor. orderEpoch_ rises on every
 * setOrder and pollEpoch_ on every stopPolling, so timers and answers tagged with an older value
 * are dropped. Polling runs as a first timer, a first check, then a repeating tick, with at most
 * one check in flight, held by checking_.
 */
#include "features/credit/recharge_flow.h"

#include "data/models/json_reader.h"
#include "data/network/api_error.h"
#include "data/network/settings_store.h"
#include "features/credit/cashier_page.h"
#include "features/credit/credit_providers.h"
#include "features/credit/recharge_rules.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QPointer>
#include <QUrl>
#include <QUuid>

namespace {
// Settings keys under which the last rate and presets are cached, so the form has values before
// the server answers.
const QString kRateKey = QStringLiteral("credit_rate");
const QString kPresetsKey = QStringLiteral("recharge_presets");

QString rechargeFlowErrorText(const std::exception &e) {
    return userFacingError(e);
}

// The default credit refresh: the account first, then the status, one after the other.
QCoro::Task<> refreshBoth() {
    co_await CreditAccountNotifier::instance().fetch();
    co_await CreditStatusNotifier::instance().fetch();
}
}  // namespace

// Missing dependencies get these defaults; only api is left empty and resolved on each call by
// api().
RechargeFlow::RechargeFlow(RechargeFlowDeps deps, QObject *parent)
    : QObject(parent),
      deps_(std::move(deps)),
      presets_(RechargeRules::kDefaultPresets),
      selectedAmount_(RechargeRules::kDefaultAmount) {
    if (!deps_.timers) deps_.timers = std::make_shared<CreditTimers>();
    if (!deps_.cashier) deps_.cashier = std::make_shared<DesktopCashierOpener>();
    if (!deps_.refreshCredits) deps_.refreshCredits = refreshBoth;
    // The default key is a fresh UUID without braces, asked for once per order creation.
    if (!deps_.newIdempotencyKey)
        deps_.newIdempotencyKey = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
}

RechargeFlow::~RechargeFlow() {
    stopPolling();
}

// Without an injected api, the aliasing constructor is given an empty owner. The result points at
// the process-wide client but owns nothing, so releasing it never deletes that client.
std::shared_ptr<CreditApi> RechargeFlow::api() const {
    if (deps_.api) return deps_.api;
    // The app's client lives for the whole process.
    return std::shared_ptr<CreditApi>(std::shared_ptr<CreditApi>(), &CreditApiProvider::api());
}

void RechargeFlow::toast(const QString &text, ToastType type) const {
    if (deps_.toast)
        deps_.toast(text, type);
    else
        ToastNotifier::instance().show(text, type);
}

double RechargeFlow::finalAmount() const {
    return RechargeRules::finalAmount(selectedAmount_, useCustomAmount_, customText_);
}

double RechargeFlow::creditAmount() const {
    return RechargeRules::creditAmount(finalAmount(), creditRate_);
}

// No order shows the form; an order that completePaid marked as paid shows success; any other
// order shows the order card.
RechargeFlow::CashView RechargeFlow::cashView() const {
    if (!currentOrder_) return CashView::form;
    return paySuccess_ ? CashView::success : CashView::order;
}

// Every order change, clearing included, resets paySuccess_ and raises orderEpoch_. Checks and
// completions started for the previous order then find a different epoch.
void RechargeFlow::setOrder(std::optional<RechargeOrder> order) {
    currentOrder_ = std::move(order);
    paySuccess_ = false;
    ++orderEpoch_;
    Q_EMIT orderChanged();
}

// Emits only when the error text actually changes.
void RechargeFlow::setError(std::optional<QString> error) {
    if (rechargeError_ == error) return;
    rechargeError_ = std::move(error);
    Q_EMIT formChanged();
}

// ---- rate and presets ----

QCoro::Task<> RechargeFlow::loadRate() {
    // A positive stored rate is shown at once and clears any error; the server's rate then
    // replaces it.
    CoroGuard guard(this);
    const double stored = SettingsStore::getDouble(kRateKey);
    if (stored > 0) {
        creditRate_ = stored;
        rechargeError_.reset();
        Q_EMIT formChanged();
    }
    const auto client = api();
    try {
        const QJsonObject answer = co_await guard(client->getCreditRate());
        const double rate = json::toDouble(answer.value(QStringLiteral("cnyToCredit")));
        // The negated comparison also rejects NaN. A missing rate becomes an error only when no
        // positive rate is known yet, so a cached rate keeps the form usable.
        if (!(rate > 0)) {
            if (!(creditRate_ > 0)) setError(QStringLiteral("积分汇率未配置，无法充值，请联系管理员"));
            co_return;
        }
        SettingsStore::setDouble(kRateKey, rate);
        creditRate_ = rate;
        rechargeError_.reset();
        Q_EMIT formChanged();
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("获取汇率失败: ") + rechargeFlowErrorText(e), rechargeFlowErrorText(e));
        // A failed fetch shows an error only while the guard stands and no positive rate is known.
        if (guard.stands() && !(creditRate_ > 0)) setError(QStringLiteral("获取积分汇率失败，无法充值"));
    }
}

// Stored presets apply only when parsePresets accepts them. An empty server list keeps what is
// shown, and a failure is only logged.
QCoro::Task<> RechargeFlow::loadPresets() {
    CoroGuard guard(this);
    if (const auto stored = SettingsStore::getString(kPresetsKey)) {
        if (const auto list = RechargeRules::parsePresets(*stored)) {
            presets_ = *list;
            Q_EMIT formChanged();
        }
    }
    const auto client = api();
    try {
        const QList<double> list = co_await guard(client->getRechargePresets());
        if (list.isEmpty()) co_return;
        presets_ = list;
        SettingsStore::setString(kPresetsKey, RechargeRules::presetsText(list));
        Q_EMIT formChanged();
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("获取预设档位失败: ") + rechargeFlowErrorText(e), rechargeFlowErrorText(e));
    }
}

// Both caches are removed before the loads start, so neither can show a cached value first.
QCoro::Task<> RechargeFlow::reloadAfterCacheClear() {
    CoroGuard guard(this);
    Logger::i(kTag, QStringLiteral("onCacheCleared → 强制重新拉取 credit_rate / recharge_presets"));
    SettingsStore::remove(kRateKey);
    SettingsStore::remove(kPresetsKey);
    if (!guard.stands()) co_return;
    detach(loadRate());
    detach(loadPresets());
}

// ---- the form ----

void RechargeFlow::setRechargeMode(int mode) {
    // Refused while an order is being created or cancelled, since both set submitting_. Switching
    // to mode 1 clears the recharge error.
    if (submitting_) return;
    rechargeMode_ = mode;
    if (mode == 1) setError(std::nullopt);
    Q_EMIT modeChanged();
}

// Picking a preset leaves the custom amount and empties the typed text.
void RechargeFlow::selectPreset(double amount) {
    selectedAmount_ = amount;
    useCustomAmount_ = false;
    customText_.clear();
    Q_EMIT formChanged();
}

void RechargeFlow::useCustom() {
    if (useCustomAmount_) return;
    useCustomAmount_ = true;
    Q_EMIT formChanged();
}

// Typing selects the custom amount even if it was not chosen before.
void RechargeFlow::setCustomText(const QString &text) {
    customText_ = text;
    useCustomAmount_ = true;
    Q_EMIT formChanged();
}

void RechargeFlow::setPayMethod(const QString &method) {
    payMethod_ = method;
    Q_EMIT formChanged();
}

// The amount and rate are validated before any state changes; a problem is only toasted. Both
// signals fire because the form and order views each read submitting_.
QCoro::Task<> RechargeFlow::submit() {
    if (submitting_) co_return;
    const double amount = finalAmount();
    if (const auto problem = RechargeRules::validate(amount, creditRate_)) {
        toast(*problem, ToastType::error);
        co_return;
    }
    CoroGuard guard(this);
    submitting_ = true;
    rechargeError_.reset();
    Q_EMIT formChanged();
    Q_EMIT orderChanged();
    const auto client = api();
    // A new key per call, so a retry after a failure sends a different key.
    const QString key = deps_.newIdempotencyKey();
    try {
        RechargeOrder order = co_await client->createRechargeOrder(amount, key);
        Logger::i(kTag, QStringLiteral("订单创建成功: ") + order.orderNo + QStringLiteral(", prepaidId=") +
                            order.prepaidIdLogText());
        guard.check();
        // The number is copied before the order is moved into setOrder, and polling then starts
        // for it.
        const QString orderNo = order.orderNo;
        submitting_ = false;
        setOrder(std::move(order));
        Q_EMIT formChanged();
        startPolling(orderNo);
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("创建充值订单失败"), rechargeFlowErrorText(e));
        guard.check();
        submitting_ = false;
        rechargeError_ = QStringLiteral("订单创建失败: ") + rechargeFlowErrorText(e);
        Q_EMIT formChanged();
        Q_EMIT orderChanged();
        toast(QStringLiteral("订单创建失败"), ToastType::error);
    }
}

// ---- following the order ----

void RechargeFlow::startPolling(const QString &orderNo) {
    // Stops any earlier round first, so the epoch captured below already includes that bump and
    // only this round's callbacks pass.
    stopPolling();
    if (!currentOrder_ || currentOrder_->orderNo != orderNo) return;
    polling_ = true;
    const quint64 epoch = pollEpoch_;
    pollTimer_ = deps_.timers->start(firstCheckDelay, false, [this, epoch] { onFirstTimer(epoch); });
}

// Releases the timer handle and raises pollEpoch_, so callbacks and checks tagged with the old
// epoch give up.
void RechargeFlow::stopPolling() {
    pollTimer_.reset();
    polling_ = false;
    ++pollEpoch_;
}

void RechargeFlow::onFirstTimer(quint64 pollEpoch) {
    if (pollEpoch != pollEpoch_) return;
    detach(firstCheck(pollEpoch));
}

// Skips its own check while another check or a cancel is running. It still starts the tick timer
// afterwards if this round is current.
QCoro::Task<> RechargeFlow::firstCheck(quint64 pollEpoch) {
    CoroGuard guard(this);
    // A first check that ends after the polling stopped starts nothing.
    if (!checking_ && !cancelling_) co_await guard(check(CheckKind::poll, pollEpoch));
    if (pollEpoch != pollEpoch_ || !polling_) co_return;
    pollTimer_ = deps_.timers->start(pollInterval, true, [this, pollEpoch] { onTick(pollEpoch); });
}

void RechargeFlow::onTick(quint64 pollEpoch) {
    // One check at a time: a slow answer makes the next tick wait its turn.
    if (pollEpoch != pollEpoch_ || checking_ || cancelling_ || !currentOrder_) return;
    detach(check(CheckKind::poll, pollEpoch));
}

// A press made during a running check starts nothing new; it sets manualWaiting_, so the running
// check reports its result as a manual one.
QCoro::Task<> RechargeFlow::checkNow() {
    if (!currentOrder_) co_return;
    if (checking_) {
        manualWaiting_ = true;  // the check in flight answers this press
        co_return;
    }
    co_await check(CheckKind::manual, pollEpoch_);
}

// Snapshots the order number and orderEpoch_ before the request. The answer is used only if the
// same order is still current and not being cancelled, and only for the current poll round, a
// waiting manual press or a recheck.
QCoro::Task<> RechargeFlow::check(CheckKind kind, quint64 pollEpoch) {
    if (!currentOrder_ || checking_) co_return;
    CoroGuard guard(this);
    const QString orderNo = currentOrder_->orderNo;
    const quint64 orderEpoch = orderEpoch_;
    checking_ = true;
    manualWaiting_ = kind == CheckKind::manual;
    const auto client = api();
    std::optional<RechargeOrder> answer;
    QString failure;
    try {
        answer = co_await guard(client->getRechargeOrder(orderNo));
    } catch (const std::exception &e) {
        failure = rechargeFlowErrorText(e);
    }
    // Read and cleared together, which also catches a checkNow press made during the request.
    const bool manual = std::exchange(manualWaiting_, false);
    const bool pollCurrent = kind == CheckKind::poll && polling_ && pollEpoch == pollEpoch_;
    const bool orderCurrent =
        orderEpoch == orderEpoch_ && currentOrder_ && currentOrder_->orderNo == orderNo && !cancelling_;
    if (!orderCurrent || (!pollCurrent && !manual && kind != CheckKind::recheck)) {
        checking_ = false;  // a late answer: dropped
        co_return;
    }
    if (!answer) {
        if (pollCurrent) Logger::w(kTag, QStringLiteral("轮询订单状态失败: ") + failure);
        if (manual) toast(QStringLiteral("订单状态查询失败，请稍后重试"), ToastType::error);
        checking_ = false;
        co_return;
    }
    if (answer->payStatus == 1) {
        // A manual or recheck answer passes manual as true, so the shown order is not replaced
        // before confirmation.
        co_await guard(completePaid(*answer, orderEpoch, !pollCurrent));
        checking_ = false;
        co_return;
    }
    // Ended statuses stop polling, announce the status label and return to the form. Other
    // statuses refresh the shown order only for a poll, and a manual press is told to pay first.
    if (RechargeRules::endsPolling(answer->payStatus)) {
        stopPolling();
        toast(QStringLiteral("订单") + answer->payStatusLabel(), ToastType::info);
        setOrder(std::nullopt);
    } else {
        if (pollCurrent) {
            currentOrder_ = *answer;
            Q_EMIT orderChanged();
        }
        if (manual) toast(QStringLiteral("订单尚未支付，请完成支付后重试"), ToastType::error);
    }
    checking_ = false;
}

// Stops polling so no tick starts another check. A confirmPaid failure is only logged; the credits
// are refreshed and success is toasted either way.
QCoro::Task<> RechargeFlow::completePaid(RechargeOrder order, quint64 orderEpoch, bool manual) {
    CoroGuard guard(this);
    stopPolling();
    if (!manual) {
        currentOrder_ = order;
        Q_EMIT orderChanged();
    }
    const auto client = api();
    try {
        co_await client->confirmPaid(order.orderNo);
    } catch (const std::exception &e) {
        // The server also credits the account from the payment provider's own notice.
        Logger::w(kTag, (manual ? QStringLiteral("confirmPaid 兜底失败: ")
                                : QStringLiteral("confirmPaid 兜底失败（依赖支付宝异步通知入账）: ")) +
                            rechargeFlowErrorText(e));
    }
    guard.check();
    const auto refresh = deps_.refreshCredits;
    co_await guard(refresh());
    toast(QStringLiteral("充值成功: +") + RechargeRules::money(order.creditAmount) + QStringLiteral(" 积分"),
          ToastType::success);
    // Marking success needs the same orderEpoch; any setOrder in between raised it.
    if (orderEpoch != orderEpoch_) co_return;  // the user went back to the form meanwhile
    currentOrder_ = std::move(order);
    paySuccess_ = true;
    Q_EMIT orderChanged();
}

QCoro::Task<> RechargeFlow::cancelOrder() {
    // Only an unpaid order (payStatus 0) can be cancelled, and not during another submit.
    // cancelling_ makes ticks and check answers give way until the request ends.
    if (!currentOrder_ || currentOrder_->payStatus != 0 || submitting_) co_return;
    CoroGuard guard(this);
    const QString orderNo = currentOrder_->orderNo;
    submitting_ = true;
    cancelling_ = true;
    Q_EMIT formChanged();
    Q_EMIT orderChanged();
    const auto client = api();
    bool refused = false;
    try {
        co_await client->cancelRechargeOrder(orderNo);
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("取消订单失败"), rechargeFlowErrorText(e));
        refused = true;
    }
    if (refused) {
        guard.check();
        submitting_ = false;
        cancelling_ = false;
        Q_EMIT formChanged();
        Q_EMIT orderChanged();
        toast(QStringLiteral("取消失败"), ToastType::error);
        // The server refuses to cancel an order that has ended: ask for it again.
        if (!checking_) co_await check(CheckKind::recheck, pollEpoch_);
        co_return;
    }
    guard.check();
    stopPolling();
    submitting_ = false;
    cancelling_ = false;
    setOrder(std::nullopt);
    Q_EMIT formChanged();
    toast(QStringLiteral("订单已取消"), ToastType::success);
}

// Stops polling, then clears the order, which raises orderEpoch_, and the error.
void RechargeFlow::backFromPaidOrder() {
    stopPolling();
    setOrder(std::nullopt);
    setError(std::nullopt);
}

void RechargeFlow::dismissSuccess() {
    setOrder(std::nullopt);
}

void RechargeFlow::close() {
    stopPolling();
}

// Resumes only for an order that is neither paid, ended, polled nor being submitted. After
// stopPolling raises the epoch, firstCheck runs at once, without the first-delay timer.
void RechargeFlow::resume() {
    if (!currentOrder_ || paySuccess_ || polling_ || submitting_) return;
    if (RechargeRules::endsPolling(currentOrder_->payStatus)) return;
    stopPolling();
    polling_ = true;
    detach(firstCheck(pollEpoch_));
}

// Needs a non-empty prepaidId. It writes a local cashier page and opens it as a file URL. A false
// return from the opener is toasted; a thrown error is logged and toasted with its text.
void RechargeFlow::openCashier(const RechargeOrder &order) {
    if (!order.prepaidId || order.prepaidId->isEmpty()) return;
    try {
        const QString path = CashierPage::write(order.orderNo, *order.prepaidId);
        if (deps_.cashier->open(QUrl::fromLocalFile(path)))
            Logger::i(kTag, QStringLiteral("支付宝支付页面已打开: ") + path);
        else
            toast(QStringLiteral("无法打开浏览器"), ToastType::error);
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("打开支付宝支付页面失败"), rechargeFlowErrorText(e));
        toast(QStringLiteral("打开支付页面失败: ") + rechargeFlowErrorText(e), ToastType::error);
    }
}
