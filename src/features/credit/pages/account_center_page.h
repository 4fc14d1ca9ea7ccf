#pragma once

// "账户中心": one card with four tabs (账户, 订单, 明细, 优惠券) and two close controls that call the
// caller's onClose (the page never closes itself). A tab's content is built on its first visit and
// kept. The recharge flow lives as long as the page, so a host that keeps the page hidden shows
// the same order card when it is opened again; showing it again resumes the polling of that order.

#include "features/credit/date_range.h"
#include "features/credit/pages/redeem_coupon_dialog.h"
#include "features/credit/recharge_flow.h"
#include "layout/scaffold_parts.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class BalanceCard;
class CouponListSection;
class CreditRecordsList;
class DateFilterBar;
class OrdersTab;
class QAbstractButton;
class QStackedWidget;
class QVBoxLayout;
class RechargeSection;
struct MyCoupon;

class AccountCenterPage : public OverlayPage {
    Q_OBJECT
public:
    // Where the page is shown: over the home shell (dims what lies below), as a full page of its own
    // (on the canvas colour), or inside a modal dialog (the dialog dims).
    enum class Host { overlay, page, dialog };
    static inline const QString kTag = QStringLiteral("AccountCenter");
    static constexpr int kWidth = 680, kMaxHeight = 820, kNarrowMargin = 32, kRadius = 18;
    static constexpr int kTabs = 4;

    explicit AccountCenterPage(int initialTab = 0, int initialRechargeMode = 0, Host host = Host::overlay,
                               RechargeFlowDeps deps = {}, QWidget *parent = nullptr);
    ~AccountCenterPage() override;

    // 0..3; anything else is 0.
    static int clampTab(int tab);

    int currentTab() const { return current_; }
    // A tap on a tab.
    void setCurrentTab(int tab);
    // A road to the page the host keeps names a tab (0..3; anything else is 0): it shows, whatever
    // tab the user chose since.
    void showTab(int tab);
    bool isVisited(int tab) const;
    int couponListVersion() const { return couponListVersion_; }
    const std::optional<DateRange> &dateRange() const { return dateRange_; }

    // The close icon and "关闭": the polling stops, then closeRequested.
    void close();
    // "用券充值" on a coupon card.
    QCoro::Task<> openRedeemCouponDialog(QString couponCode);

    RechargeFlow *flow() const { return flow_; }
    QWidget *card() const { return card_; }
    QAbstractButton *tabButton(int tab) const;
    QAbstractButton *closeButton() const { return close_; }
    QAbstractButton *footerButton() const { return footer_; }
    BalanceCard *balanceCard() const { return balance_; }
    RechargeSection *rechargeSection() const { return recharge_; }
    OrdersTab *ordersTab() const { return orders_; }
    DateFilterBar *dateBar() const { return dateBar_; }
    CreditRecordsList *recordsList() const { return records_; }
    CouponListSection *couponList() const { return coupons_; }
    RedeemCouponDialog *openRedeemDialog() const { return redeemDialog_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void addHeader(QVBoxLayout *col);
    void addTabBar(QVBoxLayout *col);
    QWidget *buildStack();
    void addFooter(QVBoxLayout *col);
    void onTabChanged(int tab);
    void markVisited(int tab);
    void buildOrders();
    void buildRecords();
    void rebuildCoupons();
    void refreshCreditIfStale();
    bool couponsStale() const;
    void onCacheCleared();
    void onDateDraft(const DateDraft &draft);
    void onCouponRedeemed(double credits);
    QCoro::Task<> payOrder(RechargeOrder order);
    QWidget *buildAccountTab();
    QWidget *tabSlot(QWidget *content);

    Host host_;
    RechargeFlowDeps deps_;
    RechargeFlow *flow_;
    int current_ = 0;
    bool ordersVisited_ = false, recordsVisited_ = false, couponsVisited_ = false;
    int couponListVersion_ = 0;
    std::optional<DateRange> dateRange_;
    DateDraft dateDraft_;

    QWidget *card_;
    QList<QAbstractButton *> tabButtons_;
    QAbstractButton *close_;
    QAbstractButton *footer_;
    QStackedWidget *stack_;
    QList<QWidget *> slots_;
    BalanceCard *balance_ = nullptr;
    RechargeSection *recharge_ = nullptr;
    OrdersTab *orders_ = nullptr;
    DateFilterBar *dateBar_ = nullptr;
    CreditRecordsList *records_ = nullptr;
    CouponListSection *coupons_ = nullptr;
    QPointer<RedeemCouponDialog> redeemDialog_;
};
