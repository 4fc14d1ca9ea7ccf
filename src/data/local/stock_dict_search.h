#pragma once

#include "data/models/stock_dict_models.h"

#include <QList>
#include <QString>

// The add-stock search over an in-memory copy of the dictionary:
//  - fewer than 2 characters: nothing;
//  - a query holding a character in U+4E00..U+9FA5: names that begin with it;
//  - ASCII digits only: codes that begin with it;
//  - ASCII letters only: pinyin initials or codes that begin with it, case ignored;
//  - anything else (digits with letters, blanks, punctuation): nothing.
// Entries whose name or initials equal the query (case ignored) come first; otherwise the
// dictionary's order is kept.
// Built once per copy of the dictionary: codes, names and initials are kept sorted, so a keystroke
// costs two binary searches plus the matches themselves, not a scan of every entry.
class StockDictIndex {
public:
    static constexpr int kPageSize = 20;
    static constexpr int kMinQueryLength = 2;

    StockDictIndex() = default;
    explicit StockDictIndex(QList<StockDictItem> items);

    // The ranked matches of the query exactly as typed (not trimmed), as positions in items().
    QList<qint32> match(const QString &query) const;
    // The first `count` of the ranked matches as entries (all of them with -1).
    QList<StockDictItem> itemsAt(const QList<qint32> &positions, qsizetype count = -1) const;
    // All ranked matches as entries.
    QList<StockDictItem> search(const QString &query) const { return itemsAt(match(query)); }

    const QList<StockDictItem> &items() const { return items_; }
    qsizetype size() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }

    // How many of `total` results `pages` pages of 20 show.
    static qsizetype shownCount(qsizetype total, int pages) {
        return qMin(total, qsizetype(qMax(pages, 0)) * kPageSize);
    }

private:
    QList<StockDictItem> items_;
    QList<QString> code_, name_, codeLower_, nameLower_, pyLower_;
    // Positions of the entries with a non-empty field, sorted by that field.
    QList<qint32> byCode_, byName_, byPy_, byCodeLower_;
};
