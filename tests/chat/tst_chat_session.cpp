// The chat session driven by a fake agent server whose answers the test hands out one by one, and by
// timers that fire only when the test says so: sending, thread switches in flight, polling and its
// ends, stop and retry, restore and resume.

#include "chat_session_fixture.h"
#include "data/local/local_cache.h"
#include "data/models/json_reader.h"
#include "features/chat/chat_run_texts.h"
#include "features/chat/run_transcript.h"
#include "test_main.h"
#include "utils/logger.h"

#include <QSignalSpy>
#include <QTest>

using namespace chatfake;

// QTest runs each private slot as a test function, and slots named with a _data suffix feed rows
// to their partners. The fixture's fake backend records every call, and the test decides when and
// how each answer comes.
class TstChatSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test: console logging is silenced, and ChatMode is registered as a Qt
    // meta-type because giveUpAfter300Seconds_data uses it as a column type.
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        qRegisterMetaType<ChatMode>();
    }

    // Send.
    void sendCreatesThreadAndPolls();
    void creditGate_data();
    void creditGate();
    void sendIgnoredWhileSubmitting();
    void threadSwitchDuringCreate();
    void threadSwitchDuringSubmit_data();
    void threadSwitchDuringSubmit();
    void submissionFailure();
    void stopKeepsPartialAnswer();
    void retryResendsLastPrompt();

    // Poll.
    void giveUpAfter300Seconds_data();
    void giveUpAfter300Seconds();
    void pollErrors_data();
    void pollErrors();
    void completionReplacesPlaceholder();
    void completionWithoutAnswer_data();
    void completionWithoutAnswer();
    void failedRun();
    void ticksNeverOverlap();
    void threadSwitchDuringPollTick();
    void mergeFillsNewestPlaceholder();

    // Restore and resume.
    void restoreReadsThreePages();
    void restoreStopsOnRepeatingPage();
    void restoreOrdersRunsAndFiltersMiddleware();
    void restoreKeepsCacheWhenServerHasNothing();
    void restoreFallbackFillsEmptyPage();
    void restoreAddsFailureAnswerOnce();
    void restoreModeAndAgent();
    void restoreDroppedAfterSwitch();
    void restoreErrorState();
    void restoreAttachesArtifacts();
    void resumeAndRefresh_data();
    void resumeAndRefresh();
    void newQuestionKeepsResumedRun_data();
    void newQuestionKeepsResumedRun();
    void foregroundRefreshesResumedRun();
};

// ---- Send ----

void TstChatSession::sendCreatesThreadAndPolls() {
    Fixture fixture;
    ChatSession &session = fixture.make();
    // With no thread open, the model name comes from the fixture's inputs.
    QCOMPARE(session.selectedModelName(), std::optional<QString>(QStringLiteral("m1")));
    QSignalSpy created(&session, &ChatSession::threadCreated);
    QSignalSpy submitted(&session, &ChatSession::runSubmitted);
    fixture.defer(QStringLiteral("createThread"));
    fixture.defer(QStringLiteral("startRun"));
    // The clock is set to 09:05 on a fixed day, so the question's time stamp can be checked
    // exactly.
    fixture.now = QDateTime(QDate(2026, 3, 7), QTime(9, 5)).toMSecsSinceEpoch();

    // The question and its streaming placeholder appear at once, before either request answers.
    auto task = session.sendMessage(QStringLiteral("分析贵州茅台"));
    QCOMPARE(session.messages().size(), 2);
    QCOMPARE(session.messages()[0].content, QStringLiteral("分析贵州茅台"));
    QCOMPARE(session.messages()[0].time, std::optional<QString>(QStringLiteral("09:05")));
    QVERIFY(session.messages()[1].streaming);
    QVERIFY(session.isStreaming());
    QCOMPARE(fixture.running, QList<bool>{true});
    const Call create = fixture.backend->callsTo(QStringLiteral("createThread")).first();
    QCOMPARE(create.args[0], QString());  // professional: no assistant id
    // The thread's title is the full prompt, and the professional mode sends the chat task type.
    QCOMPARE(create.body, QByteArray("{\"title\":\"分析贵州茅台\",\"taskType\":\"chat\"}"));

    // Resolving createThread lets the send go on to startRun on the new thread, and threadCreated
    // is emitted with its id.
    fixture.backend->resolve(QStringLiteral("createThread"), threadRec(kThreadA));
    QCOMPARE(created.size(), 1);
    QCOMPARE(created[0][0].toString(), kThreadA);
    QCOMPARE(session.threadId(), std::optional<QString>(kThreadA));
    const Call start = fixture.backend->callsTo(QStringLiteral("startRun")).first();
    QCOMPARE(start.args, (QStringList{kThreadA, QString()}));
    // Professional mode turns thinking, plan mode and subagents off with zero reasoning effort,
    // and names the thread and the selected model.
    QVERIFY(start.body.startsWith(
        "{\"thinking_enabled\":false,\"is_plan_mode\":false,\"subagent_enabled\":false,"
        "\"reasoning_effort\":0.0,\"task_type\":\"chat\",\"thread_id\":\"th-a\",\"model_name\":\"m1\"}\n"));

    // An accepted run ends the send task: the busy flag clears, runSubmitted is emitted once, and
    // polling starts.
    fixture.backend->resolve(QStringLiteral("startRun"), QStringLiteral("run-1"));
    QVERIFY(task.isReady());
    QCOMPARE(submitted.size(), 1);
    QCOMPARE(session.runId(), std::optional<QString>(QStringLiteral("run-1")));
    QVERIFY(!session.isStreaming());
    QCOMPARE(fixture.running.last(), false);
    QVERIFY(session.isPolling());
    QVERIFY(session.messages()[1].streaming);  // the run itself is still being followed
}

void TstChatSession::creditGate_data() {
    // status and message are what the credit gate returns. sent says whether startRun goes out,
    // and notice is the snackbar text that is expected, with empty meaning no snackbar.
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("notice");
    QTest::newRow("critical") << "critical"
                              << "" << false << "";
    QTest::newRow("warning, own message") << "warning"
                                          << "余额不足 10，建议充值" << true << "余额不足 10，建议充值";
    QTest::newRow("warning, no message") << "warning"
                                         << "" << true << "余额不足，建议充值";
    QTest::newRow("normal") << "normal"
                            << "" << true << "";
}

void TstChatSession::creditGate() {
    QFETCH(QString, status);
    QFETCH(QString, message);
    QFETCH(bool, sent);
    QFETCH(QString, notice);
    Fixture fixture;
    // A thread restored with a run still active: its resume placeholder stays, whatever the gate says.
    fixture.runsAre({run(QStringLiteral("r0"), QStringLiteral("running"))});
    ChatSession &session = fixture.makeOnThreadA();
    QVERIFY(session.resumeRunId());
    QVERIFY(session.messages().last().isResumePlaceholder);
    // The gate is set only after the restore, so it judges only the new send.
    fixture.gate = {status, message};
    QSignalSpy dialog(&session, &ChatSession::creditExhaustedDialogRequested);
    QSignalSpy snack(&session, &ChatSession::rechargeSnackbarRequested);
    // startRun is deferred so the new placeholder stays in place to be checked.
    fixture.defer(QStringLiteral("startRun"));

    detach(session.sendMessage(QStringLiteral("再问一次")));
    // The restored run stays resumed in every row, and its placeholder at index 1 is still
    // streaming.
    QCOMPARE(session.resumeRunId(), std::optional<QString>(QStringLiteral("r0")));
    QVERIFY(session.messages()[1].isResumePlaceholder && session.messages()[1].streaming);
    QCOMPARE(fixture.backend->count(QStringLiteral("startRun")), sent ? 1 : 0);
    // Only the critical status blocks the send, and it asks for the credit-exhausted dialog
    // instead.
    QCOMPARE(dialog.size(), sent ? 0 : 1);
    QCOMPARE(snack.size(), notice.isEmpty() ? 0 : 1);
    if (!notice.isEmpty()) QCOMPARE(snack[0][0].toString(), notice);
    // When the send is blocked, nothing is appended, so the last bubble is still the restored
    // answer; otherwise it is the new empty placeholder.
    QCOMPARE(session.messages().last().content, sent ? QString() : QStringLiteral("旧答"));
}

void TstChatSession::sendIgnoredWhileSubmitting() {
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA();
    fixture.defer(QStringLiteral("startRun"));
    // The first send waits on startRun. The second is dropped because a send is busy, and the
    // empty one is dropped as well, so there are two cached bubbles plus one question and its
    // placeholder.
    detach(session.sendMessage(QStringLiteral("一")));
    detach(session.sendMessage(QStringLiteral("二")));
    detach(session.sendMessage(QString()));
    QCOMPARE(fixture.backend->count(QStringLiteral("startRun")), 1);
    QCOMPARE(session.messages().size(), 4);
}

void TstChatSession::threadSwitchDuringCreate() {
    Fixture fixture;
    ChatSession &session = fixture.make();
    QSignalSpy created(&session, &ChatSession::threadCreated);
    fixture.defer(QStringLiteral("createThread"));
    // The new thread is being created when the user switches to thread B, whose cached pair is
    // saved first.
    auto task = session.sendMessage(QStringLiteral("新对话的问题"));
    ConversationCache::saveMessages(kThreadB, {bubble(QStringLiteral("user"), QStringLiteral("B 的问")),
                                               bubble(QStringLiteral("assistant"), QStringLiteral("B 的答"))});
    // Switching threads clears the busy flag and shows B's cached bubbles at once, without waiting
    // for the send.
    session.setInputs({.activeThreadId = kThreadB});
    QVERIFY(!session.isStreaming());
    QCOMPARE(contents(session.messages()), (QStringList{QStringLiteral("B 的问"), QStringLiteral("B 的答")}));

    fixture.backend->resolve(QStringLiteral("createThread"), threadRec(QStringLiteral("th-new")));
    QVERIFY(task.isReady());
    // The late thread is neither adopted nor announced, and no run is started on it.
    QCOMPARE(created.size(), 0);
    QCOMPARE(session.threadId(), std::optional<QString>(kThreadB));
    QCOMPARE(fixture.backend->count(QStringLiteral("startRun")), 0);
    QCOMPARE(contents(session.messages()), (QStringList{QStringLiteral("B 的问"), QStringLiteral("B 的答")}));
    QCOMPARE(fixture.running.last(), false);
    // Nothing is cached for the late thread, since its question was never adopted.
    QVERIFY(!ConversationCache::loadMessages(QStringLiteral("th-new")));
}

void TstChatSession::threadSwitchDuringSubmit_data() {
    // In the comeBack row the session returns to thread A before the late run id arrives.
    QTest::addColumn<bool>("comeBack");
    QTest::newRow("to another thread") << false;
    QTest::newRow("away and back again") << true;
}

void TstChatSession::threadSwitchDuringSubmit() {
    QFETCH(bool, comeBack);
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA();
    QSignalSpy submitted(&session, &ChatSession::runSubmitted);
    fixture.defer(QStringLiteral("startRun"));
    // A send on thread A waits on startRun when the switch happens.
    auto task = session.sendMessage(QStringLiteral("A 的新问题"));
    session.setInputs({.activeThreadId = kThreadB});
    QVERIFY(!session.isStreaming());
    QVERIFY(!session.runId());
    QCOMPARE(fixture.running.last(), false);
    // Coming back to A reopens the thread, but this does not revive the send that was dropped.
    if (comeBack) session.setInputs({.activeThreadId = kThreadA});

    // The late run id is neither adopted nor announced, even when A is shown again.
    fixture.backend->resolve(QStringLiteral("startRun"), QStringLiteral("run-late"));
    QVERIFY(task.isReady());
    QCOMPARE(submitted.size(), 0);
    QVERIFY(!session.runId());  // a later stop must not cancel it on the wrong thread
    QVERIFY(!session.isPolling());
    for (const ChatMessage &shown : session.messages()) QVERIFY(!shown.streaming);
}

void TstChatSession::submissionFailure() {
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA();
    // A 402 response whose JSON detail the session shows as the answer to the question.
    fixture.answer(QStringLiteral("startRun"), [](const Call &) -> std::any {
        throw ApiError(ErrorKind::badResponse, QStringLiteral("status 402"))
            .withResponse(402, QJsonObject{{QStringLiteral("detail"), QStringLiteral("积分不足，请充值")}}, {});
    });
    testenv::run(session.sendMessage(QStringLiteral("问")));
    QCOMPARE(contents(session.messages()), (QStringList{QStringLiteral("旧问"), QStringLiteral("旧答"),
                                                        QStringLiteral("问"), QStringLiteral("积分不足，请充值")}));
    // The failure is marked as insufficient credit, and account and status are fetched once each
    // to refresh the credit shown.
    QCOMPARE(session.messages().last().error, std::optional<QString>(chat_texts::kCreditInsufficient));
    QVERIFY(!session.isStreaming());
    QCOMPARE(fixture.accountFetches, 1);
    QCOMPARE(fixture.statusFetches, 1);

    // The same failure after a switch to another thread is dropped.
    fixture.defer(QStringLiteral("startRun"));
    auto task = session.sendMessage(QStringLiteral("再问"));
    session.setInputs({.activeThreadId = kThreadB});
    fixture.backend->fail(QStringLiteral("startRun"), ApiError(ErrorKind::connectionError, QStringLiteral("down")));
    QVERIFY(task.isReady());
    QVERIFY(session.messages().isEmpty());
    // The dropped failure does not fetch the account again.
    QCOMPARE(fixture.accountFetches, 1);
}

void TstChatSession::stopKeepsPartialAnswer() {
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA();
    fixture.sendAccepted(session, QStringLiteral("问"), QStringLiteral("run-1"));
    fixture.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
    fixture.runMessagesAre(
        {msg(10, QStringLiteral("run-1"), aiRecord(QStringLiteral("x"), QStringLiteral("部分答案")))});
    // The tick puts the partial answer into the placeholder before the stop.
    QVERIFY(fixture.tick());
    QCOMPARE(session.messages().last().content, QStringLiteral("部分答案"));

    // Stopping cancels the followed run on the server and ends the poll, and the bubble keeps its
    // partial text with the cancelled mark and the stopped message.
    session.stopStreaming();
    QCOMPARE(fixture.backend->callsTo(QStringLiteral("cancelRun")).value(0).args,
             (QStringList{kThreadA, QStringLiteral("run-1")}));
    QVERIFY(!session.isPolling());
    const ChatMessage &last = session.messages().last();
    QVERIFY(!last.streaming);
    QCOMPARE(last.error, std::optional<QString>(chat_texts::kTaskCancelled));
    QCOMPARE(last.errorMessage, std::optional<QString>(chat_texts::stopped()));
    // The run id stays set after the stop.
    QCOMPARE(session.runId(), std::optional<QString>(QStringLiteral("run-1")));
    // A stop refreshes the account once.
    QCOMPARE(fixture.accountFetches, 1);

    // An empty placeholder becomes the stopped mark, after its question.
    fixture.sendAccepted(session, QStringLiteral("再问"), QStringLiteral("run-2"));
    // Stopped before any progress arrived, the placeholder becomes a bare cancelled mark with no
    // text and no error message, placed right after its question.
    session.stopStreaming();
    QCOMPARE(session.messages()[session.messages().size() - 2].content, QStringLiteral("再问"));
    const ChatMessage &mark = session.messages().last();
    QVERIFY(!mark.streaming && mark.content.isEmpty() && !mark.errorMessage);
    QCOMPARE(mark.error, std::optional<QString>(chat_texts::kTaskCancelled));
}

void TstChatSession::retryResendsLastPrompt() {
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA();
    // A FormatError whose text starts with a status code prefix.
    fixture.answer(QStringLiteral("startRun"),
                   [](const Call &) -> std::any { throw json::FormatError(QStringLiteral("HTTP_429: 稍后")); });
    testenv::run(session.sendMessage(QStringLiteral("原问题")));
    // The failure bubble shows the part of the error text after the colon, with its leading space
    // kept.
    QCOMPARE(session.messages().last().content, QStringLiteral(" 稍后"));
    fixture.defer(QStringLiteral("startRun"));
    // Regenerate drops the failed answer and sends the last prompt again, so the question appears
    // twice and a new placeholder follows.
    detach(session.regenerate());
    QCOMPARE(contents(session.messages()),
             (QStringList{QStringLiteral("旧问"), QStringLiteral("旧答"), QStringLiteral("原问题"),
                          QStringLiteral("原问题"), QString()}));
    QCOMPARE(fixture.backend->count(QStringLiteral("startRun")), 2);
}

// ---- Poll ----

void TstChatSession::giveUpAfter300Seconds_data() {
    // Both modes are polled the same way, but they end the placeholder differently when the poll
    // gives up.
    QTest::addColumn<ChatMode>("mode");
    QTest::newRow("agent") << ChatMode::agent;
    QTest::newRow("professional") << ChatMode::professional;
}

void TstChatSession::giveUpAfter300Seconds() {
    QFETCH(ChatMode, mode);
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA(mode);
    const qint64 start = fixture.now;
    fixture.sendAccepted(session, QStringLiteral("长任务"), QStringLiteral("run-1"));
    fixture.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
    // base excludes the listings made before the loop, so only the poll's own listings are
    // counted.
    const int base = fixture.backend->count(QStringLiteral("listRuns"));
    // One tick every 5 seconds, up to 295 seconds: each tick lists the runs once, and none of them
    // ends the poll.
    for (int k = 1; k <= 59; ++k) {
        fixture.now = start + k * 5000;
        QVERIFY(fixture.tick());
    }
    QCOMPARE(fixture.backend->count(QStringLiteral("listRuns")) - base, 59);
    QVERIFY(session.isPolling());
    QVERIFY(session.messages().last().streaming);

    // At exactly 300 seconds the tick gives up without listing again.
    fixture.now = start + 300'000;
    QVERIFY(fixture.tick());
    QCOMPARE(fixture.backend->count(QStringLiteral("listRuns")) - base, 59);
    QVERIFY(!session.isPolling());
    QVERIFY(!session.isStreaming());
    // In agent mode the placeholder is replaced by the monitoring-lost text with the poll-timeout
    // mark, so the count stays at four.
    if (mode == ChatMode::agent) {
        QCOMPARE(session.messages().last().content, chat_texts::monitoringLost());
        QCOMPARE(session.messages().last().error, std::optional<QString>(chat_texts::kPollTimeout));
        QCOMPARE(session.messages().size(), 4);
    } else {
        QVERIFY(session.messages().last().streaming);  // a quick answer keeps spinning
    }
    // The credit refresh waits for its own delay; firing that timer fetches the account and the
    // status once each.
    QCOMPARE(fixture.accountFetches, 0);
    QVERIFY(fixture.timers->fire(ChatSession::creditRefreshDelay));
    QCOMPARE(fixture.accountFetches, 1);
    QCOMPARE(fixture.statusFetches, 1);
}

void TstChatSession::pollErrors_data() {
    // Each character is one tick; the row says whether the poll has ended by the last one.
    QTest::addColumn<QString>("pattern");  // E: the listing fails, S: it succeeds
    QTest::addColumn<bool>("ended");
    // The cases show that six failed listings in a row end the poll, while a success in between
    // resets the count: five failures, a success and five more leave it running.
    QTest::newRow("five errors, then a success, then five") << "EEEEESEEEEE" << false;
    QTest::newRow("six in a row") << "EEEEEE" << true;
    QTest::newRow("six after a success") << "SEEEEEE" << true;
}

void TstChatSession::pollErrors() {
    QFETCH(QString, pattern);
    QFETCH(bool, ended);
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA(ChatMode::agent);
    fixture.sendAccepted(session, QStringLiteral("问"), QStringLiteral("run-1"));
    // Before each tick the listing is set to throw a receive timeout or to report the run as
    // running.
    for (const QChar step : pattern) {
        if (step == QLatin1Char('E'))
            fixture.answer(QStringLiteral("listRuns"), [](const Call &) -> std::any {
                throw ApiError(ErrorKind::receiveTimeout, QStringLiteral("slow"));
            });
        else
            fixture.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
        QVERIFY(fixture.tick());
    }
    QCOMPARE(session.isPolling(), !ended);
    if (ended) {
        QCOMPARE(session.messages().last().error, std::optional<QString>(chat_texts::kPollError));
        QCOMPARE(session.messages().last().content, chat_texts::monitoringLost());
    } else {
        QVERIFY(session.messages().last().streaming);
    }
}

void TstChatSession::completionReplacesPlaceholder() {
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA(ChatMode::agent);
    fixture.sendAccepted(session, QStringLiteral("分析茅台"), QStringLiteral("run-1"));
    // The hint timer sets the background hint on the placeholder.
    QVERIFY(fixture.timers->fire(ChatSession::hintDelay));
    QCOMPARE(session.messages().last().hintText, std::optional<QString>(chat_texts::backgroundHint()));

    fixture.runsAre({run(QStringLiteral("run-1"), QStringLiteral("success"))});
    // The run's page holds the question again, a middleware message and the final answer with
    // reasoning. Only the last becomes the answer: the question is not shown twice, and the
    // middleware text is dropped.
    fixture.runMessagesAre(
        {msg(5, QStringLiteral("run-1"), humanRecord(QStringLiteral("h"), QStringLiteral("分析茅台"))),
         msg(6, QStringLiteral("run-1"), aiRecord(QStringLiteral("a"), QStringLiteral("旁白")), kMiddlewareMeta),
         msg(7, QStringLiteral("run-1"),
             aiRecord(QStringLiteral("b"), QStringLiteral("结论：稳健"), QStringLiteral("想")))});
    QVERIFY(fixture.tick());
    QVERIFY(!session.isPolling());
    QCOMPARE(contents(session.messages()), (QStringList{QStringLiteral("旧问"), QStringLiteral("旧答"),
                                                        QStringLiteral("分析茅台"), QStringLiteral("结论：稳健")}));
    const ChatMessage &answer = session.messages().last();
    QVERIFY(!answer.streaming);
    // The finished answer keeps the hint it had while it was running.
    QCOMPARE(answer.hintText, std::optional<QString>(chat_texts::backgroundHint()));
    const auto saved = ConversationCache::loadMessages(kThreadA);
    QCOMPARE(saved->size(), 4);
    QCOMPARE(saved->last().content, QStringLiteral("结论：稳健"));
    // tick() returns false once no poll is running.
    QVERIFY(!fixture.tick());  // the poll is over
    QVERIFY(fixture.timers->fire(ChatSession::creditRefreshDelay));
    QCOMPARE(fixture.accountFetches, 1);
}

void TstChatSession::completionWithoutAnswer_data() {
    // The rows decide whether a second send is being submitted when run-1 finishes with no answer
    // to show.
    QTest::addColumn<bool>("anotherSend");
    QTest::newRow("restores the thread") << false;
    QTest::newRow("another send is submitting") << true;
}

void TstChatSession::completionWithoutAnswer() {
    QFETCH(bool, anotherSend);
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA();
    fixture.sendAccepted(session, QStringLiteral("问"), QStringLiteral("run-1"));
    if (anotherSend) {
        fixture.defer(QStringLiteral("startRun"));
        detach(session.sendMessage(QStringLiteral("第二个问题")));
        QVERIFY(session.isStreaming());
    }
    fixture.runsAre({run(QStringLiteral("run-1"), QStringLiteral("success"))});
    // The run's only message is middleware, so completion has no answer to put in the placeholder.
    fixture.runMessagesAre({msg(9, QStringLiteral("run-1"), aiRecord(QStringLiteral("m"), QStringLiteral("只有中间件")),
                                kMiddlewareMeta)});
    const int before = fixture.backend->count(QStringLiteral("listRuns"));
    // In the first row, completion without an answer reloads the whole thread; in the second, the
    // reload is skipped because the busy flag belongs to the other send.
    QVERIFY(fixture.tick());
    QVERIFY(!session.isPolling());
    // The busy flag is the second send's until its own submission ends.
    QCOMPARE(session.isStreaming(), anotherSend);
    if (anotherSend) {
        QCOMPARE(fixture.backend->count(QStringLiteral("listRuns")), before + 1);  // no restore
        QVERIFY(session.messages().last().streaming);
    } else {
        QVERIFY(fixture.backend->count(QStringLiteral("listRuns")) >= before + 2);  // the restore listed the runs again
        for (const ChatMessage &shown : session.messages()) QVERIFY(!shown.streaming);
    }
}

void TstChatSession::failedRun() {
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA();
    fixture.sendAccepted(session, QStringLiteral("问"), QStringLiteral("run-1"));
    fixture.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
    fixture.runMessagesAre(
        {msg(3, QStringLiteral("run-1"), aiRecord(QStringLiteral("a"), QStringLiteral("写到一半")))});
    QVERIFY(fixture.tick());
    // The interrupted status carries its own error text, but the bubble added below uses the
    // generic run-failed text.
    fixture.runsAre(
        {run(QStringLiteral("run-1"), QStringLiteral("interrupted"), {}, {}, QStringLiteral("自己的错误"))});
    QVERIFY(fixture.tick());
    // The partial answer stays in its own bubble, and the failure is appended after it.
    QCOMPARE(contents(session.messages()).mid(2),
             (QStringList{QStringLiteral("问"), QStringLiteral("写到一半"), chat_texts::runFailed()}));
    QVERIFY(!session.messages()[3].streaming);
    QCOMPARE(session.messages().last().error, std::optional<QString>(chat_texts::kRunError));
    QVERIFY(!session.isPolling());
}

void TstChatSession::ticksNeverOverlap() {
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA();
    fixture.sendAccepted(session, QStringLiteral("问"), QStringLiteral("run-1"));
    // listed excludes the listings made before the poll.
    const int listed = fixture.backend->count(QStringLiteral("listRuns"));
    // The listing waits, so three ticks find the previous tick still in flight; only one more
    // listing is issued.
    fixture.defer(QStringLiteral("listRuns"));
    QVERIFY(fixture.tick());
    QVERIFY(fixture.tick());
    QVERIFY(fixture.tick());
    QCOMPARE(fixture.backend->count(QStringLiteral("listRuns")), listed + 1);

    // The final page is deferred, so the test can check that completion fetches it only once.
    fixture.defer(QStringLiteral("getRunMessages"));
    // A completed status ends the poll as soon as the listing answers, before the final page is
    // in.
    fixture.backend->resolve(QStringLiteral("listRuns"),
                             QList<Run>{run(QStringLiteral("run-1"), QStringLiteral("completed"))});
    QVERIFY(!session.isPolling());
    QVERIFY(!fixture.tick());
    QCOMPARE(fixture.backend->count(QStringLiteral("getRunMessages")), 1);
    // The single final page puts the answer in once, and the file then holds four entries.
    fixture.backend->resolve(
        QStringLiteral("getRunMessages"),
        page({msg(4, QStringLiteral("run-1"), aiRecord(QStringLiteral("a"), QStringLiteral("唯一的答案")))}));
    QCOMPARE(contents(session.messages()).count(QStringLiteral("唯一的答案")), 1);
    QCOMPARE(ConversationCache::loadMessages(kThreadA)->size(), 4);
}

void TstChatSession::threadSwitchDuringPollTick() {
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA();
    fixture.sendAccepted(session, QStringLiteral("问"), QStringLiteral("run-1"));
    // Listings for thread A wait; listings for any other thread answer with no runs.
    fixture.answer(QStringLiteral("listRuns"), [](const Call &call) -> std::any {
        if (call.args[0] == kThreadA) return {};  // A's tick waits
        return QList<Run>();
    });
    // This tick leaves a listing for A pending.
    QVERIFY(fixture.tick());
    ConversationCache::saveMessages(kThreadB, {bubble(QStringLiteral("user"), QStringLiteral("B 问")),
                                               bubble(QStringLiteral("assistant"), QStringLiteral("B 答"))});
    session.setInputs({.activeThreadId = kThreadB});
    const QList<ChatMessage> shownB = session.messages();
    // The switch ends the poll of the conversation left: nothing of it is left to stop.
    QVERIFY(!session.isPolling());

    // A's late listing reports the run as finished; nothing is fetched for it, and B's bubbles and
    // file are left as they were.
    fixture.backend->resolve(QStringLiteral("listRuns"),
                             QList<Run>{run(QStringLiteral("run-1"), QStringLiteral("success"))});
    QCOMPARE(fixture.backend->count(QStringLiteral("getRunMessages")), 0);
    QCOMPARE(session.messages(), shownB);
    QCOMPARE(ConversationCache::loadMessages(kThreadB)->size(), 2);
    QVERIFY(!fixture.tick());
    QVERIFY(!session.isPolling());
    QCOMPARE(session.messages(), shownB);
}

void TstChatSession::mergeFillsNewestPlaceholder() {
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA();
    // Two runs are accepted one after the other; both stay running, and run-2 is the one followed.
    fixture.sendAccepted(session, QStringLiteral("第一问"), QStringLiteral("run-1"));
    fixture.sendAccepted(session, QStringLiteral("第二问"), QStringLiteral("run-2"));
    fixture.runsAre({run(QStringLiteral("run-2"), QStringLiteral("running")),
                     run(QStringLiteral("run-1"), QStringLiteral("running"))});
    // run-2 reports reasoning and a tool call; they go to the newest placeholder at index 5.
    fixture.runMessagesAre({msg(20, QStringLiteral("run-2"),
                                aiRecord(QStringLiteral("a"), QString(), QStringLiteral("第二问的推理"),
                                         {toolCall(QStringLiteral("c"), QStringLiteral("web_search"))}))});
    QVERIFY(fixture.tick());
    const QList<ChatMessage> &shown = session.messages();
    QCOMPARE(shown.size(), 6);
    QVERIFY(shown[3].streaming && shown[3].content.isEmpty() && !shown[3].reasoningContent);  // the first run's spinner
    QCOMPARE(shown[5].reasoningContent, std::optional<QString>(QStringLiteral("第二问的推理")));
    QCOMPARE(shown[5].toolSteps.size(), 1);
    QVERIFY(shown[5].streaming);
    QCOMPARE(shown[5].content, QString());  // the step-limit text is not shown while running
}

// ---- Restore and resume ----

void TstChatSession::restoreReadsThreePages() {
    Fixture fixture;
    // pairsOfRun gives a question and an answer per pair, so 60 pairs make 120 messages.
    const QList<RunMessage> all = pairsOfRun(QStringLiteral("r1"), 60);
    QCOMPARE(all.size(), 120);
    fixture.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"))});
    fixture.runMessagesAre(all);
    ChatSession &session = fixture.make({.activeThreadId = kThreadA});
    QStringList befores;
    for (const Call &call : fixture.backend->callsTo(QStringLiteral("getRunMessages"))) befores << call.args[2];
    // The first request has no before cursor. Each later request passes the lowest seq of the page
    // before it, and three requests cover all 120 messages.
    QCOMPARE(befores, (QStringList{QString(), QStringLiteral("71"), QStringLiteral("21")}));
    QCOMPARE(session.messages().size(), 120);
    QCOMPARE(session.messages().first().content, QStringLiteral("问0"));
    QCOMPARE(session.messages().last().content, QStringLiteral("答59"));
    QVERIFY(!session.isLoadingHistory());
    QCOMPARE(ConversationCache::loadMessages(kThreadA)->size(), 120);
}

void TstChatSession::restoreStopsOnRepeatingPage() {
    Fixture fixture;
    const QList<RunMessage> first = pairsOfRun(QStringLiteral("r1"), 25);
    fixture.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"))});
    // Every request returns the same page of 25 pairs with has_more set.
    fixture.answer(QStringLiteral("getRunMessages"), [first](const Call &) { return std::any(page(first, true)); });
    ChatSession &session = fixture.make({.activeThreadId = kThreadA});
    // The second request brings back the same page, which ends the paging, so the 50 messages are
    // shown once.
    QCOMPARE(fixture.backend->count(QStringLiteral("getRunMessages")), 2);
    QCOMPARE(session.messages().size(), 50);
    QCOMPARE(session.messages().last().content, QStringLiteral("答24"));
}

void TstChatSession::restoreOrdersRunsAndFiltersMiddleware() {
    Fixture fixture;
    // Listed newest first; the older run's messages have the lower seq.
    fixture.runsAre({run(QStringLiteral("r2"), QStringLiteral("success"), QStringLiteral("2026-03-07T02:00:00Z")),
                     run(QStringLiteral("r1"), QStringLiteral("success"), QStringLiteral("2026-03-07T01:00:00Z"))});
    // r1's one pair starts at seq 1, and r2's pair starts at seq 100.
    const QList<RunMessage> r1 = pairsOfRun(QStringLiteral("r1"), 1, 1);
    QList<RunMessage> r2 = pairsOfRun(QStringLiteral("r2"), 1, 100);
    // A page of middleware only still moves before_seq on.
    QList<RunMessage> noise;
    // Three middleware messages of r2 at seqs 50 to 52.
    for (int i = 0; i < 3; ++i)
        noise << msg(50 + i, QStringLiteral("r2"), aiRecord(QStringLiteral("n%1").arg(i), QStringLiteral("噪音")),
                     kMiddlewareMeta);
    // The answer is chosen by run id and before cursor: r2's first page, then the middleware page
    // for before 100, then an empty page.
    fixture.answer(QStringLiteral("getRunMessages"), [=](const Call &call) {
        const QString runId = call.args[1], before = call.args[2];
        if (runId == QLatin1String("r1")) return std::any(page(r1));
        if (before.isEmpty()) return std::any(page(r2, true));
        if (before == QLatin1String("100")) return std::any(page(noise, true));
        return std::any(page({}, true));  // an empty page ends the paging even with has_more
    });
    ChatSession &session = fixture.make({.activeThreadId = kThreadA});
    QStringList r2Befores;
    for (const Call &call : fixture.backend->callsTo(QStringLiteral("getRunMessages"))) {
        if (call.args[1] == QLatin1String("r2")) r2Befores << call.args[2];
    }
    // r2's cursor moves from 100, the lowest seq of its first page, to 50, the lowest seq of the
    // middleware page, even though that page shows nothing.
    QCOMPARE(r2Befores, (QStringList{QString(), QStringLiteral("100"), QStringLiteral("50")}));
    // The older run's pair comes first, and the middleware messages do not appear.
    QCOMPARE(contents(session.messages()),
             (QStringList{QStringLiteral("问0"), QStringLiteral("答0"), QStringLiteral("问0"), QStringLiteral("答0")}));
    QCOMPARE(session.messages()[0].role, QStringLiteral("user"));
}

void TstChatSession::restoreKeepsCacheWhenServerHasNothing() {
    Fixture fixture;
    // r1 is listed, but it has no messages, so the restore falls back to the thread's messages and
    // then the state, and both give nothing.
    fixture.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"))});
    ConversationCache::saveMessages(kThreadA, {bubble(QStringLiteral("user"), QStringLiteral("本地问")),
                                               bubble(QStringLiteral("assistant"), QStringLiteral("本地答"))});
    const QByteArray before = fixture.env.readSupportFile(QStringLiteral("messages_th-a.json"));
    ChatSession &session = fixture.make({.activeThreadId = kThreadA});
    QCOMPARE(contents(session.messages()), (QStringList{QStringLiteral("本地问"), QStringLiteral("本地答")}));
    QVERIFY(!session.isLoadingHistory());
    QVERIFY(!session.loadError());
    // Since the server has nothing, the cached pair stays shown and the file's bytes are
    // unchanged.
    QCOMPARE(fixture.env.readSupportFile(QStringLiteral("messages_th-a.json")), before);
    QCOMPARE(fixture.backend->count(QStringLiteral("getThreadMessages")), 1);
    QCOMPARE(fixture.backend->count(QStringLiteral("getState")), 1);
}

void TstChatSession::restoreFallbackFillsEmptyPage() {
    Fixture fixture;  // no runs at all: the thread's messages, then its state
    // No runs are listed and the thread's messages are empty, so the state's records fill the
    // transcript and are stored.
    fixture.answer(QStringLiteral("getState"), [](const Call &) {
        return std::any(stateWith({humanRecord(QStringLiteral("h"), QStringLiteral("状态里的问")),
                                   aiRecord(QStringLiteral("a"), QStringLiteral("状态里的答"))}));
    });
    ChatSession &session = fixture.make({.activeThreadId = kThreadA});
    QCOMPARE(contents(session.messages()), (QStringList{QStringLiteral("状态里的问"), QStringLiteral("状态里的答")}));
    QCOMPARE(ConversationCache::loadMessages(kThreadA)->size(), 2);
    QVERIFY(!session.isLoadingHistory());
}

void TstChatSession::restoreAddsFailureAnswerOnce() {
    Fixture fixture;
    // The newer run ended in error with its own error text, and the older run has a normal pair.
    fixture.runsAre({run(QStringLiteral("r-old"), QStringLiteral("success"), QStringLiteral("2026-03-06T01:00:00Z")),
                     run(QStringLiteral("r-new"), QStringLiteral("error"), QStringLiteral("2026-03-07T01:00:00Z"), {},
                         QStringLiteral("上游超时"))});
    fixture.runMessagesAre(pairsOfRun(QStringLiteral("r-old"), 1));
    ChatSession &session = fixture.make({.activeThreadId = kThreadA});
    // The failed run's error text is shown once, as an extra answer after the restored pair.
    QCOMPARE(contents(session.messages()),
             (QStringList{QStringLiteral("问0"), QStringLiteral("答0"), QStringLiteral("上游超时")}));
    QCOMPARE(session.messages().last().error, std::optional<QString>(chat_texts::kRunError));
    QCOMPARE(ConversationCache::loadMessages(kThreadA)->size(), 2);  // the failure answer is not stored
    // Loading again does not add the failure answer a second time.
    testenv::run(session.loadThreadMessages(false));
    QCOMPARE(session.messages().size(), 3);
}

void TstChatSession::restoreModeAndAgent() {
    {
        Fixture fixture;
        Agent researcher;
        researcher.name = QStringLiteral("industry_researcher");
        researcher.displayName = QStringLiteral("行业研究员");
        researcher.defaultPrompt = QStringLiteral("请输入要调研的行业");
        // The agent list is saved in the local cache first, so that the restore can find the
        // agent's display name and default prompt.
        LocalCache::saveList<Agent>(QStringLiteral("cache_agents_default"), {researcher});
        // The run metadata names the agent and gives the chat task type; the named agent still
        // puts the session in agent mode.
        fixture.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"), {},
                             {{QStringLiteral("taskType"), QStringLiteral("chat")},
                              {QStringLiteral("agent_name"), QStringLiteral("industry_researcher")}})});
        ChatSession &session = fixture.make({.activeThreadId = kThreadA});
        QCOMPARE(session.restoredAgentName(), std::optional<QString>(QStringLiteral("industry_researcher")));
        QCOMPARE(session.restoredAgentDisplayName(), std::optional<QString>(QStringLiteral("行业研究员")));
        QCOMPARE(session.restoredAgentDefaultPrompt(), std::optional<QString>(QStringLiteral("请输入要调研的行业")));
        QCOMPARE(session.chatMode(), ChatMode::agent);  // an agent's thread always runs deep
    }
    // Without run metadata the thread's own metadata decides.
    Fixture other;
    // r1 has no metadata, so the mode comes from the thread record's task type, and no agent is
    // restored.
    other.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"))});
    other.answer(QStringLiteral("getThread"), [](const Call &call) {
        return std::any(threadRec(call.args[0], {{QStringLiteral("taskType"), QStringLiteral("agent")}}));
    });
    ChatSession &otherSession = other.make({.activeThreadId = kThreadA});
    QCOMPARE(otherSession.chatMode(), ChatMode::agent);
    QVERIFY(!otherSession.restoredAgentName());
    // The thread record is fetched twice while this thread opens.
    QCOMPARE(other.backend->count(QStringLiteral("getThread")), 2);
}

void TstChatSession::restoreDroppedAfterSwitch() {
    Fixture fixture;
    // The restore of thread A waits on its listing.
    fixture.defer(QStringLiteral("listRuns"));
    ChatSession &session = fixture.make({.activeThreadId = kThreadA});
    QVERIFY(session.isLoadingHistory());
    fixture.runsAre({});
    // The switch to B happens before A's listing answers.
    session.setInputs({.activeThreadId = kThreadB});
    fixture.runMessagesAre(pairsOfRun(QStringLiteral("r-a"), 2));
    // A's late listing is dropped: its run's messages are not fetched, and nothing is shown or
    // stored for A.
    fixture.backend->resolve(QStringLiteral("listRuns"),
                             QList<Run>{run(QStringLiteral("r-a"), QStringLiteral("success"))});
    QVERIFY(session.messages().isEmpty());
    QCOMPARE(fixture.backend->callsTo(QStringLiteral("getRunMessages")).size(), 0);
    QVERIFY(!ConversationCache::loadMessages(kThreadA));
    QVERIFY(!ConversationCache::loadMessages(kThreadB) || ConversationCache::loadMessages(kThreadB)->isEmpty());
}

void TstChatSession::restoreErrorState() {
    Fixture fixture;
    fixture.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"))});
    QJsonObject broken = aiRecord(QStringLiteral("a"), QStringLiteral("x"));
    // tool_calls is a string instead of an array, so reading the message fails and the restore
    // sets a load error.
    broken.insert(QStringLiteral("tool_calls"), QStringLiteral("oops"));
    fixture.runMessagesAre({msg(1, QStringLiteral("r1"), broken)});
    ChatSession &session = fixture.make({.activeThreadId = kThreadA});
    QVERIFY(session.loadError());
    QVERIFY(session.loadError()->startsWith(QStringLiteral("加载失败: ")));
    QVERIFY(!session.isLoadingHistory());
    // With valid messages, retryLoad clears the error and shows the pair.
    fixture.runMessagesAre(pairsOfRun(QStringLiteral("r1"), 1));
    session.retryLoad();
    QVERIFY(!session.loadError());
    QCOMPARE(session.messages().size(), 2);
}

void TstChatSession::restoreAttachesArtifacts() {
    Fixture fixture;
    fixture.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"))});
    fixture.runMessagesAre(pairsOfRun(QStringLiteral("r1"), 1));
    fixture.answer(QStringLiteral("listThreadArtifacts"), [](const Call &) {
        QJsonArray artifacts;
        // Four artifacts are listed; only the .MD and .xlsx files are attached to the last bubble,
        // in listing order, each with its server path and thread id.
        for (const char *name : {"maotai.MD", "chart.png", "data.xlsx", "notes.md.bak"})
            artifacts.append(QJsonObject{{QStringLiteral("name"), QString::fromLatin1(name)},
                                         {QStringLiteral("virtual_path"),
                                          QStringLiteral("/mnt/user-data/outputs/") + QString::fromLatin1(name)}});
        return std::any(artifacts);
    });
    ChatSession &session = fixture.make({.activeThreadId = kThreadA});
    const QList<AttachedFile> &files = session.messages().last().attachedFiles;
    QCOMPARE(files.size(), 2);
    QCOMPARE(files[0].fileName, QStringLiteral("maotai.MD"));
    QCOMPARE(files[1].serverPath, std::optional<QString>(QStringLiteral("/mnt/user-data/outputs/data.xlsx")));
    QCOMPARE(files[1].threadId, std::optional<QString>(kThreadA));
}

void TstChatSession::resumeAndRefresh_data() {
    // later is r2's state at the refresh: a status, or "gone" when it is no longer listed. The
    // last two columns are the final bubble's expected text and error mark, where an empty mark
    // means none.
    QTest::addColumn<QString>("later");  // the run's state at the refresh: a status, or "gone"
    QTest::addColumn<QString>("lastContent");
    QTest::addColumn<QString>("lastError");
    QTest::newRow("finished") << "success"
                              << "完整答案"
                              << "";
    QTest::newRow("failed") << "failed"
                            << "任务执行失败，点击重试可再次提交。"
                            << "run_error";
    QTest::newRow("vanished") << "gone" << chat_texts::runFailed() << "run_not_found";
    QTest::newRow("still running") << "running"
                                   << "进行中的答案"
                                   << "";
}

void TstChatSession::resumeAndRefresh() {
    QFETCH(QString, later);
    QFETCH(QString, lastContent);
    QFETCH(QString, lastError);
    Fixture fixture;
    // r2 is newest and running, so the restore makes it the resumed run, and its partial answer
    // fills a resume placeholder.
    fixture.runsAre({run(QStringLiteral("r2"), QStringLiteral("running"), QStringLiteral("2026-03-07T02:00:00Z")),
                     run(QStringLiteral("r1"), QStringLiteral("success"), QStringLiteral("2026-03-07T01:00:00Z"))});
    fixture.answer(QStringLiteral("getRunMessages"), [](const Call &call) {
        if (call.args[1] == QLatin1String("r1")) return std::any(page(pairsOfRun(QStringLiteral("r1"), 1)));
        return std::any(
            page({msg(10, QStringLiteral("r2"), humanRecord(QStringLiteral("h2"), QStringLiteral("第二问"))),
                  msg(11, QStringLiteral("r2"), aiRecord(QStringLiteral("a2"), QStringLiteral("进行中的答案")))}));
    });
    ChatSession &session = fixture.make({.activeThreadId = kThreadA});
    session.setChatMode(ChatMode::agent);
    QCOMPARE(session.resumeRunId(), std::optional<QString>(QStringLiteral("r2")));
    QVERIFY(!session.isPolling());  // shown once, not followed
    const ChatMessage &placeholder = session.messages().last();
    QVERIFY(placeholder.streaming && placeholder.isResumePlaceholder);
    QCOMPARE(placeholder.content, QStringLiteral("进行中的答案"));

    // In the gone row, r2 is missing from the listing entirely.
    if (later == QLatin1String("gone"))
        fixture.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"))});
    else
        fixture.runsAre({run(QStringLiteral("r2"), later), run(QStringLiteral("r1"), QStringLiteral("success"))});
    // Only the finished row gets a new page, whose answer has the same seq as the partial one.
    if (later == QLatin1String("success")) {
        fixture.answer(QStringLiteral("getRunMessages"), [](const Call &) {
            return std::any(
                page({msg(11, QStringLiteral("r2"), aiRecord(QStringLiteral("a2"), QStringLiteral("完整答案")))}));
        });
    }
    // The refresh reads the listing once. A finished run fills the placeholder, failure or absence
    // puts a failure text with its mark there, and a running run leaves it streaming.
    testenv::run(session.refreshActiveRun());
    QVERIFY(!session.isRefreshingActiveRun());
    QCOMPARE(session.messages().last().content, lastContent);
    QCOMPARE(session.messages().last().error.value_or(QString()), lastError);
    if (later == QLatin1String("running")) {
        QVERIFY(session.resumeRunId());
        QVERIFY(session.messages().last().streaming);
    } else {
        QVERIFY(!session.resumeRunId());
        for (const ChatMessage &shown : session.messages()) QVERIFY(!shown.streaming);
        // Every run that ends, including a failed or vanished one, schedules a credit refresh, and
        // its final text is stored.
        QVERIFY(fixture.timers->fire(ChatSession::creditRefreshDelay));
        QCOMPARE(fixture.accountFetches, 1);
        QCOMPARE(ConversationCache::loadMessages(kThreadA)->last().content, lastContent);
    }
}

void TstChatSession::newQuestionKeepsResumedRun_data() {
    // Each row names how the new question's run ends: answered, refused by the server, or stopped.
    QTest::addColumn<QString>("second");  // how the new question's run ends
    QTest::newRow("answered") << "answered";
    QTest::newRow("refused") << "refused";
    QTest::newRow("stopped") << "stopped";
}

// A question asked while a resumed run still thinks: the resumed run's bubble stays under its own
// question, through the new run's end, refusal or stop, and its refresh still fills it.
void TstChatSession::newQuestionKeepsResumedRun() {
    QFETCH(QString, second);
    Fixture fixture;
    // messagesOf is captured by reference, so changing it later changes what the backend answers.
    QHash<QString, QList<RunMessage>> messagesOf;
    messagesOf[QStringLiteral("r1")] = pairsOfRun(QStringLiteral("r1"), 1);
    messagesOf[QStringLiteral("r2")] = {
        msg(10, QStringLiteral("r2"), humanRecord(QStringLiteral("h2"), QStringLiteral("第二问"))),
        msg(11, QStringLiteral("r2"), aiRecord(QStringLiteral("a2"), QStringLiteral("进行中的答案")))};
    messagesOf[QStringLiteral("r3")] = {
        msg(12, QStringLiteral("r3"), humanRecord(QStringLiteral("h3"), QStringLiteral("第三问"))),
        msg(13, QStringLiteral("r3"), aiRecord(QStringLiteral("a3"), QStringLiteral("第三答")))};
    fixture.answer(QStringLiteral("getRunMessages"),
                   [&messagesOf](const Call &call) { return std::any(page(messagesOf.value(call.args[1]))); });
    const Run r1 = run(QStringLiteral("r1"), QStringLiteral("success"), QStringLiteral("2026-03-07T01:00:00Z"));
    const Run r2 = run(QStringLiteral("r2"), QStringLiteral("running"), QStringLiteral("2026-03-07T02:00:00Z"));
    fixture.runsAre({r2, r1});
    // The restore resumes r2, leaving four bubbles: r1's pair, then r2's question and partial
    // answer.
    ChatSession &session = fixture.make({.activeThreadId = kThreadA});
    session.setChatMode(ChatMode::agent);
    QCOMPARE(session.resumeRunId(), std::optional<QString>(QStringLiteral("r2")));
    const QStringList restored{QStringLiteral("问0"), QStringLiteral("答0"), QStringLiteral("第二问"),
                               QStringLiteral("进行中的答案")};
    QCOMPARE(contents(session.messages()), restored);

    QStringList after = restored;
    after << QStringLiteral("第三问");
    if (second == QLatin1String("refused")) {
        // A 409 response whose JSON detail becomes the third question's answer.
        fixture.answer(QStringLiteral("startRun"), [](const Call &) -> std::any {
            throw ApiError(ErrorKind::badResponse, QStringLiteral("status 409"))
                .withResponse(409, QJsonObject{{QStringLiteral("detail"), QStringLiteral("线程正忙")}}, {});
        });
        testenv::run(session.sendMessage(QStringLiteral("第三问")));
        after << QStringLiteral("线程正忙");
    } else {
        fixture.sendAccepted(session, QStringLiteral("第三问"), QStringLiteral("r3"));
        QVERIFY(session.isPolling());
        if (second == QLatin1String("answered")) {
            // r3 is listed as finished, so one tick ends the poll with r3's answer.
            fixture.runsAre(
                {run(QStringLiteral("r3"), QStringLiteral("success"), QStringLiteral("2026-03-07T03:00:00Z")), r2, r1});
            QVERIFY(fixture.tick());
            after << QStringLiteral("第三答");
        } else {
            // Stopping ends r3's poll; the resumed r2 is not cancelled.
            session.stopStreaming();
            after << QString();  // the stopped mark
        }
        QVERIFY(!session.isPolling());
    }
    QCOMPARE(contents(session.messages()), after);
    // Index 3 is r2's bubble, which is still resumed and still streaming.
    const ChatMessage &resumed = session.messages()[3];
    QVERIFY(resumed.streaming && resumed.isResumePlaceholder);
    QCOMPARE(session.resumeRunId(), std::optional<QString>(QStringLiteral("r2")));

    // The resumed run ends: its refresh puts the whole answer in its bubble, where it was.
    messagesOf[QStringLiteral("r2")].last() =
        msg(11, QStringLiteral("r2"), aiRecord(QStringLiteral("a2"), QStringLiteral("完整答案")));
    fixture.runsAre({run(QStringLiteral("r2"), QStringLiteral("success"), QStringLiteral("2026-03-07T02:00:00Z")), r1});
    // The refresh fills index 3 with the full answer, leaving the third question and its answer
    // after it as they were.
    testenv::run(session.refreshActiveRun());
    after[3] = QStringLiteral("完整答案");
    QCOMPARE(contents(session.messages()), after);
    QVERIFY(!session.messages()[3].streaming);
    QVERIFY(!session.resumeRunId());
}

void TstChatSession::foregroundRefreshesResumedRun() {
    Fixture fixture;
    // A running run is restored as the resumed run.
    fixture.runsAre({run(QStringLiteral("r1"), QStringLiteral("running"))});
    ChatSession &session = fixture.make({.activeThreadId = kThreadA});
    QVERIFY(session.resumeRunId());
    const int listed = fixture.backend->count(QStringLiteral("listRuns"));
    // Going inactive issues no listing.
    session.handleApplicationState(Qt::ApplicationInactive);
    QCOMPARE(fixture.backend->count(QStringLiteral("listRuns")), listed);
    // Becoming active again lists the runs once, to refresh the resumed run.
    session.handleApplicationState(Qt::ApplicationActive);
    QCOMPARE(fixture.backend->count(QStringLiteral("listRuns")), listed + 1);
}

MIREL_TEST_MAIN(TstChatSession)
#include "tst_chat_session.moc"
