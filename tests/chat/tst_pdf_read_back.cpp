// Generated reports of many shapes, and a long real manual, exported to PDF and read back with
// pdftotext and pdfinfo: every paragraph, list item and table cell is on the pages in order, each
// character as written, no page ends with a heading, no text lies outside the body (where the
// clip hides it from the eye but not from a search) or is written again on the next page, and the
// footer counts the real pages. Also the page rules themselves on a laid-out document.
#include "pdf_read.h"
#include "read_back_shapes.h"
#include "test_env.h"
#include "test_main.h"
#include "utils/markdown/markdown_document.h"
#include "utils/pdf/font_locator.h"
#include "utils/pdf/md_to_pdf_converter.h"
#include "utils/pdf/pdf_markdown.h"
#include "utils/pdf/pdf_pages.h"
#include "utils/pdf/pdf_report.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontMetricsF>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <numeric>

namespace {

using namespace readback;

const QString kReadBackTitle = QStringLiteral("属性测试报告");

// The text without its white space, every other character as it is: a character that reads back
// as another (one that shares its glyph) is a miss.
QString compactOf(const QString &s) {
    QString t = s;
    t.remove(QRegularExpression(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption));
    return t;
}

const QStringList &sentencePool() {
    static const QStringList pool = {
        QStringLiteral("公司营收稳步增长"),
        QStringLiteral("行业景气度在二季度明显回升，龙头公司的市场份额继续提升"),
        QStringLiteral("我们维持推荐评级"),
        QStringLiteral("原材料价格波动、海外政策变化与需求不及预期是主要风险，需持续跟踪月度数据与库存变化"),
        QStringLiteral("毛利率约为 31.5%，同比提升 2.1 个百分点"),
        QStringLiteral("渠道改革持续推进，直营占比提升，批价企稳，经销商库存处于健康区间，现金流表现良好"),
        QStringLiteral("估值处于历史中枢附近"),
    };
    return pool;
}

// One paragraph of `count` sentences, each marked with its place so no two paragraphs read alike.
QString sentences(QRandomGenerator &rng, const QString &mark, int count) {
    QString s;
    for (int k = 0; k < count; ++k) {
        const QStringList &pool = sentencePool();
        s += mark + QStringLiteral("句%1").arg(k) + pool[int(rng.bounded(quint32(pool.size())))] + QStringLiteral("。");
    }
    return s;
}

// A research report of seeded random shape: sections with paragraphs of varied length, nested
// lists, tables with a header row, quotes, code blocks and sub-headings.
ReportShape generatedReport(quint32 seed, int sections) {
    QRandomGenerator rng(seed);
    ReportShape r;
    auto heading = [&r](int level, const QString &text) {
        r.markdown += QString(level, QLatin1Char('#')) + QLatin1Char(' ') + text + QStringLiteral("\n\n");
        r.texts << text;
        r.headings << text;
    };
    heading(1, QStringLiteral("年度研究报告 %1").arg(seed));
    for (int i = 1; i <= sections; ++i) {
        heading(2, QStringLiteral("第 %1 节 行业跟踪").arg(i) + QString(int(rng.bounded(12)), QChar(u'要')));
        const int blocks = 1 + int(rng.bounded(6));
        for (int j = 0; j < blocks; ++j) {
            const QString mark = QStringLiteral("S%1B%2").arg(i).arg(j);
            switch (rng.bounded(7)) {
                case 0:
                case 1: {
                    const QString p = sentences(rng, mark, 1 + int(rng.bounded(8)));
                    r.markdown += p + QStringLiteral("\n\n");
                    r.texts << p;
                    break;
                }
                case 2: {
                    const bool ordered = rng.bounded(2) == 0;
                    const int items = 1 + int(rng.bounded(5));
                    for (int k = 0; k < items; ++k) {
                        const QString item =
                            sentences(rng, mark + QStringLiteral("项%1").arg(k), 1 + int(rng.bounded(2)));
                        r.markdown += (ordered ? QStringLiteral("%1. ").arg(k + 1) : QStringLiteral("- ")) + item +
                                      QLatin1Char('\n');
                        r.texts << item;
                        if (rng.bounded(3) == 0) {
                            const QString sub = sentences(rng, mark + QStringLiteral("子%1").arg(k), 1);
                            r.markdown +=
                                (ordered ? QStringLiteral("   - ") : QStringLiteral("  - ")) + sub + QLatin1Char('\n');
                            r.texts << sub;
                        }
                    }
                    r.markdown += QLatin1Char('\n');
                    break;
                }
                case 3: {
                    const int columns = 2 + int(rng.bounded(4));
                    const int rows = 1 + int(rng.bounded(12));
                    for (int row = 0; row <= rows; ++row) {
                        QString line = QStringLiteral("|");
                        for (int c = 0; c < columns; ++c) {
                            const QString cell = row == 0 ? QStringLiteral("%1列%2").arg(mark).arg(c)
                                                          : QStringLiteral("%1行%2格%3").arg(mark).arg(row).arg(c);
                            line += QLatin1Char(' ') + cell + QStringLiteral(" |");
                            r.texts << cell;
                        }
                        r.markdown += line + QLatin1Char('\n');
                        if (row == 0)
                            r.markdown +=
                                QStringLiteral("|") + QStringLiteral("---|").repeated(columns) + QLatin1Char('\n');
                    }
                    r.markdown += QLatin1Char('\n');
                    break;
                }
                case 4: {
                    const QString q = sentences(rng, mark + QStringLiteral("引"), 1 + int(rng.bounded(4)));
                    r.markdown += QStringLiteral("> ") + q + QStringLiteral("\n\n");
                    r.texts << q;
                    break;
                }
                case 5: {
                    r.markdown += QStringLiteral("```\n");
                    const int lines = 1 + int(rng.bounded(6));
                    for (int k = 0; k < lines; ++k) {
                        const QString code =
                            QStringLiteral("%1_line%2 = %3 * 1.5").arg(mark).arg(k).arg(rng.bounded(1000));
                        r.markdown += code + QLatin1Char('\n');
                        r.texts << code;
                    }
                    r.markdown += QStringLiteral("```\n\n");
                    break;
                }
                default:
                    heading(3, QStringLiteral("%1 小节").arg(mark));
                    break;
            }
        }
    }
    return r;
}

// The shape of the report that lost its second half: a heading, a paragraph of three sentences of
// about 57 characters, a two-item list and a closing line per section.
ReportShape issueShape(int sections) {
    ReportShape r;
    for (int i = 1; i <= sections; ++i) {
        const QString h = QStringLiteral("第 %1 节").arg(i);
        QString p;
        for (int k = 0; k < 3; ++k)
            p += QStringLiteral(
                     "第%1节第%"
                     "2句：公司所处行业景气度持续回升，核心产品的市场份额稳步提升，盈利能力与现金流表现优于同业平均水平"
                     "并保持稳定增长。")
                     .arg(i)
                     .arg(k);
        const QString a = QStringLiteral("第%1节要点一：收入增长").arg(i);
        const QString b = QStringLiteral("第%1节要点二：利润改善").arg(i);
        const QString end = QStringLiteral("第%1节小结：维持推荐评级。").arg(i);
        r.markdown += QStringLiteral("## %1\n\n%2\n\n- %3\n- %4\n\n%5\n\n").arg(h, p, a, b, end);
        r.texts << h << p << a << b << end;
        r.headings << h;
    }
    return r;
}

// Paragraphs written as runs of short lines (soft breaks, which the export keeps as line breaks),
// as manuals and changelogs are: page ends fall between two lines of one paragraph, where the
// block is split.
ReportShape lineRuns(int paragraphs) {
    ReportShape r;
    r.markdown = QStringLiteral("# 逐行记录\n\n");
    r.texts << QStringLiteral("逐行记录");
    r.headings << QStringLiteral("逐行记录");
    for (int i = 1; i <= paragraphs; ++i) {
        addLineRun(r, QStringLiteral("第%1段第%2行：渠道库存处于健康区间，批价企稳").arg(i), 2 + (i * 7) % 5);
    }
    return r;
}

// Sections opening with a run of three headings, each followed by line runs of varied length, so
// heading runs meet page ends again and again.
ReportShape headingRunsAtPageEnds(int sections) {
    ReportShape r;
    for (int i = 1; i <= sections; ++i) {
        const QStringList run = {QStringLiteral("第 %1 节").arg(i), QStringLiteral("第 %1 节小节").arg(i),
                                 QStringLiteral("第 %1 节细目").arg(i)};
        for (int level = 0; level < 3; ++level) {
            r.markdown += QString(level + 2, QLatin1Char('#')) + QLatin1Char(' ') + run[level] + QStringLiteral("\n\n");
            r.texts << run[level];
            r.headings << run[level];
        }
        const int lines = 1 + int((quint32(i) * 2654435761u) >> 28);  // 1 to 16, scattered
        addLineRun(r, QStringLiteral("第%1节第%2行：盈利能力与现金流表现优于同业").arg(i), lines);
    }
    return r;
}

// A table of `columns` columns and a few rows between two paragraphs, with cells no text contains
// another of (第1列 is not in 第10列).
ReportShape wideTable(int columns) {
    ReportShape r;
    r.columns = columns;
    const QString before = QStringLiteral("宽表之前：各列依次为指标与年份。");
    r.markdown = before + QStringLiteral("\n\n|");
    r.texts << before;
    for (int c = 1; c <= columns; ++c) {
        const QString cell = QStringLiteral("第%1列").arg(c);
        r.markdown += QLatin1Char(' ') + cell + QStringLiteral(" |");
        r.cells << cell;
    }
    r.markdown += QStringLiteral("\n|") + QStringLiteral("---|").repeated(columns) + QLatin1Char('\n');
    for (int row = 1; row <= 4; ++row) {
        r.markdown += QLatin1Char('|');
        for (int c = 1; c <= columns; ++c) {
            const QString cell = c % 4 == 0 ? QStringLiteral("%1行%2列").arg(row).arg(c)
                                            : QStringLiteral("R%1C%2=%3%").arg(row).arg(c).arg(row * 7 + c);
            r.markdown += QLatin1Char(' ') + cell + QStringLiteral(" |");
            r.cells << cell;
        }
        r.markdown += QLatin1Char('\n');
    }
    const QString after = QStringLiteral("宽表之后：数据来源于公司公告。");
    r.markdown += QLatin1Char('\n') + after + QStringLiteral("\n");
    r.texts << after;
    return r;
}

// The same wide table in a list item and in a quote, where the table starts further right.
ReportShape nestedWideTables(int columns) {
    ReportShape r;
    r.columns = columns;
    auto table = [&](const QString &prefix, const QString &indent, const QString &mark) {
        QString md = indent + QLatin1Char('|');
        for (int c = 1; c <= columns; ++c) {
            md += QStringLiteral(" %1第%2列 |").arg(mark).arg(c);
            r.cells << QStringLiteral("%1第%2列").arg(mark).arg(c);
        }
        md += QLatin1Char('\n') + indent + QLatin1Char('|') + QStringLiteral("---|").repeated(columns) +
              QLatin1Char('\n');
        for (int row = 1; row <= 3; ++row) {
            md += indent + QLatin1Char('|');
            for (int c = 1; c <= columns; ++c) {
                md += QStringLiteral(" %1%2行%3列 |").arg(mark).arg(row).arg(c);
                r.cells << QStringLiteral("%1%2行%3列").arg(mark).arg(row).arg(c);
            }
            md += QLatin1Char('\n');
        }
        return prefix + md;
    };
    // One after the other: the cells are listed as the tables are made.
    r.markdown = table(QStringLiteral("- 列表中的宽表\n\n"), QStringLiteral("  "), QStringLiteral("甲"));
    r.markdown +=
        QLatin1Char('\n') + table(QStringLiteral("> 引用中的宽表\n>\n"), QStringLiteral("> "), QStringLiteral("乙"));
    r.texts << QStringLiteral("列表中的宽表") << QStringLiteral("引用中的宽表");
    return r;
}

// Wide tables of numbers in an item of a list numbered past 10000, which the builder moves right
// of the plain list indent: numbers of 6 to 9 digits, which no line can break.
ReportShape wideTablesInALongList(int columns) {
    // Of `digits` digits, each once: the width, the row (0 for the header) and the column.
    auto numberCell = [](int digits, int row, int c) {
        return QStringLiteral("%1%2%3").arg(digits).arg(row).arg(c, digits - 2, 10, QLatin1Char('0'));
    };
    ReportShape r;
    r.columns = columns;
    const QString item = QStringLiteral("宽表在编号很宽的列表项中");
    r.markdown = QStringLiteral("10000. ") + item + QStringLiteral("\n\n");
    r.texts << QStringLiteral("10000. ") + item;
    const QString indent(7, QLatin1Char(' '));  // under "10000. "
    for (int digits = 6; digits <= 9; ++digits) {
        QString md = indent + QLatin1Char('|');
        for (int c = 1; c <= columns; ++c) {
            const QString cell = numberCell(digits, 0, c);
            md += QLatin1Char(' ') + cell + QStringLiteral(" |");
            r.cells << cell;
        }
        md += QLatin1Char('\n') + indent + QLatin1Char('|') + QStringLiteral("---|").repeated(columns) +
              QLatin1Char('\n');
        for (int row = 1; row <= 2; ++row) {
            md += indent + QLatin1Char('|');
            for (int c = 1; c <= columns; ++c) {
                const QString cell = numberCell(digits, row, c);
                md += QLatin1Char(' ') + cell + QStringLiteral(" |");
                r.cells << cell;
            }
            md += QLatin1Char('\n');
        }
        r.markdown += md + QLatin1Char('\n');
    }
    return r;
}

// Characters whose glyph the CJK faces share with another character, in running text, a list,
// a heading and a table.
ReportShape sharedGlyphs() {
    ReportShape r;
    const QString heading = QStringLiteral("区间 10～20% 与 2024–2025 年");
    const QStringList lines = {
        QStringLiteral("营收增速区间 10～20%，毛利率 30～35%，2024–2025 年持续改善"),
        QStringLiteral("波浪号〜与全角波浪号～、数字破折号‒与连接号–、间隔号·与圆点•、省略号…与⋯"),
        QStringLiteral("部首⼀与一、⻚与页、⾦与金，全角斜杠／与除号∕，圈号①与➀"),
    };
    r.markdown = QStringLiteral("## ") + heading + QStringLiteral("\n\n") + lines[0] + QStringLiteral("\n\n- ") +
                 lines[1] + QStringLiteral("\n- ") + lines[2] + QStringLiteral("\n\n| 区间 | 连接 |\n|---|---|\n") +
                 QStringLiteral("| 10～20 | 2024–2025 |\n");
    r.texts << heading << lines << QStringLiteral("区间") << QStringLiteral("连接") << QStringLiteral("10～20")
            << QStringLiteral("2024–2025");
    r.headings << heading;
    return r;
}

// Ordered lists whose numbers are wider than the list's indent: 120 items from 1, and five from
// 9998 (to 10002). Each item reads back with its number.
ReportShape longOrderedLists() {
    ReportShape r;
    auto list = [&r](int start, int count) {
        for (int n = start; n < start + count; ++n) {
            const QString item = QStringLiteral("第%1项：跟踪月度销量与排产").arg(n);
            r.markdown += QStringLiteral("%1. ").arg(n) + item + QLatin1Char('\n');
            r.texts << QStringLiteral("%1. ").arg(n) + item;
        }
        r.markdown += QLatin1Char('\n');
    };
    list(1, 120);
    r.markdown += QStringLiteral("另一组：\n\n");
    r.texts << QStringLiteral("另一组：");
    list(9998, 5);
    return r;
}

// Text beyond the Chinese font: what a reader must find (in order), the words that must show ink
// on the page (a mark alone in its cell), and how many characters no face draws.
struct BeyondShape {
    QString markdown;
    QStringList texts;
    QStringList inked;
    int missing = 0;
};

QString ucs4(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

// A stock table, a heading and a changelog's translators in accented Latin, with Greek and
// Cyrillic in a list.
BeyondShape accentedLatin() {
    BeyondShape r;
    r.markdown = QStringLiteral(
        "## Škoda Auto 与 Erdoğan 政策点评\n\n"
        "| 公司 | 国家 | 评级 |\n|---|---|---|\n"
        "| Škoda Auto | Česko | 买入 |\n| Türk Telekom | Türkiye | 持有 |\n| Orlen | Polska | 增持 |\n\n"
        "致谢译者：Žaneta Kovač、Paweł Gęsiński、Barış Şahin、Łukasz Ćwikliński、Čestmír Dvořák。\n\n"
        "- **Zoë Brontë** 修订了 Ω 与 ß 的译法\n- Москва 与 Αθήνα 的数据源\n");
    r.texts << QStringLiteral("Škoda Auto 与 Erdoğan 政策点评") << QStringLiteral("公司") << QStringLiteral("国家")
            << QStringLiteral("评级") << QStringLiteral("Škoda Auto") << QStringLiteral("Česko")
            << QStringLiteral("买入") << QStringLiteral("Türk Telekom") << QStringLiteral("Türkiye")
            << QStringLiteral("持有") << QStringLiteral("Orlen") << QStringLiteral("Polska") << QStringLiteral("增持")
            << QStringLiteral(
                   "致谢译者：Žaneta Kovač、Paweł Gęsiński、Barış Şahin、Łukasz Ćwikliński、Čestmír Dvořák。")
            << QStringLiteral("Zoë Brontë 修订了 Ω 与 ß 的译法") << QStringLiteral("Москва 与 Αθήνα 的数据源");
    return r;
}

// A Chinese stock report whose tables mark their rows with emoji and dingbats, in header cells
// (bold) too, and a compatibility matrix of ticks.
BeyondShape emojiTables() {
    BeyondShape r;
    r.markdown = QStringLiteral(
        "## 选股结果 📊\n\n"
        "| 股票 | 是否推荐 ✅ | 趋势 📈 |\n|---|---|---|\n"
        "| 贵州茅台 | ✅ | 📈 |\n| 宁德时代 | ❌ | 📉 |\n\n"
        "| 功能 | Windows | Linux |\n|---|---|---|\n| 导出 | ✔ | ✔\uFE0F |\n| 托盘 | ✔ | ✘ |\n\n"
        "> 注意：★ 评级仅供参考 👍\n");
    r.texts << QStringLiteral("选股结果 📊") << QStringLiteral("股票") << QStringLiteral("是否推荐 ✅")
            << QStringLiteral("趋势 📈") << QStringLiteral("贵州茅台") << QStringLiteral("✅") << QStringLiteral("📈")
            << QStringLiteral("宁德时代") << QStringLiteral("❌") << QStringLiteral("📉") << QStringLiteral("功能")
            << QStringLiteral("Windows") << QStringLiteral("Linux") << QStringLiteral("导出") << QStringLiteral("✔")
            << QStringLiteral("✔\uFE0F") << QStringLiteral("托盘") << QStringLiteral("✔") << QStringLiteral("✘")
            << QStringLiteral("注意：★ 评级仅供参考 👍");
    r.inked << QStringLiteral("✅") << QStringLiteral("❌") << QStringLiteral("📈") << QStringLiteral("📉")
            << QStringLiteral("✔") << QStringLiteral("✘");
    return r;
}

// Ideographs above U+FFFF that the Chinese font draws itself (a name, a dental term, a noodle
// dish), in a heading, running text and a table.
BeyondShape supplementaryIdeographs() {
    BeyondShape r;
    r.markdown = QStringLiteral(
        "## 𰻝𰻝面馆调研\n\n董事长王𬀩表示，𬌗垫产品与𬭛材料业务稳步推进。\n\n"
        "| 姓名 | 职务 |\n|---|---|\n| 𠮷田 | 董事 |\n");
    r.texts << QStringLiteral("𰻝𰻝面馆调研")
            << QStringLiteral("董事长王𬀩表示，𬌗垫产品与𬭛材料业务稳步推进。")
            << QStringLiteral("姓名") << QStringLiteral("职务") << QStringLiteral("𠮷田") << QStringLiteral("董事");
    return r;
}

// An emoji newer than every face, and a private-use character in a table cell.
BeyondShape noFaceHasIt() {
    BeyondShape r;
    const QString none = ucs4(0xF0001);
    r.markdown = QStringLiteral("新表情 ") + ucs4(0x1FAE0) +
                 QStringLiteral(" 与生僻符号\n\n| 代码 | 符号 |\n|---|---|\n| A | ") + none + QStringLiteral(" |\n");
    r.texts << QStringLiteral("新表情 \uFFFD 与生僻符号") << QStringLiteral("代码") << QStringLiteral("符号")
            << QStringLiteral("A") << QStringLiteral("\uFFFD");
    r.inked << QStringLiteral("\uFFFD");
    r.missing = 2;
    return r;
}

// The pages of a PDF as pdftotext gives them, each compacted, without its title and footer.
struct PagesRead {
    QStringList bodies;
    QString problem;  // a page without its footer, or with a wrong count
};

PagesRead readPages(const QString &path, bool inDrawnOrder = false, const QString &pageTitle = kReadBackTitle) {
    PagesRead out;
    const int pages = pdfread::pageCount(path);
    QStringList raw = (inDrawnOrder ? pdfread::drawnText(path) : pdfread::rawText(path)).split(QLatin1Char('\f'));
    if (!raw.isEmpty() && raw.last().trimmed().isEmpty()) raw.removeLast();
    if (raw.size() != pages) {
        out.problem = QStringLiteral("pdfinfo counts %1 pages, the text has %2").arg(pages).arg(raw.size());
        return out;
    }
    const QString title = compactOf(pageTitle);
    for (int p = 0; p < pages; ++p) {
        QString body = compactOf(raw[p]);
        const QString footer = QStringLiteral("第%1页/共%2页").arg(p + 1).arg(pages);
        if (body.count(footer) != 1 || body.count(title) != 1) {
            out.problem =
                QStringLiteral("page %1 lacks its title or \"%2\": %3").arg(p + 1).arg(footer, body.right(60));
            return out;
        }
        body.remove(body.indexOf(title), title.size());
        body.remove(body.indexOf(footer), footer.size());
        out.bodies << body;
    }
    return out;
}

// What a reader misses in the pages: the first text not found after the one before it, or a page
// that ends with a heading.
QString readerMisses(const PagesRead &pages, const ReportShape &shape) {
    const QString all = pages.bodies.join(QString());
    qsizetype at = 0;
    for (const QString &t : shape.texts) {
        const qsizetype found = all.indexOf(compactOf(t), at);
        if (found < 0)
            return QStringLiteral("missing or out of order: \"%1\" after …%2 ‖ %3…")
                .arg(t, all.mid(std::max<qsizetype>(0, at - 40), 40), all.mid(at, 300));
        at = found + compactOf(t).size();
    }
    for (int p = 0; p + 1 < pages.bodies.size(); ++p)
        for (const QString &h : shape.headings)
            if (pages.bodies[p].endsWith(compactOf(h)))
                return QStringLiteral("page %1 ends with the heading %2; the next begins: %3")
                    .arg(p + 1)
                    .arg(h, pages.bodies[p + 1].left(60));
    return {};
}

bool isTitleOrFooter(const pdfread::Line &line, int page, int pages) {
    using C = MdToPdfConverter;
    const QString text = compactOf(line.text);
    const QRectF &b = line.box;
    const bool title = text == compactOf(kReadBackTitle) && b.top() >= C::kMargin - 1 &&
                       b.bottom() <= C::kMargin + C::kHeaderHeight + 1;
    const bool footer = text == QStringLiteral("第%1页/共%2页").arg(page + 1).arg(pages) &&
                        b.top() >= C::kPageHeight - C::kMargin - C::kFooterHeight - 1 &&
                        b.bottom() <= C::kPageHeight - C::kMargin + 1;
    return title || footer;
}

// The first line of text that lies outside the page's body, on either side, above or below it
// (the title and footer in their bands aside): the body's clip hides such text from the eye, but
// a search or a copy still finds it.
QString textOutsideBody(const QList<pdfread::PageLines> &pages) {
    using C = MdToPdfConverter;
    const qreal top = C::kMargin + C::kHeaderHeight, bottom = C::kPageHeight - C::kMargin - C::kFooterHeight;
    for (int p = 0; p < pages.size(); ++p)
        for (const pdfread::Line &line : pages[p].lines) {
            if (isTitleOrFooter(line, p, int(pages.size()))) continue;
            const QRectF &b = line.box;
            // A line's box reaches a little above and below its line (the face's ascent and
            // descent): its middle must lie in the body.
            if (b.left() >= C::kMargin - 1 && b.right() <= C::kPageWidth - C::kMargin + 1 && b.center().y() >= top &&
                b.center().y() <= bottom)
                continue;
            return QStringLiteral("page %1: \"%2\" at x %3–%4, y %5–%6 lies outside the body")
                .arg(p + 1)
                .arg(line.text.left(60))
                .arg(b.left())
                .arg(b.right())
                .arg(b.top())
                .arg(b.bottom());
        }
    return {};
}

// A line of page p found again on page p + 1, above that page's body: Qt writes the last line
// above a page's clip into that page too, unseen. (Lines may repeat in the body: a table's header
// row starts each page the table runs onto.)
QString hiddenDuplicates(const QList<pdfread::PageLines> &pages) {
    using C = MdToPdfConverter;
    for (int p = 0; p + 1 < pages.size(); ++p) {
        QSet<QString> lines;
        for (const pdfread::Line &line : pages[p].lines)
            if (!isTitleOrFooter(line, p, int(pages.size()))) lines.insert(compactOf(line.text));
        for (const pdfread::Line &line : pages[p + 1].lines)
            if (!isTitleOrFooter(line, p + 1, int(pages.size())) &&
                line.box.center().y() < C::kMargin + C::kHeaderHeight && lines.contains(compactOf(line.text)))
                return QStringLiteral("page %1's line \"%2\" is on page %3 again, above its body")
                    .arg(p + 1)
                    .arg(line.text)
                    .arg(p + 2);
    }
    return {};
}

// Where a table's cells are read when the table may be split into groups of columns (its header
// row repeated where a page starts with it): each column's cells once but the first's, which label the rows and lead
// every group; each row of each group read after its own label; the cells of a row (and of a column) in their order.
// `parts`: as ReportShape's.
QString tableMisses(const PagesRead &pages, const QStringList &cells, int columns, int parts) {
    if (cells.isEmpty()) return {};
    // A table cut between its rows repeats its header row at the top of the next page: a page that
    // starts with header cells all read before repeats them.
    QStringList header;
    for (qsizetype i = 0; i < columns && i < cells.size(); ++i) header << compactOf(cells[i]);
    std::sort(header.begin(), header.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QString all;
    for (QString body : pages.bodies) {
        qsizetype run = 0;
        bool repeated = true;
        for (bool more = true; more;) {
            more = false;
            for (const QString &h : std::as_const(header))
                if (QStringView(body).mid(run).startsWith(h)) {
                    repeated = repeated && all.contains(h);
                    run += h.size();
                    more = true;
                    break;
                }
        }
        if (run > 0 && repeated) body.remove(0, run);
        all += body;
    }
    // Where each label is read.
    QList<std::pair<qsizetype, qsizetype>> labels;  // position, row
    QList<qsizetype> at;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QString cell = compactOf(cells[i]);
        const int n = pdfread::count(all, cell);
        if (i % columns == 0) {
            if (n == 0 || (parts == 1 && n > 1) || (parts == 2 && n < 2))
                return QStringLiteral("the label %1 is read %2 times").arg(cells[i]).arg(n);
            for (qsizetype from = all.indexOf(cell); from >= 0; from = all.indexOf(cell, from + 1))
                labels.append({from, i / columns});
        } else if (n != 1) {
            return QStringLiteral("the cell %1 is read %2 times").arg(cells[i]).arg(n);
        }
        at << all.indexOf(cell);
    }
    std::sort(labels.begin(), labels.end());
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i % columns == 0) continue;
        auto after = std::lower_bound(labels.begin(), labels.end(), std::pair<qsizetype, qsizetype>{at[i], -1});
        if (after == labels.begin() || (after - 1)->second != i / columns)
            return QStringLiteral("%1 is not read after its row's label %2").arg(cells[i], cells[i - i % columns]);
        if (i % columns > 1 && at[i] < at[i - 1])
            return QStringLiteral("%1 is read before %2 of its row").arg(cells[i], cells[i - 1]);
        if (i >= columns && at[i] < at[i - columns])
            return QStringLiteral("%1 is read before %2 of its column").arg(cells[i], cells[i - columns]);
    }
    return {};
}

// The first of `absent` the pages show.
QString shownAbsent(const PagesRead &pages, const QStringList &absent) {
    const QString all = pages.bodies.join(QString());
    for (const QString &t : absent)
        if (all.contains(compactOf(t))) return QStringLiteral("\"%1\" is printed").arg(t);
    return {};
}

// The first line of the pages that holds two of `texts`, which must each keep a line of its own.
QString sharedLines(const QList<pdfread::PageLines> &pages, const QStringList &texts) {
    for (const pdfread::PageLines &page : pages)
        for (const pdfread::Line &line : page.lines) {
            const QString compact = compactOf(line.text);
            QStringList on;
            for (const QString &t : texts)
                if (compact.contains(compactOf(t))) on << t;
            if (on.size() > 1)
                return QStringLiteral("one line holds %1: %2").arg(on.join(QStringLiteral(", ")), line.text);
        }
    return {};
}

using C = MdToPdfConverter;
constexpr qreal kUnit = C::kResolution / 72.0;
constexpr qreal kBodyWidth = (C::kPageWidth - 2 * C::kMargin) * kUnit;
constexpr qreal kBodyHeight = (C::kPageHeight - 2 * C::kMargin - C::kHeaderHeight - C::kFooterHeight) * kUnit;

// A report laid out on PDF pages the way the export lays it out; none without fonts.
std::unique_ptr<pdf::ReportLayout> layOutAsPdf(const QString &markdown) {
    const std::optional<pdf::PdfFonts> fonts = pdf::FontLocator::shared().fonts();
    if (!fonts) return nullptr;
    const markdown::Node tree =
        pdf::pdfTree(markdown::parse(markdown, true), [&](const QString &t) { return fonts->shownText(t); });
    return std::make_unique<pdf::ReportLayout>(tree, *fonts, kBodyWidth, kBodyHeight, kUnit);
}

// A document built in the page's style (its tables as Qt's), at the body's width, not laid out.
void buildAsPdf(QTextDocument &doc, const QString &markdown) {
    const std::optional<pdf::PdfFonts> fonts = pdf::FontLocator::shared().fonts();
    QVERIFY(fonts);
    doc.setUseDesignMetrics(true);
    markdown::build(pdf::pdfTree(markdown::parse(markdown, true)), doc, pdf::pdfStyle(fonts->family, kUnit));
    doc.setTextWidth(kBodyWidth);
}

// The page whose own stretch shows document height `y`; -1 for none.
int pageOf(const QList<pdf::Page> &pages, qreal y) {
    for (qsizetype p = 0; p < pages.size(); ++p)
        if (pages[p].slices.last().from <= y && y < pages[p].slices.last().to) return int(p);
    return -1;
}

// The top and the bottom of a block's first line (its box) in the document.
std::pair<qreal, qreal> firstLineOf(QTextDocument &doc, const QTextBlock &b) {
    const qreal top = doc.documentLayout()->blockBoundingRect(b).top();
    const pdf::LineBox box = pdf::lineBox(b.layout()->lineAt(0), b.blockFormat());
    return {top + box.top, top + box.bottom};
}

}  // namespace

class TestPdfReadBack : public QObject {
    Q_OBJECT

    std::unique_ptr<testenv::TestEnv> env_;
    QTemporaryDir out_;

private Q_SLOTS:
    void init() { env_ = std::make_unique<testenv::TestEnv>(false); }
    void cleanup() { env_.reset(); }

    void readBackKeepsEverything_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("parts");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QStringList>("ownLines");
        auto add = [](const QByteArray &name, const ReportShape &s) {
            QTest::newRow(name.constData())
                << s.markdown << s.texts << s.headings << s.cells << s.columns << s.parts << s.absent << s.ownLines;
        };
        add("ten sections of the lost half", issueShape(10));
        add("forty sections of the lost half", issueShape(40));
        // Seeded: every run exports the same reports; sizes 1 to 40 sections.
        for (quint32 seed = 1; seed <= 16; ++seed) {
            const int sections = 1 + int(QRandomGenerator(seed * 7919).bounded(40));
            add(QByteArray("seed ") + QByteArray::number(seed) + " sections " + QByteArray::number(sections),
                generatedReport(seed, sections));
        }
        add("paragraphs of line runs across page ends", lineRuns(120));
        add("heading runs at page ends", headingRunsAtPageEnds(60));
        add("sections that splits shift", sectionsShiftedBySplits());
        for (const int columns : {26, 32, 40, 64})
            add(QByteArray("table of ") + QByteArray::number(columns) + " columns", wideTable(columns));
        add("tables of 30 columns in a list item and a quote", nestedWideTables(30));
        add("tables of numbers in item 10000", wideTablesInALongList(30));
        add("characters sharing a glyph", sharedGlyphs());
        add("ordered lists past 100 and 10000", longOrderedLists());
        add("company and 7 years of revenue fit whole", revenueTable(7, 1));
        add("company and 25 years of revenue, split with the company in every part", revenueTable(25, 2));
        add("task lists done and not done", taskLists());
        add("line break tags and comments", breakTagsAndComments());
        add("links and lines past the nesting limit", deepLinks());
    }
    void readBackKeepsEverything() {
        QFETCH(QString, markdown);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, headings);
        QFETCH(QStringList, cells);
        QFETCH(int, columns);
        QFETCH(int, parts);
        QFETCH(QStringList, absent);
        QFETCH(QStringList, ownLines);
        const QString path = out_.filePath(QStringLiteral("shape.pdf"));
        QFile::remove(path);
        const std::optional<QString> saved = testenv::run(MdToPdfConverter::save(markdown, path, kReadBackTitle)).path;
        QVERIFY2(saved, qPrintable(env_->logLines().join(QLatin1Char('\n'))));
        const PagesRead pages = readPages(path);
        QVERIFY2(pages.problem.isEmpty(), qPrintable(pages.problem));
        // Every check, so one run tells all a shape misses.
        const QList<pdfread::PageLines> lines = pdfread::lines(path);
        QCOMPARE(lines.size(), pages.bodies.size());
        QStringList problems = {
            readerMisses(pages, {markdown, texts + QStringList{QStringLiteral("风险提示")}, headings}),
            tableMisses(pages, cells, columns, parts),
            shownAbsent(pages, absent),
            sharedLines(lines, ownLines),
            textOutsideBody(lines),
            hiddenDuplicates(lines)};
        problems.removeAll(QString());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    }

    // Characters the Chinese font lacks are drawn from the fallback faces and read back as written,
    // each as often as the source has it: accented Latin, Greek and Cyrillic, dingbats, and emoji
    // above U+FFFF, in headings, bold text, lists, quotes, table cells and the page title; so do the
    // Chinese font's own ideographs above U+FFFF. A mark
    // alone in its cell shows on the page. A character that no face has shows the placeholder, and
    // the export says how many there were.
    void charactersBeyondTheChineseFontReadBack_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("inked");
        QTest::addColumn<int>("missing");
        QTest::addColumn<QString>("title");
        auto add = [](const char *name, const BeyondShape &s, const QString &title) {
            QTest::newRow(name) << s.markdown << s.texts << s.inked << s.missing << title;
        };
        add("accented Latin, Greek and Cyrillic", accentedLatin(), QStringLiteral("Škoda 与 Erdoğan 周报"));
        add("emoji and dingbats in tables", emojiTables(), QStringLiteral("选股周报 📈"));
        add("ideographs above U+FFFF", supplementaryIdeographs(), QStringLiteral("𰻝𰻝面调研"));
        add("a character no face has", noFaceHasIt(), kReadBackTitle);
    }
    void charactersBeyondTheChineseFontReadBack() {
        QFETCH(QString, markdown);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, inked);
        QFETCH(int, missing);
        QFETCH(QString, title);
        const std::optional<pdf::PdfFonts> fonts = pdf::FontLocator::shared().fonts();
        QVERIFY(fonts);
        const QString path = out_.filePath(QStringLiteral("beyond.pdf"));
        QFile::remove(path);
        QVERIFY2(testenv::run(MdToPdfConverter::save(markdown, path, title)).path,
                 qPrintable(env_->logLines().join(QLatin1Char('\n'))));
        const PagesRead pages = readPages(path, false, title);
        QVERIFY2(pages.problem.isEmpty(), qPrintable(pages.problem));
        QStringList problems = {readerMisses(pages, {markdown, texts, {}})};

        // Each character beyond the Chinese font or above U+FFFF as often as the source has it.
        const QString read = pages.bodies.join(QString());
        const QString expected = compactOf(texts.join(QString()));
        const QFontMetricsF chinese(pdf::pdfFont(fonts->family, 11, false, MdToPdfConverter::kResolution / 72.0));
        QSet<char32_t> counted;
        for (const char32_t c : expected.toUcs4()) {
            if ((c <= 0xFFFF && chinese.inFontUcs4(uint(c))) || counted.contains(c)) continue;
            counted.insert(c);
            const int want = pdfread::count(expected, ucs4(c)), got = pdfread::count(read, ucs4(c));
            if (got != want)
                problems << QStringLiteral("U+%1 is read %2 times, written %3")
                                .arg(uint(c), 4, 16, QLatin1Char('0'))
                                .arg(got)
                                .arg(want);
        }
        QVERIFY(!counted.isEmpty());

        // The marks alone in their cells are drawn, not blank.
        constexpr int dpi = 144;
        const QList<QList<pdfread::Word>> words = pdfread::words(path);
        QSet<QString> seen;
        for (int p = 0; p < words.size(); ++p) {
            const QString name =
                QStringLiteral("pdf_beyond_cjk_%1_page%2")
                    .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')))
                    .arg(p + 1);
            const QImage image = pdfread::page(path, p + 1, dpi, name);
            for (const pdfread::Word &w : words[p]) {
                if (!inked.contains(w.text)) continue;
                seen.insert(w.text);
                if (pdfread::inkIn(image, w.box, dpi) < 0.03)
                    problems << QStringLiteral("%1 on page %2 is blank").arg(w.text).arg(p + 1);
            }
        }
        for (const QString &mark : std::as_const(inked))
            if (!seen.contains(mark)) problems << QStringLiteral("%1 is no word of its own").arg(mark);

        // The warning counts the characters no face has; none without them.
        const QString log = env_->logLines().join(QLatin1Char('\n'));
        const QString warning = QStringLiteral("[WARN] [MdToPdf] %1 个字符没有可用的字体").arg(missing);
        if (missing > 0 && !log.contains(warning)) problems << QStringLiteral("no warning: ") + log;
        if (missing == 0 && log.contains(QStringLiteral("个字符没有可用的字体")))
            problems << QStringLiteral("a warning: ") + log;
        problems.removeAll(QString());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    }

    // A long real manual (a package's API documentation, 30-odd pages of headings, paragraphs
    // written as line runs, lists and code): the pages' text is the document's own, every line once
    // and in its place, and none of it lies outside the body.
    void realManualReadsBackOnce() {
        QFile file(QStringLiteral(MIREL_TEST_FIXTURES "/manual/node_readline.md"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString markdown = QString::fromUtf8(file.readAll());
        const QString path = out_.filePath(QStringLiteral("manual.pdf"));
        QFile::remove(path);
        QVERIFY2(testenv::run(MdToPdfConverter::save(markdown, path, kReadBackTitle)).path,
                 qPrintable(env_->logLines().join(QLatin1Char('\n'))));
        // In the order drawn: a reading-order pass drops the hyphen of a line that ends with one.
        const PagesRead pages = readPages(path, true);
        QVERIFY2(pages.problem.isEmpty(), qPrintable(pages.problem));
        QVERIFY(pages.bodies.size() >= 25);

        const std::unique_ptr<pdf::ReportLayout> report =
            layOutAsPdf(MdToPdfConverter::appendRiskDisclaimerToMarkdown(markdown));
        QVERIFY(report);
        const QString expected = compactOf(report->text());
        const QString read = pages.bodies.join(QString());
        qsizetype same = 0;
        while (same < std::min(expected.size(), read.size()) && expected[same] == read[same]) ++same;
        QVERIFY2(read == expected, qPrintable(QStringLiteral("from …%1 the document goes on %2, the pages %3")
                                                  .arg(expected.mid(std::max<qsizetype>(0, same - 60), 60),
                                                       expected.mid(same, 60), read.mid(same, 60))));
        const QString outside = textOutsideBody(pdfread::lines(path));
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
    }

    // The pages keep both rules: no line runs across a page's end and no heading ends a page, also
    // where a heading is taller than a page (it starts its page).
    void pageEndsKeepTheRules_data() {
        QTest::addColumn<QString>("markdown");
        QTest::newRow("line runs") << lineRuns(120).markdown;
        QTest::newRow("heading runs") << headingRunsAtPageEnds(60).markdown;
        QTest::newRow("seed 7") << generatedReport(7, 40).markdown;
        QTest::newRow("sections that splits shift") << sectionsShiftedBySplits().markdown;
        QString tall = QStringLiteral("开篇一段。\n\n## ");
        for (int i = 0; i < 400; ++i) tall += QStringLiteral("超长标题%1").arg(i);
        tall += QStringLiteral("\n\n### 紧随其后\n\n") + lineRuns(20).markdown;
        QTest::newRow("a heading taller than a page") << tall;
    }
    void pageEndsKeepTheRules() {
        QFETCH(QString, markdown);
        const std::unique_ptr<pdf::ReportLayout> report = layOutAsPdf(markdown);
        QVERIFY(report);
        QVERIFY(report->pages().size() >= 2);
        const std::optional<QString> undrawn = report->undrawn(0);
        QVERIFY2(!undrawn, qPrintable(undrawn.value_or(QString())));
        QCOMPARE(pdf::headingsEndingPages(report->document(), report->pages()), QList<int>());
    }

    // The pages are cut from the layout as it stands: cutting them lays nothing out again and
    // changes nothing in the document.
    void pagesAreCutWithoutLayingOutAgain() {
        const std::unique_ptr<pdf::ReportLayout> report = layOutAsPdf(sectionsShiftedBySplits().markdown);
        QVERIFY(report);
        QTextDocument &doc = report->document();
        int laidOut = 0;
        QObject::connect(doc.documentLayout(), &QAbstractTextDocumentLayout::update, [&laidOut] { ++laidOut; });
        QObject::connect(doc.documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                         [&laidOut] { ++laidOut; });
        const int revision = doc.revision();
        const QList<pdf::Page> pages = pdf::paginate(doc, kBodyHeight);
        QCOMPARE(laidOut, 0);
        QCOMPARE(doc.revision(), revision);
        QCOMPARE(pages, report->pages());
    }

    // Text the layout places past the body's left or right edge (where the clip would cut it) is
    // undrawn text, as text below the pages is: a table wider than the body.
    void undrawnTextSeesTheSides_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("lost");
        QTest::newRow("40 columns") << wideTable(40).markdown << QStringLiteral("第");
    }
    void undrawnTextSeesTheSides() {
        QFETCH(QString, markdown);
        QFETCH(QString, lost);
        // Laid out as the page does, but without fitting tables to the body.
        QTextDocument doc;
        buildAsPdf(doc, markdown);
        const QString undrawn = pdf::undrawnText(doc, pdf::paginate(doc, kBodyHeight));
        QVERIFY2(undrawn.contains(lost), qPrintable(undrawn));
        const std::unique_ptr<pdf::ReportLayout> fitted = layOutAsPdf(markdown);
        QVERIFY(fitted);
        QCOMPARE(fitted->undrawn(0), std::optional<QString>());
    }

    // A table split into groups of columns gets groups of even size, where they fit so: the
    // last is no narrow rest of a column or two. Each group is led by the first column.
    void wideTablesSplitEvenly_data() {
        QTest::addColumn<int>("columns");
        for (const int columns : {26, 40, 64}) QTest::addRow("%d columns", columns) << columns;
    }
    void wideTablesSplitEvenly() {
        QFETCH(int, columns);
        const std::optional<pdf::PdfFonts> fonts = pdf::FontLocator::shared().fonts();
        QVERIFY(fonts);
        constexpr qreal unit = MdToPdfConverter::kResolution / 72.0;
        using C = MdToPdfConverter;
        const markdown::Node fitted =
            pdf::fitTablesToWidth(pdf::pdfTree(markdown::parse(wideTable(columns).markdown, true)),
                                  pdf::pdfStyle(fonts->family, unit), (C::kPageWidth - 2 * C::kMargin) * unit);
        QList<int> sizes;
        for (const markdown::Node &n : fitted.children) {
            if (n.tag != QLatin1String("table")) continue;
            const markdown::Node &header = n.children.first().children.first();
            QCOMPARE(header.children.first().plainText(), QStringLiteral("第1列"));
            sizes << int(header.children.size()) - 1;
        }
        QVERIFY2(sizes.size() > 1, qPrintable(QString::number(sizes.size())));
        QCOMPARE(std::accumulate(sizes.begin(), sizes.end(), 0), columns - 1);
        const auto [fewest, most] = std::minmax_element(sizes.begin(), sizes.end());
        QVERIFY2(*most - *fewest <= 1, qPrintable(QStringLiteral("groups of %1 to %2").arg(*fewest).arg(*most)));
    }

    // And past the left edge: a block the layout starts left of the body.
    void undrawnTextSeesTheLeftEdge() {
        QTextDocument doc;
        doc.setTextWidth(400);
        QTextCursor cursor(&doc);
        cursor.insertText(QStringLiteral("正文"));
        QTextBlockFormat left;
        left.setTextIndent(-120);
        cursor.insertBlock(left);
        cursor.insertText(QStringLiteral("左边"));
        QCOMPARE(pdf::undrawnText(doc, pdf::paginate(doc, 600)), QStringLiteral("左边"));
    }

    // A line that no page holds whole is undrawn text: one on a page left out, and one that a
    // page's end cuts.
    void undrawnTextSeesLinesNoPageHolds_data() {
        QTest::addColumn<bool>("pageLeftOut");
        QTest::newRow("a page left out") << true;
        QTest::newRow("a page ending inside a line") << false;
    }
    void undrawnTextSeesLinesNoPageHolds() {
        QFETCH(bool, pageLeftOut);
        const std::unique_ptr<pdf::ReportLayout> report = layOutAsPdf(issueShape(10).markdown);
        QVERIFY(report);
        QTextDocument &doc = report->document();
        QList<pdf::Page> pages = report->pages();
        QVERIFY(pages.size() >= 3);
        QCOMPARE(pdf::undrawnText(doc, pages), QString());
        // The first text line of the second page.
        const pdf::PageSlice second = pages[1].slices.last();
        QTextBlock first = doc.begin();
        while (first.isValid() && (first.text().trimmed().isEmpty() || firstLineOf(doc, first).first < second.from))
            first = first.next();
        QVERIFY(first.isValid());
        if (pageLeftOut) {
            pages.removeAt(1);
        } else {
            // The first page ends inside that line, the second starts below its top.
            pages[0].slices.last().to = firstLineOf(doc, first).first + 5;
            pages[1].slices.last().from = firstLineOf(doc, first).first + 5;
        }
        const QString undrawn = pdf::undrawnText(doc, pages);
        QVERIFY2(!undrawn.isEmpty() && first.text().startsWith(undrawn), qPrintable(undrawn));
    }

    // A heading moves to the next page only when it must: where it did, that page's run of
    // headings and the line after it would not have fit on the page before.
    void headingsMoveOnlyWhenTheyMust_data() {
        QTest::addColumn<QString>("markdown");
        QTest::newRow("seed 1") << generatedReport(1, 40).markdown;
        QTest::newRow("seed 7") << generatedReport(7, 40).markdown;
        QTest::newRow("heading runs") << headingRunsAtPageEnds(60).markdown;
    }
    void headingsMoveOnlyWhenTheyMust() {
        QFETCH(QString, markdown);
        const std::unique_ptr<pdf::ReportLayout> report = layOutAsPdf(markdown);
        QVERIFY(report);
        QTextDocument &doc = report->document();
        const QList<pdf::Page> &pages = report->pages();
        int moved = 0;
        for (qsizetype p = 0; p + 1 < pages.size(); ++p) {
            if (!pages[p].headingMoved) continue;
            ++moved;
            const pdf::PageSlice own = pages[p].slices.last();
            const qreal end = own.from + kBodyHeight - own.at;
            // The first block on the next page that is no heading.
            QTextBlock b = doc.begin();
            while (b.isValid() && (b.layout()->lineCount() == 0 || firstLineOf(doc, b).first < own.to ||
                                   b.blockFormat().headingLevel() > 0))
                b = b.next();
            QVERIFY(b.isValid());
            QVERIFY2(
                firstLineOf(doc, b).second > end,
                qPrintable(QStringLiteral("page %1 could have held the heading before %2").arg(p + 1).arg(b.text())));
        }
        QVERIFY(moved >= 2);
        // Without the rule, headings end pages.
        QVERIFY(!pdf::headingsEndingPages(doc, pdf::paginate(doc, kBodyHeight, {}, {false})).isEmpty());
    }

    // The pages are cut from a document Qt has laid out only as far as it was asked (it lays out
    // lazily): every line is on a page whole.
    void pageEndsInALazyLayout() {
        QTextDocument doc;
        buildAsPdf(doc, generatedReport(16, 21).markdown);
        const QList<pdf::Page> pages = pdf::paginate(doc, kBodyHeight);
        QVERIFY(pages.size() >= 10);
        QCOMPARE(pdf::undrawnText(doc, pages), QString());
    }

    // No page's last block is a heading, runs of headings move together, and nothing is lost.
    void headingsKeptWithNext_data() {
        QTest::addColumn<int>("sections");
        QTest::addColumn<QString>("between");
        QTest::newRow("issue shape") << 10 << QString();
        QTest::newRow("heading runs") << 12 << QStringLiteral("### 小节\n\n#### 细目\n\n");
    }
    void headingsKeptWithNext() {
        QFETCH(int, sections);
        QFETCH(QString, between);
        QString md = issueShape(sections).markdown;
        md.replace(QRegularExpression(QStringLiteral("(## 第 \\d+ 节\n\n)")), QStringLiteral("\\1") + between);
        const std::unique_ptr<pdf::ReportLayout> report = layOutAsPdf(md);
        QVERIFY(report);
        QCOMPARE(report->undrawn(0), std::optional<QString>());
        QTextDocument &doc = report->document();
        const QList<pdf::Page> &pages = report->pages();
        QVERIFY(pages.size() >= 3);
        for (QTextBlock b = doc.begin(); b.isValid() && b.next().isValid(); b = b.next()) {
            if (b.blockFormat().headingLevel() == 0) continue;
            QCOMPARE(pageOf(pages, firstLineOf(doc, b).first), pageOf(pages, firstLineOf(doc, b.next()).first));
        }
    }

    // Lists nested past the depth where the tree stops descending (inside a quote the limit falls
    // on a list): the text of every level reads back, in order.
    void listsAtTheDepthLimitReadBack() {
        ReportShape shape;
        for (const bool ordered : {false, true}) {
            for (int k = 1; k <= 20; ++k) {
                const QString text =
                    QStringLiteral("%1第%2层要点").arg(ordered ? QStringLiteral("编号") : QString()).arg(k);
                shape.markdown += QStringLiteral("> ") + QString((k - 1) * (ordered ? 3 : 2), QLatin1Char(' ')) +
                                  (ordered ? QStringLiteral("1. ") : QStringLiteral("- ")) + text + QLatin1Char('\n');
                shape.texts << text;
            }
            shape.markdown += QLatin1Char('\n');
        }
        const QString path = out_.filePath(QStringLiteral("deep_lists.pdf"));
        QFile::remove(path);
        const std::optional<QString> saved =
            testenv::run(MdToPdfConverter::save(shape.markdown, path, kReadBackTitle)).path;
        QVERIFY2(saved, qPrintable(env_->logLines().join(QLatin1Char('\n'))));
        const PagesRead pages = readPages(path);
        QVERIFY2(pages.problem.isEmpty(), qPrintable(pages.problem));
        const QString misses = readerMisses(pages, shape);
        QVERIFY2(misses.isEmpty(), qPrintable(misses));
    }
};

MIREL_TEST_MAIN(TestPdfReadBack)
#include "tst_pdf_read_back.moc"
