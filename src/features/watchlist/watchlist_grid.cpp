/*
 * Shows the watchlist as a grid of painted stock cards. WatchlistModel holds DisplayStock rows
 * keyed by code. CardLayout::of computes every rectangle of a card from its cell, and both
 * StockCardDelegate's painting and the view's hit tests use it, so what is drawn and what is
 * clicked agree. WatchlistGridView sizes the cells from the window width and the viewport, and
 * tracks the hovered code and card part to drive the hover level, the cursor and a delayed
 * tooltip. A press and release on the same card part becomes a pin, delete or chat signal, and
 * when rows change under a still pointer, the hover is recomputed on the next event-loop pass.
 */
#include "features/watchlist/watchlist_grid.h"

#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/watchlist_palette.h"
#include "design/widgets/box_shadow.h"
#include "features/watchlist/watchlist_widgets.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

using WatchlistRules::DisplayStock;

namespace {

constexpr int kPinGlyph = 58338;
constexpr int kWatchlistGridTrashGlyph = 58534;
constexpr int kChatGlyph = 57704;
const QString kBadgeText = QStringLiteral("置顶");
const QString kChatText = QStringLiteral("对话");

using WatchlistCardStyle = WatchlistPalette::CardStyle;

QFont watchlistGridNameFont(const WatchlistCardStyle &s) {
    return AppFonts::ui(s.nameSize, s.nameWeight);
}
QFont watchlistGridCodeFont(const WatchlistCardStyle &s) {
    return AppFonts::number(s.codeSize);
}
QFont watchlistGridBadgeFont(const WatchlistCardStyle &s) {
    return AppFonts::ui(s.badgeSize, s.badgeWeight);
}
QFont watchlistGridChatFont(const WatchlistCardStyle &s) {
    return AppFonts::ui(s.chatSize, s.chatWeight);
}

// Linear blend per channel, alpha included: t = 0 gives a, t = 1 gives b, and red 0 and 1 at t =
// 0.25 gives 0.25.
QColor watchlistGridMix(const QColor &a, const QColor &b, qreal t) {
    const auto lerp = [t](qreal x, qreal y) { return x + (y - x) * t; };
    return QColor::fromRgbF(float(lerp(a.redF(), b.redF())), float(lerp(a.greenF(), b.greenF())),
                            float(lerp(a.blueF(), b.blueF())), float(lerp(a.alphaF(), b.alphaF())));
}

// A glyph of the icon font centred in a box, filled or (outline > 0) as its outline of that width.
void watchlistGridDrawGlyph(QPainter &p, const QRectF &box, const QString &glyph, qreal size, const QColor &color,
                            qreal outline) {
    const QFont font = AppFonts::icons(size);
    if (outline <= 0) {
        p.setFont(font);
        p.setPen(color);
        p.drawText(box, Qt::AlignCenter, glyph);
        return;
    }
    QPainterPath path;
    // addText puts the baseline at y = 0, so the path is shifted afterwards until its bounding-box
    // centre sits on the box centre.
    path.addText(0, 0, font, glyph);
    const QRectF bounds = path.boundingRect();
    path.translate(box.center() - bounds.center());
    // The pen and brush are changed only inside save/restore, so the caller's painter state is
    // kept.
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.restore();
}

}  // namespace

// ---- model ----

QVariant WatchlistModel::data(const QModelIndex &index, int role) const {
    // An invalid or out-of-range index gives an empty QVariant for every role.
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const DisplayStock &s = rows_[index.row()];
    switch (role) {
        case Qt::DisplayRole:
            return s.name;
        case CodeRole:
            return s.code;
        case IndustryRole:
            return s.industryName;
        case PinnedRole:
            return s.pinned;
        default:
            return {};
    }
}

// A linear scan that returns the first row with this code, or -1 when none has it.
int WatchlistModel::rowOf(const QString &code) const {
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].code == code) return i;
    }
    return -1;
}

void WatchlistModel::setStocks(const QList<DisplayStock> &rows) {
    // Old and new rows are matched by stock code.
    replaceRows(
        rows, [](const DisplayStock &r) { return r.code; }, Moves::oneAtATime);
}

// ---- layout and painting ----

CardLayout CardLayout::of(const QRect &cell, const DisplayStock &stock) {
    // Geometry uses a default CardStyle, not the view's palette, so painting and hit testing get
    // the same rectangles whatever the theme; only colours come from cardOf.
    const WatchlistCardStyle s;
    CardLayout l;
    // Each card is inset by half the gap on every side, so neighbouring cards are one full gap
    // apart.
    const qreal half = s.gap / 2.0;
    l.card = QRectF(cell).adjusted(half, half, -half, -half);
    const qreal left = l.card.left() + s.padding, right = l.card.right() - s.padding;
    const qreal top = l.card.top() + s.padding;
    const qreal control = s.control, gap = s.textGap;
    // The remove control is at the right edge, moved by removeShift, and the pin control sits
    // directly to its left.
    l.remove = QRectF(right - control + s.removeShift, top, control, control);
    l.pin = QRectF(l.remove.left() - control, top, control, control);
    qreal x = left;
    // Only pinned stocks get the badge, and their name then starts after it.
    if (stock.isPinned()) {
        const qreal w = QFontMetricsF(watchlistGridBadgeFont(s)).horizontalAdvance(kBadgeText) + s.badgePadding;
        l.badge = QRectF(x, top + (control - s.badgeHeight) / 2, w, s.badgeHeight);
        x = l.badge.right() + gap;
    }
    const qreal codeW = QFontMetricsF(watchlistGridCodeFont(s)).horizontalAdvance(stock.code);
    // The name gets the room left after the code and a gap, and the code gets what the name
    // leaves. Example: with avail 200, codeW 60, gap 6 and a name 150 wide, the name is cut to 134
    // and the code keeps 60. Neither width goes below 0.
    const qreal avail = qMax<qreal>(0, l.pin.left() - gap - x);
    const qreal nameW = qMin(QFontMetricsF(watchlistGridNameFont(s)).horizontalAdvance(stock.name),
                             qMax<qreal>(0, avail - codeW - gap));
    l.name = QRectF(x, top, nameW, control);
    l.code = QRectF(l.name.right() + gap, top, qMin(codeW, qMax<qreal>(0, l.pin.left() - gap - l.name.right() - gap)),
                    control);
    l.industry = QRectF(left, top + control + s.industryGap, right - left, s.industryHeight);
    // The chat strip is anchored to the card's bottom, not placed below the industry line.
    l.chat = QRectF(left, l.card.bottom() - s.chatBottom - s.chatHeight, right - left, s.chatHeight);
    return l;
}

StockCardDelegate::StockCardDelegate(WatchlistGridView *view) : QStyledItemDelegate(view), view_(view) {}

QSize StockCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    // Every item is exactly one grid cell.
    return view_->gridSize();
}

void StockCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const WatchlistModel *model = view_->stockModel();
    // Skips indexes that are past the model's rows.
    if (!model || index.row() >= model->rowCount()) return;
    const DisplayStock &stock = model->at(index.row());
    const CardLayout l = CardLayout::of(option.rect, stock);
    const WatchlistPalette::CardStyle s = WatchlistPalette::cardOf(view_);
    // hover scales the shadow alpha and is the blend factor for fill and border; at 0 no shadow is
    // drawn and the plain colours are used.
    const qreal hover = view_->hoverLevel(stock.code);
    const CardPart part = view_->hoveredPart(stock.code);

    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (hover > 0) {
        QList<BoxShadow> shadows = s.hoverShadow;
        for (BoxShadow &sh : shadows) sh.color.setAlphaF(sh.color.alphaF() * float(hover));
        BoxShadows::paint(p, l.card, s.radius, shadows);
    }
    // A pinned card keeps the accent border whatever its hover level.
    const QColor border = stock.isPinned() ? s.accentBorder : watchlistGridMix(s.border, s.accentBorder, hover);
    QPainterPath card;
    // The half-pixel inset keeps a thin stroke inside l.card and on pixel boundaries.
    card.addRoundedRect(l.card.adjusted(0.5, 0.5, -0.5, -0.5), s.radius, s.radius);
    p.fillPath(card, watchlistGridMix(s.fill, s.hoverFill, hover));
    p.setPen(QPen(border, stock.isPinned() ? s.pinnedBorderWidth : s.borderWidth));
    p.drawPath(card);

    if (stock.isPinned()) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.badgeFill);
        p.drawRoundedRect(l.badge, s.badgeRadius, s.badgeRadius);
        p.setFont(watchlistGridBadgeFont(s));
        p.setPen(s.badgeText);
        p.drawText(l.badge, Qt::AlignCenter, kBadgeText);
    }
    p.setFont(watchlistGridNameFont(s));
    p.setPen(s.name);
    p.drawText(l.name, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(p.font()).elidedText(stock.name, Qt::ElideRight, l.name.width() + 0.5));
    p.setFont(watchlistGridCodeFont(s));
    p.setPen(s.code);
    p.drawText(l.code, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(p.font()).elidedText(stock.code, Qt::ElideRight, l.code.width() + 0.5));

    // The pin is drawn filled in the active colour when the stock is pinned, and as an outline
    // otherwise.
    watchlistGridDrawGlyph(p, l.pin, AppIcons::glyph(kPinGlyph), s.pinIconSize, stock.isPinned() ? s.pinActive : s.icon,
                           stock.isPinned() ? 0 : s.outlineWidth);
    watchlistGridDrawGlyph(p, l.remove, AppIcons::glyph(kWatchlistGridTrashGlyph), s.removeIconSize, s.icon, 0);

    // The industry line is left blank when there is no industry name.
    if (!stock.industryName.isEmpty()) {
        p.setFont(AppFonts::ui(s.industrySize));
        p.setPen(s.industry);
        p.drawText(l.industry, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(p.font()).elidedText(stock.industryName, Qt::ElideRight, l.industry.width()));
    }

    p.setPen(Qt::NoPen);
    // The chat strip changes fill only while the pointer is on the chat part itself.
    p.setBrush(part == CardPart::chat ? s.chatHoverFill : s.chatFill);
    p.drawRoundedRect(l.chat, s.chatRadius, s.chatRadius);
    const QFont cf = watchlistGridChatFont(s);
    const qreal textW = QFontMetricsF(cf).horizontalAdvance(kChatText);
    const qreal iconRoom = s.chatIconWidth + s.chatIconGap;
    // x is the left edge of icon, gap and text taken together, so they are centred as one: centre
    // 100, iconRoom 20 and textW 30 give x = 75.
    const qreal x = l.chat.center().x() - (iconRoom + textW) / 2;
    watchlistGridDrawGlyph(p, QRectF(x, l.chat.top(), s.chatIconWidth, l.chat.height()), AppIcons::glyph(kChatGlyph),
                           s.chatIconSize, s.chatText, 0);
    p.setFont(cf);
    p.setPen(s.chatText);
    // The text rectangle is widened by chatTextSlack so the label is not clipped.
    p.drawText(QRectF(x + iconRoom, l.chat.top(), textW + s.chatTextSlack, l.chat.height()),
               Qt::AlignVCenter | Qt::AlignLeft, kChatText);
    p.restore();
}

// ---- view ----

WatchlistGridView::WatchlistGridView(QWidget *parent) : QListView(parent) {
    setObjectName(QStringLiteral("WatchlistGrid"));
    setUpCardGrid(this);
    // Scrolls per pixel, 24 px per step, instead of per row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setItemDelegate(new StockCardDelegate(this));
    useSlimScrollBar(this, kWatchlistScrollBar);
    tooltipTimer_.setSingleShot(true);
    // Tooltips come from this single-shot timer.
    tooltipTimer_.setInterval(kTooltipDelayMs);
    connect(&tooltipTimer_, &QTimer::timeout, this, &WatchlistGridView::showTooltip);
}

void WatchlistGridView::setStockModel(WatchlistModel *model) {
    // Drops the previous model's connections so its changes no longer trigger a re-hover.
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    setModel(model);
    if (!model) return;
    // Any structural change can put a different card under a pointer that has not moved.
    const auto changed = [this] { rowsChangedUnderPointer(); };
    connect(model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, changed);
}

void WatchlistGridView::setWindowWidth(int windowWidth) {
    windowWidth_ = windowWidth;
    // The window-width threshold picks both the column count and the card height.
    const bool wide = windowWidth >= kWideWindow;
    columns_ = wide ? kWideColumns : kNarrowColumns;
    cardHeight_ = wide ? kWideCardHeight : kNarrowCardHeight;
    updateGrid();
}

int WatchlistGridView::scrollBarExtent() const {
    // As the list itself reckons it before a layout.
    if (style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr, verticalScrollBar())) return 0;
    int frame = 0;
    if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this)) {
        QStyleOption option;
        option.initFrom(this);
        // The frame width is counted on both sides.
        frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option) * 2;
    }
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar()) + frame;
}

void WatchlistGridView::updateGrid() {
    // The list lays out within the viewport's full width less room for a scroll bar that may
    // appear, so the cells never depend on whether it shows.
    const int w = qMax(columns_, maximumViewportSize().width() - scrollBarExtent() - 1);
    const QSize grid(w / columns_, cardHeight_ + CardLayout::kGap);
    // The grid is set only when it changes, which avoids a needless relayout.
    if (grid != gridSize()) setGridSize(grid);
}

void WatchlistGridView::resizeEvent(QResizeEvent *event) {
    QListView::resizeEvent(event);
    updateGrid();
}

CardPart WatchlistGridView::partAt(const QPoint &pos, int *row) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || !model_) return CardPart::none;
    const CardLayout l = CardLayout::of(visualRect(index), model_->at(index.row()));
    // The gap margin around the card counts as no card.
    if (!l.card.contains(pos)) return CardPart::none;
    if (row) *row = index.row();
    // Pin is tested before remove and chat, so where their rectangles overlap, the earlier test
    // wins.
    if (l.pin.contains(pos)) return CardPart::pin;
    if (l.remove.contains(pos)) return CardPart::remove;
    if (l.chat.contains(pos)) return CardPart::chat;
    return CardPart::card;
}

QRect WatchlistGridView::partRect(int row, CardPart part) const {
    if (!model_ || row < 0 || row >= model_->rowCount()) return {};
    const CardLayout l = CardLayout::of(visualRect(model_->index(row)), model_->at(row));
    switch (part) {
        case CardPart::pin:
            return l.pin.toRect();
        case CardPart::remove:
            return l.remove.toRect();
        case CardPart::chat:
            return l.chat.toRect();
        case CardPart::card:
            return l.industry.toRect();  // a part of the card outside the controls
        case CardPart::none:
            return {};
    }
    return {};
}

QString WatchlistGridView::tooltipFor(CardPart part, bool pinned) {
    if (part == CardPart::pin) return pinned ? QStringLiteral("取消置顶") : QStringLiteral("置顶");
    if (part == CardPart::remove) return QStringLiteral("删除");
    return {};
}

void WatchlistGridView::mouseMoveEvent(QMouseEvent *event) {
    pointer_ = event->position().toPoint();
    int row = -1;
    const CardPart part = partAt(event->position().toPoint(), &row);
    // An empty code means the pointer is on no card.
    setHover(row >= 0 ? model_->at(row).code : QString(), part);
    viewport()->setCursor(part == CardPart::none ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void WatchlistGridView::leaveEvent(QEvent *event) {
    QListView::leaveEvent(event);
    setHover(QString(), CardPart::none);
}

void WatchlistGridView::mousePressEvent(QMouseEvent *event) {
    pointer_ = event->position().toPoint();
    pressedRow_ = -1;
    pressedPart_ = CardPart::none;
    // Only the left button arms a press; any other button leaves it cleared.
    if (event->button() == Qt::LeftButton) pressedPart_ = partAt(event->position().toPoint(), &pressedRow_);
    event->accept();
}

void WatchlistGridView::mouseDoubleClickEvent(QMouseEvent *event) {
    // A double click counts as a fresh press, so its release can still trigger an action, and
    // QListView's own double-click handling is bypassed.
    mousePressEvent(event);
}

void WatchlistGridView::mouseReleaseEvent(QMouseEvent *event) {
    pointer_ = event->position().toPoint();
    event->accept();
    // A release without an armed press does nothing.
    if (event->button() != Qt::LeftButton || pressedPart_ == CardPart::none) return;
    int row = -1;
    const CardPart part = partAt(event->position().toPoint(), &row);
    // Disarms the press, so a second release cannot repeat the action.
    const CardPart pressed = std::exchange(pressedPart_, CardPart::none);
    // An action fires only when the release lands on the same row and part as the press, so
    // dragging off cancels it.
    if (row != pressedRow_ || part != pressed) return;
    // Copied, so slots that change the model while a signal is emitted do not leave a dangling
    // reference.
    const DisplayStock stock = model_->at(row);
    switch (part) {
        case CardPart::pin:
            Q_EMIT pinToggleRequested(stock.code, !stock.isPinned());
            break;
        case CardPart::remove:
            Q_EMIT deleteRequested(stock.code, stock.name);
            break;
        // Both the card body and the chat strip ask for a chat.
        case CardPart::card:
        case CardPart::chat:
            Q_EMIT chatRequested(stock.code, stock.name);
            break;
        case CardPart::none:
            break;
    }
}

bool WatchlistGridView::viewportEvent(QEvent *event) {
    // Tooltips come from our own 500 ms timer.
    if (event->type() == QEvent::ToolTip) return true;
    // The pointer is forgotten on leave, so a later re-hover finds nothing under it.
    if (event->type() == QEvent::Leave) pointer_.reset();
    const bool handled = QListView::viewportEvent(event);
    // The viewport also narrows when the scroll bar appears.
    if (event->type() == QEvent::Resize) updateGrid();
    return handled;
}

void WatchlistGridView::setHover(const QString &code, CardPart part) {
    // Compared before moveTo, which replaces the hovered code.
    const bool controlChanged = code != hover_.hovered() || part != hoverPart_;
    hover_.moveTo(code);
    hoverPart_ = part;
    // With the same code and part, there is no repaint and no tooltip restart.
    if (!controlChanged) return;
    if (!code.isEmpty()) updateCard(code);
    QToolTip::hideText();
    tooltipTimer_.stop();
    // Only the pin and remove controls get a tooltip, and only after the timer delay.
    if (part == CardPart::pin || part == CardPart::remove) tooltipTimer_.start();
}

void WatchlistGridView::rowsChangedUnderPointer() {
    // Many model signals in one pass are coalesced into a single re-hover.
    if (rehoverQueued_) return;
    rehoverQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        rehoverQueued_ = false;
        hoverFromPointer();
    });
}

void WatchlistGridView::hoverFromPointer() {
    if (!model_) return;
    // Layout has to be current before hit testing, because rows may have just moved.
    executeDelayedItemsLayout();
    int row = -1;
    const CardPart part = pointer_ ? partAt(*pointer_, &row) : CardPart::none;
    const QString code = row >= 0 ? model_->at(row).code : QString();
    if (code != hover_.hovered() || part != hoverPart_) {
        setHover(code, part);
        return;
    }
    // The same control under the pointer, maybe at another place or pinned meanwhile.
    if (QToolTip::isVisible() && !tooltipTimer_.isActive()) showTooltip();
}

void WatchlistGridView::updateCard(const QString &code) {
    if (!model_) return;
    const int row = model_->rowOf(code);
    // The 12 px margin also repaints the hover shadow drawn outside the cell.
    if (row >= 0) viewport()->update(visualRect(model_->index(row)).adjusted(-12, -12, 12, 12));
}

void WatchlistGridView::showTooltip() {
    if (!model_ || hover_.hovered().isEmpty()) return;
    const int row = model_->rowOf(hover_.hovered());
    // The hovered stock is no longer in the model.
    if (row < 0) return;
    const QString text = tooltipFor(hoverPart_, model_->at(row).isPinned());
    if (text.isEmpty()) return;
    const QRect r = partRect(row, hoverPart_);
    // Shown 4 px below the control, with r as the area that keeps the tooltip up.
    QToolTip::showText(viewport()->mapToGlobal(r.bottomLeft() + QPoint(0, 4)), text, viewport(), r);
}
