// The task tree from the flat list, which children may be deleted, and the list edits of a delete
// and of its rollback.
#include "features/tasks/task_tree.h"
#include "task_fakes.h"
#include "test_main.h"

#include <QtTest>

// Checks the task tree's plain functions against rows built with Row. buildTreeData turns a flat
// list and a keyword into root groups. childMayDelete decides, child by child, whether a delete is
// offered, and rowIdentity gives the key that rows are matched by. removeForDelete and
// restoreRemoved are the list edits of a delete and of its rollback. Each data function lists its
// cases as rows plus the expected result, and describe flattens a tree into one string, so a
// single QCOMPARE checks both grouping and order.
Q_DECLARE_METATYPE(TaskItem)

namespace {

// "root[child,child] root[]" in tree order.
QString describe(const QList<TreeGroup> &groups) {
    QStringList out;
    for (const TreeGroup &g : groups)
        out << g.root.taskId + QLatin1Char('[') + idsOf(g.children).join(QLatin1Char(',')) + QLatin1Char(']');
    return out.join(QLatin1Char(' '));
}

}  // namespace

class TestTaskTree : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tree_data() {
        QTest::addColumn<QList<TaskItem>>("rows");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("tree");
        // The input order is c2, none, c1, zero, and the expected order is none, zero, c1, c2. A
        // missing chain index sorts with 0, and none stays ahead of zero as it was in the input.
        QTest::newRow("roots by chain index: none, 1, 2")
            << QList<TaskItem>{Row("c2").chain(2), Row("none"), Row("c1").chain(1), Row("zero").chain(0)} << QString()
            << "none[] zero[] c1[] c2[]";
        // Children are ordered by start time, latest first: jan3, then jan2, then the child with
        // no start at the end.
        QTest::newRow("children latest start first, none last")
            << QList<TaskItem>{Row("root").cron(7), Row("nostart").cron(71).parent(7),
                               Row("jan2").cron(72).parent(7).start("2025-01-02 08:00:00"),
                               Row("jan3").cron(73).parent(7).start("2025-01-03 08:00:00")}
            << QString() << "root[jan3,jan2,nostart]";
        // No row has cron id 7, and "manual" has no cron id to match parent 7. So a and b form an
        // orphan group headed by its first row, a.
        QTest::newRow("a root without a cron id has no children")
            << QList<TaskItem>{Row("manual"), Row("a").cron(71).parent(7), Row("b").cron(72).parent(7)} << QString()
            << "manual[] a[b]";
        // x comes first in the input, yet the expected string puts the real root's group ahead of
        // the orphan group x[y].
        QTest::newRow("an orphan parent forms its own group, headed by its first row")
            << QList<TaskItem>{Row("x").cron(91).parent(9), Row("root").cron(1), Row("y").cron(92).parent(9),
                               Row("z").cron(93).parent(1)}
            << QString() << "root[z] x[y]";
        QTest::newRow("orphan groups in order of first occurrence")
            << QList<TaskItem>{Row("p8").cron(81).parent(8), Row("p9").cron(91).parent(9), Row("q8").cron(82).parent(8)}
            << QString() << "p8[q8] p9[]";
        // The keyword matches only "tech". Its root "main" comes along, but its sibling "chain"
        // does not. "manual" stays because it has no cron id, as the last keyword case shows.
        QTest::newRow("a search brings the link's root, not its other links")
            << QList<TaskItem>{Row("main").cron(1).name("贵州茅台深度分析"),
                               Row("tech").cron(2).parent(1).chain(1).name("茅台技术复盘"),
                               Row("chain").cron(3).parent(1).chain(2).name("产业链跟踪"),
                               Row("manual").name("比亚迪点评")}
            << QStringLiteral("技术") << "main[tech] manual[]";
        QTest::newRow("a search on the root keeps the root alone")
            << QList<TaskItem>{Row("main").cron(1).name("贵州茅台深度分析"),
                               Row("tech").cron(2).parent(1).name("技术复盘")}
            << QStringLiteral("深度") << "main[]";
        // The match ignores case and looks for the keyword, space included, inside the name: "abc
        // w" is found in "ABC Weekly".
        QTest::newRow("any case") << QList<TaskItem>{Row("a").cron(1).name("ABC Weekly"),
                                                     Row("b").cron(2).name("other")}
                                  << QStringLiteral("abc w") << "a[]";
        QTest::newRow("rows without a cron id pass any keyword")
            << QList<TaskItem>{Row("m1").name("x"), Row("m2").name("y")} << QStringLiteral("zzz") << "m1[] m2[]";
        QTest::newRow("nothing") << QList<TaskItem>{} << QString() << "";
    }
    void tree() {
        QFETCH(QList<TaskItem>, rows);
        QFETCH(QString, keyword);
        QFETCH(QString, tree);
        QCOMPARE(describe(buildTreeData(rows, keyword)), tree);
    }

    void mayDelete_data() {
        QTest::addColumn<QList<TaskItem>>("children");
        QTest::addColumn<QList<bool>>("offered");
        // A delete is offered only to the children at the lowest chain index among their siblings,
        // and all children tied at that index get it.
        QTest::newRow("1, 2, 3: only the earliest link")
            << QList<TaskItem>{Row("c1").chain(1), Row("c2").chain(2), Row("c3").chain(3)}
            << QList<bool>{true, false, false};
        QTest::newRow("none and 0 tie") << QList<TaskItem>{Row("n"), Row("z").chain(0)} << QList<bool>{true, true};
        QTest::newRow("ties at the lowest") << QList<TaskItem>{Row("a").chain(2), Row("b").chain(2), Row("c").chain(4)}
                                            << QList<bool>{true, true, false};
    }
    void mayDelete() {
        QFETCH(QList<TaskItem>, children);
        QFETCH(QList<bool>, offered);
        QList<bool> got;
        // Each child is judged against the whole sibling list, this child included.
        for (const TaskItem &c : children) got << childMayDelete(c, children);
        QCOMPARE(got, offered);
    }

    void identity() {
        // Two rows with the same cron id match when one has chain 0 and the other has no chain
        // index, even with different taskIds. A chain index of 1 makes them differ, and a taskId
        // of "7" does not match cron id 7.
        QCOMPARE(rowIdentity(Row("cron-7").cron(7)), rowIdentity(Row("other-id").cron(7).chain(0)));
        QVERIFY(rowIdentity(Row("a").cron(7)) != rowIdentity(Row("a").cron(7).chain(1)));
        QVERIFY(rowIdentity(Row("7")) != rowIdentity(Row("x").cron(7)));
    }

    void removal_data() {
        QTest::addColumn<QList<TaskItem>>("rows");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QStringList>("left");
        // x has no parent and "other" is a separate root, so these two rows survive any delete
        // inside root 5.
        const QList<TaskItem> tree{Row("root").cron(5), Row("x"), Row("c1").cron(51).parent(5).chain(1),
                                   Row("c2").cron(52).parent(5).chain(2), Row("other").cron(6)};
        QTest::newRow("a root takes every row under it") << tree << 0 << QStringList{"x", "other"};
        QTest::newRow("one of two children leaves the root") << tree << 2 << QStringList{"root", "x", "c2", "other"};
        const QList<TaskItem> single{Row("root").cron(5), Row("x"), Row("only").cron(51).parent(5)};
        QTest::newRow("the last child takes its root along") << single << 2 << QStringList{"x"};
        const QList<TaskItem> plain{Row("m"), Row("c").parent(5), Row("n")};
        // The root m has no cron id, so c, whose parent is 5, is not treated as its child and
        // stays.
        QTest::newRow("a root without a cron id goes alone") << plain << 0 << QStringList{"c", "n"};
    }
    void removal() {
        QFETCH(QList<TaskItem>, rows);
        QFETCH(int, deleted);
        QFETCH(QStringList, left);
        const DeleteRemoval r = removeForDelete(rows, rows.at(deleted));
        QCOMPARE(idsOf(r.remaining), left);
        // Each row is either removed or remaining, so the two counts add up to the input size.
        QCOMPARE(r.removedIndexes.size() + r.remaining.size(), rows.size());
        // Nothing loaded meanwhile: the rollback gives back exactly the rows as they were.
        QCOMPARE(restoreRemoved(r.remaining, rows, r.removedIndexes), rows);
    }

    // A poll answered while the delete was under way: its rows stay, the deleted ones come back at
    // their old places, and a row the poll brought back is not doubled.
    void rollbackKeepsPolledRows() {
        // R is a root holding c1, and X and Y are rows that the delete leaves alone.
        const QList<TaskItem> before{Row("R").cron(5), Row("c1").cron(51).parent(5),
                                     Row("X").status(TaskStatus::running), Row("Y")};
        const DeleteRemoval r = removeForDelete(before, before.at(0));
        QCOMPARE(idsOf(r.remaining), (QStringList{"X", "Y"}));
        // The poll adds N and brings a newer X. R and c1 sat at 0 and 1 in `before`, so they go
        // back to those places in front of the polled rows.
        const QList<TaskItem> polled{Row("N"), Row("X").status(TaskStatus::success), Row("Y")};
        const QList<TaskItem> restored = restoreRemoved(polled, before, r.removedIndexes);
        QCOMPARE(idsOf(restored), (QStringList{"R", "c1", "N", "X", "Y"}));
        QCOMPARE(restored.at(3).status, TaskStatus::success);  // the poll's fresher row

        // Here the poll has already brought R back, with a different status. R stays where the
        // poll put it and keeps the failed status, and c1 follows it without a second R.
        const QList<TaskItem> polledBack{Row("X"), Row("R").status(TaskStatus::failed), Row("Y")};
        const QList<TaskItem> once = restoreRemoved(polledBack, before, r.removedIndexes);
        QCOMPARE(idsOf(once), (QStringList{"X", "R", "c1", "Y"}));
        QCOMPARE(once.at(1).status, TaskStatus::failed);
    }
};

MIREL_TEST_MAIN(TestTaskTree)
#include "tst_task_tree.moc"
