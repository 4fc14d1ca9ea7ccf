#pragma once

// The rows of the MCP manager as a list model. A new list that keeps the names in their order
// changes only the rows whose server or configuration differ; any other new list resets.

#include "data/models/mcp_config_models.h"

#include <QAbstractListModel>
#include <QList>

class McpServerListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { DisplayRowRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QList<McpServerDisplay> &items() const { return items_; }
    const McpServerDisplay &at(int row) const { return items_.at(row); }
    int indexOf(const QString &name) const;  // -1 when none

    void setItems(QList<McpServerDisplay> items);

private:
    QList<McpServerDisplay> items_;
};

Q_DECLARE_METATYPE(McpServerDisplay)
