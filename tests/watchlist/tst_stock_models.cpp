/*
 * Tests the JSON decoding and encoding of the watchlist data models: dictionary entries, the
 * dictionary's full download answer, the dictionary's stored metadata and a user's watchlist rows.
 * Each data-driven slot pairs a `_data` table of JSON texts with a runner. The runner parses the
 * text, then either expects json::KindError or compares the decoded fields against the table.
 * Round-trip slots check that writing uses the primary keys in a fixed order, and that decoding
 * that output gives back an equal value.
 */
#include "data/local/stock_dict_manager.h"
#include "data/models/json_reader.h"
#include "data/models/stock_dict_models.h"
#include "data/models/stock_models.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

// Meant for literals that parse: the result of json::parse is dereferenced at once. A value that
// is not an object becomes an empty QJsonObject through toObject.
QJsonObject obj(const char *text) {
    return json::parse(QByteArray(text))->toObject();
}

}  // namespace

// Each slot that has a matching `_data` slot runs once per table row, and fetches its columns by
// the names they were added under.
class TestStockModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Dictionary entries: primary keys, alternative keys, and strict texts.
    void dictItemFromJson_data() {
        // The json column holds the raw entry. The fails column marks rows where fromJson must
        // throw json::KindError; on those rows fields is left empty and is never read.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("fields");  // code, name, py, industryName
        QTest::newRow("primary keys") << QByteArray(
                                             R"({"code":"600519","name":"贵州茅台","py":"GZMT","industryName":"白酒"})")
                                      << false << QStringList{"600519", "贵州茅台", "GZMT", "白酒"};
        // The alternative keys stockCode, stockName, pinyin and industry_name fill the same four
        // fields as the primary keys.
        QTest::newRow("alternative keys")
            << QByteArray(R"({"stockCode":"000001","stockName":"平安银行","pinyin":"PAYH","industry_name":"银行"})")
            << false << QStringList{"000001", "平安银行", "PAYH", "银行"};
        // When both spellings are present, the primary key is read and the alternative is ignored:
        // code 1 beats stockCode 2, and name a beats stockName b.
        QTest::newRow("primary wins") << QByteArray(R"({"code":"1","stockCode":"2","name":"a","stockName":"b"})")
                                      << false << QStringList{"1", "a", "", ""};
        // A JSON null counts as absent, so the lookup moves on to stockCode instead of producing
        // empty text.
        QTest::newRow("null primary falls back")
            << QByteArray(R"({"code":null,"stockCode":"300750"})") << false << QStringList{"300750", "", "", ""};
        // Missing keys are not an error: every field decodes to an empty string.
        QTest::newRow("absent gives empty") << QByteArray("{}") << false << QStringList{"", "", "", ""};
        // Text fields are strict by kind here. A number in code throws rather than being turned
        // into text, unlike the watchlist row decoder further down.
        QTest::newRow("code as number") << QByteArray(R"({"code":600519,"name":"贵州茅台"})") << true << QStringList{};
        // The kind check also applies to the alternative key once the primary key is absent.
        QTest::newRow("alternative code as number") << QByteArray(R"({"stockCode":600519})") << true << QStringList{};
        QTest::newRow("industry as bool") << QByteArray(R"({"code":"1","industryName":true})") << true << QStringList{};
    }
    void dictItemFromJson() {
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        QFETCH(QStringList, fields);
        // Every row holds valid JSON, so only the kind checks inside fromJson can fail.
        const QJsonObject o = json::parse(json)->toObject();
        if (fails) {
            // The slot returns right after the throw check, so the field comparison runs only for
            // rows that decode.
            QVERIFY_THROWS_EXCEPTION(json::KindError, StockDictItem::fromJson(o));
            return;
        }
        const StockDictItem item = StockDictItem::fromJson(o);
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE((QStringList{item.code, item.name, item.py, item.industryName}), fields);
    }

    // Written back always with the primary keys, in order; a list drops only its bad entries.
    void dictItemRoundTrip() {
        // The input uses only alternative keys, listed in reverse order. The output is still
        // written with code, name, py, industryName in that order.
        const StockDictItem item = StockDictItem::fromJson(
            obj(R"({"industry_name":"电池","pinyin":"NDSD","stockName":"宁德时代","stockCode":"300750"})"));
        QCOMPARE(item.toOrderedJson().bytes(),
                 QByteArray(R"({"code":"300750","name":"宁德时代","py":"NDSD","industryName":"电池"})"));
        // Of the five entries, {"code":2} throws on kind, and "text" and null are not objects.
        // Only the first entry and the stockCode entry survive, so the size is 2 and the second
        // code is 3.
        const QByteArray list = R"([{"code":"1","name":"a"},{"code":2},"text",null,{"stockCode":"3"}])";
        const auto items = StockDictItem::listFromJson(list);
        QVERIFY(items);
        QCOMPARE(items->size(), 2);
        QCOMPARE(items->at(1).code, QStringLiteral("3"));
        // listToJson writes every field and fills absent ones with empty strings rather than
        // leaving them out.
        QCOMPARE(
            StockDictItem::listToJson(*items),
            QByteArray(
                R"([{"code":"1","name":"a","py":"","industryName":""},{"code":"3","name":"","py":"","industryName":""}])"));
        QString error;
        // A top-level object is not a list, so the call returns an empty optional and fills in
        // error.
        QVERIFY(!StockDictItem::listFromJson(R"({"data":[]})", &error));
        QVERIFY(!error.isEmpty());
        // Truncated JSON is also reported as a failure rather than as an empty list.
        QVERIFY(!StockDictItem::listFromJson("[{", &error));
    }

    // The "/all" answer: flags only from JSON true, version strict by kind, entries only when both
    // flags hold.
    void allResult_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("updated");
        QTest::addColumn<qint64>("version");
        QTest::addColumn<int>("items");
        QTest::newRow("full")
            << QByteArray(R"({"success":true,"updated":true,"version":7,"data":[{"code":"1"},{"code":"2"}]})") << false
            << true << true << qint64(7) << 2;
        // With updated false the entries are not read even though data holds one; version is still
        // read.
        QTest::newRow("not updated ignores data")
            << QByteArray(R"({"success":true,"updated":false,"version":7,"data":[{"code":"1"}]})") << false << true
            << false << qint64(7) << 0;
        // A missing success key reads as false, which alone is enough to skip data.
        QTest::newRow("no success ignores data") << QByteArray(R"({"updated":true,"version":7,"data":[{"code":"1"}]})")
                                                 << false << false << true << qint64(7) << 0;
        // Only a JSON true sets a flag: the text "true" and the number 1 both read as false. With
        // no version key, version stays 0.
        QTest::newRow("flags as text are false")
            << QByteArray(R"({"success":"true","updated":1,"data":[{"code":"1"}]})") << false << false << false
            << qint64(0) << 0;
        // The fraction is dropped, so 12.9 gives 12.
        QTest::newRow("fractional version truncates")
            << QByteArray(R"({"success":true,"updated":false,"version":12.9})") << false << true << false << qint64(12)
            << 0;
        // A null version reads as 0 without throwing.
        QTest::newRow("null version") << QByteArray(R"({"success":true,"version":null})") << false << true << false
                                      << qint64(0) << 0;
        // Unlike the flags, a version of the wrong kind throws json::KindError instead of reading
        // as a default.
        QTest::newRow("version as text fails") << QByteArray(R"({"success":true,"updated":false,"version":"7"})")
                                               << true << false << false << qint64(0) << 0;
        // An object in data instead of a list yields no entries and no error.
        QTest::newRow("data not a list") << QByteArray(
                                                R"({"success":true,"updated":true,"version":3,"data":{"code":"1"}})")
                                         << false << true << true << qint64(3) << 0;
        // Inside data, the entry decoder's rules apply one entry at a time. The 1 is not an object
        // and code 5 has the wrong kind, so one of the three entries is kept.
        QTest::newRow("bad entries dropped")
            << QByteArray(R"({"success":true,"updated":true,"version":3,"data":[1,{"code":5},{"code":"ok"}]})") << false
            << true << true << qint64(3) << 1;
        // A body that is not an object decodes to all defaults rather than throwing.
        QTest::newRow("array body") << QByteArray(R"([{"success":true}])") << false << false << false << qint64(0) << 0;
        QTest::newRow("text body") << QByteArray(R"("busy")") << false << false << false << qint64(0) << 0;
    }
    void allResult() {
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        QFETCH(bool, success);
        QFETCH(bool, updated);
        QFETCH(qint64, version);
        QFETCH(int, items);
        // fromJson takes a QJsonValue, so array and text bodies are passed in unchanged.
        const QJsonValue body = *json::parse(json);
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(json::KindError, StockDictAllResult::fromJson(body));
            return;
        }
        const StockDictAllResult r = StockDictAllResult::fromJson(body);
        QCOMPARE(r.success, success);
        QCOMPARE(r.updated, updated);
        QCOMPARE(r.version, version);
        QCOMPARE(r.items.size(), items);
    }

    void dictMeta_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QList<qint64>>("fields");
        QTest::newRow("numbers") << QByteArray(R"({"version":5,"updatedAt":1748736000000,"itemCount":5477})") << false
                                 << QList<qint64>{5, 1748736000000, 5477};
        // Fractions are cut toward zero, negatives included: 5.8 gives 5 and -2.5 gives -2.
        QTest::newRow("fractions truncate")
            << QByteArray(R"({"version":5.8,"updatedAt":1.5,"itemCount":-2.5})") << false << QList<qint64>{5, 1, -2};
        // Both null and a missing key read as 0.
        QTest::newRow("absent and null") << QByteArray(R"({"version":null})") << false << QList<qint64>{0, 0, 0};
        // Numeric text is not converted: "5" throws.
        QTest::newRow("numeric text fails") << QByteArray(R"({"version":"5"})") << true << QList<qint64>{};
        QTest::newRow("bool fails") << QByteArray(R"({"itemCount":true})") << true << QList<qint64>{};
        // 1e30 lies beyond the qint64 range, so it throws instead of wrapping or saturating.
        QTest::newRow("out of range fails") << QByteArray(R"({"updatedAt":1e30})") << true << QList<qint64>{};
    }
    void dictMeta() {
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        QFETCH(QList<qint64>, fields);
        const QJsonObject o = json::parse(json)->toObject();
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(json::KindError, StockDictManager::Meta::fromJson(o));
            return;
        }
        const auto m = StockDictManager::Meta::fromJson(o);
        QCOMPARE((QList<qint64>{m.version, m.updatedAt, m.itemCount}), fields);
        // toJson writes version, updatedAt and itemCount in that order as plain integers, with no
        // decimal point.
        QCOMPARE((StockDictManager::Meta{3, 1700000000123, 9}.toJson()),
                 QByteArray(R"({"version":3,"updatedAt":1700000000123,"itemCount":9})"));
    }

    // Watchlist rows: texts from any kind, numbers strictly by kind.
    void userStockFromJson_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        // The full row pads its texts with spaces. Afterwards stockCode, stockName and createTime
        // come out trimmed, while tradeDate and industryName keep their spaces.
        QTest::newRow("full row")
            << QByteArray(R"({"id":12,"userId":10001,"stockCode":" 600519 ","stockName":"贵州茅台 ","py":"GZMT",)"
                          R"("status":0,"createTime":" 2025-05-12T09:31:02","isHolding":1,"price":1688.0,)"
                          R"("changePct":1.25,"changeValue":20.84,"turnover":5.26e9,"tradeDate":" 2025-05-30 ",)"
                          R"("industryName":" 白酒 ","pinned":1})")
            << false;
        // Numeric fields are strict. Text in id, pinned or price, or a bool in status, each throw
        // json::KindError.
        QTest::newRow("id as text") << QByteArray(R"({"id":"12","stockCode":"600519"})") << true;
        QTest::newRow("pinned as text") << QByteArray(R"({"id":12,"pinned":"1"})") << true;
        QTest::newRow("price as text") << QByteArray(R"({"id":12,"price":"1688.00"})") << true;
        QTest::newRow("status as bool") << QByteArray(R"({"id":12,"status":true})") << true;
    }
    void userStockFromJson() {
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        const QJsonObject o = json::parse(json)->toObject();
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(json::KindError, UserStockItem::fromJson(o));
            return;
        }
        // Only the full row reaches this point, so the expected values are written out here rather
        // than taken from the table.
        const UserStockItem r = UserStockItem::fromJson(o);
        QCOMPARE(r.id, 12);
        QCOMPARE(r.userId, 10001);
        QCOMPARE(r.stockCode, QStringLiteral("600519"));
        QCOMPARE(r.stockName, QStringLiteral("贵州茅台"));
        QCOMPARE(r.status, 0);
        QCOMPARE(r.createTime, QStringLiteral("2025-05-12T09:31:02"));
        QCOMPARE(r.isHolding, 1);
        // price and turnover are optional doubles; a large value such as 5.26e9 comes through
        // unchanged.
        QCOMPARE(r.price, std::optional<double>(1688.0));
        QCOMPARE(r.turnover, std::optional<double>(5.26e9));
        QCOMPARE(r.tradeDate, std::optional<QString>(QStringLiteral(" 2025-05-30 ")));
        QCOMPARE(r.industryName, std::optional<QString>(QStringLiteral(" 白酒 ")));
        // pinned 1 makes isPinned true.
        QVERIFY(r.isPinned());
    }

    void userStockDefaultsAndTextForms() {
        // These are the defaults: a null id gives 0, an absent status gives 1 and an absent pinned
        // gives 0. A null price and absent optional texts stay empty.
        const UserStockItem d =
            UserStockItem::fromJson(obj(R"({"id":null,"price":null,"stockCode":600519,"createTime":false})"));
        QCOMPARE(d.id, 0);
        QCOMPARE(d.status, 1);
        QCOMPARE(d.pinned, 0);
        QCOMPARE(d.stockCode, QStringLiteral("600519"));  // a number in a text field becomes its decimal text
        // A bool in a text field also becomes its text, here "false".
        QCOMPARE(d.createTime, QStringLiteral("false"));
        QVERIFY(!d.price && !d.tradeDate && !d.industryName);
        // userId 3.99 gives 3 by the same cut as id. A number in an optional text field becomes
        // its decimal text.
        const UserStockItem t = UserStockItem::fromJson(obj(R"({"id":-7.9,"userId":3.99,"tradeDate":20250530})"));
        QCOMPARE(t.id, -7);  // toward zero
        QCOMPARE(t.userId, 3);
        QCOMPARE(t.tradeDate, std::optional<QString>(QStringLiteral("20250530")));
        // industry_name is read when industryName is absent.
        const UserStockItem alt = UserStockItem::fromJson(obj(R"({"id":1,"industry_name":"电池"})"));
        QCOMPARE(alt.industryName, std::optional<QString>(QStringLiteral("电池")));
        // When both keys are present, industryName wins.
        const UserStockItem both =
            UserStockItem::fromJson(obj(R"({"id":1,"industryName":"银行","industry_name":"电池"})"));
        QCOMPARE(both.industryName, std::optional<QString>(QStringLiteral("银行")));
    }

    // All fifteen keys, nulls for what is missing, "industryName" whatever the source key was.
    void userStockToJson() {
        const UserStockItem r =
            UserStockItem::fromJson(obj(R"({"id":5,"userId":9,"stockCode":"300750","stockName":"宁德时代",)"
                                        R"("py":"NDSD","price":201.0,"industry_name":"电池"})"));
        // Absent optionals are written as null and absent texts as empty strings. Absent ints take
        // their defaults: status 1, isHolding 0 and pinned 0. price keeps its .0.
        QCOMPARE(
            r.toOrderedJson().bytes(),
            QByteArray(
                R"({"id":5,"userId":9,"stockCode":"300750","stockName":"宁德时代","py":"NDSD","status":1,)"
                R"("createTime":"","isHolding":0,"price":201.0,"changePct":null,"changeValue":null,"turnover":null,)"
                R"("tradeDate":null,"industryName":"电池","pinned":0})"));
        const QJsonObject o = r.toJson();
        // Null values are written, not dropped, so the object always has every key.
        QCOMPARE(o.size(), 15);
        QVERIFY(o.value(QStringLiteral("changePct")).isNull());
        QVERIFY(!o.contains(QStringLiteral("industry_name")));
        // Both writers round-trip: decoding toJson's object, or reparsing the ordered bytes, gives
        // an equal item, because a written null decodes back to nullopt.
        QCOMPARE(UserStockItem::fromJson(o), r);
        QCOMPARE(UserStockItem::fromJson(json::parse(r.toOrderedJson().bytes())->toObject()), r);
    }

    void userStockCopyWith() {
        UserStockItem r;
        r.id = 3;
        r.stockCode = QStringLiteral("600036");
        r.price = 35.72;
        // The first argument sets industryName; every other field, pinned and price included, is
        // copied from r.
        const UserStockItem a = r.copyWith(QStringLiteral("银行"));
        QCOMPARE(a.industryName, std::optional<QString>(QStringLiteral("银行")));
        QCOMPARE(a.pinned, 0);
        // Passing std::nullopt keeps the current industryName rather than clearing it; the second
        // argument sets pinned.
        const UserStockItem b = a.copyWith(std::nullopt, 1);
        QCOMPARE(b.industryName, a.industryName);
        QCOMPARE(b.pinned, 1);
        // Setting pinned back to 0 yields an item equal to a, which shows that copyWith changed
        // nothing else.
        QCOMPARE(b.copyWith(std::nullopt, 0), a);
        QCOMPARE(b.price, r.price);
    }
};

// The class is declared in this .cpp file, so its Q_OBJECT code comes from the generated moc file
// included after it.
MIREL_TEST_MAIN(TestStockModels)
#include "tst_stock_models.moc"
