// UI costs of the home shell with a long history (500 rows in the sidebar and the history page): an
// unread-count change and a one-row rename, each from the shell state's operation through the
// repaint it causes (the widgets' pending update requests). Each is measured whole (with the
// stored count, or the history's cache file and the toast) and for the views alone (the bell and
// frame; the model's change and its row's repaint). The counter "rows_painted" is how many history rows each change
// repainted.
#include "app/router/app_router.h"
#include "data/local/conversation_cache.h"
#include "data/models/history_rows.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/network/token_store.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/toast.h"
#include "features/history/left_sidebar.h"
#include "features/history/sidebar_history_list.h"
#include "features/home/main_layout_page.h"
#include "features/home/shell_views.h"
#include "standin/server.h"
#include "utils/app_paths.h"
#include "utils/logger.h"
#include "utils/resources.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>

namespace {

constexpr int kRows = 500;

QList<HistItem> historyRows() {
    QList<HistItem> rows;
    const QDateTime newest(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);
    for (int index = 0; index < kRows; ++index) {
        HistItem row;
        row.id = row.threadId = QStringLiteral("thread-%1").arg(index);
        row.title = QStringLiteral("第 %1 个研究对话：贵州茅台估值与现金流").arg(index);
        row.time = newest.addSecs(-60 * index).toString(Qt::ISODateWithMs);
        rows << row;
    }
    return rows;
}

// The shell of a signed-in user with 500 cached rows, shown at a desktop width; the search for
// the first page never answers, so the cached rows stay.
struct Home {
    QTemporaryDir support;
    standin::Server server;
    QStackedWidget host;
    std::unique_ptr<AppRouter> router;
    QWidget window;
    MainLayoutPage *page = nullptr;

    Home() {
        AppPaths::setSupportDirForTests(support.path());
        TokenStore::setBackend(makeMemoryBackend());
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        server.listenLocal();
        server.script("POST", QStringLiteral("/api/deerflow/api/threads/search"), standin::Reply::hang());
        DioClient::instance().setBaseUrl(server.baseUrl());
        UserInfo user;
        user.userId = QStringLiteral("10001");
        user.nickname = QStringLiteral("演示用户");
        UserNotifier::instance().setUser(user);
        ConversationCache::save(user.userId, historyRows());
        router = std::make_unique<AppRouter>(&host, [](const Route &) { return new QWidget; });
        auto *col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        page = new MainLayoutPage(*router, &window);
        col->addWidget(page);
        window.resize(1280, 800);
        window.show();
        settle();
    }
    SidebarHistoryList *sidebarList() const { return static_cast<LeftSidebar *>(page->sidebar())->historyList(); }
    // Runs whatever is due, outside the measured part.
    static void settle() {
        for (int round = 0; round < 5; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The repaint that a change asked for.
    static void paintPending() { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }
};

Home &home() {
    static Home *instance = new Home;
    return *instance;
}

void BM_UnreadCountChange(benchmark::State &state) {
    Home &shell = home();
    const int paintedBefore = shell.sidebarList()->paintedRows();
    int count = 1;
    for (auto _ : state) {
        shell.page->state().handleNotifUnreadChanged(++count % 2 ? 3 : 4);
        Home::paintPending();
    }
    state.counters["rows_painted"] =
        benchmark::Counter(shell.sidebarList()->paintedRows() - paintedBefore, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UnreadCountChange)
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// The views' part alone: the bell and the frame take the new count and repaint it.
void BM_UnreadCountChangeViewsOnly(benchmark::State &state) {
    Home &shell = home();
    const int paintedBefore = shell.sidebarList()->paintedRows();
    int count = 1;
    for (auto _ : state) {
        Q_EMIT shell.page->state().unreadCountChanged(++count % 2 ? 3 : 4);
        Home::paintPending();
    }
    state.counters["rows_painted"] =
        benchmark::Counter(shell.sidebarList()->paintedRows() - paintedBefore, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UnreadCountChangeViewsOnly)
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// The whole rename: the row, the cache file of 500 rows, the toast; the server call runs later.
void BM_RenameOneRow(benchmark::State &state) {
    Home &shell = home();
    int painted = 0;
    int round = 0;
    for (auto _ : state) {
        const int before = shell.sidebarList()->paintedRows();
        shell.page->state().renameHistory(QStringLiteral("thread-3"), QStringLiteral("重命名 %1").arg(++round));
        Home::paintPending();
        state.PauseTiming();
        painted += shell.sidebarList()->paintedRows() - before;
        Home::settle();                             // the background patch, unmeasured
        ToastNotifier::instance().resetForTests();  // one toast at a time, as a user renames
        state.ResumeTiming();
    }
    state.counters["rows_painted"] = benchmark::Counter(painted, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RenameOneRow)->Iterations(100)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The list's part of a rename alone: the model's change and the repaint of its row.
void BM_RenameOneRowListOnly(benchmark::State &state) {
    Home &shell = home();
    HistoryListModel *model = shell.page->state().history().model();
    const int paintedBefore = shell.sidebarList()->paintedRows();
    int round = 0;
    for (auto _ : state) {
        QList<HistItem> rows = model->rows();
        rows[3].title = QStringLiteral("改名 %1").arg(++round);
        model->setRows(std::move(rows));
        Home::paintPending();
    }
    state.counters["rows_painted"] =
        benchmark::Counter(shell.sidebarList()->paintedRows() - paintedBefore, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RenameOneRowListOnly)
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initAppResources();
    Logger::setConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
