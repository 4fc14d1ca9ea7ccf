#pragma once

// "订单支付": the pay dialog of a waiting order in the orders tab. Modal over a transparent
// barrier that a tap does not close; the close icon only closes it, "完成支付后点击关闭" also
// reloads the orders.

#include "data/models/credit_models.h"
#include "design/widgets/overlay_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>

class QAbstractButton;

class PayOrderDialog : public OverlayDialog {
    Q_OBJECT
public:
    enum class Outcome { closed, done };
    static constexpr int kMaxWidth = 480, kMaxHeight = 600;

    PayOrderDialog(QWidget *window, const RechargeOrder &order, std::function<void(const RechargeOrder &)> openAlipay);
    ~PayOrderDialog() override;

    static QCoro::Task<Outcome> show(QPointer<QWidget> context, RechargeOrder order,
                                     std::function<void(const RechargeOrder &)> openAlipay);
    static QList<PayOrderDialog *> shownIn(QWidget *window);

    const RechargeOrder &order() const { return order_; }
    QAbstractButton *closeButton() const { return close_; }
    QAbstractButton *doneButton() const { return done_; }
    QAbstractButton *openAlipayButton() const { return alipay_; }  // null without usable payment data

Q_SIGNALS:
    void finished(PayOrderDialog::Outcome outcome);

protected:
    int boxHeightFor(int boxWidth, int room) override;
    void dismiss() override { finish(Outcome::closed); }

private:
    void finish(Outcome outcome);
    QWidget *alipaySection();

    RechargeOrder order_;
    std::function<void(const RechargeOrder &)> openAlipay_;
    QAbstractButton *close_;
    QAbstractButton *done_;
    QAbstractButton *alipay_ = nullptr;
};
