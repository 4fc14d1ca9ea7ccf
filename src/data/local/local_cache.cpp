/*
 * Stores cache entries as versioned JSON envelope files, plus a per-key table of fetch stamps.
 * Writes go through writeEnvelope, which wraps compact data in {"_v":kVersion,"data":...} and
 * writes it atomically. Reads go through readRawOrHeal, which deletes empty, unparseable or
 * wrong-version files; loadObject and loadObjects then unwrap the envelope. The stamps are read
 * lazily from cache_last_fetch_ts.json into a static table on first use and rewritten whole by
 * each setLastFetchTs. clearUserCache removes one user's files and the shared ones, drops the
 * stamps, forgets the list reloads and then posts the cache-cleared event.
 */
#include "data/local/local_cache.h"

#include "data/local/cache_event_bus.h"
#include "data/local/conversation_cache.h"
#include "data/local/list_reloads.h"
#include "data/models/json_reader.h"
#include "data/network/settings_store.h"
#include "utils/app_paths.h"
#include "utils/atomic_file.h"
#include "utils/clock.h"
#include "utils/logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <cmath>

namespace {

const QString kLocalCacheTag = QStringLiteral("LocalCache");
const QString kStampsKey = QStringLiteral("cache_last_fetch_ts");

void warn(const QString &message) {
    Logger::w(kLocalCacheTag, message);
}

// The file of a key. A key is one safe file-name part: the user or thread id inside it may come
// from the server, and must neither leave the folder nor name an alternate stream on Windows.
std::optional<QString> fileOf(const QString &key) {
    if (!AppPaths::isSafeNamePart(key)) {
        warn(QStringLiteral("key is not a safe file name, nothing is read or written: %1").arg(key));
        return std::nullopt;
    }
    // The key plus ".json", placed by AppPaths::file: key "cache_agents_u1" gives the file
    // cache_agents_u1.json.
    return AppPaths::file(key + QStringLiteral(".json"));
}

void removeQuietly(const QString &key) {
    // The result of the removal is ignored, so a failed deletion leaves no log entry.
    if (const auto path = fileOf(key)) QFile::remove(*path);
}

// Reads a cache file and deletes it when it is empty, not JSON, or of another version.
std::optional<QJsonValue> readRawOrHeal(const QString &key) {
    const auto located = fileOf(key);
    if (!located) return std::nullopt;
    const QString path = *located;
    QFile file(path);
    // A missing file is the ordinary cold-cache case and returns none without a warning.
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        warn(QStringLiteral("%1 read failed: %2").arg(key, file.errorString()));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // A file holding only whitespace counts as empty and is deleted.
    if (bytes.trimmed().isEmpty()) {
        if (!QFile::remove(path)) {
            warn(QStringLiteral("%1 read failed: cannot delete empty file").arg(key));
            return std::nullopt;
        }
        warn(QStringLiteral("%1 为空文件，已清理").arg(key));
        return std::nullopt;
    }
    QString error;
    const auto parsed = json::parse(bytes, &error);
    if (!parsed) {
        QFile::remove(path);
        warn(QStringLiteral("%1 JSON 格式损坏已删除: %2").arg(key, error));
        return std::nullopt;
    }
    // Only objects that carry "_v" are version-checked. A bare array, or an object without "_v",
    // passes through as the older layout, which loadObject and loadObjects still accept.
    if (parsed->isObject()) {
        const QJsonObject object = parsed->toObject();
        if (object.contains(QStringLiteral("_v"))) {
            const QJsonValue value = object.value(QStringLiteral("_v"));
            // A null "_v" passes both checks and is treated as current. A value that is not an
            // integer literal, such as 1.5 or "1", causes the file to be discarded.
            if (!value.isNull() && !json::isIntegerLiteral(value)) {
                if (!QFile::remove(path)) {
                    warn(QStringLiteral("%1 read failed: cannot delete").arg(key));
                    return std::nullopt;
                }
                warn(QStringLiteral("%1 版本号非整型（_v=%2），已丢弃").arg(key, json::toText(value)));
                return std::nullopt;
            }
            // With kVersion 1, a file written with "_v": 2 is deleted and reads as absent.
            if (!value.isNull() && value.toInteger() != LocalCache::kVersion) {
                if (!QFile::remove(path)) {
                    warn(QStringLiteral("%1 read failed: cannot delete").arg(key));
                    return std::nullopt;
                }
                warn(QStringLiteral("%1 版本不匹配（本地=%2，当前=%3），已丢弃该缓存")
                         .arg(key)
                         .arg(value.toInteger())
                         .arg(LocalCache::kVersion));
                return std::nullopt;
            }
        }
    }
    return parsed;
}

void writeEnvelope(const QString &key, const QByteArray &dataJson, const char *operation) {
    // dataJson is spliced in as raw bytes, so it must already be valid JSON. Both callers pass
    // compact QJsonDocument output or the literal null.
    const QByteArray text = "{\"_v\":" + QByteArray::number(LocalCache::kVersion) + ",\"data\":" + dataJson + "}";
    const auto path = fileOf(key);
    QString error;
    if (!path) return;
    if (!AtomicFile::write(*path, text, &error))
        warn(QStringLiteral("%1 %2 failed: %3").arg(QLatin1String(operation), key, error));
}

struct Stamps {
    // Set once the file has been read or a read was tried. Assigning Stamps{} clears it, which
    // forces a fresh read on the next access.
    bool loaded = false;
    QHash<QString, qint64> table;
};

Stamps &stamps() {
    static Stamps instance;
    return instance;
}

QHash<QString, qint64> &stampTable() {
    Stamps &current = stamps();
    if (current.loaded) return current.table;
    // The flag is set before reading, so a failed or malformed read is not retried; the table
    // starts empty and fills through setLastFetchTs.
    current.loaded = true;
    current.table.clear();
    QFile file(*fileOf(kStampsKey));
    if (!file.exists()) return current.table;
    if (!file.open(QIODevice::ReadOnly)) {
        warn(QStringLiteral("_loadLastFetchTsMap failed: %1").arg(file.errorString()));
        return current.table;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty()) return current.table;
    QString error;
    const auto parsed = json::parse(bytes, &error);
    if (!parsed || !parsed->isObject()) {
        warn(
            QStringLiteral("_loadLastFetchTsMap failed: %1").arg(parsed ? QStringLiteral("not a JSON object") : error));
        return current.table;
    }
    const QJsonObject object = parsed->toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Values that are not numbers, such as strings or nested objects, are skipped.
        if (!it.value().isDouble()) continue;
        // A stamp beyond the 64-bit range is skipped like one of another kind.
        const qint64 ms = json::isIntegerLiteral(it.value()) ? it.value().toInteger()
                                                             : json::truncatedInt64(it.value().toDouble()).value_or(0);
        // Zero and negative stamps are dropped, so their keys read as never fetched and therefore
        // stale.
        if (ms > 0) current.table.insert(it.key(), ms);
    }
    return current.table;
}

}  // namespace

void LocalCache::saveValue(const QString &key, const QJsonValue &data) {
    QByteArray dataJson;
    // Strings, numbers, booleans and null are all stored as "data": null. saveValue(key, 5) writes
    // {"_v":1,"data":null}, which loadObject later returns as none.
    if (data.isObject())
        dataJson = QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact);
    else if (data.isArray())
        dataJson = QJsonDocument(data.toArray()).toJson(QJsonDocument::Compact);
    else
        dataJson = "null";
    writeEnvelope(key, dataJson, "save");
}

void LocalCache::saveArray(const QString &key, const QJsonArray &array) {
    writeEnvelope(key, QJsonDocument(array).toJson(QJsonDocument::Compact), "saveList");
}

std::optional<QJsonObject> LocalCache::loadObject(const QString &key) {
    const auto raw = readRawOrHeal(key);
    if (!raw || !raw->isObject()) return std::nullopt;
    const QJsonObject object = raw->toObject();
    // An object without "_v" is returned whole as the data, which is the older layout without an
    // envelope.
    if (!object.contains(QStringLiteral("_v"))) return object;
    const QJsonValue data = object.value(QStringLiteral("data"));
    // Data of another kind, such as an array or null, gives none, but the file is kept.
    if (!data.isObject()) return std::nullopt;
    return data.toObject();
}

QList<QJsonObject> LocalCache::loadObjects(const QString &key) {
    QList<QJsonObject> out;
    const auto raw = readRawOrHeal(key);
    if (!raw) return out;
    QJsonArray items;
    if (raw->isArray()) {
        items = raw->toArray();
    } else if (raw->isObject() && raw->toObject().contains(QStringLiteral("_v")) &&
               raw->toObject().value(QStringLiteral("data")).isArray()) {
        items = raw->toObject().value(QStringLiteral("data")).toArray();
    } else {
        // Anything else is deleted: a bare object, or an envelope whose data is an object. A key
        // written by saveValue and then read with loadObjects therefore loses its file.
        removeQuietly(key);
        warn(QStringLiteral("%1 loadList 数据类型不兼容（非 List），已删除").arg(key));
        return out;
    }
    out.reserve(items.size());
    for (const QJsonValue &v : items) {
        // Elements that are not objects are skipped without a warning.
        if (v.isObject()) out.append(v.toObject());
    }
    return out;
}

void LocalCache::dropIncompatible(const QString &key, const QString &error) {
    removeQuietly(key);
    warn(QStringLiteral("%1 fromJson 字段不兼容已删除: %2").arg(key, error));
}

void LocalCache::warnSkippedItem(const QString &key, const QString &error) {
    warn(QStringLiteral("%1 单条 fromJson 失败已跳过: %2").arg(key, error));
}

void LocalCache::clear(const QString &key) {
    const auto path = fileOf(key);
    if (!path) return;
    QFile file(*path);
    // A missing file is not an error; only a failed removal of an existing file is logged.
    if (file.exists() && !file.remove()) warn(QStringLiteral("clear %1 failed: %2").arg(key, file.errorString()));
}

int LocalCache::clearWithPrefix(const QString &prefix) {
    const QString dirPath = AppPaths::supportDir();
    QDir dir(dirPath);
    if (!dir.exists()) return 0;
    int count = 0;
    // Hidden and system entries are listed too, so every matching file is found.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : entries) {
        // Symbolic links and non-files are skipped, so no link is followed into another location.
        if (info.isSymLink() || !info.isFile()) continue;
        QString name = info.fileName();
        // The prefix is matched against the name without ".json". The prefix "cache_thread_u1"
        // matches cache_thread_u1.json as well as cache_thread_u1_t9.json.
        if (name.endsWith(QLatin1String(".json"))) name.chop(5);
        if (!name.startsWith(prefix)) continue;
        QFile file(info.filePath());
        if (file.remove()) {
            ++count;
        } else {
            warn(QStringLiteral("clearWithPrefix delete %1 failed: %2").arg(info.fileName(), file.errorString()));
        }
    }
    return count;
}

qint64 LocalCache::getLastFetchTs(const QString &key) {
    return stampTable().value(key, 0);
}

bool LocalCache::isStale(const QString &key) {
    const qint64 stamp = getLastFetchTs(key);
    // A key never fetched (stamp 0) is stale. The bound is inclusive: a stamp of 1,000,000 at now
    // 2,200,000 is exactly 1,200,000 ms old and therefore stale.
    return stamp < 1 || Clock::nowMs() - stamp >= kStaleMs;
}

void LocalCache::setLastFetchTs(const QString &key) {
    QHash<QString, qint64> &table = stampTable();
    table.insert(key, Clock::nowMs());
    QJsonObject object;
    // The whole table is written back on every call. If the write fails, the new stamp still holds
    // in memory until the process ends.
    for (auto it = table.cbegin(); it != table.cend(); ++it) object.insert(it.key(), it.value());
    QString error;
    if (!AtomicFile::write(*fileOf(kStampsKey), QJsonDocument(object).toJson(QJsonDocument::Compact), &error))
        warn(QStringLiteral("_persistLastFetchTsMap failed: %1").arg(error));
}

int LocalCache::clearUserCache(const QString &rawUserId) {
    // An empty id becomes "default", so the prefixes remove files such as
    // cache_agents_default.json.
    const QString userId = rawUserId.isEmpty() ? QStringLiteral("default") : rawUserId;
    int count = 0;
    static const char *const kPrefixes[] = {
        "cache_agents_",        "cache_templates_",     "cache_watchlist_",      "cache_histories_",   "cache_thread_",
        "cache_notifications_", "cache_credit_status_", "cache_credit_account_", "cache_mcp_servers_", "cache_orders_",
        "cache_records_",       "cache_coupons_",       "cache_tasks_"};
    // Each prefix is its fixed head plus the user id: "cache_agents_" with "u1" gives
    // "cache_agents_u1".
    for (const char *prefix : kPrefixes) count += clearWithPrefix(QLatin1String(prefix) + userId);

    // The in-memory table is dropped first, so the next stamp access re-reads the file, which the
    // removal below normally leaves absent. Stamps of all keys are lost, not only this user's.
    stamps() = Stamps{};
    {
        QFile file(*fileOf(kStampsKey));
        if (file.exists()) {
            if (file.remove())
                ++count;
            else
                warn(QStringLiteral("clear last_fetch_ts failed: %1").arg(file.errorString()));
        }
    }

    // The conversation files are cleared with the same normalised id, and their count is added.
    count += ConversationCache::clearForUser(userId);

    // Shared entries without a user suffix; a failed removal here is neither counted nor logged.
    for (const char *key : {"cache_models", "cache_mcp_servers"}) {
        QFile file(*fileOf(QLatin1String(key)));
        if (file.exists() && file.remove()) ++count;
    }

    // The stock dictionary files are addressed by file name, not by cache key, so fileOf is not
    // used.
    for (const char *name : {"stock_dict.json", "stock_dict_meta.json"}) {
        QFile file(AppPaths::file(QLatin1String(name)));
        if (!file.exists()) continue;
        if (file.remove())
            ++count;
        else
            warn(QStringLiteral("clear stock dict %1 failed: %2").arg(QLatin1String(name), file.errorString()));
    }

    // Each removal is tried, whatever became of the one before.
    const bool rateRemoved = SettingsStore::remove(QStringLiteral("credit_rate"));
    const bool presetsRemoved = SettingsStore::remove(QStringLiteral("recharge_presets"));
    if (!rateRemoved || !presetsRemoved)
        warn(QStringLiteral("clear SettingsStore kv failed: write settings.json failed"));

    // Reloads are forgotten before the event is posted. Since the event is delivered in a later
    // turn, a page that calls ListReloads::begin on cacheCleared registers after forgetAll and
    // keeps its entry.
    ListReloads::forgetAll();
    CacheEventBus::notifyCacheCleared();
    return count;
}

void LocalCache::resetForTests() {
    // Only memory is reset; the stamp file stays and is read again on the next access.
    stamps() = Stamps{};
}
