/*
 * Tests the typed reads of the JSON reader and the ordered writers. Each data-driven case parses a
 * small document and checks one reading rule. strictInt accepts whole numbers, including 3.0, and
 * throws KindError for fractions, strings and booleans, while null or absence gives the default
 * passed in. toText renders scalars as text, and unwrapList finds the record array under the
 * envelope shapes listed in its rows. The last case checks that the writers keep insertion order
 * and mark whole doubles with ".0".
 */
#include "data/models/json_reader.h"
#include "data/models/json_writer.h"
#include "test_main.h"

#include <QJsonObject>
#include <QtTest>

class TestJsonReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void strictInt_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("int") << QByteArray(R"({"v":3})") << false << qint64(3);
        QTest::newRow("whole double") << QByteArray(R"({"v":3.0})") << false << qint64(3);
        // The expected column is not read for throwing rows, so those rows carry 0.
        QTest::newRow("fraction") << QByteArray(R"({"v":3.5})") << true << qint64(0);
        QTest::newRow("numeric string") << QByteArray(R"({"v":"3"})") << true << qint64(0);
        QTest::newRow("null gives default") << QByteArray(R"({"v":null})") << false << qint64(7);
        QTest::newRow("missing gives default") << QByteArray(R"({})") << false << qint64(7);
        QTest::newRow("bool") << QByteArray(R"({"v":true})") << true << qint64(0);
    }
    void strictInt() {
        QFETCH(QByteArray, json);
        QFETCH(bool, throws);
        QFETCH(qint64, expected);
        const QJsonObject o = json::parse(json)->toObject();
        if (throws) {
            QVERIFY_THROWS_EXCEPTION(json::KindError, json::strictInt(o, QStringLiteral("v"), 7));
        } else {
            QCOMPARE(json::strictInt(o, QStringLiteral("v"), 7), expected);
        }
    }

    void strictStringRejectsNumbers() {
        const QJsonObject o = json::parse(R"({"a":1,"b":"x"})")->toObject();
        QVERIFY_THROWS_EXCEPTION(json::KindError, json::strictString(o, QStringLiteral("a")));
        QCOMPARE(json::strictString(o, QStringLiteral("b")), QStringLiteral("x"));
    }

    void toText_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("int") << QByteArray("42") << QStringLiteral("42");
        QTest::newRow("fraction") << QByteArray("0.1") << QStringLiteral("0.1");
        QTest::newRow("string") << QByteArray("\"a\"") << QStringLiteral("a");
        QTest::newRow("null") << QByteArray("null") << QString();
        QTest::newRow("bool") << QByteArray("false") << QStringLiteral("false");
    }
    void toText() {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(json::toText(*json::parse(json)), expected);
    }

    void unwrapList_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("count");
        QTest::newRow("bare array") << QByteArray("[{},{}]") << 2;
        QTest::newRow("data array") << QByteArray(R"({"data":[{}]})") << 1;
        QTest::newRow("data.list") << QByteArray(R"({"data":{"list":[{},{},{}]}})") << 3;
        QTest::newRow("data.items") << QByteArray(R"({"data":{"items":[{}]}})") << 1;
        QTest::newRow("data.records") << QByteArray(R"({"data":{"records":[{},{}]}})") << 2;
        QTest::newRow("top-level list") << QByteArray(R"({"list":[{}]})") << 1;
        // A null data member, or one with no list inside, gives an empty list rather than an
        // error.
        QTest::newRow("data null") << QByteArray(R"({"data":null})") << 0;
        QTest::newRow("no list") << QByteArray(R"({"data":{"total":3}})") << 0;
    }
    void unwrapList() {
        QFETCH(QByteArray, json);
        QFETCH(int, count);
        QCOMPARE(json::unwrapList(*json::parse(json)).size(), count);
    }

    void parseRejectsBadJson() {
        QString error;
        QVERIFY(!json::parse("{bad", &error));
        QVERIFY(!error.isEmpty());
        // Input of only whitespace fails just like malformed text; the error out-parameter may be
        // left out.
        QVERIFY(!json::parse("   "));
        // A bare scalar at top level is accepted, so parse does not demand an object or an array.
        QVERIFY(json::parse("\"x\"")->isString());
    }

    void writerKeepsOrderAndFractions() {
        json::ObjectWriter w;
        // The writer emits the double 1.0 as "1.0" but qint64 2 as "2". The non-ASCII character
        // stays raw UTF-8, and only the quote and the newline are escaped.
        w.add(u"z", 1.0).add(u"a", qint64(2)).add(u"m", QStringLiteral("文\"\n")).add(u"b", true).addNull(u"n");
        const QByteArray expected = QByteArray("{\"z\":1.0,\"a\":2,\"m\":\"") + QStringLiteral("文").toUtf8() +
                                    QByteArray("\\\"\\n\",\"b\":true,\"n\":null}");
        QCOMPARE(w.bytes(), expected);
        json::ArrayWriter a;
        a.append(0.1).append(qint64(3)).append(QStringLiteral("😀"));
        QCOMPARE(a.bytes(), QByteArray("[0.1,3,\"") + QStringLiteral("😀").toUtf8() + "\"]");
        // Very large doubles switch to exponent form with an explicit plus sign: 1e21 becomes
        // "1e+21".
        QCOMPARE(json::encodeDouble(1e21), QByteArray("1e+21"));
    }
};

MIREL_TEST_MAIN(TestJsonReader)
#include "tst_json_reader.moc"
