// The Markdown-to-PDF export read back as a reader sees it: pdftotext for the text layer, pdfinfo
// for the pages, pdftoppm for the look; the risk-notice rule; the font locator and its face; the
// export's thread, progress and stop.
#include "markdown_dump.h"
#include "pdf_read.h"
#include "test_env.h"
#include "test_main.h"
#include "utils/logger.h"
#include "utils/markdown/markdown_tree.h"
#include "utils/pdf/font_face.h"
#include "utils/pdf/font_locator.h"
#include "utils/pdf/md_to_pdf_converter.h"
#include "utils/pdf/pdf_markdown.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <array>
#include <atomic>
#include <mutex>

using markdown::Node;

namespace {

using markdown_dump::dump;

QString nfkc(const QString &s) {
    return s.normalized(QString::NormalizationForm_KC);
}

const QString kNotice =
    QStringLiteral("澜策®为投研辅助工具，生成内容仅供参考，不构成任何投资建议。市场有风险，投资需谨慎。");

// A report with every kind of block and inline the export maps.
const QString kReport = QStringLiteral(
    "# 贵州茅台(600519)深度研究报告\n\n"
    "公司是**白酒行业龙头**，*品牌壁垒*深厚，`ROE` 约 34.6%，详见 [研报](https://example.com/r/1)。\n\n"
    "## 一、核心结论\n\n"
    "- 营收同比增长 15.7%\n"
    "- 毛利率约 91.9%\n"
    "  - 直销占比提升\n"
    "  - 批价企稳\n"
    "- 风险：渠道库存\n\n"
    "### 二、跟踪步骤\n\n"
    "5. 第五步：跟踪批价\n"
    "6. 第六步：复盘库存\n\n"
    "| 指标 | 2024 | 2025E |\n|---|---:|---:|\n| 营收(亿元) | 1741 | 1980 |\n| 净利润(亿元) | 862 | 975 |\n\n"
    "```python\nrevenue = 1741 * 1.137\nprint(revenue)\n```\n\n"
    "> 投资观点：维持**买入**评级。\n\n"
    "![走势图](https://example.com/chart.png)\n\n"
    "---\n\n"
    "#### 附注\n\n"
    "访问 <https://example.com/a> 或 [**加粗**链接](https://example.com/b)，~~旧目标价~~新目标价 2100 元。\n");

QString longReport(int sections) {
    QString s = QStringLiteral("# 长篇报告\n\n");
    for (int i = 1; i <= sections; ++i)
        s += QStringLiteral(
                 "## 第 %1 "
                 "节\n\n公司作为行业龙头，品牌壁垒深厚，渠道改革持续推进，盈利能力保持稳定，估值处于历史中枢附近。"
                 "本节第 %1 段的分析覆盖收入、利润与现金流三个维度。\n\n")
                 .arg(i);
    return s;
}

}  // namespace

class TestMdToPdf : public QObject {
    Q_OBJECT

    std::unique_ptr<testenv::TestEnv> env_;
    QTemporaryDir out_;

    QString exportPdf(const QString &markdown, const QString &name, const QString &title = QStringLiteral("测试报告")) {
        const QString path = out_.filePath(name + QStringLiteral(".pdf"));
        const std::optional<QString> saved = testenv::run(MdToPdfConverter::save(markdown, path, title)).path;
        // A name taken by an earlier case gets a number: the file written is the one to read.
        return saved.value_or(QString());
    }

private Q_SLOTS:
    void init() { env_ = std::make_unique<testenv::TestEnv>(false); }
    void cleanup() {
        MdToPdfConverter::setFontLocatorForTests(nullptr);
        env_.reset();
    }

    void riskNoticeRule_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const QString block = MdToPdfConverter::kRiskBlock;
        QTest::newRow("empty") << QString() << block;
        QTest::newRow("one final line break") << QStringLiteral("正文\n") << QStringLiteral("正文") + block;
        QTest::newRow("several blank lines") << QStringLiteral("正文\n\n\n  \t\n") << QStringLiteral("正文") + block;
        QTest::newRow("ideographic space") << QStringLiteral("正文\u3000\n") << QStringLiteral("正文") + block;
        QTest::newRow("only the sentence") << QStringLiteral("澜策®为投研辅助工具，仅供参考")
                                           << QStringLiteral("澜策®为投研辅助工具，仅供参考") + block;
        QTest::newRow("only the heading")
            << QStringLiteral("## ⚠️ 风险提示\n") << QStringLiteral("## ⚠️ 风险提示") + block;
        QTest::newRow("heading without the selector") << QStringLiteral("⚠ 风险提示 澜策®为投研辅助工具")
                                                      << QStringLiteral("⚠ 风险提示 澜策®为投研辅助工具") + block;
        QTest::newRow("both markers")
            << QStringLiteral("x\n\n> **⚠️ 风险提示**\n> 澜策®为投研辅助工具。\n\n\n")
            << QStringLiteral("x\n\n> **⚠️ 风险提示**\n> 澜策®为投研辅助工具。\n\n\n");
        QTest::newRow("already appended") << QStringLiteral("报告") + block << QStringLiteral("报告") + block;
    }
    void riskNoticeRule() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(MdToPdfConverter::appendRiskDisclaimerToMarkdown(input), expected);
        // Appending again changes nothing.
        QCOMPARE(MdToPdfConverter::appendRiskDisclaimerToMarkdown(expected), expected);
    }

    // The block ends as a rule and a quote of the bold heading over the notice.
    void riskNoticeBlockShape() {
        const Node tree = markdown::parse(MdToPdfConverter::appendRiskDisclaimerToMarkdown(QString()));
        QCOMPARE(tree.children.size(), 2);
        QCOMPARE(tree.children[0].tag, QStringLiteral("hr"));
        const Node &quote = tree.children[1];
        QCOMPARE(quote.tag, QStringLiteral("blockquote"));
        QCOMPARE(quote.children[0].children[0].tag, QStringLiteral("strong"));
        QCOMPARE(quote.children[0].children[0].plainText(), QStringLiteral("⚠️ 风险提示"));
        QVERIFY(quote.plainText().endsWith(kNotice));
    }

    // The tree the page shows, one case per mapping rule.
    void pageTree_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("link with href") << QStringLiteral("[研报](https://a.cn/x)")
                                        << QStringLiteral("p(a('研报 (https://a.cn/x)'))");
        QTest::newRow("autolink repeats the address")
            << QStringLiteral("<https://a.cn>") << QStringLiteral("p(a('https://a.cn (https://a.cn)'))");
        QTest::newRow("link without address") << QStringLiteral("[文](<>)") << QStringLiteral("p(a('文'))");
        QTest::newRow("bold inside a link is dropped")
            << QStringLiteral("[**粗**体](u)") << QStringLiteral("p(a('粗体 (u)'))");
        QTest::newRow("link inside bold keeps the bold run")
            << QStringLiteral("**见[这里](u)**") << QStringLiteral("p(strong('见这里'))");
        QTest::newRow("emphasis and code hold plain text")
            << QStringLiteral("*斜**粗*** `a*b`") << QStringLiteral("p(em('斜粗'),' ',code('a*b'))");
        QTest::newRow("strikethrough shows its text") << QStringLiteral("~~旧~~新") << QStringLiteral("p('旧','新')");
        QTest::newRow("image leaves no trace")
            << QStringLiteral("前\n\n![图](x.png)\n\n后") << QStringLiteral("p('前'),p('后')");
        QTest::newRow("line break stays") << QStringLiteral("甲  \n乙") << QStringLiteral("p('甲',br,'乙')");
        QTest::newRow("ordered list keeps its start")
            << QStringLiteral("5. 五\n6. 六") << QStringLiteral("ol[start=5][tight=true](li(p('五')),li(p('六')))");
        QTest::newRow("nested list keeps its rows")
            << QStringLiteral("- 父\n  - 子")
            << QStringLiteral("ul[tight=true](li(p('父'),ul[tight=true](li(p('子')))))");
        QTest::newRow("task box keeps its state")
            << QStringLiteral("- [x] 已办\n- [ ] 待办")
            << QStringLiteral("ul[tight=true](li[checked=true](p('已办')),li[checked=false](p('待办')))");
        QTest::newRow("line break tags in a cell stay")
            << QStringLiteral("| 营收增长<br>毛利率下降 | 甲<br/>乙<BR />丙 |\n|---|---|\n| <br>底 |  |")
            << QStringLiteral(
                   "table(thead(tr(th('营收增长',br,'毛利率下降'),th('甲',br,'乙',br,'丙'))),tbody(tr(td('底'),td)))");
        QTest::newRow("comments print nothing")
            << QStringLiteral("<!-- 备注 -->\n\n正文<!-- 行内 -->继续") << QStringLiteral("p('正文继续')");
        QTest::newRow("table cells as plain text, first row the header")
            << QStringLiteral("| **名** | 值 |\n|---|--:|\n| 甲 | `1` |\n| 乙 |  |")
            << QStringLiteral("table(thead(tr(th('名'),th('值'))),tbody(tr(td('甲'),td('1')),tr(td('乙'),td)))");
        QTest::newRow("code block keeps its text")
            << QStringLiteral("```js\nlet a = 1;\n```") << QStringLiteral("pre('let a = 1;\n')");
        QTest::newRow("quote maps its blocks; an empty quote is nothing")
            << QStringLiteral("> # 题\n> 文\n\n---\n\n>\n") << QStringLiteral("blockquote(h1('题'),p('文')),hr");
        QTest::newRow("raw HTML stays text") << QStringLiteral("<b>x</b>") << QStringLiteral("p('<b>x</b>')");
        QTest::newRow("heading of only an image is nothing") << QStringLiteral("## ![a](b)") << QString();
    }
    void pageTree() {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        expected.replace(QLatin1Char('\''), QLatin1Char('"'));
        const QString d = dump(pdf::pdfTree(markdown::parse(markdown)));
        QCOMPARE(d == QStringLiteral("body") ? QString() : d.mid(5, d.size() - 6), expected);
    }

    // Every text of the tree passes the fonts' filter: a character that no face draws becomes the
    // placeholder (and is counted), white space stays, and an invisible format character stays only
    // where the face of its character has it.
    void textsPassTheFontFilter_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("missing");
        const QString none = QString::fromUcs4(std::array{char32_t(0xF0001)}.data(), 1);
        QTest::newRow("fallback faces draw") << QStringLiteral("📈 Škoda\t✔") << QStringLiteral("📈 Škoda\t✔") << 0;
        QTest::newRow("no face: the placeholder")
            << QStringLiteral("甲") + none + QStringLiteral("乙 **") + none + QStringLiteral("**")
            << QStringLiteral("甲\uFFFD乙 \uFFFD") << 2;
        QTest::newRow("a selector the character's face lacks goes")
            << QStringLiteral("⚠\uFE0F 风险") << QStringLiteral("⚠ 风险") << 0;
        QTest::newRow("a selector its face has stays") << QStringLiteral("✔\uFE0F") << QStringLiteral("✔\uFE0F") << 0;
    }
    void textsPassTheFontFilter() {
        QFETCH(QString, markdown);
        QFETCH(QString, shown);
        QFETCH(int, missing);
        const std::optional<pdf::PdfFonts> fonts = pdf::FontLocator::shared().fonts();
        QVERIFY(fonts);
        int counted = 0;
        const Node got =
            pdf::pdfTree(markdown::parse(markdown), [&](const QString &t) { return fonts->shownText(t, &counted); });
        QCOMPARE(got.plainText(), shown);
        QCOMPARE(counted, missing);
    }

    // The whole report, read back.
    void reportReadBack() {
        const QString path = exportPdf(kReport, QStringLiteral("report"), QStringLiteral("贵州茅台深度研究"));
        QVERIFY(!path.isEmpty());
        const QHash<QString, QString> info = pdfread::info(path);
        QCOMPARE(info.value(QStringLiteral("Page size")), QStringLiteral("595 x 842 pts (A4)"));
        QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("贵州茅台深度研究"));
        const QString text = pdfread::text(path);
        const QString compact = pdfread::compactText(path);
        for (const QString &expected :
             {QStringLiteral("贵州茅台(600519)深度研究报告"), QStringLiteral("白酒行业龙头"),
              QStringLiteral("ROE 约 34.6%"), QStringLiteral("研报 (https://example.com/r/1)"),
              QStringLiteral("一、核心结论"), QStringLiteral("营收同比增长 15.7%"), QStringLiteral("直销占比提升"),
              QStringLiteral("5. 第五步:跟踪批价"), QStringLiteral("6. 第六步:复盘库存"),
              QStringLiteral("revenue = 1741 * 1.137"), QStringLiteral("print(revenue)"),
              QStringLiteral("投资观点:维持买入评级。"),
              QStringLiteral("https://example.com/a (https://example.com/a)"),
              QStringLiteral("加粗链接 (https://example.com/b)"), QStringLiteral("附注")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + text));
        QVERIFY(compact.contains(QStringLiteral("旧目标价新目标价2100元")));
        // Table rows, header first.
        QVERIFY2(compact.contains(QStringLiteral("指标20242025E营收(亿元)17411980净利润(亿元)862975")),
                 qPrintable(compact));
        // Bullets, nested rows, and the list numbered from its own start.
        QVERIFY(!text.contains(QStringLiteral("1. 第五步")));
        QVERIFY2(text.contains(QStringLiteral("• 营收同比增长")), qPrintable(text));
        // The image, its address and its alt text leave no trace.
        QVERIFY(!text.contains(QStringLiteral("走势图")));
        QVERIFY(!text.contains(QStringLiteral("chart.png")));
        // The title on every page, the notice once, the footer.
        QVERIFY(text.contains(QStringLiteral("贵州茅台深度研究")));
        QCOMPARE(pdfread::count(text, QStringLiteral("风险提示")), 1);
        QCOMPARE(pdfread::count(compact, nfkc(kNotice)), 1);
        const int pages = pdfread::pageCount(path);
        QVERIFY(pages >= 1);
        QVERIFY(compact.contains(QStringLiteral("第1页/共%1页").arg(pages)));
        // Regular and bold faces, and the one that names the bullet (its glyph is the middle dot's), all
        // embedded.
        const QStringList fonts = pdfread::fonts(path);
        QCOMPARE(fonts.size(), 3);
        for (const QString &f : fonts) QVERIFY2(f.endsWith(QStringLiteral("emb=yes")), qPrintable(f));
        for (int p = 1; p <= pages; ++p) pdfread::page(path, p, 110, QStringLiteral("pdf_report_page%1").arg(p));
    }

    // The text layer names ideographs, not the radicals that share their glyphs.
    void textLayerHasNoRadicals() {
        const QString path =
            exportPdf(QStringLiteral("风险与长期价值：门店、马车、页码、工具、生产"), QStringLiteral("radicals"));
        QVERIFY(!path.isEmpty());
        const QString raw = pdfread::rawText(path);
        QVERIFY2(raw.contains(QStringLiteral("风险与长期价值：门店、马车、页码、工具、生产")), qPrintable(raw));
        for (const QChar c : raw) QVERIFY2(!pdf::fontface::isRadical(c.unicode()), qPrintable(raw));
        QString compact = raw;
        QVERIFY(compact.remove(QRegularExpression(QStringLiteral("\\s"))).contains(QStringLiteral("第1页/共1页")));
    }

    // Characters that share a glyph with another read back as written in the body and in the title
    // at the top of every page.
    void sharedGlyphsReadBackAsWritten() {
        const QString title = QStringLiteral("2024–2025 区间 10～20% • 要点");
        const QString body = QStringLiteral("营收增速 10～20%，2024–2025 年，间隔号·与圆点•，⻚与页。");
        const QString path = exportPdf(body, QStringLiteral("shared_glyphs"), title);
        QVERIFY(!path.isEmpty());
        const QString raw = pdfread::rawText(path);
        QVERIFY2(raw.contains(body), qPrintable(raw));
        QVERIFY2(raw.contains(title), qPrintable(raw));
        QVERIFY(raw.contains(QStringLiteral("10～20")));
    }

    void noticeOnce_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<int>("sentences");
        QTest::newRow("raw report") << QStringLiteral("# 报告\n\n正文") << 1;
        QTest::newRow("already noted") << MdToPdfConverter::appendRiskDisclaimerToMarkdown(
                                              QStringLiteral("# 报告\n\n正文"))
                                       << 1;
        QTest::newRow("only the sentence") << QStringLiteral("澜策®为投研辅助工具，请知悉。") << 2;
        QTest::newRow("only the heading") << QStringLiteral("## ⚠️ 风险提示\n\n请知悉。") << 1;
    }
    void noticeOnce() {
        QFETCH(QString, markdown);
        QFETCH(int, sentences);
        const QString path = exportPdf(markdown, QStringLiteral("notice"));
        QVERIFY(!path.isEmpty());
        const QString compact = pdfread::compactText(path);
        QCOMPARE(pdfread::count(compact, nfkc(kNotice)), 1);
        QCOMPARE(pdfread::count(compact, QStringLiteral("澜策®为投研辅助工具")), sentences);
        QCOMPARE(pdfread::count(compact, QStringLiteral("⚠风险提示")),
                 QTest::currentDataTag() == QByteArray("only the heading") ? 2 : 1);
    }

    void emptyDocumentIsOnePage() {
        const QString path = exportPdf(QString(), QStringLiteral("empty"), QStringLiteral("空报告"));
        QVERIFY(!path.isEmpty());
        QCOMPARE(pdfread::pageCount(path), 1);
        const QString text = pdfread::text(path);
        QVERIFY2(pdfread::compactText(path).contains(QStringLiteral("第1页/共1页")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("空报告")));
        QVERIFY(text.contains(QStringLiteral("风险提示")));
        QVERIFY(text.contains(nfkc(kNotice.left(10))));
        pdfread::page(path, 1, 72, QStringLiteral("pdf_empty"));
    }

    // Every page carries the title and a footer with the true page count.
    void footerAndPageCount() {
        const QString path = exportPdf(longReport(40), QStringLiteral("long"), QStringLiteral("季度跟踪"));
        QVERIFY(!path.isEmpty());
        const int pages = pdfread::pageCount(path);
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        // The body read across the pages, each without its title and footer.
        QString all;
        for (int p = 1; p <= pages; ++p) {
            QString compact = pdfread::compactText(path, p, p);
            const QString footer = QStringLiteral("第%1页/共%2页").arg(p).arg(pages);
            QCOMPARE(pdfread::count(compact, QStringLiteral("季度跟踪")), 1);
            QCOMPARE(pdfread::count(compact, footer), 1);
            all += compact.remove(QStringLiteral("季度跟踪")).remove(footer);
        }
        // Nothing is lost or doubled between pages.
        for (int i = 1; i <= 40; ++i)
            QCOMPARE(pdfread::count(all, QStringLiteral("本节第%1段的分析覆盖收入、利润与现金流三个维度。").arg(i)), 1);
        QCOMPARE(pdfread::count(all, nfkc(kNotice)), 1);
        pdfread::page(path, 2, 72, QStringLiteral("pdf_long_page2"));
    }

    // A table longer than a page breaks between rows and loses none of them.
    void longTableAcrossPages() {
        QString md = QStringLiteral("# 长表\n\n| 序号 | 公司 | 营收 |\n|---|---|---:|\n");
        for (int i = 1; i <= 90; ++i) md += QStringLiteral("| %1 | 公司%1号 | %2 |\n").arg(i).arg(i * 11);
        const QString path = exportPdf(md, QStringLiteral("table"), QStringLiteral("长表"));
        QVERIFY(!path.isEmpty());
        const int pages = pdfread::pageCount(path);
        QVERIFY(pages >= 2);
        const QString all = pdfread::compactText(path);
        for (int i = 1; i <= 90; ++i) QCOMPARE(pdfread::count(all, QStringLiteral("公司%1号").arg(i)), 1);
        pdfread::page(path, 2, 72, QStringLiteral("pdf_table_page2"));
    }

    // A file of the name stays as it was: the PDF takes the first free numbered name.
    void keepsAnExistingFile() {
        const QString path = out_.filePath(QStringLiteral("old.pdf"));
        const QString first = out_.filePath(QStringLiteral("old (1).pdf"));
        for (const QString &taken : {path, first}) {
            QFile f(taken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(200000, 'x'));
        }
        const QString next = out_.filePath(QStringLiteral("old (2).pdf"));
        QCOMPARE(testenv::run(MdToPdfConverter::save(QStringLiteral("新内容"), path, QStringLiteral("t"))).path,
                 std::optional<QString>(next));
        QVERIFY(pdfread::text(next).contains(QStringLiteral("新内容")));
        for (const QString &taken : {path, first}) QCOMPARE(QFileInfo(taken).size(), 200000);
    }

    // A link planted where the PDF goes is neither written through nor replaced.
    void plantedLinkNotFollowed() {
        const QString victim = out_.filePath(QStringLiteral("victim.txt"));
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("keep");
        v.close();
        const QString path = out_.filePath(QStringLiteral("linked.pdf"));
        QVERIFY(QFile::link(victim, path));
        QCOMPARE(testenv::run(MdToPdfConverter::save(QStringLiteral("正文"), path, QStringLiteral("t"))).path,
                 std::optional<QString>(out_.filePath(QStringLiteral("linked (1).pdf"))));
        QVERIFY(QFileInfo(path).isSymLink());
        QFile check(victim);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("keep"));
    }

    void noFontGivesNoneAndNoFile() {
        pdf::FontLocator none(
            {{{QStringLiteral("/nonexistent/Deng.ttf"), {}}, {QStringLiteral("/nonexistent/simhei.ttf"), {}}},
             {{QStringLiteral("/nonexistent/Dengb.ttf"), {}}}});
        MdToPdfConverter::setFontLocatorForTests(&none);
        const QString path = out_.filePath(QStringLiteral("nofont.pdf"));
        QCOMPARE(testenv::run(MdToPdfConverter::save(QStringLiteral("# 报告"), path, QStringLiteral("t"))).path,
                 std::optional<QString>());
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!MdToPdfConverter::convert(QStringLiteral("x"), QStringLiteral("t")));
        const QString log = env_->logLines().join(QLatin1Char('\n'));
        QVERIFY(log.contains(QStringLiteral("[WARN] [MdToPdf] 字体文件不存在: /nonexistent/Deng.ttf")));
        QVERIFY(log.contains(QStringLiteral("[WARN] [MdToPdf] 字体文件不存在: /nonexistent/simhei.ttf")));
        QVERIFY(log.contains(QStringLiteral("[WARN] [MdToPdf] PDF转换失败: convert返回null（字体加载失败）")));
        // The locator was read once although it was asked three times.
        QCOMPARE(none.loadCount(), 1);
        QCOMPARE(pdfread::count(log, QStringLiteral("字体文件不存在: /nonexistent/Deng.ttf")), 1);
    }

    // An export saved from the window reads and registers its fonts on its own thread, never on
    // the caller's: the first export of a process leaves the event loop free meanwhile.
    void fontsLoadOffTheCallersThread() {
        const QString missing = QStringLiteral("/nonexistent/first.ttf");
        pdf::FontLocator locator({{{missing, {}}, pdf::defaultFontCandidates().regular.last()}, {}});
        MdToPdfConverter::setFontLocatorForTests(&locator);
        std::atomic<QThread *> warnedOn = nullptr;
        const int observer = Logger::addObserver([&](const QString &line) {
            if (line.contains(QStringLiteral("字体文件不存在: ") + missing)) warnedOn = QThread::currentThread();
        });
        const QString path = out_.filePath(QStringLiteral("first.pdf"));
        const std::optional<QString> saved =
            testenv::run(MdToPdfConverter::save(QStringLiteral("# 报告"), path, QStringLiteral("t"))).path;
        Logger::removeObserver(observer);
        QCOMPARE(saved, std::optional<QString>(path));
        QVERIFY(warnedOn.load());
        QVERIFY(warnedOn.load() != QThread::currentThread());
        QCOMPARE(locator.loadCount(), 1);
    }

    // The file is written on the export's own thread too: it is there while the caller's thread
    // waits without running its event loop.
    void fileWrittenOffTheCallersThread() {
        const QString path = out_.filePath(QStringLiteral("written.pdf"));
        QCoro::Task<MdToPdfConverter::Saved> running =
            MdToPdfConverter::save(QStringLiteral("# 报告\n\n正文"), path, QStringLiteral("t"));
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(path) && waited.elapsed() < 20000) QThread::msleep(5);
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(testenv::run(std::move(running)).path, std::optional<QString>(path));
    }

    // The percent moves as the report is read, built and laid out, not only as pages are written:
    // step by step, none by a fifth of the way or more; a stop asked for while it is laid out ends
    // the export before its layout does, with no page.
    void progressMovesWithTheLayout() {
        const QString report = longReport(600);
        struct Seen {
            std::mutex mutex;
            QList<int> beforePages;
            int laidOutAtStop = -1;
        };
        auto seen = std::make_shared<Seen>();
        MdToPdfConverter::setStepHookForTests([seen](const MdToPdfConverter::Progress &p) {
            std::lock_guard lock(seen->mutex);
            if (p.pagesWritten.load() == 0) seen->beforePages << p.percent();
        });
        auto cleanup = qScopeGuard([] { MdToPdfConverter::setStepHookForTests({}); });
        const QString path = out_.filePath(QStringLiteral("moving.pdf"));
        QCOMPARE(testenv::run(MdToPdfConverter::save(report, path, QStringLiteral("t"))).path,
                 std::optional<QString>(path));
        {
            std::lock_guard lock(seen->mutex);
            const QList<int> &steps = seen->beforePages;
            QVERIFY2(steps.size() >= 20, qPrintable(QString::number(steps.size())));
            QVERIFY2(steps.first() < 20 && steps.last() >= 55, qPrintable(QString::number(steps.last())));
            for (qsizetype i = 1; i < steps.size(); ++i)
                QVERIFY2(steps[i] >= steps[i - 1] && steps[i] - steps[i - 1] < 20,
                         qPrintable(QStringLiteral("%1 after %2").arg(steps[i]).arg(steps[i - 1])));
        }

        auto stopping = std::make_shared<MdToPdfConverter::Progress>();
        MdToPdfConverter::setStepHookForTests([seen, stopping](const MdToPdfConverter::Progress &p) {
            const int laid = p.laidOut.load();
            std::lock_guard lock(seen->mutex);
            if (seen->laidOutAtStop < 0 && laid > 0) {
                seen->laidOutAtStop = laid;
                stopping->cancelled = true;
            }
        });
        const QString stopped = out_.filePath(QStringLiteral("stopped.pdf"));
        const MdToPdfConverter::Saved saved =
            testenv::run(MdToPdfConverter::save(report, stopped, QStringLiteral("t"), stopping));
        QVERIFY(saved.stopped);
        QCOMPARE(stopping->laidOut.load(), seen->laidOutAtStop);
        QVERIFY2(stopping->laidOut.load() < 1000, qPrintable(QString::number(stopping->laidOut.load())));
        QCOMPARE(stopping->pagesWritten.load(), 0);
        QVERIFY(!QFileInfo::exists(stopped));
    }

    // A file that is no font is warned about and the next candidate serves; no bold font: the
    // regular one is bold.
    void brokenCandidateSkipped() {
        const QString junk = out_.filePath(QStringLiteral("junk.ttf"));
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a font at all");
        f.close();
        const pdf::FontCandidates real = pdf::defaultFontCandidates();
        pdf::FontLocator locator({{{junk, {}}, real.regular.last()}, {}});
        const std::optional<pdf::PdfFonts> fonts = locator.fonts();
        QVERIFY(fonts);
        QCOMPARE(fonts->regularPath, real.regular.last().path);
        QCOMPARE(fonts->boldPath, fonts->regularPath);
        QVERIFY(env_->logLines()
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("字体加载失败: ") + junk + QStringLiteral(", error=")));
        MdToPdfConverter::setFontLocatorForTests(&locator);
        const QString path = exportPdf(QStringLiteral("**粗体**与正文"), QStringLiteral("regular_bold"));
        QVERIFY(pdfread::text(path).contains(QStringLiteral("粗体与正文")));
    }

    // The system's own fonts load without a warning: nothing is looked for where this system keeps
    // no fonts (the Windows font folder off Windows).
    void defaultFontsLoadQuietly() {
        pdf::FontLocator locator;
        QVERIFY(locator.fonts());
        const QStringList warnings = env_->logLines().filter(QStringLiteral("[WARN] [MdToPdf]"));
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // A font whose glyphs reach far below their lines: the laid-out text would run across page ends,
    // so the export fails with its error and leaves no file, and no caller hears of a saved PDF.
    void undrawnTextFailsTheExport() {
        const QString fontPath = out_.filePath(QStringLiteral("deep_descent.otf"));
        QVERIFY(pdfread::writeDeepDescentFont(fontPath));
        pdf::FontLocator locator({{{fontPath, {}}}, {{fontPath, {}}}});
        QVERIFY(locator.fonts());
        MdToPdfConverter::setFontLocatorForTests(&locator);

        const QString path = out_.filePath(QStringLiteral("undrawn.pdf"));
        QCOMPARE(testenv::run(MdToPdfConverter::save(longReport(12), path, QStringLiteral("t"))).path,
                 std::optional<QString>());
        QVERIFY(!QFileInfo::exists(path));
        const QString log = env_->logLines().join(QLatin1Char('\n'));
        QVERIFY2(log.contains(QStringLiteral("[ERROR] [MdToPdf] PDF转换/保存异常")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("laid-out text would not be drawn")), qPrintable(log));
    }

    void writeFailureIsLogged() {
        const QString path = out_.filePath(QStringLiteral("missing/dir/x.pdf"));
        QCOMPARE(testenv::run(MdToPdfConverter::save(QStringLiteral("x"), path, QStringLiteral("t"))).path,
                 std::optional<QString>());
        QVERIFY(
            env_->logLines().join(QLatin1Char('\n')).contains(QStringLiteral("[ERROR] [MdToPdf] PDF转换/保存异常")));
    }

    // The standalone face: the radicals that share a glyph are gone, everything else kept.
    void faceCharacterMap() {
        const pdf::FontCandidate noto = pdf::defaultFontCandidates().regular.last();
        QFile f(noto.path);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(noto.path));
        const QByteArray file = f.readAll();
        const QStringList families = pdf::fontface::faceFamilies(file);
        const int index = int(families.indexOf(noto.preferredFamily));
        QVERIFY2(index >= 0, qPrintable(families.join(QLatin1Char(','))));
        const auto before = pdf::fontface::characterMap(file, index);
        const std::optional<QByteArray> face =
            pdf::fontface::standaloneFace(file, index, QStringLiteral("X Face"), true);
        QVERIFY(face);
        QCOMPARE(pdf::fontface::faceFamilies(*face), QStringList{QStringLiteral("X Face")});
        // A BMP subtable for systems that want one, and the full-range one text engines use.
        const auto subtables = pdf::fontface::characterMapSubtables(*face);
        QVERIFY(subtables.contains(std::array<int, 3>{3, 1, 4}));
        QVERIFY(subtables.contains(std::array<int, 3>{3, 10, 12}));
        const auto after = pdf::fontface::characterMap(*face);
        QVERIFY(before.count(0x2EDA));  // ⻚ shares the glyph of 页
        QCOMPARE(before.at(0x2EDA), before.at(0x9875));
        QVERIFY(!after.count(0x2EDA));
        QVERIFY(!after.count(0x2F2F));  // ⼯ (工)
        int removed = 0;
        for (const auto &[c, g] : before) {
            if (after.count(c)) {
                QCOMPARE(after.at(c), g);
            } else {
                QVERIFY(pdf::fontface::isRadical(c));
                ++removed;
            }
        }
        QVERIFY(removed > 100);
        QVERIFY(pdf::fontface::faceFamilies(QByteArray("junk")).isEmpty());
        QVERIFY(!pdf::fontface::standaloneFace(file.left(1000), index, QStringLiteral("X"), false));
    }

    // The collection: its first face is the standalone face; every character that face would name
    // as another (it shares the glyph of a lower one, or is a radical left out) is mapped, alone, to
    // the same glyph in a further face, where its glyph names it. Nothing of the font's map is lost.
    // A character above U+FFFF is named by a private-use code of its own on its glyph, which the
    // collection's table leads back to it (the PDF writer names glyphs by BMP codes only).
    void faceCollectionNamesEveryCharacter() {
        const pdf::FontCandidate noto = pdf::defaultFontCandidates().regular.last();
        QFile f(noto.path);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(noto.path));
        const QByteArray file = f.readAll();
        const int index = int(pdf::fontface::faceFamilies(file).indexOf(noto.preferredFamily));
        const std::optional<pdf::fontface::FaceCollection> faces =
            pdf::fontface::faceCollection(file, index, QStringLiteral("X Face"), false);
        QVERIFY(faces);
        QCOMPARE(pdf::fontface::faceFamilies(faces->data), faces->families);
        QCOMPARE(faces->families.first(), QStringLiteral("X Face"));
        QVERIFY(faces->families.size() >= 2);
        const auto original = pdf::fontface::characterMap(file, index);
        auto first = pdf::fontface::characterMap(faces->data, 0);
        auto isPrivateCode = [&](char32_t c) { return c <= 0xFFFF && faces->privateCodes.count(char16_t(c)) > 0; };
        std::erase_if(first, [&](const auto &e) { return isPrivateCode(e.first); });
        QCOMPARE(first,
                 pdf::fontface::characterMap(*pdf::fontface::standaloneFace(file, index, QStringLiteral("X"), false)));
        // What each face names each glyph by: its lowest character in that face.
        QList<std::map<char32_t, quint16>> maps;
        QList<QHash<quint16, char32_t>> names;
        for (int k = 0; k < faces->families.size(); ++k) {
            maps << pdf::fontface::characterMap(faces->data, k);
            QHash<quint16, char32_t> n;
            for (const auto &[c, g] : maps.last())
                if (!n.contains(g)) n.insert(g, c);
            names << n;
        }
        auto namedAs = [&](int face, quint16 glyph) {
            const char32_t name = names[face].value(glyph);
            const auto code = faces->privateCodes.find(char16_t(name));
            return isPrivateCode(name) ? code->second : name;
        };
        int supplementary = 0;
        for (const auto &[c, g] : original) {
            const auto alternate = faces->alternates.find(c);
            const int face = alternate == faces->alternates.end() ? 0 : alternate->second;
            QVERIFY(face < maps.size());
            QCOMPARE(maps[face].at(c), g);
            QVERIFY2(namedAs(face, g) == c, qPrintable(QString::number(uint(c), 16)));
            if (c > 0xFFFF) ++supplementary;
        }
        QVERIFY(supplementary > 1000);
        // The characters the issue names, and a radical: each in a face of its own glyph's.
        for (const char32_t c : {U'–', U'～', U'•', U'⻚'}) QVERIFY(faces->alternates.count(c));
        for (const char32_t c : {U'‒', U'〜', U'·', U'页'}) QVERIFY(!faces->alternates.count(c));
        for (int k = 1; k < maps.size(); ++k)
            for (const auto &[c, g] : maps[k])
                if (!isPrivateCode(c)) QCOMPARE(faces->alternates.at(c), k);
    }
};

MIREL_TEST_MAIN(TestMdToPdf)
#include "tst_md_to_pdf.moc"
