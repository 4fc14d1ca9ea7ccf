// A long task report opened in the report viewer, as a user meets it: the time from the report's
// answer to its first screen drawn (target: at most 300 ms), the longest the window's event loop
// waits while the rest is laid out (target: at most 50 ms), and the time until the whole report is
// laid out; for reports of 100 KB, 1 MB and 4 MB.
#include "design/theme/app_theme.h"
#include "design/widgets/markdown_view.h"
#include "features/tasks/task_report_viewer.h"
#include "utils/async.h"
#include "utils/logger.h"

#include <benchmark/benchmark.h>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextDocument>
#include <QTimer>

namespace {

// How long after the viewer opens the report answers (it shows its spinner meanwhile).
constexpr int kAnswerAfterMs = 300;

// A research report of about `bytes` of UTF-8: sections of a heading, paragraphs, lists, a table
// and a note.
QString report(qsizetype bytes) {
    QString s = QStringLiteral("# 新能源汽车产业链年度深度研究报告\n\n");
    for (int i = 1; s.toUtf8().size() < bytes; ++i) {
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
    }
    return s;
}

// Watches the report's view: when its viewport is first drawn with the report, and when the whole
// report is laid out.
class ViewWatch : public QObject {
public:
    QElapsedTimer clock;
    qint64 firstScreen = -1;
    MarkdownView *view = nullptr;

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && view && watched == view->viewport() && firstScreen < 0 &&
            clock.isValid() && !view->document()->isEmpty())
            firstScreen = clock.elapsed();
        return false;
    }
};

void BM_OpenLongReport(benchmark::State &state) {
    const QString text = report(state.range(0) * 1024);
    qint64 first = 0, longest = 0, whole = 0;
    for (auto _ : state) {
        QWidget page;
        page.resize(1200, 800);
        page.show();
        QApplication::processEvents();
        ViewWatch watch;
        QElapsedTimer sinceTurn;
        qint64 gap = 0;
        bool answered = false;
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const qint64 g = sinceTurn.restart();
            if (answered) gap = std::max(gap, g);
        });
        // The report answers once the viewer shows its spinner: the clock starts with the answer.
        const TaskReportFetch fetch = [&](QString) -> QCoro::Task<ReportData> {
            co_await sleepMs(std::chrono::milliseconds(kAnswerAfterMs));
            answered = true;
            watch.clock.start();
            sinceTurn.restart();
            co_return ReportData{text};
        };
        TaskItem task;
        task.taskId = QStringLiteral("bench");
        task.taskName = QStringLiteral("长报告");
        ticks.start();
        sinceTurn.start();
        auto *viewer = new TaskReportViewer(
            &page, task, [] {}, [](const TaskItem &) {}, fetch);
        watch.view = viewer->markdownView();
        watch.view->viewport()->installEventFilter(&watch);
        viewer->show();
        const auto laidOut = [&] { return answered && watch.firstScreen >= 0 && watch.view->isLaidOut(); };
        while (!laidOut()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        gap = std::max(gap, sinceTurn.elapsed());
        whole = watch.clock.elapsed();
        ticks.stop();
        first = watch.firstScreen;
        longest = gap;
        delete viewer;
    }
    state.counters["first_screen_ms"] = double(first);
    state.counters["stall_ms"] = double(longest);
    state.counters["laid_out_ms"] = double(whole);
    state.counters["markdown_bytes"] = double(text.toUtf8().size());
}
BENCHMARK(BM_OpenLongReport)->Arg(100)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(1);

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
