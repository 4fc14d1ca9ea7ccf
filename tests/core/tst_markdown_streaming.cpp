// A Markdown answer as it grows while it streams: parsed again only at its end, built again only
// from its last block (of a long table, its last part of rows), and every step the same as a parse
// and a build of the whole; tables built in parts lie as one table at the widths Qt would give it.
#include "markdown_dump.h"
#include "test_main.h"
#include "utils/markdown/markdown_document.h"
#include "utils/markdown/markdown_tables.h"
#include "utils/markdown/markdown_tree.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>
#include <limits>

namespace {

using markdown_dump::dump;
using markdown_dump::plainStyle;

// The top-left corner of each cell's text, row by row, in the laid-out document.
QList<QPointF> cellCorners(QTextDocument &doc) {
    QList<QPointF> out;
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    for (QTextFrame *f : doc.rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f))
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c)
                    out << layout->blockBoundingRect(t->cellAt(r, c).firstCursorPosition().block()).topLeft();
    return out;
}

// A table of `rows` body rows under a header: a date, a short name and a longer remark per row.
QString quoteTable(int rows, const QString &remark = QStringLiteral("放量上涨")) {
    QString md = QStringLiteral("| 日期 | 名称 | 收盘 | 备注 |\n|---|---|---:|---|\n");
    for (int r = 0; r < rows; ++r)
        md += QStringLiteral("| 2024-03-%1 | 贵州茅台 | %2 | %3 |\n")
                  .arg(r % 28 + 1, 2, 10, QLatin1Char('0'))
                  .arg(1500 + r * 7 % 300)
                  .arg(remark.repeated(1 + r % 3));
    return md;
}

}  // namespace

class TestMarkdownStreaming : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Column widths as Qt shares the room of a table as wide as its content.
    void fitColumnWidths_data() {
        QTest::addColumn<QList<qreal>>("narrowest");
        QTest::addColumn<QList<qreal>>("natural");
        QTest::addColumn<qreal>("available");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QList<qreal>>("widths");
        const qreal unbounded = std::numeric_limits<qreal>::infinity();
        QTest::newRow("room for all") << QList<qreal>{20, 20} << QList<qreal>{60, 100} << 400.0 << false
                                      << QList<qreal>{60, 100};
        QTest::newRow("unbounded") << QList<qreal>{20, 20} << QList<qreal>{60, 100} << unbounded << false
                                   << QList<qreal>{60, 100};
        QTest::newRow("shared evenly up to the natural")
            << QList<qreal>{20, 20, 20} << QList<qreal>{40, 300, 300} << 300.0 << false << QList<qreal>{40, 130, 130};
        QTest::newRow("too wide at the narrowest: natural, up to a measure")
            << QList<qreal>{80, 90, 60} << QList<qreal>{200, 900, 60} << 100.0 << false << QList<qreal>{200, 320, 60};
        QTest::newRow("spanning the width")
            << QList<qreal>{20, 20} << QList<qreal>{60, 100} << 400.0 << true << QList<qreal>{180, 220};
    }
    void fitColumnWidths() {
        QFETCH(QList<qreal>, narrowest);
        QFETCH(QList<qreal>, natural);
        QFETCH(qreal, available);
        QFETCH(bool, fill);
        QFETCH(QList<qreal>, widths);
        QCOMPARE(markdown::fitColumnWidths(narrowest, natural, available, fill), widths);
    }

    // A table built in parts lies where the same table built as one part lies: the same columns
    // at every width, the rows at the same heights; its widths are those Qt gives a table as wide
    // as its content, up to the 4 px steps they are kept in.
    void tableInPartsReadsAsOne_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<int>("width");
        QTest::newRow("short values, wide view") << quoteTable(30) << 800;
        QTest::newRow("long remarks wrap") << quoteTable(30, QStringLiteral("资金持续流入，机构调研频繁，")) << 520;
        QTest::newRow("fewer rows than a part") << quoteTable(3) << 600;
        QTest::newRow("in a list item") << QStringLiteral("- 行情\n\n  ") +
                                               quoteTable(20).split(QLatin1Char('\n')).join(QStringLiteral("\n  "))
                                        << 700;
    }
    void tableInPartsReadsAsOne() {
        QFETCH(QString, markdown);
        QFETCH(int, width);
        markdown::DocumentStyle onePart = plainStyle();
        onePart.tablePartRows = 1000;
        markdown::DocumentStyle inParts = onePart;
        inParts.tablePartRows = 8;
        markdown::DocumentStyle qtOwn = plainStyle();
        qtOwn.tableBorderWidth = 0;
        const QString text = QStringLiteral("前言\n\n") + markdown + QStringLiteral("\n结语");
        QTextDocument one, parts, own;
        for (QTextDocument *doc : {&one, &parts, &own}) doc->setTextWidth(width);
        markdown::build(text, one, onePart);
        markdown::build(text, parts, inParts);
        markdown::build(text, own, qtOwn);
        QCOMPARE(cellCorners(parts), cellCorners(one));
        QCOMPARE(parts.size().height(), one.size().height());
        // The same text, but for the empty block between two parts.
        QCOMPARE(parts.toPlainText().replace(QStringLiteral("\n\n"), QStringLiteral("\n")), one.toPlainText());
        // Against Qt's own widths: each column may start up to a step further right for every
        // column before it.
        const QList<QPointF> a = cellCorners(own), b = cellCorners(one);
        QCOMPARE(b.size(), a.size());
        for (qsizetype i = 0; i < a.size(); ++i)
            QVERIFY2(b[i].x() - a[i].x() >= -1 && b[i].x() - a[i].x() <= 4 * (i % 4) + 1,
                     qPrintable(QStringLiteral("cell %1: Qt at %2, sized at %3").arg(i).arg(a[i].x()).arg(b[i].x())));
    }

    // A table streamed row by row, built in place in parts, ends as a build from scratch at every
    // step, and most steps build only its last part.
    void streamedTableEqualsFull() {
        const QString text = QStringLiteral("## 行情\n\n近三十日数据：\n\n") + quoteTable(40);
        markdown::DocumentStyle style = plainStyle();
        style.tablePartRows = 8;
        QTextDocument grown;
        grown.setTextWidth(640);
        markdown::DocumentBuilder builder(grown);
        int lastPartOnly = 0, steps = 0;
        for (qsizetype n = 1; n <= text.size(); n += 7, ++steps) {
            const markdown::Node tree = markdown::parse(text.left(n));
            builder.build(tree, style);
            if (builder.rebuiltFromPart() > 0) ++lastPartOnly;
            QTextDocument fresh;
            fresh.setTextWidth(640);
            markdown::build(tree, fresh, style);
            QVERIFY2(grown.toHtml() == fresh.toHtml(), qPrintable(text.left(n).right(60)));
        }
        QVERIFY2(lastPartOnly > steps / 2, qPrintable(QStringLiteral("%1 of %2").arg(lastPartOnly).arg(steps)));
        // The width the view takes later sizes both alike.
        QTextDocument fresh;
        markdown::build(text, fresh, style);
        markdown::fitTables(grown, 480);
        markdown::fitTables(fresh, 480);
        QCOMPARE(grown.toHtml(), fresh.toHtml());
    }

    // A text parsed again and again as it grows gives at every length the tree a parse of the
    // whole gives, and most steps parse only its end.
    void growingParseEqualsFull_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("partly");  // most steps parse only the end (else: mostly whole)
        QTest::newRow("an answer ending in a long table")
            << QStringLiteral("## 行情\n\n近三十日数据：\n\n") + quoteTable(30) << 3 << true;
        QTest::newRow("blocks of every kind, tables between")
            << QStringLiteral("# 报告\n\n第一段，**粗体**与 `代码`。\n\n- 一\n- 二\n  - 二点一\n\n1. 甲\n2. 乙\n\n") +
                   quoteTable(6) +
                   QStringLiteral(
                       "\n```python\npe = p / e\n```\n\n> 引用一行\n> 引用二行\n\n---\n\n| a | b |\n|:-|-:|\n| "
                       "[链接](https://a.example) | ~~删~~ |\n| 多 | 余 | 格 |\n| 少 |\n\n尾声 end")
            << 1 << true;
        QTest::newRow("a table that takes a paragraph's last line")
            << QStringLiteral(
                   "前面的说明文字\n| 列一 | 列二 |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n后续的文字也算一行\n\n段落")
            << 1 << false;
        QTest::newRow("a table ended by a blank line, then another")
            << QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n\n| c | d |\n|---|---|\n| 3 | 4 |\n> 引用\n- 列表") << 1
            << true;
        QTest::newRow("setext headings and lazy lines")
            << QStringLiteral("标题\n===\n\n段落\n继续\n---\n> 引用\n懒惰的续行\n\n- 项\n懒惰\n\n    缩进代码\n") << 1
            << false;
        QTest::newRow("link references reach back, parsed whole")
            << QStringLiteral("见 [资料][r] 与 [其他]。\n\n| a |\n|---|\n| [r] |\n\n[r]: https://a.example\n") << 1
            << false;
    }
    void growingParseEqualsFull() {
        QFETCH(QString, text);
        QFETCH(int, step);
        QFETCH(bool, partly);
        markdown::GrowingParser parser;
        int steps = 0;
        for (qsizetype n = 1; n <= text.size(); n += step, ++steps) {
            const QString prefix = text.left(n);
            QCOMPARE(dump(parser.parse(prefix)), dump(markdown::parse(prefix)));
        }
        QCOMPARE(dump(parser.parse(text)), dump(markdown::parse(text)));
        if (partly) QVERIFY2(parser.partialParses() > steps / 2, qPrintable(QString::number(parser.partialParses())));
        // A text that does not extend the last is parsed whole.
        const QString other = text.left(text.size() / 2) + QStringLiteral("\n\n改写的结尾");
        QCOMPARE(dump(parser.parse(other)), dump(markdown::parse(other)));
    }
};

MIREL_TEST_MAIN(TestMarkdownStreaming)
#include "tst_markdown_streaming.moc"
