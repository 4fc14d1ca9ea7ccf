// The Markdown of an answer as a user sees it in a chat bubble: a table wider than the bubble
// scrolls sideways under the user's hand, list numbers of any width stay inside the bubble, and a
// long table that streamed in row by row ends exactly as the finished answer built at once, and a
// long answer shows at once and is laid out while the window answers.
#include "bubble_samples.h"
#include "design/tokens/app_text_style.h"
#include "design/widgets/markdown_view.h"
#include "features/chat/chat_markdown_style.h"
#include "features/chat/message_bubble.h"
#include "screenshot.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"
#include "utils/markdown/markdown_tables.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QtTest>
#include <cmath>

namespace {

constexpr int kRowWidth = 900;

// A bubble inside a shown window, laid out at a chat's width.
struct Stage {
    explicit Stage(const ChatMessage &m) : host(new QWidget()) {
        bubble = new MessageBubble(m, host.get());
        host->resize(kRowWidth, 700);
        host->show();
        relayout();
    }
    void show(const ChatMessage &m) {
        bubble->setMessage(m);
        relayout();
    }
    void relayout() {
        QApplication::processEvents();
        bubble->setGeometry(0, 0, kRowWidth, bubble->heightForWidth(kRowWidth));
        QApplication::processEvents();
    }
    MarkdownView *view() const { return bubble->answerView(); }
    std::unique_ptr<QWidget> host;
    MessageBubble *bubble;
};

// A table of `columns` columns and a few rows; the last column's header is "末列".
QString wideTable(int columns) {
    QString header = QStringLiteral("|"), rule = QStringLiteral("|"), row = QStringLiteral("|");
    for (int c = 1; c <= columns; ++c) {
        header += c == columns ? QStringLiteral(" 末列 |") : QStringLiteral(" 指标%1 |").arg(c);
        rule += QStringLiteral("---|");
        row += QStringLiteral(" %1.25 |").arg(1000 + c);
    }
    return header + QLatin1Char('\n') + rule + QLatin1Char('\n') + row + QLatin1Char('\n') + row + QLatin1Char('\n');
}

QTextTable *firstTable(QTextDocument *doc) {
    for (QTextFrame *f : doc->rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f)) return t;
    return nullptr;
}

// The sideways bars shown in the view.
QList<QScrollBar *> shownBars(MarkdownView *view) {
    QList<QScrollBar *> out;
    for (QScrollBar *bar : view->viewport()->findChildren<QScrollBar *>())
        if (bar->orientation() == Qt::Horizontal && bar->isVisible()) out << bar;
    return out;
}

// Drawn pixels darker than half in `rect` of the picture (the view's own ground is transparent).
int inkIn(const QImage &image, const QRect &rect) {
    int ink = 0;
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && c.lightness() < 128) ++ink;
        }
    return ink;
}

// The document x where the first line of `block` starts (its marker hangs there) and of the
// character at `at`.
std::pair<qreal, qreal> lineStarts(const QTextBlock &block, int at) {
    const QTextLayout *layout = block.layout();
    const QTextLine line = layout->lineAt(0);
    const qreal left = layout->position().x();
    return {left + line.x(), left + line.cursorToX(at)};
}

// A numbered list from `start`, `count` items, each with its text "项N".
QString numbered(int start, int count, const QString &indent = QString()) {
    QString md;
    for (int i = 0; i < count; ++i) md += indent + QStringLiteral("%1. 项%1\n").arg(start + i);
    return md;
}

// A text as it streams in, `chunk` more characters at a time.
QStringList streamed(const QString &text, int chunk) {
    QStringList out;
    for (qsizetype n = chunk; n < text.size(); n += chunk) out << text.left(n);
    out << text;
    return out;
}

}  // namespace

class TestAnswerMarkdown : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        env_ = std::make_unique<testenv::TestEnv>(false);
        screenshot::applyTheme(Brightness::light);
    }

    // A table too wide for the bubble keeps every value whole and shows a sideways bar under it;
    // the user clicks the bar's far end until it stops, and the table's last column comes into
    // view while the text after it stays where it was.
    void wideTableScrollsSideways_data() {
        QTest::addColumn<int>("columns");
        QTest::newRow("26 columns") << 26;
        QTest::newRow("40 columns") << 40;
    }
    void wideTableScrollsSideways() {
        QFETCH(int, columns);
        Stage s(samples::assistant(QStringLiteral("各项指标如下：\n\n") + wideTable(columns) +
                                   QStringLiteral("\n以上为全部指标。")));
        MarkdownView *view = s.view();
        QVERIFY(view);
        QTextTable *table = firstTable(view->document());
        QVERIFY(table);
        QAbstractTextDocumentLayout *layout = view->document()->documentLayout();
        const QRectF lastHeader =
            layout->blockBoundingRect(table->cellAt(0, columns - 1).firstCursorPosition().block());
        // Every value reads whole: none is broken across lines to squeeze the table in.
        for (int c = 0; c < columns; ++c)
            QCOMPARE(table->cellAt(1, c).firstCursorPosition().block().layout()->lineCount(), 1);
        const QTextBlock after = view->document()->lastBlock();
        QCOMPARE(after.text(), QStringLiteral("以上为全部指标。"));
        const QRectF afterBefore = layout->blockBoundingRect(after);

        QTRY_COMPARE(shownBars(view).size(), 1);
        QScrollBar *bar = shownBars(view).first();
        QVERIFY(bar->geometry().top() >= int(lastHeader.top()));
        for (int i = 0; i < 20 && bar->value() < bar->maximum(); ++i)
            QVERIFY(userinput::click(bar, {}, QPoint(bar->width() - 3, bar->height() / 2)));
        QCOMPARE(bar->value(), bar->maximum());

        // Where the last header is drawn now, and that it is drawn there.
        const QRect shown = lastHeader.translated(-bar->value(), 0).toAlignedRect();
        QVERIFY2(shown.left() >= 0 && shown.right() < view->width(),
                 qPrintable(QStringLiteral("%1..%2 of %3").arg(shown.left()).arg(shown.right()).arg(view->width())));
        const QImage picture = view->grab().toImage();
        QVERIFY(inkIn(picture, shown) > 10);
        QCOMPARE(layout->blockBoundingRect(after), afterBefore);
        QVERIFY(inkIn(picture, afterBefore.toAlignedRect()) > 10);
    }

    // Numbers hang left of the items' text; however wide they are, they stay inside the bubble
    // (a nested list's inside its item's text), and all items of a list start their text at one x.
    void listNumbersStayInside_data() {
        QTest::addColumn<QString>("markdown");
        QTest::newRow("1 to 9") << numbered(1, 9);
        QTest::newRow("98 to 102") << numbered(98, 5);
        QTest::newRow("120 items") << numbered(1, 120);
        QTest::newRow("995 to 1004") << numbered(995, 10);
        QTest::newRow("99998 to 100002") << numbered(99998, 5);
        QTest::newRow("100 and on inside an item")
            << QStringLiteral("1. 上级\n\n") + numbered(100, 3, QStringLiteral("   "));
        QTest::newRow("100000 and on inside an item")
            << QStringLiteral("1. 上级\n\n") + numbered(100000, 3, QStringLiteral("   "));
    }
    void listNumbersStayInside() {
        QFETCH(QString, markdown);
        Stage s(samples::assistant(markdown));
        QTextDocument *doc = s.view()->document();
        qreal parentText = 0;
        QList<qreal> textStarts;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const qsizetype dot = b.text().indexOf(QStringLiteral(". "));
            if (dot <= 0) continue;
            const auto [marker, text] = lineStarts(b, int(dot) + 2);
            if (b.text().endsWith(QStringLiteral("上级"))) {
                parentText = text;
                continue;
            }
            QVERIFY2(
                marker >= parentText - 0.5,
                qPrintable(QStringLiteral("%1 starts at %2, left of %3").arg(b.text()).arg(marker).arg(parentText)));
            textStarts << text;
        }
        QVERIFY(!textStarts.isEmpty());
        for (const qreal x : textStarts) QCOMPARE(qRound(x), qRound(textStarts.first()));
    }

    // Line break tags in an answer's table cells and paragraphs break their lines, and HTML
    // comments show nothing; the bubble shows no tag of either.
    void breakTagsAndCommentsShowAsMeant() {
        Stage s(samples::assistant(
            QStringLiteral("<!-- 生成于内部流水线 -->\n\n要点如下<!-- 行内备注 -->：\n\n| 指标 | 变化 |\n|---|---|\n"
                           "| 营收 | 营收增长<br>毛利率下降 |\n| 利润 | 净利润回升<br/>费用率下降<br />现金流改善 |\n\n"
                           "结论一<br>结论二\n")));
        QTextDocument *doc = s.view()->document();
        const QString shown = doc->toPlainText();
        for (const QString &tag : {QStringLiteral("<br"), QStringLiteral("<!--"), QStringLiteral("-->"),
                                   QStringLiteral("流水线"), QStringLiteral("备注")})
            QVERIFY2(!shown.contains(tag), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("要点如下：")), qPrintable(shown));
        QTextTable *table = firstTable(doc);
        QVERIFY(table);
        // Each part on a line of its own, in its cell.
        auto linesOf = [](const QTextBlock &b) {
            QStringList lines;
            for (int i = 0; i < b.layout()->lineCount(); ++i) {
                const QTextLine line = b.layout()->lineAt(i);
                lines << b.text().mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
            }
            return lines;
        };
        QCOMPARE(linesOf(table->cellAt(1, 1).firstCursorPosition().block()),
                 QStringList({QStringLiteral("营收增长"), QStringLiteral("毛利率下降")}));
        QCOMPARE(
            linesOf(table->cellAt(2, 1).firstCursorPosition().block()),
            QStringList({QStringLiteral("净利润回升"), QStringLiteral("费用率下降"), QStringLiteral("现金流改善")}));
        QCOMPARE(linesOf(doc->lastBlock()), QStringList({QStringLiteral("结论一"), QStringLiteral("结论二")}));
    }

    // A long table streamed into a bubble a few characters a poll ends as the same answer shown at
    // once: the same document, the same height.
    void streamedTableEndsAsTheFullAnswer() {
        QString text = QStringLiteral(
            "## 近期行情\n\n逐日收盘数据如下：\n\n| 日期 | 收盘 | 涨跌幅 | 备注 |\n|---|---:|---:|---|\n");
        for (int r = 0; r < 60; ++r)
            text += QStringLiteral("| 2024-04-%1 | %2 | %3% | %4 |\n")
                        .arg(r % 28 + 1, 2, 10, QLatin1Char('0'))
                        .arg(1600 + r * 13 % 200)
                        .arg(double(r % 9 - 4) / 2, 0, 'f', 1)
                        .arg(r % 7 == 0 ? QStringLiteral("成交放大，主力资金净流入") : QStringLiteral("平稳"));
        ChatMessage m = samples::assistant(QString());
        m.streaming = true;
        m.time.reset();
        Stage grown(m);
        for (const QString &step : streamed(text, 19)) {
            m.content = step;
            grown.show(m);
        }
        m.streaming = false;
        m.time = QStringLiteral("09:45");
        grown.show(m);

        Stage whole(m);
        QCOMPARE(grown.view()->document()->toHtml(), whole.view()->document()->toHtml());
        QCOMPARE(grown.bubble->height(), whole.bubble->height());
        QVERIFY(grown.view()->buildCount() > 100);
    }

    // A long answer (opened again from the history) shows its first screen at once and is laid out
    // while the window answers: a click in it places the cursor meanwhile; laid out, it is the
    // answer built whole at once, as high.
    void longAnswerShowsAtOnce() {
        QString text;
        for (int i = 1; text.size() < 3 * MarkdownView::kLongText; ++i)
            text += QStringLiteral(
                        "### %1. 观点\n\n近期市场波动加大，板块轮动明显，建议关注业绩确定性较高的龙头公司。\n\n"
                        "| 代码 | 名称 | 涨跌幅 |\n|---|---|---:|\n| 6000%1 | 样本%1 | %2% |\n\n")
                        .arg(i)
                        .arg(i % 9);
        text += QStringLiteral("全文完");
        Stage s(samples::assistant(text));
        MarkdownView *view = s.view();
        QVERIFY(view);
        QVERIFY(!view->isLaidOut());
        QVERIFY(view->document()->toPlainText().startsWith(QStringLiteral("1. 观点")));
        const int first = s.bubble->heightForWidth(kRowWidth);

        QTextCursor before = view->textCursor();
        before.setPosition(0);
        view->setTextCursor(before);
        bool laidOutAtClick = true;
        QVERIFY(userinput::click(
            view->viewport(),
            [&] {
                if (view->textCursor().position() == 0) return false;
                laidOutAtClick = view->isLaidOut();
                return true;
            },
            QPoint(60, 40)));
        QVERIFY(!laidOutAtClick);

        QTRY_VERIFY_WITH_TIMEOUT(view->isLaidOut(), 30000);
        s.relayout();
        QVERIFY(s.bubble->height() > first);
        QTextDocument whole;
        markdown::build(text, whole, chat_markdown::style(Brightness::light, AppTextStyle::scaleFactor(view)));
        markdown::fitTables(whole, view->width());
        whole.setTextWidth(view->width());
        QCOMPARE(view->document()->toPlainText(), whole.toPlainText());
        QCOMPARE(view->heightForWidth(view->width()), int(std::ceil(whole.size().height())));
    }

private:
    std::unique_ptr<testenv::TestEnv> env_;
};

MIREL_TEST_MAIN(TestAnswerMarkdown)
#include "tst_answer_markdown.moc"
