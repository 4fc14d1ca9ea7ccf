#pragma once

#include "data/models/json_writer.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// One row of the user's watchlist, as the server sends it and as the watchlist cache keeps it.
// Text fields take any JSON value in its text form; number fields must be JSON numbers (a text,
// even of digits, throws json::KindError and the row is dropped).
struct UserStockItem {
    qint64 id = 0;
    qint64 userId = 0;
    QString stockCode;
    QString stockName;
    QString py;
    qint64 status = 1;
    QString createTime;
    qint64 isHolding = 0;
    std::optional<double> price;
    std::optional<double> changePct;
    std::optional<double> changeValue;
    std::optional<double> turnover;
    std::optional<QString> tradeDate;     // untrimmed
    std::optional<QString> industryName;  // untrimmed; "industryName", else "industry_name"
    qint64 pinned = 0;                    // 1 = pinned

    static UserStockItem fromJson(const QJsonObject &o);
    // All fifteen keys, null for a missing real number, tradeDate or industryName.
    QJsonObject toJson() const;
    // The same keys in the order of the fields above.
    json::ObjectWriter toOrderedJson() const;
    // The only two fields the client changes in a row.
    UserStockItem copyWith(std::optional<QString> newIndustryName = std::nullopt,
                           std::optional<qint64> newPinned = std::nullopt) const;

    bool isPinned() const { return pinned == 1; }
    bool operator==(const UserStockItem &) const = default;
};
