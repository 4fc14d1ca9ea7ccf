/*
 * Converts watch-list stock entries between JSON and UserStockItem. Integer fields are read
 * strictly, cut to integers, and given defaults when missing. Text fields take the trimmed text
 * form, quote fields are optional doubles, and the trade date and industry are optional texts.
 * There are two writers: toJson produces a key-sorted QJsonObject and toOrderedJson a fixed key
 * order. Both write absent optionals as null. copyWith changes only the industry and the pinned
 * flag.
 */
#include "data/models/stock_models.h"

#include "data/models/json_reader.h"

namespace {

QString stockModelsText(const QJsonObject &o, const QString &key) {
    // Surrounding whitespace is removed, so "  600000 " is stored as "600000".
    return json::toText(o.value(key)).trimmed();
}

// These overloads turn an absent optional into an explicit null, so the key is still written.
QJsonValue stockModelsOrNull(const std::optional<double> &v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
QJsonValue stockModelsOrNull(const std::optional<QString> &v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

template <class T>
void addOrNull(json::ObjectWriter &w, QStringView key, const std::optional<T> &v) {
    // A present value goes to the ObjectWriter::add overload for T; an absent one becomes null.
    if (v)
        w.add(key, *v);
    else
        w.addNull(key);
}

}  // namespace

UserStockItem UserStockItem::fromJson(const QJsonObject &o) {
    UserStockItem r;
    r.id = json::strictTruncatedInt(o, QStringLiteral("id"), 0);
    r.userId = json::strictTruncatedInt(o, QStringLiteral("userId"), 0);
    r.stockCode = stockModelsText(o, QStringLiteral("stockCode"));
    r.stockName = stockModelsText(o, QStringLiteral("stockName"));
    r.py = stockModelsText(o, QStringLiteral("py"));
    // A missing status defaults to 1, unlike the other integer fields, which default to 0.
    r.status = json::strictTruncatedInt(o, QStringLiteral("status"), 1);
    r.createTime = stockModelsText(o, QStringLiteral("createTime"));
    r.isHolding = json::strictTruncatedInt(o, QStringLiteral("isHolding"), 0);
    r.price = json::strictOptionalDouble(o, QStringLiteral("price"));
    r.changePct = json::strictOptionalDouble(o, QStringLiteral("changePct"));
    r.changeValue = json::strictOptionalDouble(o, QStringLiteral("changeValue"));
    r.turnover = json::strictOptionalDouble(o, QStringLiteral("turnover"));
    r.tradeDate = json::optionalTextOf(o, {QStringLiteral("tradeDate")});
    // The industry is taken from either spelling of the key.
    r.industryName = json::optionalTextOf(o, {QStringLiteral("industryName"), QStringLiteral("industry_name")});
    r.pinned = json::strictTruncatedInt(o, QStringLiteral("pinned"), 0);
    return r;
}

QJsonObject UserStockItem::toJson() const {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("userId"), userId},
                       {QStringLiteral("stockCode"), stockCode},
                       {QStringLiteral("stockName"), stockName},
                       {QStringLiteral("py"), py},
                       {QStringLiteral("status"), status},
                       {QStringLiteral("createTime"), createTime},
                       {QStringLiteral("isHolding"), isHolding},
                       {QStringLiteral("price"), stockModelsOrNull(price)},
                       {QStringLiteral("changePct"), stockModelsOrNull(changePct)},
                       {QStringLiteral("changeValue"), stockModelsOrNull(changeValue)},
                       {QStringLiteral("turnover"), stockModelsOrNull(turnover)},
                       {QStringLiteral("tradeDate"), stockModelsOrNull(tradeDate)},
                       {QStringLiteral("industryName"), stockModelsOrNull(industryName)},
                       {QStringLiteral("pinned"), pinned}};
}

json::ObjectWriter UserStockItem::toOrderedJson() const {
    json::ObjectWriter w;
    w.add(u"id", id).add(u"userId", userId).add(u"stockCode", stockCode).add(u"stockName", stockName).add(u"py", py);
    w.add(u"status", status).add(u"createTime", createTime).add(u"isHolding", isHolding);
    addOrNull(w, u"price", price);
    addOrNull(w, u"changePct", changePct);
    addOrNull(w, u"changeValue", changeValue);
    addOrNull(w, u"turnover", turnover);
    addOrNull(w, u"tradeDate", tradeDate);
    addOrNull(w, u"industryName", industryName);
    w.add(u"pinned", pinned);
    return w;
}

// Passing none keeps the current value, so this method cannot clear industryName or reset pinned
// to an absent state.
UserStockItem UserStockItem::copyWith(std::optional<QString> newIndustryName, std::optional<qint64> newPinned) const {
    UserStockItem r = *this;
    if (newIndustryName) r.industryName = std::move(newIndustryName);
    if (newPinned) r.pinned = *newPinned;
    return r;
}
