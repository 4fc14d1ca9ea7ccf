// A long task report opened in the report viewer, as a user meets it: the time from the report's
// answer to its first screen drawn (target: at most 300 ms), the longest the window's event loop
// waits while the rest is laid out (target: at most 50 ms), and the time until the whole report is
// laid out; for reports of 100 KB, 1 MB and 4 MB.
#include "design/theme/app_theme.h"
#include "design/widgets/markdown_view.h"
#include "features/tasks/task_report_viewer.h"
#include "research_report.h"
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
    const QString text = benchreport::ofSize(state.range(0) * 1024);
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
