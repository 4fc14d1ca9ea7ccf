#pragma once

#include "utils/logger.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The file cache of server lists and objects: <support>/<key>.json holding {"_v": 1, "data": ...},
// written atomically and read with self-repair (a damaged or foreign file is deleted and treated
// as absent). Fetch stamps in cache_last_fetch_ts.json tell whether data is older than 20 minutes.
// Operations are synchronous: the files are small and the callers run on the UI thread anyway.
class LocalCache {
public:
    LocalCache() = delete;

    static constexpr qint64 kStaleMs = 1'200'000;
    static constexpr int kVersion = 1;

    static void saveValue(const QString &key, const QJsonValue &data);
    static std::optional<QJsonObject> loadObject(const QString &key);  // the object the envelope holds
    // The raw items of a cached list (objects only, in order); never fails.
    static QList<QJsonObject> loadObjects(const QString &key);

    template <class T>
    static void save(const QString &key, const T &object, const std::function<QJsonObject(const T &)> &toJson) {
        saveValue(key, toJson(object));
    }
    template <class T>
    static void save(const QString &key, const T &object) {
        saveValue(key, object.toJson());
    }

    template <class T>
    static void saveList(const QString &key, const QList<T> &items,
                         const std::function<QJsonObject(const T &)> &toJson) {
        QJsonArray array;
        for (const T &item : items) array.append(toJson(item));
        saveArray(key, array);
    }
    template <class T>
    static void saveList(const QString &key, const QList<T> &items) {
        saveList<T>(key, items, [](const T &t) { return t.toJson(); });
    }

    // fromJson may throw to reject the value; the file is then deleted.
    template <class T>
    static std::optional<T> load(const QString &key, const std::function<T(const QJsonObject &)> &fromJson) {
        const auto raw = loadObject(key);
        if (!raw) return std::nullopt;
        try {
            return fromJson(*raw);
        } catch (const std::exception &e) {
            dropIncompatible(key, errorText(e));
            return std::nullopt;
        }
    }

    // Items whose fromJson throws are skipped with a warning.
    template <class T>
    static QList<T> loadList(const QString &key, const std::function<T(const QJsonObject &)> &fromJson) {
        QList<T> out;
        const QList<QJsonObject> raw = loadObjects(key);
        out.reserve(raw.size());
        for (const QJsonObject &o : raw) {
            try {
                out.append(fromJson(o));
            } catch (const std::exception &e) {
                warnSkippedItem(key, errorText(e));
            }
        }
        return out;
    }

    static void clear(const QString &key);
    static int clearWithPrefix(const QString &prefix);
    static bool isStale(const QString &key);
    static qint64 getLastFetchTs(const QString &key);
    static void setLastFetchTs(const QString &key);
    // Deletes every cached item of one user and announces it; returns how many were deleted.
    static int clearUserCache(const QString &userId);

    // Tests: forget the in-memory stamps.
    static void resetForTests();

private:
    static void saveArray(const QString &key, const QJsonArray &array);
    static void dropIncompatible(const QString &key, const QString &error);
    static void warnSkippedItem(const QString &key, const QString &error);
};
