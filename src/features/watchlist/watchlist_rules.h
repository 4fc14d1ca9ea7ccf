#pragma once

// The watchlist tab's rules without any state: the local filter and sort, what a card shows, the
// pin flip, and the optimistic row of an add.

#include "data/models/stock_dict_models.h"
#include "data/models/stock_models.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace WatchlistRules {

inline constexpr int kMinQueryLength = 2;

// What a card shows.
struct DisplayStock {
    QString code;
    QString name;
    QString industryName;  // possibly empty
    qint64 pinned = 0;

    bool isPinned() const { return pinned == 1; }
    bool operator==(const DisplayStock &) const = default;
};

// The page's view of its dictionary copy for industry names.
struct DictIndustries {
    QHash<QString, QString> firstByCode;  // the industry of the first entry of each code
    QSet<QString> codesWithIndustry;      // codes with at least one entry naming an industry

    static DictIndustries of(const QList<StockDictItem> &items);
};

// True when the text holds a character in U+4E00..U+9FA5.
bool hasChinese(const QString &text);

// The grid's rows: with a trimmed, lower-cased query of 2 or more characters, the stocks whose
// name contains it (a query holding Chinese) or whose initials, code or name begin with it
// (otherwise); then pinned first and the higher id first. The input keeps its own order.
QList<UserStockItem> filterAndSort(const QList<UserStockItem> &stocks, const QString &query);

// A card: the row's industry when not empty, else that of the dictionary's first entry of the code.
DisplayStock toDisplay(const UserStockItem &row, const DictIndustries &dict);
QList<DisplayStock> toDisplay(const QList<UserStockItem> &rows, const DictIndustries &dict);

// The codes of rows without an industry that the dictionary cannot name either, once each, in
// the rows' order.
QStringList codesMissingIndustry(const QList<UserStockItem> &rows, const DictIndustries &dict);

// The watchlist after pinning (the one pinned stock; every other loses its pin) or unpinning `code`.
QList<UserStockItem> applyPin(const QList<UserStockItem> &stocks, const QString &code, bool pin);

// The user id of an optimistic row: the signed-in id, else the client's (both trimmed), read as a
// whole number; 0 when empty or not a number.
qint64 intUserId(const QString &signedInUserId, const QString &clientUserId);

// Local time as ISO-8601 with milliseconds and no zone: "2025-06-01T09:30:00.125".
QString isoLocal(const QDateTime &local);

// The row shown at once after a successful add, until the server's list replaces it.
UserStockItem optimisticRow(const StockDictItem &entry, qint64 userId, const QDateTime &nowLocal);

}  // namespace WatchlistRules
