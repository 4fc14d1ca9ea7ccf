/*
 * Holds the MCP manager's rows as a flat list model. It exposes each whole row through
 * DisplayRowRole and its name for display and accessibility, finds rows by name, and applies new
 * lists either row by row or with a full reset.
 */
#include "features/mcp/mcp_server_list_model.h"

int McpServerListModel::rowCount(const QModelIndex &parent) const {
    // A valid parent has no children, which keeps the list flat.
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant McpServerListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= items_.size()) return {};
    const McpServerDisplay &d = items_.at(index.row());
    if (role == DisplayRowRole) return QVariant::fromValue(d);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return d.meta.name;
    return {};
}

int McpServerListModel::indexOf(const QString &name) const {
    for (int i = 0; i < items_.size(); ++i) {
        if (items_.at(i).meta.name == name) return i;
    }
    return -1;
}

void McpServerListModel::setItems(QList<McpServerDisplay> items) {
    bool sameNames = items.size() == items_.size();
    // Example: old [a, b] and new [a, b] with a change in b's configuration emit dataChanged for
    // row 1 only; a new [b, a] or [a] resets the model.
    for (int i = 0; sameNames && i < items.size(); ++i) sameNames = items.at(i).meta.name == items_.at(i).meta.name;
    if (!sameNames) {
        beginResetModel();
        items_ = std::move(items);
        endResetModel();
        return;
    }
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i) == items_.at(i)) continue;
        items_[i] = items.at(i);
        const QModelIndex changed = index(i);
        Q_EMIT dataChanged(changed, changed);
    }
}
