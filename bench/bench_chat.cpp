// Costs of the chat transcript: converting a whole run of messages into bubbles, and one poll tick's
// merge of a run's first page into the placeholder row of a long transcript model.
#include "features/chat/chat_transcript.h"
#include "features/chat/run_transcript.h"
#include "utils/logger.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QJsonArray>

namespace rt = run_transcript;

namespace {

// Builds a human record whose question sits between BEGIN and END USER INPUT marker lines; the
// index appears both in the id "h<index>" and in the question text.
QJsonObject human(int index) {
    return {{QStringLiteral("type"), QStringLiteral("human")},
            {QStringLiteral("id"), QStringLiteral("h%1").arg(index)},
            {QStringLiteral("content"),
             QStringLiteral("--- BEGIN USER INPUT ---\n请分析第 %1 只股票的估值与现金流\n--- END USER INPUT ---")
                 .arg(index)}};
}

// Builds an ai record with a <think> block ahead of its text, a reasoning_content in
// additional_kwargs and one web_search tool call with id "c<index>". toolResult with the same
// index answers that call through its tool_call_id.
QJsonObject aiWithCall(int index) {
    return {{QStringLiteral("type"), QStringLiteral("ai")},
            {QStringLiteral("id"), QStringLiteral("a%1").arg(index)},
            {QStringLiteral("content"), QStringLiteral("<think>先查数据</think>正在检索第 %1 组数据").arg(index)},
            {QStringLiteral("additional_kwargs"),
             QJsonObject{{QStringLiteral("reasoning_content"), QStringLiteral("拆分问题并检索财报。")}}},
            {QStringLiteral("tool_calls"),
             QJsonArray{
                 QJsonObject{{QStringLiteral("id"), QStringLiteral("c%1").arg(index)},
                             {QStringLiteral("name"), QStringLiteral("web_search")},
                             {QStringLiteral("args"),
                              QJsonObject{{QStringLiteral("query"), QStringLiteral("600519 财报 %1").arg(index)}}}}}}};
}

// The growth figure is index % 30, so for example index 43 reports 13%.
QJsonObject toolResult(int index) {
    return {{QStringLiteral("type"), QStringLiteral("tool")},
            {QStringLiteral("id"), QStringLiteral("t%1").arg(index)},
            {QStringLiteral("tool_call_id"), QStringLiteral("c%1").arg(index)},
            {QStringLiteral("content"),
             QStringLiteral("检索到 5 条结果：营收同比增长 %1%，毛利率 91.2%。").arg(index % 30)}};
}

// The final answer of a group: Markdown with a heading and a list, a run of blank lines, an output
// file path and a trailing <memory> tag.
QJsonObject aiAnswer(int index) {
    return {{QStringLiteral("type"), QStringLiteral("ai")},
            {QStringLiteral("id"), QStringLiteral("f%1").arg(index)},
            {QStringLiteral("content"),
             QStringLiteral("## 结论 %1\n\n- 营收稳健增长；\n- 估值处于合理区间。\n\n\n\n已生成并保存至 "
                            "/mnt/user-data/outputs/r%1.md，请查看。\n<memory>偏好</memory>")
                 .arg(index)}};
}

// A run of `n` messages: questions, each answered after a chain of tool calls with their results.
QList<RunMessage> runOf(int count, const QString &runId) {
    // Each group adds ten records: a question, four call and result pairs, then the answer. For
    // count 500 that is exactly 50 groups. For other counts, the last group is cut off wherever
    // `add` stops.
    QList<RunMessage> out;
    int group = 0;
    while (out.size() < count) {
        // Once `count` records exist, `add` drops what it is given, so a group can end partway
        // through its chain.
        auto add = [&](QJsonObject record) {
            if (out.size() >= count) return;
            RunMessage message;
            message.runId = runId;
            // seq is the 1-based position in the list, so a run's seq values go from 1 to count
            // without gaps and in order.
            message.seq = out.size() + 1;
            message.content = std::move(record);
            // The minute is out.size() % 60, padded to two digits; for example, the 61st message
            // (out.size() 60) gets minute 00.
            message.createdAt = QStringLiteral("2026-03-07T01:%1:00Z").arg(out.size() % 60, 2, 10, QLatin1Char('0'));
            out << message;
        };
        add(human(group));
        for (int call = 0; call < 4; ++call) {
            // group * 10 + call gives each call its own id across groups while call stays under
            // 10; group 2, call 3 gives c23, which toolResult(23) answers.
            add(aiWithCall(group * 10 + call));
            add(toolResult(group * 10 + call));
        }
        add(aiAnswer(group));
        ++group;
    }
    return out;
}

// Times the whole conversion on each iteration: drop middleware, dedupe, sort by seq, convert to
// bubbles, then drop empty assistant bubbles.
void BM_ConvertRun(benchmark::State &state) {
    const QList<RunMessage> run = runOf(int(state.range(0)), QStringLiteral("run-1"));
    for (auto _ : state) {
        QList<RunMessage> ordered = rt::dedupeRunMessages(rt::dropMiddleware(run));
        // A stable sort keeps records with equal seq in the order dedupe left them. The input is
        // already in order, but the sort is still part of the timed work.
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const RunMessage &left, const RunMessage &right) { return left.seq < right.seq; });
        const QList<ChatMessage> bubbles =
            rt::filterEmptyAssistantMessages(rt::convertRunMessagesToChatMessages(ordered, QStringLiteral("th-1")));
        benchmark::DoNotOptimize(bubbles.size());
    }
}
// 500 records is 50 full question groups.
BENCHMARK(BM_ConvertRun)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_PollTickMerge(benchmark::State &state) {
    // The transcript model of 200 bubbles ending in the placeholder, and the run's first page of 50;
    // the page's last answer alternates, so every tick changes the placeholder's row.
    QList<ChatMessage> bubbles =
        rt::convertRunMessagesToChatMessages(runOf(1000, QStringLiteral("old")), QStringLiteral("th-1"));
    // Keeps the last range(0) - 1 bubbles so that, with the placeholder added, the model holds
    // range(0) rows (200 here).
    bubbles = bubbles.mid(bubbles.size() - int(state.range(0)) + 1);
    ChatMessage placeholder;
    placeholder.streaming = true;
    bubbles << placeholder;
    ChatTranscript model;
    model.reset(bubbles);
    // The placeholder is the last row, and every tick merges into it.
    const int row = model.size() - 1;
    int changedRows = 0;
    // Adds up the inclusive span of each dataChanged signal, so a signal covering rows 5 to 7
    // counts 3.
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&changedRows](const QModelIndex &top, const QModelIndex &bottom) {
                         changedRows += bottom.row() - top.row() + 1;
                     });
    // runOf(50) ends with aiAnswer(4), while runOf(49) stops at toolResult(43) before that answer.
    // So the two pages, used in turn, end in different records.
    QList<RunMessage> pages[2] = {runOf(50, QStringLiteral("run-2")), runOf(49, QStringLiteral("run-2"))};
    int tick = 0;
    for (auto _ : state) {
        // tick++ % 2 switches between the two pages on consecutive iterations.
        const QList<RunMessage> &page = pages[tick++ % 2];
        const QList<ChatMessage> converted = rt::convertRunMessagesToChatMessages(page, QStringLiteral("th-1"));
        // Its result is dereferenced on the next line with no check.
        const auto fresh = rt::freshAnswer(model.messages(), converted);
        model.replace(row, rt::mergeBubble(model.at(row), *fresh, false));
    }
    state.counters["bubbles"] = double(model.size());
    // The average number of rows reported changed per tick across all iterations.
    state.counters["rowsChangedPerTick"] = double(changedRows) / double(state.iterations());
}
BENCHMARK(BM_PollTickMerge)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

// Only a core application is created, since no widgets are built here; the console logger is
// turned off before any benchmark runs.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Logger::setConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
