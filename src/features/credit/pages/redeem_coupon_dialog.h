#pragma once

// "用现金券充值": pick one usable coupon, see the credits it gives at the current rate, redeem it.
// Shown as a modal dialog from a coupon card, or embedded in the recharge section (no title row, no
// cancel button, no snack bar; it stays open after a redemption and loads the usable coupons
// again). Both forms show the credits only once a rate is known.

#include "data/api/coupon_api.h"
#include "data/models/coupon_models.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppButton;
class StyledButton;
class QAbstractButton;
class QScrollArea;
class QVBoxLayout;
class StyledText;

struct RedeemCouponOptions {
    std::optional<QString> initialCode;
    double creditRate = 0;  // credits per yuan; 0 while unknown
    bool embedded = false;
    std::shared_ptr<CouponApi> api;  // tests; none: the coupon service on the shared client
};

class RedeemCouponDialog : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTag = QStringLiteral("RedeemCouponDialog");
    static constexpr int kMaxWidth = 520, kMaxHeight = 640, kEmbeddedHeight = 440;

    explicit RedeemCouponDialog(RedeemCouponOptions options, QWidget *parent = nullptr);

    // The modal form over `context`'s window (a tap outside does not close it); completes with the
    // result of a redemption, or none when the user closes it. `opened`, when given, is pointed at
    // the dialog while it is shown.
    static QCoro::Task<std::optional<RedeemResult>> show(QPointer<QWidget> context, QString couponCode,
                                                         double creditRate,
                                                         QPointer<RedeemCouponDialog> *opened = nullptr);

    void setCreditRate(double rate);
    // The height the modal form needs for what it shows now.
    int preferredHeight() const;
    double creditRate() const { return options_.creditRate; }
    bool isEmbedded() const { return options_.embedded; }

    const QList<MyCoupon> &usable() const { return usable_; }
    const std::optional<QString> &selectedCode() const { return selected_; }
    bool isLoading() const { return loading_; }
    const std::optional<QString> &loadError() const { return loadError_; }
    bool isSubmitting() const { return submitting_; }
    const std::optional<QString> &submitError() const { return submitError_; }
    // The preview's credits text ("500.00", "-" while the rate is unknown) and its note.
    QString previewText() const;
    QString noteText() const;

    void select(const QString &code);  // ignored while submitting
    // "取消", the close button and Escape of the modal form: done without a result, unless a
    // redemption is under way.
    void cancel();
    QCoro::Task<> loadUsableCoupons();
    QCoro::Task<> submit();

    AppButton *confirmButton() const { return confirm_; }
    QAbstractButton *cancelButton() const;  // none when embedded
    QAbstractButton *closeButton() const;   // none when embedded
    QList<QAbstractButton *> optionButtons() const;

Q_SIGNALS:
    // The modal form is done: the redemption's result, or none.
    void finished(std::optional<RedeemResult> result);
    // A redemption went through (before the modal form is finished, or the embedded one reloads).
    void redeemed(const RedeemResult &result);
    void stateChanged();

private:
    void addTitle(QVBoxLayout *col);
    QWidget *buildErrorBanner();
    void addButtons(QVBoxLayout *col);
    void rebuildBody();
    void refreshSelection();
    void refreshFooter();

    RedeemCouponOptions options_;
    std::shared_ptr<CouponApi> api_;  // each request's frame holds a copy
    QList<MyCoupon> usable_;
    bool loading_ = true;
    std::optional<QString> loadError_;
    bool loadErrorIsBinding_ = false;
    std::optional<QString> selected_;
    bool submitting_ = false;
    std::optional<QString> submitError_;
    quint64 loadSequence_ = 0;

    QWidget *body_ = nullptr;
    QVBoxLayout *bodyLayout_ = nullptr;
    QWidget *bodyContent_ = nullptr;
    QList<QAbstractButton *> optionButtons_;
    StyledText *previewValue_ = nullptr;
    StyledText *note_ = nullptr;
    QWidget *errorBanner_ = nullptr;
    StyledText *errorText_ = nullptr;
    AppButton *confirm_ = nullptr;
    StyledButton *cancel_ = nullptr;
    QAbstractButton *close_ = nullptr;
};
