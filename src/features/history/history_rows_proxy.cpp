/*
 * Keeps rows_ as persistent indexes to the source rows that match the filter, sorted by source
 * row, and exposes them with one extra footer row at index rows_.size(). Each source signal is
 * turned into the smallest matching change here. Inserts and removals are placed by binary search
 * over source rows; moves relocate the shown entries; data changes emit, drop or insert a row
 * depending on whether it still matches. A new source, a filter change, a model reset or a layout
 * change rebuilds everything, and a status change repaints only the footer.
 */
#include "features/history/history_rows_proxy.h"

#include "features/history/history_list_model.h"

#include <algorithm>

void HistoryRowsProxy::setSourceModel(QAbstractItemModel *source) {
    // Cuts every connection from the old source to this proxy, so a replaced model no longer
    // drives it.
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source) {
        connect(source, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { inserted(first, last); });
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &, int first, int last) { aboutToRemove(first, last); });
        connect(source, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex &, int first, int last, const QModelIndex &, int destination) {
                    moved(first, last, destination);
                });
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                    changed(topLeft.row(), bottomRight.row(), roles);
                });
        connect(source, &QAbstractItemModel::modelReset, this, &HistoryRowsProxy::reset);
        // A layout change may reorder rows arbitrarily, so it rebuilds rows_ instead of patching
        // it.
        connect(source, &QAbstractItemModel::layoutChanged, this, &HistoryRowsProxy::reset);
    }
    // Resets even for a null source, leaving rows_ empty with only the footer row.
    reset();
}

void HistoryRowsProxy::setFilterText(const QString &text) {
    if (text == filter_) return;
    filter_ = text;
    reset();
}

void HistoryRowsProxy::setStatus(const HistoryViewStatus &status) {
    if (status == status_) return;
    const FooterState before = footerState();
    status_ = status;
    // A status change that leaves the footer state the same, such as hasMore flipping while
    // isLoading stays true, emits nothing.
    if (footerState() != before) Q_EMIT dataChanged(footerIndex(), footerIndex(), {FooterStateRole});
}

HistoryRowsProxy::FooterState HistoryRowsProxy::footerState() const {
    // Loading takes precedence over hasMore: {isLoading true, hasMore false} is still loading.
    if (status_.isLoading) return FooterState::loading;
    return status_.hasMore ? FooterState::more : FooterState::end;
}

QModelIndex HistoryRowsProxy::mapToSource(const QModelIndex &index) const {
    // The footer row and indexes of other models map to an invalid source index.
    if (!index.isValid() || index.model() != this || index.row() >= rows_.size()) return {};
    return rows_[index.row()];
}

int HistoryRowsProxy::rowCount(const QModelIndex &parent) const {
    // There is always one extra row for the footer, so a search with no matches still has one row.
    return parent.isValid() ? 0 : int(rows_.size()) + 1;
}

QVariant HistoryRowsProxy::data(const QModelIndex &index, int role) const {
    // Row rows_.size() passes this check on purpose: it is the footer.
    if (!index.isValid() || index.row() < 0 || index.row() > rows_.size()) return {};
    const bool footer = index.row() == rows_.size();
    if (role == FooterRole) return footer;
    if (footer) return role == FooterStateRole ? QVariant(int(footerState())) : QVariant();
    // Roles other than the footer's are read through the persistent index, so they are the source
    // model's roles.
    return rows_[index.row()].data(role);
}

bool HistoryRowsProxy::matches(int sourceRow) const {
    if (filter_.isEmpty()) return true;
    const QString title = source_->index(sourceRow, 0).data(HistoryListModel::TitleRole).toString();
    // Case-insensitive substring test: filter "Ab" matches the title "grab bag".
    return title.toLower().contains(filter_.toLower());
}

int HistoryRowsProxy::positionFor(int sourceRow) const {
    // Relies on rows_ being sorted by source row: with shown source rows 2, 5 and 9, sourceRow 6
    // gives position 2.
    return int(std::lower_bound(rows_.begin(), rows_.end(), sourceRow,
                                [](const QPersistentModelIndex &shown, int row) { return shown.row() < row; }) -
               rows_.begin());
}

int HistoryRowsProxy::find(int sourceRow) const {
    const int at = positionFor(sourceRow);
    return at < rows_.size() && rows_[at].row() == sourceRow ? at : -1;
}

void HistoryRowsProxy::rebuild() {
    rows_.clear();
    if (!source_) return;
    for (int row = 0; row < source_->rowCount(); ++row) {
        if (matches(row)) rows_ << QPersistentModelIndex(source_->index(row, 0));
    }
}

void HistoryRowsProxy::reset() {
    beginResetModel();
    rebuild();
    endResetModel();
}

void HistoryRowsProxy::inserted(int first, int last) {
    // Runs after the source has inserted, so the persistent indexes already name the shifted rows.
    // Each new matching row is inserted at its binary-search position, which keeps rows_ sorted.
    for (int row = first; row <= last; ++row) {
        if (!matches(row)) continue;
        const int at = positionFor(row);
        beginInsertRows({}, at, at);
        rows_.insert(at, QPersistentModelIndex(source_->index(row, 0)));
        endInsertRows();
    }
}

// Before the source removes them, while the persistent indexes still name the rows.
void HistoryRowsProxy::aboutToRemove(int first, int last) {
    const int from = positionFor(first);
    // With shown source rows 2, 5 and 9 and the source removing 4..6, from is 1 and to is 1, so
    // only the entry for 5 goes. When to < from, none of the removed rows was shown.
    const int to = positionFor(last + 1) - 1;
    if (to < from) return;
    beginRemoveRows({}, from, to);
    rows_.remove(from, to - from + 1);
    endRemoveRows();
}

// The persistent indexes already follow the source; each moved row that is shown is moved to
// where its new source row belongs.
void HistoryRowsProxy::moved(int first, int last, int destination) {
    const int count = last - first + 1;
    // New source rows after the move: a block moved down lands at destination - count, so rows
    // 1..2 moved to 5 end up at 3..4.
    const int newFirst = destination > last ? destination - count : destination;
    for (int row = newFirst; row < newFirst + count; ++row) {
        int at = -1;
        // A linear scan is used because the moved entries may sit out of order right now, and
        // positionFor needs sorted entries.
        for (int i = 0; i < rows_.size(); ++i) {
            if (rows_[i].row() == row) at = i;
        }
        if (at < 0) continue;
        // The entry is taken out only to compute its target among the others, then put back, so
        // beginMoveRows sees the layout as it was before the move.
        QPersistentModelIndex moving = rows_.takeAt(at);
        const int target = positionFor(row);
        rows_.insert(at, moving);
        if (target == at) continue;
        // Qt counts the destination in the layout before the move, so a downward move passes
        // target + 1: moving entry 1 to position 3 is signalled with destination 4.
        beginMoveRows({}, at, at, {}, target > at ? target + 1 : target);
        rows_.move(at, target);
        endMoveRows();
    }
}

void HistoryRowsProxy::changed(int first, int last, const QList<int> &roles) {
    // A data change can make a row start or stop matching, so each row is tested again: shown and
    // matching emits dataChanged, shown but no longer matching is removed, and newly matching is
    // inserted at its sorted place.
    for (int row = first; row <= last; ++row) {
        const int at = find(row);
        const bool match = matches(row);
        if (at >= 0 && match) {
            Q_EMIT dataChanged(index(at), index(at), roles);
        } else if (at >= 0) {
            beginRemoveRows({}, at, at);
            rows_.removeAt(at);
            endRemoveRows();
        } else if (match) {
            inserted(row, row);
        }
    }
}
