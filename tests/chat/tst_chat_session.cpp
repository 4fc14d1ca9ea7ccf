// The chat session driven by a fake agent server whose answers the test hands out one by one, and by
// timers that fire only when the test says so: sending, thread switches in flight, polling and its
// ends, stop and retry, restore and resume.

#include "chat_session_fixture.h"
#include "data/local/local_cache.h"
#include "data/models/json_reader.h"
#include "features/home/chat/chat_run_texts.h"
#include "features/home/chat/run_transcript.h"
#include "utils/logger.h"

#include <QSignalSpy>
#include <QTest>

using namespace chatfake;

class TstChatSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
    void foregroundRefreshesResumedRun();
};

// ---- Send ----

void TstChatSession::sendCreatesThreadAndPolls() {
    Fixture f;
    ChatSession &s = f.make();
    QCOMPARE(s.selectedModelName(), std::optional<QString>(QStringLiteral("m1")));
    QSignalSpy created(&s, &ChatSession::threadCreated);
    QSignalSpy submitted(&s, &ChatSession::runSubmitted);
    f.defer(QStringLiteral("createThread"));
    f.defer(QStringLiteral("startRun"));
    f.now = QDateTime(QDate(2026, 3, 7), QTime(9, 5)).toMSecsSinceEpoch();

    auto task = s.sendMessage(QStringLiteral("分析贵州茅台"));
    QCOMPARE(s.messages().size(), 2);
    QCOMPARE(s.messages()[0].content, QStringLiteral("分析贵州茅台"));
    QCOMPARE(s.messages()[0].time, std::optional<QString>(QStringLiteral("09:05")));
    QVERIFY(s.messages()[1].streaming);
    QVERIFY(s.isStreaming());
    QCOMPARE(f.running, QList<bool>{true});
    const Call create = f.backend->callsTo(QStringLiteral("createThread")).first();
    QCOMPARE(create.args[0], QString());  // professional: no assistant id
    QCOMPARE(create.body, QByteArray("{\"title\":\"分析贵州茅台\",\"taskType\":\"chat\"}"));

    f.backend->resolve(QStringLiteral("createThread"), threadRec(kThreadA));
    QCOMPARE(created.size(), 1);
    QCOMPARE(created[0][0].toString(), kThreadA);
    QCOMPARE(s.threadId(), std::optional<QString>(kThreadA));
    const Call start = f.backend->callsTo(QStringLiteral("startRun")).first();
    QCOMPARE(start.args, (QStringList{kThreadA, QString()}));
    QVERIFY(start.body.startsWith(
        "{\"thinking_enabled\":false,\"is_plan_mode\":false,\"subagent_enabled\":false,"
        "\"reasoning_effort\":0.0,\"task_type\":\"chat\",\"thread_id\":\"th-a\",\"model_name\":\"m1\"}\n"));

    f.backend->resolve(QStringLiteral("startRun"), QStringLiteral("run-1"));
    QVERIFY(task.isReady());
    QCOMPARE(submitted.size(), 1);
    QCOMPARE(s.runId(), std::optional<QString>(QStringLiteral("run-1")));
    QVERIFY(!s.isStreaming());
    QCOMPARE(f.running.last(), false);
    QVERIFY(s.isPolling());
    QVERIFY(s.messages()[1].streaming);  // the run itself is still being followed
}

void TstChatSession::creditGate_data() {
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
    Fixture f;
    // A thread restored with a run still active: its resume placeholder goes even when the gate stops.
    f.runsAre({run(QStringLiteral("r0"), QStringLiteral("running"))});
    ChatSession &s = f.makeOnThreadA();
    QVERIFY(s.resumeRunId());
    QVERIFY(s.messages().last().isResumePlaceholder);
    f.gate = {status, message};
    QSignalSpy dialog(&s, &ChatSession::creditExhaustedDialogRequested);
    QSignalSpy snack(&s, &ChatSession::rechargeSnackbarRequested);
    f.defer(QStringLiteral("startRun"));

    detach(s.sendMessage(QStringLiteral("再问一次")));
    QVERIFY(!s.resumeRunId());
    for (const ChatMessage &m : s.messages()) QVERIFY(!m.isResumePlaceholder);
    QCOMPARE(f.backend->count(QStringLiteral("startRun")), sent ? 1 : 0);
    QCOMPARE(dialog.size(), sent ? 0 : 1);
    QCOMPARE(snack.size(), notice.isEmpty() ? 0 : 1);
    if (!notice.isEmpty()) QCOMPARE(snack[0][0].toString(), notice);
    QCOMPARE(s.messages().last().content, sent ? QString() : QStringLiteral("旧问"));
}

void TstChatSession::sendIgnoredWhileSubmitting() {
    Fixture f;
    ChatSession &s = f.makeOnThreadA();
    f.defer(QStringLiteral("startRun"));
    detach(s.sendMessage(QStringLiteral("一")));
    detach(s.sendMessage(QStringLiteral("二")));
    detach(s.sendMessage(QString()));
    QCOMPARE(f.backend->count(QStringLiteral("startRun")), 1);
    QCOMPARE(s.messages().size(), 4);
}

void TstChatSession::threadSwitchDuringCreate() {
    Fixture f;
    ChatSession &s = f.make();
    QSignalSpy created(&s, &ChatSession::threadCreated);
    f.defer(QStringLiteral("createThread"));
    auto task = s.sendMessage(QStringLiteral("新对话的问题"));
    ConversationCache::saveMessages(kThreadB, {bubble(QStringLiteral("user"), QStringLiteral("B 的问")),
                                               bubble(QStringLiteral("assistant"), QStringLiteral("B 的答"))});
    s.setInputs({.activeThreadId = kThreadB});
    QVERIFY(!s.isStreaming());
    QCOMPARE(contents(s.messages()), (QStringList{QStringLiteral("B 的问"), QStringLiteral("B 的答")}));

    f.backend->resolve(QStringLiteral("createThread"), threadRec(QStringLiteral("th-new")));
    QVERIFY(task.isReady());
    // The late thread is neither adopted nor announced, and no run is started on it.
    QCOMPARE(created.size(), 0);
    QCOMPARE(s.threadId(), std::optional<QString>(kThreadB));
    QCOMPARE(f.backend->count(QStringLiteral("startRun")), 0);
    QCOMPARE(contents(s.messages()), (QStringList{QStringLiteral("B 的问"), QStringLiteral("B 的答")}));
    QCOMPARE(f.running.last(), false);
    QVERIFY(!ConversationCache::loadMessages(QStringLiteral("th-new")));
}

void TstChatSession::threadSwitchDuringSubmit_data() {
    QTest::addColumn<bool>("comeBack");
    QTest::newRow("to another thread") << false;
    QTest::newRow("away and back again") << true;
}

void TstChatSession::threadSwitchDuringSubmit() {
    QFETCH(bool, comeBack);
    Fixture f;
    ChatSession &s = f.makeOnThreadA();
    QSignalSpy submitted(&s, &ChatSession::runSubmitted);
    f.defer(QStringLiteral("startRun"));
    auto task = s.sendMessage(QStringLiteral("A 的新问题"));
    s.setInputs({.activeThreadId = kThreadB});
    QVERIFY(!s.isStreaming());
    QVERIFY(!s.runId());
    QCOMPARE(f.running.last(), false);
    if (comeBack) s.setInputs({.activeThreadId = kThreadA});

    f.backend->resolve(QStringLiteral("startRun"), QStringLiteral("run-late"));
    QVERIFY(task.isReady());
    QCOMPARE(submitted.size(), 0);
    QVERIFY(!s.runId());  // a later stop must not cancel it on the wrong thread
    QVERIFY(!s.isPolling());
    for (const ChatMessage &m : s.messages()) QVERIFY(!m.streaming);
}

void TstChatSession::submissionFailure() {
    Fixture f;
    ChatSession &s = f.makeOnThreadA();
    f.answer(QStringLiteral("startRun"), [](const Call &) -> std::any {
        throw ApiError(ErrorKind::badResponse, QStringLiteral("status 402"))
            .withResponse(402, QJsonObject{{QStringLiteral("detail"), QStringLiteral("积分不足，请充值")}}, {});
    });
    testenv::run(s.sendMessage(QStringLiteral("问")));
    QCOMPARE(contents(s.messages()), (QStringList{QStringLiteral("旧问"), QStringLiteral("旧答"), QStringLiteral("问"),
                                                  QStringLiteral("积分不足，请充值")}));
    QCOMPARE(s.messages().last().error, std::optional<QString>(chat_texts::kCreditInsufficient));
    QVERIFY(!s.isStreaming());
    QCOMPARE(f.accountFetches, 1);
    QCOMPARE(f.statusFetches, 1);

    // The same failure after a switch to another thread is dropped.
    f.defer(QStringLiteral("startRun"));
    auto task = s.sendMessage(QStringLiteral("再问"));
    s.setInputs({.activeThreadId = kThreadB});
    f.backend->fail(QStringLiteral("startRun"), ApiError(ErrorKind::connectionError, QStringLiteral("down")));
    QVERIFY(task.isReady());
    QVERIFY(s.messages().isEmpty());
    QCOMPARE(f.accountFetches, 1);
}

void TstChatSession::stopKeepsPartialAnswer() {
    Fixture f;
    ChatSession &s = f.makeOnThreadA();
    f.sendAccepted(s, QStringLiteral("问"), QStringLiteral("run-1"));
    f.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
    f.runMessagesAre({msg(10, QStringLiteral("run-1"), aiRecord(QStringLiteral("x"), QStringLiteral("部分答案")))});
    QVERIFY(f.tick());
    QCOMPARE(s.messages().last().content, QStringLiteral("部分答案"));

    s.stopStreaming();
    QCOMPARE(f.backend->callsTo(QStringLiteral("cancelRun")).value(0).args,
             (QStringList{kThreadA, QStringLiteral("run-1")}));
    QVERIFY(!s.isPolling());
    const ChatMessage &last = s.messages().last();
    QVERIFY(!last.streaming);
    QCOMPARE(last.error, std::optional<QString>(chat_texts::kTaskCancelled));
    QCOMPARE(last.errorMessage, std::optional<QString>(chat_texts::stopped()));
    QCOMPARE(s.runId(), std::optional<QString>(QStringLiteral("run-1")));
    QCOMPARE(f.accountFetches, 1);

    // An empty placeholder is dropped.
    f.sendAccepted(s, QStringLiteral("再问"), QStringLiteral("run-2"));
    s.stopStreaming();
    QCOMPARE(s.messages().last().content, QStringLiteral("再问"));
}

void TstChatSession::retryResendsLastPrompt() {
    Fixture f;
    ChatSession &s = f.makeOnThreadA();
    f.answer(QStringLiteral("startRun"),
             [](const Call &) -> std::any { throw json::FormatError(QStringLiteral("HTTP_429: 稍后")); });
    testenv::run(s.sendMessage(QStringLiteral("原问题")));
    QCOMPARE(s.messages().last().content, QStringLiteral(" 稍后"));
    f.defer(QStringLiteral("startRun"));
    detach(s.regenerate());
    QCOMPARE(contents(s.messages()), (QStringList{QStringLiteral("旧问"), QStringLiteral("旧答"),
                                                  QStringLiteral("原问题"), QStringLiteral("原问题"), QString()}));
    QCOMPARE(f.backend->count(QStringLiteral("startRun")), 2);
}

// ---- Poll ----

void TstChatSession::giveUpAfter300Seconds_data() {
    QTest::addColumn<ChatMode>("mode");
    QTest::newRow("agent") << ChatMode::agent;
    QTest::newRow("professional") << ChatMode::professional;
}

void TstChatSession::giveUpAfter300Seconds() {
    QFETCH(ChatMode, mode);
    Fixture f;
    ChatSession &s = f.makeOnThreadA(mode);
    const qint64 start = f.now;
    f.sendAccepted(s, QStringLiteral("长任务"), QStringLiteral("run-1"));
    f.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
    const int base = f.backend->count(QStringLiteral("listRuns"));
    for (int k = 1; k <= 59; ++k) {
        f.now = start + k * 5000;
        QVERIFY(f.tick());
    }
    QCOMPARE(f.backend->count(QStringLiteral("listRuns")) - base, 59);
    QVERIFY(s.isPolling());
    QVERIFY(s.messages().last().streaming);

    f.now = start + 300'000;
    QVERIFY(f.tick());
    QCOMPARE(f.backend->count(QStringLiteral("listRuns")) - base, 59);
    QVERIFY(!s.isPolling());
    QVERIFY(!s.isStreaming());
    if (mode == ChatMode::agent) {
        QCOMPARE(s.messages().last().content, chat_texts::monitoringLost());
        QCOMPARE(s.messages().last().error, std::optional<QString>(chat_texts::kPollTimeout));
        QCOMPARE(s.messages().size(), 4);
    } else {
        QVERIFY(s.messages().last().streaming);  // a quick answer keeps spinning
    }
    QCOMPARE(f.accountFetches, 0);
    QVERIFY(f.timers->fire(ChatSession::creditRefreshDelay));
    QCOMPARE(f.accountFetches, 1);
    QCOMPARE(f.statusFetches, 1);
}

void TstChatSession::pollErrors_data() {
    QTest::addColumn<QString>("pattern");  // E: the listing fails, S: it succeeds
    QTest::addColumn<bool>("ended");
    QTest::newRow("five errors, then a success, then five") << "EEEEESEEEEE" << false;
    QTest::newRow("six in a row") << "EEEEEE" << true;
    QTest::newRow("six after a success") << "SEEEEEE" << true;
}

void TstChatSession::pollErrors() {
    QFETCH(QString, pattern);
    QFETCH(bool, ended);
    Fixture f;
    ChatSession &s = f.makeOnThreadA(ChatMode::agent);
    f.sendAccepted(s, QStringLiteral("问"), QStringLiteral("run-1"));
    for (const QChar c : pattern) {
        if (c == QLatin1Char('E'))
            f.answer(QStringLiteral("listRuns"), [](const Call &) -> std::any {
                throw ApiError(ErrorKind::receiveTimeout, QStringLiteral("slow"));
            });
        else
            f.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
        QVERIFY(f.tick());
    }
    QCOMPARE(s.isPolling(), !ended);
    if (ended) {
        QCOMPARE(s.messages().last().error, std::optional<QString>(chat_texts::kPollError));
        QCOMPARE(s.messages().last().content, chat_texts::monitoringLost());
    } else {
        QVERIFY(s.messages().last().streaming);
    }
}

void TstChatSession::completionReplacesPlaceholder() {
    Fixture f;
    ChatSession &s = f.makeOnThreadA(ChatMode::agent);
    f.sendAccepted(s, QStringLiteral("分析茅台"), QStringLiteral("run-1"));
    QVERIFY(f.timers->fire(ChatSession::hintDelay));
    QCOMPARE(s.messages().last().hintText, std::optional<QString>(chat_texts::backgroundHint()));

    f.runsAre({run(QStringLiteral("run-1"), QStringLiteral("success"))});
    f.runMessagesAre(
        {msg(5, QStringLiteral("run-1"), humanRecord(QStringLiteral("h"), QStringLiteral("分析茅台"))),
         msg(6, QStringLiteral("run-1"), aiRecord(QStringLiteral("a"), QStringLiteral("旁白")), kMiddlewareMeta),
         msg(7, QStringLiteral("run-1"),
             aiRecord(QStringLiteral("b"), QStringLiteral("结论：稳健"), QStringLiteral("想")))});
    QVERIFY(f.tick());
    QVERIFY(!s.isPolling());
    QCOMPARE(contents(s.messages()), (QStringList{QStringLiteral("旧问"), QStringLiteral("旧答"),
                                                  QStringLiteral("分析茅台"), QStringLiteral("结论：稳健")}));
    const ChatMessage &answer = s.messages().last();
    QVERIFY(!answer.streaming);
    QCOMPARE(answer.hintText, std::optional<QString>(chat_texts::backgroundHint()));
    const auto saved = ConversationCache::loadMessages(kThreadA);
    QCOMPARE(saved->size(), 4);
    QCOMPARE(saved->last().content, QStringLiteral("结论：稳健"));
    QVERIFY(!f.tick());  // the poll is over
    QVERIFY(f.timers->fire(ChatSession::creditRefreshDelay));
    QCOMPARE(f.accountFetches, 1);
}

void TstChatSession::completionWithoutAnswer_data() {
    QTest::addColumn<bool>("anotherSend");
    QTest::newRow("restores the thread") << false;
    QTest::newRow("another send is submitting") << true;
}

void TstChatSession::completionWithoutAnswer() {
    QFETCH(bool, anotherSend);
    Fixture f;
    ChatSession &s = f.makeOnThreadA();
    f.sendAccepted(s, QStringLiteral("问"), QStringLiteral("run-1"));
    if (anotherSend) {
        f.defer(QStringLiteral("startRun"));
        detach(s.sendMessage(QStringLiteral("第二个问题")));
        QVERIFY(s.isStreaming());
    }
    f.runsAre({run(QStringLiteral("run-1"), QStringLiteral("success"))});
    f.runMessagesAre({msg(9, QStringLiteral("run-1"), aiRecord(QStringLiteral("m"), QStringLiteral("只有中间件")),
                          kMiddlewareMeta)});
    const int before = f.backend->count(QStringLiteral("listRuns"));
    QVERIFY(f.tick());
    QVERIFY(!s.isPolling());
    // The busy flag is the second send's until its own submission ends.
    QCOMPARE(s.isStreaming(), anotherSend);
    if (anotherSend) {
        QCOMPARE(f.backend->count(QStringLiteral("listRuns")), before + 1);  // no restore
        QVERIFY(s.messages().last().streaming);
    } else {
        QVERIFY(f.backend->count(QStringLiteral("listRuns")) >= before + 2);  // the restore listed the runs again
        for (const ChatMessage &m : s.messages()) QVERIFY(!m.streaming);
    }
}

void TstChatSession::failedRun() {
    Fixture f;
    ChatSession &s = f.makeOnThreadA();
    f.sendAccepted(s, QStringLiteral("问"), QStringLiteral("run-1"));
    f.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
    f.runMessagesAre({msg(3, QStringLiteral("run-1"), aiRecord(QStringLiteral("a"), QStringLiteral("写到一半")))});
    QVERIFY(f.tick());
    f.runsAre({run(QStringLiteral("run-1"), QStringLiteral("interrupted"), {}, {}, QStringLiteral("自己的错误"))});
    QVERIFY(f.tick());
    QCOMPARE(contents(s.messages()).mid(2),
             (QStringList{QStringLiteral("问"), QStringLiteral("写到一半"), chat_texts::runFailed()}));
    QVERIFY(!s.messages()[3].streaming);
    QCOMPARE(s.messages().last().error, std::optional<QString>(chat_texts::kRunError));
    QVERIFY(!s.isPolling());
}

void TstChatSession::ticksNeverOverlap() {
    Fixture f;
    ChatSession &s = f.makeOnThreadA();
    f.sendAccepted(s, QStringLiteral("问"), QStringLiteral("run-1"));
    const int listed = f.backend->count(QStringLiteral("listRuns"));
    f.defer(QStringLiteral("listRuns"));
    QVERIFY(f.tick());
    QVERIFY(f.tick());
    QVERIFY(f.tick());
    QCOMPARE(f.backend->count(QStringLiteral("listRuns")), listed + 1);

    f.defer(QStringLiteral("getRunMessages"));
    f.backend->resolve(QStringLiteral("listRuns"),
                       QList<Run>{run(QStringLiteral("run-1"), QStringLiteral("completed"))});
    QVERIFY(!s.isPolling());
    QVERIFY(!f.tick());
    QCOMPARE(f.backend->count(QStringLiteral("getRunMessages")), 1);
    f.backend->resolve(
        QStringLiteral("getRunMessages"),
        page({msg(4, QStringLiteral("run-1"), aiRecord(QStringLiteral("a"), QStringLiteral("唯一的答案")))}));
    QCOMPARE(contents(s.messages()).count(QStringLiteral("唯一的答案")), 1);
    QCOMPARE(ConversationCache::loadMessages(kThreadA)->size(), 4);
}

void TstChatSession::threadSwitchDuringPollTick() {
    Fixture f;
    ChatSession &s = f.makeOnThreadA();
    f.sendAccepted(s, QStringLiteral("问"), QStringLiteral("run-1"));
    f.answer(QStringLiteral("listRuns"), [](const Call &c) -> std::any {
        if (c.args[0] == kThreadA) return {};  // A's tick waits
        return QList<Run>();
    });
    QVERIFY(f.tick());
    ConversationCache::saveMessages(kThreadB, {bubble(QStringLiteral("user"), QStringLiteral("B 问")),
                                               bubble(QStringLiteral("assistant"), QStringLiteral("B 答"))});
    s.setInputs({.activeThreadId = kThreadB});
    const QList<ChatMessage> shownB = s.messages();

    f.backend->resolve(QStringLiteral("listRuns"), QList<Run>{run(QStringLiteral("run-1"), QStringLiteral("success"))});
    QCOMPARE(f.backend->count(QStringLiteral("getRunMessages")), 0);
    QCOMPARE(s.messages(), shownB);
    QCOMPARE(ConversationCache::loadMessages(kThreadB)->size(), 2);
    QVERIFY(f.tick());  // the next tick ends the abandoned poll
    QVERIFY(!s.isPolling());
    QCOMPARE(s.messages(), shownB);
}

void TstChatSession::mergeFillsNewestPlaceholder() {
    Fixture f;
    ChatSession &s = f.makeOnThreadA();
    f.sendAccepted(s, QStringLiteral("第一问"), QStringLiteral("run-1"));
    f.sendAccepted(s, QStringLiteral("第二问"), QStringLiteral("run-2"));
    f.runsAre({run(QStringLiteral("run-2"), QStringLiteral("running")),
               run(QStringLiteral("run-1"), QStringLiteral("running"))});
    f.runMessagesAre({msg(20, QStringLiteral("run-2"),
                          aiRecord(QStringLiteral("a"), QString(), QStringLiteral("第二问的推理"),
                                   {toolCall(QStringLiteral("c"), QStringLiteral("web_search"))}))});
    QVERIFY(f.tick());
    const QList<ChatMessage> &m = s.messages();
    QCOMPARE(m.size(), 6);
    QVERIFY(m[3].streaming && m[3].content.isEmpty() && !m[3].reasoningContent);  // the first run's spinner
    QCOMPARE(m[5].reasoningContent, std::optional<QString>(QStringLiteral("第二问的推理")));
    QCOMPARE(m[5].toolSteps.size(), 1);
    QVERIFY(m[5].streaming);
    QCOMPARE(m[5].content, QString());  // the step-limit text is not shown while running
}

// ---- Restore and resume ----

void TstChatSession::restoreReadsThreePages() {
    Fixture f;
    const QList<RunMessage> all = pairsOfRun(QStringLiteral("r1"), 60);
    QCOMPARE(all.size(), 120);
    f.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"))});
    f.runMessagesAre(all);
    ChatSession &s = f.make({.activeThreadId = kThreadA});
    QStringList befores;
    for (const Call &c : f.backend->callsTo(QStringLiteral("getRunMessages"))) befores << c.args[2];
    QCOMPARE(befores, (QStringList{QString(), QStringLiteral("71"), QStringLiteral("21")}));
    QCOMPARE(s.messages().size(), 120);
    QCOMPARE(s.messages().first().content, QStringLiteral("问0"));
    QCOMPARE(s.messages().last().content, QStringLiteral("答59"));
    QVERIFY(!s.isLoadingHistory());
    QCOMPARE(ConversationCache::loadMessages(kThreadA)->size(), 120);
}

void TstChatSession::restoreStopsOnRepeatingPage() {
    Fixture f;
    const QList<RunMessage> first = pairsOfRun(QStringLiteral("r1"), 25);
    f.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"))});
    f.answer(QStringLiteral("getRunMessages"), [first](const Call &) { return std::any(page(first, true)); });
    ChatSession &s = f.make({.activeThreadId = kThreadA});
    QCOMPARE(f.backend->count(QStringLiteral("getRunMessages")), 2);
    QCOMPARE(s.messages().size(), 50);
    QCOMPARE(s.messages().last().content, QStringLiteral("答24"));
}

void TstChatSession::restoreOrdersRunsAndFiltersMiddleware() {
    Fixture f;
    // Listed newest first; the older run's messages have the lower seq.
    f.runsAre({run(QStringLiteral("r2"), QStringLiteral("success"), QStringLiteral("2026-03-07T02:00:00Z")),
               run(QStringLiteral("r1"), QStringLiteral("success"), QStringLiteral("2026-03-07T01:00:00Z"))});
    const QList<RunMessage> r1 = pairsOfRun(QStringLiteral("r1"), 1, 1);
    QList<RunMessage> r2 = pairsOfRun(QStringLiteral("r2"), 1, 100);
    // A page of middleware only still moves before_seq on.
    QList<RunMessage> noise;
    for (int i = 0; i < 3; ++i)
        noise << msg(50 + i, QStringLiteral("r2"), aiRecord(QStringLiteral("n%1").arg(i), QStringLiteral("噪音")),
                     kMiddlewareMeta);
    f.answer(QStringLiteral("getRunMessages"), [=](const Call &c) {
        const QString runId = c.args[1], before = c.args[2];
        if (runId == QLatin1String("r1")) return std::any(page(r1));
        if (before.isEmpty()) return std::any(page(r2, true));
        if (before == QLatin1String("100")) return std::any(page(noise, true));
        return std::any(page({}, true));  // an empty page ends the paging even with has_more
    });
    ChatSession &s = f.make({.activeThreadId = kThreadA});
    QStringList r2Befores;
    for (const Call &c : f.backend->callsTo(QStringLiteral("getRunMessages"))) {
        if (c.args[1] == QLatin1String("r2")) r2Befores << c.args[2];
    }
    QCOMPARE(r2Befores, (QStringList{QString(), QStringLiteral("100"), QStringLiteral("50")}));
    QCOMPARE(contents(s.messages()),
             (QStringList{QStringLiteral("问0"), QStringLiteral("答0"), QStringLiteral("问0"), QStringLiteral("答0")}));
    QCOMPARE(s.messages()[0].role, QStringLiteral("user"));
}

void TstChatSession::restoreKeepsCacheWhenServerHasNothing() {
    Fixture f;
    f.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"))});
    ConversationCache::saveMessages(kThreadA, {bubble(QStringLiteral("user"), QStringLiteral("本地问")),
                                               bubble(QStringLiteral("assistant"), QStringLiteral("本地答"))});
    const QByteArray before = f.env.readSupportFile(QStringLiteral("messages_th-a.json"));
    ChatSession &s = f.make({.activeThreadId = kThreadA});
    QCOMPARE(contents(s.messages()), (QStringList{QStringLiteral("本地问"), QStringLiteral("本地答")}));
    QVERIFY(!s.isLoadingHistory());
    QVERIFY(!s.loadError());
    QCOMPARE(f.env.readSupportFile(QStringLiteral("messages_th-a.json")), before);
    QCOMPARE(f.backend->count(QStringLiteral("getThreadMessages")), 1);
    QCOMPARE(f.backend->count(QStringLiteral("getState")), 1);
}

void TstChatSession::restoreFallbackFillsEmptyPage() {
    Fixture f;  // no runs at all: the thread's messages, then its state
    f.answer(QStringLiteral("getState"), [](const Call &) {
        return std::any(stateWith({humanRecord(QStringLiteral("h"), QStringLiteral("状态里的问")),
                                   aiRecord(QStringLiteral("a"), QStringLiteral("状态里的答"))}));
    });
    ChatSession &s = f.make({.activeThreadId = kThreadA});
    QCOMPARE(contents(s.messages()), (QStringList{QStringLiteral("状态里的问"), QStringLiteral("状态里的答")}));
    QCOMPARE(ConversationCache::loadMessages(kThreadA)->size(), 2);
    QVERIFY(!s.isLoadingHistory());
}

void TstChatSession::restoreAddsFailureAnswerOnce() {
    Fixture f;
    f.runsAre({run(QStringLiteral("r-old"), QStringLiteral("success"), QStringLiteral("2026-03-06T01:00:00Z")),
               run(QStringLiteral("r-new"), QStringLiteral("error"), QStringLiteral("2026-03-07T01:00:00Z"), {},
                   QStringLiteral("上游超时"))});
    f.runMessagesAre(pairsOfRun(QStringLiteral("r-old"), 1));
    ChatSession &s = f.make({.activeThreadId = kThreadA});
    QCOMPARE(contents(s.messages()),
             (QStringList{QStringLiteral("问0"), QStringLiteral("答0"), QStringLiteral("上游超时")}));
    QCOMPARE(s.messages().last().error, std::optional<QString>(chat_texts::kRunError));
    QCOMPARE(ConversationCache::loadMessages(kThreadA)->size(), 2);  // the failure answer is not stored
    testenv::run(s.loadThreadMessages(false));
    QCOMPARE(s.messages().size(), 3);
}

void TstChatSession::restoreModeAndAgent() {
    {
        Fixture f;
        Agent researcher;
        researcher.name = QStringLiteral("industry_researcher");
        researcher.displayName = QStringLiteral("行业研究员");
        researcher.defaultPrompt = QStringLiteral("请输入要调研的行业");
        LocalCache::saveList<Agent>(QStringLiteral("cache_agents_default"), {researcher});
        f.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"), {},
                       {{QStringLiteral("taskType"), QStringLiteral("chat")},
                        {QStringLiteral("agent_name"), QStringLiteral("industry_researcher")}})});
        ChatSession &s = f.make({.activeThreadId = kThreadA});
        QCOMPARE(s.restoredAgentName(), std::optional<QString>(QStringLiteral("industry_researcher")));
        QCOMPARE(s.restoredAgentDisplayName(), std::optional<QString>(QStringLiteral("行业研究员")));
        QCOMPARE(s.restoredAgentDefaultPrompt(), std::optional<QString>(QStringLiteral("请输入要调研的行业")));
        QCOMPARE(s.chatMode(), ChatMode::agent);  // an agent's thread always runs deep
    }
    // Without run metadata the thread's own metadata decides.
    Fixture g;
    g.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"))});
    g.answer(QStringLiteral("getThread"), [](const Call &c) {
        return std::any(threadRec(c.args[0], {{QStringLiteral("taskType"), QStringLiteral("agent")}}));
    });
    ChatSession &t = g.make({.activeThreadId = kThreadA});
    QCOMPARE(t.chatMode(), ChatMode::agent);
    QVERIFY(!t.restoredAgentName());
    QCOMPARE(g.backend->count(QStringLiteral("getThread")), 2);
}

void TstChatSession::restoreDroppedAfterSwitch() {
    Fixture f;
    f.defer(QStringLiteral("listRuns"));
    ChatSession &s = f.make({.activeThreadId = kThreadA});
    QVERIFY(s.isLoadingHistory());
    f.runsAre({});
    s.setInputs({.activeThreadId = kThreadB});
    f.runMessagesAre(pairsOfRun(QStringLiteral("r-a"), 2));
    f.backend->resolve(QStringLiteral("listRuns"), QList<Run>{run(QStringLiteral("r-a"), QStringLiteral("success"))});
    QVERIFY(s.messages().isEmpty());
    QCOMPARE(f.backend->callsTo(QStringLiteral("getRunMessages")).size(), 0);
    QVERIFY(!ConversationCache::loadMessages(kThreadA));
    QVERIFY(!ConversationCache::loadMessages(kThreadB) || ConversationCache::loadMessages(kThreadB)->isEmpty());
}

void TstChatSession::restoreErrorState() {
    Fixture f;
    f.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"))});
    QJsonObject broken = aiRecord(QStringLiteral("a"), QStringLiteral("x"));
    broken.insert(QStringLiteral("tool_calls"), QStringLiteral("oops"));
    f.runMessagesAre({msg(1, QStringLiteral("r1"), broken)});
    ChatSession &s = f.make({.activeThreadId = kThreadA});
    QVERIFY(s.loadError());
    QVERIFY(s.loadError()->startsWith(QStringLiteral("加载失败: ")));
    QVERIFY(!s.isLoadingHistory());
    f.runMessagesAre(pairsOfRun(QStringLiteral("r1"), 1));
    s.retryLoad();
    QVERIFY(!s.loadError());
    QCOMPARE(s.messages().size(), 2);
}

void TstChatSession::restoreAttachesArtifacts() {
    Fixture f;
    f.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"))});
    f.runMessagesAre(pairsOfRun(QStringLiteral("r1"), 1));
    f.answer(QStringLiteral("listThreadArtifacts"), [](const Call &) {
        QJsonArray a;
        for (const char *name : {"maotai.MD", "chart.png", "data.xlsx", "notes.md.bak"})
            a.append(QJsonObject{{QStringLiteral("name"), QString::fromLatin1(name)},
                                 {QStringLiteral("virtual_path"),
                                  QStringLiteral("/mnt/user-data/outputs/") + QString::fromLatin1(name)}});
        return std::any(a);
    });
    ChatSession &s = f.make({.activeThreadId = kThreadA});
    const QList<AttachedFile> &files = s.messages().last().attachedFiles;
    QCOMPARE(files.size(), 2);
    QCOMPARE(files[0].fileName, QStringLiteral("maotai.MD"));
    QCOMPARE(files[1].serverPath, std::optional<QString>(QStringLiteral("/mnt/user-data/outputs/data.xlsx")));
    QCOMPARE(files[1].threadId, std::optional<QString>(kThreadA));
}

void TstChatSession::resumeAndRefresh_data() {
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
    Fixture f;
    f.runsAre({run(QStringLiteral("r2"), QStringLiteral("running"), QStringLiteral("2026-03-07T02:00:00Z")),
               run(QStringLiteral("r1"), QStringLiteral("success"), QStringLiteral("2026-03-07T01:00:00Z"))});
    f.answer(QStringLiteral("getRunMessages"), [](const Call &c) {
        if (c.args[1] == QLatin1String("r1")) return std::any(page(pairsOfRun(QStringLiteral("r1"), 1)));
        return std::any(
            page({msg(10, QStringLiteral("r2"), humanRecord(QStringLiteral("h2"), QStringLiteral("第二问"))),
                  msg(11, QStringLiteral("r2"), aiRecord(QStringLiteral("a2"), QStringLiteral("进行中的答案")))}));
    });
    ChatSession &s = f.make({.activeThreadId = kThreadA});
    s.setChatMode(ChatMode::agent);
    QCOMPARE(s.resumeRunId(), std::optional<QString>(QStringLiteral("r2")));
    QVERIFY(!s.isPolling());  // shown once, not followed
    const ChatMessage &placeholder = s.messages().last();
    QVERIFY(placeholder.streaming && placeholder.isResumePlaceholder);
    QCOMPARE(placeholder.content, QStringLiteral("进行中的答案"));

    if (later == QLatin1String("gone"))
        f.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"))});
    else
        f.runsAre({run(QStringLiteral("r2"), later), run(QStringLiteral("r1"), QStringLiteral("success"))});
    if (later == QLatin1String("success")) {
        f.answer(QStringLiteral("getRunMessages"), [](const Call &) {
            return std::any(
                page({msg(11, QStringLiteral("r2"), aiRecord(QStringLiteral("a2"), QStringLiteral("完整答案")))}));
        });
    }
    testenv::run(s.refreshActiveRun());
    QVERIFY(!s.isRefreshingActiveRun());
    QCOMPARE(s.messages().last().content, lastContent);
    QCOMPARE(s.messages().last().error.value_or(QString()), lastError);
    if (later == QLatin1String("running")) {
        QVERIFY(s.resumeRunId());
        QVERIFY(s.messages().last().streaming);
    } else {
        QVERIFY(!s.resumeRunId());
        for (const ChatMessage &m : s.messages()) QVERIFY(!m.streaming);
        QVERIFY(f.timers->fire(ChatSession::creditRefreshDelay));
        QCOMPARE(f.accountFetches, 1);
        QCOMPARE(ConversationCache::loadMessages(kThreadA)->last().content, lastContent);
    }
}

void TstChatSession::foregroundRefreshesResumedRun() {
    Fixture f;
    f.runsAre({run(QStringLiteral("r1"), QStringLiteral("running"))});
    ChatSession &s = f.make({.activeThreadId = kThreadA});
    QVERIFY(s.resumeRunId());
    const int listed = f.backend->count(QStringLiteral("listRuns"));
    s.handleApplicationState(Qt::ApplicationInactive);
    QCOMPARE(f.backend->count(QStringLiteral("listRuns")), listed);
    s.handleApplicationState(Qt::ApplicationActive);
    QCOMPARE(f.backend->count(QStringLiteral("listRuns")), listed + 1);
}

QTEST_MAIN(TstChatSession)
#include "tst_chat_session.moc"
