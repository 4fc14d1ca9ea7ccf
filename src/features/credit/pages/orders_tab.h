#pragma once

// The orders tab (订单): the first page of the user's recharge orders as cards, with "去支付" on
// a waiting order. No paging: the server's first 10 orders.

#include "data/api/credit_api.h"
#include "data/models/credit_models.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QList>
#include <QRect>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <memory>

class QListView;
class QStackedLayout;

class OrdersModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void setOrders(const QList<RechargeOrder> &orders);
    const RechargeOrder &order(int row) const { return orders_.at(row); }

private:
    QList<RechargeOrder> orders_;
};

// Where the parts of an order card lie in its list item, from one walk down the card: the height
// the item asks for, where "去支付" takes its clicks and where each part is painted.
struct OrderCardLayout {
    QRectF box;             // the card's outline: the item less the gap below it
    QRect receipt, number;  // the head's icon and "订单号: …", the number's room up to the pill
    QRectF pill;            // the status pill
    QRect columns[3];       // 支付金额, 到账积分, 支付方式: each its title over its value
    QList<QRect> times;     // 创建时间, and 支付时间 once paid
    QRect pay;              // "去支付"; empty unless the order is waiting
    int height = 0;         // the card's, without the gap below it
    static OrderCardLayout of(const QRect &item, const RechargeOrder &order);
};

// Paints an order card; a release on "去支付" reports the row.
class OrderCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    static int cardHeight(const RechargeOrder &order);
    // Where "去支付" lies in the item's rectangle; empty unless the order is waiting.
    static QRect payButtonRect(const QRect &item, const RechargeOrder &order);

Q_SIGNALS:
    void payPressed(int row);
};

class OrdersTab : public QWidget {
    Q_OBJECT
public:
    enum class Phase { waiting, failed, done };
    explicit OrdersTab(std::shared_ptr<CreditApi> api, QWidget *parent = nullptr);

    // A new request for the first page; the spinner shows until it answers.
    void reload();
    Phase phase() const { return phase_; }
    QListView *listView() const { return list_; }
    OrdersModel *model() const { return model_; }
    // "waiting", "failed", "empty" or "list".
    QString shownState() const;

Q_SIGNALS:
    void payRequested(const RechargeOrder &order);  // "去支付" on an order's card

private:
    QCoro::Task<> load(quint64 sequence);
    std::shared_ptr<CreditApi> api_;
    Phase phase_ = Phase::waiting;
    quint64 sequence_ = 0;
    QStackedLayout *stack_;
    QWidget *waitingView_;
    QWidget *failedView_;
    QWidget *emptyView_;
    QListView *list_;
    OrdersModel *model_;
};
