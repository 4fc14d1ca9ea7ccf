// The rows a history list shows: the search filter over the shell's model and the paging row at
// the end. Every change of the shell's rows must reach the list as a change of those rows (never a
// reset), and the list must always equal the filtered rows.
#include "features/history/history_list_model.h"
#include "features/history/history_rows_proxy.h"
#include "history_fixture.h"
#include "test_main.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace historyfixture;

namespace {

// Thread ids in row order, used to expect every sample row when the filter is empty.
QStringList ids(const QList<HistItem> &rows) {
    QStringList out;
    for (const HistItem &row : rows) out << row.threadId;
    return out;
}

// Stops at matchedCount, so the paging row at the end is never read as a history row.
QStringList shown(const HistoryRowsProxy &proxy) {
    QStringList out;
    for (int row = 0; row < proxy.matchedCount(); ++row)
        out << proxy.index(row).data(HistoryListModel::ThreadIdRole).toString();
    return out;
}

// The rule the proxy is held to: a row is kept when its lower-cased title contains the lower-cased
// filter, in the source's order.
QStringList expected(const QList<HistItem> &rows, const QString &filter) {
    QStringList out;
    for (const HistItem &row : rows) {
        if (row.title.toLower().contains(filter.toLower())) out << row.threadId;
    }
    return out;
}

// Changes only the title of a copy, so the thread id still matches and the model sees an edit, not
// a new row.
HistItem retitled(HistItem item, const QString &title) {
    item.title = title;
    return item;
}

}  // namespace

class TestHistoryRowsProxy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filterMatchesTitlesIgnoringCase_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("empty: all") << QString() << ids(sampleRows());
        QTest::newRow("Latin, lower case finds upper") << "report" << QStringList{"t3"};
        QTest::newRow("Latin, upper case finds lower") << "Q3 财报" << QStringList{"t2"};
        QTest::newRow("Chinese") << "分" << QStringList{"t1", "t4"};
        QTest::newRow("nothing") << "不存在" << QStringList{};
    }
    void filterMatchesTitlesIgnoringCase() {
        QFETCH(QString, filter);
        QFETCH(QStringList, rows);
        HistoryListModel model;
        model.setRows(sampleRows());
        HistoryRowsProxy proxy;
        proxy.setSourceModel(&model);
        proxy.setFilterText(filter);
        QCOMPARE(shown(proxy), rows);
        // The paging row is always last, even when nothing matches: the "nothing" case expects a
        // row count of 1.
        QCOMPARE(proxy.rowCount(), rows.size() + 1);  // and the paging row
        // The paging row is found through footerIndex and marked by FooterRole.
        QVERIFY(proxy.footerIndex().data(HistoryRowsProxy::FooterRole).toBool());
    }

    // A run of the shell's changes, with and without a filter: after each, the list equals the
    // filtered rows, the model tester sees a consistent model, and nothing was reset.
    void changesStayRowChanges_data() {
        QTest::addColumn<QString>("filter");
        QTest::newRow("no filter") << QString();
        QTest::newRow("filter") << "分";
    }
    void changesStayRowChanges() {
        QFETCH(QString, filter);
        HistoryListModel model;
        QList<HistItem> rows = sampleRows();
        model.setRows(rows);
        HistoryRowsProxy proxy;
        proxy.setSourceModel(&model);
        proxy.setFilterText(filter);
        // Made after the filter is set, so the tester watches every step below.
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&proxy, &QAbstractItemModel::modelReset);
        // Logs the shown and expected ids on a mismatch, so a failing QVERIFY can be traced to its
        // step by name.
        const auto step = [&](const char *what, QList<HistItem> next) {
            rows = std::move(next);
            model.setRows(rows);
            if (shown(proxy) != expected(rows, filter)) qWarning() << what << shown(proxy) << expected(rows, filter);
            return shown(proxy) == expected(rows, filter);
        };
        // next always starts from rows as the last step left them, so the steps build on each
        // other.
        QList<HistItem> next = rows;
        // n1 and n2 have the filter text in their titles and n3 does not, so with the filter only
        // the first two must appear.
        next.prepend(row(QStringLiteral("n1"), QStringLiteral("新分析")));
        QVERIFY(step("insert at the top", next));
        next = rows;
        next.insert(3, row(QStringLiteral("n2"), QStringLiteral("分红再看")));
        next.append(row(QStringLiteral("n3"), QStringLiteral("末尾")));
        QVERIFY(step("insert inside and at the end", next));
        next = rows;
        next.removeAt(2);
        QVERIFY(step("remove", next));
        next = rows;
        // Row 4 to the top, as a pin does.
        next.move(4, 0);  // a pin
        QVERIFY(step("move up", next));
        next = rows;
        // The top row to index 3, as an unpin does.
        next.move(0, 3);  // an unpin
        QVERIFY(step("move down", next));
        next = rows;
        // Shown row 1 loses the filter text and must leave the filtered list; the next step brings
        // it back.
        next[1] = retitled(next[1], QStringLiteral("不再匹配"));
        QVERIFY(step("rename out of the filter", next));
        next = rows;
        next[1] = retitled(next[1], QStringLiteral("又分了"));
        QVERIFY(step("rename into the filter", next));
        next = rows;
        next.removeFirst();
        next.removeLast();
        QVERIFY(step("remove both ends", next));
        // Eight steps and not one reset: each must have reached the proxy as row signals.
        QCOMPARE(resets.count(), 0);
        // A selection change must not reset either.
        model.setSelected(rows.at(0).threadId);
        QCOMPARE(resets.count(), 0);
    }

    // A title change of a shown row is a change of that row only, with the roles that changed.
    void editReportsOneRow() {
        HistoryListModel model;
        QList<HistItem> rows = sampleRows();
        model.setRows(rows);
        HistoryRowsProxy proxy;
        // No filter is set, so proxy row 2 is source row 2.
        proxy.setSourceModel(&model);
        QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
        rows[2] = retitled(rows[2], QStringLiteral("新的标题"));
        model.setRows(rows);
        QCOMPARE(changed.count(), 1);
        // Arguments 0 and 1 are the top-left and bottom-right indexes, 2 the changed roles.
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 2);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 2);
        QVERIFY(changed.at(0).at(2).value<QList<int>>().contains(HistoryListModel::TitleRole));
        QCOMPARE(proxy.index(2).data(HistoryListModel::TitleRole).toString(), QStringLiteral("新的标题"));
    }

    void footerState_data() {
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<bool>("isLoading");
        QTest::addColumn<int>("state");
        QTest::newRow("loading, more") << true << true << int(HistoryRowsProxy::FooterState::loading);
        QTest::newRow("loading, no more") << false << true << int(HistoryRowsProxy::FooterState::loading);
        QTest::newRow("more") << true << false << int(HistoryRowsProxy::FooterState::more);
        QTest::newRow("end") << false << false << int(HistoryRowsProxy::FooterState::end);
    }
    void footerState() {
        QFETCH(bool, hasMore);
        QFETCH(bool, isLoading);
        QFETCH(int, state);
        HistoryListModel model;
        model.setRows(sampleRows());
        HistoryRowsProxy proxy;
        proxy.setSourceModel(&model);
        QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
        proxy.setStatus({.hasMore = hasMore, .isLoading = isLoading});
        // isLoading wins over hasMore: both loading cases expect the loading state.
        QCOMPARE(proxy.footerIndex().data(HistoryRowsProxy::FooterStateRole).toInt(), state);
        // Only the paging row changes, and only when its state does.
        for (const QList<QVariant> &change : changed) QCOMPARE(change.at(0).toModelIndex().row(), proxy.matchedCount());
        // Setting more sends nothing, so the proxy must begin in that state; each other status is
        // exactly one change.
        QCOMPARE(changed.count(), state == int(HistoryRowsProxy::FooterState::more) ? 0 : 1);
    }
};

MIREL_TEST_MAIN(TestHistoryRowsProxy)
#include "tst_history_rows_proxy.moc"
