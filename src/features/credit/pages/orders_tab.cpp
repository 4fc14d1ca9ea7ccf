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
    return parent.isValid() ? 0 : int(orders_.size());
}

QVariant OrdersModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= orders_.size()) return {};
    if (role == Qt::DisplayRole) return orders_.at(index.row()).orderNo;
    return {};
}

void OrdersModel::setOrders(const QList<RechargeOrder> &orders) {
    beginResetModel();
    orders_ = orders;
    endResetModel();
}

// ---- delegate ----

int OrderCardDelegate::cardHeight(const RechargeOrder &order) {
    const CreditPalette::OrderCardStyle s;
    int h = s.padding + s.headHeight + s.sectionGap + s.columnsHeight + s.sectionGap + s.lineHeight + s.padding;
    if (order.paidAt) h += s.lineHeight;
    if (order.payStatus == 0) h += s.payGap + s.payHeight;
    return h;
}

QSize OrderCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const OrdersModel *>(index.model());
    if (!model) return QStyledItemDelegate::sizeHint(option, index);
    return {option.rect.width(), cardHeight(model->order(index.row())) + CreditPalette::OrderCardStyle{}.cardGap};
}

QRect OrderCardDelegate::payButtonRect(const QRect &item, const RechargeOrder &order) {
    if (order.payStatus != 0) return {};
    const CreditPalette::OrderCardStyle s;
    const QRect card = item.adjusted(0, 0, -1, -s.cardGap);
    return QRect(card.right() - s.padding - s.payWidth + 1, card.bottom() - s.padding - s.payHeight + 1, s.payWidth,
                 s.payHeight);
}

void OrderCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const OrdersModel *>(index.model());
    if (!model) return;
    const RechargeOrder &o = model->order(index.row());
    const Brightness b = AppTheme::brightnessOf(option.widget);
    const auto card = CreditPalette::CardStyle::of(b);
    const auto s = CreditPalette::OrderCardStyle::of(b);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(option.rect.adjusted(0, 0, -1, -s.cardGap)).adjusted(0.5, 0.5, -0.5, -0.5);
    p->setPen(QPen(card.border, s.borderWidth));
    p->setBrush(card.fill);
    p->drawRoundedRect(box, s.radius, s.radius);
    const int left = int(box.left()) + s.padding, right = int(box.right()) - s.padding;
    int y = int(box.top()) + s.padding;

    // Order number and status pill.
    const QColor statusColour = RechargeRules::payStatusColour(o.payStatus, s.faded);
    const QString label = RechargeRules::payStatusLabel(o.payStatus);
    const QFont pillFont = AppFonts::ui(s.pillSize, s.pillWeight);
    const int pillW = QFontMetrics(pillFont).horizontalAdvance(label) + s.pillPadding;
    const QRectF pill(right - pillW, y + s.pillDrop, pillW, s.pillHeight);
    p->setPen(Qt::NoPen);
    p->setBrush(CreditPalette::soft(statusColour, s.pillTint));
    p->drawRoundedRect(pill, s.pillRadius, s.pillRadius);
    p->setPen(statusColour);
    p->setFont(pillFont);
    p->drawText(pill, Qt::AlignCenter, label);
    p->setPen(s.detail);
    p->setFont(AppFonts::icons(s.receiptSize));
    p->drawText(QRect(left, y, s.receiptWidth, s.headHeight), Qt::AlignCenter,
                CreditIcons::glyph(CreditIcons::kReceipt));
    p->setFont(AppFonts::number(s.numberSize, s.numberWeight));
    p->setPen(s.title);
    const int noW = int(pill.left()) - s.pillGap - (left + s.numberLeft);
    p->drawText(QRect(left + s.numberLeft, y, noW, s.headHeight), Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(p->font()).elidedText(QStringLiteral("订单号: ") + o.orderNo, Qt::ElideRight, noW));
    y += s.headHeight + s.sectionGap;

    // Three columns.
    struct Column {
        QString title, value;
        QColor colour;
    };
    const Column columns[] = {
        {QStringLiteral("支付金额"), RechargeRules::money(o.payAmount) + QStringLiteral(" 元"), s.title},
        {QStringLiteral("到账积分"), RechargeRules::money(o.creditAmount) + QStringLiteral(" 积分"),
         CreditPalette::brand()},
        {QStringLiteral("支付方式"), RechargeRules::payMethodLabel(o.payMethod), s.title},
    };
    const int colW = (right - left) / 3;
    for (int i = 0; i < 3; ++i) {
        const QRect cell(left + i * colW, y, colW, s.columnsHeight);
        p->setFont(AppFonts::ui(s.columnTitleSize));
        p->setPen(s.detail);
        p->drawText(cell.adjusted(0, 0, 0, -s.columnsHeight / 2), Qt::AlignLeft | Qt::AlignVCenter, columns[i].title);
        p->setFont(i == 2 ? AppFonts::ui(s.columnValueSize, s.methodWeight)
                          : AppFonts::number(s.columnValueSize, s.columnValueWeight));
        p->setPen(columns[i].colour);
        p->drawText(cell.adjusted(0, s.columnsHeight / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, columns[i].value);
    }
    y += s.columnsHeight + s.sectionGap;

    // Times.
    p->setFont(AppFonts::ui(s.timeSize));
    p->setPen(s.detail);
    p->drawText(QRect(left, y, right - left, s.lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                QStringLiteral("创建时间: ") + RechargeRules::formatOrderTime(o.createdAt));
    y += s.lineHeight;
    if (o.paidAt) {
        p->drawText(QRect(left, y, right - left, s.lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("支付时间: ") + RechargeRules::formatOrderTime(*o.paidAt));
        y += s.lineHeight;
    }

    // "去支付".
    const QRect pay = payButtonRect(option.rect, o);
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
    p->restore();
}

bool OrderCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) {
    const auto *orders = qobject_cast<const OrdersModel *>(model);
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
    connect(delegate, &OrderCardDelegate::payPressed, this, [this](int row) {
        if (row >= 0 && row < model_->rowCount()) Q_EMIT payRequested(model_->order(row));
    });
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
    return model_->rowCount() == 0 ? QStringLiteral("empty") : QStringLiteral("list");
}

void OrdersTab::reload() {
    phase_ = Phase::waiting;
    stack_->setCurrentWidget(waitingView_);
    detach(load(++sequence_));
}

QCoro::Task<> OrdersTab::load(quint64 sequence) {
    CoroGuard guard(this, [this, sequence] { return sequence == sequence_; });
    const auto client =
        api_ ? api_ : std::shared_ptr<CreditApi>(std::shared_ptr<CreditApi>(), &CreditApiProvider::api());
    try {
        const PageResult<RechargeOrder> page = co_await guard(client->getRechargeOrders());
        model_->setOrders(page.records);
        phase_ = Phase::done;
        stack_->setCurrentWidget(page.records.isEmpty() ? emptyView_ : static_cast<QWidget *>(list_));
    } catch (const std::exception &) {
        phase_ = Phase::failed;
        stack_->setCurrentWidget(failedView_);
    }
}
