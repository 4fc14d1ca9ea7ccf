/*
 * A list view over a HistoryRowsProxy that wraps a HistoryListModel. It tracks the hovered row and
 * part itself and turns a press and release on the same row and part into activate. It shows a
 * mode badge's tooltip after its own delay and asks the model for more rows when the scroll bar
 * nears its end. The footer's loading ring spins only while the proxy reports loading and the view
 * is visible. Hover, press and tip targets are persistent indexes that follow moved rows; a proxy
 * reset clears them. HistoryFooter::paint draws the footer's ring or end text.
 */
#include "features/history/history_rows_view.h"

#include "design/tokens/app_fonts.h"
#include "design/widgets/slim_scroll_bar.h"
#include "features/history/history_mode_tag.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>

HistoryRowsView::HistoryRowsView(QWidget *parent)
    : RowListView(parent),
      proxy_(new HistoryRowsProxy(this)),
      tipTimer_(new QTimer(this)),
      spinner_(new QVariantAnimation(this)) {
    setModel(proxy_);
    // A row's height follows whether it has a time line; the paging row's follows its state.
    setLayoutRoles({HistoryListModel::TimeRole, HistoryRowsProxy::FooterStateRole});
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useSlimScrollBar(this);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Selection and editing are off; rows are activated from the press and release handlers below.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    tipTimer_->setSingleShot(true);
    tipTimer_->setInterval(kTipDelayMs);
    connect(tipTimer_, &QTimer::timeout, this, &HistoryRowsView::showTip);
    spinner_->setStartValue(0.0);
    spinner_->setEndValue(360.0);
    spinner_->setDuration(1000);
    // Loops without end, from 0 to 360 degrees once per second, until spin() stops it.
    spinner_->setLoopCount(-1);
    // Each animation step repaints only the footer row's rectangle.
    connect(spinner_, &QVariantAnimation::valueChanged, this, [this] { repaint(proxy_->footerIndex()); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Scrolling moves rows under a pointer that stands still, so the hover is dropped until
        // the next mouse move.
        clearHover();
        fetchNearEnd();
    });
    connect(proxy_, &QAbstractItemModel::modelReset, this, &HistoryRowsView::clearHover);
}

void HistoryRowsView::setHistoryModel(HistoryListModel *model) {
    model_ = model;
    proxy_->setSourceModel(model);
}

void HistoryRowsView::setStatus(const HistoryViewStatus &status) {
    proxy_->setStatus(status);
    spin();
}

// Only a list on screen pages: one laid out afresh while hidden moves its bar too. The proxy
// does not forward the paging, so Qt's own fetching (whenever the last row shows) stays out.
void HistoryRowsView::fetchNearEnd() {
    const QScrollBar *bar = verticalScrollBar();
    // Fetches once the bar is within kFetchDistance pixels of its maximum; with a maximum of 1000
    // and a distance of 200, any value from 800 up fetches.
    if (!model_ || !isVisible() || bar->value() < bar->maximum() - kFetchDistance) return;
    model_->fetchMore();
}

bool HistoryRowsView::isSpinning() const {
    return spinner_->state() == QAbstractAnimation::Running;
}

qreal HistoryRowsView::spinAngle() const {
    return spinner_->currentValue().toReal();
}

void HistoryRowsView::spin() {
    // Spins only while loading and visible; the Show and Hide events run this test again.
    const bool loading = proxy_->footerState() == HistoryRowsProxy::FooterState::loading && isVisible();
    if (loading && !isSpinning()) spinner_->start();
    if (!loading && isSpinning()) spinner_->stop();
}

void HistoryRowsView::repaint(const QModelIndex &index) {
    if (index.isValid()) viewport()->update(visualRect(index));
}

void HistoryRowsView::hover(const QPoint &pos) {
    QModelIndex index = indexAt(pos);
    // The footer and rows that don't react to the pointer count as no row, so they get no hover,
    // no pointing cursor and no press.
    if (index.data(HistoryRowsProxy::FooterRole).toBool() || !reactsToPointer(index)) index = {};
    const int part = index.isValid() ? partAt(index, pos) : kNoPart;
    // Changing rows repaints both the old and the new row; moving between parts of the same row
    // repaints just that row.
    if (index != hovered_) {
        repaint(hovered_);
        hovered_ = index;
        repaint(index);
    } else if (part != hoveredPart_) {
        repaint(index);
    }
    hoveredPart_ = part;
    const bool overTag = index.isValid() && tagRect(index).contains(pos);
    // The delay starts once per badge row, so moving within the same badge doesn't restart it.
    if (overTag && index != tipIndex_) {
        QToolTip::hideText();
        tipIndex_ = index;
        tipTimer_->start();
    } else if (!overTag && tipIndex_.isValid()) {
        tipIndex_ = QPersistentModelIndex();
        tipTimer_->stop();
        QToolTip::hideText();
    }
    viewport()->setCursor(index.isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void HistoryRowsView::clearHover() {
    repaint(hovered_);
    hovered_ = QPersistentModelIndex();
    hoveredPart_ = kNoPart;
    tipIndex_ = QPersistentModelIndex();
    tipTimer_->stop();
}

void HistoryRowsView::showTip() {
    if (!tipIndex_.isValid()) return;
    const QRect tag = tagRect(tipIndex_);
    // A badge without a laid-out rectangle shows no tip.
    if (tag.isEmpty()) return;
    const auto kind = HistoryModeTag::kindOf(tipIndex_.data(HistoryListModel::AgentDirectRole).toBool(),
                                             tipIndex_.data(HistoryListModel::ModeRole).toString());
    // The tip sits 4 pixels below the badge, and passing the badge's rectangle makes Qt hide the
    // tip once the pointer leaves it.
    QToolTip::showText(viewport()->mapToGlobal(tag.bottomLeft() + QPoint(0, 4)), HistoryModeTag::of(kind).tooltip,
                       viewport(), tag);
}

void HistoryRowsView::mouseMoveEvent(QMouseEvent *event) {
    hover(event->position().toPoint());
}

void HistoryRowsView::mousePressEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    hover(pos);
    // A non-left press, or a press off any row, clears any earlier press, so a later release
    // cannot activate it.
    if (event->button() != Qt::LeftButton || !hovered_.isValid()) {
        forgetPress();
        return;
    }
    pressed_ = hovered_;
    pressedPart_ = hoveredPart_;
    event->accept();
}

void HistoryRowsView::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    hover(pos);
    const QPersistentModelIndex pressed = pressed_;
    const int part = pressedPart_;
    forgetPress();
    // Activation needs the release over the same row and the same part as the press; releasing
    // anywhere else does nothing.
    if (event->button() != Qt::LeftButton || !pressed.isValid() || pressed != hovered_ || part != hoveredPart_) return;
    activate(pressed, part);
}

void HistoryRowsView::mouseDoubleClickEvent(QMouseEvent *event) {
    mousePressEvent(event);  // a second tap is a tap
}

void HistoryRowsView::leaveEvent(QEvent *event) {
    RowListView::leaveEvent(event);
    clearHover();
    QToolTip::hideText();
}

// The list paints the rows under the bounding box of what needs painting; rows far apart that
// changed together would repaint every row between them. Each part is painted on its own.
void HistoryRowsView::paintEvent(QPaintEvent *event) {
    const QRegion region = event->region();
    // A single rectangle goes straight to the base view unchanged.
    if (region.rectCount() <= 1) {
        RowListView::paintEvent(event);
        return;
    }
    for (const QRect &rect : region) {
        QPaintEvent part(rect);
        RowListView::paintEvent(&part);
    }
}

bool HistoryRowsView::viewportEvent(QEvent *event) {
    switch (event->type()) {
        case QEvent::ToolTip:
            return true;  // the badges' tips come after their own delay
        case QEvent::Leave:
            clearHover();
            break;
        case QEvent::Show:
        // Showing or hiding runs the visibility test in spin() again, starting or stopping the
        // ring.
        case QEvent::Hide:
            spin();
            break;
        default:
            break;
    }
    return RowListView::viewportEvent(event);
}

namespace HistoryFooter {

void paint(QPainter &painter, const QRect &rect, HistoryRowsProxy::FooterState state, qreal spinAngle,
           const QColor &spinner, const QColor &text, const QString &endText) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (state == HistoryRowsProxy::FooterState::loading) {
        // A 16-pixel square centred on the row; the arc is inset by 1 to fit the 2-pixel pen and
        // spans 270 degrees. Qt measures angles in sixteenths of a degree, and the start is
        // negated so the arc turns clockwise as spinAngle grows.
        const QRectF ring(rect.center().x() - 7.5, rect.center().y() - 7.5, 16, 16);
        painter.setPen(QPen(spinner, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(ring.adjusted(1, 1, -1, -1), int(-spinAngle * 16), 270 * 16);
    } else if (state == HistoryRowsProxy::FooterState::end) {
        painter.setFont(AppFonts::ui(AppFonts::Size::caption));
        painter.setPen(text);
        painter.drawText(rect, Qt::AlignCenter, endText);
    }
    painter.restore();
}

}  // namespace HistoryFooter
