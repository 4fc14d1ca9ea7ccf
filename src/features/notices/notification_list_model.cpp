/*
 * Keeps the panel's notices in one QList and serves them to a view, with the title as display text
 * and the whole item under NoticeRole. Each mutator wraps its change in the narrowest model
 * signals that describe it.
 */
#include "features/notices/notification_list_model.h"

int NotificationListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant NotificationListModel::data(const QModelIndex &index, int role) const {
    // A row past the end returns an empty QVariant instead of reaching at() out of range.
    if (!index.isValid() || index.row() >= items_.size()) return {};
    const NotificationItem &n = items_.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return n.title;
        case NoticeRole:
            return QVariant::fromValue(n);
        default:
            return {};
    }
}

int NotificationListModel::indexOf(const QString &id) const {
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (items_.at(i).id == id) return int(i);
    }
    return -1;
}

int NotificationListModel::unreadRows() const {
    return int(std::count_if(items_.begin(), items_.end(), [](const NotificationItem &n) { return !n.read; }));
}

void NotificationListModel::reset(QList<NotificationItem> items) {
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

void NotificationListModel::markRead(int row) {
    // Out-of-range rows and notices already read are ignored, so a no-op emits nothing.
    if (row < 0 || row >= items_.size() || items_.at(row).read) return;
    items_[row] = items_.at(row).asRead();
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i);
}

void NotificationListModel::markAllRead() {
    // One signal per run of rows that changed.
    int first = -1;
    // The loop runs one step past the last row so a run reaching the end is still reported. Read
    // states R,U,U,R,U give dataChanged for rows 1–2, then for 4–4.
    for (int row = 0; row <= int(items_.size()); ++row) {
        const bool changes = row < items_.size() && !items_.at(row).read;
        if (changes) {
            items_[row] = items_.at(row).asRead();
            if (first < 0) first = row;
        } else if (first >= 0) {
            Q_EMIT dataChanged(index(first), index(row - 1));
            first = -1;
        }
    }
}

void NotificationListModel::removeId(const QString &id) {
    // Walking backwards keeps the rows still to check at their indices after each removal, and
    // each duplicate of the id gets its own remove signals.
    for (int row = int(items_.size()) - 1; row >= 0; --row) {
        if (items_.at(row).id != id) continue;
        beginRemoveRows({}, row, row);
        items_.removeAt(row);
        endRemoveRows();
    }
}
