// Watchlist ("/api/user-stock/") and stock dictionary ("/api/kline/stock-company/") routes.
#include "standin/stock_state.h"
#include "standin/server.h"

#include <QDateTime>
#include <QJsonArray>

namespace standin {

namespace {

struct Seed {
    const char *code, *name, *py, *industry;
};

// A small dictionary of well-known names; the app's packaged dictionary is far larger.
const Seed kDict[] = {
    {"000001", "平安银行", "PAYH", "银行"},       {"000002", "万科A", "WKA", "房地产开发"},
    {"000063", "中兴通讯", "ZXTX", "通信设备"},   {"000333", "美的集团", "MDJT", "白色家电"},
    {"000538", "云南白药", "YNBY", "中药"},       {"000568", "泸州老窖", "LZLJ", "白酒"},
    {"000651", "格力电器", "GLDQ", "白色家电"},   {"000725", "京东方A", "JDFA", "光学光电子"},
    {"000858", "五粮液", "WLY", "白酒"},          {"002142", "宁波银行", "NBYH", "银行"},
    {"002230", "科大讯飞", "KDXF", "软件开发"},   {"002304", "洋河股份", "YHGF", "白酒"},
    {"002352", "顺丰控股", "SFKG", "物流"},       {"002415", "海康威视", "HKWS", "计算机设备"},
    {"002475", "立讯精密", "LXJM", "消费电子"},   {"002594", "比亚迪", "BYD", "汽车整车"},
    {"002714", "牧原股份", "MYGF", "养殖业"},     {"300014", "亿纬锂能", "YWLN", "电池"},
    {"300059", "东方财富", "DFCF", "证券"},       {"300124", "汇川技术", "HCJS", "自动化设备"},
    {"300274", "阳光电源", "YGDY", "光伏设备"},   {"300750", "宁德时代", "NDSD", "电池"},
    {"300760", "迈瑞医疗", "MRYL", "医疗器械"},   {"600000", "浦发银行", "PFYH", "银行"},
    {"600030", "中信证券", "ZXZQ", "证券"},       {"600036", "招商银行", "ZSYH", "银行"},
    {"600276", "恒瑞医药", "HRYY", "化学制药"},   {"600309", "万华化学", "WHHX", "化学原料"},
    {"600519", "贵州茅台", "GZMT", "白酒"},       {"600809", "山西汾酒", "SXFJ", "白酒"},
    {"600887", "伊利股份", "YLGF", "乳品"},       {"600900", "长江电力", "CJDL", "电力"},
    {"601012", "隆基绿能", "LJLN", "光伏设备"},   {"601088", "中国神华", "ZGSH", "煤炭开采"},
    {"601166", "兴业银行", "XYYH", "银行"},       {"601318", "中国平安", "ZGPA", "保险"},
    {"601398", "工商银行", "GSYH", "银行"},       {"601899", "紫金矿业", "ZJKY", "工业金属"},
    {"603259", "药明康德", "YMKD", "医疗服务"},   {"688981", "中芯国际", "ZXGJ", "半导体"},
    {"688111", "金山办公", "JSBG", "软件开发"},   {"830799", "艾融软件", "ARRJ", "软件开发"},
};

struct DemoRow {
    const char *code;
    double price, changePct, changeValue, turnover;
    int pinned;
    const char *createTime;
    const char *deleteTime;  // a logically deleted row the server still lists
};

const DemoRow kDemoRows[] = {
    {"600519", 1688.00, 1.25, 20.84, 52.6e8, 1, "2025-05-12T09:31:02", nullptr},
    {"300750", 201.35, -0.87, -1.77, 38.1e8, 0, "2025-05-10T14:02:45", nullptr},
    {"600036", 35.72, 0.45, 0.16, 21.3e8, 0, "2025-04-28T10:15:20", nullptr},
    {"002594", 268.50, 2.31, 6.06, 45.9e8, 0, "2025-04-21T13:47:09", nullptr},
    {"601318", 48.96, -0.12, -0.06, 19.8e8, 0, "2025-04-02T09:58:33", nullptr},
    {"000858", 132.40, 0.00, 0.00, 15.2e8, 0, "2025-03-18T11:20:00", "2025-05-01T08:00:00"},
};

QString userOf(const Request &r) {
    const QString id = QString::fromUtf8(r.header("X-User-Id")).trimmed();
    return id.isEmpty() ? QStringLiteral("default") : id;
}

QJsonObject entryOf(const Seed &s) {
    return QJsonObject{{QStringLiteral("code"), QString::fromUtf8(s.code)},
                       {QStringLiteral("name"), QString::fromUtf8(s.name)},
                       {QStringLiteral("py"), QString::fromUtf8(s.py)},
                       {QStringLiteral("industryName"), QString::fromUtf8(s.industry)}};
}

const QJsonObject *findEntry(const StockState &st, const QString &code) {
    for (const QJsonObject &e : st.dict) {
        if (e.value(QStringLiteral("code")).toString() == code) return &e;
    }
    return nullptr;
}

qsizetype indexOfCode(const QList<QJsonObject> &rows, const QString &code) {
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].value(QStringLiteral("stockCode")).toString() == code && rows[i].value(QStringLiteral("deleteTime")).isNull())
            return i;
    }
    return -1;
}

QJsonObject newRow(StockState &st, const QString &user, const QString &code, const QString &name, const QString &py,
                   const QString &createTime) {
    const QJsonObject *entry = findEntry(st, code);
    return QJsonObject{{QStringLiteral("id"), st.nextId++},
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
    for (const Seed &s : kDict) dict.append(entryOf(s));
    std::sort(dict.begin(), dict.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("code")).toString() < b.value(QStringLiteral("code")).toString();
    });
}

QList<QJsonObject> &StockState::rowsOf(const QString &user) {
    auto it = watchlists.find(user);
    if (it != watchlists.end()) return *it;
    QList<QJsonObject> rows;
    if (seedWatchlists) {
        for (const DemoRow &d : kDemoRows) {
            const QJsonObject *entry = findEntry(*this, QString::fromUtf8(d.code));
            if (!entry) continue;
            QJsonObject row = newRow(*this, user, QString::fromUtf8(d.code), entry->value(QStringLiteral("name")).toString(),
                                     entry->value(QStringLiteral("py")).toString(), QString::fromUtf8(d.createTime));
            row.insert(QStringLiteral("price"), d.price);
            row.insert(QStringLiteral("changePct"), d.changePct);
            row.insert(QStringLiteral("changeValue"), d.changeValue);
            row.insert(QStringLiteral("turnover"), d.turnover);
            row.insert(QStringLiteral("tradeDate"), QStringLiteral("2025-05-30"));
            row.insert(QStringLiteral("pinned"), d.pinned);
            if (d.deleteTime) row.insert(QStringLiteral("deleteTime"), QString::fromUtf8(d.deleteTime));
            rows.append(row);
        }
    }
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
        const QString code = body.value(QStringLiteral("stockCode")).toString().trimmed();
        if (code.isEmpty()) return Reply::error(400, QStringLiteral("stockCode 不能为空"));
        const QString user = userOf(r);
        QList<QJsonObject> &rows = st.rowsOf(user);
        if (indexOfCode(rows, code) >= 0) return Reply::envelope(false, 200, QStringLiteral("该股票已在自选列表中"));
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        rows.prepend(newRow(st, user, code, body.value(QStringLiteral("stockName")).toString(),
                            body.value(QStringLiteral("py")).toString(), now));
        return Reply::envelope(true);
    });
    server.route("DELETE", QStringLiteral("/api/user-stock/remove"), [&server](const Request &r) {
        QList<QJsonObject> &rows = server.state<StockState>().rowsOf(userOf(r));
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
        if (!code.isEmpty() && target < 0) return Reply::envelope(QJsonValue::Null, 404, QStringLiteral("自选股不存在"));
        for (qsizetype i = 0; i < rows.size(); ++i) rows[i].insert(QStringLiteral("pinned"), i == target ? 1 : 0);
        return Reply::envelope(QJsonValue::Null);
    });

    // Dictionary. A client that already holds the current version gets no entries back.
    server.route("GET", QStringLiteral("/api/kline/stock-company/all"), [&server](const Request &r) {
        const StockState &st = server.state<StockState>();
        const QByteArray held = r.header("X-Dict-Version").trimmed();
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
            if (data.size() >= 20) break;
            const bool hit = e.value(QStringLiteral("code")).toString().startsWith(keyword) ||
                             e.value(QStringLiteral("name")).toString().contains(keyword) ||
                             e.value(QStringLiteral("py")).toString().startsWith(keyword, Qt::CaseInsensitive);
            if (!keyword.isEmpty() && hit) data.append(e);
        }
        return Reply::envelope(data);
    });
}

}  // namespace standin
