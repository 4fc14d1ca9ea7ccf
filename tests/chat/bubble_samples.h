/*
 * Small factories fill ChatMessage and ToolStep values with fixed roles and times. Constant and
 * generated markdown strings supply the content that the bubble views are tested on.
 */
#pragma once

// Messages of a conversation as the chat engine hands them to the bubbles: questions, answers with
// reasoning, tool steps, tables, code and long text, and each kind of failure.

#include "data/models/chat_message.h"

#include <QJsonObject>

namespace samples {

// The id is the name plus "-id", so ids are distinct only when the names in one list are distinct.
inline ToolStep step(const QString &name, const QJsonObject &args, std::optional<QString> result) {
    ToolStep s;
    s.id = name + QStringLiteral("-id");
    s.name = name;
    s.args = args;
    s.result = std::move(result);
    return s;
}

inline ChatMessage user(const QString &text) {
    ChatMessage m;
    m.role = QStringLiteral("user");
    m.content = text;
    // Fixed time stamps keep every sample the same from one run to the next.
    m.time = QStringLiteral("09:41");
    return m;
}

inline ChatMessage assistant(const QString &content) {
    ChatMessage m;
    m.role = QStringLiteral("assistant");
    m.content = content;
    m.time = QStringLiteral("09:42");
    return m;
}

// Four steps that all carry a result, except the last one, which has none when lastRunning is set.
inline QList<ToolStep> researchSteps(bool lastRunning) {
    return {
        step(QStringLiteral("web_search"),
             {{QStringLiteral("query"), QStringLiteral("贵州茅台 2025 年报 营收 净利润")}}, QStringLiteral("ok")),
        step(QStringLiteral("ferro-fin-base_stock_quote"), {{QStringLiteral("code"), QStringLiteral("600519")}},
             QStringLiteral("ok")),
        step(QStringLiteral("task"),
             {{QStringLiteral("subagent_type"), QStringLiteral("财务分析")},
              {QStringLiteral("description"),
               QStringLiteral("拆解近三年的收入结构、毛利率与经营性现金流，并与同行业可比公司逐项对比，给出估值区间")}},
             QStringLiteral("ok")),
        step(QStringLiteral("write_file"),
             {{QStringLiteral("path"), QStringLiteral("/mnt/user-data/outputs/report.md")}},
             lastRunning ? std::nullopt : std::optional<QString>(QStringLiteral("ok")))};
}

// A table with left, right and centre column alignment, followed by bold and strikethrough text.
inline const char *kTableAnswer =
    "## 核心财务指标\n\n"
    "| 指标 | 2023 | 2024 | 同比 |\n"
    "|:---|---:|---:|:---:|\n"
    "| 营业收入（亿元） | 1,476.9 | 1,708.9 | +15.7% |\n"
    "| 归母净利润（亿元） | 747.3 | 862.3 | +15.4% |\n"
    "| 毛利率 | 91.9% | 92.0% | ~ |\n\n"
    "整体来看，**盈利能力保持稳定**，~~短期波动~~不改长期趋势。";

// Inline code, a fenced code block with a language tag, a quote, and one checked and one unchecked
// task item.
inline const char *kCodeAnswer =
    "可以用下面的 Python 代码计算 `PE` 与 `PB`：\n\n"
    "```python\n"
    "def valuation(price, eps, bvps):\n"
    "    # 市盈率与市净率\n"
    "    return price / eps, price / bvps\n"
    "```\n\n"
    "> 注意：每股收益应使用 TTM 口径。\n\n"
    "- [x] 取得最新股价\n"
    "- [ ] 核对每股净资产\n";

// Each section adds a heading, a paragraph with a link, a numbered list and a two-row table, so
// the length grows linearly with sections (six by default).
inline QString longAnswer(int sections = 6) {
    QString s = QStringLiteral("# 贵州茅台（600519）深度研究报告\n\n");
    for (int i = 1; i <= sections; ++i) {
        // Both %1 placeholders take i, giving for i = 2 the heading "## 2. 第 2 部分…".
        s += QStringLiteral("## %1. 第 %1 部分：经营与估值\n\n").arg(i);
        s += QStringLiteral(
                 "公司作为高端白酒龙头，品牌壁垒深厚，渠道改革持续推进。本节从收入、利润与现金流三个维度展开，"
                 "并结合行业景气度与宏观消费环境进行交叉验证，详见 https://example.com/report/%1 。\n\n")
                 .arg(i);
        s += QStringLiteral(
                 "1. 收入端：直销占比提升至 %1%，结构优化明显；\n2. 利润端：费用率稳中有降；\n"
                 "3. 现金流：经营性现金流净额与净利润匹配度高。\n\n")
                 .arg(40 + i);
        // For i = 2, arg(32) fills both placeholders, giving ROE 32% and 3.32% in the second row.
        s += QStringLiteral("| 项目 | 数值 |\n|---|---|\n| ROE | %1% |\n| 股息率 | 3.%1% |\n\n").arg(30 + i);
    }
    // A horizontal rule and a bold conclusion close the text once, after all the sections.
    s += QStringLiteral("---\n\n**结论**：维持“买入”评级。");
    return s;
}

}  // namespace samples
