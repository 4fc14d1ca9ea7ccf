/*
 * Runs the add-stock search. Each field edit restarts a single-shot debounce timer; when it fires,
 * the text is matched against the page's dictionary copy, and the first page of hits is published
 * with resultsReset then changed. loadMore extends shown_ by one page from the same matches and
 * copy, emitting appended then changed. addFromDialog marks the code being added, awaits the
 * page's add and shows a toast when the page refuses it.
 */
#include "features/watchlist/add_stock_search.h"

#include "design/widgets/toast.h"
#include "utils/coro_guard.h"

AddStockSearch::AddStockSearch(WatchlistState *page, std::shared_ptr<WatchlistTimers> timers, QObject *parent)
    : QObject(parent), watchlist_(page), timers_(timers ? std::move(timers) : std::make_shared<WatchlistTimers>()) {}

void AddStockSearch::onSearchChanged(const QString &text) {
    query_ = text;
    // Assigning the new handle destroys the old one, which cancels its pending fire, so only the
    // last edit within kDebounce gets searched.
    debounce_ = timers_->startSingleShot(kDebounce, [this, text] {
        // Moves the fired handle out of debounce_, so it is released when this callback returns.
        const auto done = std::move(debounce_);
        doSearch(text);
    });
}

void AddStockSearch::doSearch(const QString &text) {
    // Every search starts again from the first page, whether or not the text is long enough to
    // match.
    page_ = 1;
    if (text.size() < StockDictIndex::kMinQueryLength) {
        matches_.clear();
        shown_.clear();
        Q_EMIT resultsReset();
        Q_EMIT changed();
        return;
    }
    // The copy is kept so that loadMore reads items from the same list that matches_ indexes into.
    index_ = watchlist_ ? watchlist_->dictionary() : nullptr;
    matches_ = index_ ? index_->match(text) : QList<qint32>();
    shown_ = index_ ? index_->itemsAt(matches_, kPageSize) : QList<StockDictItem>();
    Q_EMIT resultsReset();
    Q_EMIT changed();
}

void AddStockSearch::loadMore() {
    ++page_;
    const qsizetype from = shown_.size();
    const qsizetype to = StockDictIndex::shownCount(matches_.size(), page_);
    for (qsizetype i = from; i < to; ++i) shown_.append(index_->items()[matches_[i]]);
    // When the new page adds nothing, to equals from and only changed() is emitted.
    if (to > from) Q_EMIT appended(from, to - from);
    Q_EMIT changed();
}

AddStockSearch::Area AddStockSearch::area() const {
    if (query_.size() < StockDictIndex::kMinQueryLength) return Area::hint;
    if (!shown_.isEmpty()) return Area::results;
    return Area::nothing;
}

QCoro::Task<> AddStockSearch::addFromDialog(StockDictItem entry) {
    QPointer<WatchlistState> page = watchlist_;
    // A page that is gone, or a stock already on it, ends the add before addingCode_ is set.
    if (!page || page->isAdded(entry.code)) co_return;
    addingCode_ = entry.code;
    Q_EMIT changed();
    // The dialog may have closed meanwhile: the page has done its part.
    CoroGuard guard(this);
    const WatchlistState::AddOutcome outcome = co_await guard(page->addStock(entry));
    if (outcome == WatchlistState::AddOutcome::refused)
        ToastNotifier::instance().show(QStringLiteral("添加失败"), ToastType::error);
    addingCode_.reset();
    Q_EMIT changed();
}
