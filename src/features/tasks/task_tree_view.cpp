/*
 * Shows the task tree model as a list and turns pointer input into row actions. All geometry comes
 * from TaskTreeDelegate::layout and hitTest, which are computed again on each event from the row's
 * entry, the row's width and the theme's row style. The rects they return are relative to the row,
 * so they are translated by the row's top-left into viewport coordinates. A press only records
 * where it happened, and a release close to that point counts as a tap for tapAt, which either
 * toggles the row in the model or emits one of the request signals. Mouse moves track the hovered
 * button for the delegate and set the cursor.
 */
#include "features/tasks/task_tree_view.h"

#include "features/tasks/task_overlay_scroll.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>

TaskTreeView::TaskTreeView(TaskTreeModel *model, QWidget *parent)
    : QListView(parent), model_(model), delegate_(new TaskTreeDelegate(this)) {
    setObjectName(QStringLiteral("TaskTree"));
    setModel(model_);
    setItemDelegate(delegate_);
    // Rows differ in height, because an expanded group draws its children inside its own row, so
    // each row's size hint must be asked for separately.
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(24);
    // Without tracking, mouseMoveEvent would only arrive while a button is held, and hover and
    // cursor changes would never happen.
    setMouseTracking(true);
    // The rows lie on the page's own background; a style sheet here would also replace the
    // palette that tells the rows their theme.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setViewportMargins(0, 0, 0, 0);
    useSlimScrollBar(this, kTaskScrollBar);
}

std::optional<QRect> TaskTreeView::buttonRect(int row, RowAction action, int child) const {
    // Rejects rows outside the model before entry(), which uses at() and needs a valid row.
    if (row < 0 || row >= model_->rowCount()) return std::nullopt;
    const QRect r = visualRect(model_->index(row));
    const GroupLayout l =
        TaskTreeDelegate::layout(model_->entry(row), r.width(), TaskRowStyle::of(AppTheme::brightnessOf(this)));
    for (const RowButton &b : l.buttons) {
        if (b.action == action && b.child == child) return b.rect.translated(r.topLeft());
    }
    // A toggle with no child can also be met by the caret, which is not in the buttons list; an
    // empty caret rect means the row has none.
    if (action == RowAction::toggle && child < 0 && !l.caret.isEmpty()) return l.caret.translated(r.topLeft());
    return std::nullopt;
}

void TaskTreeView::tapAt(const QPoint &pos) {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return;
    const int row = index.row();
    const TaskTreeEntry entry = model_->entry(row);
    const QRect r = visualRect(index);
    const TaskTreeDelegate::Hit hit =
        TaskTreeDelegate::hitTest(entry, r.width(), pos - r.topLeft(), TaskRowStyle::of(AppTheme::brightnessOf(this)));
    // A tap away from any button toggles only when it lands on the root area of a group with
    // children; footer rows never have children, so such a tap on them does nothing.
    if (!hit.button) {
        if (hit.onRoot && entry.hasChildren()) model_->toggle(row);
        return;
    }
    const RowButton &b = *hit.button;
    // child -1 means the root task, and any other value indexes the group's runs; loadMore ignores
    // the task.
    const TaskItem task = b.child >= 0 ? entry.group.children.at(b.child) : entry.group.root;
    switch (b.action) {
        case RowAction::toggle:
            model_->toggle(row);
            break;
        case RowAction::rerun:
            Q_EMIT rerunRequested(task);
            break;
        case RowAction::report:
            Q_EMIT reportRequested(task);
            break;
        case RowAction::exportReport:
            Q_EMIT exportRequested(task);
            break;
        case RowAction::detail:
            Q_EMIT detailRequested(task);
            break;
        case RowAction::remove:
            Q_EMIT deleteRequested(task);
            break;
        case RowAction::loadMore:
            Q_EMIT loadMoreRequested();
            break;
    }
}

void TaskTreeView::mousePressEvent(QMouseEvent *event) {
    // The base press handler is not called, so the list never selects a row or sets a current
    // index; the press is only remembered for the release.
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressPos_ = event->position().toPoint();
    }
    event->accept();
}

void TaskTreeView::mouseReleaseEvent(QMouseEvent *event) {
    // The pointer must stay within 8 pixels by Manhattan distance: pressing at (10,10) and
    // releasing at (14,13) gives 7 and counts as a tap, while releasing at (15,13) gives 8 and
    // counts as a drag.
    const bool tap = pressed_ && event->button() == Qt::LeftButton &&
                     (event->position().toPoint() - pressPos_).manhattanLength() < 8;
    pressed_ = false;
    event->accept();
    if (tap) tapAt(event->position().toPoint());
}

// The second click arrives as a double-click instead of a press, and the first release already
// cleared pressed_, so without this the second release would not be a tap.
void TaskTreeView::mouseDoubleClickEvent(QMouseEvent *event) {
    // A second tap counts as a tap of its own (a quick double toggle returns to where it was).
    mousePressEvent(event);
}

void TaskTreeView::mouseMoveEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // Both stay -1 unless the pointer is over one of the row's buttons; setHover(-1,-1) clears the
    // highlight.
    int row = -1, button = -1;
    if (index.isValid()) {
        const QRect r = visualRect(index);
        const GroupLayout l = TaskTreeDelegate::layout(model_->entry(index.row()), r.width(),
                                                       TaskRowStyle::of(AppTheme::brightnessOf(this)));
        for (int i = 0; i < l.buttons.size(); ++i) {
            if (l.buttons.at(i).rect.translated(r.topLeft()).contains(pos)) {
                row = index.row();
                button = i;
                break;
            }
        }
        const bool onCaret = !l.caret.isEmpty() && l.caret.translated(r.topLeft()).contains(pos);
        // The root area gets the hand cursor only when it has children, the same rule tapAt uses
        // for toggling.
        const bool onRoot = model_->entry(index.row()).hasChildren() && l.root.translated(r.topLeft()).contains(pos);
        viewport()->setCursor(button >= 0 || onCaret || onRoot ? Qt::PointingHandCursor : Qt::ArrowCursor);
    } else {
        viewport()->setCursor(Qt::ArrowCursor);
    }
    setHover(row, button);
    QListView::mouseMoveEvent(event);
}

void TaskTreeView::leaveEvent(QEvent *event) {
    setHover(-1, -1);
    QListView::leaveEvent(event);
}

void TaskTreeView::setHover(int row, int button) {
    // The old hover row is read before the delegate changes, so both the old row and the new row
    // repaint; the bound check covers an old row that a new content removed.
    const int before = delegate_->hoverRow();
    delegate_->setHover(row, button);
    if (before >= 0 && before < model_->rowCount()) viewport()->update(visualRect(model_->index(before)));
    if (row >= 0) viewport()->update(visualRect(model_->index(row)));
}

void TaskTreeView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
    QListView::dataChanged(topLeft, bottomRight, roles);
    // A changed row may have a new height (expanded, collapsed, children added).
    scheduleDelayedItemsLayout();
}
