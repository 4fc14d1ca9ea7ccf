#include "design/widgets/app_segmented.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_elevation.h"
#include "design/tokens/app_fonts.h"
#include "design/widgets/box_shadow.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

AppSegmentedBase::AppSegmentedBase(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
}

void AppSegmentedBase::setLabels(const QStringList &labels) {
    labels_ = labels;
    updateGeometry();
    update();
}

void AppSegmentedBase::setSelectedIndex(int index) {
    if (index == selected_) return;
    selected_ = index;
    update();
}

QRectF AppSegmentedBase::segmentRect(int index) const {
    if (labels_.isEmpty() || index < 0 || index >= labels_.size()) return {};
    const QRectF inner = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    const qreal segmentWidth = inner.width() / labels_.size();
    return QRectF(inner.left() + index * segmentWidth, inner.top(), segmentWidth, kSegmentHeight);
}

int AppSegmentedBase::segmentAt(const QPoint &pos) const {
    for (int i = 0; i < labels_.size(); ++i) {
        if (segmentRect(i).contains(pos)) return i;
    }
    return -1;
}

QSize AppSegmentedBase::sizeHint() const {
    const QFontMetricsF fm(AppFonts::ui(kLabelSize, AppFonts::kSemiBold));
    qreal widest = 0;
    for (const QString &l : labels_) widest = std::max(widest, fm.horizontalAdvance(l));
    const int count = std::max<int>(1, int(labels_.size()));
    return QSize(int(std::ceil(count * (widest + 32))) + 2 * kInset, kSegmentHeight + 2 * kInset);
}

QSize AppSegmentedBase::minimumSizeHint() const {
    return QSize(2 * kInset, kSegmentHeight + 2 * kInset);
}

void AppSegmentedBase::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(track, AppColors::segmentedFill());

    for (int i = 0; i < labels_.size(); ++i) {
        const QRectF seg = segmentRect(i);
        const bool selected = i == selected_;
        if (selected) {
            BoxShadows::paint(painter, seg, kRadius, AppElevation::brandGlows());
            QPainterPath path;
            path.addRoundedRect(seg, kRadius, kRadius);
            QLinearGradient gradient(seg.topLeft(), seg.topRight());
            gradient.setColorAt(0, AppColors::brandBlue());
            gradient.setColorAt(1, AppColors::brandCyan());
            painter.fillPath(path, gradient);
        }
        painter.setFont(AppFonts::ui(kLabelSize, selected ? AppFonts::kSemiBold : AppFonts::kRegular));
        painter.setPen(selected ? AppColors::onPrimaryFill(this) : AppColors::textTertiary(this));
        const QFontMetricsF fm(painter.font());
        painter.drawText(seg, Qt::AlignCenter, fm.elidedText(labels_[i], Qt::ElideRight, seg.width() - 8));
    }
}

void AppSegmentedBase::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = segmentAt(event->position().toPoint());
    event->accept();
}

void AppSegmentedBase::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const int index = segmentAt(event->position().toPoint());
    const bool tap = index >= 0 && index == pressed_;
    pressed_ = -1;
    event->accept();
    if (tap) tapped(index);
}

void AppSegmentedBase::mouseMoveEvent(QMouseEvent *event) {
    setCursor(segmentAt(event->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}
