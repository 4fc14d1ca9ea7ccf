#pragma once

// The coupons tab: every coupon of the user as a card, filtered by a status tab, with "用券充值"
// on each usable one. Cached coupons show first; the server's answer replaces them.

#include "data/api/coupon_api.h"
#include "data/models/coupon_models.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class StyledButton;
class PullToRefresh;
class QListView;
class QStackedLayout;

// The coupons of one status tab.
class CouponListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void setCoupons(const QList<MyCoupon> &coupons);
    const MyCoupon &coupon(int row) const { return coupons_.at(row); }
    const QList<MyCoupon> &coupons() const { return coupons_; }

private:
    QList<MyCoupon> coupons_;
};

// Where the parts of a coupon card lie in its list item, from one walk down the card: the height
// the item asks for, where "用券充值" takes its clicks and where each part is painted.
struct CouponCardLayout {
    // A line under the title: its icon, its text and whether it is in the brand blue.
    struct Detail {
        char16_t glyph = 0;
        QString text;
        bool highlighted = false;
        QRect rect;  // the icon at its left, the text after it
    };
    QRectF box;    // the card's outline: the item less the gap below it
    QRectF panel;  // the face value's panel at the left
    QRectF badge;  // the status badge
    QRect title;   // the title's room up to the badge
    QList<Detail> details;
    QRect button;    // "用券充值"; empty unless the coupon is usable
    int height = 0;  // the card's, without the gap below it
    static CouponCardLayout of(const QRect &item, const MyCoupon &coupon);
};

// Paints a coupon card; a release on its "用券充值" button reports the row.
class CouponCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // Where the button of a usable coupon lies within its item's rectangle.
    static QRect buttonRect(const QRect &item, const MyCoupon &coupon);
    static int cardHeight(const MyCoupon &coupon);

Q_SIGNALS:
    void redeemPressed(int row);
};

class CouponListSection : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTag = QStringLiteral("CouponList");
    // On `api` when given (tests), else the coupon service on the shared client.
    explicit CouponListSection(QWidget *parent = nullptr, std::shared_ptr<CouponApi> api = nullptr);
    ~CouponListSection() override;

    // "cache_coupons_" + the user's id, "default" without a user.
    static QString cacheKey();

    const QList<MyCoupon> &coupons() const { return coupons_; }
    bool isLoading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }
    std::optional<int> selectedStatus() const { return status_; }
    void selectStatus(std::optional<int> status);
    QListView *listView() const { return list_; }
    CouponListModel *model() const { return model_; }
    PullToRefresh *pullToRefresh() const { return pull_; }
    QList<StyledButton *> statusChips() const { return chips_; }
    // "loading", "error", "empty", "emptyTab" or "list": what the body shows.
    QString shownState() const;

    QCoro::Task<> loadCoupons();

Q_SIGNALS:
    void stateChanged();
    void redeemRequested(const MyCoupon &coupon);  // "用券充值" on a usable coupon

private:
    void onCacheCleared();
    void refreshView();

    std::shared_ptr<CouponApi> api_;  // each request's frame holds a copy
    QList<MyCoupon> coupons_;
    bool loading_ = true;
    std::optional<QString> error_;
    bool errorIsBinding_ = false;
    std::optional<int> status_;
    quint64 sequence_ = 0;

    QList<StyledButton *> chips_;
    QStackedLayout *stack_;
    QWidget *loadingView_;
    QWidget *errorView_;
    QWidget *errorBox_ = nullptr;
    QWidget *emptyView_;
    QWidget *emptyTabView_;
    QListView *list_;
    CouponListModel *model_;
    PullToRefresh *pull_;
};
