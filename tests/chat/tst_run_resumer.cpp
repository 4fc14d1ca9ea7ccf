// The resume of a run a restore found still under way, alone against a small host: which run is
// resumed and where its placeholder goes, what a refresh does with the run's listed status, and
// that an answer coming after a thread switch touches nothing.

#include "chat_fakes.h"
#include "features/chat/chat_run_resumer.h"
#include "features/chat/chat_run_texts.h"
#include "test_main.h"
#include "utils/async.h"
#include "utils/logger.h"

#include <QTest>

using namespace chatfake;

namespace {

const QString kResumedThread = QStringLiteral("th-a");

// The session as the resumer sees it: the thread shown, a transcript, and a log of what it asked.
class ResumerHostFake : public QObject, public ChatScopeHost, public ResumerHost {
public:
    // Starts on kResumedThread so restoreOf can dereference it; a resume and its refreshes are
    // then checked against this thread id.
    std::optional<QString> shownThread = kResumedThread;
    // Returned by generation(); the list handlers raise it while the run list is being fetched to
    // stand for a thread switch, and the rows that do so expect no resume and no transcript
    // change.
    quint64 gen = 1;
    // Read through agentMode(); the resume rows expect a hint on the placeholder exactly when this
    // is true.
    bool agent = false;
    // Returned by liveSendSince for any SendId; true means a send of the session's own is under
    // way, and the resume row using it expects nothing resumed.
    bool liveSend = false;
    ChatTranscript transcript;
    QStringList merged;  // run ids whose progress was merged
    QStringList saved;   // thread ids whose transcript was saved
    // Counts notifyChanged calls; refreshAfterSwitch takes a snapshot before the refresh and
    // compares against it.
    int changes = 0;
    int reloads = 0;
    int creditRefreshes = 0;

    quint64 generation() const override { return gen; }
    const std::optional<QString> &threadId() const override { return shownThread; }
    std::optional<QString> signedInUserId() const override { return QStringLiteral("u1"); }

    // Passes this object as both host roles of ChatScope and moves the given thread id into it.
    ChatScope scope(std::optional<QString> threadId) override { return ChatScope(*this, *this, std::move(threadId)); }
    bool agentMode() const override { return agent; }
    ChatTranscript &shownTranscript() override { return transcript; }
    void notifyChanged() override { ++changes; }
    void scrollToBottom(bool) override {}
    void saveTranscript(const QString &threadId) override { saved << threadId; }
    bool liveSendSince(SendId) const override { return liveSend; }
    void forgetSeenProgress(const QString &) override {}
    // Records the run id and finishes without suspending, so the merge counts can be checked as
    // soon as the detached coroutine returns.
    QCoro::Task<> mergeResumedProgress(QString, QString runId) override {
        merged << runId;
        co_return;
    }
    // Counted so refresh can check that no row falls back to reloading the whole thread.
    QCoro::Task<> reloadThread() override {
        ++reloads;
        co_return;
    }
    void refreshCreditLater() override { ++creditRefreshes; }
};

// Builds the restore scope from the thread currently shown, so shownThread must hold a value when
// this is called.
RestoreScope restoreOf(ResumerHostFake &host) {
    return RestoreScope{host.scope(host.shownThread), *host.shownThread, 0};
}

}  // namespace

class TstRunResumer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Turns off console logging so only QTest output is printed.
    void initTestCase() { Logger::setConsoleEnabled(false); }

    void resume_data();
    void resume();
    void refresh_data();
    void refresh();
    void refreshAfterSwitch();
};

// Each row feeds a run list and a transcript to resumeIfNeeded and gives the run it should pick
// (empty for none) and the row count afterwards.
void TstRunResumer::resume_data() {
    QTest::addColumn<QList<Run>>("runs");
    QTest::addColumn<QList<ChatMessage>>("shown");
    QTest::addColumn<bool>("liveSend");
    QTest::addColumn<bool>("switchWhileListing");
    QTest::addColumn<bool>("agent");
    QTest::addColumn<QString>("resumed");  // empty: none
    QTest::addColumn<int>("rowsAfter");

    // r2 and r3 are both active and r1 has finished; r2 carries the later start time, so the rows
    // expect r2 as the newest active run.
    const QList<Run> mixed{run(QStringLiteral("r1"), QStringLiteral("success"), QStringLiteral("2026-03-07T01")),
                           run(QStringLiteral("r2"), QStringLiteral("running"), QStringLiteral("2026-03-07T03")),
                           run(QStringLiteral("r3"), QStringLiteral("pending"), QStringLiteral("2026-03-07T02"))};
    const QList<ChatMessage> question{bubble(QStringLiteral("user"), QStringLiteral("问"))};
    const QList<ChatMessage> answered{bubble(QStringLiteral("user"), QStringLiteral("问")),
                                      bubble(QStringLiteral("assistant"), QStringLiteral("答了一半"))};
    // Only finished runs, so there is nothing to resume and the one-row transcript stays as it is.
    const QList<Run> finished{run(QStringLiteral("r1"), QStringLiteral("success")),
                              run(QStringLiteral("r2"), QStringLiteral("error"))};

    // The one-row question gains a new placeholder, giving 2; in the "answered" row the existing
    // assistant row is reused, so the count stays at 2.
    QTest::newRow("newest active run, new placeholder") << mixed << question << false << false << false << "r2" << 2;
    QTest::newRow("deep mode shows the hint") << mixed << question << false << false << true << "r2" << 2;
    QTest::newRow("last answer becomes the placeholder") << mixed << answered << false << false << false << "r2" << 2;
    QTest::newRow("no active run") << finished << question << false << false << false << "" << 1;
    QTest::newRow("own send under way") << mixed << question << true << false << false << "" << 1;
    QTest::newRow("thread switched while listing") << mixed << question << false << true << false << "" << 1;
}

void TstRunResumer::resume() {
    QFETCH(QList<Run>, runs);
    QFETCH(QList<ChatMessage>, shown);
    QFETCH(bool, liveSend);
    QFETCH(bool, switchWhileListing);
    QFETCH(bool, agent);
    QFETCH(QString, resumed);
    QFETCH(int, rowsAfter);

    ResumerHostFake host;
    host.agent = agent;
    host.liveSend = liveSend;
    host.transcript.reset(shown);
    auto backend = std::make_shared<FakeBackend>();
    // Captures host and the row flag by reference so the generation can be raised while the list
    // call is running, after the resumer has read it.
    backend->handlers[QStringLiteral("listRuns")] = [&](const Call &) {
        if (switchWhileListing) ++host.gen;
        return std::any(runs);
    };
    RunResumer resumer(host, backend);

    // The checks that follow rely on the fakes completing without suspending, so the detached
    // coroutine has already finished.
    detach(resumer.resumeIfNeeded(restoreOf(host)));

    QCOMPARE(resumer.runId().value_or(QString()), resumed);
    QCOMPARE(host.transcript.size(), rowsAfter);
    QCOMPARE(host.merged, resumed.isEmpty() ? QStringList() : QStringList{resumed});
    const ChatMessage &last = host.transcript.at(host.transcript.size() - 1);
    // Without a resume the last row is still the user question, so neither flag may be set.
    QCOMPARE(last.isResumePlaceholder && last.streaming, !resumed.isEmpty());
    QVERIFY(resumer.isLive(last) == !resumed.isEmpty());
    if (!resumed.isEmpty()) {
        // A reused answer keeps what it had shown.
        QCOMPARE(last.content, shown.last().role == QLatin1String("assistant") ? shown.last().content : QString());
        QCOMPARE(last.hintText.has_value(), agent);
    }
}

// Every row starts from r2 resumed as running, then refreshes against the listed status; merges
// counts the resume's own merge plus any from the refresh, so "still running" expects 2 and the
// ended rows expect 1.
void TstRunResumer::refresh_data() {
    QTest::addColumn<QList<Run>>("listed");
    QTest::addColumn<QList<RunMessage>>("messages");
    QTest::addColumn<QString>("runAfter");  // empty: the resume ended
    QTest::addColumn<QString>("endContent");
    QTest::addColumn<QString>("endError");  // empty: none
    QTest::addColumn<int>("creditRefreshes");
    QTest::addColumn<int>("merges");

    const QString r2 = QStringLiteral("r2");
    const QList<RunMessage> answer{msg(1, r2, aiRecord(QStringLiteral("a1"), QStringLiteral("完整回答")))};

    QTest::newRow("still running: progress merged") << QList<Run>{run(r2, QStringLiteral("running"))}
                                                    << QList<RunMessage>() << r2 << QString() << QString() << 0 << 2;
    QTest::newRow("finished: its answer") << QList<Run>{run(r2, QStringLiteral("success"))} << answer << QString()
                                          << QStringLiteral("完整回答") << QString() << 1 << 1;
    // Finished but no messages yet: the resume stays on r2 with its placeholder and nothing is
    // saved.
    QTest::newRow("finished without messages yet: waits")
        << QList<Run>{run(r2, QStringLiteral("completed"))} << QList<RunMessage>() << r2 << QString() << QString() << 0
        << 1;
    QTest::newRow("failed: the failure answer") << QList<Run>{run(r2, QStringLiteral("error"))} << answer << QString()
                                                << QString() << chat_texts::kRunError << 1 << 1;
    // The list holds only r9, so r2 counts as gone: the placeholder ends with the run-failed text
    // and the not-found error.
    QTest::newRow("gone from the list") << QList<Run>{run(QStringLiteral("r9"), QStringLiteral("running"))} << answer
                                        << QString() << chat_texts::runFailed() << chat_texts::kRunNotFound << 1 << 1;
}

void TstRunResumer::refresh() {
    QFETCH(QList<Run>, listed);
    QFETCH(QList<RunMessage>, messages);
    QFETCH(QString, runAfter);
    QFETCH(QString, endContent);
    QFETCH(QString, endError);
    QFETCH(int, creditRefreshes);
    QFETCH(int, merges);

    ResumerHostFake host;
    host.transcript.reset({bubble(QStringLiteral("user"), QStringLiteral("问"))});
    auto backend = std::make_shared<FakeBackend>();
    // The first list reports r2 running, so the resume is set up before the refresh under test.
    backend->handlers[QStringLiteral("listRuns")] = [](const Call &) {
        return std::any(QList<Run>{run(QStringLiteral("r2"), QStringLiteral("running"))});
    };
    RunResumer resumer(host, backend);
    detach(resumer.resumeIfNeeded(restoreOf(host)));
    QCOMPARE(resumer.runId(), std::optional<QString>(QStringLiteral("r2")));

    // The handlers are swapped only after the resume, and they capture the row data by value, so
    // only the refresh sees the listed status and messages.
    backend->handlers[QStringLiteral("listRuns")] = [listed](const Call &) { return std::any(listed); };
    backend->handlers[QStringLiteral("getRunMessages")] = [messages](const Call &) { return std::any(page(messages)); };
    detach(resumer.refresh());

    // The refresh has completed and cleared its in-progress flag by the time it returns.
    QVERIFY(!resumer.isRefreshing());
    QCOMPARE(resumer.runId().value_or(QString()), runAfter);
    QCOMPARE(host.creditRefreshes, creditRefreshes);
    QCOMPARE(host.merged.size(), merges);
    QCOMPARE(host.reloads, 0);
    const ChatMessage &last = host.transcript.at(host.transcript.size() - 1);
    // The run goes on: the placeholder keeps streaming and the transcript is not saved yet.
    if (!runAfter.isEmpty()) {
        QVERIFY(last.streaming && last.isResumePlaceholder);
        QVERIFY(host.saved.isEmpty());
        return;
    }
    // The run ended: the placeholder is settled, carries the expected error or none, and the
    // resumed thread's transcript is saved once.
    QVERIFY(!last.streaming && !last.isResumePlaceholder);
    QCOMPARE(last.error.value_or(QString()), endError);
    // Content is checked only where the row gives it; the "failed" row checks only the error.
    if (!endContent.isEmpty()) QCOMPARE(last.content, endContent);
    QCOMPARE(host.saved, QStringList{kResumedThread});
}

// The thread switched while the runs were listed: the answer is another page's business.
void TstRunResumer::refreshAfterSwitch() {
    ResumerHostFake host;
    auto backend = std::make_shared<FakeBackend>();
    backend->handlers[QStringLiteral("listRuns")] = [](const Call &) {
        return std::any(QList<Run>{run(QStringLiteral("r2"), QStringLiteral("running"))});
    };
    RunResumer resumer(host, backend);
    detach(resumer.resumeIfNeeded(restoreOf(host)));
    QCOMPARE(host.transcript.size(), 1);
    const ChatMessage placeholder = host.transcript.at(0);

    // Raises the generation during the list and reports r2 as failed, so a refresh that ignored
    // the switch would end the placeholder with an error.
    backend->handlers[QStringLiteral("listRuns")] = [&host](const Call &) {
        ++host.gen;
        return std::any(QList<Run>{run(QStringLiteral("r2"), QStringLiteral("error"))});
    };
    const int changes = host.changes;
    detach(resumer.refresh());

    QCOMPARE(host.changes, changes + 1);  // the refresh's own start only
    QCOMPARE(host.transcript.size(), 1);
    // The whole row is compared, so a change to any field of the placeholder would show here.
    QCOMPARE(host.transcript.at(0), placeholder);
    QCOMPARE(host.creditRefreshes, 0);
    QVERIFY(host.saved.isEmpty());
}

MIREL_TEST_MAIN(TstRunResumer)
#include "tst_run_resumer.moc"
