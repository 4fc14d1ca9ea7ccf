#pragma once

// The conversation history as its lists show it: one row per thread, in display order, and the
// thread the chat shows marked as selected. A change touches only the rows it changes: new rows
// are inserted, gone rows removed, a moved row moved and an edited row reported as changed, so a
// view repaints those and nothing else. The model pages itself: a view near its end asks it for
// more (canFetchMore/fetchMore), and the owner of the rows loads the next page.

#include "data/models/conversation_models.h"

#include <QAbstractListModel>
#include <QList>
#include <functional>
#include <optional>

class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ThreadIdRole = Qt::UserRole + 1,
        TitleRole,
        TimeRole,
        PinnedRole,
        ModeRole,
        AgentDirectRole,
        SelectedRole,  // the thread the chat shows
        ActiveRole,    // the row's own active flag, as cached
        ItemRole,      // the whole row (HistItem)
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // True while the owner's `canFetch` tells that a further page can be asked for now.
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    // Asks the owner for the next page when one can be asked for.
    void fetchMore(const QModelIndex &parent = {}) override;
    // How the rows page: whether a further page can be asked for now, and asking for it.
    void setPager(std::function<bool()> canFetch, std::function<void()> fetch);

    const QList<HistItem> &rows() const { return rows_; }
    bool isEmpty() const { return rows_.isEmpty(); }
    // -1 when the thread has no row.
    int indexOf(const QString &threadId) const;

    // Makes `next` the rows. Rows that keep their order are patched in place (inserted, removed,
    // one row moved, changed rows reported); any other reordering resets the model.
    void setRows(QList<HistItem> next);
    void setSelected(const std::optional<QString> &threadId);
    const std::optional<QString> &selected() const { return selected_; }

private:
    bool sameOrder(const QList<HistItem> &next) const;
    bool patch(const QList<HistItem> &next);
    bool moveOne(const QList<HistItem> &next);
    void reportChanged(const QList<HistItem> &next);
    void reportRow(const QString &threadId);

    QList<HistItem> rows_;
    std::optional<QString> selected_;
    std::function<bool()> canFetch_;
    std::function<void()> fetch_;
};
