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

namespace {
constexpr int kOrdersTabGap = 12, kPad = 16, kHeadHeight = 24, kColumnsHeight = 42, kLineHeight = 20, kPayHeight = 30;
}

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
    int h = kPad + kHeadHeight + 12 + kColumnsHeight + 12 + kLineHeight + kPad;
    if (order.paidAt) h += kLineHeight;
    if (order.payStatus == 0) h += 8 + kPayHeight;
    return h;
}

QSize OrderCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const OrdersModel *>(index.model());
    if (!model) return QStyledItemDelegate::sizeHint(option, index);
    return {option.rect.width(), cardHeight(model->order(index.row())) + kOrdersTabGap};
}

QRect OrderCardDelegate::payButtonRect(const QRect &item, const RechargeOrder &order) {
    if (order.payStatus != 0) return {};
    const QRect card = item.adjusted(0, 0, -1, -kOrdersTabGap);
    const int w = 92;
    return QRect(card.right() - kPad - w + 1, card.bottom() - kPad - kPayHeight + 1, w, kPayHeight);
}

void OrderCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const OrdersModel *>(index.model());
    if (!model) return;
    const RechargeOrder &o = model->order(index.row());
    const Brightness b = AppTheme::brightnessOf(option.widget);
    const auto card = CreditPalette::CardStyle::of(b);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(option.rect.adjusted(0, 0, -1, -kOrdersTabGap)).adjusted(0.5, 0.5, -0.5, -0.5);
    p->setPen(QPen(card.border, 1));
    p->setBrush(card.fill);
    p->drawRoundedRect(box, 14, 14);
    const int left = int(box.left()) + kPad, right = int(box.right()) - kPad;
    int y = int(box.top()) + kPad;

    // Order number and status pill.
    const QColor statusColour = RechargeRules::payStatusColour(o.payStatus, AppColors::textQuaternary(b));
    const QString label = RechargeRules::payStatusLabel(o.payStatus);
    const QFont pillFont = AppFonts::ui(AppFonts::Size::caption, AppFonts::kMedium);
    const int pillW = QFontMetrics(pillFont).horizontalAdvance(label) + 18;
    const QRectF pill(right - pillW, y + 1, pillW, 22);
    p->setPen(Qt::NoPen);
    p->setBrush(CreditPalette::soft(statusColour, 14));
    p->drawRoundedRect(pill, 11, 11);
    p->setPen(statusColour);
    p->setFont(pillFont);
    p->drawText(pill, Qt::AlignCenter, label);
    p->setPen(AppColors::textTertiary(b));
    p->setFont(AppFonts::icons(18));
    p->drawText(QRect(left, y, 20, kHeadHeight), Qt::AlignCenter, CreditIcons::glyph(CreditIcons::kReceipt));
    p->setFont(AppFonts::number(AppFonts::Size::compact, AppFonts::kMedium));
    p->setPen(AppColors::textPrimary(b));
    const int noW = int(pill.left()) - 8 - (left + 26);
    p->drawText(QRect(left + 26, y, noW, kHeadHeight), Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(p->font()).elidedText(QStringLiteral("订单号: ") + o.orderNo, Qt::ElideRight, noW));
    y += kHeadHeight + 12;

    // Three columns.
    struct Column {
        QString title, value;
        QColor colour;
    };
    const Column columns[] = {
        {QStringLiteral("支付金额"), RechargeRules::money(o.payAmount) + QStringLiteral(" 元"),
         AppColors::textPrimary(b)},
        {QStringLiteral("到账积分"), RechargeRules::money(o.creditAmount) + QStringLiteral(" 积分"),
         CreditPalette::brand()},
        {QStringLiteral("支付方式"), RechargeRules::payMethodLabel(o.payMethod), AppColors::textPrimary(b)},
    };
    const int colW = (right - left) / 3;
    for (int i = 0; i < 3; ++i) {
        const QRect cell(left + i * colW, y, colW, kColumnsHeight);
        p->setFont(AppFonts::ui(AppFonts::Size::caption));
        p->setPen(AppColors::textTertiary(b));
        p->drawText(cell.adjusted(0, 0, 0, -kColumnsHeight / 2), Qt::AlignLeft | Qt::AlignVCenter, columns[i].title);
        p->setFont(i == 2 ? AppFonts::ui(AppFonts::Size::body, AppFonts::kSemiBold)
                          : AppFonts::number(AppFonts::Size::body, AppFonts::kBold));
        p->setPen(columns[i].colour);
        p->drawText(cell.adjusted(0, kColumnsHeight / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, columns[i].value);
    }
    y += kColumnsHeight + 12;

    // Times.
    p->setFont(AppFonts::ui(AppFonts::Size::caption));
    p->setPen(AppColors::textTertiary(b));
    p->drawText(QRect(left, y, right - left, kLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                QStringLiteral("创建时间: ") + RechargeRules::formatOrderTime(o.createdAt));
    y += kLineHeight;
    if (o.paidAt) {
        p->drawText(QRect(left, y, right - left, kLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("支付时间: ") + RechargeRules::formatOrderTime(*o.paidAt));
        y += kLineHeight;
    }

    // "去支付".
    const QRect pay = payButtonRect(option.rect, o);
    if (!pay.isEmpty()) {
        p->setPen(Qt::NoPen);
        p->setBrush(CreditPalette::brand());
        p->drawRoundedRect(QRectF(pay), 8, 8);
        p->setPen(CreditPalette::onColour());
        p->setFont(AppFonts::icons(15));
        p->drawText(QRect(pay.left() + 12, pay.top(), 18, pay.height()), Qt::AlignCenter,
                    CreditIcons::glyph(CreditIcons::kPayment));
        p->setFont(AppFonts::ui(AppFonts::Size::compact, AppFonts::kSemiBold));
        p->drawText(QRect(pay.left() + 34, pay.top(), pay.width() - 38, pay.height()), Qt::AlignVCenter | Qt::AlignLeft,
                    QStringLiteral("去支付"));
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

OrdersTab::OrdersTab(std::shared_ptr<CreditApi> api, std::function<void(const RechargeOrder &)> onPay, QWidget *parent)
    : QWidget(parent), api_(std::move(api)), onPay_(std::move(onPay)) {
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
        if (row >= 0 && row < model_->rowCount() && onPay_) onPay_(model_->order(row));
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
