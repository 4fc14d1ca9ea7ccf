#pragma once

#include "data/models/stock_dict_models.h"

#include <QList>
#include <QString>

// The add-stock search over an in-memory copy of the dictionary, built once per copy so that each
// keystroke is one scan of prepared strings:
//  - fewer than 2 characters: nothing;
//  - a query holding a character in U+4E00..U+9FA5: names that begin with it;
//  - ASCII digits only: codes that begin with it;
//  - ASCII letters only: pinyin initials or codes that begin with it, case ignored;
//  - anything else (digits with letters, blanks, punctuation): nothing.
// Entries whose name or initials equal the query (case ignored) come first; otherwise the
// dictionary's order is kept.
class StockDictIndex {
public:
    static constexpr int kPageSize = 20;
    static constexpr int kMinQueryLength = 2;

    StockDictIndex() = default;
    explicit StockDictIndex(const QList<StockDictItem> &items);

    // All ranked matches of the query exactly as typed (not trimmed).
    QList<StockDictItem> search(const QString &query) const;
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }

    // The first `pages` pages of 20 of a result list.
    static QList<StockDictItem> firstPages(const QList<StockDictItem> &all, int pages);

private:
    struct Entry {
        StockDictItem item;
        QString codeLower;
        QString nameLower;
        QString pyLower;
    };
    QList<Entry> entries_;
};
