/*
 * Shows the user's recharge orders through a stacked layout that switches between loading, failed,
 * empty and list views. OrdersModel holds the orders; OrderCardDelegate paints each one as a card
 * whose geometry comes from OrderCardLayout::of, the same walk that gives the item's height and
 * the "去支付" hit area, so what is drawn, how tall it is and where it reacts always agree. A left
 * release on that area emits payPressed, which the tab turns into payRequested with the row's
 * order. reload numbers each request and load gives its guard a check that its number is still the
 * latest, so an older answer is not meant to overwrite a newer one.
 */
#include "features/credit/pages/orders_tab.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/credit_palette.h"
#include "features/credit/credit_icons.h"
#include "features/credit/credit_providers.h"
#include "features/credit/pages/credit_widgets.h"
#include "features/credit/recharge_rules.h"
#include "utils/async.h"
#include "utils/coro_guard.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>

// ---- model ----

int OrdersModel::rowCount(const QModelIndex &parent) const {
    // A flat list: only the invalid root index has children.
    return parent.isValid() ? 0 : int(orders_.size());
}

QVariant OrdersModel::data(const QModelIndex &index, int role) const {
    // Indexes past the end give an empty variant rather than reading out of range.
    if (!index.isValid() || index.row() >= orders_.size()) return {};
    // Only the order number is exposed as display text; the delegate reads the whole order through
    // order().
    if (role == Qt::DisplayRole) return orders_.at(index.row()).orderNo;
    return {};
}

void OrdersModel::setOrders(const QList<RechargeOrder> &orders) {
    // A full reset makes attached views drop their rows and ask for item sizes again, which
    // matters because card heights differ per order.
    beginResetModel();
    orders_ = orders;
    endResetModel();
}

// ---- delegate ----

namespace {
// The three columns and the time lines, in the order they are painted.
const QList<RechargeRules::OrderField> kOrderColumns = {RechargeRules::OrderField::payAmount,
                                                        RechargeRules::OrderField::creditAmount,
                                                        RechargeRules::OrderField::payMethod};
const QList<RechargeRules::OrderField> kOrderTimes = {RechargeRules::OrderField::createdAt,
                                                      RechargeRules::OrderField::paidAt};

QFont orderPillFont(const CreditPalette::OrderCardStyle &s) {
    return AppFonts::ui(s.pillSize, s.pillWeight);
}
}  // namespace

OrderCardLayout OrderCardLayout::of(const QRect &item, const RechargeOrder &order) {
    const CreditPalette::OrderCardStyle s;
    OrderCardLayout l;
    // The box is the item less cardGap at the bottom and one pixel at the right, then inset by
    // half a pixel so a one-pixel border falls on pixel centres.
    l.box = QRectF(item.adjusted(0, 0, -1, -s.cardGap)).adjusted(0.5, 0.5, -0.5, -0.5);
    // right is one pixel in from item.right(), matching the box's -1. For an item at x 0, width
    // 400 and padding 16: left 16, right 399 - 1 - 16 = 382.
    const int left = item.left() + s.padding, right = item.right() - 1 - s.padding;
    int y = item.top() + s.padding;

    // The pill is as wide as its status text plus pillPadding, so a longer label narrows the room
    // left for the order number.
    const int pillW = QFontMetrics(orderPillFont(s)).horizontalAdvance(RechargeRules::payStatusLabel(order.payStatus)) +
                      s.pillPadding;
    l.pill = QRectF(right - pillW, y + s.pillDrop, pillW, s.pillHeight);
    l.receipt = QRect(left, y, s.receiptWidth, s.headHeight);
    // The number runs from numberLeft to pillGap short of the pill's left edge.
    l.number = QRect(left + s.numberLeft, y, int(l.pill.left()) - s.pillGap - (left + s.numberLeft), s.headHeight);
    y += s.headHeight + s.sectionGap;

    // Integer division: a width of 366 gives three columns of 122; any remainder is left unused at
    // the right.
    const int colW = (right - left) / 3;
    for (int i = 0; i < 3; ++i) l.columns[i] = QRect(left + i * colW, y, colW, s.columnsHeight);
    y += s.columnsHeight + s.sectionGap;

    // One line per time that orderLines yields for this order, so the card grows only when there
    // is a paid time to show.
    for (qsizetype i = 0; i < RechargeRules::orderLines(order, kOrderTimes).size(); ++i) {
        l.times << QRect(left, y, right - left, s.lineHeight);
        y += s.lineHeight;
    }
    // payStatus 0 is the waiting state, the only one given a pay button; its right edge lands
    // exactly on `right` because of the +1.
    if (order.payStatus == 0) {
        y += s.payGap;
        l.pay = QRect(right - s.payWidth + 1, y, s.payWidth, s.payHeight);
        y += s.payHeight;
    }
    // Height is measured from item.top() and nothing vertical depends on the item's width, so an
    // empty QRect gives the same height as the real item.
    l.height = y + s.padding - item.top();
    return l;
}

int OrderCardDelegate::cardHeight(const RechargeOrder &order) {
    return OrderCardLayout::of(QRect(), order).height;
}

QSize OrderCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const OrdersModel *>(index.model());
    if (!model) return QStyledItemDelegate::sizeHint(option, index);
    // cardGap is added back because the layout's height excludes the gap that the box subtracts
    // from the item.
    return {option.rect.width(), cardHeight(model->order(index.row())) + CreditPalette::OrderCardStyle{}.cardGap};
}

QRect OrderCardDelegate::payButtonRect(const QRect &item, const RechargeOrder &order) {
    // Computed from the same layout as paint, so a click hits exactly where the button is drawn.
    return OrderCardLayout::of(item, order).pay;
}

void OrderCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const OrdersModel *>(index.model());
    if (!model) return;
    const RechargeOrder &o = model->order(index.row());
    // Light or dark styles are picked from the view's brightness, fixed for this one paint.
    const Brightness b = AppTheme::brightnessOf(option.widget);
    const auto card = CreditPalette::CardStyle::of(b);
    const auto s = CreditPalette::OrderCardStyle::of(b);
    const OrderCardLayout l = OrderCardLayout::of(option.rect, o);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    p->setPen(QPen(card.border, s.borderWidth));
    p->setBrush(card.fill);
    p->drawRoundedRect(l.box, s.radius, s.radius);

    // Order number and status pill.
    const QColor statusColour = RechargeRules::payStatusColour(o.payStatus, s.faded);
    p->setPen(Qt::NoPen);
    p->setBrush(CreditPalette::soft(statusColour, s.pillTint));
    p->drawRoundedRect(l.pill, s.pillRadius, s.pillRadius);
    p->setPen(statusColour);
    p->setFont(orderPillFont(s));
    p->drawText(l.pill, Qt::AlignCenter, RechargeRules::payStatusLabel(o.payStatus));
    p->setPen(s.detail);
    p->setFont(AppFonts::icons(s.receiptSize));
    p->drawText(l.receipt, Qt::AlignCenter, CreditIcons::glyph(CreditIcons::kReceipt));
    p->setFont(AppFonts::number(s.numberSize, s.numberWeight));
    p->setPen(s.title);
    const RechargeRules::OrderLine number = *RechargeRules::orderLine(o, RechargeRules::OrderField::orderNo);
    // The number is elided to the room left of the pill, so long order numbers end in "…" instead
    // of running under it.
    p->drawText(l.number, Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(p->font()).elidedText(number.label + QStringLiteral(": ") + number.value, Qt::ElideRight,
                                                   l.number.width()));

    // Three columns: a title over its value; the credits in the brand blue.
    const QList<RechargeRules::OrderLine> columns = RechargeRules::orderLines(o, kOrderColumns);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const RechargeRules::OrderLine &column = columns[i];
        const QRect cell = l.columns[i];
        p->setFont(AppFonts::ui(s.columnTitleSize));
        p->setPen(s.detail);
        // The top half of the cell holds the title, the bottom half the value.
        p->drawText(cell.adjusted(0, 0, 0, -s.columnsHeight / 2), Qt::AlignLeft | Qt::AlignVCenter, column.label);
        const bool method = column.field == RechargeRules::OrderField::payMethod;
        p->setFont(method ? AppFonts::ui(s.columnValueSize, s.methodWeight)
                          : AppFonts::number(s.columnValueSize, s.columnValueWeight));
        p->setPen(column.field == RechargeRules::OrderField::creditAmount ? CreditPalette::brand() : s.title);
        p->drawText(cell.adjusted(0, s.columnsHeight / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, column.value);
    }

    // Times.
    p->setFont(AppFonts::ui(s.timeSize));
    p->setPen(s.detail);
    const QList<RechargeRules::OrderLine> times = RechargeRules::orderLines(o, kOrderTimes);
    // Bounded by both lists so that a count mismatch between the layout and this call never
    // indexes past either.
    for (qsizetype i = 0; i < times.size() && i < l.times.size(); ++i)
        p->drawText(l.times[i], Qt::AlignLeft | Qt::AlignVCenter,
                    times[i].label + QStringLiteral(": ") + times[i].value);

    // "去支付".
    const QRect pay = l.pay;
    // An empty rectangle means the order is not waiting, so nothing is drawn.
    if (!pay.isEmpty()) {
        p->setPen(Qt::NoPen);
        p->setBrush(CreditPalette::brand());
        p->drawRoundedRect(QRectF(pay), s.payRadius, s.payRadius);
        p->setPen(CreditPalette::onColour());
        p->setFont(AppFonts::icons(s.payIconSize));
        p->drawText(QRect(pay.left() + s.payIconLeft, pay.top(), s.payIconWidth, pay.height()), Qt::AlignCenter,
                    CreditIcons::glyph(CreditIcons::kPayment));
        p->setFont(AppFonts::ui(s.paySize, s.payWeight));
        p->drawText(
            QRect(pay.left() + s.payTextLeft, pay.top(), pay.width() - s.payTextLeft - s.payTextRight, pay.height()),
            Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("去支付"));
    }
    // Restoring keeps this card's pen, brush, font and hints from leaking into the next item's
    // paint.
    p->restore();
}

bool OrderCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) {
    const auto *orders = qobject_cast<const OrdersModel *>(model);
    // Only a left-button release inside the pay rectangle counts; returning true keeps the base
    // class from also handling it.
    if (orders && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton &&
            payButtonRect(option.rect, orders->order(index.row())).contains(mouse->position().toPoint())) {
            Q_EMIT payPressed(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- tab ----

OrdersTab::OrdersTab(std::shared_ptr<CreditApi> api, QWidget *parent) : QWidget(parent), api_(std::move(api)) {
    setObjectName(QStringLiteral("OrdersTab"));
    stack_ = new QStackedLayout(this);
    waitingView_ = creditLoadingState(this);
    failedView_ = creditEmptyState(CreditIcons::glyph(CreditIcons::kError), fixedColor(CreditPalette::danger()),
                                   {QStringLiteral("加载失败，请稍后重试")}, this);
    emptyView_ = creditEmptyState(CreditIcons::glyph(CreditIcons::kReceipt), tokenOf(AppColors::textQuaternary),
                                  {QStringLiteral("暂无充值订单")}, this);
    list_ = creditListView(QStringLiteral("OrdersList"), this);
    model_ = new OrdersModel(this);
    auto *delegate = new OrderCardDelegate(list_);
    list_->setModel(model_);
    list_->setItemDelegate(delegate);
    // The row is checked against the current count before order() is read, since at() needs an
    // index in range.
    connect(delegate, &OrderCardDelegate::payPressed, this, [this](int row) {
        if (row >= 0 && row < model_->rowCount()) Q_EMIT payRequested(model_->order(row));
    });
    // Stack order is waiting, failed, empty, list; the tab starts on waiting until a load answers.
    for (QWidget *v : {waitingView_, failedView_, emptyView_, static_cast<QWidget *>(list_)}) stack_->addWidget(v);
    stack_->setCurrentWidget(waitingView_);
}

QString OrdersTab::shownState() const {
    switch (phase_) {
        case Phase::waiting:
            return QStringLiteral("waiting");
        case Phase::failed:
            return QStringLiteral("failed");
        case Phase::done:
            break;
    }
    // A finished load shows "empty" with no rows and "list" otherwise.
    return model_->rowCount() == 0 ? QStringLiteral("empty") : QStringLiteral("list");
}

void OrdersTab::reload() {
    phase_ = Phase::waiting;
    stack_->setCurrentWidget(waitingView_);
    // Pre-increment gives the new load a number larger than any before it; detach starts the task
    // without awaiting it here.
    detach(load(++sequence_));
}

QCoro::Task<> OrdersTab::load(quint64 sequence) {
    // The guard's check holds only while no later reload has raised sequence_.
    CoroGuard guard(this, [this, sequence] { return sequence == sequence_; });
    // Without an injected api the provider's instance is wrapped in a shared_ptr with an empty
    // owner, so the code below uses one pointer type and never deletes the provider's object.
    const auto client =
        api_ ? api_ : std::shared_ptr<CreditApi>(std::shared_ptr<CreditApi>(), &CreditApiProvider::api());
    try {
        const PageResult<RechargeOrder> page = co_await guard(client->getRechargeOrders());
        // Only the records of the first page returned are shown.
        model_->setOrders(page.records);
        phase_ = Phase::done;
        stack_->setCurrentWidget(page.records.isEmpty() ? emptyView_ : static_cast<QWidget *>(list_));
    } catch (const std::exception &) {
        phase_ = Phase::failed;
        stack_->setCurrentWidget(failedView_);
    }
}
