/*
 * Shows the user's credit transactions as painted cards, with consumed and recharged totals above
 * them and type filter chips, all backed by a CreditsNotifier this widget owns. CreditRecordsModel
 * mirrors the notifier's records through shown_, the number of records the view has been told
 * about. While another page loads it adds one spinner footer row, and CreditRecordDelegate paints
 * either a record card or that spinner. The widget shows the cached account and records at once,
 * then on the next event-loop turn applies its date range and requests page 1. Scrolling near the
 * bottom asks for more, and loaded records are written back to the cache.
 */
#include "features/credit/pages/credit_records_list.h"

#include "data/local/local_cache.h"
#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/app_num_text.h"
#include "design/widgets/styled_text.h"
#include "features/credit/credit_icons.h"
#include "features/credit/credit_providers.h"
#include "features/credit/pages/credit_widgets.h"
#include "features/credit/recharge_rules.h"
#include "utils/async.h"
#include "utils/logger.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

// Picks the icon, ink and tile fill for a transaction type. Types 1 to 6 each get their own glyph,
// and any other type falls back to a help glyph in neutral ink. Types 5, 6 and unknown types share
// a brand-tinted tile instead of a tint of their own ink.
TxVisual txVisual(int txType) {
    using namespace CreditPalette;
    switch (txType) {
        case 1:
            return {CreditIcons::glyph(CreditIcons::kWallet), success(), soft(success())};
        case 2:
            return {CreditIcons::glyph(CreditIcons::kFlash), danger(), soft(danger())};
        case 3:
            return {CreditIcons::glyph(CreditIcons::kReplay), warning(), soft(warning())};
        case 4:
            return {CreditIcons::glyph(CreditIcons::kTune), info(), soft(info())};
        case 5:
            return {CreditIcons::glyph(CreditIcons::kLock), warning(), soft(brand())};
        case 6:
            return {CreditIcons::glyph(CreditIcons::kLockOpen), info(), soft(brand())};
        default:
            return {CreditIcons::glyph(CreditIcons::kHelp), neutral(), soft(brand())};
    }
}

QColor amountColour(double amount) {
    // Zero counts as income: an amount of 0 is drawn in the success colour.
    return amount >= 0 ? CreditPalette::success() : CreditPalette::danger();
}

// ---- model ----

CreditRecordsModel::CreditRecordsModel(CreditsNotifier *notifier, QObject *parent)
    : QAbstractListModel(parent), notifier_(notifier) {
    // The model starts with whatever records the notifier already holds, such as injected cache.
    shown_ = int(notifier_->state().records.size());
    connect(notifier_, &CreditsNotifier::recordsReplaced, this, [this] {
        // A replacement always resets the model and recomputes the footer with the same rule as
        // syncFooter.
        beginResetModel();
        shown_ = int(notifier_->state().records.size());
        footer_ = shown_ > 0 && notifier_->state().loadingMore;
        endResetModel();
    });
    connect(notifier_, &CreditsNotifier::recordsAppended, this, [this](int first, int count) {
        // Rows are inserted only when the new block starts exactly where the view's rows end. Any
        // other block, or a count of zero or less, falls back to a full reset from the notifier's
        // size. For example, shown_ 20, first 20 and count 10 insert rows 20 to 29.
        if (first != shown_ || count <= 0) {
            beginResetModel();
            shown_ = int(notifier_->state().records.size());
            endResetModel();
            return;
        }
        beginInsertRows({}, first, first + count - 1);
        shown_ += count;
        endInsertRows();
    });
    connect(notifier_, &CreditsNotifier::flagsChanged, this, &CreditRecordsModel::syncFooter);
}

int CreditRecordsModel::rowCount(const QModelIndex &parent) const {
    // The footer is one extra row after the records. For example, 20 records while a page loads
    // give 21 rows, with row 20 as the footer.
    return parent.isValid() ? 0 : shown_ + (footer_ ? 1 : 0);
}

bool CreditRecordsModel::isFooter(int row) const {
    return footer_ && row == shown_;
}

const CreditTransaction &CreditRecordsModel::record(int row) const {
    // Indexes straight into the notifier's records, so only rows below shown_ may be passed, never
    // the footer row.
    return notifier_->state().records.at(row);
}

QVariant CreditRecordsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // Every row answers the footer role, so sizeHint can recognise the spinner row without casting
    // the model.
    if (role == kFooterRole) return isFooter(index.row());
    // The display role is the remark, which sizeHint uses only to choose between the two row
    // heights.
    if (role == Qt::DisplayRole && !isFooter(index.row())) return record(index.row()).remark;
    return {};
}

void CreditRecordsModel::syncFooter() {
    // A footer appears only under existing rows; with no records, the loading or empty view is
    // shown instead.
    const bool want = shown_ > 0 && notifier_->state().loadingMore;
    if (want == footer_) return;
    if (want) {
        // Inserting or removing only the single row at shown_ leaves the record rows untouched
        // instead of resetting the model.
        beginInsertRows({}, shown_, shown_);
        footer_ = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, shown_, shown_);
        footer_ = false;
        endRemoveRows();
    }
}

// ---- delegate ----

QSize CreditRecordDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // The footer has a fixed kFooterHeight and no gap; record rows add kGap below the card.
    if (index.data(CreditRecordsModel::kFooterRole).toBool()) return {option.rect.width(), kFooterHeight};
    const bool remark = !index.data(Qt::DisplayRole).toString().isEmpty();
    return {option.rect.width(), (remark ? kRowHeightWithRemark : kRowHeight) + kGap};
}

void CreditRecordDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const CreditRecordsModel *>(index.model());
    if (!model) return;
    const Brightness b = AppTheme::brightnessOf(option.widget);
    const auto s = CreditPalette::CreditRecordStyle::of(b);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    if (model->isFooter(index.row())) {
        const qreal half = s.spinnerSize / 2;
        const QRectF arc(option.rect.center().x() - half, option.rect.center().y() - half, s.spinnerSize,
                         s.spinnerSize);
        p->setPen(QPen(CreditPalette::brand(), s.spinnerWidth, Qt::SolidLine, Qt::RoundCap));
        // Qt takes arc angles in sixteenths of a degree. The start is minus spinnerAngle, so as
        // the timer raises the angle, the arc's start moves clockwise. spinnerSpan sets the arc's
        // length.
        p->drawArc(arc, int(-spinnerAngle * 16), int(s.spinnerSpan * 16));
        // This path returns early, so it restores the painter itself.
        p->restore();
        return;
    }
    const CreditTransaction &tx = model->record(index.row());
    const auto card = CreditPalette::CardStyle::of(b);
    // The card fills the item less rowGap and one pixel, inset half a pixel so the antialiased
    // border lands on pixel centres.
    const QRectF box = QRectF(option.rect.adjusted(0, 0, -1, -s.rowGap)).adjusted(0.5, 0.5, -0.5, -0.5);
    p->setPen(QPen(card.border, s.borderWidth));
    p->setBrush(card.fill);
    p->drawRoundedRect(box, s.radius, s.radius);

    const TxVisual visual = txVisual(tx.txType);
    // The icon tile is vertically centred, padding in from the card's left edge.
    const QRectF icon(box.left() + s.padding, box.center().y() - s.tile / 2, s.tile, s.tile);
    p->setPen(Qt::NoPen);
    p->setBrush(visual.fill);
    p->drawRoundedRect(icon, s.tileRadius, s.tileRadius);
    p->setPen(visual.icon);
    p->setFont(AppFonts::icons(s.glyphSize));
    p->drawText(icon, Qt::AlignCenter, visual.glyph);

    // Right column: the amount and the balance after it.
    const QString amount = RechargeRules::money(tx.amount);
    const QString balance = QStringLiteral("余额 ") + RechargeRules::money(tx.balanceAfter);
    const QFont amountFont = AppFonts::number(s.amountSize, s.amountWeight);
    const QFont smallFont = AppFonts::ui(s.detailSize);
    // The right column is as wide as the wider of the amount and the balance line, plus
    // amountSlack, so both align to one right edge.
    const int rightW =
        qMax(QFontMetrics(amountFont).horizontalAdvance(amount), QFontMetrics(smallFont).horizontalAdvance(balance)) +
        s.amountSlack;
    const int right = int(box.right() - s.padding);
    const int midY = int(box.center().y());
    p->setFont(amountFont);
    p->setPen(amountColour(tx.amount));
    // The amount ends at the card's vertical middle; the balance starts balanceGap below it.
    p->drawText(QRect(right - rightW, midY - s.amountHeight, rightW, s.amountHeight), Qt::AlignRight | Qt::AlignVCenter,
                amount);
    p->setFont(smallFont);
    p->setPen(s.detail);
    p->drawText(QRect(right - rightW, midY + s.balanceGap, rightW, s.lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                balance);

    // Middle column: the type, the time and the remark.
    const int x = int(icon.right()) + s.columnGap;
    // The middle column fills the space between the tile and the right column, with columnGap on
    // each side.
    const int w = right - rightW - s.columnGap - x;
    const bool hasRemark = !tx.remark.isEmpty();
    // A remark adds a third line, so the column starts at remarkTop instead of top to fit it.
    int y = int(box.top()) + (hasRemark ? s.remarkTop : s.top);
    p->setFont(AppFonts::ui(s.titleSize, s.titleWeight));
    p->setPen(s.title);
    p->drawText(QRect(x, y, w, s.titleHeight), Qt::AlignLeft | Qt::AlignVCenter, tx.typeLabel());
    y += s.titleHeight;
    p->setFont(smallFont);
    p->setPen(s.detail);
    p->drawText(QRect(x, y, w, s.lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                RechargeRules::formatOrderTime(tx.txTime));
    y += s.lineHeight;
    if (hasRemark)
        p->drawText(QRect(x, y, w, s.lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(smallFont).elidedText(tx.remark, Qt::ElideRight, w));
    p->restore();
}

// ---- list ----

namespace {

// One half of the totals row: icon, label, and at its far right the value and "积分".
QWidget *totalHalf(char16_t glyph, const QColor &colour, const QString &label, StyledText **value, QWidget *parent) {
    // The value label is handed back through value so refreshTotals can fill it later; it starts
    // empty.
    auto *half = new QWidget(parent);
    auto *row = new QHBoxLayout(half);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(6);
    row->addWidget(new IconView(CreditIcons::glyph(glyph), 18, fixedColor(colour), half));
    row->addWidget(
        creditText(label, AppFonts::Size::compact, AppFonts::kRegular, tokenOf(AppColors::textSecondary), half));
    row->addStretch(1);
    *value = new AppNumText(QString(), AppFonts::Size::emphasis, AppFonts::kBold, tokenOf(AppColors::textPrimary),
                            Qt::ElideNone, std::nullopt, half);
    row->addWidget(*value);
    row->addWidget(creditText(QStringLiteral("积分"), AppFonts::Size::caption, AppFonts::kRegular,
                              tokenOf(AppColors::textTertiary), half));
    return half;
}

}  // namespace

CreditRecordsList::CreditRecordsList(std::optional<DateRange> dateRange, std::shared_ptr<CreditApi> api,
                                     QWidget *parent)
    : QWidget(parent), notifier_(new CreditsNotifier(std::move(api), this)), dateRange_(std::move(dateRange)) {
    setObjectName(QStringLiteral("CreditRecordsList"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(buildTotals());
    addFilterChips(col);
    col->addWidget(buildBody(), 1);

    spin_ = new QTimer(this);
    // Every 40 ms the angle advances 12 degrees, which is 300 degrees a second, or a full turn
    // every 1.2 s; fmod keeps it below 360.
    spin_->setInterval(40);
    connect(spin_, &QTimer::timeout, this, [this] {
        delegate_->spinnerAngle = std::fmod(delegate_->spinnerAngle + 12, 360.0);
        const int last = model_->rowCount() - 1;
        // Only the footer row is repainted, and only when the last row is a footer.
        if (last >= 0 && model_->isFooter(last)) list_->update(model_->index(last));
    });

    // Every scroll movement re-checks the distance to the bottom.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &CreditRecordsList::maybeLoadMore);
    connect(notifier_, &CreditsNotifier::recordsReplaced, this, &CreditRecordsList::onRecords);
    connect(notifier_, &CreditsNotifier::recordsAppended, this, &CreditRecordsList::onRecords);
    connect(notifier_, &CreditsNotifier::flagsChanged, this, &CreditRecordsList::onFlags);
    connect(&CreditAccountNotifier::instance(), &CreditAccountNotifier::changed, this, &CreditRecordsList::onAccount);

    // The cached account and records show first.
    cachedAccount_ = LocalCache::load<CreditAccount>(CreditsNotifier::accountCacheKey(), &CreditAccount::fromJson);
    const QList<CreditTransaction> cached =
        LocalCache::loadList<CreditTransaction>(CreditsNotifier::recordsCacheKey(), &CreditTransaction::fromJson);
    // Cached records are put into the notifier, so the model and the views show them before any
    // request.
    if (!cached.isEmpty()) notifier_->injectCached(cached);
    refreshTotals();
    // onFlags picks the first page and the chip states from whatever the cache provided.
    onFlags();

    // After the first frame: the given range, then page 1 with the current filter.
    QTimer::singleShot(0, this, [this] {
        // The date range is handed to the notifier before page 1 is requested.
        applyDateRangeIfNeeded();
        detach(notifier_->load(1));
    });
}

// The consumed and recharged totals.
QWidget *CreditRecordsList::buildTotals() {
    totals_ = new RoundedBox(tokenOf(AppColors::surfaceElevated), tokenOf(AppColors::borderSubtle), 12, this);
    auto *totalsRow = new QHBoxLayout(totals_);
    totalsRow->setContentsMargins(0, 0, 0, 0);
    totalsRow->setSpacing(0);
    // Consumed sits on the left and recharged on the right, each stretching equally on either side
    // of the divider.
    totalsRow->addWidget(
        totalHalf(CreditIcons::kTrendDown, CreditPalette::warning(), QStringLiteral("累计消耗"), &consumed_, totals_),
        1);
    auto *divider = new CreditDivider(totals_, true);
    totalsRow->addWidget(divider);
    totalsRow->addWidget(
        totalHalf(CreditIcons::kTrendUp, CreditPalette::success(), QStringLiteral("累计充值"), &recharged_, totals_),
        1);
    return totals_;
}

void CreditRecordsList::addFilterChips(QVBoxLayout *col) {
    auto *chips = new QHBoxLayout();
    chips->setSpacing(8);
    // There is one chip per filter item, in filterItems() order; onFlags matches chips_ to that
    // order by index.
    for (const FilterItem &item : CreditsState::filterItems()) {
        auto *chip = creditChip(item.label, this);
        const std::optional<int> type = item.type;
        // A chip only asks the notifier to change type; its checked state comes back through
        // flagsChanged and onFlags.
        connect(chip, &QAbstractButton::clicked, this, [this, type] { notifier_->changeType(type); });
        chips->addWidget(chip);
        chips_ << chip;
    }
    chips->addStretch(1);
    col->addLayout(chips);
}

// The loading, empty and list views, in that order.
QWidget *CreditRecordsList::buildBody() {
    auto *bodyHost = new QWidget(this);
    stack_ = new QStackedLayout(bodyHost);
    loadingView_ = creditLoadingState(bodyHost);
    emptyView_ = creditEmptyState(CreditIcons::glyph(CreditIcons::kInbox), tokenOf(AppColors::textQuaternary),
                                  {QStringLiteral("暂无积分明细")}, bodyHost);
    list_ = creditListView(QStringLiteral("CreditRecords"), bodyHost);
    model_ = new CreditRecordsModel(notifier_, this);
    delegate_ = new CreditRecordDelegate(list_);
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    pull_ = new PullToRefresh(list_, [this] { return notifier_->refresh(); });
    // These are the stack's pages; onFlags selects them by widget.
    for (QWidget *v : {loadingView_, emptyView_, static_cast<QWidget *>(list_)}) stack_->addWidget(v);
    return bodyHost;
}

void CreditRecordsList::setDateRange(const std::optional<DateRange> &range) {
    // An unchanged range does nothing.
    if (range == dateRange_) return;
    dateRange_ = range;
    applyDateRangeIfNeeded();
}

void CreditRecordsList::applyDateRangeIfNeeded() {
    // A set appliedRange_ means a range was already handed to the notifier, so the same range
    // again is skipped.
    if (appliedRange_ && *appliedRange_ == dateRange_) return;
    if (!appliedRange_ && !dateRange_) {
        // When nothing was applied yet and no range is given, the notifier's initial filter
        // already matches, so only the bookkeeping changes.
        appliedRange_ = dateRange_;  // nothing to change from the initial filter
        return;
    }
    appliedRange_ = dateRange_;
    // A range is sent as day text for its start and end; no range clears both ends.
    if (dateRange_)
        notifier_->changeDateRange(DateRules::dayText(dateRange_->start), DateRules::dayText(dateRange_->end));
    else
        notifier_->changeDateRange(std::nullopt, std::nullopt);
}

QString CreditRecordsList::shownState() const {
    const CreditsState &s = notifier_->state();
    // Records take precedence over flags: once any exist, the list shows even during a reload, and
    // the loading view appears only when there are none.
    if (s.records.isEmpty()) return s.loading ? QStringLiteral("loading") : QStringLiteral("empty");
    return QStringLiteral("list");
}

std::optional<CreditAccount> CreditRecordsList::shownAccount() const {
    // The live account from the shared notifier is preferred; the cached one fills in only until a
    // live one exists.
    if (const auto &live = CreditAccountNotifier::instance().state()) return live;
    return cachedAccount_;
}

void CreditRecordsList::onRecords() {
    const CreditsState &s = notifier_->state();
    // The cache is written only when initialLoad is clear and records exist, so an empty result
    // never overwrites cached records.
    if (!s.initialLoad && !s.records.isEmpty())
        LocalCache::saveList<CreditTransaction>(CreditsNotifier::recordsCacheKey(), s.records);
    onFlags();
}

void CreditRecordsList::onFlags() {
    const CreditsState &s = notifier_->state();
    // Each chip is checked by comparing its filter item's type with the current filter, including
    // nullopt.
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(CreditsState::filterItems()[i].type == s.filter.type);
    const QString state = shownState();
    stack_->setCurrentWidget(state == QLatin1String("loading") ? loadingView_
                             : state == QLatin1String("empty") ? emptyView_
                                                               : static_cast<QWidget *>(list_));
    // The spinner timer runs under the same condition as the model's footer row, so it ticks only
    // while that row exists.
    if (s.loadingMore && !s.records.isEmpty())
        spin_->start();
    else
        spin_->stop();
}

void CreditRecordsList::onAccount() {
    const auto &account = CreditAccountNotifier::instance().state();
    if (!account) return;
    // Every live account is saved so the next start can show it immediately.
    LocalCache::save<CreditAccount>(CreditsNotifier::accountCacheKey(), *account);
    // If the cached account was in use, it is dropped on the next event-loop turn and the totals
    // are refreshed again; the refresh below already shows the live account.
    if (cachedAccount_) {
        QTimer::singleShot(0, this, [this] {
            cachedAccount_.reset();
            refreshTotals();
        });
    }
    refreshTotals();
}

void CreditRecordsList::refreshTotals() {
    const auto account = shownAccount();
    // The totals are hidden until an account, live or cached, is known.
    totals_->setVisible(account.has_value());
    if (!account) return;
    consumed_->setText(RechargeRules::money(account->totalConsumed));
    recharged_->setText(RechargeRules::money(account->totalRecharged));
}

void CreditRecordsList::maybeLoadMore() {
    const QScrollBar *bar = list_->verticalScrollBar();
    // Loads more once the view is within kLoadMoreDistance of the bottom. For example, maximum
    // 1200, value 1000 and a distance of 300 give 200 < 300, so loadMore is called, and it is
    // called again on each such scroll step.
    if (bar->maximum() - bar->value() < kLoadMoreDistance) notifier_->loadMore();
}
