#pragma once

// The add-stock dialog without its widgets: the query, the debounced search over the page's
// dictionary copy, the pages of 20 results and the code being added. It lives as long as one
// opening of the dialog; an add that is still under way when it goes completes against the page.

#include "data/local/stock_dict_search.h"
#include "features/watchlist/watchlist_backend.h"
#include "features/watchlist/watchlist_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>
#include <optional>

class AddStockSearch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDebounce{300};
    static constexpr int kPageSize = StockDictIndex::kPageSize;

    // What the result area shows.
    enum class Area { hint, results, nothing };

    AddStockSearch(WatchlistState *page, std::shared_ptr<WatchlistTimers> timers = {}, QObject *parent = nullptr);

    // The field changed: the last text within 300 ms is searched.
    void onSearchChanged(const QString &text);
    // One search of the text exactly as typed.
    void doSearch(const QString &text);
    void loadMore();
    QCoro::Task<> addFromDialog(StockDictItem entry);

    const QString &query() const { return query_; }
    int page() const { return page_; }
    qsizetype totalCount() const { return matches_.size(); }
    const QList<StockDictItem> &shown() const { return shown_; }
    bool hasMore() const { return shown_.size() < matches_.size(); }
    const std::optional<QString> &addingCode() const { return addingCode_; }
    bool isAdded(const QString &code) const { return watchlist_ && watchlist_->isAdded(code); }
    Area area() const;

Q_SIGNALS:
    // A search replaced the results (changed() follows).
    void resultsReset();
    // More rows were appended to shown() (changed() follows).
    void appended(qsizetype from, qsizetype count);
    // The dialog rebuilds: a search ran, more were shown, or an add began or ended.
    void changed();

private:
    QPointer<WatchlistState> watchlist_;
    std::shared_ptr<WatchlistTimers> timers_;
    QString query_;
    std::shared_ptr<const StockDictIndex> index_;  // the copy the current results come from
    QList<qint32> matches_;
    QList<StockDictItem> shown_;
    int page_ = 1;
    std::unique_ptr<WatchlistTimer> debounce_;
    std::optional<QString> addingCode_;
};
