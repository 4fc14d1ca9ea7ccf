#pragma once

#include "data/models/json_writer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// One entry of the local stock dictionary.
struct StockDictItem {
    QString code;
    QString name;
    QString py;  // pinyin initials of the name
    QString industryName;

    // Each field from its key, else its alternative key ("stockCode", "stockName", "pinyin",
    // "industry_name"); a value that is not a text throws json::KindError (the entry is dropped).
    static StockDictItem fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    // The four primary keys in the order code, name, py, industryName.
    json::ObjectWriter toOrderedJson() const;

    // Decodes a JSON array of entries; entries that are not objects or do not parse are dropped.
    // None (with *error) when the text is not JSON or not an array.
    static std::optional<QList<StockDictItem>> listFromJson(const QByteArray &bytes, QString *error = nullptr);
    // Parses the objects of an array one by one, dropping those that fail.
    static QList<StockDictItem> listFromArray(const QJsonArray &array);
    // A compact JSON array of toOrderedJson objects.
    static QByteArray listToJson(const QList<StockDictItem> &items);

    bool operator==(const StockDictItem &) const = default;
};

// The answer of one dictionary refresh request.
struct StockDictAllResult {
    bool success = false;
    bool updated = false;
    qint64 version = 0;
    QList<StockDictItem> items;

    static StockDictAllResult failure() { return {}; }
    // The "/all" answer: a body that is not an object counts as an empty one; a "version" of another
    // kind than a number throws json::KindError. Entries are read only when both flags are true.
    static StockDictAllResult fromJson(const QJsonValue &body);
};
