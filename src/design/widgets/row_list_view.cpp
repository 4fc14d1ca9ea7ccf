#include "design/widgets/row_list_view.h"

#include <algorithm>

void RowListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
    const bool relayout = roles.isEmpty() || std::any_of(roles.begin(), roles.end(),
                                                         [this](int role) { return layoutRoles_.contains(role); });
    if (relayout) {
        QListView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // Repaints the changed rows: one row by its rectangle, a run of rows by theirs together.
    if (topLeft == bottomRight) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    QRect area;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        area |= visualRect(model()->index(row, modelColumn(), rootIndex()));
    viewport()->update(area);
}
