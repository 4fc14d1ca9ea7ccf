#pragma once

// The notices of the panel as a list model. Each change reports only the rows it touched: a
// notice marked read is one changed row, a deletion removes its rows, a new list resets.

#include "data/models/notification_models.h"

#include <QAbstractListModel>
#include <QList>

class NotificationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NoticeRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QList<NotificationItem> &items() const { return items_; }
    const NotificationItem &at(int row) const { return items_.at(row); }
    int indexOf(const QString &id) const;  // the first notice with the id; -1 when none
    int unreadRows() const;

    void reset(QList<NotificationItem> items);
    void markRead(int row);
    void markAllRead();
    // Removes every notice with the id.
    void removeId(const QString &id);

private:
    QList<NotificationItem> items_;
};

Q_DECLARE_METATYPE(NotificationItem)
