#pragma once

// The research report the benchmarks open and export: a title, then numbered sections of a
// heading, a paragraph, lists, a table of eight companies and a note.

#include <QString>

namespace benchreport {

inline QString title() {
    return QStringLiteral("# 新能源汽车产业链年度深度研究报告\n\n");
}

// Section `i` (from 1).
inline QString section(int i) {
    QString s;
    s += QStringLiteral("## %1. 第 %1 部分：行业景气与公司跟踪\n\n").arg(i);
    s += QStringLiteral(
        "本部分梳理上游锂资源、中游电池与下游整车的供需格局。**核心结论**：碳酸锂价格企稳，电池环节集中度继续提升，"
        "整车价格战仍在延续，*盈利分化*加剧。我们维持行业“推荐”评级，重点关注具备成本优势与全球化布局的龙头公司，"
        "并提示原材料价格波动、海外政策变化与需求不及预期等风险。\n\n");
    s += QStringLiteral(
        "- 上游：锂矿产能释放节奏放缓，库存去化\n- 中游：磷酸铁锂份额提升至 68%\n  - 4680 大圆柱量产推进\n"
        "- 下游：渗透率突破 45%，出口维持高增\n\n");
    s += QStringLiteral("1. 跟踪月度销量与排产\n2. 跟踪电池装机与价格\n3. 跟踪海外政策\n\n");
    s += QStringLiteral("| 公司 | 代码 | 营收(亿元) | 同比 | 净利润(亿元) | PE |\n|---|---|---:|---:|---:|---:|\n");
    for (int r = 0; r < 8; ++r)
        s += QStringLiteral("| 样本公司%1 | 30%2 | %3 | %4% | %5 | %6 |\n")
                 .arg(r + 1)
                 .arg(1000 + i * 10 + r)
                 .arg(100 + r * 37 + i)
                 .arg(5 + r * 2)
                 .arg(10 + r * 3)
                 .arg(18 + r);
    s += QStringLiteral("\n> 注：数据来源于公司公告与行业协会，仅供研究参考。\n\n");
    return s;
}

// The report of `sections` sections.
inline QString ofSections(int sections) {
    QString s = title();
    for (int i = 1; i <= sections; ++i) s += section(i);
    return s;
}

// The shortest report of at least `bytes` of UTF-8.
inline QString ofSize(qsizetype bytes) {
    QString s = title();
    qsizetype size = s.toUtf8().size();
    for (int i = 1; size < bytes; ++i) {
        const QString next = section(i);
        s += next;
        size += next.toUtf8().size();
    }
    return s;
}

}  // namespace benchreport
