// Costs of the core services: the file cache and the HTTP client's own overhead on loopback.
#include "data/local/local_cache.h"
#include "data/network/dio_client.h"
#include "data/network/token_store.h"
#include "standin/server.h"
#include "utils/app_paths.h"
#include "utils/logger.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

namespace {

// A flat record for the cache benchmarks; fromJson and toJson use the same five keys, so rows
// survive a save and load.
struct Row {
    qint64 id;
    QString code, name, industry;
    double price;
    static Row fromJson(const QJsonObject &o) {
        return Row{o.value(QStringLiteral("id")).toInteger(), o.value(QStringLiteral("code")).toString(),
                   o.value(QStringLiteral("name")).toString(), o.value(QStringLiteral("industry")).toString(),
                   o.value(QStringLiteral("price")).toDouble()};
    }
    QJsonObject toJson() const {
        return {{QStringLiteral("id"), id},
                {QStringLiteral("code"), code},
                {QStringLiteral("name"), name},
                {QStringLiteral("industry"), industry},
                {QStringLiteral("price"), price}};
    }
};

// The code is "6" followed by the index padded to five digits, so i = 7 gives "600007"; ids start
// at 1 and prices at 10.5.
QList<Row> rows(int n) {
    QList<Row> out;
    for (int i = 0; i < n; ++i)
        out.append(Row{i + 1, QStringLiteral("6%1").arg(i, 5, 10, QLatin1Char('0')),
                       QStringLiteral("示例股份%1").arg(i), QStringLiteral("白酒"), 10.5 + i});
    return out;
}

void BM_SaveList(benchmark::State &state) {
    QTemporaryDir dir;
    AppPaths::setSupportDirForTests(dir.path());
    const QList<Row> data = rows(int(state.range(0)));
    // Each iteration overwrites the same cache key with the full list.
    for (auto _ : state) LocalCache::saveList(QStringLiteral("cache_bench"), data);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LoadList(benchmark::State &state) {
    QTemporaryDir dir;
    AppPaths::setSupportDirForTests(dir.path());
    // The list is saved once before the loop, so only loading and parsing rows is timed.
    LocalCache::saveList(QStringLiteral("cache_bench"), rows(int(state.range(0))));
    for (auto _ : state) {
        auto loaded = LocalCache::loadList<Row>(QStringLiteral("cache_bench"), &Row::fromJson);
        benchmark::DoNotOptimize(loaded);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One request through DioClient against the stand-in on loopback (the server answers at once,
// so this is the client's own cost plus loopback and the in-process server).
void BM_DioClientRequest(benchmark::State &state) {
    QTemporaryDir dir;
    AppPaths::setSupportDirForTests(dir.path());
    // Tokens are kept in memory so no platform store is used.
    TokenStore::setBackend(makeMemoryBackend());
    standin::Server server;
    server.listenLocal();
    DioClient client;
    client.setBaseUrl(server.baseUrl());
    QEventLoop loop;
    for (auto _ : state) {
        bool done = false;
        auto task = [&]() -> QCoro::Task<> {
            const HttpResponse r = co_await client.get(QStringLiteral("/test/segment/x"));
            benchmark::DoNotOptimize(r.status);
            done = true;
            loop.quit();
        }();
        // The coroutine may finish before returning; `done` skips exec then, since the earlier
        // quit would have had no loop to stop.
        if (!done) loop.exec();
        // The server's record of requests is cleared each time so it does not grow over the 3000
        // requests.
        server.clearRequests();
    }
}
BENCHMARK(BM_DioClientRequest)
    ->Iterations(1000)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    // Only a core application with an event loop is needed for the cache and network work; console
    // logging is turned off.
    QCoreApplication app(argc, argv);
    Logger::setConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
