/*
 * Places items in lines from left to right, wrapping when the next item would pass the right edge.
 * arrange() sets the geometry, or with apply false only measures the height for heightForWidth.
 */
#include "design/widgets/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int hSpacing, int vSpacing)
    : QLayout(parent), hSpacing_(hSpacing), vSpacing_(vSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem *item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem *item) {
    items_.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

void FlowLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    // The minimum is the largest item minimum, which is enough for one item per line.
    for (const QLayoutItem *item : items_) size = size.expandedTo(item->minimumSize());
    return size;
}

int FlowLayout::arrange(const QRect &rect, bool apply) const {
    int x = rect.x(), y = rect.y(), lineHeight = 0;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // A line wraps only after its first item, so an item wider than the rect still gets a line
        // of its own. With x 0, width 100 and spacing 8, two items of 60 wrap, since 68 + 60 >
        // 100.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + vSpacing_;
            lineHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + hSpacing_;
        lineHeight = qMax(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y();
}
