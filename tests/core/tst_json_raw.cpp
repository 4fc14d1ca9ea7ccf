/*
 * Checks two parts of the JSON reader. The raw views split an object or array into members or
 * elements in source order, as unparsed byte slices. The "first of" reads walk a key list and skip
 * null or absent values. The raw inputs put braces, brackets, commas and escaped quotes inside
 * strings, so the slices must follow nesting and string boundaries rather than the first matching
 * character.
 */
#include "data/models/json_reader.h"
#include "test_main.h"

#include <QtTest>

// Source-order views and the "first of" reads of the JSON reader.
class TestJsonRaw : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void members() {
        const QByteArray text =
            "{ \"z\" : \"a,}\\\"]\" , \"a\":{\"n\":[1,{\"x\":\"}\"}]}, \"m\":-1.5e3,\"t\":true,\"n\":null, "
            "\"\\u0041\":[] }";
        const auto m = json::rawMembers(text);
        QVERIFY(m);
        QStringList keys;
        for (const auto &p : *m) keys << p.first;
        QCOMPARE(keys, QStringList({"z", "a", "m", "t", "n", "A"}));
        QCOMPARE(m->at(0).second, QByteArray("\"a,}\\\"]\""));
        QCOMPARE(m->at(1).second, QByteArray("{\"n\":[1,{\"x\":\"}\"}]}"));
        QCOMPARE(m->at(2).second, QByteArray("-1.5e3"));
        QCOMPARE(json::rawMember(text, QStringLiteral("t")), QByteArray("true"));
        QCOMPARE(json::rawMember(text, QStringLiteral("missing")), QByteArray());
        QCOMPARE(json::rawMembers("{}")->size(), 0);
        // An array, an unfinished object and empty input all give no result at all, unlike "{}",
        // which gives an empty list.
        QVERIFY(!json::rawMembers("[1]"));
        QVERIFY(!json::rawMembers("{\"a\":"));
        QVERIFY(!json::rawMembers(QByteArray()));
    }

    void elements() {
        const auto e = json::rawElements(" [ 1 , \"x]\" ,{\"a\":[2]}, [ ] ,null ] ");
        QVERIFY(e);
        QCOMPARE(*e, (QList<QByteArray>{"1", "\"x]\"", "{\"a\":[2]}", "[ ]", "null"}));
        QCOMPARE(json::rawElements("[]")->size(), 0);
        QVERIFY(!json::rawElements("{}"));
    }

    void firstOf() {
        const QJsonObject o = json::parse("{\"a\":null,\"b\":\"x\",\"c\":5,\"d\":true}")->toObject();
        QCOMPARE(json::firstString(o, {"a", "b", "c"}), std::optional<QString>(QStringLiteral("x")));
        QCOMPARE(json::firstString(o, {"a", "missing"}), std::nullopt);
        // Nulls are skipped, but the first non-null value of the wrong kind throws instead of
        // moving on: "c" holds a number and comes before "b" is reached.
        QVERIFY_THROWS_EXCEPTION(json::KindError, json::firstString(o, {"a", "c", "b"}));
        QCOMPARE(json::firstInt(o, {"a", "c"}), std::optional<qint64>(5));
        QCOMPARE(json::firstBool(o, {"d"}), std::optional<bool>(true));
        QVERIFY_THROWS_EXCEPTION(json::KindError, json::firstBool(o, {"b", "d"}));
        QCOMPARE(json::firstPresent(o, {"a", "c"}), QJsonValue(5));
        QVERIFY(json::firstPresent(o, {"a"}).isUndefined());
    }
};

MIREL_TEST_MAIN(TestJsonRaw)
#include "tst_json_raw.moc"
