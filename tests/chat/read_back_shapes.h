#pragma once

// Report shapes that the PDF read-back exports, with what a reader must find in them.

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace readback {

// What a reader must find: the texts in document order, and the heading texts.
struct ReportShape {
    QString markdown;
    QStringList texts;
    QStringList headings;
    QStringList cells;  // of a table that may be split into groups of columns, row by row
    int columns = 0;
    // Of those tables, the parts each must be in: 1 whole, 2 split (into two or more); 0 either.
    int parts = 0;
    QStringList absent;    // texts the pages must not show
    QStringList ownLines;  // texts no two of which share a line
};

// A paragraph of `lines` lines, each ended by a line break: `line` with %2 for the line's number.
inline void addLineRun(ReportShape &r, const QString &line, int lines) {
    for (int k = 0; k < lines; ++k) {
        const QString text = line.arg(k);
        r.markdown += text + QLatin1Char('\n');
        r.texts << text;
    }
    r.markdown += QLatin1Char('\n');
}

// Sections of a heading and a paragraph of 5 to 44 short lines (and up to three one-line paragraphs
// after it), of seed 10: a paragraph split where it crosses a page's end starts the next page's
// lines a little higher than they were, so that page may then take a heading at its end, or a
// line of a block more, which crosses that page's end: one round of the page rules leaves such a
// page, a second mends it.
inline ReportShape sectionsShiftedBySplits() {
    QRandomGenerator rng(10);
    ReportShape r;
    for (int i = 1; i <= 100; ++i) {
        const QString h = QStringLiteral("第%1节").arg(i);
        r.markdown += QStringLiteral("## ") + h + QStringLiteral("\n\n");
        r.texts << h;
        r.headings << h;
        addLineRun(r, QStringLiteral("第%1节第%2行：渠道库存处于健康区间，批价企稳").arg(i), 5 + int(rng.bounded(40)));
        const int shorts = int(rng.bounded(4));
        for (int k = 0; k < shorts; ++k) {
            const QString p = QStringLiteral("第%1节短段%2。").arg(i).arg(k);
            r.markdown += p + QStringLiteral("\n\n");
            r.texts << p;
        }
    }
    return r;
}

// A table of the revenue of five companies over `years` years from 2000 (or later, so the last is
// 2024): the company names label the rows. No value is part of another or of two read together.
inline ReportShape revenueTable(int years, int parts) {
    ReportShape r;
    r.columns = years + 1;
    r.parts = parts;
    const QStringList companies = {QStringLiteral("贵州茅台"), QStringLiteral("五粮液"), QStringLiteral("泸州老窖"),
                                   QStringLiteral("山西汾酒"), QStringLiteral("洋河股份")};
    const QString before = QStringLiteral("各家历年营收如下（单位：亿元）。");
    r.markdown = before + QStringLiteral("\n\n| 公司 |");
    r.texts << before;
    r.cells << QStringLiteral("公司");
    for (int y = 2025 - years; y <= 2024; ++y) {
        const QString cell = QStringLiteral("%1年营收（亿元）").arg(y);
        r.markdown += QLatin1Char(' ') + cell + QStringLiteral(" |");
        r.cells << cell;
    }
    r.markdown += QStringLiteral("\n|---|") + QStringLiteral("---:|").repeated(years) + QLatin1Char('\n');
    for (int row = 1; row <= companies.size(); ++row) {
        r.markdown += QStringLiteral("| ") + companies[row - 1] + QStringLiteral(" |");
        r.cells << companies[row - 1];
        for (int c = 1; c <= years; ++c) {
            const QString cell =
                QStringLiteral("%1.%2").arg(row * 100 + c).arg((row * 7 + c) % 100, 2, 10, QLatin1Char('0'));
            r.markdown += QLatin1Char(' ') + cell + QStringLiteral(" |");
            r.cells << cell;
        }
        r.markdown += QLatin1Char('\n');
    }
    const QString after = QStringLiteral("数据来源：历年年报。");
    r.markdown += QLatin1Char('\n') + after + QLatin1Char('\n');
    r.texts << after;
    return r;
}

// Task lists, bulleted, nested and numbered: each item reads back with the mark of its state, done
// and not done told apart.
inline ReportShape taskLists() {
    ReportShape r;
    r.markdown = QStringLiteral(
        "## 跟踪清单\n\n"
        "- [x] 完成渠道调研\n- [ ] 跟踪批价变化\n  - [x] 走访经销商\n  - [ ] 复核库存数据\n- 普通要点\n\n"
        "1. [x] 复核财报数据\n2. [ ] 更新盈利预测\n");
    r.texts << QStringLiteral("跟踪清单") << QStringLiteral("■ 完成渠道调研") << QStringLiteral("□ 跟踪批价变化")
            << QStringLiteral("■ 走访经销商") << QStringLiteral("□ 复核库存数据") << QStringLiteral("• 普通要点")
            << QStringLiteral("1. ■ 复核财报数据") << QStringLiteral("2. □ 更新盈利预测");
    r.headings << QStringLiteral("跟踪清单");
    r.absent << QStringLiteral("[x]") << QStringLiteral("[ ]");
    return r;
}

// Line break tags in table cells and paragraphs, and HTML comments, which print nothing.
inline ReportShape breakTagsAndComments() {
    ReportShape r;
    r.markdown = QStringLiteral(
        "<!-- 生成于内部流水线，勿外传 -->\n\n"
        "## 要点<!-- 标题备注 -->\n\n"
        "| 指标 | 变化 |\n|---|---|\n"
        "| 营收 | 营收增长<br>毛利率下降 |\n"
        "| 利润 | 净利润回升<br/>费用率下降<br />现金流改善 |\n"
        "| 估值 | <BR>低于历史中枢 |\n\n"
        "结论一<br>结论二<!-- 行内备注 -->继续写\n\n"
        "<b>原样保留</b>\n");
    r.texts << QStringLiteral("要点") << QStringLiteral("指标") << QStringLiteral("变化") << QStringLiteral("营收")
            << QStringLiteral("营收增长") << QStringLiteral("毛利率下降") << QStringLiteral("利润")
            << QStringLiteral("净利润回升") << QStringLiteral("费用率下降") << QStringLiteral("现金流改善")
            << QStringLiteral("估值") << QStringLiteral("低于历史中枢") << QStringLiteral("结论一")
            << QStringLiteral("结论二继续写") << QStringLiteral("<b>原样保留</b>");
    r.headings << QStringLiteral("要点");
    r.absent << QStringLiteral("<br") << QStringLiteral("<BR") << QStringLiteral("<!--") << QStringLiteral("-->")
             << QStringLiteral("勿外传") << QStringLiteral("备注");
    r.ownLines << QStringLiteral("营收增长") << QStringLiteral("毛利率下降") << QStringLiteral("净利润回升")
               << QStringLiteral("费用率下降") << QStringLiteral("现金流改善") << QStringLiteral("结论一")
               << QStringLiteral("结论二");
    return r;
}

// Lists and quotes nested past the depth where the tree stops descending, a link on every level:
// each level keeps its link's address and its own line.
inline ReportShape deepLinks() {
    ReportShape r;
    for (int k = 1; k <= 20; ++k) {
        const QString text = QStringLiteral("第%1层要点").arg(k);
        const QString url = QStringLiteral("https://l.example/%1").arg(k);
        r.markdown += QString((k - 1) * 2, QLatin1Char(' ')) + QStringLiteral("- ") + text +
                      QStringLiteral(" [来源%1](%2)\n").arg(k).arg(url);
        r.texts << text + QStringLiteral(" 来源%1 (%2)").arg(k).arg(url);
        r.ownLines << text;
    }
    r.markdown += QLatin1Char('\n');
    for (int k = 1; k <= 40; ++k) {
        const QString text = QStringLiteral("第%1层引用").arg(k);
        const QString url = QStringLiteral("https://q.example/%1").arg(k);
        const QString marks = QStringLiteral("> ").repeated(k);
        r.markdown +=
            marks + text + QStringLiteral(" [出处%1](%2)\n").arg(k).arg(url) + marks.trimmed() + QLatin1Char('\n');
        r.texts << text + QStringLiteral(" 出处%1 (%2)").arg(k).arg(url);
        r.ownLines << text;
    }
    return r;
}

}  // namespace readback
