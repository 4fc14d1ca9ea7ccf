// A keyed list model that takes a whole new list announces only what changed, and ends holding
// exactly the new list.
#include "design/widgets/keyed_rows_model.h"
#include "test_main.h"

#include <QtTest>

namespace {

// The defaulted equality compares both key and content, so the final check on the model's rows
// also catches content that was announced but never stored.
struct Item {
    QString key;
    int content = 0;
    bool operator==(const Item &) const = default;
};

// "a b c" → keys a, b, c (content 0); "b=1" → key b with content 1.
QList<Item> items(const QString &text) {
    // Words are split on single spaces with empty parts skipped, so "" yields an empty list; "a
    // b=1" gives {a,0},{b,1}, and a word without '=' keeps content 0.
    QList<Item> out;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(QLatin1Char('='));
        out << Item{parts[0], parts.size() > 1 ? parts[1].toInt() : 0};
    }
    return out;
}

// data() returns the row's key for every role. set() keys rows by Item::key and picks whether
// reordering may be announced as single-row moves.
class Model : public KeyedRowsModel<Item> {
public:
    QVariant data(const QModelIndex &index, int) const override { return at(index.row()).key; }
    void set(const QList<Item> &rows, bool moves) {
        replaceRows(
            rows, [](const Item &i) { return i.key; }, moves ? Moves::oneAtATime : Moves::ignored);
    }
};

}  // namespace

class TestKeyedRowsModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Ranges are written "first-last", both ends included. "moved x>y" records the source row and
    // the destination row Qt reports, counted before the move: "a b c d" to "b c d a" moves row 0
    // before row 4, so "moved 0>4".
    void announcesOnlyChanges_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<QStringList>("announced");
        const auto none = QStringList();
        QTest::newRow("same rows") << "a b c"
                                   << "a b c" << true << none;
        QTest::newRow("content of one row") << "a b c"
                                            << "a b=1 c" << true << QStringList{"changed 1"};
        QTest::newRow("insert in the middle") << "a c"
                                              << "a b c" << true << QStringList{"inserted 1-1"};
        QTest::newRow("remove from the middle") << "a b c d"
                                                << "a d" << true << QStringList{"removed 1-2"};
        QTest::newRow("append") << "a"
                                << "a b c" << false << QStringList{"inserted 1-2"};
        QTest::newRow("from empty") << ""
                                    << "a b" << false << QStringList{"inserted 0-1"};
        QTest::newRow("to empty") << "a b"
                                  << "" << false << QStringList{"removed 0-1"};
        // Without moves, b drops out at row 1 ("removed 1-1") and x, y take rows 1 and 2
        // ("inserted 1-2"); a and c are untouched.
        QTest::newRow("replace the middle") << "a b c"
                                            << "a x y c" << false << QStringList{"removed 1-1", "inserted 1-2"};
        QTest::newRow("one row up, as a move") << "a b c d"
                                               << "d a b c" << true << QStringList{"moved 3>0"};
        QTest::newRow("one row down, as a move") << "a b c d"
                                                 << "b c d a" << true << QStringList{"moved 0>4"};
        // The move is announced first, at the source row 2, and the content change follows at the
        // row the item now occupies, 0.
        QTest::newRow("a moved row that also changed") << "a b c"
                                                       << "c=2 a b" << true << QStringList{"moved 2>0", "changed 0"};
        // The same reordering with moves ignored comes out as the whole span removed and inserted
        // again, with no rowsMoved.
        QTest::newRow("one row up, moves ignored") << "a b c"
                                                   << "c a b" << false << QStringList{"removed 0-2", "inserted 0-2"};
        // Two rows changing places is no single-row move, so even with moves allowed the
        // expectation is the full remove and insert.
        QTest::newRow("two rows swapped ends") << "a b c"
                                               << "c b a" << true << QStringList{"removed 0-2", "inserted 0-2"};
    }
    // The model is filled with "before" before any listener is connected, so only the second set()
    // is recorded. The modelReset listener makes any reset show up as "reset" and fail the
    // comparison.
    void announcesOnlyChanges() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, moves);
        QFETCH(QStringList, announced);
        Model model;
        model.set(items(before), moves);
        QStringList seen;
        connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
            seen << QStringLiteral("inserted %1-%2").arg(first).arg(last);
        });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [&](const QModelIndex &, int first, int last) {
            seen << QStringLiteral("removed %1-%2").arg(first).arg(last);
        });
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [&](const QModelIndex &, int first, int, const QModelIndex &, int to) {
                    seen << QStringLiteral("moved %1>%2").arg(first).arg(to);
                });
        connect(&model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &from, const QModelIndex &) {
            seen << QStringLiteral("changed %1").arg(from.row());
        });
        connect(&model, &QAbstractItemModel::modelReset, this, [&] { seen << QStringLiteral("reset"); });
        // Every signal from this call lands in `seen`, in the order it was emitted.
        model.set(items(after), moves);
        QCOMPARE(seen, announced);
        // Compared as whole Items, so keys, order and content must all match "after".
        QCOMPARE(model.rows(), items(after));
    }
};

MIREL_TEST_MAIN(TestKeyedRowsModel)
#include "tst_keyed_rows_model.moc"
