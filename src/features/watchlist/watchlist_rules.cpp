/*
 * Stateless rules behind the watchlist: indexing the dictionary's industries, the local search and
 * order, card data, the codes still lacking an industry, the single pin, the user id and the
 * optimistic row of an add. Each function works only from its arguments and returns a new value.
 */
#include "features/watchlist/watchlist_rules.h"

#include <algorithm>

namespace WatchlistRules {

DictIndustries DictIndustries::of(const QList<StockDictItem> &items) {
    // For a code listed twice, firstByCode keeps the first entry even when it names no industry,
    // while codesWithIndustry looks at every entry.
    DictIndustries d;
    d.firstByCode.reserve(items.size());
    for (const StockDictItem &e : items) {
        if (!d.firstByCode.contains(e.code)) d.firstByCode.insert(e.code, e.industryName);
        if (!e.industryName.isEmpty()) d.codesWithIndustry.insert(e.code);
    }
    return d;
}

bool hasChinese(const QString &text) {
    // Checks each UTF-16 unit, so characters outside the basic plane never count.
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5; });
}

QList<UserStockItem> filterAndSort(const QList<UserStockItem> &stocks, const QString &query) {
    const QString q = query.trimmed().toLower();
    QList<UserStockItem> kept;
    kept.reserve(stocks.size());
    // A query of 0 or 1 characters after trimming, such as " a ", keeps every stock.
    if (q.size() >= kMinQueryLength) {
        const bool chinese = hasChinese(q);
        for (const UserStockItem &s : stocks) {
            const bool hit = chinese ? s.stockName.toLower().contains(q)
                                     : s.py.toLower().startsWith(q) || s.stockCode.toLower().startsWith(q) ||
                                           s.stockName.toLower().startsWith(q);
            if (hit) kept.append(s);
        }
    } else {
        kept = stocks;
    }
    // stable_sort keeps the input order among equal keys. Example: (pinned 0, id 9), (pinned 1, id
    // 5), (pinned 0, id 3) come out as ids 5, 9, 3.
    std::stable_sort(kept.begin(), kept.end(), [](const UserStockItem &a, const UserStockItem &b) {
        if (a.pinned != b.pinned) return a.pinned > b.pinned;
        return a.id > b.id;
    });
    return kept;
}

DisplayStock toDisplay(const UserStockItem &row, const DictIndustries &dict) {
    QString industry = row.industryName.value_or(QString());
    // QHash::value gives an empty string for a code the dictionary lacks.
    if (industry.isEmpty()) industry = dict.firstByCode.value(row.stockCode);
    return DisplayStock{row.stockCode, row.stockName, industry, row.pinned};
}

QList<DisplayStock> toDisplay(const QList<UserStockItem> &rows, const DictIndustries &dict) {
    QList<DisplayStock> out;
    out.reserve(rows.size());
    for (const UserStockItem &r : rows) out.append(toDisplay(r, dict));
    return out;
}

QStringList codesMissingIndustry(const QList<UserStockItem> &rows, const DictIndustries &dict) {
    QStringList out;
    QSet<QString> seen;
    for (const UserStockItem &r : rows) {
        if (r.industryName && !r.industryName->isEmpty()) continue;
        // seen drops repeats: rows A, B, A without industries give A, B.
        if (dict.codesWithIndustry.contains(r.stockCode) || seen.contains(r.stockCode)) continue;
        seen.insert(r.stockCode);
        out.append(r.stockCode);
    }
    return out;
}

QList<UserStockItem> applyPin(const QList<UserStockItem> &stocks, const QString &code, bool pin) {
    QList<UserStockItem> out;
    out.reserve(stocks.size());
    for (const UserStockItem &s : stocks) {
        // Pinning B while A is pinned gives A 0 and B 1; unpinning B touches no other row.
        if (s.stockCode == code)
            out.append(s.copyWith(std::nullopt, pin ? 1 : 0));
        else if (pin && s.pinned == 1)
            out.append(s.copyWith(std::nullopt, 0));
        else
            out.append(s);
    }
    return out;
}

qint64 intUserId(const QString &signedInUserId, const QString &clientUserId) {
    QString id = signedInUserId.trimmed();
    if (id.isEmpty()) id = clientUserId.trimmed();
    if (id.isEmpty()) return 0;
    bool ok = false;
    // " 42 " gives 42; "u42" fails to parse and gives 0.
    const qint64 n = id.toLongLong(&ok);
    return ok ? n : 0;
}

QString isoLocal(const QDateTime &local) {
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

UserStockItem optimisticRow(const StockDictItem &entry, qint64 userId, const QDateTime &nowLocal) {
    UserStockItem row;
    // The id is the add time in whole seconds since the epoch; filterAndSort puts higher ids first
    // among unpinned rows.
    row.id = nowLocal.toSecsSinceEpoch();
    row.userId = userId;
    row.stockCode = entry.code;
    row.stockName = entry.name;
    row.py = entry.py;
    row.status = 1;
    row.createTime = isoLocal(nowLocal);
    row.isHolding = 0;
    row.pinned = 0;
    return row;
}

}  // namespace WatchlistRules
