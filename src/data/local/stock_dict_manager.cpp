/*
 * Keeps the stock dictionary in memory and serves it from the first source that yields entries:
 * the dictionary file with its metadata file, then the packaged asset, then nothing. init() picks
 * the source, and any of its paths may detach a background refresh through startRefresh,
 * silentRefresh and doRefresh. That refresh asks the server for anything newer than heldVersion(),
 * writes the dictionary file before the metadata, and only then replaces the entries. The
 * refreshing_ flag allows one refresh at a time. A refresh that asked for retries and leaves the
 * dictionary empty starts a chain of up to kMaxRetries delayed attempts, and a cache-cleared event
 * drops everything and restarts that chain.
 */
#include "data/local/stock_dict_manager.h"

#include "data/local/cache_event_bus.h"
#include "data/models/json_reader.h"
#include "data/models/json_writer.h"
#include "data/network/dio_client.h"
#include "utils/app_paths.h"
#include "utils/async.h"
#include "utils/atomic_file.h"
#include "utils/clock.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"
#include "utils/resources.h"

#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <stdexcept>

namespace {

const QString kStockDictManagerTag = QStringLiteral("StockDictMgr");

// Text for log lines: the number, or "null" when absent.
QString stockDictManagerOrNull(const std::optional<qint64> &v) {
    return v ? QString::number(*v) : QStringLiteral("null");
}
QString stockDictManagerBoolText(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Epoch milliseconds as local "yyyy-MM-ddTHH:mm:ss"; "null" for a missing or non-positive value.
QString fmtTs(const std::optional<qint64> &ms) {
    if (!ms || *ms <= 0) return QStringLiteral("null");
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(*ms);
    if (!t.isValid()) return QString::number(*ms);
    // ISO text with milliseconds begins "yyyy-MM-ddTHH:mm:ss", so keeping 19 characters drops the
    // milliseconds and anything after them.
    return t.toString(Qt::ISODateWithMs).left(19);
}

// Logs at error level with the current stack; the error text is appended to the message and also
// passed as the separate error argument.
void logError(const QString &message, const QString &error) {
    Logger::e(kStockDictManagerTag, message + error, error, Logger::currentStack());
}

}  // namespace

StockDictManager::Meta StockDictManager::Meta::fromJson(const QJsonObject &o) {
    // Missing keys read as 0, which scheduleSilentRefreshIfNeeded treats as unusable metadata and
    // answers with a refresh.
    return Meta{json::strictTruncatedInt(o, QStringLiteral("version"), 0),
                json::strictTruncatedInt(o, QStringLiteral("updatedAt"), 0),
                json::strictTruncatedInt(o, QStringLiteral("itemCount"), 0)};
}

QByteArray StockDictManager::Meta::toJson() const {
    json::ObjectWriter w;
    w.add(u"version", version).add(u"updatedAt", updatedAt).add(u"itemCount", itemCount);
    return w.bytes();
}

StockDictManager &StockDictManager::instance() {
    // Never deleted, so the single instance stays valid for the whole process, including for
    // refreshes that nobody awaits.
    static StockDictManager *manager = new StockDictManager(DioClient::instance());  // lives for the process
    return *manager;
}

StockDictManager::StockDictManager(DioClient &client, QObject *parent)
    : StockDictManager(std::make_shared<StockCompanyApi>(client), parent) {}

StockDictManager::StockDictManager(std::shared_ptr<StockCompanyApi> api, QObject *parent)
    : QObject(parent), api_(std::move(api)) {}

StockDictManager::~StockDictManager() = default;

QCoro::Task<QList<StockDictItem>> StockDictManager::init() {
    // Connects only on the first call, so repeated init() calls don't deliver onCacheCleared more
    // than once per event.
    if (!subscribed_) {
        subscribed_ = true;
        connect(&CacheEventBus::instance(), &CacheEventBus::cacheCleared, this, &StockDictManager::onCacheCleared);
    }
    // Later calls are served from memory; an initialized manager with no entries falls through and
    // reads the files again.
    if (initialized_ && !items_.isEmpty()) {
        scheduleSilentRefreshIfNeeded();
        // Copies, never the member itself: QCoro 0.8 moves from any non-const lvalue given to co_return.
        co_return QList<StockDictItem>(items_);
    }
    initialized_ = true;

    // readCache returns metadata only together with decoded entries, so meta_ becomes empty when
    // the dictionary file is missing or unreadable.
    CacheRead cached = readCache();
    meta_ = cached.meta;
    if (!cached.items.isEmpty()) {
        items_ = std::move(cached.items);
        // Entries from the file are the ones its metadata describes, so heldVersion() may now
        // report meta_'s version and the server can answer that nothing changed.
        entriesMatchMeta_ = true;
        Logger::i(kStockDictManagerTag,
                  QStringLiteral("init 使用本地缓存: items=%1, version=%2, updatedAt=%3")
                      .arg(items_.size())
                      .arg(stockDictManagerOrNull(meta_ ? std::optional<qint64>(meta_->version) : std::nullopt),
                           fmtTs(meta_ ? std::optional<qint64>(meta_->updatedAt) : std::nullopt)));
        // With entries from the file, a refresh starts only if the metadata says the copy is stale
        // or unusable.
        scheduleSilentRefreshIfNeeded();
        co_return QList<StockDictItem>(items_);
    }

    QList<StockDictItem> asset = loadFromAssets();
    if (!asset.isEmpty()) {
        items_ = std::move(asset);
        // Asset entries are not what meta_ describes, so heldVersion() gives no version and the
        // refresh, which runs whatever the metadata's age, asks for the full dictionary.
        entriesMatchMeta_ = false;
        Logger::i(kStockDictManagerTag, QStringLiteral("init 使用打包静态资源兜底: items=%1").arg(items_.size()));
        startRefresh(heldVersion(), false);
        co_return QList<StockDictItem>(items_);
    }

    Logger::w(kStockDictManagerTag, QStringLiteral("init: 缓存 + 静态资源均为空，将依赖兜底实时搜索接口"));
    items_.clear();
    entriesMatchMeta_ = false;
    // With nothing to show, ask for the full dictionary and retry after a delay while it stays
    // empty; callers get an empty list meanwhile.
    startRefresh(std::nullopt, true);
    co_return {};
}

std::optional<qint64> StockDictManager::heldVersion() const {
    // Example: a file that decodes to an empty list with metadata version 12 leads to the asset
    // fallback, where entriesMatchMeta_ is false, so this returns nullopt, not 12.
    if (meta_ && entriesMatchMeta_) return meta_->version;
    return std::nullopt;
}

StockDictManager::CacheRead StockDictManager::readCache() {
    CacheRead out;
    QFile dictFile(AppPaths::file(kDictFile));
    // Without the dictionary file the metadata file is not read at all.
    if (!dictFile.exists()) return out;

    std::optional<Meta> meta;
    QFile metaFile(AppPaths::file(kMetaFile));
    if (metaFile.exists() && metaFile.open(QIODevice::ReadOnly)) {
        const auto parsed = json::parse(metaFile.readAll());
        if (parsed && parsed->isObject()) {
            try {
                meta = Meta::fromJson(parsed->toObject());
            } catch (const std::exception &) {
                // Corrupt metadata counts as none: the next staleness test refreshes.
            }
        }
    }

    // A dictionary file that exists but can't be opened or decoded is logged and treated as
    // absent, and the metadata read above is discarded with it.
    if (!dictFile.open(QIODevice::ReadOnly)) {
        logError(QStringLiteral("_readCache failed: "),
                 QStringLiteral("FileSystemException: %1").arg(dictFile.errorString()));
        return out;
    }
    QString error;
    auto items = StockDictItem::listFromJson(dictFile.readAll(), &error);
    if (!items) {
        logError(QStringLiteral("_readCache failed: "), error);
        return out;
    }
    // A list that decodes but is empty still returns here with its metadata; init() then moves on
    // to the asset.
    out.meta = meta;
    out.items = std::move(*items);
    return out;
}

QList<StockDictItem> StockDictManager::loadFromAssets() {
    initAppResources();
    QFile file(assetPath);
    if (!file.open(QIODevice::ReadOnly)) {
        logError(QStringLiteral("_loadFromAssets failed: "),
                 QStringLiteral("Unable to load asset: \"%1\" (%2)").arg(assetPath, file.errorString()));
        return {};
    }
    QString error;
    auto items = StockDictItem::listFromJson(file.readAll(), &error);
    if (!items) {
        logError(QStringLiteral("_loadFromAssets failed: "), error);
        return {};
    }
    return std::move(*items);
}

void StockDictManager::writeCache(const QList<StockDictItem> &items) {
    QString error;
    // Written through a temporary file; the throw reaches silentRefresh before doRefresh has
    // changed meta_ or items_.
    if (!AtomicFile::write(AppPaths::file(kDictFile), StockDictItem::listToJson(items), &error,
                           AppPaths::file(kDictTmpFile)))
        throw std::runtime_error(QStringLiteral("FileSystemException: %1").arg(error).toStdString());
}

void StockDictManager::writeMeta(const Meta &meta) {
    QFile file(AppPaths::file(kMetaFile));
    const QByteArray bytes = meta.toJson();
    // The metadata is rewritten in place, and a failure is only logged, so the in-memory update
    // still goes ahead.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        logError(QStringLiteral("_writeMeta failed: "),
                 QStringLiteral("FileSystemException: %1").arg(file.errorString()));
}

void StockDictManager::scheduleSilentRefreshIfNeeded() {
    bool needed = false;
    bool hardExpired = false;
    // Missing metadata, or a version or count of 0, always asks for a refresh.
    if (!meta_ || meta_->version == 0 || meta_->itemCount == 0) {
        needed = true;
        hardExpired = true;
    } else {
        // Example: an updatedAt four days old gives an age of 345,600,000 ms, above the
        // 259,200,000 soft limit but below the 604,800,000 hard one, so a refresh starts with
        // hardExpired false; hardExpired only changes the log line. An updatedAt in the future
        // gives a negative age and no refresh.
        const qint64 age = Clock::nowMs() - meta_->updatedAt;
        hardExpired = age > kHardExpiryMs;
        needed = hardExpired || age > kSoftExpiryMs;
    }
    if (!needed) return;
    Logger::i(
        kStockDictManagerTag,
        QStringLiteral("触发静默刷新 (hardExpired=%1, meta.version=%2, meta.itemCount=%3, softDays=3, hardDays=7)")
            .arg(stockDictManagerBoolText(hardExpired),
                 stockDictManagerOrNull(meta_ ? std::optional<qint64>(meta_->version) : std::nullopt),
                 stockDictManagerOrNull(meta_ ? std::optional<qint64>(meta_->itemCount) : std::nullopt)));
    startRefresh(heldVersion(), false);
}

void StockDictManager::startRefresh(std::optional<qint64> version, bool retryOnEmpty) {
    // Nobody awaits this task, so its errors have to be handled inside silentRefresh.
    detach(silentRefresh(version, retryOnEmpty));
}

QCoro::Task<> StockDictManager::silentRefresh(std::optional<qint64> version, bool retryOnEmpty) {
    // A second request while a refresh runs is dropped, not queued, and its retry request is
    // dropped with it.
    if (refreshing_) {
        Logger::i(kStockDictManagerTag, QStringLiteral("silentRefresh skipped (refreshing lock)"));
        co_return;
    }
    CoroGuard guard(this);
    refreshing_ = true;
    try {
        co_await guard(doRefresh(version));
    } catch (const std::exception &e) {
        logError(QStringLiteral("silentRefresh error: "), errorText(e));
    }
    refreshing_ = false;
    // Only attempt 1 of a retry chain starts here; runRetry schedules the later ones.
    if (retryOnEmpty && items_.isEmpty()) scheduleRetry(1);
}

QCoro::Task<> StockDictManager::doRefresh(std::optional<qint64> version) {
    Logger::i(kStockDictManagerTag,
              QStringLiteral("silentRefresh start, clientVersion=%1").arg(stockDictManagerOrNull(version)));
    CoroGuard guard(this);
    // The frame holds its own reference, so the API object stays owned across the await.
    const std::shared_ptr<StockCompanyApi> api = api_;
    StockDictAllResult r = co_await guard(api->getAll(version));
    // A failed answer leaves the entries, the metadata and updatedAt untouched, so the next
    // staleness check tries again.
    if (!r.success) {
        Logger::w(kStockDictManagerTag, QStringLiteral("silentRefresh: API 返回 success=false"));
        co_return;
    }
    if (r.updated) {
        // An update without entries would wipe the dictionary, so it is discarded and the old copy
        // kept.
        if (r.items.isEmpty()) {
            Logger::w(kStockDictManagerTag, QStringLiteral("silentRefresh: updated=true 但 data 为空，丢弃本次更新"));
            co_return;
        }
        // File first: if writing throws, meta_ and items_ still describe the previous dictionary.
        writeCache(r.items);
        // itemCount is read from r.items here, before the move below leaves r.items empty.
        meta_ = Meta{r.version, Clock::nowMs(), r.items.size()};
        writeMeta(*meta_);
        items_ = std::move(r.items);
        entriesMatchMeta_ = true;
        Logger::i(kStockDictManagerTag,
                  QStringLiteral("silentRefresh success: version=%1, items=%2").arg(r.version).arg(items_.size()));
        // Queued, so listeners run in a later turn of the event loop, after this coroutine has
        // finished updating its state.
        QMetaObject::invokeMethod(this, &StockDictManager::refreshed, Qt::QueuedConnection);
        co_return;
    }
    Logger::i(kStockDictManagerTag, QStringLiteral("silentRefresh: 版本一致（updated=false），仅更新 meta.updatedAt"));
    // The server reports no change, so the entries stay and only updatedAt is renewed, which
    // restarts the 3-day clock. A version of 0 from the server keeps the old version, and the
    // count comes from the metadata, or from the entries when there is none.
    const qint64 version2 = r.version != 0 ? r.version : (meta_ ? meta_->version : 0);
    const qint64 count = meta_ ? meta_->itemCount : items_.size();
    meta_ = Meta{version2, Clock::nowMs(), count};
    writeMeta(*meta_);
}

void StockDictManager::scheduleRetry(int attempt) {
    // Attempts outside 1..kMaxRetries are ignored.
    if (attempt < 1 || attempt > kMaxRetries) return;
    // Example with the default 5000 ms step: attempts 1, 2 and 3 wait 5 s, 10 s and 15 s.
    const auto delay = retryStep * attempt;
    Logger::i(kStockDictManagerTag, QStringLiteral("字典为空，%1s 后重试 (第 %2/%3 次)")
                                        .arg(QString::number(double(delay.count()) / 1000.0))
                                        .arg(attempt)
                                        .arg(kMaxRetries));
    // With this as the timer's context object, the callback does not run if the manager has been
    // destroyed.
    QTimer::singleShot(delay, this, [this, attempt] { detach(runRetry(attempt)); });
}

QCoro::Task<> StockDictManager::runRetry(int attempt) {
    // A refresh that filled the dictionary in the meantime ends the chain.
    if (!items_.isEmpty()) {
        Logger::i(kStockDictManagerTag, QStringLiteral("重试前字典已就绪，跳过"));
        co_return;
    }
    CoroGuard guard(this);
    // Clears the refresh flag so that silentRefresh below is not skipped because of it.
    refreshing_ = false;
    // retryOnEmpty is false so this call does not open a new chain at attempt 1; the chain
    // continues below instead.
    co_await guard(silentRefresh(std::nullopt, false));
    if (!items_.isEmpty()) co_return;
    if (attempt < kMaxRetries)
        scheduleRetry(attempt + 1);
    else
        Logger::w(kStockDictManagerTag, QStringLiteral("字典生成重试已达上限(3次)，放弃"));
}

void StockDictManager::onCacheCleared() {
    Logger::i(kStockDictManagerTag, QStringLiteral("收到缓存清除事件，清空字典内存缓存并强制刷新"));
    // Entries, metadata and the held version are dropped together, so the refresh below asks for
    // the full dictionary and retries while it stays empty.
    items_.clear();
    meta_.reset();
    entriesMatchMeta_ = false;
    refreshing_ = false;
    startRefresh(std::nullopt, true);
}
