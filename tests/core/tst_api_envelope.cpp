// The envelope reader's small questions, asked of the shapes services answer with.
#include "data/models/json_reader.h"
#include "data/network/api_envelope.h"
#include "test_main.h"

#include <QtTest>

namespace {

// Yields the parsed value, or a default QJsonValue when parsing fails. A body that does not parse
// therefore reaches each reader as a null value. Its toObject() is an empty object.
QJsonValue bodyOf(const QByteArray &text) {
    const auto parsed = json::parse(text);
    return parsed ? *parsed : QJsonValue();
}

// -1 for no answer, else 0 or 1.
int flagCode(const std::optional<bool> &flag) {
    // Folds the three outcomes into one int so a single QCOMPARE checks them: nullopt gives -1,
    // false gives 0 and true gives 1.
    return flag ? int(*flag) : -1;
}

}  // namespace

class TestApiEnvelope : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows show that an envelope needs a top-level "code" or "message" key, and a null value
    // still counts. "data", "items" or "msg" alone do not make one.
    void isEnvelope_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("envelope");
        QTest::newRow("code") << QByteArray(R"({"code":200,"data":{}})") << true;
        QTest::newRow("message only") << QByteArray(R"({"message":"ok","data":{}})") << true;
        QTest::newRow("null code") << QByteArray(R"({"code":null})") << true;
        QTest::newRow("null message") << QByteArray(R"({"message":null})") << true;
        QTest::newRow("payload") << QByteArray(R"({"data":{},"items":[]})") << false;
        QTest::newRow("msg is no envelope key") << QByteArray(R"({"msg":"x"})") << false;
        QTest::newRow("empty") << QByteArray("{}") << false;
    }
    void isEnvelope() {
        QFETCH(QByteArray, body);
        QFETCH(bool, envelope);
        // toObject() gives an empty object for anything that is not an object. A bare scalar or an
        // unparsable body is therefore never an envelope.
        QCOMPARE(apienvelope::isEnvelope(bodyOf(body).toObject()), envelope);
    }

    // Only the presence of a top-level "code" key matters, whatever its kind. The same key nested
    // in an array, or a bare number, does not count.
    void namesCode_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("names");
        QTest::newRow("number") << QByteArray(R"({"code":0})") << true;
        QTest::newRow("null") << QByteArray(R"({"code":null})") << true;
        QTest::newRow("text") << QByteArray(R"({"code":"x"})") << true;
        QTest::newRow("absent") << QByteArray(R"({"success":false})") << false;
        QTest::newRow("array") << QByteArray(R"([{"code":0}])") << false;
        QTest::newRow("bare number") << QByteArray("200") << false;
    }
    void namesCode() {
        QFETCH(QByteArray, body);
        QFETCH(bool, names);
        QCOMPARE(apienvelope::namesCode(bodyOf(body)), names);
    }

    // A JSON number becomes a code only when it is whole and fits an int. 400.0 gives 400, while
    // 400.5, 2147483648 (one past the int maximum) and the text "400" each give -1.
    void codeNumber_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("number");
        QTest::newRow("refusal") << QByteArray(R"({"code":40001})") << 40001;
        QTest::newRow("negative") << QByteArray(R"({"code":-3})") << -3;
        QTest::newRow("whole double") << QByteArray(R"({"code":400.0})") << 400;
        QTest::newRow("zero") << QByteArray(R"({"code":0})") << 0;
        QTest::newRow("int max") << QByteArray(R"({"code":2147483647})") << 2147483647;
        // The literal 2147483648 does not fit an int, so the negation is done as long long and
        // then cast. This gives the column the exact int minimum.
        QTest::newRow("int min") << QByteArray(R"({"code":-2147483648})") << int(-2147483648LL);
        QTest::newRow("beyond int") << QByteArray(R"({"code":2147483648})") << -1;
        QTest::newRow("below int") << QByteArray(R"({"code":-2147483649})") << -1;
        // Whole doubles far outside int range must come back as -1, not as a wrapped conversion.
        QTest::newRow("2e20") << QByteArray(R"({"code":2e20})") << -1;
        QTest::newRow("1e308") << QByteArray(R"({"code":1e308})") << -1;
        QTest::newRow("fraction") << QByteArray(R"({"code":400.5})") << -1;
        QTest::newRow("text") << QByteArray(R"({"code":"400"})") << -1;
        QTest::newRow("null") << QByteArray(R"({"code":null})") << -1;
        QTest::newRow("absent") << QByteArray(R"({"message":"x"})") << -1;
        QTest::newRow("not an object") << QByteArray("400") << -1;
    }
    void codeNumber() {
        QFETCH(QByteArray, body);
        QFETCH(int, number);
        QCOMPARE(apienvelope::codeNumber(bodyOf(body)), number);
    }

    // Only the JSON boolean true under "success" counts. The number 1, the text "true" and a bare
    // top-level true do not.
    void successIsTrue_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("yes");
        QTest::newRow("true") << QByteArray(R"({"success":true})") << true;
        QTest::newRow("false") << QByteArray(R"({"success":false})") << false;
        QTest::newRow("one") << QByteArray(R"({"success":1})") << false;
        QTest::newRow("text") << QByteArray(R"({"success":"true"})") << false;
        QTest::newRow("absent") << QByteArray(R"({"code":200})") << false;
        QTest::newRow("bare true") << QByteArray("true") << false;
    }
    void successIsTrue() {
        QFETCH(QByteArray, body);
        QFETCH(bool, yes);
        QCOMPARE(apienvelope::successIsTrue(bodyOf(body)), yes);
    }

    // Applies to a bare value rather than an envelope. Booleans map directly and numbers count as
    // true when nonzero, so 0.5 gives true. Text, null and objects give no answer.
    void flagOf_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("flag");
        QTest::newRow("true") << QByteArray("true") << 1;
        QTest::newRow("false") << QByteArray("false") << 0;
        QTest::newRow("one") << QByteArray("1") << 1;
        QTest::newRow("zero") << QByteArray("0") << 0;
        QTest::newRow("fraction") << QByteArray("0.5") << 1;
        QTest::newRow("text") << QByteArray(R"("true")") << -1;
        QTest::newRow("null") << QByteArray("null") << -1;
        QTest::newRow("object") << QByteArray("{}") << -1;
    }
    void flagOf() {
        QFETCH(QByteArray, value);
        QFETCH(int, flag);
        QCOMPARE(flagCode(apienvelope::flagOf(bodyOf(value))), flag);
    }

    // The rows fix a precedence. A refusing code wins first: 500 beside data true gives 0, and the
    // text "500" beats success true. Next comes a flag in "data", read as flagOf reads a value.
    // Then comes "success", where 1 counts but the text "true" gives no answer. Last, a code that
    // says yes on its own, either 0 or the text "200", gives true.
    void flagAnswer_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("flag");
        QTest::newRow("bare true") << QByteArray("true") << 1;
        QTest::newRow("bare zero") << QByteArray("0") << 0;
        QTest::newRow("data true") << QByteArray(R"({"code":200,"data":true})") << 1;
        QTest::newRow("data false beside a yes") << QByteArray(R"({"code":0,"data":false})") << 0;
        QTest::newRow("data number") << QByteArray(R"({"data":1})") << 1;
        QTest::newRow("refusing code outweighs data") << QByteArray(R"({"code":500,"data":true})") << 0;
        QTest::newRow("refusing text code") << QByteArray(R"({"code":"500","success":true})") << 0;
        QTest::newRow("text code says yes") << QByteArray(R"({"code":"200"})") << 1;
        QTest::newRow("code alone") << QByteArray(R"({"code":0})") << 1;
        QTest::newRow("success false") << QByteArray(R"({"success":false})") << 0;
        QTest::newRow("success number") << QByteArray(R"({"success":1})") << 1;
        QTest::newRow("data flag before success") << QByteArray(R"({"data":false,"success":true})") << 0;
        QTest::newRow("success false beside a yes code") << QByteArray(R"({"code":200,"success":false})") << 0;
        QTest::newRow("success as text") << QByteArray(R"({"success":"true"})") << -1;
        // A null code and an empty object carry no answer, so the result is nullopt rather than
        // false.
        QTest::newRow("null code") << QByteArray(R"({"code":null})") << -1;
        QTest::newRow("empty object") << QByteArray("{}") << -1;
        QTest::newRow("array") << QByteArray("[]") << -1;
        QTest::newRow("text") << QByteArray(R"("ok")") << -1;
    }
    void flagAnswer() {
        QFETCH(QByteArray, body);
        QFETCH(int, flag);
        QCOMPARE(flagCode(apienvelope::flagAnswer(bodyOf(body))), flag);
    }
};

MIREL_TEST_MAIN(TestApiEnvelope)
#include "tst_api_envelope.moc"
