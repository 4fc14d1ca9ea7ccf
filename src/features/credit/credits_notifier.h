#pragma once

// The credit records list without its widgets: the filter by kind and days, the pages loaded so
// far, and the cached records shown until the first page arrives. Each load carries a sequence
// number; an answer for a filter or page that is no longer the newest load is dropped, so a quick
// chip change never shows or appends the old filter's rows. A filter stays only with its answer:
// when the newest load fails, the filter goes back to the one the shown records were loaded with,
// so the chips and the next page agree with the rows on screen.

#include "data/api/credit_api.h"
#include "data/models/credit_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

struct CreditsFilter {
    std::optional<int> type;            // 1 recharges, 2 consumption, none for all
    std::optional<QString> start, end;  // "yyyy-MM-dd"

    // A set clear flag makes that field none; otherwise a given value replaces it.
    CreditsFilter copyWith(std::optional<int> newType = {}, std::optional<QString> newStart = {},
                           std::optional<QString> newEnd = {}, bool clearType = false, bool clearStart = false,
                           bool clearEnd = false) const;
    bool operator==(const CreditsFilter &) const = default;
};

struct FilterItem {
    std::optional<int> type;
    QString label;
};

struct CreditsState {
    static constexpr int kPageSize = 10;
    static constexpr int kMaxPages = 9999;

    QList<CreditTransaction> records;
    qint64 total = 0;
    int page = 1;
    CreditsFilter filter;
    bool loading = false;
    bool initialLoad = true;
    bool loadingMore = false;

    // "全部", "充值", "消耗".
    static const QList<FilterItem> &filterItems();
    // The total over 10 a page, rounded up, kept within 1..9999.
    static int totalPagesFor(qint64 total);
    int totalPages() const { return totalPagesFor(total); }
};

class CreditsNotifier : public QObject {
    Q_OBJECT
public:
    static inline const QString kTag = QStringLiteral("CreditsNotifier");

    // api: null for the app's credit client.
    explicit CreditsNotifier(std::shared_ptr<CreditApi> api = {}, QObject *parent = nullptr);

    const CreditsState &state() const { return state_; }

    // Never fails. A load of page 1 replaces the records, a later page appends.
    QCoro::Task<> load(int page, std::optional<CreditsFilter> filter = std::nullopt);
    void loadMore();
    void changeType(std::optional<int> type);
    void changeDateRange(std::optional<QString> start, std::optional<QString> end);
    QCoro::Task<> refresh();
    // The cached records, while nothing is shown and nothing has loaded yet.
    void injectCached(const QList<CreditTransaction> &records);

    // The records cache and the account copy of the list: "cache_credit_records_" and
    // "cache_credit_account_" with the user's id, or "guest" without a user.
    static QString recordsCacheKey();
    static QString accountCacheKey();

Q_SIGNALS:
    void recordsReplaced();  // the whole list is new
    void recordsAppended(int first, int count);
    void flagsChanged();  // loading, loadingMore, initialLoad, filter, total, page

private:
    std::shared_ptr<CreditApi> api() const;

    std::shared_ptr<CreditApi> api_;
    CreditsState state_;
    CreditsFilter shownFilter_;  // the filter of the records shown
    quint64 sequence_ = 0;
};
