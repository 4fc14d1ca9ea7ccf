#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The client's local settings: one JSON object in <support>/settings.json, read once and kept in
// memory, rewritten whole (temporary file and rename) on every change. A file that does not hold a
// JSON object reads as empty (one WARN) so start-up never stops on it. A file that exists but cannot
// be read is never written over: setters then fail until it can be read again. Setters return false
// when the file could not be written; the in-memory value is changed either way.
class SettingsStore {
public:
    SettingsStore() = delete;

    static std::optional<QString> getString(const QString &key);
    static bool getBool(const QString &key, bool defaultValue = false);
    static qint64 getInt(const QString &key);
    static double getDouble(const QString &key);

    static bool setBool(const QString &key, bool value);
    static bool setString(const QString &key, const QString &value);
    static bool setInt(const QString &key, qint64 value);
    static bool setDouble(const QString &key, double value);
    static bool remove(const QString &key);

    static QJsonObject all();
    // Tests: forget the in-memory copy so the next read loads the file again.
    static void resetForTests();
};
