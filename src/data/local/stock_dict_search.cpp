#include "data/local/stock_dict_search.h"

namespace {

enum class QueryKind { chinese, digits, letters, none };

QueryKind classify(const QString &q) {
    bool allDigits = true;
    bool allLetters = true;
    for (const QChar c : q) {
        const char16_t u = c.unicode();
        if (u >= 0x4E00 && u <= 0x9FA5) return QueryKind::chinese;
        if (!(u >= '0' && u <= '9')) allDigits = false;
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))) allLetters = false;
    }
    if (allDigits) return QueryKind::digits;
    if (allLetters) return QueryKind::letters;
    return QueryKind::none;
}

}  // namespace

StockDictIndex::StockDictIndex(const QList<StockDictItem> &items) {
    entries_.reserve(items.size());
    for (const StockDictItem &item : items)
        entries_.append(Entry{item, item.code.toLower(), item.name.toLower(), item.py.toLower()});
}

QList<StockDictItem> StockDictIndex::search(const QString &query) const {
    if (query.size() < kMinQueryLength) return {};
    const QueryKind kind = classify(query);
    if (kind == QueryKind::none) return {};
    const QString lower = query.toLower();

    QList<StockDictItem> exact;
    QList<StockDictItem> prefix;
    for (const Entry &e : entries_) {
        bool match = false;
        switch (kind) {
        case QueryKind::chinese: match = !e.item.name.isEmpty() && e.item.name.startsWith(query); break;
        case QueryKind::digits: match = !e.item.code.isEmpty() && e.item.code.startsWith(query); break;
        case QueryKind::letters:
            match = (!e.pyLower.isEmpty() && e.pyLower.startsWith(lower)) ||
                    (!e.codeLower.isEmpty() && e.codeLower.startsWith(lower));
            break;
        case QueryKind::none: break;
        }
        if (!match) continue;
        if (e.nameLower == lower || e.pyLower == lower) exact.append(e.item);
        else prefix.append(e.item);
    }
    exact.append(prefix);
    return exact;
}

QList<StockDictItem> StockDictIndex::firstPages(const QList<StockDictItem> &all, int pages) {
    return all.mid(0, qsizetype(qMax(pages, 0)) * kPageSize);
}
