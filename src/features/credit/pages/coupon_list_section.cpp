#include "features/credit/pages/coupon_list_section.h"

#include "data/local/cache_event_bus.h"
#include "data/local/local_cache.h"
#include "data/providers/user_notifier.h"
#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/styled_text.h"
#include "features/credit/coupon_rules.h"
#include "features/credit/credit_icons.h"
#include "features/credit/pages/credit_widgets.h"
#include "features/credit/recharge_rules.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr int kCouponListSectionGap = 12;  // between cards
constexpr int kPanelWidth = 104;           // the value panel
constexpr int kCouponListSectionPad = 14;
constexpr int kTitleHeight = 24;
constexpr int kMetaHeight = 22;
constexpr int kCouponListSectionButtonHeight = 36;

struct MetaRow {
    char16_t glyph;
    QString text;
    bool highlighted = false;
};

QList<MetaRow> metaRows(const MyCoupon &c) {
    QList<MetaRow> rows;
    rows << MetaRow{CreditIcons::kReceipt, QStringLiteral("券码: ") + c.displayCode()};
    if (c.claimedAt) rows << MetaRow{CreditIcons::kClock, QStringLiteral("领用: ") + CouponRules::fmtTime(c.claimedAt)};
    if (c.redeemedAt)
        rows << MetaRow{CreditIcons::kTickCircle, QStringLiteral("核销: ") + CouponRules::fmtTime(c.redeemedAt)};
    if (c.expireAt) rows << MetaRow{CreditIcons::kEvent, QStringLiteral("过期: ") + CouponRules::fmtTime(c.expireAt)};
    if (c.status == 2 && c.creditAmount > 0)
        rows << MetaRow{CreditIcons::kBolt,
                        QStringLiteral("到账: ") + RechargeRules::money(c.creditAmount) + QStringLiteral(" 积分"),
                        true};
    return rows;
}

// A coupon's face value, the figure the card is read by: above the type scale.
constexpr qreal kCouponValueSize = 28;

}  // namespace

// ---- model ----

int CouponListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(coupons_.size());
}

QVariant CouponListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= coupons_.size()) return {};
    if (role == Qt::DisplayRole) return coupons_.at(index.row()).couponCode;
    return {};
}

void CouponListModel::setCoupons(const QList<MyCoupon> &coupons) {
    if (coupons == coupons_) return;
    beginResetModel();
    coupons_ = coupons;
    endResetModel();
}

// ---- delegate ----

int CouponCardDelegate::cardHeight(const MyCoupon &coupon) {
    int h =
        kCouponListSectionPad + kTitleHeight + 4 + int(metaRows(coupon).size()) * kMetaHeight + kCouponListSectionPad;
    if (coupon.isUsable()) h += 8 + kCouponListSectionButtonHeight;
    return qMax(h, 112);
}

QSize CouponCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const CouponListModel *>(index.model());
    if (!model) return QStyledItemDelegate::sizeHint(option, index);
    return {option.rect.width(), cardHeight(model->coupon(index.row())) + kCouponListSectionGap};
}

QRect CouponCardDelegate::buttonRect(const QRect &item, const MyCoupon &coupon) {
    if (!coupon.isUsable()) return {};
    const QRect card = item.adjusted(0, 0, -1, -kCouponListSectionGap);
    const int x = card.left() + kPanelWidth + kCouponListSectionPad;
    return QRect(x, card.bottom() - kCouponListSectionPad - kCouponListSectionButtonHeight + 1,
                 card.right() - kCouponListSectionPad - x + 1, kCouponListSectionButtonHeight);
}

void CouponCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const CouponListModel *>(index.model());
    if (!model) return;
    const MyCoupon &c = model->coupon(index.row());
    const QWidget *w = option.widget;
    const Brightness b = AppTheme::brightnessOf(w);
    const auto card = CreditPalette::CardStyle::of(b);
    const bool usable = c.isUsable();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(option.rect.adjusted(0, 0, -1, -kCouponListSectionGap)).adjusted(0.5, 0.5, -0.5, -0.5);
    p->setPen(QPen(usable ? CreditPalette::brand() : card.border, usable ? 1.2 : 1));
    p->setBrush(card.fill);
    p->drawRoundedRect(box, 14, 14);

    // Value panel.
    const QRectF panel(box.left(), box.top(), kPanelWidth, box.height());
    const QColor valueColour = usable ? CreditPalette::brand() : AppColors::textTertiary(b);
    QPainterPath clip;
    clip.addRoundedRect(box, 14, 14);
    p->save();
    p->setClipPath(clip);
    p->fillRect(panel, CreditPalette::soft(valueColour, usable ? 8 : 6));
    p->restore();
    p->setPen(QPen(card.border, 1, Qt::DashLine));
    p->drawLine(QPointF(panel.right(), box.top() + 10), QPointF(panel.right(), box.bottom() - 10));
    const QString face = RechargeRules::whole(c.faceValue);
    const QFont sym = AppFonts::number(AppFonts::Size::body, AppFonts::kBold);
    const QFont num = AppFonts::number(kCouponValueSize, AppFonts::kBold);
    const int symW = QFontMetrics(sym).horizontalAdvance(QStringLiteral("¥"));
    const int numW = QFontMetrics(num).horizontalAdvance(face);
    const qreal left = panel.center().x() - (symW + 2 + numW) / 2.0;
    const qreal mid = panel.center().y() - 8;
    p->setPen(valueColour);
    p->setFont(sym);
    p->drawText(QRectF(left, mid - 16, symW + 2, 26), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("¥"));
    p->setFont(num);
    p->drawText(QRectF(left + symW + 2, mid - 22, numW + 2, 34), Qt::AlignLeft | Qt::AlignBottom, face);
    p->setFont(AppFonts::ui(AppFonts::Size::caption));
    p->setPen(AppColors::textTertiary(b));
    p->drawText(QRectF(panel.left(), mid + 16, panel.width(), 18), Qt::AlignCenter, QStringLiteral("面值"));

    // Title and badge.
    const int x = int(panel.right()) + kCouponListSectionPad;
    const int right = int(box.right()) - kCouponListSectionPad;
    int y = int(box.top()) + kCouponListSectionPad;
    const QString badgeText = c.statusLabel();
    const QColor badgeColour = CouponRules::statusColour(c, AppColors::textTertiary(b), AppColors::textQuaternary(b));
    const QFont badgeFont = AppFonts::ui(AppFonts::Size::tiny, AppFonts::kMedium);
    const int badgeW = QFontMetrics(badgeFont).horizontalAdvance(badgeText) + 16;
    const QRectF badge(right - badgeW, y + 2, badgeW, 20);
    p->setPen(Qt::NoPen);
    p->setBrush(CreditPalette::soft(badgeColour, 12));
    p->drawRoundedRect(badge, 10, 10);
    p->setPen(badgeColour);
    p->setFont(badgeFont);
    p->drawText(badge, Qt::AlignCenter, badgeText);
    const QFont titleFont = AppFonts::ui(AppFonts::Size::emphasis, AppFonts::kSemiBold);
    p->setFont(titleFont);
    p->setPen(AppColors::textPrimary(b));
    const QString title = c.batchName.isEmpty() ? QStringLiteral("优惠券") : c.batchName;
    const int titleW = int(badge.left()) - 8 - x;
    p->drawText(QRect(x, y, titleW, kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, titleW));
    y += kTitleHeight + 4;

    // Detail rows.
    for (const MetaRow &row : metaRows(c)) {
        const QColor ink = row.highlighted ? CreditPalette::brand() : AppColors::textTertiary(b);
        p->setPen(ink);
        p->setFont(AppFonts::icons(14));
        p->drawText(QRect(x, y, 16, kMetaHeight), Qt::AlignCenter, CreditIcons::glyph(row.glyph));
        p->setFont(row.highlighted ? AppFonts::number(AppFonts::Size::caption, AppFonts::kBold)
                                   : AppFonts::ui(AppFonts::Size::caption));
        p->drawText(QRect(x + 22, y, right - x - 22, kMetaHeight), Qt::AlignLeft | Qt::AlignVCenter, row.text);
        y += kMetaHeight;
    }

    // "用券充值".
    if (usable) {
        const QRect button = buttonRect(option.rect, c);
        p->setPen(Qt::NoPen);
        p->setBrush(CreditPalette::brand());
        p->drawRoundedRect(QRectF(button), 10, 10);
        p->setPen(CreditPalette::onColour());
        const QFont label = AppFonts::ui(AppFonts::Size::compact, AppFonts::kSemiBold);
        const QString text = QStringLiteral("用券充值");
        const int tw = QFontMetrics(label).horizontalAdvance(text);
        const int start = button.center().x() - (tw + 22) / 2;
        p->setFont(AppFonts::icons(16));
        p->drawText(QRect(start, button.top(), 18, button.height()), Qt::AlignCenter,
                    CreditIcons::glyph(CreditIcons::kBolt));
        p->setFont(label);
        p->drawText(QRect(start + 22, button.top(), tw + 2, button.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    p->restore();
}

bool CouponCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) {
    const auto *coupons = qobject_cast<const CouponListModel *>(model);
    if (coupons && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const MyCoupon &c = coupons->coupon(index.row());
        if (mouse->button() == Qt::LeftButton && buttonRect(option.rect, c).contains(mouse->position().toPoint())) {
            Q_EMIT redeemPressed(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- section ----

CouponListSection::CouponListSection(std::function<void(const MyCoupon &)> onRedeem, QWidget *parent)
    : QWidget(parent), onRedeem_(std::move(onRedeem)), api_(std::make_unique<CouponApi>()) {
    setObjectName(QStringLiteral("CouponListSection"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto *tabsScroll = new QScrollArea(this);
    tabsScroll->setFrameShape(QFrame::NoFrame);
    tabsScroll->setWidgetResizable(true);
    tabsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tabsScroll->setFixedHeight(36);
    auto *tabs = new QWidget(tabsScroll);
    auto *row = new QHBoxLayout(tabs);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const CouponRules::StatusTab &tab : CouponRules::statusTabs()) {
        auto *chip = creditChip(tab.label, tabs);
        const std::optional<int> status = tab.status;
        connect(chip, &QAbstractButton::clicked, this, [this, status] { selectStatus(status); });
        row->addWidget(chip);
        chips_ << chip;
    }
    row->addStretch(1);
    tabsScroll->setWidget(tabs);
    tabsScroll->viewport()->setAutoFillBackground(false);
    tabs->setAutoFillBackground(false);
    col->addWidget(tabsScroll);

    auto *bodyHost = new QWidget(this);
    stack_ = new QStackedLayout(bodyHost);
    loadingView_ = creditLoadingState(bodyHost);
    errorView_ = new QWidget(bodyHost);
    new QVBoxLayout(errorView_);
    emptyView_ =
        creditEmptyState(CreditIcons::glyph(CreditIcons::kGift), tokenOf(AppColors::textQuaternary),
                         {QStringLiteral("暂无优惠券"), QStringLiteral("扫描营销活动二维码即可领取优惠券")}, bodyHost);
    emptyTabView_ = creditEmptyState(CreditIcons::glyph(CreditIcons::kSearchOff), tokenOf(AppColors::textQuaternary),
                                     {QStringLiteral("该分类下暂无优惠券")}, bodyHost);
    list_ = creditListView(QStringLiteral("CouponList"), bodyHost);
    list_->setMouseTracking(true);
    model_ = new CouponListModel(this);
    auto *delegate = new CouponCardDelegate(list_);
    list_->setModel(model_);
    list_->setItemDelegate(delegate);
    connect(delegate, &CouponCardDelegate::redeemPressed, this, [this](int row) {
        if (row < 0 || row >= model_->rowCount() || !onRedeem_) return;
        onRedeem_(model_->coupon(row));
    });
    pull_ = new PullToRefresh(list_, [this] { return loadCoupons(); });
    for (QWidget *v : {loadingView_, errorView_, emptyView_, emptyTabView_, static_cast<QWidget *>(list_)})
        stack_->addWidget(v);
    col->addWidget(bodyHost, 1);

    connect(&CacheEventBus::instance(), &CacheEventBus::cacheCleared, this, &CouponListSection::onCacheCleared);
    refreshView();
    detach(loadCoupons());
}

CouponListSection::~CouponListSection() = default;

QString CouponListSection::cacheKey() {
    return QStringLiteral("cache_coupons_") + UserNotifier::instance().userKey(QStringLiteral("default"));
}

void CouponListSection::selectStatus(std::optional<int> status) {
    status_ = status;
    refreshView();
}

QString CouponListSection::shownState() const {
    if (loading_) return QStringLiteral("loading");
    if (error_) return QStringLiteral("error");
    if (coupons_.isEmpty()) return QStringLiteral("empty");
    if (CouponRules::inTab(coupons_, status_).isEmpty()) return QStringLiteral("emptyTab");
    return QStringLiteral("list");
}

QCoro::Task<> CouponListSection::loadCoupons() {
    const quint64 sequence = ++sequence_;
    CoroGuard guard(this, [this, sequence] { return sequence == sequence_; });
    loading_ = true;
    error_.reset();
    refreshView();
    const QString key = cacheKey();
    bool cacheShown = false;
    const QList<MyCoupon> cached = LocalCache::loadList<MyCoupon>(key, &MyCoupon::fromJson);
    if (!cached.isEmpty()) {
        coupons_ = cached;
        loading_ = false;
        cacheShown = true;
        refreshView();
    }
    try {
        const QList<MyCoupon> answer = co_await api_->listMyCoupons();
        guard.check();
        coupons_ = answer;
        loading_ = false;
        refreshView();
        // The answer is the cache, even when it is empty.
        LocalCache::saveList<MyCoupon>(key, answer);
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("加载我的优惠券失败"), errorText(e));
        guard.check();
        loading_ = false;
        if (!cacheShown) {
            error_ = CouponRules::loadErrorText(e);
            errorIsBinding_ = CouponRules::isWechatBindingError(e);
        }
        refreshView();
    }
}

void CouponListSection::onCacheCleared() {
    Logger::i(QStringLiteral("CouponListSection"), QStringLiteral("收到缓存清除事件，清空优惠券列表并重新加载"));
    coupons_.clear();
    loading_ = true;
    error_.reset();
    refreshView();
    detach(loadCoupons());
}

void CouponListSection::refreshView() {
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(CouponRules::statusTabs()[i].status == status_);
    const QString state = shownState();
    if (state == QLatin1String("loading")) {
        stack_->setCurrentWidget(loadingView_);
    } else if (state == QLatin1String("error")) {
        if (errorBox_) errorBox_->deleteLater();
        errorBox_ = new QWidget(errorView_);
        auto *col = new QVBoxLayout(errorBox_);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(
            creditEmptyState(CreditIcons::glyph(CreditIcons::kError),
                             errorIsBinding_ ? tokenOf(AppColors::textTertiary) : fixedColor(CreditPalette::danger()),
                             {*error_, CouponRules::kWechatHint}, errorBox_));
        auto *retry = new StyledButton(
            CreditPalette::button(CreditPalette::ButtonKind::text, 40, CreditIcons::glyph(CreditIcons::kRefresh)),
            QStringLiteral("重试"), errorBox_);
        retry->setObjectName(QStringLiteral("CouponRetry"));
        connect(retry, &QAbstractButton::clicked, this, [this] { detach(loadCoupons()); });
        col->addWidget(retry, 0, Qt::AlignHCenter);
        col->addStretch(1);
        errorView_->layout()->addWidget(errorBox_);
        stack_->setCurrentWidget(errorView_);
    } else if (state == QLatin1String("empty")) {
        stack_->setCurrentWidget(emptyView_);
    } else if (state == QLatin1String("emptyTab")) {
        stack_->setCurrentWidget(emptyTabView_);
    } else {
        model_->setCoupons(CouponRules::inTab(coupons_, status_));
        stack_->setCurrentWidget(list_);
    }
    Q_EMIT stateChanged();
}
