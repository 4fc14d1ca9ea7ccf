/*
 * Pages through the credit transactions under a type and date filter. Each load bumps sequence_ so
 * that only the newest one applies its answer. Page 1 replaces the records and later pages append,
 * each with its own signal, and flagsChanged follows every change of the loading flags.
 * shownFilter_ remembers the filter of the rows on screen, so a failed load can put it back.
 * injectCached fills the list from a cache until the first answer arrives.
 */
#include "features/credit/credits_notifier.h"

#include "data/providers/user_notifier.h"
#include "features/credit/credit_providers.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QPointer>
#include <algorithm>

CreditsFilter CreditsFilter::copyWith(std::optional<int> newType, std::optional<QString> newStart,
                                      std::optional<QString> newEnd, bool clearType, bool clearStart,
                                      bool clearEnd) const {
    CreditsFilter f = *this;
    // A clear flag wins over a new value, and a new value of none keeps the old one; e.g.
    // clearType with newType 2 still clears the type.
    if (clearType)
        f.type.reset();
    else if (newType)
        f.type = newType;
    if (clearStart)
        f.start.reset();
    else if (newStart)
        f.start = newStart;
    if (clearEnd)
        f.end.reset();
    else if (newEnd)
        f.end = newEnd;
    return f;
}

const QList<FilterItem> &CreditsState::filterItems() {
    static const QList<FilterItem> items{
        {std::nullopt, QStringLiteral("全部")}, {1, QStringLiteral("充值")}, {2, QStringLiteral("消耗")}};
    return items;
}

int CreditsState::totalPagesFor(qint64 total) {
    // Rounds up: a total of twice the page size plus one gives three pages. A total of 0 or less
    // still counts as one page, and the result never exceeds kMaxPages.
    const qint64 pages = total <= 0 ? 0 : (total + kPageSize - 1) / kPageSize;
    return int(std::clamp<qint64>(pages, 1, kMaxPages));
}

CreditsNotifier::CreditsNotifier(std::shared_ptr<CreditApi> api, QObject *parent)
    : QObject(parent), api_(std::move(api)) {}

std::shared_ptr<CreditApi> CreditsNotifier::api() const {
    if (api_) return api_;
    // The aliasing constructor with an empty owner gives a non-owning pointer to the provider's
    // client, so nothing here ever deletes it.
    return std::shared_ptr<CreditApi>(std::shared_ptr<CreditApi>(), &CreditApiProvider::api());
}

QString CreditsNotifier::recordsCacheKey() {
    return QStringLiteral("cache_credit_records_") + UserNotifier::instance().userKey(QStringLiteral("guest"));
}

QString CreditsNotifier::accountCacheKey() {
    return QStringLiteral("cache_credit_account_") + UserNotifier::instance().userKey(QStringLiteral("guest"));
}

QCoro::Task<> CreditsNotifier::load(int page, std::optional<CreditsFilter> filter) {
    const CreditsFilter f = filter.value_or(state_.filter);
    // Only page 1 under a different filter counts as a new list. A reload of the same filter and
    // any later page are flagged as loading more, and they keep the current rows.
    const bool changed = page == 1 && !(f == state_.filter);
    const quint64 sequence = ++sequence_;
    // A newer load owns the list now.
    CoroGuard guard(this, [this, sequence] { return sequence == sequence_; });
    state_.filter = f;
    state_.loading = true;
    state_.loadingMore = !changed;
    if (changed) state_.initialLoad = true;
    Q_EMIT flagsChanged();

    const auto client = api();
    try {
        PageResult<CreditTransaction> answer =
            co_await guard(client->getTransactions(page, CreditsState::kPageSize, f.type, f.start, f.end));
        // The filter becomes the shown one only once its rows have arrived.
        shownFilter_ = f;
        state_.total = answer.total;
        state_.page = page;
        state_.loading = state_.initialLoad = state_.loadingMore = false;
        if (page == 1) {
            state_.records = std::move(answer.records);
            Q_EMIT recordsReplaced();
        } else if (!answer.records.isEmpty()) {
            // The index of the first new row; e.g. with 20 rows shown and 20 more arriving, this
            // emits recordsAppended(20, 20).
            const int first = int(state_.records.size());
            state_.records += answer.records;
            Q_EMIT recordsAppended(first, int(answer.records.size()));
        }
        Q_EMIT flagsChanged();
    } catch (const std::exception &e) {
        Logger::w(kTag, QStringLiteral("load(page=%1) failed (keep prior records) | ").arg(page) + errorText(e) +
                            QStringLiteral("\n  ") + Logger::currentStack(1));
        // The rows on screen are still the old filter's: its chip, and its next page.
        state_.filter = shownFilter_;
        // page, total and records are left as they were, so the next loadMore asks for the same
        // page again.
        state_.loading = state_.initialLoad = state_.loadingMore = false;
        Q_EMIT flagsChanged();
    }
}

void CreditsNotifier::loadMore() {
    // Nothing starts while a load runs or once the last page is shown.
    if (state_.loadingMore || state_.loading || state_.page >= state_.totalPages()) return;
    detach(load(state_.page + 1));
}

void CreditsNotifier::changeType(std::optional<int> type) {
    // A none type sets the clear flag, so choosing "全部" drops the type filter instead of keeping
    // the old one.
    detach(load(1, state_.filter.copyWith(type, {}, {}, !type)));
}

void CreditsNotifier::changeDateRange(std::optional<QString> start, std::optional<QString> end) {
    // A missing start or end clears that bound; the type is kept.
    detach(load(1, state_.filter.copyWith({}, start, end, false, !start, !end)));
}

QCoro::Task<> CreditsNotifier::refresh() {
    co_await load(1);
}

void CreditsNotifier::injectCached(const QList<CreditTransaction> &records) {
    // Cached rows are taken only before the first answer, while the list is empty and still in its
    // initial load.
    if (!state_.records.isEmpty() || !state_.initialLoad) return;
    state_.records = records;
    shownFilter_ = state_.filter;
    // The total is just the cached count, so paging follows the cache until a real answer replaces
    // it.
    state_.total = records.size();
    state_.loading = false;
    state_.initialLoad = false;
    Q_EMIT recordsReplaced();
    Q_EMIT flagsChanged();
}
