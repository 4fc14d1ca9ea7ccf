// The stock dictionary's hot paths: the add-stock search at every keystroke over the whole packaged
// dictionary, and loading the dictionary from the packaged asset and from the dictionary file.
// Targets: at most 0.2 ms per keystroke, at most 30 ms to load the asset.
#include "data/local/stock_dict_manager.h"
#include "data/local/stock_dict_search.h"
#include "data/models/stock_dict_models.h"
#include "data/network/dio_client.h"
#include "utils/app_paths.h"
#include "utils/atomic_file.h"
#include "utils/clock.h"
#include "utils/logger.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QList<StockDictItem> &dictionary() {
    static const QList<StockDictItem> items = StockDictManager::loadFromAssets();
    return items;
}

const StockDictIndex &index() {
    static const StockDictIndex i(dictionary());
    return i;
}

// What the user types, one key at a time; every prefix is one search.
QStringList keystrokes(const QString &typed) {
    QStringList out;
    for (qsizetype n = 1; n <= typed.size(); ++n) out << typed.left(n);
    return out;
}

// One keystroke: rank every match (their count decides "加载更多") and build the first page.
void searchTyping(benchmark::State &state, const char *typed) {
    const QStringList keys = keystrokes(QString::fromUtf8(typed));
    const StockDictIndex &idx = index();
    qsizetype found = 0;
    for (auto _ : state) {
        for (const QString &k : keys) {
            const QList<qint32> ranked = idx.match(k);
            auto shown = idx.itemsAt(ranked, StockDictIndex::kPageSize);
            found = ranked.size();
            benchmark::DoNotOptimize(shown);
        }
    }
    state.counters["entries"] = double(idx.size());
    state.counters["last_matches"] = double(found);
    // Seconds per keystroke.
    state.counters["per_key"] = benchmark::Counter(
        double(keys.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(searchTyping, code_600519, "600519")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(searchTyping, code_300750, "300750")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(searchTyping, name_贵州茅台, "贵州茅台")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(searchTyping, name_中国平安, "中国平安")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(searchTyping, initials_gzmt, "gzmt")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(searchTyping, initials_ZXGJ, "ZXGJ")->Unit(benchmark::kMicrosecond);

// The widest single keystrokes: two keys that match a whole board. "page" builds the first 20
// entries as a keystroke does; "all" builds every matching entry.
void searchWide(benchmark::State &state, const char *query, bool all) {
    const QString q = QString::fromUtf8(query);
    const StockDictIndex &idx = index();
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<qint32> ranked = idx.match(q);
        auto shown = idx.itemsAt(ranked, all ? -1 : StockDictIndex::kPageSize);
        found = ranked.size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["matches"] = double(found);
}
BENCHMARK_CAPTURE(searchWide, code_60_page, "60", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(searchWide, code_30_page, "30", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(searchWide, initials_zx_page, "zx", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(searchWide, code_60_all, "60", true)->Unit(benchmark::kMicrosecond);

// Once per dictionary change.
void buildIndex(benchmark::State &state) {
    for (auto _ : state) {
        StockDictIndex idx(dictionary());
        benchmark::DoNotOptimize(idx);
    }
}
BENCHMARK(buildIndex)->Unit(benchmark::kMillisecond);

void loadAsset(benchmark::State &state) {
    qsizetype n = 0;
    for (auto _ : state) {
        auto items = StockDictManager::loadFromAssets();
        n = items.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["entries"] = double(n);
}
BENCHMARK(loadAsset)->Unit(benchmark::kMillisecond);

// A temporary support directory holding the dictionary files as the manager writes them.
struct SupportDir {
    QTemporaryDir dir;
    SupportDir() {
        AppPaths::setSupportDirForTests(dir.path());
        AtomicFile::write(AppPaths::file(StockDictManager::kDictFile), StockDictItem::listToJson(dictionary()));
        const StockDictManager::Meta meta{20250601, Clock::nowMs(), dictionary().size()};
        QFile metaFile(AppPaths::file(StockDictManager::kMetaFile));
        if (metaFile.open(QIODevice::WriteOnly)) metaFile.write(meta.toJson());
    }
    ~SupportDir() { AppPaths::setSupportDirForTests(QString()); }
};

void loadFile(benchmark::State &state) {
    SupportDir support;
    qsizetype n = 0;
    for (auto _ : state) {
        QFile f(AppPaths::file(StockDictManager::kDictFile));
        f.open(QIODevice::ReadOnly);
        auto items = StockDictItem::listFromJson(f.readAll());
        n = items ? items->size() : -1;
        benchmark::DoNotOptimize(items);
    }
    state.counters["entries"] = double(n);
}
BENCHMARK(loadFile)->Unit(benchmark::kMillisecond);

// The whole first init of a fresh manager from fresh dictionary files (no refresh is due).
void initFromFiles(benchmark::State &state) {
    SupportDir support;
    qsizetype n = 0;
    for (auto _ : state) {
        StockDictManager manager(DioClient::instance());
        auto items = QCoro::waitFor(manager.init());
        n = items.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["entries"] = double(n);
}
BENCHMARK(initFromFiles)->Unit(benchmark::kMillisecond);

void writeFile(benchmark::State &state) {
    SupportDir support;
    for (auto _ : state) {
        const bool ok =
            AtomicFile::write(AppPaths::file(StockDictManager::kDictFile), StockDictItem::listToJson(dictionary()),
                              nullptr, AppPaths::file(StockDictManager::kDictTmpFile));
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(writeFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Logger::setConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
