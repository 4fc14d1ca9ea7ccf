/*
 * Shows the user's coupons as painted cards in a list, filtered by a strip of status chips, above
 * a stack that switches between loading, error, empty, empty-tab and list views. CouponListSection
 * holds the full coupon list and the flags; refreshView turns them into one state and hands the
 * selected tab's subset to CouponListModel. CouponCardLayout::of is the single place card geometry
 * is computed, so the delegate's size hint, painting and click test agree. loadCoupons shows
 * cached coupons first, then the server's answer, which it saves back; a sequence number ties each
 * run's guard to whether it is still the latest call.
 */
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

// Builds the lines under a card's title. The code row is always present. The claimed, redeemed and
// expiry rows appear only when their times are set. The highlighted credited-amount row appears
// only for status 2 with a positive credit amount. The order here is the order the rows are
// stacked in the layout.
QList<CouponCardLayout::Detail> detailsOf(const MyCoupon &c) {
    QList<CouponCardLayout::Detail> rows;
    rows << CouponCardLayout::Detail{CreditIcons::kReceipt, QStringLiteral("券码: ") + c.displayCode()};
    if (c.claimedAt)
        rows << CouponCardLayout::Detail{CreditIcons::kClock,
                                         QStringLiteral("领用: ") + CouponRules::fmtTime(c.claimedAt)};
    if (c.redeemedAt)
        rows << CouponCardLayout::Detail{CreditIcons::kTickCircle,
                                         QStringLiteral("核销: ") + CouponRules::fmtTime(c.redeemedAt)};
    if (c.expireAt)
        rows << CouponCardLayout::Detail{CreditIcons::kEvent,
                                         QStringLiteral("过期: ") + CouponRules::fmtTime(c.expireAt)};
    if (c.status == 2 && c.creditAmount > 0)
        rows << CouponCardLayout::Detail{
            CreditIcons::kBolt,
            QStringLiteral("到账: ") + RechargeRules::money(c.creditAmount) + QStringLiteral(" 积分"), true};
    return rows;
}

// Used both by the layout, which measures the badge with it, and by paint, which draws with it.
// The two must share this font or the label no longer fits the badge it was measured for.
QFont badgeFont(const CreditPalette::CouponCardStyle &s) {
    return AppFonts::ui(s.badgeSize, s.badgeWeight);
}

}  // namespace

// ---- model ----

int CouponListModel::rowCount(const QModelIndex &parent) const {
    // A flat list: children of a valid index have no rows.
    return parent.isValid() ? 0 : int(coupons_.size());
}

QVariant CouponListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= coupons_.size()) return {};
    // Roles expose only the coupon code; the delegate reads the whole MyCoupon through coupon()
    // instead.
    if (role == Qt::DisplayRole) return coupons_.at(index.row()).couponCode;
    return {};
}

void CouponListModel::setCoupons(const QList<MyCoupon> &coupons) {
    // An equal list skips the reset. refreshView calls this on every refresh in the list state,
    // and without this check each call would reset the model.
    if (coupons == coupons_) return;
    beginResetModel();
    coupons_ = coupons;
    endResetModel();
}

// ---- delegate ----

CouponCardLayout CouponCardLayout::of(const QRect &item, const MyCoupon &coupon) {
    // Sizes come from a default-constructed style, so the layout does not depend on the theme
    // brightness that paint uses.
    const CreditPalette::CouponCardStyle s;
    CouponCardLayout l;
    // The card fills the item except for cardGap at the bottom and one pixel at the right;
    // sizeHint adds that gap back onto the height.
    const QRect card = item.adjusted(0, 0, -1, -s.cardGap);
    // The half-pixel inset puts a one-pixel antialiased outline on pixel centres instead of
    // spreading it over two pixels.
    l.box = QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5);
    l.panel = QRectF(l.box.left(), l.box.top(), s.panelWidth, l.box.height());
    // Content starts to the right of the value panel, padding in from its edge.
    const int x = card.left() + s.panelWidth + s.padding;
    const int right = card.right() - s.padding;
    int y = card.top() + s.padding;

    // The badge is as wide as the measured status label plus badgePadding. It is right-aligned at
    // the content's right edge and lowered by badgeDrop.
    const int badgeW = QFontMetrics(badgeFont(s)).horizontalAdvance(coupon.statusLabel()) + s.badgePadding;
    l.badge = QRectF(right - badgeW, y + s.badgeDrop, badgeW, s.badgeHeight);
    // The title gets the room between x and the badge, less badgeGap; paint elides the title to
    // this width.
    l.title = QRect(x, y, int(l.badge.left()) - s.badgeGap - x, s.titleHeight);
    y += s.titleHeight + s.titleGap;

    l.details = detailsOf(coupon);
    // Each detail row is stacked metaHeight below the previous one, starting under the title.
    for (Detail &detail : l.details) {
        detail.rect = QRect(x, y, right - x, s.metaHeight);
        y += s.metaHeight;
    }
    // The height is measured from the card's top, so it is the same at any item position. For
    // example, with padding 12, titleHeight 20, titleGap 6, metaHeight 18 and three rows:
    // 12+20+6+54+12 = 104. buttonGap plus buttonHeight are added when the coupon is usable.
    int height = y + s.padding - card.top();
    if (coupon.isUsable()) height += s.buttonGap + s.buttonHeight;
    // minHeight can make the card taller than its content. item.height() minus cardGap equals this
    // height only when the view sized the item from sizeHint, which adds exactly cardGap.
    l.height = qMax(height, s.minHeight);
    // At the foot of the card, however tall the card is.
    if (coupon.isUsable())
        l.button = QRect(x, card.top() + item.height() - s.cardGap - s.padding - s.buttonHeight, right - x + 1,
                         s.buttonHeight);
    return l;
}

// Only the height is used, and it does not depend on the rectangle's position, so an empty QRect
// is enough.
int CouponCardDelegate::cardHeight(const MyCoupon &coupon) {
    return CouponCardLayout::of(QRect(), coupon).height;
}

QSize CouponCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const CouponListModel *>(index.model());
    // Items from any other model fall back to default sizing.
    if (!model) return QStyledItemDelegate::sizeHint(option, index);
    // The width follows the view. The height adds cardGap back, because the layout's height
    // excludes the gap below the card.
    return {option.rect.width(), cardHeight(model->coupon(index.row())) + CreditPalette::CouponCardStyle{}.cardGap};
}

// A coupon that is not usable gets a default QRect, which contains no point, so clicks on such
// cards never hit a button.
QRect CouponCardDelegate::buttonRect(const QRect &item, const MyCoupon &coupon) {
    return CouponCardLayout::of(item, coupon).button;
}

void CouponCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const CouponListModel *>(index.model());
    if (!model) return;
    const MyCoupon &c = model->coupon(index.row());
    const QWidget *w = option.widget;
    // Brightness is read from the view widget, so card colours follow the theme it is shown under.
    const Brightness b = AppTheme::brightnessOf(w);
    const auto card = CreditPalette::CardStyle::of(b);
    const auto s = CreditPalette::CouponCardStyle::of(b);
    // This is the same layout call that sizeHint and editorEvent use, so the button is painted
    // where clicks are tested.
    const CouponCardLayout l = CouponCardLayout::of(option.rect, c);
    const bool usable = c.isUsable();
    // This outer save pairs with the final restore, so everything below may change pen, brush,
    // font and render hints.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    const QRectF &box = l.box;
    // Usable coupons get a brand-coloured outline at usableBorderWidth; all others get the card
    // border colour at borderWidth.
    p->setPen(QPen(usable ? CreditPalette::brand() : card.border, usable ? s.usableBorderWidth : s.borderWidth));
    p->setBrush(card.fill);
    p->drawRoundedRect(box, s.radius, s.radius);

    // Value panel.
    const QRectF &panel = l.panel;
    const QColor valueColour = usable ? CreditPalette::brand() : s.detail;
    // The panel is a plain rectangle; clipping to the card's rounded outline keeps its fill inside
    // the left corners.
    QPainterPath clip;
    clip.addRoundedRect(box, s.radius, s.radius);
    // The inner save and restore drop the clip again before the dashed divider and the text are
    // drawn.
    p->save();
    p->setClipPath(clip);
    p->fillRect(panel, CreditPalette::soft(valueColour, usable ? s.usablePanelTint : s.panelTint));
    p->restore();
    p->setPen(QPen(card.border, s.borderWidth, Qt::DashLine));
    // A dashed divider runs along the panel's right edge, inset dashInset from the top and bottom.
    p->drawLine(QPointF(panel.right(), box.top() + s.dashInset), QPointF(panel.right(), box.bottom() - s.dashInset));
    const QString face = RechargeRules::whole(c.faceValue);
    const QFont sym = AppFonts::number(s.symbolSize, s.valueWeight);
    const QFont num = AppFonts::number(s.valueSize, s.valueWeight);
    const int symW = QFontMetrics(sym).horizontalAdvance(QStringLiteral("¥"));
    const int numW = QFontMetrics(num).horizontalAdvance(face);
    // The "¥", symbolGap and the number are centred as one group. For example, symW 10, gap 2 and
    // numW 40 put the group's left edge 26 px left of the panel's centre.
    const qreal left = panel.center().x() - (symW + s.symbolGap + numW) / 2.0;
    // The value sits valueRise above the centre, leaving room below for the "面值" caption at mid +
    // captionTop.
    const qreal mid = panel.center().y() - s.valueRise;
    p->setPen(valueColour);
    p->setFont(sym);
    p->drawText(QRectF(left, mid - s.symbolTop, symW + s.symbolGap, s.symbolHeight), Qt::AlignLeft | Qt::AlignBottom,
                QStringLiteral("¥"));
    p->setFont(num);
    p->drawText(QRectF(left + symW + s.symbolGap, mid - s.valueTop, numW + s.symbolGap, s.valueHeight),
                Qt::AlignLeft | Qt::AlignBottom, face);
    p->setFont(AppFonts::ui(s.captionSize));
    p->setPen(s.detail);
    p->drawText(QRectF(panel.left(), mid + s.captionTop, panel.width(), s.captionHeight), Qt::AlignCenter,
                QStringLiteral("面值"));

    // Title and badge.
    const QColor badgeColour = CouponRules::statusColour(c, s.detail, s.faded);
    p->setPen(Qt::NoPen);
    p->setBrush(CreditPalette::soft(badgeColour, s.badgeTint));
    p->drawRoundedRect(l.badge, s.badgeRadius, s.badgeRadius);
    p->setPen(badgeColour);
    p->setFont(badgeFont(s));
    p->drawText(l.badge, Qt::AlignCenter, c.statusLabel());
    const QFont titleFont = AppFonts::ui(s.titleSize, s.titleWeight);
    p->setFont(titleFont);
    p->setPen(s.title);
    // An empty batch name shows "优惠券" instead.
    const QString title = c.batchName.isEmpty() ? QStringLiteral("优惠券") : c.batchName;
    p->drawText(l.title, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, l.title.width()));

    // Detail rows.
    for (const CouponCardLayout::Detail &row : l.details) {
        // The highlighted credited-amount row uses the brand colour and a numeric font at
        // metaHighlightWeight; other rows use the detail colour.
        const QColor ink = row.highlighted ? CreditPalette::brand() : s.detail;
        p->setPen(ink);
        p->setFont(AppFonts::icons(s.metaIconSize));
        // The icon takes a metaIconWidth column at the row's left, and the text starts
        // metaTextLeft in from the row's left.
        p->drawText(QRect(row.rect.topLeft(), QSize(s.metaIconWidth, row.rect.height())), Qt::AlignCenter,
                    CreditIcons::glyph(row.glyph));
        p->setFont(row.highlighted ? AppFonts::number(s.metaSize, s.metaHighlightWeight) : AppFonts::ui(s.metaSize));
        p->drawText(row.rect.adjusted(s.metaTextLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, row.text);
    }

    // "用券充值".
    if (usable) {
        const QRect &button = l.button;
        p->setPen(Qt::NoPen);
        p->setBrush(CreditPalette::brand());
        p->drawRoundedRect(QRectF(button), s.buttonRadius, s.buttonRadius);
        p->setPen(CreditPalette::onColour());
        const QFont label = AppFonts::ui(s.buttonSize, s.buttonWeight);
        const QString text = QStringLiteral("用券充值");
        const int tw = QFontMetrics(label).horizontalAdvance(text);
        // The icon and label are centred as one group whose width is the label's width plus
        // buttonTextLeft. For example, tw 56 and buttonTextLeft 20 give start = centre − 38.
        const int start = button.center().x() - (tw + s.buttonTextLeft) / 2;
        p->setFont(AppFonts::icons(s.buttonIconSize));
        p->drawText(QRect(start, button.top(), s.buttonIconWidth, button.height()), Qt::AlignCenter,
                    CreditIcons::glyph(CreditIcons::kBolt));
        p->setFont(label);
        p->drawText(QRect(start + s.buttonTextLeft, button.top(), tw + s.buttonSlack, button.height()),
                    Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    p->restore();
}

bool CouponCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) {
    const auto *coupons = qobject_cast<const CouponListModel *>(model);
    // Only releases are handled. A press alone does nothing, and a press that ends in a release
    // over the button counts.
    if (coupons && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const MyCoupon &c = coupons->coupon(index.row());
        // The button rectangle is recomputed from the item rectangle the view passes in, matching
        // what paint drew.
        if (mouse->button() == Qt::LeftButton && buttonRect(option.rect, c).contains(mouse->position().toPoint())) {
            Q_EMIT redeemPressed(index.row());
            // Returning true consumes the release, so the base class does not handle it as well.
            return true;
        }
    }
    // Every other event, and any click outside the button, goes to the base delegate.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- section ----

CouponListSection::CouponListSection(QWidget *parent, std::shared_ptr<CouponApi> api)
    : QWidget(parent), api_(api ? std::move(api) : std::make_shared<CouponApi>()) {
    setObjectName(QStringLiteral("CouponListSection"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    // The chips sit in a 36 px strip that scrolls horizontally, so extra tabs scroll instead of
    // being squeezed.
    auto *tabsScroll = new QScrollArea(this);
    tabsScroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: Tab goes to what it scrolls
    tabsScroll->setFrameShape(QFrame::NoFrame);
    tabsScroll->setWidgetResizable(true);
    tabsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tabsScroll->setFixedHeight(36);
    auto *tabs = new QWidget(tabsScroll);
    auto *row = new QHBoxLayout(tabs);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // There is one chip per status tab, in statusTabs() order; refreshView matches chips_ to that
    // order by index.
    for (const CouponRules::StatusTab &tab : CouponRules::statusTabs()) {
        auto *chip = creditChip(tab.label, tabs);
        const std::optional<int> status = tab.status;
        // The tab's status is copied into the lambda. nullopt is a real value here and is compared
        // as one in refreshView.
        connect(chip, &QAbstractButton::clicked, this, [this, status] { selectStatus(status); });
        row->addWidget(chip);
        chips_ << chip;
    }
    row->addStretch(1);
    tabsScroll->setWidget(tabs);
    // The viewport and the strip are left unfilled, so the section's own background shows through.
    tabsScroll->viewport()->setAutoFillBackground(false);
    tabs->setAutoFillBackground(false);
    col->addWidget(tabsScroll);

    auto *bodyHost = new QWidget(this);
    stack_ = new QStackedLayout(bodyHost);
    loadingView_ = creditLoadingState(bodyHost);
    // The error view holds an empty layout; refreshView puts a freshly built errorBox_ into it for
    // each error.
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
    // The delegate is parented to the list, the model to the section.
    auto *delegate = new CouponCardDelegate(list_);
    list_->setModel(model_);
    list_->setItemDelegate(delegate);
    connect(delegate, &CouponCardDelegate::redeemPressed, this, [this](int row) {
        // The row indexes the filtered model, not coupons_, and is checked against the model's
        // current row count before use.
        if (row < 0 || row >= model_->rowCount()) return;
        Q_EMIT redeemRequested(model_->coupon(row));
    });
    // Pull-to-refresh runs the same loadCoupons coroutine as the first load and the retry button.
    pull_ = new PullToRefresh(list_, [this] { return loadCoupons(); });
    // These are the stack's pages; refreshView selects them by widget, not by index.
    for (QWidget *v : {loadingView_, errorView_, emptyView_, emptyTabView_, static_cast<QWidget *>(list_)})
        stack_->addWidget(v);
    col->addWidget(bodyHost, 1);

    connect(&CacheEventBus::instance(), &CacheEventBus::cacheCleared, this, &CouponListSection::onCacheCleared);
    // loading_ starts true, so the first refresh shows the loading view before any request runs.
    refreshView();
    detach(loadCoupons());
}

CouponListSection::~CouponListSection() = default;

// The key is rebuilt on every load, so a change of user between loads reads and writes a different
// cache entry.
QString CouponListSection::cacheKey() {
    return QStringLiteral("cache_coupons_") + UserNotifier::instance().userKey(QStringLiteral("default"));
}

// Changing tab only refilters the coupons already held; no request is made.
void CouponListSection::selectStatus(std::optional<int> status) {
    status_ = status;
    refreshView();
}

QString CouponListSection::shownState() const {
    // Loading takes precedence over an error, and an error over an empty list. "emptyTab" means
    // coupons exist but none match the selected status.
    if (loading_) return QStringLiteral("loading");
    if (error_) return QStringLiteral("error");
    if (coupons_.isEmpty()) return QStringLiteral("empty");
    if (CouponRules::inTab(coupons_, status_).isEmpty()) return QStringLiteral("emptyTab");
    return QStringLiteral("list");
}

QCoro::Task<> CouponListSection::loadCoupons() {
    // Each call takes a new number. The guard's predicate stays true only until another
    // loadCoupons starts, for example a retry, a pull or a cache clear during this request.
    const quint64 sequence = ++sequence_;
    CoroGuard guard(this, [this, sequence] { return sequence == sequence_; });
    // Clearing the error and showing loading first means a retry leaves the error view at once.
    loading_ = true;
    error_.reset();
    refreshView();
    const QString key = cacheKey();
    bool cacheShown = false;
    // When the cache holds any coupons, they replace the loading view immediately, before the
    // network answers.
    const QList<MyCoupon> cached = LocalCache::loadList<MyCoupon>(key, &MyCoupon::fromJson);
    if (!cached.isEmpty()) {
        coupons_ = cached;
        loading_ = false;
        // cacheShown makes a later failure keep the cached list on screen instead of switching to
        // the error view.
        cacheShown = true;
        refreshView();
    }
    const std::shared_ptr<CouponApi> api = api_;
    try {
        // Awaiting through the guard ties what happens after the await to the latest-call
        // predicate.
        const QList<MyCoupon> answer = co_await guard(api->listMyCoupons());
        coupons_ = answer;
        loading_ = false;
        refreshView();
        // The answer is the cache, even when it is empty.
        LocalCache::saveList<MyCoupon>(key, answer);
    } catch (const std::exception &e) {
        // The failure is logged even when cached coupons are shown.
        Logger::e(kTag, QStringLiteral("加载我的优惠券失败"), errorText(e));
        // The same latest-call predicate is checked before the failure changes any state.
        guard.check();
        loading_ = false;
        if (!cacheShown) {
            error_ = CouponRules::loadErrorText(e);
            // errorIsBinding_ only changes the error icon's colour in refreshView; the hint text
            // is shown with every error.
            errorIsBinding_ = CouponRules::isWechatBindingError(e);
        }
        refreshView();
    }
}

void CouponListSection::onCacheCleared() {
    Logger::i(QStringLiteral("CouponListSection"), QStringLiteral("收到缓存清除事件，清空优惠券列表并重新加载"));
    // Emptying coupons_ and setting loading_ replaces the old list with the loading view. If the
    // cache entry is gone, the loading view stays until the server answers.
    coupons_.clear();
    loading_ = true;
    error_.reset();
    refreshView();
    detach(loadCoupons());
}

void CouponListSection::refreshView() {
    // Each chip's checked state is recomputed by comparing its tab's status with status_,
    // including nullopt.
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(CouponRules::statusTabs()[i].status == status_);
    const QString state = shownState();
    if (state == QLatin1String("loading")) {
        stack_->setCurrentWidget(loadingView_);
    } else if (state == QLatin1String("error")) {
        // The error box is rebuilt for each error so its text and icon colour always match the
        // current one; the previous box is released with deleteLater.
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
        // Retry starts a fresh load, whose new sequence number retires any request still running.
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
        // The model gets the selected tab's subset; setCoupons ignores it if it is unchanged.
        model_->setCoupons(CouponRules::inTab(coupons_, status_));
        stack_->setCurrentWidget(list_);
    }
    // stateChanged fires on every refresh, even when the shown state stays the same.
    Q_EMIT stateChanged();
}
