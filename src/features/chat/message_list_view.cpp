/*
 * Keeps one Row per model row, holding a height, whether that height was measured, the saved
 * tool-step open state and an optional bubble, and stacks the rows top to bottom in tops_ from
 * those heights. Model signals edit rows_ in place; relayout then recomputes the tops and the
 * scroll range and pins the view to the anchor row, and updateVisible builds bubbles near the
 * view, measures them, repeats relayout until the heights stop changing and releases far rows.
 * inUpdate_ keeps the scroll bar moves made by relayout from being read as user scrolling, and
 * settling_ keeps forced layout requests from measuring twice. Bubbles are children of the
 * viewport, placed with setGeometry rather than scrolled.
 */
#include "features/chat/message_list_view.h"

#include "data/providers/user_notifier.h"
#include "design/widgets/slim_scroll_bar.h"
#include "features/chat/bubble_rules.h"
#include "features/chat/message_bubble.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {
// Upper bound on measure-and-relayout rounds in updateVisible and scrollToBottom, so heights that
// keep changing cannot loop forever.
constexpr int kMaxPasses = 8;
}

MessageListView::MessageListView(QWidget *parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
    useSlimScrollBar(this);
}

MessageListView::~MessageListView() {
    // Only the model connections are dropped here; the bubbles are children of the viewport and go
    // with it.
    for (const auto &c : connections_) disconnect(c);
}

void MessageListView::setModel(QAbstractItemModel *model, int messageRole) {
    // Old connections are dropped first, so a model set twice, or replaced, never delivers its
    // signals twice.
    for (const auto &c : connections_) disconnect(c);
    connections_.clear();
    model_ = model;
    role_ = messageRole;
    if (model) {
        connections_ << connect(model, &QAbstractItemModel::rowsInserted, this,
                                [this](const QModelIndex &, int first, int last) { onRowsInserted(first, last); });
        connections_ << connect(model, &QAbstractItemModel::rowsRemoved, this,
                                [this](const QModelIndex &, int first, int last) { onRowsRemoved(first, last); });
        connections_ << connect(
            model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &tl, const QModelIndex &br) { onDataChanged(tl.row(), br.row()); });
        // Resets, layout changes and moves rebuild every row from estimates, because rows_ cannot
        // follow a reordering row by row.
        connections_ << connect(model, &QAbstractItemModel::modelReset, this, [this] { reset(); });
        connections_ << connect(model, &QAbstractItemModel::layoutChanged, this, [this] { reset(); });
        connections_ << connect(model, &QAbstractItemModel::rowsMoved, this, [this] { reset(); });
    }
    reset();
}

void MessageListView::setRefreshing(bool refreshing) {
    // Built bubbles get the flag now; rows built later get it through applyOffers.
    refreshing_ = refreshing;
    for (const Row &row : rows_)
        if (row.bubble) row.bubble->setRefreshing(refreshing);
}

void MessageListView::setUserNickname(const std::optional<QString> &nickname) {
    nickname_ = nickname;
    for (const Row &row : rows_)
        if (row.bubble) row.bubble->setUserNickname(nickname);
}

void MessageListView::followUser(const UserNotifier &user) {
    // user is captured by reference, so the notifier must outlive this connection.
    auto apply = [this, &user] {
        const std::optional<UserInfo> &u = user.state();
        setUserNickname(u ? std::optional<QString>(u->nickname) : std::nullopt);
    };
    connect(&user, &UserNotifier::changed, this, apply);
    apply();
}

ChatMessage MessageListView::messageAt(int row) const {
    // model_ is a QPointer, so a deleted model reads as none and every row gives an empty message.
    if (!model_) return {};
    return model_->index(row, 0).data(role_).value<ChatMessage>();
}

int MessageListView::contentWidth() const {
    const int available = viewport()->width() - kInsetLeft - kInsetRight;
    // Example: a 600 px viewport gives 576; 1400 px gives 1376, capped at 1148; 100 px gives 76,
    // raised to the floor of 120.
    return std::max(120, std::min(available, kMaxContentWidth));
}

int MessageListView::estimate(const ChatMessage &m) const {
    // A rough height from the text's length; the row is measured once it is built.
    const int width = contentWidth();
    if (bubble_rules::isUser(m)) {
        // Example at width 1148: the box is max(80, int(1104 * 0.75)) - 32 = 796; a 100-character
        // question needs ceil(1500 / 796) = 2 lines, so the estimate is 20 + 44 + 18 + 32 = 114.
        const int box = std::max(80, int((width - 44) * MessageBubble::kUserMaxFraction)) - 32;
        const int lines = std::max(1, int(std::ceil(m.content.size() * 15.0 / box)));
        return 20 + lines * 22 + 18 + 32;
    }
    const int column = std::max(80, width - 44);
    int h = 20;  // label
    if (m.reasoningContent || m.streaming) h += 36;
    if (!m.toolSteps.isEmpty()) h += 36;
    if (!m.content.isEmpty()) {
        // Each newline adds a line on top of the wrapped length, so text with many short lines is
        // not underestimated.
        const int lines = int(std::ceil(m.content.size() * 15.0 / column)) + int(m.content.count(QLatin1Char('\n')));
        h += lines * 23;
        if (!m.streaming) h += 70;  // risk notice
    }
    if (m.streaming) h += 24;
    return h + 18 + 32;  // time, copy
}

void MessageListView::reset() {
    // Bubbles are released before rows_ is cleared so their open states are read while the rows
    // still exist, even though the rows are then dropped.
    for (int r = 0; r < rows_.size(); ++r) release(r);
    rows_.clear();
    const int n = model_ ? model_->rowCount() : 0;
    rows_.resize(n);
    for (int r = 0; r < n; ++r) rows_[r].height = estimate(messageAt(r));
    // The top of the content, above the first row's inset.
    anchorRow_ = 0;
    // A negative offset puts the view above row 0 by the top inset, so the scroll value comes out
    // as 0.
    anchorOffset_ = -kInsetTop;
    relayout();
    updateVisible();
}

void MessageListView::onRowsInserted(int first, int last) {
    // With no rows before, the anchor stays on row 0 and the view at the top, instead of moving
    // onto a newly inserted row.
    const bool hadRows = !rows_.isEmpty();
    QList<Row> added(last - first + 1);
    for (int i = 0; i < added.size(); ++i) added[i].height = estimate(messageAt(first + i));
    for (int i = 0; i < added.size(); ++i) rows_.insert(first + i, added[i]);
    // Rows put in before the one at the top of the view push it down; the view follows it.
    if (hadRows && anchorRow_ >= first) anchorRow_ += int(added.size());
    // The row that was last may have lost its "重试".
    if (first > 0 && rows_[first - 1].bubble) applyOffers(first - 1);
    relayout();
    updateVisible();
}

void MessageListView::onRowsRemoved(int first, int last) {
    for (int r = first; r <= last && r < rows_.size(); ++r) release(r);
    // The count is clipped to the rows that exist, so a range past the end of rows_ removes only
    // what is there.
    rows_.remove(first, std::min<qsizetype>(last - first + 1, rows_.size() - first));
    // Example with rows 0..9 removed from 3 to 6: an anchor at 8 becomes 4; an anchor at 5 was
    // removed and moves to row 2 at offset 0.
    if (anchorRow_ > last)
        anchorRow_ -= last - first + 1;
    else if (anchorRow_ >= first) {
        anchorRow_ = std::max(0, first - 1);
        anchorOffset_ = rows_.isEmpty() ? -kInsetTop : 0;
    }
    // The new last row may now offer "重试".
    if (!rows_.isEmpty() && rows_.last().bubble) applyOffers(int(rows_.size()) - 1);
    relayout();
    updateVisible();
}

void MessageListView::onDataChanged(int first, int last) {
    bool changed = false;
    for (int r = std::max(0, first); r <= last && r < rows_.size(); ++r) {
        Row &row = rows_[r];
        if (row.bubble) {
            // setMessage updates only the bubble's changed parts; the layout requests this posts
            // are flushed before measuring so the new height is read now.
            row.bubble->setMessage(messageAt(r));
            applyOffers(r);
            settleLayouts();
            changed |= measure(r);
        } else if (!row.measured) {
            const int h = estimate(messageAt(r));
            changed |= h != row.height;
            row.height = h;
        } else {
            // Measured before, changed since: the old height stands in until it is built again.
            row.measured = false;
        }
    }
    if (changed) relayout();
    updateVisible();
}

void MessageListView::applyOffers(int r) {
    MessageBubble *b = rows_[r].bubble;
    const ChatMessage &m = b->message();
    // bubble_rules decides retry from this flag, so only the last row can offer it.
    const bool last = r == rows_.size() - 1;
    b->setRetryOffered(bubble_rules::offersRetry(m, last));
    b->setRefreshOffered(bubble_rules::offersRefresh(m));
    b->setRefreshing(refreshing_);
}

void MessageListView::build(int r) {
    Row &row = rows_[r];
    auto *b = new MessageBubble(messageAt(r), viewport());
    b->setUserNickname(nickname_);
    b->setExpanded(row.expanded);
    // The row is found by its bubble pointer rather than by index, because inserts and removals
    // shift indices after the bubble is built.
    connect(b, &MessageBubble::expandedChanged, this, [this, b](bool expanded) {
        for (Row &candidate : rows_)
            if (candidate.bubble == b) candidate.expanded = expanded;
    });
    connect(b, &MessageBubble::retryRequested, this, &MessageListView::retryRequested);
    connect(b, &MessageBubble::refreshRequested, this, &MessageListView::refreshRequested);
    connect(b, &MessageBubble::rechargeRequested, this, &MessageListView::rechargeRequested);
    row.bubble = b;
    applyOffers(r);
    // Starts at the row's current height (an estimate or an old measure); measure corrects it once
    // layouts have settled.
    b->resize(contentWidth(), row.height);
    b->show();
}

void MessageListView::release(int r) {
    Row &row = rows_[r];
    if (!row.bubble) return;
    // The open state is kept in the row so a rebuilt bubble opens the same way through setExpanded
    // in build.
    row.expanded = row.bubble->isExpanded();
    // Hidden at once because deleteLater removes it only when control returns to the event loop.
    row.bubble->hide();
    row.bubble->deleteLater();
    row.bubble = nullptr;
}

void MessageListView::settleLayouts() {
    // Layout changes inside the bubbles are applied through posted requests; measuring needs them now.
    const bool was = settling_;
    settling_ = true;
    // Delivers every posted LayoutRequest in the application now; settling_ makes viewportEvent
    // skip the ones aimed at the viewport, as the caller measures right after.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    settling_ = was;
}

bool MessageListView::measure(int r) {
    Row &row = rows_[r];
    if (!row.bubble) return false;
    // A question's box follows the row's width: it is sized for the new width before the bubble
    // is measured, else the height of the width it had (or of a bubble not laid out yet) stays.
    const int width = contentWidth();
    row.bubble->fitToWidth(width);
    // At least 1, so a row never collapses to zero height and rowAtY can still tell rows apart.
    const int h = std::max(1, row.bubble->heightForWidth(width));
    const bool changed = h != row.height;
    row.height = h;
    row.measured = true;
    return changed;
}

int MessageListView::rowAtY(int y) const {
    if (tops_.isEmpty()) return 0;
    // upper_bound finds the first row starting below y; the row before it contains y. Example:
    // tops 16, 136, 300 with y = 200 gives row 1; y = 0 gives -1, clamped to row 0.
    const auto it = std::upper_bound(tops_.begin(), tops_.end(), y);
    return std::clamp(int(it - tops_.begin()) - 1, 0, int(tops_.size()) - 1);
}

QRect MessageListView::rowRect(int r) const {
    const int cw = contentWidth();
    const int available = viewport()->width() - kInsetLeft - kInsetRight;
    // Content narrower than the space is centred: a 1400 px viewport has 1376 px available for
    // 1148, so x = 12 + 114 = 126.
    const int x = kInsetLeft + std::max(0, (available - cw) / 2);
    return QRect(x, rowTop(r) - verticalScrollBar()->value(), cw, rows_.value(r).height);
}

void MessageListView::relayout() {
    tops_.resize(rows_.size());
    int y = kInsetTop;
    for (int r = 0; r < rows_.size(); ++r) {
        tops_[r] = y;
        // Spacing goes only between rows. Example: heights 100 and 50 give tops 16 and 136 and y =
        // 186; contentHeight_ is then 194.
        y += rows_[r].height + (r + 1 < rows_.size() ? kSpacing : 0);
    }
    contentHeight_ = y + kInsetBottom;
    QScrollBar *bar = verticalScrollBar();
    // setRange and setValue can move the scroll bar and call scrollContentsBy; with inUpdate_ set
    // that call leaves the anchor alone.
    const bool was = inUpdate_;
    inUpdate_ = true;
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, contentHeight_ - viewport()->height()));
    // The value comes from the anchor, not the old value, so heights changing above the anchor row
    // do not move what is shown; setValue clamps it to the range.
    const int anchored = rows_.isEmpty() ? 0 : rowTop(std::min(anchorRow_, int(rows_.size()) - 1)) + anchorOffset_;
    bar->setValue(anchored);
    inUpdate_ = was;
}

void MessageListView::updateVisible() {
    // Re-entry guard: build, measure and relayout can each lead back here through scroll or layout
    // events.
    if (inUpdate_) return;
    inUpdate_ = true;
    const int h = std::max(1, viewport()->height());
    // Every row is only marked: heights are measured again lazily as rows come into view.
    if (measuredWidth_ != contentWidth()) {
        // Another width: every height is measured again; the old ones stand in meanwhile.
        measuredWidth_ = contentWidth();
        for (Row &row : rows_) row.measured = false;
    }
    for (int pass = 0; pass < kMaxPasses && !rows_.isEmpty(); ++pass) {
        const int top = verticalScrollBar()->value();
        // Bubbles are built for the view plus half a viewport above and below.
        const int from = rowAtY(top - h / 2), to = rowAtY(top + h + h / 2);
        bool changed = false;
        bool built = false;
        for (int r = from; r <= to; ++r)
            if (!rows_[r].bubble) {
                build(r);
                built = true;
            }
        if (built) settleLayouts();
        for (int r = from; r <= to; ++r) {
            // A built row is measured again when it was marked unmeasured or its bubble is not at
            // the content width.
            if (!rows_[r].measured || rows_[r].bubble->width() != contentWidth()) changed |= measure(r);
        }
        // A relayout can move the scroll value and thus the range of rows in view, so building and
        // measuring run again until no height changes.
        if (!changed) break;
        inUpdate_ = false;
        relayout();
        inUpdate_ = true;
    }
    // Rows well out of view are let go; they keep their measured height.
    if (!rows_.isEmpty()) {
        const int top = verticalScrollBar()->value();
        // Release uses a wider band than building (one viewport above, two below), so rows near
        // the edge are not built and released again on small scrolls.
        const int keepFrom = rowAtY(top - h), keepTo = rowAtY(top + 2 * h);
        for (int r = 0; r < rows_.size(); ++r)
            if ((r < keepFrom || r > keepTo) && rows_[r].bubble) release(r);
    }
    positionBubbles();
    inUpdate_ = false;
}

void MessageListView::positionBubbles() {
    for (int r = 0; r < rows_.size(); ++r)
        if (MessageBubble *b = rows_[r].bubble) {
            const QRect rect = rowRect(r);
            // Geometry is set only when it differs, sparing needless move and resize events.
            if (b->geometry() != rect) b->setGeometry(rect);
        }
}

void MessageListView::scrollToBottom() {
    QScrollBar *bar = verticalScrollBar();
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        if (rows_.isEmpty()) break;
        anchorRow_ = int(rows_.size()) - 1;
        // Chosen so that rowTop(last) + offset equals the bottom of the range. Example:
        // contentHeight 2000, viewport 600 and a last row at 1700 give an offset of -300 and a
        // value of 1400.
        anchorOffset_ = std::max(0, contentHeight_ - viewport()->height()) - rowTop(anchorRow_);
        relayout();
        updateVisible();
        // updateVisible measures the last rows, which changes contentHeight_, so the offset is
        // taken again until the value reaches the maximum.
        if (bar->value() == bar->maximum()) break;
    }
    // Keep the first row in view as the anchor from now on.
    const int top = bar->value();
    // The anchor moves off the last row, so content growing below afterwards does not scroll the
    // view.
    anchorRow_ = rowAtY(top);
    anchorOffset_ = top - rowTop(anchorRow_);
}

bool MessageListView::isAtBottom() const {
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

int MessageListView::builtRowCount() const {
    return int(std::count_if(rows_.begin(), rows_.end(), [](const Row &row) { return row.bubble != nullptr; }));
}

MessageBubble *MessageListView::bubbleAt(int row) const {
    return row >= 0 && row < rows_.size() ? rows_[row].bubble : nullptr;
}

bool MessageListView::isMeasured(int row) const {
    return row >= 0 && row < rows_.size() && rows_[row].measured;
}

bool MessageListView::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::LayoutRequest) {
        // Any layout request dispatched while settleLayouts runs is swallowed; the caller measures
        // right after.
        if (settling_) return true;  // the caller measures right after
        // A bubble's size changed (its content, a tool-step list opening): measure the built rows.
        bool changed = false;
        // Every built row is measured, since the request does not say which bubble changed.
        for (int r = 0; r < rows_.size(); ++r)
            if (rows_[r].bubble) changed |= measure(r);
        if (changed) relayout();
        updateVisible();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void MessageListView::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new width changes contentWidth, which updateVisible detects to measure every row again.
    relayout();
    updateVisible();
}

void MessageListView::scrollContentsBy(int, int) {
    // Scroll bar moves made by relayout come in here with inUpdate_ set and must not re-anchor.
    if (inUpdate_) return;
    // The user scrolled: the row now at the top is the anchor.
    const int top = verticalScrollBar()->value();
    anchorRow_ = rowAtY(top);
    anchorOffset_ = top - rowTop(anchorRow_);
    // Bubbles are moved by updateVisible rather than scrolled, since each one sits at viewport
    // coordinates taken from the scroll value.
    updateVisible();
}
