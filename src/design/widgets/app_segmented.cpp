/*
 * Draws a row of equal-width segments on a rounded track and turns a left-button press and release
 * on the same segment into a call to tapped(index). setLabels and setSelectedIndex only store
 * state and ask for relayout or repaint. segmentRect divides the inset track evenly, and painting,
 * hit-testing and the cursor all use it. Sizes come from one fixed style, while colours are read
 * for the widget's current brightness at each paint. pressed_ links a press to its release, so a
 * drag from one segment to another never taps.
 */
#include "design/widgets/app_segmented.h"

#include "design/tokens/app_fonts.h"
#include "design/tokens/control_palette.h"
#include "design/widgets/box_shadow.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
// The sizes are one for both themes.
const ControlPalette::SegmentedStyle &segmentedSizes() {
    // Built once, on the first call, and kept for the life of the process; only its sizes are
    // used, because its colours are the light ones.
    static const ControlPalette::SegmentedStyle sizes = ControlPalette::SegmentedStyle::of(Brightness::light);
    return sizes;
}
}  // namespace

AppSegmentedBase::AppSegmentedBase(QWidget *parent) : QWidget(parent) {
    // The height is fixed at sizeHint's height, and the width fills whatever the layout offers.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, move events would arrive only while a button is held, and the cursor would
    // not change on hover.
    setMouseTracking(true);
}

void AppSegmentedBase::setLabels(const QStringList &labels) {
    labels_ = labels;
    updateGeometry();
    update();
}

void AppSegmentedBase::setSelectedIndex(int index) {
    // A repeat of the current index causes no repaint; -1 is kept as is and leaves every segment
    // unselected.
    if (index == selected_) return;
    selected_ = index;
    update();
}

QRectF AppSegmentedBase::segmentRect(int index) const {
    // An empty list or an out-of-range index gives a null rect, so segmentAt finds nothing there.
    if (labels_.isEmpty() || index < 0 || index >= labels_.size()) return {};
    const auto &style = segmentedSizes();
    const int inset = style.inset;
    const QRectF inner = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Example: a width of 300, an inset of 2 and 3 labels give an inner width of 296, so each
    // segment is about 98.67 wide and segment 1 starts at about 100.67.
    const qreal segmentWidth = inner.width() / labels_.size();
    return QRectF(inner.left() + index * segmentWidth, inner.top(), segmentWidth, style.segmentHeight);
}

int AppSegmentedBase::segmentAt(const QPoint &pos) const {
    for (int i = 0; i < labels_.size(); ++i) {
        if (segmentRect(i).contains(pos)) return i;
    }
    return -1;
}

QSize AppSegmentedBase::sizeHint() const {
    const auto &style = segmentedSizes();
    // Measured in the selected weight, the widest a label is drawn.
    const QFontMetricsF fm(AppFonts::ui(style.labelSize, style.selectedWeight));
    qreal widest = 0;
    for (const QString &l : labels_) widest = std::max(widest, fm.horizontalAdvance(l));
    // Counting at least one segment keeps a widget with no labels as wide as one empty segment
    // plus its insets.
    const int count = std::max<int>(1, int(labels_.size()));
    // Example: 3 labels, the widest 40 wide, with labelPadding 24, give ceil(3 × 64) = 192 plus
    // twice the inset.
    return QSize(int(std::ceil(count * (widest + style.labelPadding))) + 2 * style.inset,
                 style.segmentHeight + 2 * style.inset);
}

QSize AppSegmentedBase::minimumSizeHint() const {
    const auto &style = segmentedSizes();
    // The minimum width is only the insets, so segments can shrink to nothing; their labels are
    // then elided.
    return QSize(2 * style.inset, style.segmentHeight + 2 * style.inset);
}

void AppSegmentedBase::paintEvent(QPaintEvent *) {
    // Read at every paint so a change of theme shows at the next repaint.
    const auto style = ControlPalette::SegmentedStyle::of(AppTheme::brightnessOf(this));
    const qreal radius = style.radius;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(track, style.track);

    for (int i = 0; i < labels_.size(); ++i) {
        const QRectF seg = segmentRect(i);
        const bool selected = i == selected_;
        if (selected) {
            // The glow is painted before the fill, so the gradient covers its inner part.
            BoxShadows::paint(painter, seg, radius, style.selectedGlows);
            QPainterPath path;
            path.addRoundedRect(seg, radius, radius);
            QLinearGradient gradient(seg.topLeft(), seg.topRight());
            gradient.setColorAt(0, style.selectedFrom);
            gradient.setColorAt(1, style.selectedTo);
            painter.fillPath(path, gradient);
        }
        painter.setFont(AppFonts::ui(style.labelSize, selected ? style.selectedWeight : style.labelWeight));
        painter.setPen(selected ? style.selectedText : style.text);
        const QFontMetricsF fm(painter.font());
        // Elision leaves labelMargin free inside the segment, so a long label ends in an ellipsis
        // instead of touching the segment's edges.
        painter.drawText(seg, Qt::AlignCenter,
                         fm.elidedText(labels_[i], Qt::ElideRight, seg.width() - style.labelMargin));
    }
}

void AppSegmentedBase::mousePressEvent(QMouseEvent *event) {
    // Other buttons go to QWidget's default handling and leave pressed_ as it is.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Becomes -1 when the press lands outside every segment.
    pressed_ = segmentAt(event->position().toPoint());
    event->accept();
}

void AppSegmentedBase::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const int index = segmentAt(event->position().toPoint());
    // A tap needs the release on the same segment as the press; a press outside the segments (-1)
    // never taps.
    const bool tap = index >= 0 && index == pressed_;
    pressed_ = -1;
    event->accept();
    // Fires for the segment that is already selected as well; the selection itself is not changed
    // here.
    if (tap) tapped(index);
}

void AppSegmentedBase::mouseMoveEvent(QMouseEvent *event) {
    // The hand cursor appears only over a segment, not over the inset border of the track.
    setCursor(segmentAt(event->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}
