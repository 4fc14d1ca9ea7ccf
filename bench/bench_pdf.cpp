// The Markdown-to-PDF export of a 30-page research report (headings, paragraphs of Chinese text,
// lists and tables): the steady cost once the fonts are loaded (target: at most 1 s), the first
// export of a process (fonts located and read), the fonts' load alone, and the file size; a
// 40-section report of short sections; a report whose page ends fall among headings; one of
// paragraphs written as line runs; a report whose tables mark rows with emoji and dingbats; reports
// of 100 KB and 1 MB, whose cost grows linearly; and a 1 MB report and the first export of a
// process saved while the event loop runs, with the longest wait of that loop, and the 1 MB
// report's export stopped midway.
#include "research_report.h"
#include "utils/logger.h"
#include "utils/pdf/font_locator.h"
#include "utils/pdf/md_to_pdf_converter.h"

#include <benchmark/benchmark.h>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

namespace {

int pagesOf(const QByteArray &pdf) {
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf).count(page));
}

QString thirtyPages() {
    static const QString text = [] {
        int sections = 10;
        while (pagesOf(*MdToPdfConverter::convert(benchreport::ofSections(sections), QStringLiteral("t"))) < 30)
            sections += 2;
        return benchreport::ofSections(sections);
    }();
    return text;
}

void BM_ThirtyPageReport(benchmark::State &state) {
    const QString text = thirtyPages();
    QByteArray pdf;
    for (auto _ : state) {
        pdf = *MdToPdfConverter::convert(text, QStringLiteral("新能源汽车产业链年度深度研究报告"));
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["pages"] = pagesOf(pdf);
    state.counters["bytes"] = double(pdf.size());
    state.counters["chars"] = double(text.size());
}
BENCHMARK(BM_ThirtyPageReport)->Unit(benchmark::kMillisecond)->MinTime(3);

// The shape of the report that once lost its second half, 40 sections of it: a heading, a paragraph
// of three sentences of about 57 characters, a two-item list and a closing line per section.
QString fortySections() {
    QString s;
    for (int i = 1; i <= 40; ++i) {
        s += QStringLiteral("## 第 %1 节\n\n").arg(i);
        for (int k = 0; k < 3; ++k)
            s += QStringLiteral(
                     "第%1节第%"
                     "2句：公司所处行业景气度持续回升，核心产品的市场份额稳步提升，盈利能力与现金流表现优于同业平均水平"
                     "并保持稳定增长。")
                     .arg(i)
                     .arg(k);
        s += QStringLiteral("\n\n- 第%1节要点一：收入增长\n- 第%1节要点二：利润改善\n\n第%1节小结：维持推荐评级。\n\n")
                 .arg(i);
    }
    return s;
}

void BM_FortySections(benchmark::State &state) {
    const QString text = fortySections();
    QByteArray pdf;
    for (auto _ : state) {
        pdf = *MdToPdfConverter::convert(text, QStringLiteral("四十节报告"));
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["pages"] = pagesOf(pdf);
    state.counters["bytes"] = double(pdf.size());
}
BENCHMARK(BM_FortySections)->Unit(benchmark::kMillisecond)->MinTime(2);

// About 30 pages of sections that open with three headings in a row and run on for varied lengths,
// so that many page ends fall among headings and the page rule moves them to the next page.
QString headingRuns() {
    QString s;
    for (int i = 1; i <= 72; ++i) {
        s += QStringLiteral("## 第 %1 节\n\n### 小节\n\n#### 细目\n\n").arg(i);
        const int sentences = 1 + int((quint32(i) * 2654435761u) >> 29);  // 1 to 8, scattered
        for (int k = 0; k < sentences; ++k)
            s += QStringLiteral(
                     "第%1节第%2句：公司所处行业景气度持续回升，核心产品的市场份额稳步提升，盈利能力与现金流表现"
                     "优于同业平均水平并保持稳定增长。")
                     .arg(i)
                     .arg(k);
        s += QStringLiteral("\n\n- 第%1节要点一：收入增长\n- 第%1节要点二：利润改善\n\n").arg(i);
        if (i % 3 == 0) s += QStringLiteral("| 指标 | 数值 |\n|---|---|\n| 营收 | 12.5 |\n| 净利润 | 3.2 |\n\n");
    }
    return s;
}

void BM_HeadingRunsAtPageEnds(benchmark::State &state) {
    const QString text = headingRuns();
    QByteArray pdf;
    for (auto _ : state) {
        pdf = *MdToPdfConverter::convert(text, QStringLiteral("标题连排报告"));
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["pages"] = pagesOf(pdf);
}
BENCHMARK(BM_HeadingRunsAtPageEnds)->Unit(benchmark::kMillisecond)->MinTime(2);

// About 30 pages written as manuals and changelogs are: paragraphs of short lines (kept as line
// breaks), so page ends fall inside paragraphs and the page rules run more than one round.
QString lineRuns() {
    QString s = QStringLiteral("# 逐行记录\n\n");
    for (int i = 1; i <= 260; ++i) {
        if (i % 12 == 1) s += QStringLiteral("## 第 %1 组\n\n").arg(i / 12 + 1);
        const int lines = 2 + (i * 7) % 5;
        for (int k = 0; k < lines; ++k)
            s += QStringLiteral("第%1段第%2行：渠道库存处于健康区间，批价企稳，10～20% 的区间 – 持续跟踪\n")
                     .arg(i)
                     .arg(k);
        s += QLatin1Char('\n');
    }
    return s;
}

void BM_LineRunsAcrossPageEnds(benchmark::State &state) {
    const QString text = lineRuns();
    QByteArray pdf;
    for (auto _ : state) {
        pdf = *MdToPdfConverter::convert(text, QStringLiteral("逐行记录"));
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["pages"] = pagesOf(pdf);
}
BENCHMARK(BM_LineRunsAcrossPageEnds)->Unit(benchmark::kMillisecond)->MinTime(2);

// The 30-page report with its tables' rows marked by emoji and dingbats and its names in accented
// Latin: the fallback faces draw, and the text layer names the emoji above U+FFFF.
void BM_ThirtyPagesWithEmoji(benchmark::State &state) {
    QString text = thirtyPages();
    text.replace(QStringLiteral("| PE |"), QStringLiteral("| 是否推荐 ✅ |"))
        .replace(QRegularExpression(QStringLiteral("\\| (\\d+) \\|\\n")), QStringLiteral("| 📈 ✔ \\1 |\n"))
        .replace(QStringLiteral("样本公司"), QStringLiteral("Škoda Erdoğan "));
    QByteArray pdf;
    for (auto _ : state) {
        pdf = *MdToPdfConverter::convert(text, QStringLiteral("新能源汽车产业链年度深度研究报告 📈"));
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["pages"] = pagesOf(pdf);
    state.counters["bytes"] = double(pdf.size());
}
BENCHMARK(BM_ThirtyPagesWithEmoji)->Unit(benchmark::kMillisecond)->MinTime(3);

// The report of about N KB of Markdown (100 KB is some 60 pages, 1 MB some 600): the cost of a
// conversion grows with the report's size and no faster (target: 1 MB at most 1.1 times ten times
// 100 KB, and at most 3 s on one core).
void BM_ReportOfSize(benchmark::State &state) {
    const QString text = benchreport::ofSize(state.range(0) * 1024);
    QByteArray pdf;
    for (auto _ : state) {
        pdf = *MdToPdfConverter::convert(text, QStringLiteral("长报告"));
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["pages"] = pagesOf(pdf);
    state.counters["markdown_bytes"] = double(text.toUtf8().size());
    // Seconds per 100 KB of the report.
    state.counters["s_per_100KB"] =
        benchmark::Counter(double(text.toUtf8().size()) / 102400.0,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReportOfSize)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->MinTime(3);

// The first export of a process: the fonts are located, read and registered too.
void BM_FirstExportWithFonts(benchmark::State &state) {
    const QString text = thirtyPages();
    for (auto _ : state) {
        pdf::FontLocator fresh;
        MdToPdfConverter::setFontLocatorForTests(&fresh);
        benchmark::DoNotOptimize(MdToPdfConverter::convert(text, QStringLiteral("t"))->size());
        MdToPdfConverter::setFontLocatorForTests(nullptr);
    }
}
BENCHMARK(BM_FirstExportWithFonts)->Unit(benchmark::kMillisecond)->Iterations(3);

// The fonts alone, located, read and registered, up to the first text set in them (the font
// database reads its fonts again after fonts were added): the Chinese font without (0) and with (1)
// the fallback faces, whose own load is the difference.
void BM_LoadFonts(benchmark::State &state) {
    for (auto _ : state) {
        pdf::FontCandidates candidates = pdf::defaultFontCandidates();
        if (state.range(0) == 0) candidates.fallbacks.clear();
        pdf::FontLocator fresh(candidates);
        const std::optional<pdf::PdfFonts> fonts = fresh.fonts();
        benchmark::DoNotOptimize(QFontMetricsF(QFont(fonts->family)).horizontalAdvance(QStringLiteral("字")));
    }
}
BENCHMARK(BM_LoadFonts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Saves `text` as an export from the window does it, while the event loop runs: the path saved
// (none after a failure) and, in `longest`, the longest the loop waited between two turns
// meanwhile, measured by a timer that asks for a turn every millisecond.
// `stand`, when given, is the longest the export's percent stood still meanwhile.
std::optional<QString> saveWhileLoopRuns(const QString &text, const QString &path, const QString &title,
                                         qint64 &longest, qint64 *stand = nullptr) {
    QEventLoop loop;
    QElapsedTimer sinceTurn, sinceMove;
    sinceTurn.start();
    sinceMove.start();
    longest = 0;
    if (stand) *stand = 0;
    auto progress = std::make_shared<MdToPdfConverter::Progress>();
    int percent = -1;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTurn.restart());
        if (const int now = progress->percent(); now != percent) {
            if (stand && percent >= 0) *stand = std::max(*stand, sinceMove.elapsed());
            percent = now;
            sinceMove.restart();
        }
    });
    std::optional<QString> saved;
    auto exportReport = [&]() -> QCoro::Task<> {
        saved = (co_await MdToPdfConverter::save(text, path, title, progress)).path;
        loop.quit();
    };
    ticks.start();
    QCoro::Task<> running = exportReport();
    loop.exec();
    // The last stretch too: up to the saved file's answer.
    longest = std::max(longest, sinceTurn.elapsed());
    if (stand) *stand = std::max(*stand, sinceMove.elapsed());
    ticks.stop();
    return saved;
}

// A long report (the argument's KB of Markdown: 1 MB is some 600 pages) saved as an export from the
// window does it, the file written too: the time to the saved file, the longest the event loop
// waits meanwhile (target: at most 50 ms), and the longest the percent stands still.
void BM_LongReportEventLoopStall(benchmark::State &state) {
    const QString text = benchreport::ofSize(state.range(0) * 1024);
    QTemporaryDir dir;
    qint64 longest = 0, stand = 0;
    int pages = 0;
    for (auto _ : state) {
        const std::optional<QString> saved = saveWhileLoopRuns(text, dir.filePath(QStringLiteral("长报告.pdf")),
                                                               QStringLiteral("长报告"), longest, &stand);
        if (!saved) state.SkipWithError("the export failed");
        state.PauseTiming();  // counting the pages is no part of the export
        QFile file(saved.value_or(QString()));
        if (file.open(QIODevice::ReadOnly)) pages = pagesOf(file.readAll());
        if (saved) QFile::remove(*saved);
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = double(longest);
    state.counters["percent_stand_ms"] = double(stand);
    state.counters["pages"] = pages;
    state.counters["markdown_bytes"] = double(text.toUtf8().size());
}
BENCHMARK(BM_LongReportEventLoopStall)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same report's export stopped midway (as closing its viewer does): the time from the stop to
// the export's end.
void BM_LongReportStop(benchmark::State &state) {
    const QString text = benchreport::ofSize(1024 * 1024);
    QTemporaryDir dir;
    for (auto _ : state) {
        QEventLoop loop;
        auto progress = std::make_shared<MdToPdfConverter::Progress>();
        QElapsedTimer sinceStop;
        auto exportReport = [&]() -> QCoro::Task<> {
            co_await MdToPdfConverter::save(text, dir.filePath(QStringLiteral("停止.pdf")), QStringLiteral("t"),
                                            progress);
            loop.quit();
        };
        QTimer::singleShot(state.range(0), [&] {
            progress->cancelled = true;
            sinceStop.start();
        });
        QCoro::Task<> running = exportReport();
        loop.exec();
        state.SetIterationTime(sinceStop.isValid() ? double(sinceStop.nsecsElapsed()) * 1e-9 : 0);
    }
}
BENCHMARK(BM_LongReportStop)->Arg(300)->Arg(1500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The first export of a process saved from the window, the fonts located, read and registered
// meanwhile: the longest the event loop waits (target: at most 50 ms, as for the long report).
void BM_FirstExportEventLoopStall(benchmark::State &state) {
    const QString text = thirtyPages();
    QTemporaryDir dir;
    qint64 longest = 0, worst = 0;
    for (auto _ : state) {
        pdf::FontLocator fresh;
        MdToPdfConverter::setFontLocatorForTests(&fresh);
        const std::optional<QString> saved =
            saveWhileLoopRuns(text, dir.filePath(QStringLiteral("首次导出.pdf")), QStringLiteral("t"), longest);
        MdToPdfConverter::setFontLocatorForTests(nullptr);
        if (!saved) state.SkipWithError("the export failed");
        if (saved) QFile::remove(*saved);
        worst = std::max(worst, longest);
    }
    state.counters["stall_ms"] = double(worst);
}
BENCHMARK(BM_FirstExportEventLoopStall)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Logger::setConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
