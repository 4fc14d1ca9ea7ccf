#pragma once

// The cash recharge of the account centre without its widgets: the rate and presets, the chosen
// amount, the order being paid and the checks that follow it (first after 5 s, then every 2 s)
// until it is paid, cancelled or closed, the confirmation and the success card.
//
// Only one check of the order runs at a time, poll or manual: a tick that finds one in flight
// does nothing, and a manual press meanwhile is answered by that check. An answer that arrives
// after its polling stopped, for an order that is no longer the current one, or while the order
// is being cancelled is dropped, so a cancelled order never comes back and the confirmation, the
// success toast and the success card happen once.

#include "data/api/credit_api.h"
#include "data/models/credit_models.h"
#include "design/widgets/toast.h"
#include "features/credit/credit_timers.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CashierOpener;

struct RechargeFlowDeps {
    std::shared_ptr<CreditApi> api;          // default: the app's credit client
    std::shared_ptr<CreditTimers> timers;    // default: QTimer
    std::shared_ptr<CashierOpener> cashier;  // default: the system's default program
    // After a payment: the credit account, then the credit status. Default: both notifiers.
    std::function<QCoro::Task<>()> refreshCredits;
    std::function<void(const QString &, ToastType)> toast;  // default: ToastNotifier
    std::function<QString()> newIdempotencyKey;             // default: a random UUID v4
};

class RechargeFlow : public QObject {
    Q_OBJECT
public:
    // The named intervals of the order polling; tests drive the timers instead.
    static inline std::chrono::milliseconds firstCheckDelay{5000};
    static inline std::chrono::milliseconds pollInterval{2000};
    static inline const QString kTag = QStringLiteral("AccountCenter");

    enum class CashView { form, order, success };

    explicit RechargeFlow(RechargeFlowDeps deps = {}, QObject *parent = nullptr);
    ~RechargeFlow() override;

    // State.
    double creditRate() const { return creditRate_; }
    const std::optional<QString> &rechargeError() const { return rechargeError_; }
    const QList<double> &presets() const { return presets_; }
    double selectedAmount() const { return selectedAmount_; }
    bool useCustomAmount() const { return useCustomAmount_; }
    const QString &customText() const { return customText_; }
    const QString &payMethod() const { return payMethod_; }
    bool isSubmitting() const { return submitting_; }
    const std::optional<RechargeOrder> &currentOrder() const { return currentOrder_; }
    bool paySuccess() const { return paySuccess_; }
    int rechargeMode() const { return rechargeMode_; }
    double finalAmount() const;
    double creditAmount() const;
    CashView cashView() const;
    bool isPolling() const { return polling_; }
    bool isChecking() const { return checking_; }
    bool isPresetSelected(double amount) const { return !useCustomAmount_ && amount == selectedAmount_; }

    // Loads, at start and after a cache clear.
    QCoro::Task<> loadRate();
    QCoro::Task<> loadPresets();
    // The cache was cleared: forget the stored rate and presets and load both again (the rate held
    // now stays until a new one arrives).
    QCoro::Task<> reloadAfterCacheClear();

    // The form.
    void setRechargeMode(int mode);  // ignored while submitting; mode 1 clears the error
    void selectPreset(double amount);
    void useCustom();  // a tap on the custom box
    void setCustomText(const QString &text);
    void setPayMethod(const QString &method);

    // "确认充值".
    QCoro::Task<> submit();
    // Follows an order: first check after firstCheckDelay, then every pollInterval.
    void startPolling(const QString &orderNo);
    void stopPolling();
    // "已完成支付".
    QCoro::Task<> checkNow();
    // "取消订单", only for a waiting order.
    QCoro::Task<> cancelOrder();
    // "返回" of the paid Alipay block: the form again, without its error.
    void backFromPaidOrder();
    // "返回" of the success card, or leaving the account tab while it is shown.
    void dismissSuccess();
    // The page closes: the polling stops; the order stays for a host that keeps the page.
    void close();
    // The kept page is shown again: a waiting order is checked at once and then polled again.
    void resume();
    // Writes the order's cashier page and opens it in the browser.
    void openCashier(const RechargeOrder &order);

Q_SIGNALS:
    void formChanged();   // rate, error, presets, amount, custom text, pay method, submitting
    void orderChanged();  // current order, success, submitting
    void modeChanged();

private:
    // recheck: after a refused cancel; acts on an ended order and says nothing otherwise.
    enum class CheckKind { poll, manual, recheck };
    // The client, kept alive by every call that waits on it.
    std::shared_ptr<CreditApi> api() const;
    void toast(const QString &text, ToastType type) const;
    void setOrder(std::optional<RechargeOrder> order);
    void setError(std::optional<QString> error);
    void onFirstTimer(quint64 pollEpoch);
    void onTick(quint64 pollEpoch);
    QCoro::Task<> firstCheck(quint64 pollEpoch);
    QCoro::Task<> check(CheckKind kind, quint64 pollEpoch);
    QCoro::Task<> completePaid(RechargeOrder order, quint64 orderEpoch, bool manual);

    RechargeFlowDeps deps_;
    double creditRate_ = 0;
    std::optional<QString> rechargeError_;
    QList<double> presets_;
    double selectedAmount_;
    bool useCustomAmount_ = false;
    QString customText_;
    QString payMethod_ = QStringLiteral("alipay");
    bool submitting_ = false;
    bool cancelling_ = false;
    std::optional<RechargeOrder> currentOrder_;
    bool paySuccess_ = false;
    int rechargeMode_ = 0;

    std::unique_ptr<CreditTimer> pollTimer_;
    bool polling_ = false;
    bool checking_ = false;
    bool manualWaiting_ = false;  // a manual press answered by the check in flight
    quint64 pollEpoch_ = 0;       // changes whenever polling starts or stops
    quint64 orderEpoch_ = 0;      // changes whenever the current order is replaced or cleared
};
