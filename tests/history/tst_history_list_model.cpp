/*
 * Checks how HistoryListModel::setRows reports a new list of rows to its views: as inserts,
 * removes, one move, data changes, or a reset when rows cannot be matched by thread id. rowsOf
 * parses the compact row text, Record logs the model's change signals as short strings in the
 * order they arrive, and idsOf reads thread ids back through ThreadIdRole. Each test fills the
 * model first and only then attaches a Record, so just the second change is logged. The selection
 * test also checks that setSelected signals only the rows whose selected state flips.
 */
#include "features/history/history_list_model.h"
#include "test_main.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Rows from a compact text: "a b* c" is threads a, b, c with b pinned; "c=x" titles c "x".
QList<HistItem> rowsOf(const QString &text) {
    QList<HistItem> rows;
    for (QString word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        HistItem row;
        // A trailing '*' is stripped before '=' is looked for, so "c=x*" is thread c, titled x,
        // pinned.
        row.pinned = word.endsWith(QLatin1Char('*'));
        if (row.pinned) word.chop(1);
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        // id and threadId get the same text: the part before '=', or the whole word when there is
        // none.
        row.id = row.threadId = equals < 0 ? word : word.left(equals);
        // The default title is a fixed prefix plus the thread id; the selection test reads it back
        // for "n".
        row.title = equals < 0 ? QStringLiteral("对话 ") + row.threadId : word.mid(equals + 1);
        rows << row;
    }
    return rows;
}

// What a change told the views, in order: "+1..2" inserted, "-0..0" removed, "m3>0" moved,
// "~1..1" changed, "reset".
struct Record {
    QStringList events;
    // Moves are logged with Qt's destination row, counted before the move: c going from row 0 to
    // the end of three rows logs "m0>3", not "m0>2".
    explicit Record(HistoryListModel &model) {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int first, int last) {
            events << QStringLiteral("+%1..%2").arg(first).arg(last);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex &, int first, int last) {
            events << QStringLiteral("-%1..%2").arg(first).arg(last);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex &, int first, int, const QModelIndex &, int destination) {
                             events << QStringLiteral("m%1>%2").arg(first).arg(destination);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                             // Only the row span is kept; the changed roles are not logged.
                             events << QStringLiteral("~%1..%2").arg(topLeft.row()).arg(bottomRight.row());
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { events << QStringLiteral("reset"); });
    }
};

// Reads through index() and data() rather than rows(), so the role lookup is checked as well as
// the stored list.
QStringList idsOf(const HistoryListModel &model) {
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.index(row).data(HistoryListModel::ThreadIdRole).toString();
    return ids;
}

}  // namespace

class TestHistoryListModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each change reaches the views as the least it is: only the rows it touches.
    void changes_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("same rows") << "a b c"
                                   << "a b c" << QStringList{};
        QTest::newRow("first rows") << ""
                                    << "a b" << QStringList{"+0..1"};
        QTest::newRow("next page") << "a b"
                                   << "a b c d" << QStringList{"+2..3"};
        QTest::newRow("new first row") << "a b"
                                       << "n a b" << QStringList{"+0..0"};
        // Inserts come in ascending order, each index counted in the list as built so far: x at 0,
        // then y and z at 3..4 after x a b.
        QTest::newRow("rows at two places") << "a b c"
                                            << "x a b y z c" << QStringList{"+0..0", "+3..4"};
        QTest::newRow("one removed") << "a b c"
                                     << "a c" << QStringList{"-1..1"};
        // The later row goes first, so removing d at 3 is not shifted by removing a at 0.
        QTest::newRow("removed at both ends") << "a b c d"
                                              << "b c" << QStringList{"-3..3", "-0..0"};
        QTest::newRow("all removed") << "a b"
                                     << "" << QStringList{"-0..1"};
        QTest::newRow("rename") << "a b c"
                                << "a b=新标题 c" << QStringList{"~1..1"};
        QTest::newRow("two renames apart") << "a b c"
                                           << "a=x b c=y" << QStringList{"~0..0", "~2..2"};
        QTest::newRow("removed and inserted") << "a b c"
                                              << "a c d" << QStringList{"-1..1", "+2..2"};
        // A pin is one move plus a change at the row's new place, since its pinned flag changed.
        QTest::newRow("pinned to the top") << "a b c"
                                           << "c* a b" << QStringList{"m2>0", "~0..0"};
        QTest::newRow("unpinned down") << "c* a b"
                                       << "a b c" << QStringList{"m0>3", "~2..2"};
        // No single move turns these orders into the new ones, so a reset is expected.
        QTest::newRow("two rows swapped apart") << "a b c d"
                                                << "d b c a" << QStringList{"reset"};
        QTest::newRow("reversed") << "a b c"
                                  << "c b a" << QStringList{"reset"};
    }
    void changes() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, events);
        HistoryListModel model;
        // Attached before the first setRows, so the initial fill is checked for consistency too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rowsOf(before));
        Record record(model);
        model.setRows(rowsOf(after));
        QCOMPARE(record.events, events);
        QCOMPARE(model.rows(), rowsOf(after));
        QStringList ids;
        for (const HistItem &row : rowsOf(after)) ids << row.threadId;
        QCOMPARE(idsOf(model), ids);
    }

    // Two rows with one thread id cannot be told apart: the model starts over.
    void duplicateThreadIds() {
        HistoryListModel model;
        model.setRows(rowsOf("a b"));
        Record record(model);
        // Two rows with thread a: one reset, and the duplicate is kept, giving three rows.
        model.setRows(rowsOf("a a b"));
        QCOMPARE(record.events, QStringList{"reset"});
        QCOMPARE(model.rowCount(), 3);
    }

    // The chat's thread is the selected row; moving the selection repaints the two rows only.
    void selection() {
        HistoryListModel model;
        model.setRows(rowsOf("a b c"));
        Record record(model);
        model.setSelected(QStringLiteral("b"));
        model.setSelected(QStringLiteral("b"));
        model.setSelected(QStringLiteral("c"));
        model.setSelected(QStringLiteral("gone"));
        model.setSelected(std::nullopt);
        // Traced: b selects row 1; b again sends nothing; c clears 1 and sets 2; "gone" matches no
        // row but clears 2; nullopt finds nothing selected and sends nothing.
        QCOMPARE(record.events, (QStringList{"~1..1", "~1..1", "~2..2", "~2..2"}));
        QVERIFY(!model.index(1).data(HistoryListModel::SelectedRole).toBool());
        model.setSelected(QStringLiteral("a"));
        QVERIFY(model.index(0).data(HistoryListModel::SelectedRole).toBool());
        // A row that arrives later for the selected thread is selected too.
        model.setRows(rowsOf("n a b c"));
        // Selection is kept by thread id: a slides to row 1 and stays selected.
        QCOMPARE(model.index(1).data(HistoryListModel::SelectedRole).toBool(), true);
        QCOMPARE(model.index(0).data(Qt::DisplayRole).toString(), QStringLiteral("对话 n"));
    }
};

MIREL_TEST_MAIN(TestHistoryListModel)
#include "tst_history_list_model.moc"
