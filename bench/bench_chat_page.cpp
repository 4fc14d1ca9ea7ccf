// The chat page over its session with a cached 200-message thread: from the restore to the first
// painted frame, the resident memory that thread adds, and one poll tick of a streaming answer
// through the page (session merge, list model, bubble, header, paint). The agent server is a fake
// that answers at once, so only the client's own work is measured.
#include "../tests/chat/chat_fakes.h"
#include "data/local/conversation_cache.h"
#include "design/theme/app_theme.h"
#include "features/chat/chat_page.h"
#include "features/chat/message_list_view.h"
#include "utils/app_paths.h"
#include "utils/async.h"
#include "utils/logger.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <fstream>
#include <string>

using namespace chatfake;

namespace {

// The one thread id used both to save the cached messages and to open that thread in the page.
const QString kThread = QStringLiteral("th-bench");

// Reads this process's resident set size in kB from the VmRSS line of /proc/self/status. std::stol
// skips the spaces after the label and stops at the unit. It returns 0 if the file or the line
// cannot be read.
long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Each section adds a heading, a paragraph and a two-item list, then a table for even k or a code
// block for odd k, so the text grows linearly with `sections`.
QString answerText(int i, int sections) {
    QString s = QStringLiteral("## 第 %1 个问题的结论\n\n").arg(i);
    for (int k = 0; k < sections; ++k) {
        s += QStringLiteral(
                 "### 要点 %1\n\n公司作为行业龙头，品牌壁垒深厚，渠道改革持续推进，**盈利能力**保持稳定，"
                 "估值处于历史中枢附近。\n\n- 营收同比增长 %2%\n- 毛利率 91.2%\n\n")
                 .arg(k + 1)
                 .arg(10 + k);
        s += k % 2 == 0 ? QStringLiteral("| 指标 | 2023 | 2024 |\n|---|---:|---:|\n| 营收 | 1476.9 | 1708.9 |\n\n")
                        : QStringLiteral("```python\npe = price / eps\n```\n\n");
    }
    return s;
}

// Each pass adds a question and answer pair, so an odd count builds one message too many; the
// final mid trims it. For 5, six are built and the last answer is dropped. For 200, there are 100
// full pairs.
QList<ChatMessage> cachedThread(int messages) {
    QList<ChatMessage> out;
    for (int i = 0; out.size() < messages; ++i) {
        ChatMessage q = bubble(QStringLiteral("user"), QStringLiteral("请分析第 %1 只股票的估值与现金流").arg(i));
        q.time = QStringLiteral("09:30");
        out << q;
        ChatMessage a = bubble(QStringLiteral("assistant"), answerText(i, 3));
        a.reasoningContent = QStringLiteral("拆分问题并检索财报。");
        a.thinkingDuration = 12;
        ToolStep step;
        step.id = QStringLiteral("c%1").arg(i);
        step.name = QStringLiteral("web_search");
        step.args = {{QStringLiteral("query"), QStringLiteral("600519 财报")}};
        step.result = QStringLiteral("检索到 5 条结果");
        a.toolSteps = {step};
        a.time = q.time;
        out << a;
    }
    return out.mid(0, messages);
}

// A backend that answers every call at once: an empty thread on the server, so the restore keeps
// what the cache showed. The poll of run "run-b" answers `answer` as the run's reply so far.
std::shared_ptr<FakeBackend> instantBackend(std::shared_ptr<QString> answer, std::shared_ptr<bool> running) {
    // Each handler is looked up by call name and returns a std::any holding the type the session
    // expects for that call.
    auto backend = std::make_shared<FakeBackend>();
    auto &h = backend->handlers;
    h[QStringLiteral("listModels")] = [](const Call &) { return std::any(ModelsResponse()); };
    // `running` is read on every call, so setting the shared flag after the backend exists changes
    // what later run listings return; while it is false, there are no runs.
    h[QStringLiteral("listRuns")] = [running](const Call &) {
        if (!*running) return std::any(QList<Run>());
        return std::any(QList<Run>{run(QStringLiteral("run-b"), QStringLiteral("running"))});
    };
    // The server reports an empty thread page, so after a restore the rows come from the cache
    // alone.
    h[QStringLiteral("getThreadMessages")] = [](const Call &) { return std::any(page({})); };
    h[QStringLiteral("getState")] = [](const Call &) { return std::any(ThreadState()); };
    h[QStringLiteral("getThread")] = [](const Call &call) { return std::any(threadRec(call.args[0])); };
    h[QStringLiteral("listThreadArtifacts")] = [](const Call &) { return std::any(QJsonArray()); };
    h[QStringLiteral("startRun")] = [](const Call &) { return std::any(QStringLiteral("run-b")); };
    // `answer` is read on every poll, so the benchmark grows the reply by writing through the
    // shared pointer between ticks without rebuilding the backend.
    h[QStringLiteral("getRunMessages")] = [answer](const Call &) {
        return std::any(page(
            {msg(1, QStringLiteral("run-b"), humanRecord(QStringLiteral("h"), QStringLiteral("问"))),
             msg(2, QStringLiteral("run-b"), aiRecord(QStringLiteral("a"), *answer, QStringLiteral("先检索。")))}));
    };
    return backend;
}

// Owns the window by value; the page and layout are its children and go with it. The ManualTimers
// are shared with the session so a benchmark can fire the poll timer by hand.
struct Shown {
    QWidget window;
    ChatPage *page;
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    Shown(std::shared_ptr<FakeBackend> backend) {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        auto *col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        ChatPageDeps deps;
        deps.session.backend = std::move(backend);
        deps.session.timers = timers;
        // Credit checks and account fetches are stubbed out, and following the application state
        // is turned off.
        deps.session.creditStatus = [] { return CreditGate{}; };
        deps.session.fetchCreditAccount = [] {};
        deps.session.fetchCreditStatus = [] {};
        deps.session.followApplicationState = false;
        page = new ChatPage(deps, &window);
        col->addWidget(page);
        window.resize(1280, 800);
        window.show();
        // The layout is activated and events are processed so the page has its final geometry
        // before anything is measured.
        col->activate();
        QApplication::processEvents();
    }
    void paint(QPixmap &frame) {
        // Posted layout requests are sent first so pending relayouts are applied before the frame
        // is rendered; otherwise, the render could use stale geometry.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window.render(&frame);
    }
};

// Resident memory added by the thread: measured first, before other runs leave freed pages behind.
void BM_PageThreadMemory(benchmark::State &state) {
    // A temporary support directory takes the cache files. It is reset to an empty path at the end
    // so later benchmarks do not inherit it.
    QTemporaryDir dir;
    AppPaths::setSupportDirForTests(dir.path());
    // The thread is saved to the cache before any page exists, so the restore reads 200 messages
    // from it.
    ConversationCache::saveMessages(kThread, cachedThread(200));
    auto answer = std::make_shared<QString>();
    auto running = std::make_shared<bool>(false);
    for (auto _ : state) {
        Shown shown(instantBackend(answer, running));
        QPixmap frame(shown.window.size());
        shown.paint(frame);  // the empty page's own first frame is not the thread's
        QApplication::processEvents();
        // The baseline is taken only after the empty page has painted and its events have run, so
        // the difference covers the thread alone.
        const long before = residentKb();
        shown.page->setInputs({.activeThreadId = kThread});
        shown.paint(frame);
        QApplication::processEvents();
        // The difference in kB over 1024, as MB.
        state.counters["added_MB"] = double(residentKb() - before) / 1024.0;
        state.counters["rows"] = shown.page->messageList()->rowCount();
    }
    AppPaths::setSupportDirForTests(QString());
}
// A single iteration, since later iterations would reuse pages freed by the first.
BENCHMARK(BM_PageThreadMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// From the page being given the thread to its first painted frame, at the thread's end.
void BM_PageRestoreFirstFrame(benchmark::State &state) {
    QTemporaryDir dir;
    AppPaths::setSupportDirForTests(dir.path());
    ConversationCache::saveMessages(kThread, cachedThread(int(state.range(0))));
    auto answer = std::make_shared<QString>();
    auto running = std::make_shared<bool>(false);
    for (auto _ : state) {
        // Building the page and the pixmap is paused out, so only the restore and the first paint
        // are timed.
        state.PauseTiming();
        auto shown = std::make_unique<Shown>(instantBackend(answer, running));
        QPixmap frame(shown->window.size());
        state.ResumeTiming();
        shown->page->setInputs({.activeThreadId = kThread});
        shown->paint(frame);
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        // Reports how many rows the list holds, how many were built, and whether it ended scrolled
        // to the bottom.
        state.counters["rows"] = shown->page->messageList()->rowCount();
        state.counters["built"] = shown->page->messageList()->builtRowCount();
        state.counters["at_bottom"] = shown->page->messageList()->isAtBottom();
        // Destroying the page and processing events happens while paused, so deferred deletions do
        // not count toward the next iteration.
        shown.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    AppPaths::setSupportDirForTests(QString());
}
BENCHMARK(BM_PageRestoreFirstFrame)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(5);

// One poll tick of a streaming answer growing by a chunk, shown by the page and painted.
void BM_PagePollTick(benchmark::State &state) {
    QTemporaryDir dir;
    AppPaths::setSupportDirForTests(dir.path());
    ConversationCache::saveMessages(kThread, cachedThread(200));
    const QString full = answerText(1, int(state.range(0)));
    // The reply starts at half the full text and grows from there on each tick.
    auto answer = std::make_shared<QString>(full.left(full.size() / 2));
    // `running` stays false while the thread is opened, so the restore sees no active run. It is
    // set to true just before the message is sent.
    auto running = std::make_shared<bool>(false);
    Shown shown(instantBackend(answer, running));
    shown.page->setInputs({.activeThreadId = kThread});
    *running = true;
    // The fake's startRun answers "run-b", the run whose messages the poll returns.
    detach(shown.page->session()->sendMessage(QStringLiteral("继续分析现金流")));
    QPixmap frame(shown.window.size());
    shown.paint(frame);
    // Each tick adds about 1/400 of the text, at least one character; for 8 sections, that is a
    // few dozen characters.
    const qsizetype chunk = std::max<qsizetype>(1, full.size() / 400);
    for (auto _ : state) {
        *answer = answer->size() + chunk > full.size() ? full.left(full.size() / 2) : full.left(answer->size() + chunk);
        // Firing the poll interval makes the session poll the fake backend, which returns the
        // reply as it now stands in `answer`.
        shown.timers->fire(ChatSession::pollInterval);
        shown.paint(frame);
        benchmark::DoNotOptimize(frame);
    }
    state.counters["chars"] = double(full.size());
    // Reports whether the last bubble is still streaming and how many characters it shows after
    // the final tick.
    state.counters["streaming"] = shown.page->session()->messages().last().streaming;
    state.counters["shown_chars"] = double(shown.page->session()->messages().last().content.size());
    AppPaths::setSupportDirForTests(QString());
}
BENCHMARK(BM_PagePollTick)->Arg(8)->Arg(24)->Arg(80)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    // Runs offscreen unless a platform was chosen; the light theme is applied before any page is
    // built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Logger::setConsoleEnabled(false);
    AppTheme::light().applyToApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
