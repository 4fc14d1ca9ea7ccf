/*
 * Reads and writes entries of the local stock dictionary. Each field is read under its primary
 * key, else under its alternative key. A list comes either from a whole JSON text or from the data
 * array of an "/all" answer. In both cases the elements go through readList, which drops entries
 * that fail. Writing uses ObjectWriter so that the four keys keep a fixed order.
 */
#include "data/models/stock_dict_models.h"

#include "data/models/json_reader.h"

#include <QJsonArray>

namespace {

// Each list gives the primary key first and its alternative second.
const QStringList kCodeKeys{QStringLiteral("code"), QStringLiteral("stockCode")};
const QStringList kNameKeys{QStringLiteral("name"), QStringLiteral("stockName")};
const QStringList kPyKeys{QStringLiteral("py"), QStringLiteral("pinyin")};
const QStringList kIndustryKeys{QStringLiteral("industryName"), QStringLiteral("industry_name")};

}  // namespace

StockDictItem StockDictItem::fromJson(const QJsonObject &o) {
    return StockDictItem{json::strictStringOf(o, kCodeKeys), json::strictStringOf(o, kNameKeys),
                         json::strictStringOf(o, kPyKeys), json::strictStringOf(o, kIndustryKeys)};
}

QJsonObject StockDictItem::toJson() const {
    return QJsonObject{{QStringLiteral("code"), code},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("py"), py},
                       {QStringLiteral("industryName"), industryName}};
}

json::ObjectWriter StockDictItem::toOrderedJson() const {
    json::ObjectWriter w;
    w.add(u"code", code).add(u"name", name).add(u"py", py).add(u"industryName", industryName);
    return w;
}

QList<StockDictItem> StockDictItem::listFromArray(const QJsonArray &array) {
    return json::readList<StockDictItem>(array, &StockDictItem::fromJson);
}

std::optional<QList<StockDictItem>> StockDictItem::listFromJson(const QByteArray &bytes, QString *error) {
    QString parseError;
    const auto parsed = json::parse(bytes, &parseError);
    if (!parsed) {
        if (error) *error = parseError;
        return std::nullopt;
    }
    if (!parsed->isArray()) {
        // The message names the kind of the parsed value through kindName, so a top-level object
        // or number is reported by its kind.
        if (error)
            *error = QStringLiteral("type '%1' is not a subtype of type 'List<dynamic>'").arg(json::kindName(*parsed));
        return std::nullopt;
    }
    return listFromArray(parsed->toArray());
}

QByteArray StockDictItem::listToJson(const QList<StockDictItem> &items) {
    json::ArrayWriter w;
    // Each entry is spliced in through ObjectWriter, so every element keeps the order code, name,
    // py, industryName.
    for (const StockDictItem &item : items) w.append(item.toOrderedJson());
    return w.bytes();
}

StockDictAllResult StockDictAllResult::fromJson(const QJsonValue &body) {
    const QJsonObject o = body.isObject() ? body.toObject() : QJsonObject();
    StockDictAllResult r;
    // The flags are true only for the JSON value true; the string "true" or the number 1 reads as
    // false.
    r.success = o.value(QStringLiteral("success")) == QJsonValue(true);
    r.updated = o.value(QStringLiteral("updated")) == QJsonValue(true);
    r.version = json::strictTruncatedInt(o, QStringLiteral("version"), 0);
    const QJsonValue data = o.value(QStringLiteral("data"));
    // Entries are read only when both flags are true and "data" is an array; otherwise items stay
    // empty while version is still taken.
    if (r.success && r.updated && data.isArray()) r.items = StockDictItem::listFromArray(data.toArray());
    return r;
}
