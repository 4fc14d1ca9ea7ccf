// Costs of showing a transcript: a restored 200-message thread built as one widget per bubble
// (every bubble at once) against the lazy list that builds only the rows in view, and one poll
// tick's update of the streaming bubble while a long Markdown answer (or its last table) grows.
#include "data/models/chat_message.h"
#include "design/theme/app_theme.h"
#include "features/chat/chat_markdown_style.h"
#include "features/chat/message_bubble.h"
#include "features/chat/message_list_view.h"
#include "utils/logger.h"
#include "utils/markdown/markdown_document.h"

#include <benchmark/benchmark.h>
#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPixmap>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWidget>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Stands in for the chat page's transcript model.
class MessagesModel : public QAbstractListModel {
public:
    void setMessages(const QList<ChatMessage> &messages) {
        beginResetModel();
        messages_ = messages;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(messages_.size()); }
    QVariant data(const QModelIndex &index, int role) const override {
        if (role != MessageListView::kMessageRole || index.row() >= messages_.size()) return {};
        return QVariant::fromValue(messages_[index.row()]);
    }

private:
    QList<ChatMessage> messages_;
};

ToolStep step(int i, const QString &name) {
    ToolStep s;
    s.id = QStringLiteral("c%1").arg(i);
    s.name = name;
    s.args = {{QStringLiteral("query"), QStringLiteral("600519 财报 第 %1 期").arg(i)}};
    s.result = QStringLiteral("检索到 5 条结果");
    return s;
}

// One answer of a research run: headings, paragraphs, a list, a table and a code block.
QString answerText(int i, int sections) {
    QString s = QStringLiteral("## 第 %1 个问题的结论\n\n").arg(i);
    for (int k = 0; k < sections; ++k) {
        s += QStringLiteral(
                 "### 要点 %1\n\n公司作为行业龙头，品牌壁垒深厚，渠道改革持续推进，**盈利能力**保持稳定，"
                 "估值处于历史中枢附近。详见 https://example.com/r/%2 。\n\n")
                 .arg(k + 1)
                 .arg(i);
        s += QStringLiteral("- 营收同比增长 %1%\n- 毛利率 91.2%\n- 经营性现金流充沛\n\n").arg(10 + k);
        if (k % 2 == 0)
            s += QStringLiteral(
                "| 指标 | 2023 | 2024 |\n|---|---:|---:|\n| 营收 | 1476.9 | 1708.9 |\n| 净利 | 747.3 | "
                "862.3 |\n\n");
        else
            s += QStringLiteral("```python\npe = price / eps\npb = price / bvps\n```\n\n");
    }
    return s;
}

QList<ChatMessage> thread(int messages) {
    QList<ChatMessage> out;
    for (int i = 0; out.size() < messages; ++i) {
        ChatMessage q;
        q.role = QStringLiteral("user");
        q.content = QStringLiteral("请分析第 %1 只股票的估值与现金流").arg(i);
        q.time = QStringLiteral("09:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
        out << q;
        if (out.size() >= messages) break;
        ChatMessage a;
        a.content = answerText(i, 3);
        a.reasoningContent = QStringLiteral("拆分问题并检索财报。");
        a.thinkingDuration = 12;
        a.toolSteps = {step(i, QStringLiteral("web_search")), step(i + 1, QStringLiteral("read_file")),
                       step(i + 2, QStringLiteral("task"))};
        a.time = q.time;
        out << a;
    }
    return out;
}

QWidget *window(int width, int height) {
    auto *w = new QWidget();
    w->resize(width, height);
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->show();
    return w;
}

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Every bubble built as a widget in one column (the form the lazy list replaces).
void BM_EagerColumn(benchmark::State &state) {
    const QList<ChatMessage> messages = thread(int(state.range(0)));
    for (auto _ : state) {
        QWidget *win = window(1280, 800);
        auto *column = new QVBoxLayout(win);
        for (const ChatMessage &m : messages) column->addWidget(new MessageBubble(m));
        column->activate();
        QPixmap frame(win->size());
        win->render(&frame);
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        delete win;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EagerColumn)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

// The lazy list over a model: from the rows being set to the first painted frame at the end.
void BM_ListFirstFrame(benchmark::State &state) {
    const QList<ChatMessage> messages = thread(int(state.range(0)));
    for (auto _ : state) {
        QWidget *win = window(1280, 800);
        auto *column = new QVBoxLayout(win);
        auto *view = new MessageListView(win);
        column->addWidget(view);
        column->activate();
        MessagesModel model;
        view->setModel(&model);
        model.setMessages(messages);
        view->scrollToBottom();
        QPixmap frame(win->size());
        win->render(&frame);
        benchmark::DoNotOptimize(frame);
        state.counters["built"] = view->builtRowCount();
        state.PauseTiming();
        delete win;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListFirstFrame)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(5);

// An answer that ends in a table of daily quotes, `rows` rows long.
QString tableAnswer(int rows) {
    QString s = QStringLiteral(
        "## 近期行情\n\n以下为逐日收盘数据，单位为元：\n\n| 日期 | 代码 | 名称 | 收盘价 | 涨跌幅 "
        "|\n|---|---|---|---:|---:|\n");
    for (int r = 0; r < rows; ++r)
        s += QStringLiteral("| 2024-%1-%2 | 6005%3 | 贵州茅台 | %4 | %5% |\n")
                 .arg(1 + r / 28 % 12, 2, 10, QLatin1Char('0'))
                 .arg(1 + r % 28, 2, 10, QLatin1Char('0'))
                 .arg(r % 100, 2, 10, QLatin1Char('0'))
                 .arg(1500 + (r * 37) % 300)
                 .arg(double((r * 13) % 21 - 10) / 10, 0, 'f', 1);
    return s;
}

// Poll ticks of a streaming answer: from `from` characters on, each tick adds `chunk` more (back to
// `from` at the end); the bubble updates, lays out and paints its last screen.
void streamTicks(benchmark::State &state, const QString &full, qsizetype from, qsizetype chunk) {
    QWidget *win = window(1280, 800);
    ChatMessage m;
    m.streaming = true;
    m.reasoningContent = QString();
    m.toolSteps = {step(1, QStringLiteral("web_search")), step(2, QStringLiteral("task"))};
    m.content = full.left(from);
    auto *bubble = new MessageBubble(m, win);
    bubble->setGeometry(0, 0, 1200, bubble->heightForWidth(1200));
    bubble->show();
    QPixmap frame(1200, 800);
    qsizetype length = m.content.size();
    double setMs = 0, measureMs = 0, paintMs = 0;
    for (auto _ : state) {
        length = length + chunk > full.size() ? from : length + chunk;
        m.content = full.left(length);
        QElapsedTimer t;
        t.start();
        bubble->setMessage(m);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const qint64 a = t.nsecsElapsed();
        const int h = bubble->heightForWidth(1200);
        bubble->setGeometry(0, 0, 1200, h);
        const qint64 b = t.nsecsElapsed();
        bubble->render(&frame, QPoint(), QRegion(0, std::max(0, h - 800), 1200, 800));
        benchmark::DoNotOptimize(frame);
        setMs += a / 1e6;
        measureMs += (b - a) / 1e6;
        paintMs += (t.nsecsElapsed() - b) / 1e6;
    }
    state.counters["set_ms"] = benchmark::Counter(setMs, benchmark::Counter::kAvgIterations);
    state.counters["measure_ms"] = benchmark::Counter(measureMs, benchmark::Counter::kAvgIterations);
    state.counters["paint_ms"] = benchmark::Counter(paintMs, benchmark::Counter::kAvgIterations);
    state.counters["chars"] = double(full.size());
    delete win;
}

// One poll tick: the streaming answer grew by a chunk.
void BM_StreamingTick(benchmark::State &state) {
    const QString full = answerText(1, int(state.range(0)));
    streamTicks(state, full, full.size() / 2, std::max<qsizetype>(1, full.size() / 400));
}
BENCHMARK(BM_StreamingTick)->Arg(8)->Arg(24)->Arg(80)->Unit(benchmark::kMillisecond);

// One poll tick while the answer's last block is a table of `range(0)` rows and growing: about
// half a row arrives per tick (the target is under 8 ms a tick).
void BM_StreamingTableTick(benchmark::State &state) {
    const int rows = int(state.range(0));
    const QString full = tableAnswer(rows + 400);
    const qsizetype from = tableAnswer(rows).size();
    streamTicks(state, full, from, 24);
}
BENCHMARK(BM_StreamingTableTick)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond);

// The parts of a tick: parsing, building the document, laying it out.
void BM_MarkdownParts(benchmark::State &state) {
    const QString text = answerText(1, int(state.range(0)));
    markdown::DocumentStyle style;
    style.body = QFont(QStringLiteral("Noto Sans CJK SC"));
    style.body.setPixelSize(14);
    QTextDocument doc;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const markdown::Node tree = markdown::parse(text);
        const qint64 parsed = t.nsecsElapsed();
        markdown::build(tree, doc, style);
        const qint64 built = t.nsecsElapsed();
        doc.setTextWidth(1100);
        benchmark::DoNotOptimize(doc.size());
        const qint64 laid = t.nsecsElapsed();
        state.counters["parse_ms"] = parsed / 1e6;
        state.counters["build_ms"] = (built - parsed) / 1e6;
        state.counters["layout_ms"] = (laid - built) / 1e6;
        doc.setTextWidth(-1);
    }
}
BENCHMARK(BM_MarkdownParts)->Arg(24)->Unit(benchmark::kMillisecond);

// One word behind `depth` nested quotes, parsed, built in the chat's style and laid out: the cost
// grows linearly with the depth (nested quotes once nested one table per level and doubled the
// layout time per level).
void BM_QuoteDepth(benchmark::State &state) {
    const QString text = QStringLiteral("> ").repeated(int(state.range(0))) + QStringLiteral("a");
    const markdown::DocumentStyle style = chat_markdown::style(Brightness::light, 1.0);
    QTextDocument doc;
    for (auto _ : state) {
        markdown::build(markdown::parse(text), doc, style);
        doc.setTextWidth(800);
        benchmark::DoNotOptimize(doc.size());
        doc.setTextWidth(-1);
    }
}
BENCHMARK(BM_QuoteDepth)->RangeMultiplier(2)->Range(1, 64)->Arg(50000)->Unit(benchmark::kMillisecond);

// A chain of nested quotes with a paragraph at every level (text grows with the depth).
void BM_QuoteChain(benchmark::State &state) {
    QString text;
    for (int i = 1; i <= state.range(0); ++i)
        text += QStringLiteral("> ").repeated(i) + QStringLiteral("第 %1 层的引用文字，带一点长度。\n").arg(i);
    const markdown::DocumentStyle style = chat_markdown::style(Brightness::light, 1.0);
    QTextDocument doc;
    for (auto _ : state) {
        markdown::build(markdown::parse(text), doc, style);
        doc.setTextWidth(800);
        benchmark::DoNotOptimize(doc.size());
        doc.setTextWidth(-1);
    }
}
BENCHMARK(BM_QuoteChain)->RangeMultiplier(2)->Range(1, 32)->Unit(benchmark::kMillisecond);

// Resident memory added by a restored 200-message thread shown in the lazy list.
void BM_ListMemory(benchmark::State &state) {
    const QList<ChatMessage> messages = thread(200);
    for (auto _ : state) {
        QWidget *win = window(1280, 800);
        auto *column = new QVBoxLayout(win);
        auto *view = new MessageListView(win);
        column->addWidget(view);
        column->activate();
        QApplication::processEvents();
        const long before = residentKb();
        MessagesModel model;
        view->setModel(&model);
        model.setMessages(messages);
        view->scrollToBottom();
        QPixmap frame(win->size());
        win->render(&frame);
        QApplication::processEvents();
        state.counters["added_MB"] = double(residentKb() - before) / 1024.0;
        delete win;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ListMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Logger::setConsoleEnabled(false);
    AppTheme::light().applyToApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
