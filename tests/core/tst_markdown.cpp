// The Markdown tree (cmark-gfm with its four extensions), the document built from it, and the
// read-only view: raw HTML stays text, nothing is loaded, links open only for http(s), a long text
// is laid out in slices.
#include "design/widgets/markdown_view.h"
#include "markdown_dump.h"
#include "test_main.h"
#include "user_input.h"
#include "utils/markdown/markdown_document.h"
#include "utils/markdown/markdown_tables.h"
#include "utils/markdown/markdown_tree.h"
#include "utils/pdf/pdf_markdown.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QtTest>
#include <cmath>

using markdown::Node;

namespace {

using markdown_dump::dump;
using markdown_dump::plainStyle;

// Strips the "body(" prefix and the closing parenthesis from the dump, so tree rows list only the
// top-level blocks. An empty text gives "body()", which becomes an empty string.
QString body(const QString &md) {
    const QString d = dump(markdown::parse(md));
    return d.mid(5, d.size() - 6);  // inside "body(...)"
}

// Collects every frame below f depth-first, each parent before its children, because
// QTextFrame::childFrames lists only direct children.
QList<QTextFrame *> childFrames(QTextFrame *f) {
    QList<QTextFrame *> out;
    for (QTextFrame *c : f->childFrames()) {
        out << c;
        out << childFrames(c);
    }
    return out;
}

// A list nested `depth` deep with the text "第k层" at level k; `quoted`: inside a quote.
QString nestedList(int depth, bool ordered, bool quoted) {
    QString md;
    for (int k = 1; k <= depth; ++k) {
        // Ordered levels indent by 3 spaces, the width of "1. ", and bullets by 2, so each line
        // nests one level below the last. Level 3 of an ordered list starts with 6 spaces.
        const QString indent = QString((k - 1) * (ordered ? 3 : 2), QLatin1Char(' '));
        md += (quoted ? QStringLiteral("> ") : QString()) + indent +
              (ordered ? QStringLiteral("1. ") : QStringLiteral("- ")) + QStringLiteral("第%1层\n").arg(k);
    }
    return md;
}

// Whether every list below `n` holds items only.
bool listsHoldItems(const Node &n) {
    for (const Node &c : n.children) {
        // A child of ul or ol that is not li fails the whole check, at any depth.
        if ((n.tag == QLatin1String("ul") || n.tag == QLatin1String("ol")) && c.tag != QLatin1String("li"))
            return false;
        if (!listsHoldItems(c)) return false;
    }
    return true;
}

// The text below `n` with its line breaks and the ends of its blocks as line ends.
QString linesOf(const Node &n) {
    if (n.isText()) return n.text;
    if (n.tag == QLatin1String("br")) return QStringLiteral("\n");
    QString out;
    for (const Node &c : n.children) {
        // A line end goes before a block child only when some text has come already and does not
        // end in one. Text, br, a, strong and em stay on the current line. For p("a"),p("b") this
        // gives "a\nb".
        if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n')) && !c.isText() && c.tag != QLatin1String("br") &&
            c.tag != QLatin1String("a") && c.tag != QLatin1String("strong") && c.tag != QLatin1String("em"))
            out += QLatin1Char('\n');
        out += linesOf(c);
    }
    return out;
}

// True as soon as any fragment carries an image format; the tests use it to see that no image was
// placed in the document.
bool hasImageFormat(const QTextDocument &doc) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) return true;
    return false;
}

}  // namespace

// Stands in for the system browser.
class UrlSink : public QObject {
    Q_OBJECT
public:
    // The URLs handed to open, in the order they arrived.
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls << url; }
};

class TestMarkdown : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tree_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("tree");
        QTest::newRow("heading and inline styles")
            << QStringLiteral("## 标题\n\n普通 **粗体** *斜体* ~~删除~~ `代码`")
            << QStringLiteral(
                   "h2(\"标题\"),p(\"普通 \",strong(\"粗体\"),\" \",em(\"斜体\"),\" \",del(\"删除\"),\" \","
                   "code(\"代码\"))");
        // A plain newline becomes a space inside the paragraph, and two trailing spaces become a
        // br.
        QTest::newRow("soft and hard breaks")
            << QStringLiteral("一行\n二行  \n三行") << QStringLiteral("p(\"一行 二行\",br,\"三行\")");
        QTest::newRow("links and autolinks")
            << QStringLiteral("[官网](https://a.example/x) 与 www.b.example 及 https://c.example/p?q=1")
            << QStringLiteral(
                   "p(a[href=https://a.example/x](\"官网\"),\" 与 \",a[href=http://www.b.example](\"www.b."
                   "example\"),\" 及 \",a[href=https://c.example/p?q=1](\"https://c.example/p?q=1\"))");
        QTest::newRow("task list, tight")
            << QStringLiteral("- [x] 完成\n- [ ] 待办")
            << QStringLiteral("ul[tight=true](li[checked=true](p(\"完成\")),li[checked=false](p(\"待办\")))");
        QTest::newRow("ordered list from 3")
            << QStringLiteral("3. 三\n4. 四") << QStringLiteral("ol[start=3][tight=true](li(p(\"三\")),li(p(\"四\")))");
        QTest::newRow("table with alignments")
            << QStringLiteral("| 左 | 中 | 右 |\n|:--|:-:|--:|\n| a | b | c |")
            << QStringLiteral(
                   "table(thead(tr(th[align=left](\"左\"),th[align=center](\"中\"),th[align=right](\"右\"))),"
                   "tbody(tr(td[align=left](\"a\"),td[align=center](\"b\"),td[align=right](\"c\"))))");
        // Only the first word of the info string names the language. The code text keeps its < and
        // its trailing newline.
        QTest::newRow("fenced code keeps its text")
            << QStringLiteral("```python extra\nx = 1 < 2\n```")
            << QStringLiteral("pre(code[class=language-python](\"x = 1 < 2\n\"))");
        QTest::newRow("quote and rule") << QStringLiteral("> 引用\n\n---")
                                        << QStringLiteral("blockquote(p(\"引用\")),hr");
        // The replace turns the escaped quotes of the literal into plain ones, because the dump
        // shows the attribute's quotes unescaped.
        QTest::newRow("raw HTML block stays text") << QStringLiteral("<div onclick=\"x()\">块</div>")
                                                   << QStringLiteral("p(\"<div onclick=\\\"x()\\\">块</div>\")")
                                                          .replace(QStringLiteral("\\\""), QStringLiteral("\""));
        QTest::newRow("inline HTML stays text") << QStringLiteral("a <b>b</b> <script>c</script>")
                                                << QStringLiteral("p(\"a <b>b</b> <script>c</script>\")");
        // Bare br tags in any case, with or without a slash, become breaks; a br with an attribute
        // stays as text.
        QTest::newRow("line break tags are line breaks")
            << QStringLiteral("甲<br>乙<br/>丙<BR />丁<br class=x>戊")
            << QStringLiteral("p(\"甲\",br,\"乙\",br,\"丙\",br,\"丁<br class=x>戊\")");
        // HTML comments vanish both as blocks and inline, even after a div on the same line, while
        // the div itself stays text.
        QTest::newRow("comments show nothing")
            << QStringLiteral("<!-- 块\n注释 -->\n\n前<!-- 行内 -->后\n\n<div>留<br>下</div><!-- 尾 -->")
            << QStringLiteral("p(\"前后\"),p(\"<div>留\",br,\"下</div>\")");
        // The alt text moves into an attribute, and the image has no text child.
        QTest::newRow("image keeps only its address")
            << QStringLiteral("![图](https://img.example/a.png)")
            << QStringLiteral("p(img[src=https://img.example/a.png][alt=图])");
        QTest::newRow("empty") << QString() << QString();
    }
    void tree() {
        QFETCH(QString, markdown);
        QFETCH(QString, tree);
        QCOMPARE(body(markdown), tree);
    }

    void documentText() {
        QTextDocument doc;
        // One build covers every block kind. The raw <b> must appear with its angle brackets in
        // the plain text.
        markdown::build(
            QStringLiteral("# 标题\n\n段落 **粗** 与 [链接](https://a.example)\n\n- 一\n- 二\n\n1. 甲\n2. 乙\n\n"
                           "```\ncode()\n```\n\n> 引用\n\n| h1 | h2 |\n|---|---|\n| a | b |\n\n"
                           "<b>原样</b>"),
            doc, plainStyle());
        const QString text = doc.toPlainText();
        for (const char *part :
             {"标题", "段落 粗 与 链接", "一", "二", "1. 甲", "2. 乙", "code()", "引用", "h1", "a", "<b>原样</b>"})
            QVERIFY2(text.contains(QString::fromUtf8(part)), part);
        QVERIFY(!hasImageFormat(doc));

        // The link carries its address; bullets are a list, code a marked frame, the table a table.
        bool linkFound = false;
        int listed = 0;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            if (b.textList()) ++listed;
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().anchorHref() == QLatin1String("https://a.example")) linkFound = true;
        }
        QVERIFY(linkFound);
        // Only the two bullet blocks belong to text lists. The ordered items are plain blocks with
        // "1. " and "2. " written into their text.
        QCOMPARE(listed, 2);
        int code = 0, tables = 0;
        for (QTextFrame *f : childFrames(doc.rootFrame())) {
            if (f->frameFormat().boolProperty(markdown::kCodeBlockProperty)) ++code;
            if (auto *t = qobject_cast<QTextTable *>(f); t && t->rows() == 2 && t->columns() == 2) {
                ++tables;
                // The cursor is moved one step first, because a cursor's char format is that of
                // the character before it.
                QTextCursor header = t->cellAt(0, 0).firstCursorPosition();
                header.movePosition(QTextCursor::NextCharacter);
                QVERIFY(header.charFormat().fontWeight() > QFont::Normal);
            }
        }
        QCOMPARE(code, 1);
        QCOMPARE(tables, 1);
    }

    void documentStyles() {
        QTextDocument doc;
        markdown::build(QStringLiteral("~~删~~ *斜* `码`"), doc, plainStyle());
        QTextCursor c(&doc);
        // The format read is that of the character just passed: after one step it is 删, after two
        // more 斜, and at the block end 码.
        c.movePosition(QTextCursor::NextCharacter);
        QVERIFY(c.charFormat().fontStrikeOut());
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 2);
        QVERIFY(c.charFormat().fontItalic());
        c.movePosition(QTextCursor::EndOfBlock);
        QCOMPARE(c.charFormat().foreground().color(), plainStyle().inlineCodeText);
    }

    // A rule is drawn as a line across the width, in the rule colour.
    void ruleIsDrawn() {
        QTextDocument doc;
        markdown::DocumentStyle style = plainStyle();
        style.rule = Qt::red;
        markdown::build(QStringLiteral("上\n\n---\n\n下"), doc, style);
        int rules = 0;
        for (QTextFrame *f : childFrames(doc.rootFrame()))
            if (f->frameFormat().boolProperty(markdown::kRuleProperty)) ++rules;
        QCOMPARE(rules, 1);
        doc.setTextWidth(200);
        // The image is one pixel taller than the truncated document height, so the last row is
        // drawn too.
        QImage img(200, int(doc.size().height()) + 1, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        doc.drawContents(&p);
        p.end();
        int redRows = 0;
        for (int y = 0; y < img.height(); ++y) {
            int red = 0;
            for (int x = 0; x < 200; ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80) ++red;
            }
            // A row counts as the rule when over 180 of its 200 pixels are strongly red. Exactly
            // one row must qualify, so the rule is one pixel thick and spans nearly the full
            // width.
            if (red > 180) ++redRows;
        }
        QCOMPARE(redRows, 1);
    }

    // Building a growing text in place gives what a build from scratch gives, at every length.
    void incrementalEqualsFull() {
        const QString text = QStringLiteral(
            "# 报告\n\n第一段，**粗体**与 `代码`。\n\n- 一\n- 二\n  - 二点一\n\n1. 甲\n2. 乙\n\n"
            "| 指标 | 值 |\n|---|---:|\n| ROE | 31% |\n| 股息率 | 3.3% |\n\n```python\npe = p / e\nprint(pe)\n```\n\n"
            "> 引用一行\n> 引用二行\n\n---\n\n- [x] 完成\n- [ ] 待办\n\n结尾段落，含链接 https://a.example 。");
        markdown::DocumentStyle style = plainStyle();
        style.rule = Qt::gray;
        style.codeBlockBorder = Qt::darkGray;
        QTextDocument grown;
        markdown::DocumentBuilder builder(grown);
        int incremental = 0;
        // Prefixes grow 3 characters at a time, so the builder sees many half-typed states,
        // including partial markers and table rows.
        for (int n = 1; n <= text.size(); n += 3) {
            const markdown::Node tree = markdown::parse(text.left(n));
            builder.build(tree, style);
            // rebuiltFrom above 0 means the builder kept an earlier part of the document and
            // rebuilt only from that point on.
            if (builder.rebuiltFrom() > 0) ++incremental;
            QTextDocument fresh;
            markdown::build(tree, fresh, style);
            // Comparing HTML rather than plain text also checks formats, frames and lists.
            QCOMPARE(grown.toHtml(), fresh.toHtml());
        }
        QVERIFY(incremental > 20);  // most steps rebuilt only the end
        // Another style builds everything again.
        style.text = Qt::darkBlue;
        builder.build(markdown::parse(text), style);
        QCOMPARE(builder.rebuiltFrom(), 0);
        // A shorter text (an earlier part changed) too, from where it differs.
        builder.build(markdown::parse(QStringLiteral("# 报告\n\n另一段")), style);
        QTextDocument fresh;
        markdown::build(QStringLiteral("# 报告\n\n另一段"), fresh, style);
        QCOMPARE(grown.toHtml(), fresh.toHtml());
    }

    // Texts that grow through an empty block (an empty list item, an empty heading) end as a build
    // from scratch would make them: removing from behind an empty block must not take its format.
    void incrementalWithEmptyBlocks_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("empty item, then a paragraph") << QStringList{"-\n\n  f", "-\n\n  foo"};
        QTest::newRow("empty level-2 heading") << QStringList{"# 标题\n\n##\n\n正", "# 标题\n\n##\n\n正文"};
        QTest::newRow("empty item in a list") << QStringList{"- a\n-\n\nx", "- a\n-\n\nxy"};
        QTest::newRow("empty quote") << QStringList{"# t\n\n>\n\n末", "# t\n\n>\n\n末尾"};
        QStringList prefixes;
        // Every prefix of this text, one character at a time, passes through each kind of empty
        // block while it is being typed.
        const QString all = QStringLiteral("#\n\n-\n\n  foo\n\n##\n\n- \n- b\n\n1.\n\n> \n\n尾声 end");
        for (int n = 1; n <= all.size(); ++n) prefixes << all.left(n);
        QTest::newRow("every prefix of a text of empty blocks") << prefixes;
    }
    void incrementalWithEmptyBlocks() {
        QFETCH(QStringList, steps);
        const markdown::DocumentStyle style = plainStyle();
        QTextDocument grown;
        markdown::DocumentBuilder builder(grown);
        for (const QString &step : steps) {
            const markdown::Node tree = markdown::parse(step);
            builder.build(tree, style);
            QTextDocument fresh;
            markdown::build(tree, fresh, style);
            // The step's text is the failure message, naming the prefix whose build diverged.
            QVERIFY2(grown.toHtml() == fresh.toHtml(), qPrintable(step));
        }
    }

    // Nesting past any sane depth: the tree stops descending and keeps the text, so neither the
    // reader nor the builder runs out of stack.
    void deepNesting_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("kept");
        QTest::newRow("16,000 levels of emphasis")
            << QString(16000, QLatin1Char('*')) + QStringLiteral("深") + QString(16000, QLatin1Char('*'))
            << QStringLiteral("深");
        QTest::newRow("50,000 nested quotes")
            << QStringLiteral("> ").repeated(50000) + QStringLiteral("底") << QStringLiteral("底");
        QTest::newRow("5,000 nested lists")
            << QStringLiteral("- ").repeated(5000) + QStringLiteral("项") << QStringLiteral("项");
        // The heading and the indented code sit 60 quotes deep, past the limit. Both texts must
        // survive, each on its own line.
        QTest::newRow("nested quotes with blocks") << QStringLiteral("> ").repeated(60) + QStringLiteral("# 题\n") +
                                                          QStringLiteral("> ").repeated(60) + QStringLiteral("    code")
                                                   << QStringLiteral("题\ncode");
        QTest::newRow("nested quotes with links and lines")
            << QStringLiteral("> ").repeated(40) + QStringLiteral("[源](https://a.example/x) 甲  \n") +
                   QStringLiteral("> ").repeated(40) + QStringLiteral("乙\n") + QStringLiteral("> ").repeated(40) +
                   QStringLiteral("\n") + QStringLiteral("> ").repeated(40) + QStringLiteral("丙<br>丁")
            << QStringLiteral("源 甲\n乙\n丙\n丁");
        QTest::newRow("an ordered list below the limit")
            << QStringLiteral("> ").repeated(40) + QStringLiteral("7. 甲\n") + QStringLiteral("> ").repeated(40) +
                   QStringLiteral("8) 乙\n")
            << QStringLiteral("7. 甲\n8) 乙");
        // Twenty list levels followed by an item indented 40 spaces go deeper than the limit; the
        // link must still keep its address.
        QTest::newRow("nested lists with a link") << nestedList(20, false, false) + QString(40, QLatin1Char(' ')) +
                                                         QStringLiteral("- [源](https://a.example/y) 尾")
                                                  << QStringLiteral("第19层\n第20层\n源 尾");
    }
    void deepNesting() {
        QFETCH(QString, markdown);
        QFETCH(QString, kept);
        const markdown::Node tree = markdown::parse(markdown);
        int depth = 0;
        // Depth is counted along the last child at each level, the path the deepest nesting takes;
        // at most 34 levels are accepted.
        for (const Node *n = &tree; !n->children.isEmpty(); n = &n->children.last()) ++depth;
        QVERIFY2(depth <= 34, qPrintable(QString::number(depth)));
        QVERIFY2(linesOf(tree).contains(kept), qPrintable(linesOf(tree).right(80)));
        QTextDocument doc;
        markdown::build(tree, doc, plainStyle());
        QVERIFY2(doc.toPlainText().contains(kept), qPrintable(doc.toPlainText().right(80)));
        // Every link keeps its address.
        QString links;
        // The link search walks the same last-child path but checks every sibling at each level,
        // so each 源 in the kept text must come with one https address.
        for (const Node *n = &tree; n; n = n->children.isEmpty() ? nullptr : &n->children.last())
            for (const Node &c : n->children)
                if (c.tag == QLatin1String("a")) links += c.attribute(QStringLiteral("href"));
        QCOMPARE(links.count(QStringLiteral("https://")), kept.count(QStringLiteral("源")));
    }

    // Lists nested to any depth keep the text of every level, on screen and in the PDF's tree:
    // where the nesting limit falls on a list (inside a quote it falls one level later), the
    // text below it is that list's one item.
    void nestedListsKeepEveryLevel_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<int>("depth");
        // Each depth from 1 to 20 is tried as bullets and as numbers, bare and inside a quote: 80
        // rows.
        for (int depth = 1; depth <= 20; ++depth)
            for (const bool quoted : {false, true})
                for (const bool ordered : {false, true})
                    QTest::addRow("%d levels, %s%s", depth, ordered ? "numbered" : "bullets",
                                  quoted ? " in a quote" : "")
                        << nestedList(depth, ordered, quoted) << depth;
    }
    void nestedListsKeepEveryLevel() {
        QFETCH(QString, markdown);
        QFETCH(int, depth);
        const markdown::Node tree = markdown::parse(markdown);
        QTextDocument doc;
        markdown::build(tree, doc, plainStyle());
        const QString shown = doc.toPlainText();
        const QString pdfText = pdf::pdfTree(tree).plainText();
        qsizetype at = 0, pdfAt = 0;
        for (int k = 1; k <= depth; ++k) {
            const QString level = QStringLiteral("第%1层").arg(k);
            // Each search starts from the previous hit, so the levels must appear in order, not
            // just somewhere.
            at = shown.indexOf(level, at);
            QVERIFY2(at >= 0, qPrintable(level + QStringLiteral(" not shown: ") + shown.right(60)));
            pdfAt = pdfText.indexOf(level, pdfAt);
            QVERIFY2(pdfAt >= 0, qPrintable(level + QStringLiteral(" not in the PDF: ") + pdfText.right(60)));
        }
        QVERIFY(listsHoldItems(tree));
    }

    // A list that holds text where items belong shows it as an item, in both builders.
    void textWhereItemsBelong() {
        const Node tree =
            Node::element(QStringLiteral("body"),
                          {Node::element(QStringLiteral("ol"), {Node::textNode(QStringLiteral("留下的文字"))})});
        QTextDocument doc;
        markdown::build(tree, doc, plainStyle());
        QCOMPARE(doc.toPlainText(), QStringLiteral("1. 留下的文字"));
        // The PDF tree keeps the same text without a number, unlike the screen document.
        QCOMPARE(pdf::pdfTree(tree).plainText(), QStringLiteral("留下的文字"));
    }

    // Nested quotes are tables only three deep; deeper levels indent inside the deepest one, up to
    // eight levels. The text of every level stays.
    void nestedQuotesBounded_data() {
        QTest::addColumn<int>("levels");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("indents");
        QTest::newRow("1") << 1 << 1 << 0;
        QTest::newRow("3") << 3 << 3 << 0;
        // At 5 levels the frames stop at 3 and the last paragraph is indented twice; from 8 levels
        // on, the indent stays at 5 steps.
        QTest::newRow("5") << 5 << 3 << 2;
        QTest::newRow("8") << 8 << 3 << 5;
        QTest::newRow("16") << 16 << 3 << 5;
    }
    void nestedQuotesBounded() {
        QFETCH(int, levels);
        QFETCH(int, frames);
        QFETCH(int, indents);
        markdown::DocumentStyle style = plainStyle();
        style.quoteBarWidth = 2;
        style.quotePadding = 12;
        QString md;
        // Line i is quoted i times, so each line opens one level deeper than the one before.
        for (int i = 1; i <= levels; ++i) md += QStringLiteral("> ").repeated(i) + QStringLiteral("层%1\n").arg(i);
        QTextDocument doc;
        markdown::build(md, doc, style);
        int deepest = 0;
        for (QTextFrame *f : childFrames(doc.rootFrame())) {
            int d = 0;
            // A frame's depth is the number of parents up to the root: a quote inside a quote
            // inside a quote gives 3.
            for (QTextFrame *p = f; p != doc.rootFrame(); p = p->parentFrame()) ++d;
            deepest = std::max(deepest, d);
        }
        QCOMPARE(deepest, frames);
        QTextBlock last;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            if (b.text().startsWith(QStringLiteral("层"))) last = b;
        }
        QCOMPARE(last.text(), QStringLiteral("层%1").arg(levels));
        // With this style, each level past the frame limit adds 14 to the left margin: 5 levels
        // give 2 × 14 = 28.
        QCOMPARE(last.blockFormat().leftMargin(), indents * 14.0);
        for (int i = 1; i <= levels; ++i) QVERIFY(doc.toPlainText().contains(QStringLiteral("层%1").arg(i)));
    }

    // An image is never loaded; its alt text stands in its place.
    void imageShowsAltText() {
        QTextDocument doc;
        markdown::build(QStringLiteral("前 ![走势图](https://img.example/a.png) 后\n\n![](https://img.example/b.png)"),
                        doc, plainStyle());
        QVERIFY2(doc.toPlainText().startsWith(QStringLiteral("前 走势图 后")), qPrintable(doc.toPlainText()));
        QVERIFY(!hasImageFormat(doc));
    }

    // A quote has its bar on the left and no other border.
    void quoteBarOnly() {
        QTextDocument doc;
        markdown::DocumentStyle style = plainStyle();
        style.quoteBar = Qt::red;
        style.quoteBarWidth = 2;
        markdown::build(QStringLiteral("> 引用一行\n> 引用二行"), doc, style);
        doc.setTextWidth(200);
        QImage img(200, int(doc.size().height()) + 1, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        doc.drawContents(&p);
        p.end();
        QList<int> redColumns;
        int dark = 0;
        for (int x = 0; x < 200; ++x) {
            int red = 0;
            for (int y = 0; y < img.height(); ++y) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80) ++red;
                if (x > 150 && c.lightness() < 100) ++dark;  // a right border would show here
            }
            // A column counts as bar when more than half its height is red. The bar's width of 2
            // must give two adjacent columns.
            if (red > img.height() / 2) redColumns << x;
        }
        QCOMPARE(redColumns.size(), 2);  // the bar's width, at the very left
        QCOMPARE(redColumns[1], redColumns[0] + 1);
        // The bar must start within the first 6 pixels, so nothing is drawn to its left.
        QVERIFY(redColumns[0] < 6);
        QCOMPARE(dark, 0);
    }

    void rebuildReplaces() {
        QTextDocument doc;
        markdown::build(QStringLiteral("| a |\n|---|\n| b |"), doc, plainStyle());
        // A second build on the same document replaces its content: the table frame from the first
        // build must be gone.
        markdown::build(QStringLiteral("只剩一段"), doc, plainStyle());
        QCOMPARE(doc.toPlainText(), QStringLiteral("只剩一段"));
        QVERIFY(childFrames(doc.rootFrame()).isEmpty());
    }

    void openableLinks_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("openable");
        QTest::newRow("https") << "https://a.example/x" << true;
        // The scheme check ignores case, but an http address with no host is refused.
        QTest::newRow("http upper case") << "HTTP://A.EXAMPLE" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("mailto") << "mailto:a@b.example" << false;
        QTest::newRow("relative") << "report.md" << false;
        QTest::newRow("no host") << "http:///x" << false;
        QTest::newRow("data") << "data:text/html,hi" << false;
    }
    void openableLinks() {
        QFETCH(QString, url);
        QFETCH(bool, openable);
        QCOMPARE(markdown::isOpenableLink(QUrl(url)), openable);
    }

    // The view never loads a resource, whatever it is asked for.
    void viewLoadsNothing() {
        // Probe only makes the protected loadResource callable from the test.
        class Probe : public MarkdownView {
        public:
            using MarkdownView::loadResource;
            using MarkdownView::MarkdownView;
        };
        // The style function ignores both of its arguments and returns the plain style.
        Probe view([](Brightness, double) { return plainStyle(); });
        view.setMarkdown(QStringLiteral("![x](file:///etc/hostname) ![y](https://img.example/a.png)"));
        // Both an image request and a stylesheet request return an invalid QVariant, whatever the
        // scheme.
        QVERIFY(
            !view.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/hostname"))).isValid());
        QVERIFY(!view.loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("https://x.example/a.css")))
                     .isValid());
        QVERIFY(!hasImageFormat(*view.document()));
    }

    void viewLinks_data() {
        QTest::addColumn<bool>("follow");
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("opened");
        QTest::newRow("not followed") << false << "https://a.example/x" << false;
        QTest::newRow("followed https") << true << "https://a.example/x" << true;
        QTest::newRow("followed javascript") << true << "javascript:alert(1)" << false;
        QTest::newRow("followed file") << true << "file:///etc/passwd" << false;
    }
    void viewLinks() {
        QFETCH(bool, follow);
        QFETCH(QString, href);
        QFETCH(bool, opened);
        // The system browser is replaced by this test for both schemes it may be handed.
        UrlSink sink;
        // These handlers route QDesktopServices::openUrl for the three schemes to the sink. They
        // are unset at the end so later cases see the defaults.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("javascript"), &sink, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");

        MarkdownView view([](Brightness, double) { return plainStyle(); });
        view.setFollowLinks(follow);
        view.setMarkdown(QStringLiteral("[点我](%1) 之后").arg(href));
        // The view is sized to its own height at width 400 and shown, so the click lands on
        // laid-out text.
        view.resize(400, view.heightForWidth(400));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy requested(&view, &MarkdownView::linkOpenRequested);
        QTextCursor c(view.document());
        // One step in puts the cursor just past the link's first character, and the centre of that
        // rectangle is clicked.
        c.movePosition(QTextCursor::NextCharacter);
        const QPoint at = view.cursorRect(c).center();
        QVERIFY(userinput::click(view.viewport(), {}, at));
        // A link is both announced and opened only when following is on and the scheme is
        // openable; otherwise neither happens.
        QCOMPARE(requested.size(), opened ? 1 : 0);
        QCOMPARE(sink.urls.size(), opened ? 1 : 0);
        if (opened) QCOMPARE(sink.urls.first(), QUrl(href));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("javascript"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    // Asked about a width it does not have yet (a layout's question before the first resize), the
    // view answers for that width: its own document stays at its viewport's width meanwhile.
    void heightAtAWidthNotYetTaken() {
        const QString text = QStringLiteral("## 更新内容\n\n- 一条相当长的说明，在窄处会折成好几行文字\n- 第二条");
        QWidget shown;
        MarkdownView wide([](Brightness, double) { return plainStyle(); }, &shown);
        wide.setMarkdown(text);
        wide.setGeometry(0, 0, 420, 200);
        shown.resize(420, 200);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        QCOMPARE(wide.viewport()->width(), 420);
        // The height the shown view gives at its own width of 420 is the reference.
        const int expected = wide.heightForWidth(420);

        // Resized while hidden, as a layout does before the first show: its viewport follows at
        // the document's first change of size.
        QWidget parent;
        MarkdownView view([](Brightness, double) { return plainStyle(); }, &parent);
        view.setMarkdown(text);
        view.resize(120, 40);
        // The hidden view, resized to 120, must answer for 420 as the shown one does, and give
        // more height at its own narrow width.
        QCOMPARE(view.heightForWidth(420), expected);
        QVERIFY(view.heightForWidth(120) > expected);
    }

    // A long text shows its first screen at once and is laid out in slices meanwhile: once laid
    // out it is the document built at once, as high; at a new width it is laid out again so.
    void longTextLaidOutInSlices_data() {
        QTest::addColumn<int>("partRows");
        QTest::addColumn<bool>("boxesInDocument");
        QTest::newRow("tables whole, boxes in the document") << 0 << true;
        QTest::newRow("tables in parts, boxes drawn by the view") << 4 << false;
    }
    void longTextLaidOutInSlices() {
        QFETCH(int, partRows);
        QFETCH(bool, boxesInDocument);
        markdown::DocumentStyle style = plainStyle();
        // 0 keeps tables whole, while 4 splits them into parts.
        style.tablePartRows = partRows;
        style.codeBlockBoxInDocument = boxesInDocument;
        QString text;
        // Sections are appended until the text is twice the view's long-text threshold, which
        // forces sliced layout.
        for (int i = 1; text.size() < 2 * MarkdownView::kLongText; ++i)
            text += QStringLiteral(
                        "## 第 %1 节\n\n一段较长的正文，讲述本节的要点与数据来源，折成几行。\n\n- 要点一\n- 要点二\n\n"
                        "| 指标 | 值 |\n|---|---:|\n| 营收 | %1 |\n| 利润 | %2 |\n| 现金 | %3 |\n\n"
                        "```\ncode %1\n```\n\n> 注 %1\n\n")
                        .arg(i)
                        .arg(i * 7)
                        .arg(i * 3);
        text += QStringLiteral("最后一段");
        QWidget parent;
        parent.resize(500, 400);
        MarkdownView view([style](Brightness, double) { return style; }, &parent);
        view.setGeometry(0, 0, 500, 400);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        view.setMarkdown(text);
        // Right after setMarkdown only the first screen is present: the opening section, but not
        // the final paragraph.
        QVERIFY(!view.isLaidOut());
        QVERIFY(view.document()->toPlainText().startsWith(QStringLiteral("第 1 节")));
        QVERIFY(!view.document()->toPlainText().contains(QStringLiteral("最后一段")));
        auto laidOutAt = [&](int width) {
            // It grows slice by slice (from its first screen, or from a part of it), never past its
            // height once laid out.
            QList<int> heights;
            QElapsedTimer waited;
            waited.start();
            // Heights are sampled while the event loop runs the slices, for up to 30 seconds.
            while (!view.isLaidOut() && waited.elapsed() < 30000) {
                heights << view.heightForWidth(width);
                QCoreApplication::processEvents();
            }
            QVERIFY(view.isLaidOut());
            // More than two distinct heights show that the layout grew in several steps.
            QVERIFY(QSet<int>(heights.begin(), heights.end()).size() > 2);
            QTextDocument whole;
            markdown::build(text, whole, style);
            // The reference is a whole build with tables fitted and the text width set to the same
            // width, so both plain text and height must match exactly.
            markdown::fitTables(whole, width);
            whole.setTextWidth(width);
            QCOMPARE(view.document()->toPlainText(), whole.toPlainText());
            const int height = int(std::ceil(whole.size().height()));
            QCOMPARE(view.heightForWidth(width), height);
            QVERIFY(*std::max_element(heights.begin(), heights.end()) <= height);
        };
        laidOutAt(500);
        // A failure inside the lambda only returns from the lambda, so the test stops here by
        // checking the failed state.
        if (QTest::currentTestFailed()) return;
        view.resize(380, 400);
        // A new width restarts the sliced layout.
        QVERIFY(!view.isLaidOut());
        laidOutAt(380);
    }

    // The view is as tall as its document and never scrolls itself.
    void viewSizeAndWheel() {
        QWidget parent;
        MarkdownView view([](Brightness, double) { return plainStyle(); }, &parent);
        view.setMarkdown(QStringLiteral("一\n\n二\n\n三"));
        const int h3 = view.heightForWidth(300);
        view.setMarkdown(QStringLiteral("一\n\n二\n\n三\n\n四\n\n五"));
        QVERIFY(view.heightForWidth(300) > h3);
        // Two different texts give two builds.
        QCOMPARE(view.buildCount(), 2);
        view.setMarkdown(QStringLiteral("一\n\n二\n\n三\n\n四\n\n五"));
        QCOMPARE(view.buildCount(), 2);  // the same text is not rebuilt

        // A vertical wheel step sent to the viewport must be left unaccepted, so it passes on to
        // the parent.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        QVERIFY(!wheel.isAccepted());
    }
};

MIREL_TEST_MAIN(TestMarkdown)
#include "tst_markdown.moc"
