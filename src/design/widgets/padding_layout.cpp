/*
 * Lays out at most one item inside fractional padding. Size hints grow by the padding, rounded up,
 * and setGeometry rounds the inner rectangle's edges to whole pixels. The layout owns its item and
 * deletes it when it is replaced or when the layout is destroyed.
 */
#include "design/widgets/padding_layout.h"

#include <cmath>

PaddingLayout::PaddingLayout(QWidget *parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

PaddingLayout::~PaddingLayout() {
    delete item_;
}

void PaddingLayout::setPadding(const QMarginsF &padding) {
    padding_ = padding;
    invalidate();
}

void PaddingLayout::addItem(QLayoutItem *item) {
    // Only one item is kept, so adding another deletes the one already held.
    delete item_;
    item_ = item;
}

QLayoutItem *PaddingLayout::itemAt(int index) const {
    return index == 0 ? item_ : nullptr;
}

QLayoutItem *PaddingLayout::takeAt(int index) {
    if (index != 0 || !item_) return nullptr;
    QLayoutItem *taken = item_;
    item_ = nullptr;
    return taken;
}

QSize PaddingLayout::grow(const QSize &size) const {
    // Padding sums are rounded up, so 1.3 + 1.3 gives 3 and the item is never squeezed below its
    // own size.
    return QSize(size.width() + int(std::ceil(padding_.left() + padding_.right())),
                 size.height() + int(std::ceil(padding_.top() + padding_.bottom())));
}

QSize PaddingLayout::sizeHint() const {
    return grow(item_ ? item_->sizeHint() : QSize(0, 0));
}
QSize PaddingLayout::minimumSize() const {
    return grow(item_ ? item_->minimumSize() : QSize(0, 0));
}

QSize PaddingLayout::maximumSize() const {
    if (!item_) return QSize(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX);
    const QSize limit = item_->maximumSize();
    return QSize(
        std::min<int>(QLAYOUTSIZE_MAX, grow(QSize(std::min(limit.width(), QLAYOUTSIZE_MAX - 1000), 0)).width()),
        std::min<int>(QLAYOUTSIZE_MAX, grow(QSize(0, std::min(limit.height(), QLAYOUTSIZE_MAX - 1000))).height()));
}

bool PaddingLayout::hasHeightForWidth() const {
    return item_ && item_->hasHeightForWidth();
}

int PaddingLayout::heightForWidth(int width) const {
    // The horizontal padding is rounded here but rounded up in grow(), so 1.2 + 1.2 takes 2 off
    // the width while hints add 3.
    const int inner = width - int(std::round(padding_.left() + padding_.right()));
    return item_->heightForWidth(std::max(0, inner)) + int(std::ceil(padding_.top() + padding_.bottom()));
}

Qt::Orientations PaddingLayout::expandingDirections() const {
    return item_ ? item_->expandingDirections() : Qt::Orientations();
}

void PaddingLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    if (!item_) return;
    const QRectF inner = QRectF(rect).marginsRemoved(padding_);
    // Edges are rounded and right/bottom are made inclusive. A rect of 0,0,100,40 with 1.5 padding
    // gives an inner span of 1.5 to 98.5, so the item spans x 2 to 98, which is 97 wide.
    const QRect box(QPoint(int(std::round(inner.left())), int(std::round(inner.top()))),
                    QPoint(int(std::round(inner.right())) - 1, int(std::round(inner.bottom())) - 1));
    item_->setGeometry(box);
}
