// Report shapes whose export once lost their sense while the text layer still read right, read back
// as a reader meets them: split or squeezed tables keep every row beside its label, accents sit on
// the letter they belong to, short right-to-left lines are drawn whole, right-to-left items carry
// their numbers on the right, and ordered items nested past any sane depth keep their numbers.
#include "pdf_read.h"
#include "test_env.h"
#include "test_main.h"
#include "utils/pdf/md_to_pdf_converter.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kShapesTitle = QStringLiteral("形状测试报告");

// A table of `rows` rows and `columns` columns: row r's label is "r<r>label", its cell in column c
// starts with the word "r<r>c<c>", and column `longColumn` (of every row) goes on with one token
// of `tokenLength` characters that no line can break.
QString labelledTable(int rows, int columns, int longColumn, int tokenLength, QStringList *tokens) {
    QString md = QStringLiteral("| 名称 |");
    for (int c = 1; c < columns; ++c) md += QStringLiteral(" 列%1 |").arg(c);
    md += QStringLiteral("\n|") + QStringLiteral("---|").repeated(columns) + QLatin1Char('\n');
    for (int r = 1; r <= rows; ++r) {
        md += QStringLiteral("| r%1label |").arg(r);
        for (int c = 1; c < columns; ++c) {
            QString cell = QStringLiteral("r%1c%2").arg(r).arg(c);
            if (c == longColumn) {
                QString token;
                for (int k = 0; token.size() < tokenLength; ++k)
                    token += QStringLiteral("SH%1,").arg(600000 + r * 100 + k);
                token = token.left(tokenLength);
                *tokens << token;
                cell += QLatin1Char(' ') + token;
            } else {
                cell += QStringLiteral(" 说明文字");
            }
            md += QLatin1Char(' ') + cell + QStringLiteral(" |");
        }
        md += QLatin1Char('\n');
    }
    return md;
}

struct Placed {
    int page = -1;
    QRectF box;
};

QList<Placed> placesOf(const QList<QList<pdfread::Word>> &pages, const QString &word) {
    QList<Placed> out;
    for (int p = 0; p < pages.size(); ++p)
        for (const pdfread::Word &w : pages[p])
            if (w.text == word) out.append({p, w.box});
    return out;
}

// The horizontal middle of the ink in `box` (points) of a page drawn at `dpi`, as a share of the
// box's width; -1 when the box holds none.
qreal inkMiddle(const QImage &image, const QRectF &box, int dpi) {
    const qreal scale = dpi / 72.0;
    const QRect pixels = QRectF(box.topLeft() * scale, box.bottomRight() * scale).toAlignedRect() & image.rect();
    qreal sum = 0;
    int dark = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < 160 || qGreen(p) < 160 || qBlue(p) < 160) {
                sum += x;
                ++dark;
            }
        }
    if (dark == 0 || pixels.width() <= 0) return -1;
    return (sum / dark - pixels.left()) / pixels.width();
}

}  // namespace

class TestPdfShapes : public QObject {
    Q_OBJECT
    std::unique_ptr<testenv::TestEnv> env_;
    QTemporaryDir out_;

    QString exportPdf(const QString &markdown, const QString &name) {
        const QString path = out_.filePath(name + QStringLiteral(".pdf"));
        QFile::remove(path);
        const std::optional<QString> saved = testenv::run(MdToPdfConverter::save(markdown, path, kShapesTitle)).path;
        return saved.value_or(QString());
    }

private Q_SLOTS:
    void init() { env_ = std::make_unique<testenv::TestEnv>(false); }
    void cleanup() { env_.reset(); }

    // Every cell is on a line with its row's label, on the same page: a table that must be
    // squeezed breaks its long tokens, and one that must split repeats the labels in every part.
    void tablesKeepTheirLabels_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("longColumn");
        QTest::addColumn<int>("tokenLength");
        QTest::newRow("two columns, a long token") << 2 << 1 << 160;
        QTest::newRow("two columns, a token wider than the page") << 2 << 1 << 400;
        QTest::newRow("three columns, a long token in the middle") << 3 << 1 << 120;
        QTest::newRow("fourteen columns, a long token at the end") << 14 << 13 << 90;
    }
    void tablesKeepTheirLabels() {
        QFETCH(int, columns);
        QFETCH(int, longColumn);
        QFETCH(int, tokenLength);
        constexpr int rows = 12;
        QStringList tokens;
        const QString path =
            exportPdf(QStringLiteral("# 函数说明\n\n") + labelledTable(rows, columns, longColumn, tokenLength, &tokens),
                      QStringLiteral("labels_%1_%2").arg(columns).arg(tokenLength));
        QVERIFY2(!path.isEmpty(), qPrintable(env_->logLines().join(QLatin1Char('\n'))));
        const QList<QList<pdfread::Word>> pages = pdfread::words(path);
        for (int r = 1; r <= rows; ++r) {
            const QList<Placed> labels = placesOf(pages, QStringLiteral("r%1label").arg(r));
            QVERIFY2(!labels.isEmpty(), qPrintable(QString::number(r)));
            for (int c = 1; c < columns; ++c) {
                const QString word = QStringLiteral("r%1c%2").arg(r).arg(c);
                const QList<Placed> cells = placesOf(pages, word);
                QCOMPARE(cells.size(), 1);
                const bool besideLabel = std::any_of(labels.begin(), labels.end(), [&](const Placed &l) {
                    return l.page == cells[0].page && std::abs(l.box.top() - cells[0].box.top()) < 2 &&
                           l.box.left() < cells[0].box.left();
                });
                QVERIFY2(besideLabel, qPrintable(word));
            }
        }
        // The broken tokens lose no character (read across page ends, without the page numbers,
        // the title and the table's repeated header row between).
        QString header = QStringLiteral("名称");
        for (int c = 1; c < columns; ++c) header += QStringLiteral("列%1").arg(c);
        QString text = pdfread::compactText(path);
        text.remove(QRegularExpression(QStringLiteral("第\\d+页/共\\d+页"))).remove(kShapesTitle).remove(header);
        for (const QString &token : std::as_const(tokens)) QVERIFY2(text.contains(token), qPrintable(token));
    }

    // A table of codes, names and 26 years of figures splits into groups of years: every group
    // repeats both label columns, each figure on the line of its row's code and name.
    void splitTableRepeatsItsLabelColumns() {
        constexpr int rows = 6, years = 26;
        QString md = QStringLiteral("# 历年营收\n\n| 代码 | 名称 |");
        for (int y = 0; y < years; ++y) md += QStringLiteral(" %1 |").arg(2000 + y);
        md += QStringLiteral("\n|---|---|") + QStringLiteral("---:|").repeated(years) + QLatin1Char('\n');
        for (int r = 1; r <= rows; ++r) {
            md += QStringLiteral("| 60000%1 | 公司%1号 |").arg(r);
            for (int y = 0; y < years; ++y) md += QStringLiteral(" %1.%2 |").arg(100 + r).arg(10 + y);
            md += QLatin1Char('\n');
        }
        const QString path = exportPdf(md, QStringLiteral("label_columns"));
        QVERIFY2(!path.isEmpty(), qPrintable(env_->logLines().join(QLatin1Char('\n'))));
        const QList<QList<pdfread::Word>> pages = pdfread::words(path);
        QVERIFY2(placesOf(pages, QStringLiteral("600001")).size() > 1, "the table did not split");
        for (int r = 1; r <= rows; ++r) {
            const QList<Placed> codes = placesOf(pages, QStringLiteral("60000%1").arg(r));
            const QList<Placed> names = placesOf(pages, QStringLiteral("公司%1号").arg(r));
            for (int y = 0; y < years; ++y) {
                const QString figure = QStringLiteral("%1.%2").arg(100 + r).arg(10 + y);
                const QList<Placed> cells = placesOf(pages, figure);
                QCOMPARE(cells.size(), 1);
                auto beside = [&](const QList<Placed> &labels) {
                    return std::any_of(labels.begin(), labels.end(), [&](const Placed &l) {
                        return l.page == cells[0].page &&
                               std::abs(l.box.center().y() - cells[0].box.center().y()) < 3 &&
                               l.box.right() < cells[0].box.left();
                    });
                };
                QVERIFY2(beside(codes) && beside(names), qPrintable(figure));
            }
        }
    }

    // A letter written with combining marks is drawn with them in one face: each mark sits over
    // its own letter (between letters without ink that high), and the text reads back as written.
    void marksSitOnTheirLetters_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("marked");  // the letter under the mark
        QTest::newRow("caron, composed in a fallback face") << QStringLiteral("oooS\u030Cooo") << 3;
        QTest::newRow("acute, composed in a fallback face") << QStringLiteral("ooooz\u0301oo") << 4;
        QTest::newRow("acute, composed in the Chinese font") << QStringLiteral("ooo\u0301oooo") << 2;
        QTest::newRow("caron, nothing composed") << QStringLiteral("oooq\u030Cooo") << 3;
        QTest::newRow("two marks, nothing composed") << QStringLiteral("ooox\u0323\u0302ooo") << 3;
    }
    void marksSitOnTheirLetters() {
        QFETCH(QString, word);
        QFETCH(int, marked);
        const QString path = exportPdf(QStringLiteral("# 变音符号\n\n") + word + QStringLiteral("\n"),
                                       QStringLiteral("marks_%1").arg(marked));
        QVERIFY2(!path.isEmpty(), qPrintable(env_->logLines().join(QLatin1Char('\n'))));
        QVERIFY(pdfread::text(path).contains(word.normalized(QString::NormalizationForm_KC)));
        // The word's box on the first page: pdftotext may read it as two words where the face
        // changes, so the union of the words on its line.
        const QList<QList<pdfread::Word>> pages = pdfread::words(path);
        std::optional<QRectF> box;
        for (const pdfread::Word &w : pages.value(0))
            if (w.text.startsWith(QStringLiteral("oo")) && (!box || std::abs(box->top() - w.box.top()) < 2))
                box = box ? box->united(w.box) : w.box;
        QVERIFY(box);
        constexpr int dpi = 288;
        const QImage image = pdfread::page(path, 1, dpi, QStringLiteral("pdf_marks_%1").arg(QTest::currentDataTag()));
        // Above the x-height of the letters only the mark has ink ("o" has no ascender, and the one
        // capital is under the mark): the x-height is the top of the first "o"'s ink.
        const qreal scale = dpi / 72.0;
        const QRect pixels = QRectF(box->topLeft() * scale, box->bottomRight() * scale).toAlignedRect() & image.rect();
        int xTop = pixels.bottom();
        for (int y = pixels.top(); y <= pixels.bottom() && xTop == pixels.bottom(); ++y)
            for (int x = pixels.left(); x < pixels.left() + pixels.width() / 10; ++x)
                if (qGray(image.pixel(x, y)) < 160) {
                    xTop = y;
                    break;
                }
        const QRectF above(box->left(), box->top(), box->width(), (xTop - 2) / scale - box->top());
        const qreal middle = inkMiddle(image, above, dpi);
        int letters = 0;
        for (const uint c : word.toUcs4()) letters += QChar::category(char32_t(c)) == QChar::Mark_NonSpacing ? 0 : 1;
        const qreal expected = (marked + 0.5) / letters;
        QVERIFY2(middle >= 0, "no mark drawn above the letters");
        // Within three quarters of a letter: the faces' letters differ a little in width.
        QVERIFY2(std::abs(middle - expected) < 0.75 / letters,
                 qPrintable(QStringLiteral("mark at %1 of the word, letter at %2").arg(middle).arg(expected)));
    }

    // Items numbered from 100 on that open in a right-to-left script lie inside the page's body, laid
    // out right to left: the number on the right of its item's text.
    void rightToLeftItemsInsideThePage() {
        const QString md = QStringLiteral(
            "# 多语种条目\n\n100. مرحبا بكم في التقرير السنوي\n101. שלום עולם ותודה רבה\n102. 中文条目收尾\n\n"
            "1000. التقرير\n");
        const QString path = exportPdf(md, QStringLiteral("rtl_items"));
        QVERIFY2(!path.isEmpty(), qPrintable(env_->logLines().join(QLatin1Char('\n'))));
        QVERIFY(pdfread::compactText(path).contains(QStringLiteral("中文条目收尾")));
        QVERIFY2(!env_->logLines().join(QLatin1Char('\n')).contains(QStringLiteral("无法在页面上画出")),
                 "an item was left out");
        using C = MdToPdfConverter;
        const QList<QList<pdfread::Word>> pages = pdfread::words(path);
        for (const QList<pdfread::Word> &page : pages)
            for (const pdfread::Word &w : page)
                QVERIFY2(w.box.left() >= C::kMargin - 1 && w.box.right() <= C::kPageWidth - C::kMargin + 1,
                         qPrintable(QStringLiteral("%1 at %2..%3").arg(w.text).arg(w.box.left()).arg(w.box.right())));
        // (The last item goes on with the list: 103.)
        for (const QString &number : {QStringLiteral("100"), QStringLiteral("101"), QStringLiteral("103")}) {
            const QList<Placed> at = placesOf(pages, number);
            QCOMPARE(at.size(), 1);
            int before = 0;
            for (const pdfread::Word &w : pages[at[0].page]) {
                if (std::abs(w.box.center().y() - at[0].box.center().y()) > 3 || w.text == number) continue;
                if (w.text.isRightToLeft()) QVERIFY2(w.box.right() <= at[0].box.left() + 1, qPrintable(w.text));
                before += w.text.isRightToLeft() ? 1 : 0;
            }
            QVERIFY2(before > 0, qPrintable(number));
        }
    }

    // A short right-to-left line whose last word ends in a vowel sign, nunation or shadda is drawn
    // whole and read back as written: no line is replaced by the placeholder, and no character is
    // counted as one that no face has.
    void shortArabicLinesDrawnWhole_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("arabic");
        const QString rise = QStringLiteral("السوق ارتفع أيضاً");
        QTest::newRow("a one-line paragraph") << rise + QStringLiteral("\n") << rise;
        QTest::newRow("a heading") << QStringLiteral("# أرباح الربع\n\n正文。\n") << QStringLiteral("أرباح الربع");
        QTest::newRow("bold") << QStringLiteral("**البيع**\n") << QStringLiteral("البيع");
        const QString last = QStringLiteral(
            "تحليل الأرباح الفصلية للشركات الكبرى في المنطقة يظهر نمواً مستمراً في "
            "القطاع المصرفي والصناعي والتجاري خلال العام الحالي بقوّةٍ");
        QTest::newRow("the last line of a paragraph") << last + QStringLiteral("\n") << last;
        QTest::newRow("one sentence in a Chinese report")
            << QStringLiteral("# 季度报告\n\n本季度营收增长，利润率保持稳定。\n\n") + rise +
                   QStringLiteral("\n\n后续关注成本变化。\n")
            << rise;
    }
    void shortArabicLinesDrawnWhole() {
        QFETCH(QString, markdown);
        QFETCH(QString, arabic);
        const QString path = exportPdf(markdown, QStringLiteral("short_arabic"));
        const QString log = env_->logLines().join(QLatin1Char('\n'));
        QVERIFY2(!path.isEmpty(), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("没有可用的字体")), qPrintable(log));
        const QString text = pdfread::rawText(path);
        QVERIFY(!text.contains(QChar(0xFFFD)));
        // Every letter and mark of the line is in the text layer (which holds them in the order
        // they are drawn, right to left).
        for (const QChar c : arabic) {
            if (c.isSpace()) continue;
            QVERIFY2(text.count(c) >= arabic.count(c), qPrintable(QStringLiteral("U+%1").arg(c.unicode(), 4, 16)));
        }
    }

    // A letter under a stack of marks wider than any line (or cell) holds is set smaller until it
    // fits, with a warning that counts it; nothing is left out or replaced, and the whole report is
    // saved: in a paragraph, in a table cell, and more than eight of them.
    void stackedMarksSetSmaller_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<int>("stacks");
        const QString stack = QStringLiteral("a") + QString(200, QChar(0x0489));
        const QString open = QStringLiteral("# 标题\n\n开头段落照常保存。\n\n");
        const QString close = QStringLiteral("\n\n结尾段落照常保存。\n");
        QTest::newRow("in a paragraph") << open + stack + QStringLiteral(" 同段文字") + close << 1;
        QTest::newRow("in a table cell") << open + QStringLiteral("| 名称 | 说明 |\n|---|---|\n| ") + stack +
                                                QStringLiteral(" | 同格文字 |") + close
                                         << 1;
        QString many = open;
        for (int k = 0; k < 9; ++k) many += QStringLiteral("第%1段 ").arg(k) + stack + QStringLiteral("\n\n");
        many += QStringLiteral("| 名称 | 说明 |\n|---|---|\n| ") + stack + QStringLiteral(" | ") + stack +
                QStringLiteral(" |");
        QTest::newRow("eleven of them") << many + close << 11;
    }
    void stackedMarksSetSmaller() {
        QFETCH(QString, markdown);
        QFETCH(int, stacks);
        const QString path = exportPdf(markdown, QStringLiteral("stacked_marks"));
        const QString log = env_->logLines().join(QLatin1Char('\n'));
        QVERIFY2(!path.isEmpty(), qPrintable(log));
        const QString text = pdfread::compactText(path);
        QVERIFY(text.contains(QStringLiteral("开头段落照常保存。")));
        QVERIFY(text.contains(QStringLiteral("结尾段落照常保存。")));
        QVERIFY(!text.contains(QChar(0xFFFD)));
        QVERIFY2(text.count(QChar(0x0489)) >= 200 * stacks, qPrintable(QString::number(text.count(QChar(0x0489)))));
        QVERIFY2(log.contains(QStringLiteral("[WARN] [MdToPdf] %1 处过宽的文字已缩小以放入页面").arg(stacks)),
                 qPrintable(log));
    }

    // Private-use characters that only a fallback face maps are drawn by it and read back, as
    // every other character of that face: no placeholder, no warning.
    void privateUseCharactersDrawn_data() {
        QTest::addColumn<QString>("word");
        QTest::newRow("BMP codes of the sans face") << QStringLiteral("\uF000\uF400\uEF00");
        QTest::newRow("a BMP code, bold") << QStringLiteral("**\uF000\uF400**");
        QTest::newRow("plane 15 codes of the symbol face") << QString::fromUcs4(U"\U000F0082\U000FFE00");
    }
    void privateUseCharactersDrawn() {
        QFETCH(QString, word);
        const QString md = QStringLiteral("# 私用区字符\n\n前文 ") + word + QStringLiteral(" 后文\n");
        const QString path = exportPdf(md, QStringLiteral("private_use"));
        const QString log = env_->logLines().join(QLatin1Char('\n'));
        QVERIFY2(!path.isEmpty(), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("[WARN]")), qPrintable(log));
        const QString bare = QString(word).remove(QLatin1Char('*'));
        constexpr int dpi = 144;
        const QImage image =
            pdfread::page(path, 1, dpi, QStringLiteral("pdf_private_use_%1").arg(QTest::currentDataTag()));
        const QList<Placed> places = placesOf(pdfread::words(path), bare);
        QVERIFY2(places.size() == 1, qPrintable(pdfread::rawText(path)));
        QVERIFY2(pdfread::inkIn(image, places[0].box, dpi) > 0.02, "nothing drawn where the text layer names them");
    }

    // Ordered items nested past the depth the tree keeps still show their numbers.
    void deepOrderedItemsKeepTheirNumbers() {
        const QString deep = QStringLiteral("> ").repeated(40);
        const QString md = deep + QStringLiteral("7. 第七项要点\n") + deep + QStringLiteral("8. 第八项要点\n\n") +
                           deep + QStringLiteral("\n") + deep + QStringLiteral("1) 另一列表首项\n");
        const QString path = exportPdf(md, QStringLiteral("deep_numbers"));
        QVERIFY2(!path.isEmpty(), qPrintable(env_->logLines().join(QLatin1Char('\n'))));
        const QString text = pdfread::compactText(path);
        for (const QString &item :
             {QStringLiteral("7.第七项要点"), QStringLiteral("8.第八项要点"), QStringLiteral("1)另一列表首项")})
            QVERIFY2(text.contains(item), qPrintable(text.left(200)));
    }
};

MIREL_TEST_MAIN(TestPdfShapes)
#include "tst_pdf_shapes.moc"
