/*
 * Fixture wires a ChatSession to a FakeBackend and ManualTimers and pins Clock to its now field.
 * It stubs every backend read so that a new session sees an empty thread, and records credit
 * fetches and model-running changes. Tests call make or makeOnThreadA, steer the server with
 * answer, defer, runsAre and runMessagesAre, settle waiting calls with resolveCall or failCall,
 * and advance polling with tick.
 */
#pragma once

// A chat session on the fake agent server and manual timers, with a temporary support directory,
// and the helpers its tests share.

#include "chat_fakes.h"
#include "data/local/conversation_cache.h"
#include "test_env.h"
#include "utils/async.h"
#include "utils/clock.h"

#include <QDateTime>
#include <QTest>
#include <algorithm>

namespace chatfake {

// sendAccepted answers createThread with kThreadA, so a session that starts without a thread lands
// on thread A.
inline const QString kThreadA = QStringLiteral("th-a");
inline const QString kThreadB = QStringLiteral("th-b");

// A transcript of `pairs` questions and answers of one run, seq 1, 2, ...
inline QList<RunMessage> pairsOfRun(const QString &runId, int pairs, qint64 firstSeq = 1) {
    QList<RunMessage> out;
    for (int pair = 0; pair < pairs; ++pair) {
        // Each pair takes two seqs: with firstSeq 1 and runId "r", pair 0 is seq 1 ("r-h0") and
        // seq 2 ("r-a0"), and pair 1 is seq 3 and seq 4.
        const qint64 seq = firstSeq + 2 * pair;
        out << msg(seq, runId,
                   humanRecord(QStringLiteral("%1-h%2").arg(runId).arg(pair), QStringLiteral("问%1").arg(pair)))
            << msg(seq + 1, runId,
                   aiRecord(QStringLiteral("%1-a%2").arg(runId).arg(pair), QStringLiteral("答%1").arg(pair)));
    }
    return out;
}

// Pages of at most 50, newest first, like the agent server.
inline RunMessagesPageResponse pageBefore(const QList<RunMessage> &all, const QString &beforeText) {
    QList<RunMessage> older;
    for (const RunMessage &m : all) {
        // An empty before_seq means no bound; a non-numeric one parses as 0 and selects nothing.
        if (beforeText.isEmpty() || m.seq < beforeText.toLongLong()) older << m;
    }
    // Keeps the newest 50 of the older messages: for seq 1 to 120 the first page is 71 to 120 with
    // hasMore set, and a request before 71 then returns 21 to 70.
    const qsizetype from = std::max<qsizetype>(0, older.size() - 50);
    return page(older.mid(from), from > 0);
}

// Only values.messages is set; the other state fields keep their defaults.
inline ThreadState stateWith(const QJsonArray &messages) {
    ThreadState state;
    state.values.insert(QStringLiteral("messages"), messages);
    return state;
}

inline QStringList contents(const QList<ChatMessage> &list) {
    QStringList out;
    for (const ChatMessage &m : list) out << m.content;
    return out;
}

class Fixture {
public:
    testenv::TestEnv env{false};
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    // creditStatus copies gate on each call, so a test can change gate at any time and the session
    // sees the new value.
    CreditGate gate;
    // Incremented by the fetch hooks given to the session, for asserting how many fetches it made.
    int accountFetches = 0;
    int statusFetches = 0;
    // Each setModelRunning value in call order.
    QList<bool> running;
    std::unique_ptr<ChatSession> session;
    // Clock reads this through the hook, so assigning now moves the session's time.
    qint64 now = 1'772'870'400'000;  // 2026-03-07

    Fixture() {
        Clock::setNowForTests([this] { return now; });
        // One model, so a new session has a model to select.
        backend->handlers[QStringLiteral("listModels")] = [](const Call &) {
            ModelsResponse response;
            response.models << ModelInfo{QStringLiteral("m1"), QStringLiteral("model-1")};
            return std::any(response);
        };
        // An empty thread unless a test says otherwise.
        backend->handlers[QStringLiteral("listRuns")] = [](const Call &) { return std::any(QList<Run>()); };
        backend->handlers[QStringLiteral("getThreadMessages")] = [](const Call &) { return std::any(page({})); };
        backend->handlers[QStringLiteral("getState")] = [](const Call &) { return std::any(ThreadState()); };
        // Echoes the requested id, so any thread id loads.
        backend->handlers[QStringLiteral("getThread")] = [](const Call &call) {
            return std::any(threadRec(call.args[0]));
        };
        backend->handlers[QStringLiteral("listThreadArtifacts")] = [](const Call &) { return std::any(QJsonArray()); };
        backend->handlers[QStringLiteral("getRunMessages")] = [](const Call &) { return std::any(page({})); };
        backend->handlers[QStringLiteral("cancelRun")] = [](const Call &) { return std::any(true); };
    }

    // The session starts inside make, so the handlers and cached data it reads at start must be in
    // place beforehand; a second make replaces the earlier session.
    ChatSession &make(ChatPageInputs inputs = {}) {
        ChatSessionDeps deps;
        deps.backend = backend;
        deps.timers = timers;
        deps.creditStatus = [this] { return gate; };
        deps.fetchCreditAccount = [this] { ++accountFetches; };
        deps.fetchCreditStatus = [this] { ++statusFetches; };
        deps.setModelRunning = [this](bool isRunning) { running << isRunning; };
        deps.followApplicationState = false;
        session = std::make_unique<ChatSession>(std::move(inputs), deps);
        session->start();
        return *session;
    }
    // A session showing thread A with one finished exchange from this machine.
    ChatSession &makeOnThreadA(ChatMode mode = ChatMode::professional) {
        // Saved before make so the session finds the cached exchange when it starts.
        ConversationCache::saveMessages(kThreadA, {bubble(QStringLiteral("user"), QStringLiteral("旧问")),
                                                   bubble(QStringLiteral("assistant"), QStringLiteral("旧答"))});
        ChatSession &made = make({.activeThreadId = kThreadA});
        made.setChatMode(mode);
        return made;
    }
    // With no handler, calls to op wait until resolveCall or failCall settles them.
    void defer(const QString &op) { backend->handlers.remove(op); }
    void answer(const QString &op, std::function<std::any(const Call &)> handler) {
        backend->handlers[op] = std::move(handler);
    }
    // Fires the timers of pollInterval and reports what the bank's fire returns.
    bool tick() { return timers->fire(ChatSession::pollInterval); }
    // Sends and lets the run be accepted as `runId`.
    void sendAccepted(ChatSession &session, const QString &text, const QString &runId) {
        // The handlers are installed before sendMessage so its calls are answered at once; detach
        // runs the send without awaiting it.
        answer(QStringLiteral("startRun"), [runId](const Call &) { return std::any(runId); });
        if (!session.threadId())
            answer(QStringLiteral("createThread"), [](const Call &) { return std::any(threadRec(kThreadA)); });
        detach(session.sendMessage(text));
    }
    void runsAre(QList<Run> runs) {
        answer(QStringLiteral("listRuns"), [runs](const Call &) { return std::any(runs); });
    }
    // Settles the `index`th call of `op` (from 0), whichever calls before it still wait.
    template <class T>
    void resolveCall(const QString &op, int index, T value) {
        // value(index) yields an empty Call with a null deferred when there is no such call, so
        // the QVERIFY below fails instead of dereferencing null.
        const std::shared_ptr<Deferred> deferred = backend->callsTo(op).value(index).deferred;
        QVERIFY(deferred && !deferred->done);
        deferred->value = std::move(value);
        deferred->settle();
    }
    template <class E>
    void failCall(const QString &op, int index, E error) {
        const std::shared_ptr<Deferred> deferred = backend->callsTo(op).value(index).deferred;
        QVERIFY(deferred && !deferred->done);
        deferred->error = std::make_exception_ptr(std::move(error));
        deferred->settle();
    }
    void runMessagesAre(QList<RunMessage> list) {
        // Pages from the third argument (before_seq), so repeated requests walk the list backwards
        // as the server does.
        answer(QStringLiteral("getRunMessages"),
               [list](const Call &call) { return std::any(pageBefore(list, call.args.value(2))); });
    }
};

}  // namespace chatfake
