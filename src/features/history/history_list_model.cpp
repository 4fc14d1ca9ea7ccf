/*
 * A flat list model of HistItem rows with paging and selection handled outside the rows. setRows
 * compares the new list with the current one and emits the finest change it can. If the thread ids
 * keep their order, it emits dataChanged for each changed row. If exactly one row moved, it emits
 * a move. If rows were only inserted or removed around rows that keep their order, it emits
 * removals and then insertions. Otherwise it resets the model. Selection is a separate thread id
 * checked by SelectedRole, so changing it repaints only the two rows involved. Whether and how to
 * fetch more rows is left to callbacks given to setPager.
 */
#include "features/history/history_list_model.h"

#include <QHash>
#include <utility>

namespace {

// Thread id → row; empty when two rows share a thread id.
QHash<QString, int> rowsById(const QList<HistItem> &rows) {
    QHash<QString, int> out;
    out.reserve(rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        // A repeated id ends the scan with an empty hash; patch reads this as "cannot diff" and
        // lets setRows reset.
        if (out.contains(rows[row].threadId)) return {};
        out.insert(rows[row].threadId, row);
    }
    return out;
}

}  // namespace

int HistoryListModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: a valid parent has no child rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const {
    // An index outside the rows gives an invalid QVariant for every role.
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return {};
    const HistItem &item = rows_[index.row()];
    switch (role) {
        case Qt::DisplayRole:
        case TitleRole:
            return item.title;
        case ThreadIdRole:
            return item.threadId;
        case TimeRole:
            return item.time;
        case PinnedRole:
            return item.pinned;
        case ModeRole:
            return item.mode;
        case AgentDirectRole:
            return item.isAgentDirect;
        case SelectedRole:
            // Selection is not stored in the rows; a row is selected when its thread id equals
            // selected_.
            return selected_ && *selected_ == item.threadId;
        case ActiveRole:
            return item.active;
        case ItemRole:
            return QVariant::fromValue(item);
        default:
            return {};
    }
}

QHash<int, QByteArray> HistoryListModel::roleNames() const {
    // These are the names QML delegates bind to; Qt::DisplayRole has no name here and carries the
    // title.
    return {{ThreadIdRole, "threadId"}, {TitleRole, "title"},   {TimeRole, "time"},
            {PinnedRole, "pinned"},     {ModeRole, "mode"},     {AgentDirectRole, "isAgentDirect"},
            {SelectedRole, "selected"}, {ActiveRole, "active"}, {ItemRole, "item"}};
}

bool HistoryListModel::canFetchMore(const QModelIndex &parent) const {
    // With no pager set, canFetch_ is empty and no further page is offered.
    return !parent.isValid() && canFetch_ && canFetch_();
}

void HistoryListModel::fetchMore(const QModelIndex &parent) {
    if (canFetchMore(parent)) fetch_();
}

void HistoryListModel::setPager(std::function<bool()> canFetch, std::function<void()> fetch) {
    canFetch_ = std::move(canFetch);
    fetch_ = std::move(fetch);
}

int HistoryListModel::indexOf(const QString &threadId) const {
    for (int row = 0; row < rows_.size(); ++row) {
        if (rows_[row].threadId == threadId) return row;
    }
    return -1;
}

void HistoryListModel::setRows(QList<HistItem> next) {
    // Most changes keep every row in its place or move one: both without building an index.
    if (sameOrder(next)) {
        reportChanged(next);
        return;
    }
    // moveOne is tried before patch. For example, from [A,B,C], the list [B,C,A] is one move,
    // [A,C,D] is a patch (remove B, insert D), and [C,B,A] resets the model.
    if (moveOne(next) || patch(next)) return;
    beginResetModel();
    rows_ = std::move(next);
    endResetModel();
}

bool HistoryListModel::sameOrder(const QList<HistItem> &next) const {
    if (next.size() != rows_.size()) return false;
    for (int row = 0; row < next.size(); ++row) {
        if (next[row].threadId != rows_[row].threadId) return false;
    }
    return true;
}

// Insertions and removals around rows that keep their order.
bool HistoryListModel::patch(const QList<HistItem> &next) {
    const QHash<QString, int> before = rowsById(rows_);
    const QHash<QString, int> after = rowsById(next);
    // An empty hash for a list that is not empty means duplicate ids, which cannot be matched by
    // id, so setRows resets instead.
    if ((before.isEmpty() && !rows_.isEmpty()) || (after.isEmpty() && !next.isEmpty())) return false;
    // The rows on both sides must come in the same order.
    int kept = 0;
    for (const HistItem &item : next) {
        const auto old = before.constFind(item.threadId);
        if (old == before.constEnd()) continue;
        while (kept < rows_.size() && !after.contains(rows_[kept].threadId)) ++kept;
        if (kept != *old) return false;
        ++kept;
    }
    // Gone rows, last run first, so the earlier rows keep their numbers.
    for (int last = int(rows_.size()) - 1; last >= 0;) {
        if (after.contains(rows_[last].threadId)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !after.contains(rows_[first - 1].threadId)) --first;
        beginRemoveRows({}, first, last);
        rows_.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }
    // New rows, run by run, at their places in `next`.
    for (int first = 0; first < next.size();) {
        if (before.contains(next[first].threadId)) {
            ++first;
            continue;
        }
        int last = first;
        while (last + 1 < next.size() && !before.contains(next[last + 1].threadId)) ++last;
        beginInsertRows({}, first, last);
        for (int row = first; row <= last; ++row) rows_.insert(row, next[row]);
        endInsertRows();
        first = last + 1;
    }
    // Sizes and id order now match next, so the remaining value changes go out as dataChanged.
    reportChanged(next);
    return true;
}

// The same rows with one of them at another place (a pin or unpin).
bool HistoryListModel::moveOne(const QList<HistItem> &next) {
    if (next.size() != rows_.size()) return false;
    int first = 0;
    while (first < next.size() && next[first].threadId == rows_[first].threadId) ++first;
    int last = int(next.size()) - 1;
    while (last > first && next[last].threadId == rows_[last].threadId) --last;
    // first is the first differing row and last the last one; if they meet or cross, no single row
    // can have moved.
    if (first >= last) return false;
    const auto shifted = [&](int from, int to, int by) {
        for (int row = from; row <= to; ++row) {
            if (rows_[row].threadId != next[row + by].threadId) return false;
        }
        return true;
    };
    // Downward move: from [A,B,C,D] to [B,C,A,D], first is 0 and last is 2. Qt's destination
    // counts indexes before the move, hence last + 1, while QList::move takes A's final index, 2.
    if (rows_[first].threadId == next[last].threadId && shifted(first + 1, last, -1)) {
        beginMoveRows({}, first, first, {}, last + 1);
        rows_.move(first, last);
    } else if (rows_[last].threadId == next[first].threadId && shifted(first, last - 1, 1)) {
        // Upward move: the row at last goes in front of first, and both calls use first as the
        // destination.
        beginMoveRows({}, last, last, {}, first);
        rows_.move(last, first);
    } else {
        return false;
    }
    endMoveRows();
    reportChanged(next);
    return true;
}

// `next` has the rows' thread ids in the rows' order: takes its values, reporting each changed row
// with the roles that changed, so a view repaints that row only.
void HistoryListModel::reportChanged(const QList<HistItem> &next) {
    // Requires next to have the same size and the same id order as rows_; each of the three
    // setRows paths calls it only after making that true.
    for (int row = 0; row < rows_.size(); ++row) {
        const HistItem &now = rows_[row];
        const HistItem &then = next[row];
        if (now == then) continue;
        QList<int> roles;
        if (now.title != then.title) roles << Qt::DisplayRole << TitleRole;
        if (now.time != then.time) roles << TimeRole;
        if (now.pinned != then.pinned) roles << PinnedRole;
        if (now.mode != then.mode) roles << ModeRole;
        if (now.isAgentDirect != then.isAgentDirect) roles << AgentDirectRole;
        if (now.active != then.active) roles << ActiveRole;
        // id and status have no role of their own, so a change to either is reported through
        // ItemRole.
        if (now.id != then.id || now.status != then.status) roles << ItemRole;
        rows_[row] = then;
        Q_EMIT dataChanged(index(row), index(row), roles);
    }
}

void HistoryListModel::setSelected(const std::optional<QString> &threadId) {
    // Setting the same thread again emits nothing.
    if (threadId == selected_) return;
    const std::optional<QString> previous = std::exchange(selected_, threadId);
    // Both the previously selected row and the newly selected one are repainted; either may be
    // absent from the list.
    if (previous) reportRow(*previous);
    if (threadId) reportRow(*threadId);
}

void HistoryListModel::reportRow(const QString &threadId) {
    const int row = indexOf(threadId);
    // A thread id that is not in the list emits nothing.
    if (row >= 0) Q_EMIT dataChanged(index(row), index(row), {SelectedRole});
}
