#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace standin {

// MCP servers on offer and the user's configuration of each. Keys are kept as given and only
// ever answered masked.
struct McpState {
    QJsonArray servers;
    QHash<QString, QJsonObject> configs;  // server name → configuration (apiKey as stored)
    QStringList configOrder;
    qint64 nextId = 500;

    McpState();
    QJsonObject server(const QString &name) const;
    static QString mask(const QString &key);
};

}  // namespace standin
