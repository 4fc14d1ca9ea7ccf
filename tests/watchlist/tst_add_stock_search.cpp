// The add-stock dialog's state: the debounced search with its matcher and ranking over the page's
// dictionary copy, pages of 20, and the add, also when it outlives the dialog or the page.
#include "data/local/local_cache.h"
#include "data/network/dio_client.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/toast.h"
#include "features/watchlist/add_stock_dialog.h"
#include "features/watchlist/add_stock_search.h"
#include "features/watchlist/watchlist_state.h"
#include "test_main.h"
#include "utils/async.h"
#include "watchlist_fakes.h"

#include <QtTest>

using namespace std::chrono_literals;
using testenv::run;
using wlfake::entry;
using wlfake::row;

namespace {

// The user id "10001" set here is what the add test later finds as the row's userId and in the
// cache key "cache_watchlist_10001".
UserInfo demo() {
    UserInfo u;
    u.userId = QStringLiteral("10001");
    return u;
}

// Codes in the order shown, so comparisons check the ranking as well as the set; an entry without
// a code shows up as an empty string.
QStringList codes(const QList<StockDictItem> &items) {
    QStringList out;
    for (const StockDictItem &e : items) out << e.code;
    return out;
}

// Messages in the notifier's current order; init() resets the notifier before each test, so each
// test sees only its own toasts.
QStringList toasts() {
    QStringList out;
    for (const ToastMessage &t : ToastNotifier::instance().state()) out << t.message;
    return out;
}

// In the dictionary's order; exact matches are placed after prefix matches to show the ranking.
const QList<StockDictItem> kDict{
    entry("000001", "平安银行", "PAYH", "银行"),
    entry("600000", "浦发银行", "PFYH", "银行"),
    entry("600519", "贵州茅台", "GZMT", "白酒"),
    entry("601318", "中国平安", "ZGPA", "保险"),
    entry("603160", "汇顶科技", "HDKJ", "半导体"),
    entry("300999", "平安", "PA", ""),
    entry("830799", "", "ARRJ", ""),
    entry("", "无代码", "WDM", ""),
    entry("688981", "中芯国际", "", "半导体"),
};

// A running watchlist page over a fresh dictionary file, with a fake backend and manually fired
// timers that the search and the page share.
struct Fixture {
    testenv::TestEnv env{false};
    std::shared_ptr<wlfake::FakeBackend> backend = std::make_shared<wlfake::FakeBackend>();
    std::shared_ptr<wlfake::ManualTimers> timers = std::make_shared<wlfake::ManualTimers>();
    // The page reads its dictionary through this manager, which must outlive the page declared
    // after it.
    StockDictManager dict{DioClient::instance()};
    // Held by pointer so addOutlivesDialog can destroy the page while an add is still awaiting the
    // backend.
    std::unique_ptr<WatchlistState> page;

    // The paging test passes its own 46 entries instead of the default dictionary.
    explicit Fixture(const QList<StockDictItem> &items = kDict) {
        // The user is set before the page starts, so the page's cache is the one keyed by this
        // user's id.
        UserNotifier::instance().setUser(demo());
        // The file is written before the page exists, so the page's dictionary copy holds exactly
        // these items.
        wlfake::writeFreshDictionary(env, items);
        WatchlistDeps deps;
        deps.backend = backend;
        deps.timers = timers;
        deps.dictionary = &dict;
        page = std::make_unique<WatchlistState>(std::move(deps));
        // start() leaves a "list" request open; answering it gives the page one row, 600036, which
        // the add test uses as the stock already in the watchlist.
        page->start();
        backend->resolve(QStringLiteral("list"), QList<UserStockItem>{row(1, "600036", "招商银行", "ZSYH")});
    }
    // Types the text and lets the 300 ms pause pass.
    void search(AddStockSearch &s, const QString &text) {
        s.onSearchChanged(text);
        // fire() must report a pending pause of kDebounce, so a text that never scheduled a search
        // fails here instead of showing stale results.
        QVERIFY(timers->fire(AddStockSearch::kDebounce));
    }
};

}  // namespace

class TestAddStockSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ToastNotifier::instance().resetForTests(); }
    void cleanup() { UserNotifier::instance().clear(); }

    // Queries under two characters give the hint area whatever their script. Digits match code
    // prefixes, letters match initials case-insensitively, and Chinese matches name prefixes. An
    // exact match ranks before prefix matches, so "PA" gives 300999 before 000001 although the
    // dictionary lists 000001 first. "60" gives four codes in dictionary order; 688981 starts with
    // 68, not 60. Mixed or blank-containing text finds nothing, and so does a name fragment that
    // is not a prefix ("茅台").
    void matcher_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<int>("area");
        // The enum values are stored as ints because the data column is declared as int.
        const int hint = int(AddStockSearch::Area::hint), results = int(AddStockSearch::Area::results),
                  nothing = int(AddStockSearch::Area::nothing);
        QTest::newRow("60: codes that begin with it")
            << "60" << QStringList{"600000", "600519", "601318", "603160"} << results;
        QTest::newRow("6: too short") << "6" << QStringList{} << hint;
        QTest::newRow("one Chinese character") << "平" << QStringList{} << hint;
        QTest::newRow("-: too short") << "-" << QStringList{} << hint;
        QTest::newRow("PA: the exact initials first") << "PA" << QStringList{"300999", "000001"} << results;
        QTest::newRow("pa: case ignored") << "pa" << QStringList{"300999", "000001"} << results;
        QTest::newRow("Chinese: names that begin with it, exact first")
            << "平安" << QStringList{"300999", "000001"} << results;
        QTest::newRow("Chinese exact name") << "贵州茅台" << QStringList{"600519"} << results;
        QTest::newRow("Chinese inside a name only") << "茅台" << QStringList{} << nothing;
        QTest::newRow("digits and letters") << "60a" << QStringList{} << nothing;
        QTest::newRow("blank between digits") << "60 0" << QStringList{} << nothing;
        QTest::newRow("a hyphen") << "60-" << QStringList{} << nothing;
        QTest::newRow("leading blank, not trimmed") << " 60" << QStringList{} << nothing;
        QTest::newRow("initials of an entry without a name") << "ar" << QStringList{"830799"} << results;
        QTest::newRow("a name without a code") << "无代" << QStringList{""} << results;
    }
    void matcher() {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        QFETCH(int, area);
        Fixture f;
        AddStockSearch s(f.page.get(), f.timers);
        f.search(s, query);
        QCOMPARE(codes(s.shown()), found);
        // Every expected list fits in the first page of 20, so the total and the shown count
        // agree.
        QCOMPARE(s.totalCount(), found.size());
        QCOMPARE(int(s.area()), area);
    }

    // Only the last text within 300 ms is searched; clearing empties the results 300 ms later.
    void debounce() {
        Fixture f;
        AddStockSearch s(f.page.get(), f.timers);
        QSignalSpy rebuilt(&s, &AddStockSearch::changed);
        s.onSearchChanged(QStringLiteral("6"));
        s.onSearchChanged(QStringLiteral("60"));
        s.onSearchChanged(QStringLiteral("600"));
        // Each new text replaces the pending search instead of adding one, so three edits leave
        // one timer and no rebuild yet.
        QCOMPARE(f.timers->pending(AddStockSearch::kDebounce), 1);
        QCOMPARE(rebuilt.size(), 0);
        QVERIFY(f.timers->fire(AddStockSearch::kDebounce));
        QCOMPARE(rebuilt.size(), 1);
        QCOMPARE(codes(s.shown()), (QStringList{"600000", "600519"}));
        s.onSearchChanged(QString());
        // Clearing the text keeps the last results until the pause passes.
        QCOMPARE(s.shown().size(), 2);
        QVERIFY(f.timers->fire(AddStockSearch::kDebounce));
        QVERIFY(s.shown().isEmpty());
        QCOMPARE(s.area(), AddStockSearch::Area::hint);
        // A pending search of a dialog that closed runs out without effect.
        auto *closing = new AddStockSearch(f.page.get(), f.timers);
        closing->onSearchChanged(QStringLiteral("60"));
        delete closing;
        // After the delete, the test expects no pending search of that duration to fire.
        QVERIFY(!f.timers->fire(AddStockSearch::kDebounce));
    }

    // 45 matches: 20 rows and "加载更多", then 40, then 45 and no button.
    void paging() {
        QList<StockDictItem> many;
        for (int i = 0; i < 45; ++i)
            many << entry(QStringLiteral("60%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("股票%1").arg(i),
                          QStringLiteral("GP"));
        many << entry("300750", "宁德时代", "NDSD");
        Fixture f(many);
        AddStockSearch s(f.page.get(), f.timers);
        AddStockResultsModel model(&s);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        f.search(s, QStringLiteral("60"));
        QCOMPARE(s.totalCount(), 45);
        QCOMPARE(s.shown().size(), 20);
        QVERIFY(s.hasMore());
        // 20 stock rows plus the "load more" row at index 20.
        QCOMPARE(model.rowCount(), 21);
        QVERIFY(model.isMoreRow(20));
        QCOMPARE(model.data(model.index(20)).toString(), QStringLiteral("加载更多"));
        s.loadMore();
        QCOMPARE(s.page(), 2);
        QCOMPARE(s.shown().size(), 40);
        QCOMPARE(model.rowCount(), 41);
        // The 40th row is i=39, so the pages keep dictionary order.
        QCOMPARE(codes(s.shown()).last(), QStringLiteral("600039"));
        s.loadMore();
        QCOMPARE(s.shown().size(), 45);
        QVERIFY(!s.hasMore());
        QCOMPARE(model.rowCount(), 45);
        QVERIFY(!model.isMoreRow(44));
        // More rows were appended, not a new list.
        QCOMPARE(reset.size(), 1);
        QCOMPARE(inserted.size(), 2);
        // A new search starts again at page 1.
        f.search(s, QStringLiteral("600"));
        QCOMPARE(s.page(), 1);
        QCOMPARE(s.shown().size(), 20);
    }

    // A successful add: the toast, the row at once (before unpinned rows with smaller ids), the
    // row turning to "已添加", and a reload 600 ms later; a stock already in the list does nothing.
    void add() {
        Fixture f;
        AddStockSearch s(f.page.get(), f.timers);
        f.search(s, QStringLiteral("60"));
        // Taken before the add because the new row's id is checked against it below.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        // detach starts the add without waiting, so the adding state can be read while the request
        // is open.
        detach(s.addFromDialog(entry("600519", "贵州茅台", "GZMT", "白酒")));
        QCOMPARE(s.addingCode(), std::optional<QString>(QStringLiteral("600519")));
        // A second add at the same time: the adding code holds the latest.
        detach(s.addFromDialog(entry("601318", "中国平安", "ZGPA", "保险")));
        QCOMPARE(s.addingCode(), std::optional<QString>(QStringLiteral("601318")));
        QCOMPARE(f.backend->count(QStringLiteral("add")), 2);
        // The first resolve answers the 600519 add; after it the adding code is empty even though
        // the 601318 add is still open.
        QVERIFY(f.backend->resolve(QStringLiteral("add"), true));
        QVERIFY(!s.addingCode());
        QCOMPARE(toasts(), QStringList{"添加 贵州茅台 成功"});
        const UserStockItem added = f.page->filtered().first();
        QCOMPARE(added.stockCode, QStringLiteral("600519"));
        // The row gets its id at once, no smaller than the seconds timestamp taken before the add,
        // which places it ahead of the row with id 1.
        QVERIFY(added.id >= before);
        QCOMPARE(added.userId, 10001);
        QVERIFY(s.isAdded(QStringLiteral("600519")));
        QCOMPARE(LocalCache::loadList<UserStockItem>(QStringLiteral("cache_watchlist_10001"), &UserStockItem::fromJson)
                     .first(),
                 added);
        // The refused second add shows the failure toast and leaves no row behind.
        QVERIFY(f.backend->resolve(QStringLiteral("add"), false));
        QCOMPARE(toasts(), (QStringList{"添加 贵州茅台 成功", "添加失败"}));
        QVERIFY(!f.page->isAdded(QStringLiteral("601318")));

        const int lists = f.backend->count(QStringLiteral("list"));
        // Only the successful add scheduled a reload, so one firing sends exactly one more "list"
        // request.
        QVERIFY(f.timers->fire(WatchlistState::kReloadAfterAdd));
        QCOMPARE(f.backend->count(QStringLiteral("list")), lists + 1);

        // Already in the watchlist: nothing happens.
        run(s.addFromDialog(entry("600036", "招商银行", "ZSYH")));
        QCOMPARE(f.backend->count(QStringLiteral("add")), 2);
        QVERIFY(!s.addingCode());
    }

    // An add that outlives its dialog completes against the page: the row, the toast and the
    // reload; a refusal after the dialog closed shows nothing. One that outlives the page shows
    // nothing either.
    void addOutlivesDialog() {
        Fixture f;
        auto *dialog = new AddStockSearch(f.page.get(), f.timers);
        detach(dialog->addFromDialog(entry("600519", "贵州茅台", "GZMT")));
        detach(dialog->addFromDialog(entry("601318", "中国平安", "ZGPA")));
        delete dialog;
        // Success reaches the page with the dialog gone; the refusal that follows adds no toast,
        // as the single toast below shows.
        QVERIFY(f.backend->resolve(QStringLiteral("add"), true));
        QVERIFY(f.backend->resolve(QStringLiteral("add"), false));
        QVERIFY(f.page->isAdded(QStringLiteral("600519")));
        QCOMPARE(toasts(), QStringList{"添加 贵州茅台 成功"});
        QCOMPARE(f.timers->pending(WatchlistState::kReloadAfterAdd), 1);

        AddStockSearch s(f.page.get(), f.timers);
        detach(s.addFromDialog(entry("600000", "浦发银行", "PFYH")));
        f.page.reset();
        // Destroying the page drops its pending reload.
        QCOMPARE(f.timers->pending(WatchlistState::kReloadAfterAdd), 0);
        // The answer arriving after the page is gone clears the adding code but adds neither a row
        // nor a toast.
        QVERIFY(f.backend->resolve(QStringLiteral("add"), true));
        QVERIFY(!s.addingCode());
        QCOMPARE(toasts(), QStringList{"添加 贵州茅台 成功"});
    }
};

MIREL_TEST_MAIN(TestAddStockSearch)
#include "tst_add_stock_search.moc"
