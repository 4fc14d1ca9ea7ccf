/*
 * Answers the add-stock search from an index built once over a copy of the dictionary. The
 * constructor keeps each searchable field as a column parallel to the entries, plus a list of
 * positions sorted by each column. match() classifies the query, collects the prefix run from one
 * or two of those sorted lists, and ranks the hits. itemsAt() turns the ranked positions back into
 * entries. Positions only mean something to the index that produced them.
 */
#include "data/local/stock_dict_search.h"

#include <algorithm>

namespace {

enum class QueryKind { chinese, digits, letters, none };

QueryKind stockDictSearchClassify(const QString &q) {
    bool allDigits = true;
    bool allLetters = true;
    for (const QChar c : q) {
        const char16_t u = c.unicode();
        // Any one character in this range makes the whole query Chinese, whatever else it holds.
        if (u >= 0x4E00 && u <= 0x9FA5) return QueryKind::chinese;
        if (!(u >= '0' && u <= '9')) allDigits = false;
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))) allLetters = false;
    }
    // Example: "60" is digits, "pa" is letters, and "a1" and "6 0" are none. An empty query counts
    // as digits, but match() rejects it by length first.
    if (allDigits) return QueryKind::digits;
    if (allLetters) return QueryKind::letters;
    return QueryKind::none;
}

// Positions of the non-empty values, sorted by value (ties by position).
QList<qint32> sortedBy(const QList<QString> &values) {
    QList<qint32> out;
    out.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!values[i].isEmpty()) out.append(qint32(i));
    }
    // QString::compare orders by UTF-16 code units and is case-sensitive; breaking ties by
    // position keeps equal values in dictionary order.
    std::sort(out.begin(), out.end(), [&values](qint32 a, qint32 b) {
        const int c = values[a].compare(values[b]);
        return c != 0 ? c < 0 : a < b;
    });
    return out;
}

// Every value that begins with the prefix lies in one run of the sorted positions.
void appendPrefixRange(const QList<qint32> &sorted, const QList<QString> &values, const QString &prefix,
                       QList<qint32> &out) {
    // lower_bound lands on the first value not below the prefix, and every value starting with the
    // prefix sorts from there on. Example: the values "000001", "600000", "600036", "688001" with
    // prefix "60" yield the middle two and stop at "688001".
    auto it = std::lower_bound(sorted.cbegin(), sorted.cend(), prefix,
                               [&values](qint32 pos, const QString &p) { return values[pos].compare(p) < 0; });
    for (; it != sorted.cend() && values[*it].startsWith(prefix); ++it) out.append(*it);
}

}  // namespace

StockDictIndex::StockDictIndex(QList<StockDictItem> items) : items_(std::move(items)) {
    // Entries with empty fields still get a column slot, so positions line up with items_;
    // sortedBy leaves those empty slots out of the sorted lists.
    for (QList<QString> *column : {&code_, &name_, &codeLower_, &nameLower_, &pyLower_}) column->reserve(items_.size());
    for (const StockDictItem &item : std::as_const(items_)) {
        code_.append(item.code);
        name_.append(item.name);
        codeLower_.append(item.code.toLower());
        nameLower_.append(item.name.toLower());
        pyLower_.append(item.py.toLower());
    }
    byCode_ = sortedBy(code_);
    byName_ = sortedBy(name_);
    // Initials and codes are also sorted lowercased so that a lowercased letter query can match
    // them; names and digit codes keep their case.
    byPy_ = sortedBy(pyLower_);
    byCodeLower_ = sortedBy(codeLower_);
}

QList<qint32> StockDictIndex::match(const QString &query) const {
    if (query.size() < kMinQueryLength) return {};
    const QueryKind kind = stockDictSearchClassify(query);
    if (kind == QueryKind::none) return {};
    const QString lower = query.toLower();

    QList<qint32> hits;
    switch (kind) {
        case QueryKind::chinese:
            appendPrefixRange(byName_, name_, query, hits);
            break;
        case QueryKind::digits:
            appendPrefixRange(byCode_, code_, query, hits);
            break;
        case QueryKind::letters:
            // Two passes: one over the initials, then one over codes that contain letters.
            appendPrefixRange(byPy_, pyLower_, lower, hits);
            appendPrefixRange(byCodeLower_, codeLower_, lower, hits);
            break;
        case QueryKind::none:
            break;
    }
    // Back to the dictionary's order (an entry may match by initials and by code), exact matches first.
    std::sort(hits.begin(), hits.end());
    // Example: an entry whose initials and code both start with the query appears twice until this
    // line.
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    std::stable_partition(hits.begin(), hits.end(),
                          [this, &lower](qint32 pos) { return nameLower_[pos] == lower || pyLower_[pos] == lower; });
    return hits;
}

QList<StockDictItem> StockDictIndex::itemsAt(const QList<qint32> &positions, qsizetype count) const {
    // Example: a count of 20 with 7 positions gives 7 entries; a negative count gives all of them.
    const qsizetype n = count < 0 ? positions.size() : qMin(count, positions.size());
    QList<StockDictItem> out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) out.append(items_[positions[i]]);
    return out;
}
