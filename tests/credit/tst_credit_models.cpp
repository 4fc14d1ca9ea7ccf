// The credit and coupon records: lenient numbers, strict texts, pages, labels and coupon times.
#include "data/models/coupon_models.h"
#include "data/models/credit_models.h"
#include "data/models/json_reader.h"
#include "test_main.h"
#include "utils/clock.h"

#include <QtTest>

namespace {
QJsonObject obj(const QByteArray &text) {
    return json::parse(text)->toObject();
}
}  // namespace

class TestCreditModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test function and clears the clock override, so the fixed "now" set in
    // couponExpiry cannot leak into tests that read the real time.
    void cleanup() { Clock::setNowForTests({}); }

    // Each row gives the same JSON value to both lenient readers: a number or numeric text is
    // read, and any other kind falls back to 0 instead of throwing.
    void lenientNumbers_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<double>("asDouble");
        QTest::addColumn<qint64>("asInt");
        QTest::newRow("int") << QByteArray("7") << 7.0 << qint64(7);
        QTest::newRow("fraction truncates") << QByteArray("7.9") << 7.9 << qint64(7);
        // -7.9 gives -7, so the integer reader truncates toward zero rather than flooring, which
        // would give -8.
        QTest::newRow("negative fraction truncates to zero") << QByteArray("-7.9") << -7.9 << qint64(-7);
        // Decimal text reads as 12.5 for the double reader but as 0 for the integer reader, so
        // integer text must be a whole number and is not truncated the way a JSON fraction is.
        QTest::newRow("decimal text") << QByteArray("\"12.5\"") << 12.5 << qint64(0);
        // The blanks around " 12 " are accepted, so numeric text is trimmed before it is read.
        QTest::newRow("integer text") << QByteArray("\" 12 \"") << 12.0 << qint64(12);
        QTest::newRow("garbage text") << QByteArray("\"abc\"") << 0.0 << qint64(0);
        QTest::newRow("null") << QByteArray("null") << 0.0 << qint64(0);
        QTest::newRow("bool") << QByteArray("true") << 0.0 << qint64(0);
        QTest::newRow("list") << QByteArray("[1]") << 0.0 << qint64(0);
    }
    void lenientNumbers() {
        QFETCH(QByteArray, value);
        QFETCH(double, asDouble);
        QFETCH(qint64, asInt);
        // Dereferences the parse result without a check, so every row here must hold well-formed
        // JSON.
        const QJsonValue v = *json::parse(value);
        QCOMPARE(json::toDouble(v), asDouble);
        QCOMPARE(json::toInt(v), asInt);
    }

    // Amounts and the user id are read leniently, but "available" is derived when it is absent or
    // null: 5 - 2 = 3 in the first two rows.
    void account_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("balance");
        QTest::addColumn<double>("available");
        QTest::addColumn<qint64>("userId");
        QTest::newRow("available missing: balance minus frozen")
            << QByteArray(R"({"balance":5,"frozen":2})") << 5.0 << 3.0 << qint64(0);
        QTest::newRow("available null: balance minus frozen")
            << QByteArray(R"({"balance":5,"frozen":2,"available":null})") << 5.0 << 3.0 << qint64(0);
        // A given "available" of 4 is kept even though balance minus frozen would be 3, so the
        // server's figure wins over the derived one.
        QTest::newRow("available given") << QByteArray(R"({"balance":5,"frozen":2,"available":4})") << 5.0 << 4.0
                                         << qint64(0);
        // Frozen is absent here, so the derived available equals the balance, 12.5 - 0.
        QTest::newRow("numeric text") << QByteArray(R"({"balance":"12.5"})") << 12.5 << 12.5 << qint64(0);
        QTest::newRow("fractional user id") << QByteArray(R"({"balance":0,"userId":7.9})") << 0.0 << 0.0 << qint64(7);
        // A user id that is no number reads as 0 without failing, unlike the amount fields in
        // accountThatIsNone.
        QTest::newRow("user id of no number") << QByteArray(R"({"balance":1,"userId":"x"})") << 1.0 << 1.0 << qint64(0);
    }
    void account() {
        QFETCH(QByteArray, json);
        QFETCH(double, balance);
        QFETCH(double, available);
        QFETCH(qint64, userId);
        const CreditAccount a = CreditAccount::fromJson(obj(json));
        QCOMPARE(a.balance, balance);
        QCOMPARE(a.available, available);
        QCOMPARE(a.userId, userId);
    }

    // An object without the balance, or with an amount that is no number, is no account: read as
    // zero (or NaN) credits it would block every run or pass every gate.
    void accountThatIsNone_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no balance") << QByteArray(R"({"frozen":2,"available":3})");
        QTest::newRow("an object of another kind") << QByteArray(R"({"items":[]})");
        QTest::newRow("balance null") << QByteArray(R"({"balance":null})");
        QTest::newRow("garbage text") << QByteArray(R"({"balance":"abc"})");
        QTest::newRow("NaN as text") << QByteArray(R"({"balance":"NaN"})");
        QTest::newRow("infinity as text") << QByteArray(R"({"balance":"inf"})");
        QTest::newRow("balance a flag") << QByteArray(R"({"balance":true})");
        QTest::newRow("available a list") << QByteArray(R"({"balance":5,"available":[]})");
        QTest::newRow("frozen an object") << QByteArray(R"({"balance":5,"frozen":{}})");
        QTest::newRow("total as garbage") << QByteArray(R"({"balance":5,"totalConsumed":"x"})");
    }
    // Every row must throw std::runtime_error; a missing balance, non-finite numeric text, or a
    // wrong kind for any amount field rejects the whole object.
    void accountThatIsNone() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, CreditAccount::fromJson(obj(json)));
    }

    // The cache form writes keys in a fixed order, writes every double with a decimal part (100 as
    // 100.0), and includes the derived available of 100 - 0.5 = 99.5 even though the input lacked
    // it.
    void accountCacheFormKeepsOrderAndReadsBack() {
        const CreditAccount a = CreditAccount::fromJson(
            obj(R"({"userId":9,"balance":100,"frozen":0.5,"totalRecharged":200,"totalConsumed":99.5,"status":1})"));
        QCOMPARE(
            a.toOrderedJson().bytes(),
            QByteArray(
                R"({"userId":9,"balance":100.0,"frozen":0.5,"available":99.5,"totalRecharged":200.0,"totalConsumed":99.5,"status":1})"));
        // Reading the unordered form back must give an equal account, so toJson keeps every field
        // that operator== compares.
        QCOMPARE(CreditAccount::fromJson(a.toJson()), a);
    }

    void transactionTextsAreStrict() {
        // The id and the amount arrive as text, "3" and "-1.5", and are still read as numbers;
        // only the text fields are strict.
        const QJsonObject good = obj(R"({"id":"3","txType":2,"amount":"-1.5","remark":"速答","modelCode":"atlas-v3"})");
        const CreditTransaction t = CreditTransaction::fromJson(good);
        QCOMPARE(t.id, qint64(3));
        QCOMPARE(t.amount, -1.5);
        QCOMPARE(t.typeLabel(), QStringLiteral("消耗"));
        // The absent bizType is read as a null QString, not as a failure.
        QCOMPARE(t.bizType, QString());
        QCOMPARE(CreditTransaction::fromJson(t.toJson()), t);
        // A remark that is a number instead of text throws KindError rather than being converted.
        QVERIFY_THROWS_EXCEPTION(json::KindError, CreditTransaction::fromJson(obj(R"({"id":1,"remark":5})")));
        // A record without its id is no ledger entry.
        QVERIFY_THROWS_EXCEPTION(json::KindError, CreditTransaction::fromJson(obj(R"({"remark":"a"})")));
        // One bad record fails the whole page.
        QVERIFY_THROWS_EXCEPTION(json::KindError,
                                 PageResult<CreditTransaction>::fromJson(
                                     obj(R"({"records":[{"id":1,"remark":"a"},{"id":2,"remark":5}],"total":2})"),
                                     &CreditTransaction::fromJson));
    }

    // A default-constructed transaction is used so that every key must appear even when its value
    // is empty.
    void transactionKeyOrder() {
        const QByteArray bytes = CreditTransaction{}.toOrderedJson().bytes();
        QStringList keys;
        for (const char *k :
             {"id", "accountId", "userId", "txType", "amount", "balanceAfter", "frozenAfter", "bizType", "bizId",
              "modelCode", "promptTokens", "completionTokens", "unitPrice", "remark", "txTime"})
            keys << QLatin1String(k);
        qsizetype last = -1;
        for (const QString &k : keys) {
            // The leading quote and trailing colon make "id" match only the key itself, not the
            // tail of "accountId" or "userId"; a missing key yields -1 and fails because last
            // starts at -1.
            const qsizetype at = bytes.indexOf("\"" + k.toLatin1() + "\":");
            // Positions must rise strictly, so each key has to come after the one listed before
            // it.
            QVERIFY2(at > last, qPrintable(k));
            last = at;
        }
    }

    // One code column feeds both label tables: codes 0 to 6 are transaction types, codes 0 to 4
    // are pay states, and anything past a table's end gets its unknown label.
    void labels_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("txLabel");
        QTest::addColumn<QString>("payLabel");
        QTest::addColumn<bool>("final");
        QTest::newRow("0") << 0 << QStringLiteral("未知") << QStringLiteral("待支付") << false;
        QTest::newRow("1") << 1 << QStringLiteral("充值") << QStringLiteral("已支付") << true;
        QTest::newRow("2") << 2 << QStringLiteral("消耗") << QStringLiteral("已取消") << true;
        // Code 3 (refunded) is not final, while 1, 2 and 4 are; only these three rows expect true.
        QTest::newRow("3") << 3 << QStringLiteral("退款") << QStringLiteral("已退款") << false;
        QTest::newRow("4") << 4 << QStringLiteral("调整") << QStringLiteral("超时关闭") << true;
        QTest::newRow("5") << 5 << QStringLiteral("冻结") << QStringLiteral("未知") << false;
        QTest::newRow("6") << 6 << QStringLiteral("解冻") << QStringLiteral("未知") << false;
        QTest::newRow("7") << 7 << QStringLiteral("未知") << QStringLiteral("未知") << false;
    }
    void labels() {
        QFETCH(int, code);
        QFETCH(QString, txLabel);
        QFETCH(QString, payLabel);
        QFETCH(bool, final);
        QCOMPARE(CreditTransaction::typeLabel(code), txLabel);
        QCOMPARE(RechargeOrder::payStatusLabel(code), payLabel);
        QCOMPARE(RechargeOrder::payStatusIsFinal(code), final);
    }

    void order() {
        // Pay status and amount arrive as text and are read leniently; the pay method is absent.
        const RechargeOrder bare =
            RechargeOrder::fromJson(obj(R"({"orderNo":"RC1","payStatus":"1","payAmount":"100"})"));
        // An order without a pay method is read as "wechat".
        QCOMPARE(bare.payMethod, QStringLiteral("wechat"));
        QCOMPARE(bare.payStatus, 1);
        QCOMPARE(bare.payAmount, 100.0);
        QVERIFY(!bare.prepaidId);
        // The log form of an absent prepaid id is the literal text "null".
        QCOMPARE(bare.prepaidIdLogText(), QStringLiteral("null"));
        const RechargeOrder paid = RechargeOrder::fromJson(
            obj(R"({"orderNo":"RC2","payMethod":"alipay","prepaidId":"<form>abc</form>","tradeNo":null})"));
        // A present prepaid id is logged only by its length: "<form>abc</form>" is 6 + 3 + 7 = 16
        // characters, so its content never reaches the log.
        QCOMPARE(paid.prepaidIdLogText(), QStringLiteral("len=16"));
        // A tradeNo of null reads as an empty optional rather than an empty string.
        QVERIFY(!paid.tradeNo);
        // Text fields of an order are strict: a number where text is expected throws instead of
        // being converted.
        QVERIFY_THROWS_EXCEPTION(json::KindError, RechargeOrder::fromJson(obj(R"({"orderNo":"RC3","prepaidId":12})")));
        QVERIFY_THROWS_EXCEPTION(json::KindError, RechargeOrder::fromJson(obj(R"({"orderNo":12})")));
        // An order without its number is no order: it can be neither shown nor followed.
        QVERIFY_THROWS_EXCEPTION(json::KindError, RechargeOrder::fromJson(obj(R"({"payStatus":0,"payAmount":100})")));
        // An order number of only blanks is rejected like a missing one, so the number is trimmed
        // before it is checked.
        QVERIFY_THROWS_EXCEPTION(json::KindError, RechargeOrder::fromJson(obj(R"({"orderNo":" "})")));
    }

    // Page metadata is strict, unlike record amounts: total, pages and current must be JSON
    // integers, and any failing record fails the whole page.
    void page_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("total");
        QTest::newRow("records and total")
            << QByteArray(R"({"records":[{"orderNo":"a"},{"orderNo":"b"}],"total":7,"pages":1,"current":1,"size":10})")
            << false << 2 << qint64(7);
        // Without records, a present total still makes a valid empty page.
        QTest::newRow("no records: empty page with its total")
            << QByteArray(R"({"total":3})") << false << 0 << qint64(3);
        // A records key set to null counts as present and gives an empty page with total 0,
        // whereas the "items"-only row below, which has neither key, fails.
        QTest::newRow("null records") << QByteArray(R"({"records":null})") << false << 0 << qint64(0);
        QTest::newRow("total as text fails") << QByteArray(R"({"records":[],"total":"3"})") << true << 0 << qint64(0);
        QTest::newRow("pages as text fails") << QByteArray(R"({"records":[],"pages":"1"})") << true << 0 << qint64(0);
        // Current 1.5 fails instead of truncating to 1, unlike the lenient integer reader.
        QTest::newRow("current fractional fails")
            << QByteArray(R"({"total":1,"current":1.5})") << true << 0 << qint64(0);
        QTest::newRow("neither records nor total fails") << QByteArray(R"({"items":[]})") << true << 0 << qint64(0);
        QTest::newRow("an order without its number fails")
            << QByteArray(R"({"records":[{"payStatus":0}],"total":1})") << true << 0 << qint64(0);
        QTest::newRow("records not a list fails") << QByteArray(R"({"records":{}})") << true << 0 << qint64(0);
        QTest::newRow("record not an object fails") << QByteArray(R"({"records":[1]})") << true << 0 << qint64(0);
    }
    // For failing rows the count and total columns are never read; only the throw is checked.
    void page() {
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        QFETCH(int, count);
        QFETCH(qint64, total);
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(json::KindError,
                                     PageResult<RechargeOrder>::fromJson(obj(json), &RechargeOrder::fromJson));
            return;
        }
        // The parser for each record is passed in, so the page code itself does not depend on the
        // record type.
        const auto p = PageResult<RechargeOrder>::fromJson(obj(json), &RechargeOrder::fromJson);
        QCOMPARE(p.records.size(), count);
        QCOMPARE(p.total, total);
    }

    // The parser accepts a T or a blank between date and time, fractional seconds, and a date
    // alone; only Z or an offset gives a UTC result.
    void isoTimes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<bool>("utc");
        QTest::newRow("local with T") << QStringLiteral("2025-03-01T10:00:00") << true << false;
        QTest::newRow("local with blank") << QStringLiteral("2025-03-01 10:00:00") << true << false;
        QTest::newRow("fraction") << QStringLiteral("2025-03-01T10:00:00.123456") << true << false;
        QTest::newRow("Z") << QStringLiteral("2025-03-01T10:00:00Z") << true << true;
        QTest::newRow("offset") << QStringLiteral("2025-03-01T18:00:00+08:00") << true << true;
        QTest::newRow("date only") << QStringLiteral("2025-03-01") << true << false;
        QTest::newRow("garbage") << QStringLiteral("明天") << false << false;
        // A calendar-invalid day is rejected, not rolled over into March.
        QTest::newRow("no such day") << QStringLiteral("2025-02-30T10:00:00") << false << false;
        // The trailing newline is not trimmed, so the whole text must match.
        QTest::newRow("trailing newline") << QStringLiteral("2025-03-01\n") << false << false;
    }
    void isoTimes() {
        QFETCH(QString, text);
        QFETCH(bool, parses);
        QFETCH(bool, utc);
        // The result converts to false when the text does not parse.
        const auto t = json::parseIsoDateTime(text);
        QCOMPARE(bool(t), parses);
        if (!t) return;
        QCOMPARE(t->timeSpec() == Qt::UTC, utc);
        if (utc) QCOMPARE(t->toString(Qt::ISODate), QStringLiteral("2025-03-01T10:00:00Z"));
    }

    // A status of 1 with no expiry is usable, and the face value "50" is read from text.
    void couponExample() {
        const MyCoupon c = MyCoupon::fromJson(
            obj(R"({"couponCode":"ABCD12WXYZ","batchName":"春季活动","faceValue":"50","status":1})"));
        QVERIFY(c.isUsable());
        QVERIFY(!c.expireAt);
        // The ten-character code keeps its first four and last four characters and shows four
        // stars between them: ABCD + **** + WXYZ.
        QCOMPARE(c.displayCode(), QStringLiteral("ABCD****WXYZ"));
        QCOMPARE(c.statusLabel(), QStringLiteral("待使用"));
        QCOMPARE(c.faceValue, 50.0);
    }

    // The clock is fixed at 2025-03-10 12:00 UTC, so usability and labels depend on expiry
    // relative to that instant.
    void couponExpiry_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("label");
        // "now" is 2025-03-10 12:00 UTC.
        QTest::newRow("to be used, expired yesterday")
            << QByteArray(R"({"couponCode":"C","status":1,"expireAt":"2025-03-09T12:00:00Z"})") << false
            << QStringLiteral("已过期");
        QTest::newRow("to be used, expires tomorrow")
            << QByteArray(R"({"couponCode":"C","status":1,"expireAt":"2025-03-11T12:00:00Z"})") << true
            << QStringLiteral("待使用");
        // An expiry equal to now still counts as usable, so a coupon expires only once its time is
        // strictly before now.
        QTest::newRow("to be used, expires this instant")
            << QByteArray(R"({"couponCode":"C","status":1,"expireAt":"2025-03-10T12:00:00Z"})") << true
            << QStringLiteral("待使用");
        QTest::newRow("empty expiry is none")
            << QByteArray(R"({"couponCode":"C","status":1,"expireAt":""})") << true << QStringLiteral("待使用");
        QTest::newRow("blank expiry is none")
            << QByteArray(R"({"couponCode":"C","status":1,"expireAt":"  "})") << true << QStringLiteral("待使用");
        // Empty text, blank text or a number in expireAt is read as no expiry, yet unparseable
        // text such as "soon" throws in couponStrictness.
        QTest::newRow("expiry of another kind is none")
            << QByteArray(R"({"couponCode":"C","status":1,"expireAt":12})") << true << QStringLiteral("待使用");
        QTest::newRow("redeemed") << QByteArray(R"({"couponCode":"C","status":2})") << false
                                  << QStringLiteral("已核销");
        QTest::newRow("expired") << QByteArray(R"({"couponCode":"C","status":3})") << false << QStringLiteral("已过期");
        QTest::newRow("voided") << QByteArray(R"({"couponCode":"C","status":4})") << false << QStringLiteral("已作废");
        // An unknown status is not usable and gets the unknown label.
        QTest::newRow("unknown") << QByteArray(R"({"couponCode":"C","status":9})") << false << QStringLiteral("未知");
    }
    void couponExpiry() {
        QFETCH(QByteArray, json);
        QFETCH(bool, usable);
        QFETCH(QString, label);
        // Set before the coupon is read; the lambda returns milliseconds since the epoch for that
        // fixed instant.
        Clock::setNowForTests([] { return QDateTime(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch(); });
        const MyCoupon c = MyCoupon::fromJson(obj(json));
        QCOMPARE(c.isUsable(), usable);
        QCOMPARE(c.statusLabel(), label);
    }

    void couponStrictness() {
        // Expiry text that is present but not a valid ISO time throws, unlike the empty and blank
        // cases above.
        QVERIFY_THROWS_EXCEPTION(json::KindError, MyCoupon::fromJson(obj(R"({"couponCode":"C","expireAt":"soon"})")));
        QVERIFY_THROWS_EXCEPTION(json::KindError, MyCoupon::fromJson(obj(R"({"couponCode":123})")));
        // A coupon without its code is none.
        QVERIFY_THROWS_EXCEPTION(json::KindError, MyCoupon::fromJson(obj(R"({"status":1,"faceValue":50})")));
        // An empty code is rejected like a missing one.
        QVERIFY_THROWS_EXCEPTION(json::KindError, MyCoupon::fromJson(obj(R"({"couponCode":""})")));
        QVERIFY_THROWS_EXCEPTION(json::KindError,
                                 RedeemResult::fromJson(obj(R"({"creditAmount":1,"redeemedAt":"soon"})")));
        QVERIFY_THROWS_EXCEPTION(json::KindError,
                                 RedeemResult::fromJson(obj(R"({"creditAmount":1,"redeemOrderNo":5})")));
        // newBalance given as text "5" throws, while creditAmount given as text "500" below is
        // accepted, so only the credited amount is read leniently.
        QVERIFY_THROWS_EXCEPTION(json::KindError,
                                 RedeemResult::fromJson(obj(R"({"creditAmount":1,"newBalance":"5"})")));
        // A redemption that does not say what it credited credited nothing the client can show.
        QVERIFY_THROWS_EXCEPTION(json::KindError, RedeemResult::fromJson(obj(R"({"couponCode":"C1"})")));
        QVERIFY_THROWS_EXCEPTION(json::KindError,
                                 RedeemResult::fromJson(obj(R"({"couponCode":"C1","creditAmount":"abc"})")));
        // The timestamp has no zone, which is accepted as local time.
        const RedeemResult r = RedeemResult::fromJson(obj(
            R"({"couponCode":"C1","creditAmount":"500","faceValue":50,"newBalance":1200.5,"redeemedAt":"2025-03-01T10:00:00"})"));
        QCOMPARE(r.couponCode, QStringLiteral("C1"));
        QCOMPARE(r.creditAmount, 500.0);
    }

    // Codes of up to eight characters are shown whole; longer ones always get four stars, even
    // when only one character is hidden.
    void displayCode_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("8 characters unmasked") << QStringLiteral("ABCDEFGH") << QStringLiteral("ABCDEFGH");
        QTest::newRow("9 characters hide one") << QStringLiteral("ABCDEFGHI") << QStringLiteral("ABCD****FGHI");
        // An empty code gives an empty display rather than stars.
        QTest::newRow("empty") << QString() << QString();
    }
    void displayCode() {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QCOMPARE(MyCoupon::displayCode(code), shown);
    }

    void couponCacheFormReadsBack() {
        // Mixes a local claimedAt, a null redeemedAt and a UTC expireAt to check that each form
        // survives the cache.
        const MyCoupon c = MyCoupon::fromJson(obj(
            R"({"couponCode":"C1","batchName":"b","faceValue":50,"creditAmount":0,"status":1,"claimedAt":"2025-03-01T10:00:00","redeemedAt":null,"expireAt":"2025-04-01T10:00:00Z"})"));
        const QByteArray bytes = c.toOrderedJson().bytes();
        // Times are written with milliseconds, and a zone is added only where the input had one:
        // the local time stays bare, and the UTC time keeps its Z. startsWith allows further keys
        // after these.
        QVERIFY(bytes.startsWith(
            R"({"couponCode":"C1","batchName":"b","faceValue":50.0,"creditAmount":0.0,"status":1,"claimedAt":"2025-03-01T10:00:00.000","redeemedAt":null,"expireAt":"2025-04-01T10:00:00.000Z"})"));
        // The read-back coupon must equal the original, so local and UTC times and the null
        // redemption all survive.
        QCOMPARE(MyCoupon::fromJson(c.toJson()), c);
    }
};

MIREL_TEST_MAIN(TestCreditModels)
#include "tst_credit_models.moc"
