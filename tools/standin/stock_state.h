#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace standin {

// The stand-in's watchlists, seeded from seed/stock.json, and its stock dictionary: the client's
// packaged one. Tests may change any
// of it through server.state<StockState>().
struct StockState {
    qint64 dictVersion = 20250601;
    QList<QJsonObject> dict;  // entries as "/all" and "/search/code" send them
    // Watchlist rows per user (the "X-User-Id" header, "default" without one), in the server's order.
    // A user seen for the first time gets the demo rows.
    QHash<QString, QList<QJsonObject>> watchlists;
    bool seedWatchlists = true;
    qint64 nextId = 90001;

    StockState();
    QList<QJsonObject> &rowsOf(const QString &user);
    // The seed's demo watchlist: market fields per code, in the server's order (one of them
    // logically deleted).
    static QList<QJsonObject> demoRows();
};

}  // namespace standin
