/*
 * Builds the account centre as a card holding a header, a tab bar, a stack with one slot per tab,
 * and a footer. The account tab is built at once; markVisited builds the orders, records and
 * coupons tabs on their first visit and keeps them. The coupon list is also rebuilt whenever
 * couponListVersion_ is raised: when its cache is stale, after the cache is cleared, or after a
 * redemption. The recharge flow belongs to the page. Its rate and presets load at construction, it
 * resumes on every show, and it is closed on close and in the destructor. The page paints the
 * backdrop, shadow and frame behind the card.
 */
#include "features/credit/pages/account_center_page.h"

#include "data/local/cache_event_bus.h"
#include "data/local/local_cache.h"
#include "data/providers/user_notifier.h"
#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/box_shadow.h"
#include "design/widgets/styled_text.h"
#include "design/widgets/toast.h"
#include "features/credit/credit_icons.h"
#include "features/credit/credit_providers.h"
#include "features/credit/pages/balance_card.h"
#include "features/credit/pages/coupon_list_section.h"
#include "features/credit/pages/credit_records_list.h"
#include "features/credit/pages/credit_widgets.h"
#include "features/credit/pages/date_filter_bar.h"
#include "features/credit/pages/orders_tab.h"
#include "features/credit/pages/pay_order_dialog.h"
#include "features/credit/pages/recharge_section.h"
#include "features/credit/pages/redeem_coupon_dialog.h"
#include "features/credit/recharge_rules.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The order matters: index i is tab i, the 0..3 number used by clampTab, isVisited, tabButtons_
// and slots_.
const QStringList kTabLabels{QStringLiteral("账户"), QStringLiteral("订单"), QStringLiteral("明细"),
                             QStringLiteral("优惠券")};

// One tab of the tab bar: the label, brand blue with an indicator under it when selected
// (CreditPalette::CenterTabStyle).
class CenterTab : public QAbstractButton {
public:
    CenterTab(const QString &text, QWidget *parent) : QAbstractButton(parent) {
        setText(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // The height is fixed once, from the brightness at construction. paintEvent reads the
        // style again on every paint.
        setFixedHeight(CreditPalette::CenterTabStyle::of(AppTheme::brightnessOf(this)).height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // The owner decides what is selected; a tap only reports itself.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *) override {
        const auto s = CreditPalette::CenterTabStyle::of(AppTheme::brightnessOf(this));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const bool on = isChecked();
        p.setFont(AppFonts::ui(s.fontSize, on ? s.selectedWeight : s.weight));
        p.setPen(on ? s.selected : s.text);
        // The label is centred in the area above the indicator strip, whether or not the tab is
        // selected, so it does not move when selection changes.
        p.drawText(rect().adjusted(0, 0, 0, -s.indicatorHeight), Qt::AlignCenter, text());
        if (on) {
            // The text width plus the extra, capped at the tab width less the margin. For example,
            // 28 px of text plus 12 gives 40, but a 36 px tab with a margin of 8 caps it at 28.
            const int w =
                qMin(width() - s.indicatorMargin, QFontMetrics(p.font()).horizontalAdvance(text()) + s.indicatorExtra);
            p.setPen(Qt::NoPen);
            p.setBrush(s.selected);
            // The indicator is centred horizontally and sits flush with the bottom edge.
            p.drawRoundedRect(QRectF((width() - w) / 2.0, height() - s.indicatorHeight, w, s.indicatorHeight),
                              s.indicatorRadius, s.indicatorRadius);
        }
    }
};

// The card itself paints nothing: the page draws its frame and shadow behind it.
class CardBody : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Accepting the press keeps a click on the card's empty areas from passing up to the page.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
};

// Returns an empty id when no user is signed in. Callers treat an empty id as "skip the cache
// check".
QString accountCenterPageCurrentUserId() {
    const auto &user = UserNotifier::instance().state();
    return user ? user->userId : QString();
}

}  // namespace

AccountCenterPage::AccountCenterPage(int initialTab, int initialRechargeMode, Host host, RechargeFlowDeps deps,
                                     QWidget *parent)
    : OverlayPage(parent), host_(host), deps_(deps), flow_(new RechargeFlow(deps, this)) {
    setObjectName(QStringLiteral("AccountCenterPage"));
    // 1. The account refresh runs after this turn of the event loop.
    QTimer::singleShot(0, this, &AccountCenterPage::refreshCreditIfStale);
    // 2. and 3. The first tab and the recharge mode.
    current_ = clampTab(initialTab);
    flow_->setRechargeMode(initialRechargeMode);

    // card_ is not laid out by the page: resizeEvent places it by hand.
    card_ = new CardBody(this);
    auto *col = new QVBoxLayout(card_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    addHeader(col);
    addTabBar(col);
    col->addWidget(new CreditDivider(card_));
    // Stretch factor 1 gives the stack all the height left between the two dividers.
    col->addWidget(buildStack(), 1);
    col->addWidget(new CreditDivider(card_));
    addFooter(col);

    // 4. The first tab counts as visited.
    markVisited(current_);
    // The checks and index are set directly, because setCurrentTab would return early while
    // current_ already holds this tab.
    for (int i = 0; i < kTabs; ++i) tabButtons_[i]->setChecked(i == current_);
    stack_->setCurrentIndex(current_);
    // 6. Rate and presets; 7. the cache-cleared event.
    detach(flow_->loadRate());
    detach(flow_->loadPresets());
    connect(&CacheEventBus::instance(), &CacheEventBus::cacheCleared, this, &AccountCenterPage::onCacheCleared);
    // Keeps an open redeem dialog's rate in step with the form. redeemDialog_ reads null once that
    // dialog is gone.
    connect(flow_, &RechargeFlow::formChanged, this, [this] {
        if (redeemDialog_) redeemDialog_->setCreditRate(flow_->creditRate());
    });
}

// The title with its accent bar and the close button.
void AccountCenterPage::addHeader(QVBoxLayout *col) {
    auto *header = new QHBoxLayout();
    header->setContentsMargins(24, 20, 16, 8);
    header->setSpacing(10);
    auto *accent = new RoundedBox(fixedColor(CreditPalette::brand()), {}, 2, card_);
    accent->setFixedSize(4, 20);
    header->addWidget(accent);
    header->addWidget(creditText(QStringLiteral("账户中心"), AppFonts::Size::heading, AppFonts::kSemiBold,
                                 tokenOf(AppColors::textPrimary), card_));
    header->addStretch(1);
    auto *close = new StyledButton(
        ButtonStyles::glyph(CreditIcons::glyph(CreditIcons::kClose), 22, ButtonStyles::toneOf(AppColors::textTertiary)),
        card_);
    close->setObjectName(QStringLiteral("AccountCenterClose"));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QAbstractButton::clicked, this, &AccountCenterPage::close);
    // Kept for closeButton(); footer_ is kept the same way for footerButton().
    close_ = close;
    ToastLayer::standClearOf(close);  // at the top right, where toasts appear
    header->addWidget(close);
    col->addLayout(header);
}

void AccountCenterPage::addTabBar(QVBoxLayout *col) {
    auto *tabs = new QHBoxLayout();
    tabs->setContentsMargins(16, 0, 16, 0);
    tabs->setSpacing(0);
    for (int i = 0; i < kTabs; ++i) {
        auto *tab = new CenterTab(kTabLabels[i], card_);
        tab->setObjectName(QStringLiteral("AccountCenterTab%1").arg(i));
        // Each tab captures its own index. Because CenterTab never toggles itself, the checks
        // change only through setCurrentTab.
        connect(tab, &QAbstractButton::clicked, this, [this, i] { setCurrentTab(i); });
        tabs->addWidget(tab);
        tabButtons_ << tab;
    }
    col->addLayout(tabs);
}

// One empty slot per tab, filled when the tab is first shown; the account tab at once.
QWidget *AccountCenterPage::buildStack() {
    stack_ = new QStackedWidget(card_);
    for (int i = 0; i < kTabs; ++i) {
        // Each slot gets an empty layout now, so a tab's content can later be added with
        // layout()->addWidget.
        auto *slot = new QWidget(stack_);
        auto *slotLayout = new QVBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        stack_->addWidget(slot);
        slots_ << slot;
    }
    // The account tab is built at once, matching isVisited(0), which is always true.
    slots_[0]->layout()->addWidget(buildAccountTab());
    return stack_;
}

void AccountCenterPage::addFooter(QVBoxLayout *col) {
    auto *footerRow = new QHBoxLayout();
    footerRow->setContentsMargins(20, 10, 20, 14);
    auto *footer =
        new StyledButton(CreditPalette::button(CreditPalette::ButtonKind::text, 40), QStringLiteral("关闭"), card_);
    footer->setObjectName(QStringLiteral("AccountCenterFooterClose"));
    footer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(footer, &QAbstractButton::clicked, this, &AccountCenterPage::close);
    footer_ = footer;
    footerRow->addWidget(footer);
    col->addLayout(footerRow);
}

AccountCenterPage::~AccountCenterPage() {
    // Closing here stops the flow even when the host drops the page without calling close().
    flow_->close();
}

int AccountCenterPage::clampTab(int tab) {
    // For example, -1 and 4 both become 0, and 2 stays 2.
    return tab < 0 || tab >= kTabs ? 0 : tab;
}

QAbstractButton *AccountCenterPage::tabButton(int tab) const {
    // QList::value gives null for an index out of range.
    return tabButtons_.value(tab);
}

bool AccountCenterPage::isVisited(int tab) const {
    switch (tab) {
        case 0:
            return true;
        case 1:
            return ordersVisited_;
        case 2:
            return recordsVisited_;
        case 3:
            return couponsVisited_;
        default:
            return false;
    }
}

// Wraps a tab's content in 24/16/24/12 margins. Adding the wrapper to a slot's layout reparents it
// into that slot.
QWidget *AccountCenterPage::tabSlot(QWidget *content) {
    auto *wrap = new QWidget(stack_);
    auto *col = new QVBoxLayout(wrap);
    col->setContentsMargins(24, 16, 24, 12);
    col->addWidget(content);
    return wrap;
}

QWidget *AccountCenterPage::buildAccountTab() {
    auto *scroll = new QScrollArea(stack_);
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: Tab goes to what it scrolls
    useCreditScrollBar(scroll);
    scroll->setObjectName(QStringLiteral("AccountTabScroll"));
    // The content takes the viewport's width. With the horizontal bar off, rows fit the card's
    // width instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(24, 18, 24, 18);
    col->setSpacing(18);
    balance_ = new BalanceCard(content);
    balance_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    col->addWidget(balance_);
    recharge_ = new RechargeSection(flow_, content);
    // A coupon used inside the recharge section refreshes and shows a toast like one used from a
    // coupon card, but does not rebuild the coupon list.
    connect(recharge_, &RechargeSection::couponRedeemed, this,
            [this](const RedeemResult &result) { onCouponRedeemed(result.creditAmount); });
    recharge_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    col->addWidget(recharge_);
    col->addStretch(1);
    scroll->setWidget(content);
    // Both are left transparent so the frame the page paints behind the card shows through.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

void AccountCenterPage::setCurrentTab(int tab) {
    tab = clampTab(tab);
    // Tapping the tab already shown does nothing, so it neither dismisses the success card nor
    // rebuilds coupons.
    if (tab == current_) return;
    current_ = tab;
    for (int i = 0; i < kTabs; ++i) tabButtons_[i]->setChecked(i == tab);
    // The tab's content is built before the stack switches, so a first visit never shows an empty
    // slot.
    onTabChanged(tab);
    stack_->setCurrentIndex(tab);
}

void AccountCenterPage::onTabChanged(int tab) {
    // Leaving the account tab dismisses the success card.
    if (flow_->paySuccess() && tab != 0) flow_->dismissSuccess();
    if (tab != 3) {
        markVisited(tab);
        return;
    }
    // Every switch to the coupons tab makes a new list while its cache counts as stale; a first
    // visit builds the list once either way.
    const bool first = !couponsVisited_;
    couponsVisited_ = true;
    const bool stale = couponsStale();
    // For example, on a first visit with a stale cache, the version rises by one and the list is
    // built once.
    if (stale) ++couponListVersion_;
    if (first || stale) rebuildCoupons();
}

void AccountCenterPage::markVisited(int tab) {
    // Each flag is set before the build, so each tab is built only once through this method.
    if (tab == 1 && !ordersVisited_) {
        ordersVisited_ = true;
        buildOrders();
    } else if (tab == 2 && !recordsVisited_) {
        recordsVisited_ = true;
        buildRecords();
    } else if (tab == 3 && !couponsVisited_) {
        couponsVisited_ = true;
        rebuildCoupons();
    }
}

void AccountCenterPage::showTab(int tab) {
    // Whatever the user chose since the last road, this road's tab shows; the tab shown already
    // stays as it is.
    const int clamped = clampTab(tab);
    if (clamped == current_) return;
    // markVisited builds a first-visited tab. setCurrentTab then calls onTabChanged, where a
    // repeated markVisited does nothing and the coupons tab is rebuilt only if its cache is stale.
    markVisited(clamped);
    setCurrentTab(clamped);
}

void AccountCenterPage::buildOrders() {
    // The orders tab gets the same api as the recharge flow and loads its first list as soon as it
    // is placed.
    orders_ = new OrdersTab(deps_.api, stack_);
    connect(orders_, &OrdersTab::payRequested, this, [this](const RechargeOrder &order) { detach(payOrder(order)); });
    slots_[1]->layout()->addWidget(tabSlot(orders_));
    orders_->reload();
}

QCoro::Task<> AccountCenterPage::payOrder(RechargeOrder order) {
    CoroGuard guard(this);
    // Guarded by QPointer, so a cashier request that arrives after the flow is gone is ignored.
    QPointer<RechargeFlow> flow(flow_);
    // Named before the wait: GCC 12 mishandles non-trivial temporaries inside a co_await.
    std::function<void(const RechargeOrder &)> openAlipay = [flow](const RechargeOrder &o) {
        if (flow) flow->openCashier(o);
    };
    QPointer<QWidget> context(this);
    const auto outcome = co_await guard(PayOrderDialog::show(context, std::move(order), std::move(openAlipay)));
    // The orders reload only after a done outcome; any other outcome leaves the list as it is.
    if (outcome != PayOrderDialog::Outcome::done) co_return;
    if (orders_) orders_->reload();
}

void AccountCenterPage::buildRecords() {
    auto *tab = new QWidget(stack_);
    auto *col = new QVBoxLayout(tab);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    dateBar_ = new DateFilterBar(tab);
    // The bar opens showing the draft the page kept, including a half-picked range.
    dateBar_->setDraft(dateDraft_);
    connect(dateBar_, &DateFilterBar::changed, this, [this](const DateDraft &draft) { onDateDraft(draft); });
    col->addWidget(dateBar_);
    // The list starts with the range the page holds, which is empty if no full range has been
    // picked yet.
    records_ = new CreditRecordsList(dateRange_, deps_.api, tab);
    col->addWidget(records_, 1);
    slots_[2]->layout()->addWidget(tabSlot(tab));
}

void AccountCenterPage::onDateDraft(const DateDraft &draft) {
    // The draft is kept even when it is half picked. For example, picking only a start leaves
    // dateRange_ and the records as they were.
    dateDraft_ = draft;
    const auto range = draft.complete();
    if (!range) return;  // the other side is still open
    dateRange_ = range;
    // records_ stays null until the records tab is first visited; buildRecords then passes the
    // stored range.
    if (records_) records_->setDateRange(dateRange_);
}

void AccountCenterPage::rebuildCoupons() {
    // Before the first visit nothing is built, so a cache clear or redemption on another tab costs
    // nothing.
    if (!couponsVisited_) return;
    if (coupons_) {
        // The tabSlot wrapper is the list's parent, so removing and deleting the wrapper takes the
        // old list with it.
        slots_[3]->layout()->removeWidget(coupons_->parentWidget());
        coupons_->parentWidget()->deleteLater();
        coupons_ = nullptr;
    }
    coupons_ = new CouponListSection(stack_);
    connect(coupons_, &CouponListSection::redeemRequested, this,
            [this](const MyCoupon &coupon) { detach(openRedeemCouponDialog(coupon.couponCode)); });
    // The list carries the version it was built at.
    coupons_->setProperty("version", couponListVersion_);
    slots_[3]->layout()->addWidget(tabSlot(coupons_));
}

void AccountCenterPage::refreshCreditIfStale() {
    const QString userId = accountCenterPageCurrentUserId();
    // Nothing is refreshed when no user is signed in.
    if (userId.isEmpty()) return;
    if (LocalCache::isStale(QStringLiteral("cache_credit_account_") + userId))
        detach(CreditAccountNotifier::instance().fetch());
}

bool AccountCenterPage::couponsStale() const {
    const QString userId = accountCenterPageCurrentUserId();
    // With no user the coupons never count as stale, so a visit rebuilds the list only on the
    // first one.
    return !userId.isEmpty() && LocalCache::isStale(QStringLiteral("cache_coupons_") + userId);
}

void AccountCenterPage::onCacheCleared() {
    detach(flow_->reloadAfterCacheClear());
    // The version always rises, but rebuildCoupons returns early if the coupons tab has never been
    // visited.
    ++couponListVersion_;
    rebuildCoupons();
}

void AccountCenterPage::onCouponRedeemed(double credits) {
    // Both account and status fetches start without waiting. The toast shows the credits as
    // RechargeRules::money formats them.
    detach(CreditAccountNotifier::instance().fetch());
    detach(CreditStatusNotifier::instance().fetch());
    ToastNotifier::instance().show(
        QStringLiteral("优惠券核销成功：+") + RechargeRules::money(credits) + QStringLiteral(" 积分"),
        ToastType::success);
}

QCoro::Task<> AccountCenterPage::openRedeemCouponDialog(QString couponCode) {
    CoroGuard guard(this);
    QPointer<QWidget> context(this);
    // The rate is read once here. While the dialog is open, later form changes reach it through
    // redeemDialog_, which the dialog fills in.
    const double rate = flow_->creditRate();
    const auto result = co_await guard(RedeemCouponDialog::show(context, std::move(couponCode), rate, &redeemDialog_));
    // No result means the dialog ended without a redemption, and nothing changes.
    if (!result) co_return;
    onCouponRedeemed(result->creditAmount);
    ++couponListVersion_;
    if (current_ == 3) {
        rebuildCoupons();
    } else {
        // The flag is set first so that rebuildCoupons builds the list. setCurrentTab's
        // onTabChanged then sees a visited tab and rebuilds only if the cache is stale.
        couponsVisited_ = true;
        rebuildCoupons();
        setCurrentTab(3);
    }
}

void AccountCenterPage::close() {
    // The flow is closed before the signal, so polling has stopped before the host reacts.
    flow_->close();
    Q_EMIT closeRequested();
}

void AccountCenterPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Resumes the order polling each time the page is shown again, including after a host kept it
    // hidden.
    flow_->resume();
}

void AccountCenterPage::resizeEvent(QResizeEvent *) {
    // Below kWidth the card is the width less 32, never negative; for example, 600 gives 568 and
    // 1000 gives 680. The height is at most 820: 700 gives 668.
    const int w = width() < kWidth ? qMax(0, width() - kNarrowMargin) : kWidth;
    const int h = qMin(kMaxHeight, qMax(0, height() - kNarrowMargin));
    // The card is centred in the page.
    card_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void AccountCenterPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Brightness b = AppTheme::brightnessOf(this);
    const auto s = CreditPalette::CardStyle::of(b);
    // A dialog host paints no backdrop, since the dialog itself dims.
    if (host_ == Host::overlay) p.fillRect(rect(), s.backdrop);
    if (host_ == Host::page) p.fillRect(rect(), AppTheme::of(b).canvas);
    // The half-pixel inset puts the 1 px border on pixel centres so it draws sharp.
    const QRectF box = QRectF(card_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    BoxShadows::paint(p, box, kRadius, {BoxShadow{s.shadow, QPointF(0, 10), 30, 0}});
    p.setPen(QPen(s.border, 1));
    p.setBrush(s.fill);
    p.drawRoundedRect(box, kRadius, kRadius);
}

void AccountCenterPage::mousePressEvent(QMouseEvent *event) {
    // Taps beside the card reach nothing below it and close nothing.
    event->accept();
}
