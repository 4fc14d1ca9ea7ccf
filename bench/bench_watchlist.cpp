// The add-stock dialog over the packaged dictionary: one keystroke to the first page of results,
// that is the search the 300 ms pause releases, the result model and the list's layout of its
// rows (the paint follows in the next frame). Target: at most 1 ms per keystroke.
#include "data/local/stock_dict_manager.h"
#include "data/network/dio_client.h"
#include "features/watchlist/add_stock_dialog.h"
#include "features/watchlist/watchlist_state.h"
#include "utils/app_paths.h"
#include "utils/atomic_file.h"
#include "utils/clock.h"
#include "utils/logger.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The pause after typing, released by hand.
class PauseTimers : public WatchlistTimers {
public:
    std::function<void()> pending;
    std::unique_ptr<WatchlistTimer> startSingleShot(std::chrono::milliseconds, std::function<void()> fire) override {
        pending = std::move(fire);
        return std::make_unique<WatchlistTimer>();
    }
    void release() {
        if (auto f = std::exchange(pending, nullptr)) f();
    }
};

// A watchlist page's state holding the packaged dictionary as its copy, and one open dialog.
struct World {
    QTemporaryDir dir;
    std::unique_ptr<StockDictManager> manager;
    std::unique_ptr<WatchlistState> page;
    std::shared_ptr<PauseTimers> timers = std::make_shared<PauseTimers>();
    QWidget window;
    AddStockDialog *dialog = nullptr;

    World() {
        AppPaths::setSupportDirForTests(dir.path());
        const QList<StockDictItem> items = StockDictManager::loadFromAssets();
        AtomicFile::write(AppPaths::file(StockDictManager::kDictFile), StockDictItem::listToJson(items));
        QFile meta(AppPaths::file(StockDictManager::kMetaFile));
        if (meta.open(QIODevice::WriteOnly))
            meta.write(StockDictManager::Meta{20250601, Clock::nowMs(), items.size()}.toJson());
        meta.close();
        manager = std::make_unique<StockDictManager>(DioClient::instance());
        WatchlistDeps deps;
        deps.dictionary = manager.get();
        deps.timers = timers;
        page = std::make_unique<WatchlistState>(std::move(deps));
        QCoro::waitFor(page->loadDict());
        window.resize(1280, 800);
        window.show();
        dialog = new AddStockDialog(&window, page.get(), timers);
        QApplication::processEvents();
    }
    ~World() { AppPaths::setSupportDirForTests(QString()); }

    // One keystroke: the field's text, the released pause, the first page laid out.
    qsizetype keystroke(const QString &text) {
        dialog->search().onSearchChanged(text);
        timers->release();
        dialog->results()->doItemsLayout();
        return dialog->search().totalCount();
    }
};

World &world() {
    static World *w = new World;
    return *w;
}

QStringList prefixes(const QString &typed) {
    QStringList out;
    for (qsizetype n = 1; n <= typed.size(); ++n) out << typed.left(n);
    return out;
}

void typing(benchmark::State &state, const char *typed) {
    World &w = world();
    const QStringList keys = prefixes(QString::fromUtf8(typed));
    qsizetype found = 0;
    for (auto _ : state) {
        for (const QString &k : keys) found = w.keystroke(k);
        // Back to an empty field between rounds, as a new search would start.
        w.keystroke(QString());
    }
    state.counters["entries"] = double(w.page->dictionary()->size());
    state.counters["last_matches"] = double(found);
    state.counters["per_key"] = benchmark::Counter(
        double(keys.size() + 1), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(typing, code_600519, "600519")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typing, code_300750, "300750")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typing, name_贵州茅台, "贵州茅台")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typing, initials_gzmt, "gzmt")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typing, initials_ZXGJ, "ZXGJ")->Unit(benchmark::kMicrosecond);

// The widest keystrokes: two characters that match a whole board.
void wide(benchmark::State &state, const char *query) {
    World &w = world();
    const QString q = QString::fromUtf8(query);
    qsizetype found = 0;
    for (auto _ : state) {
        found = w.keystroke(q);
        state.PauseTiming();
        w.keystroke(QString());
        state.ResumeTiming();
    }
    state.counters["matches"] = double(found);
}
BENCHMARK_CAPTURE(wide, code_60, "60")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(wide, code_00, "00")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(wide, code_30, "30")->Unit(benchmark::kMicrosecond);

// "加载更多": one more page of 20 onto the wide result.
void loadMore(benchmark::State &state) {
    World &w = world();
    for (auto _ : state) {
        state.PauseTiming();
        w.keystroke(QStringLiteral("60"));
        state.ResumeTiming();
        w.dialog->search().loadMore();
        w.dialog->results()->doItemsLayout();
    }
}
BENCHMARK(loadMore)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Logger::setConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
