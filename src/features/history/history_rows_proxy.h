#pragma once

// The history rows as a list shows them: the rows whose title matches a search text, in their
// order, and one more row at the end for the paging state (a spinner, a gap, or "no more"). Every
// change of the rows reaches the list as a change of those rows only: an inserted, removed, moved
// or edited row, or a row that starts or stops matching.

#include "features/home/shell_views.h"

#include <QAbstractListModel>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>

class HistoryRowsProxy : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        FooterRole = Qt::UserRole + 100,  // true on the last row
        FooterStateRole,                  // a FooterState, on the last row
    };
    enum class FooterState { loading, more, end };

    using QAbstractListModel::QAbstractListModel;

    void setSourceModel(QAbstractItemModel *source);
    // Rows whose title, in lower case, contains `text` in lower case; all rows for "".
    void setFilterText(const QString &text);
    QString filterText() const { return filter_; }
    void setStatus(const HistoryViewStatus &status);
    HistoryViewStatus status() const { return status_; }
    FooterState footerState() const;

    // The rows shown, without the footer.
    int matchedCount() const { return int(rows_.size()); }
    QModelIndex footerIndex() const { return index(matchedCount()); }
    QModelIndex mapToSource(const QModelIndex &index) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    bool matches(int sourceRow) const;
    int positionFor(int sourceRow) const;  // where a matching source row belongs in rows_
    int find(int sourceRow) const;         // its place in rows_, -1 when not shown
    void rebuild();
    void reset();
    void inserted(int first, int last);
    void aboutToRemove(int first, int last);
    void moved(int first, int last, int destination);
    void changed(int first, int last, const QList<int> &roles);

    QPointer<QAbstractItemModel> source_;
    QList<QPersistentModelIndex> rows_;  // in source order
    QString filter_;
    HistoryViewStatus status_;
};
