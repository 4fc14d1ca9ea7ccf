/*
 * Checks StockDictIndex search results, match positions, paging counts and the packaged dictionary
 * loaded by StockDictManager. Fixed rows run against the small fixture, and matchesReference
 * compares the index with referenceSearch, a plain pass over every entry, for thousands of
 * generated queries. The packaged entries plus the fixture give the index data out of order and
 * with empty fields. names turns results into strings so whole result lists can be compared.
 */
#include "data/local/stock_dict_manager.h"
#include "data/local/stock_dict_search.h"
#include "test_main.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// Every entry gets the same industry string, so only code, name and initials tell entries apart.
StockDictItem entry(const char *code, const char *name, const char *py) {
    return StockDictItem{QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(py),
                         QStringLiteral("行业")};
}

// A small dictionary in code order, with one entry lacking a name and one lacking a code.
QList<StockDictItem> fixture() {
    // Hits that are not exact keep this list's order, which is why the "60" row expects these
    // entries in exactly this sequence.
    return {entry("600519", "贵州茅台", "GZMT"),
            entry("600036", "招商银行", "ZSYH"),
            entry("601318", "中国平安", "ZGPA"),
            entry("000001", "平安银行", "PAYH"),
            entry("300750", "宁德时代", "NDSD"),
            entry("600030", "中信证券", "ZXZQ"),
            entry("603993", "洛阳钼业", "LYMY"),
            entry("000100", "TCL科技", "TCLKJ"),
            entry("688981", "中芯国际", "ZXGJ"),
            entry("002594", "比亚迪", "BYD"),
            entry("600999", "", ""),
            entry("", "平安", "PA"),
            entry("601166", "兴业银行", "XYYH")};
}

// The rules written out literally: one pass over the entries in order. The entries' lower-case
// forms are made once (`lowered`), so the pass over the whole dictionary per query stays cheap.
struct LoweredItem {
    QString name, py, code;
};

// The result is parallel to items by index, and referenceSearch reads both with the same i, so
// both must come from the same list.
QList<LoweredItem> lowered(const QList<StockDictItem> &items) {
    QList<LoweredItem> out;
    out.reserve(items.size());
    for (const StockDictItem &e : items) out.append({e.name.toLower(), e.py.toLower(), e.code.toLower()});
    return out;
}

QList<StockDictItem> referenceSearch(const QList<StockDictItem> &items, const QList<LoweredItem> &lower,
                                     const QString &q) {
    // Queries of fewer than two characters find nothing, e.g. "6" and "平".
    if (q.size() < 2) return {};
    const QString lowerQ = q.toLower();
    // chinese needs any character in the CJK range, while digits and letters need every character
    // to qualify. So "60a", " 60", "60-" and full-width "６０" fall into no branch and match
    // nothing.
    bool chinese = false, digits = true, letters = true;
    for (const QChar c : q) {
        chinese |= c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5;
        digits &= c >= u'0' && c <= u'9';
        letters &= (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    }
    QList<StockDictItem> exact, rest;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const StockDictItem &e = items[i];
        const LoweredItem &l = lower[i];
        bool hit = false;
        // A Chinese query compares the name case-sensitively with the original q, so "TCL科" hits
        // and "tcl科" misses. An entry with an empty field falls through to later branches, whose
        // flags are false for that query kind, so it cannot match.
        if (chinese && !e.name.isEmpty())
            hit = e.name.startsWith(q);
        else if (digits && !e.code.isEmpty())
            hit = e.code.startsWith(q);
        else if (letters)
            hit = (!e.py.isEmpty() && l.py.startsWith(lowerQ)) || (!e.code.isEmpty() && l.code.startsWith(lowerQ));
        // Exact hits (lower-cased name or initials equal to the query) go before the rest, and
        // each group keeps dictionary order. For "pa" the "平安" entry (initials PA) comes before
        // "平安银行" (PAYH), although it is later in the fixture.
        if (!hit) continue;
        (l.name == lowerQ || l.py == lowerQ ? exact : rest).append(e);
    }
    return exact + rest;
}

// An entry without a name shows as its code, so "600999" appears in expected lists.
QStringList names(const QList<StockDictItem> &items) {
    QStringList out;
    for (const StockDictItem &i : items) out << (i.name.isEmpty() ? i.code : i.name);
    return out;
}

}  // namespace

class TestStockDictSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void search_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one digit") << "6" << QStringList{};
        QTest::newRow("one Chinese character") << "平" << QStringList{};
        QTest::newRow("code prefix") << "60" << QStringList{"贵州茅台", "招商银行", "中国平安", "中信证券",
                                                            "洛阳钼业", "600999",   "兴业银行"};
        QTest::newRow("longer code prefix") << "600" << QStringList{"贵州茅台", "招商银行", "中信证券", "600999"};
        QTest::newRow("whole code") << "600519" << QStringList{"贵州茅台"};
        QTest::newRow("name prefix, exact name first") << "平安" << QStringList{"平安", "平安银行"};
        QTest::newRow("name must begin with the query") << "银行" << QStringList{};
        QTest::newRow("Chinese keeps case") << "TCL科" << QStringList{"TCL科技"};
        QTest::newRow("Chinese lower case misses") << "tcl科" << QStringList{};
        QTest::newRow("initials") << "gzmt" << QStringList{"贵州茅台"};
        QTest::newRow("initials upper case") << "GZMT" << QStringList{"贵州茅台"};
        QTest::newRow("initials mixed case") << "bY" << QStringList{"比亚迪"};
        // Both ZXZQ and ZXGJ start with "zx" and neither equals it, so they stay in fixture order.
        QTest::newRow("initials prefix in order") << "zx" << QStringList{"中信证券", "中芯国际"};
        QTest::newRow("exact initials first") << "pa" << QStringList{"平安", "平安银行"};
        QTest::newRow("letters in the name") << "tcl" << QStringList{"TCL科技"};
        QTest::newRow("digits and letters") << "60a" << QStringList{};
        QTest::newRow("blank between digits") << "60 05" << QStringList{};
        QTest::newRow("hyphen") << "60-" << QStringList{};
        QTest::newRow("not trimmed") << " 60" << QStringList{};
        QTest::newRow("full-width digits") << "６０" << QStringList{};
        QTest::newRow("no match") << "99" << QStringList{};
    }
    void search() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // Each row builds a fresh index from the fixture.
        const StockDictIndex index(fixture());
        QCOMPARE(names(index.search(query)), expected);
    }

    // Letters also match codes that begin with them.
    void lettersMatchCodes() {
        const StockDictIndex index({entry("BJ0001", "北交一号", "BJYH"), entry("SH6000", "上证样本", "SZYB")});
        QCOMPARE(names(index.search(QStringLiteral("bj"))), (QStringList{"北交一号"}));
        QCOMPARE(names(index.search(QStringLiteral("sh"))), (QStringList{"上证样本"}));
        // A default-constructed index returns nothing, even for a query that matches codes
        // elsewhere.
        QVERIFY(StockDictIndex().search(QStringLiteral("60")).isEmpty());
    }

    // The sorted runs give exactly what one literal pass over the whole dictionary gives.
    void matchesReference() {
        QList<StockDictItem> items = StockDictManager::loadFromAssets();
        items << fixture();  // out of code order, and with empty fields
        const StockDictIndex index(items);
        const QList<LoweredItem> lowerItems = lowered(items);
        QStringList queries;
        // Queries are all 100 two-digit strings and all 676 lower-case letter pairs, each also
        // with its first letter upper-cased (a - 32 maps ASCII lower case to upper case).
        for (char a = '0'; a <= '9'; ++a)
            for (char b = '0'; b <= '9'; ++b) queries << QString::fromLatin1(QByteArray{a, b});
        for (char a = 'a'; a <= 'z'; ++a)
            for (char b = 'a'; b <= 'z'; ++b)
                queries << QString::fromLatin1(QByteArray{a, b}) << QString::fromLatin1(QByteArray{char(a - 32), b});
        // Every seventh entry adds its name and lower-cased initials prefixes from length 2, and
        // code prefixes of length 3, 6 and so on.
        for (qsizetype i = 0; i < items.size(); i += 7) {
            const StockDictItem &e = items[i];
            for (int n = 2; n <= e.name.size(); ++n) queries << e.name.left(n);
            for (int n = 2; n <= e.py.size(); ++n) queries << e.py.left(n).toLower();
            for (int n = 3; n <= e.code.size(); n += 3) queries << e.code.left(n);
        }
        queries << QStringLiteral("TCL科") << QStringLiteral("60a") << QStringLiteral("中") << QStringLiteral("zzzz");
        // Duplicates are dropped so each query is checked once.
        queries.removeDuplicates();
        for (const QString &q : std::as_const(queries)) {
            const QList<StockDictItem> got = index.search(q);
            // QFAIL names the failing query, so a mismatch is reported without printing two long
            // result lists.
            if (got != referenceSearch(items, lowerItems, q)) QFAIL(qPrintable(QStringLiteral("query %1").arg(q)));
            // match gives positions, and itemsAt with a limit of 20 must yield the first 20
            // results of search. mid(0, 20) returns the whole list when it is shorter.
            const QList<qint32> positions = index.match(q);
            QCOMPARE(index.itemsAt(positions, 20), got.mid(0, 20));
        }
    }

    // 45 results show as 20, 40, then all 45.
    void paging() {
        QList<StockDictItem> items;
        // Codes 600100 to 600144 all begin with "60", and 300001 does not. None is exact, since
        // neither "测试" nor "CS" equals "60", so the order stays 600100, 600101 and so on, and
        // result 19 is 600119.
        for (int i = 0; i < 45; ++i) items << entry(QByteArray::number(600100 + i).constData(), "测试", "CS");
        items << entry("300001", "其他", "QT");
        const QList<StockDictItem> all = StockDictIndex(items).search(QStringLiteral("60"));
        QCOMPARE(all.size(), 45);
        // shownCount caps at the total: page 1 gives 20, page 2 gives 40, page 3 gives 45 rather
        // than 60, and page 0 gives 0.
        QCOMPARE(StockDictIndex::shownCount(all.size(), 1), 20);
        QCOMPARE(StockDictIndex::shownCount(all.size(), 2), 40);
        QCOMPARE(StockDictIndex::shownCount(all.size(), 3), 45);
        QCOMPARE(all.at(StockDictIndex::shownCount(all.size(), 1) - 1).code, QStringLiteral("600119"));
        QCOMPARE(StockDictIndex::shownCount(all.size(), 0), 0);
    }

    // The packaged dictionary: thousands of entries in the real code ranges, initials that agree
    // with the names, and the well-known stocks under their real names.
    void packagedDictionary() {
        const QList<StockDictItem> items = StockDictManager::loadFromAssets();
        QVERIFY2(items.size() >= 5000, qPrintable(QString::number(items.size())));
        // \z anchors at the very end, so a trailing newline or extra character fails the match.
        const QRegularExpression ranges(
            QStringLiteral("^(60[0135]\\d{3}|688\\d{3}|00[0-3]\\d{3}|30[01]\\d{3}|8[3-7]\\d{4}|43\\d{4})\\z"));
        const QRegularExpression initials(QStringLiteral("^[A-Z0-9]+\\z"));
        QSet<QString> seen;
        QSet<QString> boards;
        QString previous;
        for (const StockDictItem &i : items) {
            QVERIFY2(ranges.match(i.code).hasMatch(), qPrintable(i.code));
            QVERIFY2(!seen.contains(i.code), qPrintable(i.code));
            // previous starts empty, which sorts before any non-empty code. Each later code must
            // be strictly greater than the one before it by QString comparison.
            QVERIFY2(previous < i.code, qPrintable(i.code));
            previous = i.code;
            seen.insert(i.code);
            boards.insert(i.code.left(3));
            // Initials are upper-case letters or digits, one per name character.
            QVERIFY2(initials.match(i.py).hasMatch() && i.py.size() == i.name.size(),
                     qPrintable(i.name + QLatin1Char(' ') + i.py));
            for (qsizetype k = 0; k < i.name.size(); ++k) {
                // ASCII characters in a name must reappear upper-cased in the same place, e.g.
                // "TCL科技" gives "TCLKJ".
                if (i.name[k].unicode() < 0x80) QCOMPARE(i.py[k], i.name[k].toUpper());
            }
            QVERIFY(!i.industryName.isEmpty());
        }
        // Each listed three-character prefix must occur at least once among the codes.
        for (const char *board :
             {"600", "601", "603", "605", "688", "000", "001", "002", "003", "300", "301", "430", "830", "870"})
            QVERIFY2(boards.contains(QLatin1String(board)), board);

        const StockDictIndex index(items);
        const struct {
            const char *code, *name, *py, *industry;
        } known[] = {{"600519", "贵州茅台", "GZMT", "白酒"},     {"000001", "平安银行", "PAYH", "银行"},
                     {"300750", "宁德时代", "NDSD", "电池"},     {"600036", "招商银行", "ZSYH", "银行"},
                     {"002594", "比亚迪", "BYD", "汽车整车"},    {"601318", "中国平安", "ZGPA", "保险"},
                     {"600900", "长江电力", "CJDL", "电力"},     {"688981", "中芯国际", "ZXGJ", "半导体"},
                     {"600031", "三一重工", "SYZG", "工程机械"}, {"830799", "艾融软件", "ARRJ", "软件开发"}};
        // A code search must return exactly one item equal in all four fields. Searches by
        // lower-case initials and by full name must put that stock first, as exact hits lead the
        // results.
        for (const auto &k : known) {
            const QList<StockDictItem> hit = index.search(QString::fromUtf8(k.code));
            QCOMPARE(hit.size(), 1);
            QCOMPARE(hit[0], (StockDictItem{QString::fromUtf8(k.code), QString::fromUtf8(k.name),
                                            QString::fromUtf8(k.py), QString::fromUtf8(k.industry)}));
            QCOMPARE(index.search(QString::fromUtf8(k.py).toLower()).first().code, QString::fromUtf8(k.code));
            QCOMPARE(index.search(QString::fromUtf8(k.name)).first().code, QString::fromUtf8(k.code));
        }
    }
};

MIREL_TEST_MAIN(TestStockDictSearch)
#include "tst_stock_dict_search.moc"
