#include "data/network/settings_store.h"

#include "data/models/json_reader.h"
#include "utils/app_paths.h"
#include "utils/atomic_file.h"
#include "utils/logger.h"

#include <QFile>
#include <QJsonDocument>
#include <cmath>

namespace {

const QString kSettingsStoreTag = QStringLiteral("SettingsStore");

struct SettingsStoreState {
    bool loaded = false;
    // The file exists but could not be read: it is never written over, since that would lose
    // every other setting in it. Changes then live in memory only and their setters fail.
    bool unreadable = false;
    QJsonObject values;
};

SettingsStoreState &settingsStoreState() {
    static SettingsStoreState instance;
    return instance;
}

QString path() {
    return AppPaths::file(QStringLiteral("settings.json"));
}

// Loads the file into memory; false when it exists but cannot be read.
bool load(SettingsStoreState &s) {
    QFile file(path());
    if (!file.exists()) {
        s.values = QJsonObject();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        Logger::w(kSettingsStoreTag,
                  QStringLiteral("read settings.json failed: %1; the file is left as it is").arg(file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Logger::w(kSettingsStoreTag,
                  QStringLiteral("read settings.json failed: %1; the file is left as it is").arg(file.errorString()));
        return false;
    }
    const auto parsed = json::parse(bytes);
    if (parsed && parsed->isObject()) {
        s.values = parsed->toObject();
    } else {
        s.values = QJsonObject();
        Logger::w(kSettingsStoreTag, QStringLiteral("settings.json is not a JSON object; using defaults"));
    }
    return true;
}

QJsonObject &readAll() {
    SettingsStoreState &current = settingsStoreState();
    if (current.loaded) return current.values;
    current.loaded = true;
    current.unreadable = !load(current);
    return current.values;
}

bool writeAll() {
    SettingsStoreState &current = settingsStoreState();
    if (current.unreadable) {
        Logger::w(kSettingsStoreTag, QStringLiteral("write settings.json skipped: the file could not be read"));
        return false;
    }
    QString error;
    const QByteArray bytes = QJsonDocument(current.values).toJson(QJsonDocument::Indented);
    if (!AtomicFile::write(path(), bytes, &error)) {
        Logger::w(kSettingsStoreTag, QStringLiteral("write settings.json failed: %1").arg(error));
        return false;
    }
    return true;
}

// Every change first tries once more to read a file that could not be read, so a passing fault
// (a file held by another program) costs only the changes made meanwhile.
void readBeforeChange() {
    SettingsStoreState &current = settingsStoreState();
    readAll();
    if (current.unreadable) {
        QJsonObject memory = current.values;
        if (load(current))
            current.unreadable = false;
        else
            current.values = memory;
    }
}

bool set(const QString &key, const QJsonValue &value) {
    readBeforeChange();
    readAll().insert(key, value);
    return writeAll();
}

}  // namespace

std::optional<QString> SettingsStore::getString(const QString &key) {
    const QJsonValue value = readAll().value(key);
    if (value.isString()) return value.toString();
    return std::nullopt;
}

bool SettingsStore::getBool(const QString &key, bool defaultValue) {
    const QJsonValue value = readAll().value(key);
    return value.isBool() ? value.toBool() : defaultValue;
}

qint64 SettingsStore::getInt(const QString &key) {
    const QJsonValue value = readAll().value(key);
    if (!json::isWhole(value)) return 0;
    // A number beyond the 64-bit range is read as a value of another kind.
    return json::isIntegerLiteral(value) ? value.toInteger() : json::truncatedInt64(value.toDouble()).value_or(0);
}

double SettingsStore::getDouble(const QString &key) {
    const QJsonValue value = readAll().value(key);
    if (value.isDouble()) return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(number) ? number : 0.0;
    }
    return 0.0;
}

bool SettingsStore::setBool(const QString &key, bool value) {
    return set(key, value);
}
bool SettingsStore::setString(const QString &key, const QString &value) {
    return set(key, value);
}
bool SettingsStore::setInt(const QString &key, qint64 value) {
    return set(key, value);
}
bool SettingsStore::setDouble(const QString &key, double value) {
    return set(key, value);
}

bool SettingsStore::remove(const QString &key) {
    readBeforeChange();
    readAll().remove(key);
    return writeAll();
}

QJsonObject SettingsStore::all() {
    return readAll();
}

void SettingsStore::resetForTests() {
    settingsStoreState() = SettingsStoreState{};
}
