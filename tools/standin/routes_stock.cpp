// Watchlist ("/api/user-stock/") and stock dictionary ("/api/kline/stock-company/") routes.
#include "standin/seed.h"
#include "standin/server.h"
#include "standin/stock_state.h"

#include <QDateTime>
#include <QJsonArray>
#include <algorithm>

namespace standin {

namespace {

QString userOf(const Request &r) {
    // Watchlists are kept per X-User-Id header; a missing or blank header shares the "default"
    // list.
    const QString id = QString::fromUtf8(r.header("X-User-Id")).trimmed();
    return id.isEmpty() ? QStringLiteral("default") : id;
}

// Returns a pointer into st.dict; it stays valid only while dict is not changed.
const QJsonObject *findEntry(const StockState &st, const QString &code) {
    for (const QJsonObject &e : st.dict) {
        if (e.value(QStringLiteral("code")).toString() == code) return &e;
    }
    return nullptr;
}

qsizetype indexOfCode(const QList<QJsonObject> &rows, const QString &code) {
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Rows with a non-null deleteTime are skipped, so such a row neither blocks re-adding its
        // code nor can be removed or pinned.
        if (rows[i].value(QStringLiteral("stockCode")).toString() == code &&
            rows[i].value(QStringLiteral("deleteTime")).isNull())
            return i;
    }
    return -1;
}

QJsonObject newRow(StockState &st, const QString &user, const QString &code, const QString &name, const QString &py,
                   const QString &createTime) {
    const QJsonObject *entry = findEntry(st, code);
    // Ids come from st.nextId post-incremented, so each row gets the next number; userId is
    // user.toLongLong, which gives 0 for "default" or any non-numeric id; industryName comes from
    // the dictionary or is null for an unknown code.
    return QJsonObject{
        {QStringLiteral("id"), st.nextId++},
        {QStringLiteral("userId"), user.toLongLong()},
        {QStringLiteral("stockCode"), code},
        {QStringLiteral("stockName"), name},
        {QStringLiteral("py"), py},
        {QStringLiteral("status"), 1},
        {QStringLiteral("createTime"), createTime},
        {QStringLiteral("isHolding"), 0},
        {QStringLiteral("price"), QJsonValue::Null},
        {QStringLiteral("changePct"), QJsonValue::Null},
        {QStringLiteral("changeValue"), QJsonValue::Null},
        {QStringLiteral("turnover"), QJsonValue::Null},
        {QStringLiteral("tradeDate"), QJsonValue::Null},
        {QStringLiteral("industryName"), entry ? entry->value(QStringLiteral("industryName")) : QJsonValue::Null},
        {QStringLiteral("pinned"), 0},
        {QStringLiteral("deleteTime"), QJsonValue::Null}};
}

}  // namespace

StockState::StockState() {
    const QJsonObject seeded = seed(QStringLiteral("stock"));
    dictVersion = qint64(seeded.value(QStringLiteral("dictVersion")).toDouble());
    // The search route returns hits in this dictionary order.
    dict = packagedStockDictionary();  // sorted by code
}

QList<QJsonObject> StockState::demoRows() {
    QList<QJsonObject> rows;
    // The seed is read again on each call, so every new user gets fresh copies of the demo rows.
    for (const QJsonValue &v : seed(QStringLiteral("stock")).value(QStringLiteral("watchlist")).toArray())
        rows.append(v.toObject());
    return rows;
}

QList<QJsonObject> &StockState::rowsOf(const QString &user) {
    // A user's list is built on first access and kept; later calls return the same stored list by
    // reference, so the routes change it in place.
    auto it = watchlists.find(user);
    if (it != watchlists.end()) return *it;
    QList<QJsonObject> rows;
    // With seedWatchlists off, a new user starts with an empty list.
    if (seedWatchlists) {
        // Each demo row carries its market fields; name, initials and industry come from the dictionary.
        for (const QJsonObject &demo : demoRows()) {
            const QString code = demo.value(QStringLiteral("stockCode")).toString();
            const QJsonObject *entry = findEntry(*this, code);
            // Demo rows whose code is not in the dictionary are dropped.
            if (!entry) continue;
            QJsonObject row = newRow(*this, user, code, entry->value(QStringLiteral("name")).toString(),
                                     entry->value(QStringLiteral("py")).toString(),
                                     demo.value(QStringLiteral("createTime")).toString());
            // Every other demo field, such as the market fields, overrides the defaults newRow
            // set.
            for (auto f = demo.begin(); f != demo.end(); ++f) {
                if (f.key() != QStringLiteral("createTime")) row.insert(f.key(), f.value());
            }
            rows.append(row);
        }
    }
    // Returning the reference that insert yields ties callers to the list stored in watchlists,
    // not to the local copy.
    return *watchlists.insert(user, rows);
}

void installStockRoutes(Server &server) {
    // Watchlist.
    server.route("GET", QStringLiteral("/api/user-stock/list"), [&server](const Request &r) {
        const QList<QJsonObject> &rows = server.state<StockState>().rowsOf(userOf(r));
        QJsonArray out;
        for (const QJsonObject &row : rows) out.append(row);
        return Reply::envelope(out);
    });
    server.route("POST", QStringLiteral("/api/user-stock/add"), [&server](const Request &r) {
        StockState &st = server.state<StockState>();
        const QJsonObject body = r.json().toObject();
        // The code is trimmed; an empty one is refused with HTTP 400 before the user's list is
        // even touched.
        const QString code = body.value(QStringLiteral("stockCode")).toString().trimmed();
        if (code.isEmpty()) return Reply::error(400, QStringLiteral("stockCode 不能为空"));
        const QString user = userOf(r);
        QList<QJsonObject> &rows = st.rowsOf(user);
        // A duplicate add is not an HTTP error: the envelope carries false with status 200 and the
        // reason.
        if (indexOfCode(rows, code) >= 0) return Reply::envelope(false, 200, QStringLiteral("该股票已在自选列表中"));
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        // New rows go to the front, newest first; name and initials come from the body, only the
        // industry from the dictionary.
        rows.prepend(newRow(st, user, code, body.value(QStringLiteral("stockName")).toString(),
                            body.value(QStringLiteral("py")).toString(), now));
        return Reply::envelope(true);
    });
    server.route("DELETE", QStringLiteral("/api/user-stock/remove"), [&server](const Request &r) {
        QList<QJsonObject> &rows = server.state<StockState>().rowsOf(userOf(r));
        // The stockCode is taken from the query untrimmed, and the row is removed outright rather
        // than marked with a deleteTime.
        const qsizetype i = indexOfCode(rows, r.queryValue(QStringLiteral("stockCode")));
        if (i < 0) return Reply::envelope(false, 404, QStringLiteral("自选股不存在"));
        rows.removeAt(i);
        return Reply::envelope(true);
    });
    server.route("PUT", QStringLiteral("/api/user-stock/pin"), [&server](const Request &r) {
        QList<QJsonObject> &rows = server.state<StockState>().rowsOf(userOf(r));
        const QString code = r.queryValue(QStringLiteral("stockCode"));
        // One pinned stock at most; no code unpins all.
        const qsizetype target = code.isEmpty() ? -1 : indexOfCode(rows, code);
        // An unknown code is a 404 and leaves the pins untouched; with no code, target stays -1
        // and every row ends up unpinned.
        if (!code.isEmpty() && target < 0)
            return Reply::envelope(QJsonValue::Null, 404, QStringLiteral("自选股不存在"));
        // Every row is rewritten, so at most the target row carries pinned 1.
        for (qsizetype i = 0; i < rows.size(); ++i) rows[i].insert(QStringLiteral("pinned"), i == target ? 1 : 0);
        return Reply::envelope(QJsonValue::Null);
    });

    // Dictionary. A client that already holds the current version gets no entries back.
    server.route("GET", QStringLiteral("/api/kline/stock-company/all"), [&server](const Request &r) {
        const StockState &st = server.state<StockState>();
        const QByteArray held = r.header("X-Dict-Version").trimmed();
        // The held version is compared as bytes with the decimal form of dictVersion: a header of
        // "42" or " 42 " when dictVersion is 42 gets updated false and no data.
        if (!held.isEmpty() && held == QByteArray::number(st.dictVersion)) {
            return Reply::json(QJsonObject{{QStringLiteral("success"), true},
                                           {QStringLiteral("updated"), false},
                                           {QStringLiteral("version"), st.dictVersion}});
        }
        QJsonArray data;
        for (const QJsonObject &e : st.dict) data.append(e);
        return Reply::json(QJsonObject{{QStringLiteral("success"), true},
                                       {QStringLiteral("updated"), true},
                                       {QStringLiteral("version"), st.dictVersion},
                                       {QStringLiteral("data"), data}});
    });
    server.route("GET", QStringLiteral("/api/kline/stock-company/search/code"), [&server](const Request &r) {
        const StockState &st = server.state<StockState>();
        const QString keyword = r.queryValue(QStringLiteral("keyword")).trimmed();
        QJsonArray data;
        for (const QJsonObject &e : st.dict) {
            // At most 20 entries are returned, the first hits in dictionary order.
            if (data.size() >= 20) break;
            // Match by code prefix, name substring or case-insensitive initials prefix: "600" hits
            // codes starting with 600, and "pa" hits py "PAYH".
            const bool hit = e.value(QStringLiteral("code")).toString().startsWith(keyword) ||
                             e.value(QStringLiteral("name")).toString().contains(keyword) ||
                             e.value(QStringLiteral("py")).toString().startsWith(keyword, Qt::CaseInsensitive);
            // An empty keyword would match every entry through startsWith, so it is excluded here
            // and returns an empty list.
            if (!keyword.isEmpty() && hit) data.append(e);
        }
        return Reply::envelope(data);
    });
}

}  // namespace standin
