#pragma once

// A list model over rows named by a key (an agent's name, a stock's code) that takes a whole new
// list and announces only what changed: the ends whose keys stay are kept, one row that moved
// (where moves are looked for) is a move, the rest of the middle is removed and inserted, and rows
// whose content changed get dataChanged. Views then touch only the rows that changed.

#include <QAbstractListModel>
#include <QList>

template <class Row>
class KeyedRowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    const Row &at(int row) const { return rows_.at(row); }
    const QList<Row> &rows() const { return rows_; }

protected:
    enum class Moves { ignored, oneAtATime };

    // `key(row)` names a row; rows compare with == for their content.
    template <class KeyOf>
    void replaceRows(const QList<Row> &rows, KeyOf key, Moves moves = Moves::ignored) {
        const qsizetype oldN = rows_.size(), newN = rows.size();
        qsizetype head = 0;
        while (head < oldN && head < newN && key(rows_[head]) == key(rows[head])) ++head;
        qsizetype tail = 0;
        while (tail < oldN - head && tail < newN - head && key(rows_[oldN - 1 - tail]) == key(rows[newN - 1 - tail]))
            ++tail;
        const qsizetype oldMid = oldN - head - tail, newMid = newN - head - tail;

        const auto sameKeys = [&key](const QList<Row> &a, qsizetype ai, const QList<Row> &b, qsizetype bi,
                                     qsizetype n) {
            for (qsizetype k = 0; k < n; ++k) {
                if (key(a[ai + k]) != key(b[bi + k])) return false;
            }
            return true;
        };
        const bool oneMoved = moves == Moves::oneAtATime && oldMid == newMid && oldMid >= 2;
        if (oldMid == 0 && newMid == 0) {
            // The same rows in the same order.
        } else if (oneMoved && key(rows_[head + oldMid - 1]) == key(rows[head]) &&
                   sameKeys(rows_, head, rows, head + 1, oldMid - 1)) {
            // One row moved up.
            const int from = int(head + oldMid - 1), to = int(head);
            beginMoveRows({}, from, from, {}, to);
            rows_.move(from, to);
            endMoveRows();
        } else if (oneMoved && key(rows_[head]) == key(rows[head + newMid - 1]) &&
                   sameKeys(rows_, head + 1, rows, head, oldMid - 1)) {
            // One row moved down.
            const int from = int(head), to = int(head + oldMid);
            beginMoveRows({}, from, from, {}, to);
            rows_.move(from, to - 1);
            endMoveRows();
        } else {
            if (oldMid > 0) {
                beginRemoveRows({}, int(head), int(head + oldMid - 1));
                rows_.remove(head, oldMid);
                endRemoveRows();
            }
            if (newMid > 0) {
                beginInsertRows({}, int(head), int(head + newMid - 1));
                for (qsizetype k = 0; k < newMid; ++k) rows_.insert(head + k, rows[head + k]);
                endInsertRows();
            }
        }
        // The keys now run as in `rows`; what is left are content changes of the rows that stayed.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (!(rows_[i] == rows[i])) {
                rows_[i] = rows[i];
                const QModelIndex ix = index(int(i));
                Q_EMIT dataChanged(ix, ix);
            }
        }
    }

    QList<Row> rows_;
};
