#pragma once

#include "data/api/stock_company_api.h"
#include "data/models/stock_dict_models.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class DioClient;

// The local stock dictionary: entries in memory, a copy in stock_dict.json (+ stock_dict_meta.json)
// in the application-support directory, the packaged asset as the last resort, and a silent,
// versioned refresh from the server in the background. One per process (instance()); tests make
// their own.
class StockDictManager : public QObject {
    Q_OBJECT
public:
    // The dictionary's metadata: version, when the client last confirmed or replaced the dictionary
    // (local epoch ms), and its entry count.
    struct Meta {
        qint64 version = 0;
        qint64 updatedAt = 0;
        qint64 itemCount = 0;

        // Each key must be a number (truncated) or absent; another kind throws json::KindError.
        static Meta fromJson(const QJsonObject &o);
        QByteArray toJson() const;  // {"version", "updatedAt", "itemCount"} in this order
        bool operator==(const Meta &) const = default;
    };

    static constexpr qint64 kSoftExpiryMs = 259'200'000;  // 3 days
    static constexpr qint64 kHardExpiryMs = 604'800'000;  // 7 days
    static constexpr int kMaxRetries = 3;
    // Retry n of an empty dictionary waits n times this step; tests shrink it.
    static inline std::chrono::milliseconds retryStep{5000};
    // The packaged dictionary; tests point it elsewhere.
    static inline QString assetPath = QStringLiteral(":/stockDict.json");
    static inline const QString kDictFile = QStringLiteral("stock_dict.json");
    static inline const QString kDictTmpFile = QStringLiteral("stock_dict.tmp");
    static inline const QString kMetaFile = QStringLiteral("stock_dict_meta.json");

    static StockDictManager &instance();
    explicit StockDictManager(DioClient &client, QObject *parent = nullptr);
    // On `api` instead of the server's resource on a client (tests).
    explicit StockDictManager(std::shared_ptr<StockCompanyApi> api, QObject *parent = nullptr);
    ~StockDictManager() override;

    // The dictionary from memory, else the dictionary files, else the packaged asset; may start a
    // background refresh nobody waits for. Never fails; empty means no dictionary yet.
    QCoro::Task<QList<StockDictItem>> init();
    QList<StockDictItem> currentItems() const { return items_; }

    const std::optional<Meta> &meta() const { return meta_; }
    bool isRefreshing() const { return refreshing_; }

    // Reads and decodes the packaged asset (any failure is logged and gives an empty list).
    static QList<StockDictItem> loadFromAssets();

Q_SIGNALS:
    // After every refresh that replaced the entries; delivered in a later turn of the event loop.
    void refreshed();

private:
    struct CacheRead {
        std::optional<Meta> meta;
        QList<StockDictItem> items;
    };
    static CacheRead readCache();
    static void writeCache(const QList<StockDictItem> &items);  // throws std::runtime_error
    static void writeMeta(const Meta &meta);                    // logs its own failure

    void scheduleSilentRefreshIfNeeded();
    // The version a refresh may claim: only one that describes the entries held.
    std::optional<qint64> heldVersion() const;
    void startRefresh(std::optional<qint64> version, bool retryOnEmpty);
    QCoro::Task<> silentRefresh(std::optional<qint64> version, bool retryOnEmpty);
    QCoro::Task<> doRefresh(std::optional<qint64> version);
    void scheduleRetry(int attempt);
    QCoro::Task<> runRetry(int attempt);
    void onCacheCleared();

    std::shared_ptr<StockCompanyApi> api_;  // each request's frame holds a copy
    QList<StockDictItem> items_;
    std::optional<Meta> meta_;
    // The entries are those of the dictionary file that meta_ describes (read from it, or written
    // by a refresh); entries from the asset are not, whatever version the metadata holds.
    bool entriesMatchMeta_ = false;
    bool initialized_ = false;
    bool refreshing_ = false;
    bool subscribed_ = false;
};
