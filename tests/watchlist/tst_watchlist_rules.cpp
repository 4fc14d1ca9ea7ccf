// The watchlist tab's pure rules: the local filter and sort, what a card shows, the pin flip and the
// optimistic row of an add.
#include "features/watchlist/watchlist_rules.h"
#include "test_main.h"
#include "watchlist_fakes.h"

#include <QtTest>

using namespace WatchlistRules;
using wlfake::entry;
using wlfake::row;

namespace {

// Eight rows with ids 11 to 18 and no pins, so an unfiltered result comes back in reverse order;
// the last row's name begins with "60" while its code does not, which lets the filter cases tell
// name matches from code matches.
QList<UserStockItem> sample() {
    return {row(11, "600519", "贵州茅台", "GZMT"), row(12, "600036", "招商银行", "ZSYH"),
            row(13, "300750", "宁德时代", "NDSD"), row(14, "601318", "中国平安", "ZGPA"),
            row(15, "000001", "平安银行", "PAYH"), row(16, "688981", "中芯国际", "ZXGJ"),
            row(17, "002594", "比亚迪", "BYD"),    row(18, "830799", "60后科技", "LHKJ")};
}

// Keeps the order of the rows, so each comparison checks the sort as well as which rows were kept.
QStringList codes(const QList<UserStockItem> &rows) {
    QStringList out;
    for (const UserStockItem &r : rows) out << r.stockCode;
    return out;
}

}  // namespace

class TestWatchlistRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What the search field keeps, in the grid's order (higher id first without pins).
    void filter_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("kept");
        const QStringList all{"830799", "002594", "688981", "000001", "601318", "300750", "600036", "600519"};
        QTest::newRow("empty") << "" << all;
        QTest::newRow("one character shows all") << "6" << all;
        QTest::newRow("one Chinese character shows all") << "平" << all;
        QTest::newRow("blanks only") << "   " << all;
        // 601318, 600036 and 600519 match by code prefix, and 830799 matches only through its name
        // 60后科技; 688981 starts with 6 but not 60, so it drops out.
        QTest::newRow("60: code or name begins with it") << "60" << QStringList{"830799", "601318", "600036", "600519"};
        QTest::newRow("padded and upper case") << "  Zs " << QStringList{"600036"};
        QTest::newRow("initials, case ignored") << "gzmt" << QStringList{"600519"};
        QTest::newRow("initials prefix") << "ZX" << QStringList{"688981"};
        QTest::newRow("name prefix in letters") << "by" << QStringList{"002594"};
        // 平安银行 has it as a prefix and 中国平安 at its end; 000001 comes first because its id 15 is
        // higher than 14.
        QTest::newRow("Chinese matches anywhere in the name") << "平安" << QStringList{"000001", "601318"};
        QTest::newRow("Chinese inside a name") << "银行" << QStringList{"000001", "600036"};
        // 600519 ends in 19, yet codes are matched only from their start, so nothing is kept.
        QTest::newRow("digits inside a code do not match") << "19" << QStringList{};
        QTest::newRow("mixed Chinese and digits") << "60后" << QStringList{"830799"};
        QTest::newRow("no match") << "zz" << QStringList{};
    }
    void filter() {
        QFETCH(QString, query);
        QFETCH(QStringList, kept);
        QCOMPARE(codes(filterAndSort(sample(), query)), kept);
    }

    // Pinned rows first (two pinned from the server: both, the higher id first), then by id; the
    // input keeps its stored order.
    void sortOrder() {
        QList<UserStockItem> rows{row(5, "A", "a", "", 0), row(9, "B", "b", "", 1), row(7, "C", "c", "", 0),
                                  row(3, "D", "d", "", 1), row(8, "E", "e", "", 2)};
        const QList<UserStockItem> stored = rows;
        // Traced: E (pinned 2) precedes B (pinned 1, id 9), and B precedes D (pinned 1, id 3), so
        // a larger pin value ranks first and ties go to the higher id; the unpinned C (7) and A
        // (5) follow.
        QCOMPARE(codes(filterAndSort(rows, QString())), (QStringList{"E", "B", "D", "C", "A"}));
        // The call leaves its input list in its stored order.
        QCOMPARE(rows, stored);
    }

    void display() {
        // 600036 appears twice, first with an empty industry and then with 银行; the lookups below
        // show that the first entry is used even when it is empty.
        const DictIndustries dict = DictIndustries::of(
            {entry("600519", "贵州茅台", "GZMT", "白酒"), entry("600036", "招商银行", "ZSYH", ""),
             entry("600036", "招商银行", "ZSYH", "银行"), entry("300750", "宁德时代", "NDSD", "电池")});
        // The row's own industry wins; else the dictionary's first entry of the code (here empty).
        QCOMPARE(toDisplay(row(1, "300750", "宁德时代", "", 1, QStringLiteral("锂电池")), dict),
                 (DisplayStock{"300750", "宁德时代", "锂电池", 1}));
        // An empty own industry falls back to the dictionary, giving 白酒.
        QCOMPARE(toDisplay(row(2, "600519", "贵州茅台", "", 0, QString()), dict).industryName, QStringLiteral("白酒"));
        QCOMPARE(toDisplay(row(3, "600036", "招商银行"), dict).industryName, QString());
        QCOMPARE(toDisplay(row(4, "000001", "平安银行"), dict).industryName, QString());
        // Only codes the dictionary cannot name at all are looked up, once each.
        const QList<UserStockItem> rows{row(1, "600036", "招商银行"),
                                        row(2, "000001", "平安银行"),
                                        row(3, "000001", "平安银行"),
                                        row(4, "600519", "贵州茅台"),
                                        row(5, "002594", "比亚迪", "", 0, QStringLiteral("汽车")),
                                        row(6, "688981", "中芯国际", "", 0, QString())};
        // 600036 is skipped because the dictionary knows the code even without an industry, 000001
        // appears once though two rows hold it, and 002594 has its own industry; the list follows
        // first appearance.
        QCOMPARE(codesMissingIndustry(rows, dict), (QStringList{"000001", "688981"}));
    }

    void pin() {
        const QList<UserStockItem> rows{row(1, "A", "a", "", 1), row(2, "B", "b"), row(3, "C", "c", "", 2)};
        const auto pinned = [](const QList<UserStockItem> &r) {
            QList<qint64> out;
            for (const UserStockItem &s : r) out << s.pinned;
            return out;
        };
        // Pinning B clears A's value 1 and leaves C's 2 untouched; with the unknown code Z, A is
        // still cleared to 0 and nothing is set.
        QCOMPARE(pinned(applyPin(rows, "B", true)), (QList<qint64>{0, 1, 2}));
        QCOMPARE(pinned(applyPin(rows, "A", false)), (QList<qint64>{0, 0, 2}));
        QCOMPARE(pinned(applyPin(rows, "Z", true)), (QList<qint64>{0, 0, 2}));
        // Only the pinned field changes; the rows keep their order.
        QCOMPARE(codes(applyPin(rows, "B", true)), codes(rows));
    }

    void userIdOfOptimisticRow_data() {
        QTest::addColumn<QString>("signedIn");
        QTest::addColumn<QString>("client");
        QTest::addColumn<qint64>("id");
        QTest::newRow("signed-in id") << "10001"
                                      << "20002" << qint64(10001);
        QTest::newRow("padded") << " 42 "
                                << "" << qint64(42);
        QTest::newRow("client id when nobody is signed in") << ""
                                                            << " 20002" << qint64(20002);
        QTest::newRow("blank signed-in id") << "  "
                                            << "7" << qint64(7);
        // A signed-in id that is present but not an integer gives 0 rather than falling back to
        // the client id, while a blank one does fall back.
        QTest::newRow("not a number") << "u-1"
                                      << "7" << qint64(0);
        QTest::newRow("a fraction") << "1.5"
                                    << "" << qint64(0);
        QTest::newRow("none") << ""
                              << "" << qint64(0);
    }
    void userIdOfOptimisticRow() {
        QFETCH(QString, signedIn);
        QFETCH(QString, client);
        QFETCH(qint64, id);
        QCOMPARE(intUserId(signedIn, client), id);
    }

    void optimistic() {
        const QDateTime now(QDate(2025, 6, 1), QTime(9, 30, 5, 7));
        const UserStockItem r = optimisticRow(entry("600519", "贵州茅台", "GZMT", "白酒"), 10001, now);
        // The id is whole seconds since the epoch, dropping the 7 ms, while createTime keeps the
        // milliseconds in ISO form without a zone.
        QCOMPARE(r.id, now.toSecsSinceEpoch());
        QCOMPARE(r.userId, 10001);
        QCOMPARE(r.stockCode, QStringLiteral("600519"));
        QCOMPARE(r.stockName, QStringLiteral("贵州茅台"));
        QCOMPARE(r.py, QStringLiteral("GZMT"));
        QCOMPARE(r.status, 1);
        QCOMPARE(r.createTime, QStringLiteral("2025-06-01T09:30:05.007"));
        QCOMPARE(r.isHolding, 0);
        QCOMPARE(r.pinned, 0);
        // All optional market fields stay unset on the optimistic row.
        QVERIFY(!r.price && !r.changePct && !r.changeValue && !r.turnover && !r.tradeDate && !r.industryName);
    }
};

MIREL_TEST_MAIN(TestWatchlistRules)
#include "tst_watchlist_rules.moc"
