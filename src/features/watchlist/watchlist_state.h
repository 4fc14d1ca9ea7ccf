#pragma once

// The state of the watchlist tab without its widgets: the watchlist in stored order and as the grid
// shows it, the loads and what starts them, the local search, pin and removal, industry names, and
// the add that the add-stock dialog starts. The page (WatchlistPage) only draws this state and
// forwards input to it.
//
// "Mounted" is the life of this object: every step after an await checks that it still exists.
// Each load carries a number; only the newest load's answer, and only for the user it was started
// for, is applied. A pin with its retries, a removal and an add are tied to the user they were
// started for too: once the user changed, what is left of them is dropped, so nothing goes out as,
// or lands in, the new user.

#include "data/local/stock_dict_search.h"
#include "data/models/stock_models.h"
#include "features/watchlist/watchlist_backend.h"
#include "features/watchlist/watchlist_rules.h"
#include "utils/pending_field.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class DioClient;
class StockDictManager;

struct WatchlistDeps {
    std::shared_ptr<WatchlistBackend> backend;  // default: RestWatchlistBackend on `client`
    std::shared_ptr<WatchlistTimers> timers;    // default: QTimer
    DioClient *client = nullptr;                // default: DioClient::instance()
    StockDictManager *dictionary = nullptr;     // default: StockDictManager::instance()
    std::function<QDateTime()> now;             // default: Clock::nowLocal
    // Asks whether to remove a stock, given its code and name (the page shows its dialog).
    std::function<QCoro::Task<bool>(QString code, QString name)> confirmRemove;
    // The page starts the state after its first frame; tests may hold it back.
    bool startOnFirstFrame = true;
};

class WatchlistState : public QObject {
    Q_OBJECT
public:
    // Named intervals; tests drive them through the injected timers.
    static constexpr std::chrono::milliseconds kLoadLimit{10000};
    static constexpr std::chrono::milliseconds kReloadAfterAdd{600};
    static constexpr std::chrono::milliseconds kFirstRetryDelay{1000};
    static constexpr std::chrono::milliseconds kSecondRetryDelay{2000};
    static constexpr int kPinAttempts = 3;
    // Industry-name look-ups running at once.
    static constexpr int kMaxIndustryLookups = 3;

    enum class AddOutcome { added, refused, failed, pageGone, userChanged };

    explicit WatchlistState(WatchlistDeps deps = {}, QObject *parent = nullptr);
    ~WatchlistState() override;

    // After the page's first frame: subscriptions, the first load and the dictionary copy.
    void start();

    // ---- state shown by the page ----
    const QList<UserStockItem> &stocks() const { return stocks_; }
    const QList<UserStockItem> &filtered() const { return filtered_; }
    QList<WatchlistRules::DisplayStock> display() const;
    bool isLoading() const { return loading_; }
    bool isRefreshing() const { return refreshing_; }
    const std::shared_ptr<WatchlistTimers> &timers() const { return deps_.timers; }
    // The dictionary copy, as the add-stock dialog searches it.
    std::shared_ptr<const StockDictIndex> dictionary() const { return dict_; }
    enum class Body { loading, grid, empty, noResult };
    Body body() const;

    // "cache_watchlist_" + the user key.
    QString cacheKey() const;
    // The signed-in user's id, else the client's, else "default".
    QString userKey() const;

    // ---- operations ----
    QCoro::Task<> loadStocks();
    QCoro::Task<> loadDict();
    // Reloads only when the cache key is older than 20 minutes; a call that finds a refresh of
    // this kind still loading returns at once. What the load raises reaches the caller.
    QCoro::Task<> refreshIfStale();
    void setSearchQuery(const QString &query);
    void togglePin(const QString &code, bool pin);
    QCoro::Task<> confirmAndRemove(QString code, QString name);
    bool isAdded(const QString &code) const;
    qint64 currentIntUserId() const;
    // The add of the dialog after its own checks: the request, then (while mounted) the toast,
    // the optimistic row, the cache and a reload 600 ms later.
    QCoro::Task<AddOutcome> addStock(StockDictItem entry);

    // Industry-name look-ups asked so far, and those running.
    const QStringList &industryLookupsAsked() const { return industryAsked_; }
    int industryLookupsRunning() const { return industryRunning_; }

    // The pin request with its retries; independent of any page, so it also finishes after the
    // page is gone. `userNow` tells the user key before each try; a try after it changed from the
    // key at the start is not made. Pins of one `writeKey` go out one after another, and one that a
    // newer pin replaced before it went out is not sent (see LatestWrite). True when it landed.
    static QCoro::Task<bool> pinInBackground(QString label, QString code, std::shared_ptr<WatchlistBackend> backend,
                                             std::shared_ptr<WatchlistTimers> timers,
                                             std::function<QString()> userNow = {}, QString writeKey = {});

Q_SIGNALS:
    void changed();

private:
    void refilter();
    // The pin the user chose whose request has not ended yet, over rows read from the cache or
    // the server.
    QList<UserStockItem> withPendingPin(QList<UserStockItem> rows) const;
    static QCoro::Task<> pinAndSettle(QPointer<WatchlistState> self, QString user, quint64 write, QString label,
                                      QString code, std::shared_ptr<WatchlistBackend> backend,
                                      std::shared_ptr<WatchlistTimers> timers, std::function<QString()> userNow,
                                      QString writeKey);
    void setDictionary(const QList<StockDictItem> &items);
    void onCacheCleared();
    void onDictRefreshed();
    void onUserMaybeChanged();
    void saveToCache() const;
    QList<UserStockItem> withFoundIndustries(QList<UserStockItem> rows) const;
    void enrichMissingIndustryNames(const QList<UserStockItem> &rows);
    void pumpIndustryLookups();
    QCoro::Task<> lookUpIndustry(QString code);

    WatchlistDeps deps_;

    QList<UserStockItem> stocks_;
    QList<UserStockItem> filtered_;
    bool loading_ = true;
    QString query_;
    std::shared_ptr<const StockDictIndex> dict_;
    WatchlistRules::DictIndustries dictIndustries_;
    bool refreshing_ = false;
    // The pin the user chose whose request has not ended, by user key: the server keeps one
    // pinned stock per user, so every pin and unpin writes that one field.
    struct PinChoice {
        QString code;
        bool pin = false;
    };
    PendingField<PinChoice> pendingPin_{QStringLiteral("watchlist-pin:")};
    QString lastUserKey_;
    quint64 loadSeq_ = 0;

    // Industry names: codes asked once in the page's life, those waiting for a free slot, and the
    // names found (kept for the rows of later loads).
    QStringList industryAsked_;
    QStringList industryQueue_;
    int industryRunning_ = 0;
    QHash<QString, QString> industryFound_;

    // Reloads due after adds, by number; each goes when it fires or with the page.
    std::map<quint64, std::unique_ptr<WatchlistTimer>> reloadTimers_;
    quint64 nextReload_ = 0;
    bool started_ = false;
};
