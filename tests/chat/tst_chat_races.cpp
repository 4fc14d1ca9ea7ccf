// The chat session where its steps interleave: a send while a restore still pages, a run that ends
// while the next send is being submitted, a poll's progress while a newer placeholder waits, a
// stopped send answered late. Every answer is handed out by the test, in the order that shows the
// race.

#include "chat_session_fixture.h"
#include "features/chat/chat_run_texts.h"
#include "test_main.h"
#include "utils/logger.h"

#include <QTest>

using namespace chatfake;

// QTest runs each private slot as a test function; a slot named with a _data suffix supplies the
// rows its partner runs once per row, reading them with QFETCH.
class TstChatRaces : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test: console logging is silenced so test output stays readable, and
    // ChatMode is registered as a Qt meta-type so its values can travel through QVariant-based
    // machinery.
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        qRegisterMetaType<ChatMode>();
    }

    void restoreKeepsSendStartedMeanwhile_data();
    void restoreKeepsSendStartedMeanwhile();
    void resumeCheckRechecksAfterWait_data();
    void resumeCheckRechecksAfterWait();
    void runEndsWhileNextSendIsSubmitted_data();
    void runEndsWhileNextSendIsSubmitted();
    void submitFailureKeepsFollowedRun();
    void progressFillsOnlyItsOwnPlaceholder();
    void progressAfterStopNeverFillsNewSend();
    void stoppedSendAnsweredLate_data();
    void stoppedSendAnsweredLate();
    void sendReadsModeOnce();
    void emptyFallbackKeepsTranscript_data();
    void emptyFallbackKeepsTranscript();
    void sessionGoneDuringSubmission_data();
    void sessionGoneDuringSubmission();
    void sessionGoneWhileItsRunEnds();
};

// Each row names what the deferred run listing of the restore returns after the send has already
// been accepted.
void TstChatRaces::restoreKeepsSendStartedMeanwhile_data() {
    QTest::addColumn<QString>("server");  // what the restore finds
    QTest::newRow("an earlier run") << "runs";
    QTest::newRow("the listing already has the new run") << "runs with the new one";
    QTest::newRow("no runs, the thread's messages") << "fallback";
}

void TstChatRaces::restoreKeepsSendStartedMeanwhile() {
    QFETCH(QString, server);
    // The fixture keeps the restore's listRuns call pending, so the session opens on the cached
    // bubbles and the restore cannot finish until the test resolves that call.
    Fixture fixture;
    fixture.defer(QStringLiteral("listRuns"));
    ChatSession &session = fixture.makeOnThreadA();
    // Before the server answers, only the two bubbles from the local file are shown.
    QCOMPARE(contents(session.messages()), (QStringList{QStringLiteral("旧问"), QStringLiteral("旧答")}));

    // The file is shown, so the input is live while the server restore still waits.
    fixture.sendAccepted(session, QStringLiteral("新问题"), QStringLiteral("run-new"));
    // sendAccepted has already had run-new accepted, so the session follows that run by polling
    // while the restore still waits.
    QVERIFY(session.isPolling());

    // The timestamps put r-old an hour before run-new, so any listing that holds both orders them
    // as newest first.
    const Run older = run(QStringLiteral("r-old"), QStringLiteral("success"), QStringLiteral("2026-03-07T01:00:00Z"));
    const Run fresh = run(QStringLiteral("run-new"), QStringLiteral("running"), QStringLiteral("2026-03-07T02:00:00Z"));
    QList<Run> listed{older};
    // In this row the listing is newest first and already holds the run that the send started.
    if (server == QLatin1String("runs with the new one")) listed.prepend(fresh);
    // With no runs listed, the restore falls back to the thread's messages, which give the same
    // single r-old pair.
    if (server == QLatin1String("fallback")) {
        listed.clear();
        fixture.answer(QStringLiteral("getThreadMessages"),
                       [](const Call &) { return std::any(page(pairsOfRun(QStringLiteral("r-old"), 1))); });
    }
    // The run id is the second argument: run-new's page holds its question and a half-written
    // answer, and any other run gets one question and answer pair of r-old.
    fixture.answer(QStringLiteral("getRunMessages"), [](const Call &call) {
        if (call.args[1] == QLatin1String("run-new"))
            return std::any(
                page({msg(10, QStringLiteral("run-new"), humanRecord(QStringLiteral("hn"), QStringLiteral("新问题"))),
                      msg(11, QStringLiteral("run-new"), aiRecord(QStringLiteral("an"), QStringLiteral("写了一半")))}));
        return std::any(page(pairsOfRun(QStringLiteral("r-old"), 1)));
    });
    // Later listings (the resume check, the ticks) see the new run still active.
    fixture.runsAre({fresh, older});
    // Index 0 is the first listRuns call, which is the restore's, so the restore now completes
    // under the send that is already running.
    fixture.resolveCall(QStringLiteral("listRuns"), 0, listed);

    // The question and its placeholder stay after the restored bubbles, once each; the file has the
    // question too. The new run is no resumed run: the answer before it is left as it was.
    QCOMPARE(contents(session.messages()),
             (QStringList{QStringLiteral("问0"), QStringLiteral("答0"), QStringLiteral("新问题"), QString()}));
    // Only the send's own placeholder is streaming; restoring did not add a second placeholder for
    // run-new, even in the row where the listing shows run-new as active.
    QVERIFY(session.messages().last().streaming);
    QVERIFY(!session.resumeRunId());
    QVERIFY(!session.messages()[1].streaming);
    QVERIFY(!session.messages()[1].isResumePlaceholder);
    // The file gets the restored pair and the question, but not the empty placeholder.
    QCOMPARE(contents(*ConversationCache::loadMessages(kThreadA)),
             (QStringList{QStringLiteral("问0"), QStringLiteral("答0"), QStringLiteral("新问题")}));

    // The poll fills and ends its own placeholder.
    QVERIFY(fixture.tick());
    QCOMPARE(session.messages().last().content, QStringLiteral("写了一半"));
    // The run is now listed as success, and its page carries the final answer under a higher seq
    // than the partial one.
    fixture.runsAre({run(QStringLiteral("run-new"), QStringLiteral("success")), older});
    fixture.answer(QStringLiteral("getRunMessages"), [](const Call &) {
        return std::any(
            page({msg(10, QStringLiteral("run-new"), humanRecord(QStringLiteral("hn"), QStringLiteral("新问题"))),
                  msg(12, QStringLiteral("run-new"), aiRecord(QStringLiteral("an"), QStringLiteral("新答案")))}));
    });
    // This tick sees the run finished and puts the final answer in place of the placeholder.
    QVERIFY(fixture.tick());
    QCOMPARE(contents(session.messages()), (QStringList{QStringLiteral("问0"), QStringLiteral("答0"),
                                                        QStringLiteral("新问题"), QStringLiteral("新答案")}));
    // With the answer stored, the file holds four entries: the restored pair, the question and the
    // final answer.
    QCOMPARE(ConversationCache::loadMessages(kThreadA)->size(), 4);
}

// The rows differ in what the session is doing when the delayed resume check's listing answers:
// either still submitting the send, or already following the accepted run.
void TstChatRaces::resumeCheckRechecksAfterWait_data() {
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a send is being submitted") << false;
    QTest::newRow("a send was accepted and is followed") << true;
}

void TstChatRaces::resumeCheckRechecksAfterWait() {
    QFETCH(bool, accepted);
    Fixture fixture;
    int listings = 0;
    // The restore's listing answers at once; the resume check's waits.
    fixture.answer(QStringLiteral("listRuns"), [&listings](const Call &) -> std::any {
        if (++listings > 1) return {};
        return QList<Run>{run(QStringLiteral("r-old"), QStringLiteral("success"))};
    });
    fixture.runMessagesAre(pairsOfRun(QStringLiteral("r-old"), 1));
    ChatSession &session = fixture.make({.activeThreadId = kThreadA});
    // Opening the thread has issued two listings: the restore's, which has been answered, and the
    // resume check's, which is still waiting.
    QCOMPARE(fixture.backend->count(QStringLiteral("listRuns")), 2);

    // An accepted send clears the busy flag; a send whose startRun is deferred keeps it set.
    if (accepted) {
        fixture.sendAccepted(session, QStringLiteral("新问题"), QStringLiteral("run-new"));
        QVERIFY(!session.isStreaming());
    } else {
        fixture.defer(QStringLiteral("startRun"));
        detach(session.sendMessage(QStringLiteral("新问题")));
        QVERIFY(session.isStreaming());
    }
    // The resume check now sees run-new running, newest first. After its wait it has to check
    // again that a send is in flight, so it does not adopt that run as a resumed run.
    fixture.resolveCall(
        QStringLiteral("listRuns"), 1,
        QList<Run>{run(QStringLiteral("run-new"), QStringLiteral("running"), QStringLiteral("2026-03-07T02")),
                   run(QStringLiteral("r-old"), QStringLiteral("success"), QStringLiteral("2026-03-07T01"))});
    QVERIFY(!session.resumeRunId());
    QCOMPARE(contents(session.messages()),
             (QStringList{QStringLiteral("问0"), QStringLiteral("答0"), QStringLiteral("新问题"), QString()}));
    // The restored answer at index 1 is left as it was, and the send's placeholder is not turned
    // into a resume placeholder.
    QVERIFY(!session.messages()[1].streaming);
    QVERIFY(!session.messages()[1].isResumePlaceholder);
    QVERIFY(!session.messages().last().isResumePlaceholder);
}

// Each row names how run-1 ends while the second send waits on startRun. The expected list starts
// after the two cached bubbles: completion replaces the partial answer, while failure or giving up
// keeps it and adds a status bubble.
void TstChatRaces::runEndsWhileNextSendIsSubmitted_data() {
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("expected");  // after the two old bubbles
    QTest::newRow("completes") << "completes"
                               << QStringList{QStringLiteral("问一"), QStringLiteral("一的答案"),
                                              QStringLiteral("问二"), QString()};
    QTest::newRow("fails") << "fails"
                           << QStringList{QStringLiteral("问一"), QStringLiteral("一的部分"), chat_texts::runFailed(),
                                          QStringLiteral("问二"), QString()};
    QTest::newRow("gives up") << "gives up"
                              << QStringList{QStringLiteral("问一"), QStringLiteral("一的部分"),
                                             chat_texts::monitoringLost(), QStringLiteral("问二"), QString()};
}

void TstChatRaces::runEndsWhileNextSendIsSubmitted() {
    QFETCH(QString, end);
    QFETCH(QStringList, expected);
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA(ChatMode::agent);
    // The poll's start time is kept so the give-up row can move the clock to exactly the give-up
    // point.
    const qint64 start = fixture.now;
    fixture.sendAccepted(session, QStringLiteral("问一"), QStringLiteral("run-1"));
    fixture.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
    fixture.runMessagesAre(
        {msg(3, QStringLiteral("run-1"), aiRecord(QStringLiteral("a1"), QStringLiteral("一的部分")))});
    // One tick puts run-1's partial answer into its placeholder before the second send is made.
    QVERIFY(fixture.tick());
    fixture.defer(QStringLiteral("startRun"));
    detach(session.sendMessage(QStringLiteral("问二")));
    QVERIFY(session.isStreaming());

    if (end == QLatin1String("completes")) {
        fixture.runsAre({run(QStringLiteral("run-1"), QStringLiteral("success"))});
        fixture.runMessagesAre(
            {msg(2, QStringLiteral("run-1"), humanRecord(QStringLiteral("h1"), QStringLiteral("问一"))),
             msg(4, QStringLiteral("run-1"), aiRecord(QStringLiteral("a1"), QStringLiteral("一的答案")))});
    } else if (end == QLatin1String("fails")) {
        fixture.runsAre({run(QStringLiteral("run-1"), QStringLiteral("failed"))});
    } else {
        // With the clock moved to the give-up limit, the next tick ends the poll; no run status
        // decides that.
        fixture.now = start + ChatSession::pollGiveUp.count();
    }
    // This tick ends run-1 in the way the row chose, which stops the poll even though the second
    // send is still being submitted.
    QVERIFY(fixture.tick());
    QVERIFY(!session.isPolling());

    // The earlier answer ends in its own place; the second send keeps its placeholder and its
    // busy flag, so a third prompt cannot go out yet.
    QCOMPARE(contents(session.messages()).mid(2), expected);
    QVERIFY(session.messages().last().streaming);
    QVERIFY(session.isStreaming());
    // While busy, the third send is ignored: the count stays at two startRun calls, run-1's and
    // the second send's.
    detach(session.sendMessage(QStringLiteral("问三")));
    QCOMPARE(fixture.backend->count(QStringLiteral("startRun")), 2);

    // Index 1 is the second send's startRun; its acceptance clears the busy flag and starts the
    // poll of run-2.
    fixture.resolveCall(QStringLiteral("startRun"), 1, QStringLiteral("run-2"));
    QVERIFY(!session.isStreaming());
    QVERIFY(session.isPolling());
    QCOMPARE(session.runId(), std::optional<QString>(QStringLiteral("run-2")));
}

void TstChatRaces::submitFailureKeepsFollowedRun() {
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA();
    fixture.sendAccepted(session, QStringLiteral("问一"), QStringLiteral("run-1"));
    fixture.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
    fixture.runMessagesAre(
        {msg(3, QStringLiteral("run-1"), aiRecord(QStringLiteral("a1"), QStringLiteral("一的部分")))});
    QVERIFY(fixture.tick());
    // Throwing from the answer makes every startRun call fail with a connection error.
    fixture.answer(QStringLiteral("startRun"), [](const Call &) -> std::any {
        throw ApiError(ErrorKind::connectionError, QStringLiteral("down"));
    });
    testenv::run(session.sendMessage(QStringLiteral("问二")));
    // The failure answers its own question; the first run's bubble waits for its answer.
    const QString failure =
        chat_texts::describeSubmitFailure(ApiError(ErrorKind::connectionError, QStringLiteral("down"))).detail;
    QCOMPARE(contents(session.messages()).mid(2),
             (QStringList{QStringLiteral("问一"), QStringLiteral("一的部分"), QStringLiteral("问二"), failure}));
    // Index 3 is run-1's bubble. The failed submission did not end it, and the poll still follows
    // run-1.
    QVERIFY(session.messages()[3].streaming);
    QVERIFY(session.isPolling());

    fixture.runsAre({run(QStringLiteral("run-1"), QStringLiteral("success"))});
    fixture.runMessagesAre(
        {msg(4, QStringLiteral("run-1"), aiRecord(QStringLiteral("a1"), QStringLiteral("一的答案")))});
    // run-1 now completes, and its answer lands in its own bubble above the second question and
    // its failure.
    QVERIFY(fixture.tick());
    QCOMPARE(contents(session.messages()).mid(2),
             (QStringList{QStringLiteral("问一"), QStringLiteral("一的答案"), QStringLiteral("问二"), failure}));
}

void TstChatRaces::progressFillsOnlyItsOwnPlaceholder() {
    Fixture fixture;
    // The agent mode is chosen for this test.
    ChatSession &session = fixture.makeOnThreadA(ChatMode::agent);
    fixture.sendAccepted(session, QStringLiteral("问一"), QStringLiteral("run-1"));
    // The second send's startRun waits, so messages hold the two cached bubbles, run-1's question
    // and placeholder (3), then the second question and its placeholder (5).
    fixture.defer(QStringLiteral("startRun"));
    detach(session.sendMessage(QStringLiteral("问二")));
    // These lambdas read the list again on every call, so each check sees the bubble as it is
    // after the latest step.
    const auto firstPlaceholder = [&session] { return session.messages()[3]; };
    const auto secondPlaceholder = [&session] { return session.messages()[5]; };

    // The first run's hint and progress go to its own placeholder, not to the one still submitting.
    QVERIFY(fixture.timers->fire(ChatSession::hintDelay));
    QVERIFY(firstPlaceholder().hintText);
    QVERIFY(!secondPlaceholder().hintText);
    fixture.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
    // run-1 reports reasoning and one tool call but no content yet; all of it goes to index 3.
    fixture.runMessagesAre({msg(3, QStringLiteral("run-1"),
                                aiRecord(QStringLiteral("a1"), QString(), QStringLiteral("一的推理"),
                                         {toolCall(QStringLiteral("c1"), QStringLiteral("web_search"))}))});
    QVERIFY(fixture.tick());
    QCOMPARE(firstPlaceholder().reasoningContent, std::optional<QString>(QStringLiteral("一的推理")));
    QCOMPARE(firstPlaceholder().toolSteps.size(), 1);
    QVERIFY(!secondPlaceholder().reasoningContent);
    QVERIFY(secondPlaceholder().toolSteps.isEmpty());

    // Once the second run is followed, its bubble shows only its own progress.
    fixture.resolveCall(QStringLiteral("startRun"), 1, QStringLiteral("run-2"));
    fixture.runsAre({run(QStringLiteral("run-2"), QStringLiteral("running")),
                     run(QStringLiteral("run-1"), QStringLiteral("running"))});
    // Only run-2's page changes, so run-1's bubble keeps the reasoning it already had.
    fixture.runMessagesAre(
        {msg(20, QStringLiteral("run-2"), aiRecord(QStringLiteral("a2"), QStringLiteral("二的进展")))});
    QVERIFY(fixture.tick());
    QCOMPARE(secondPlaceholder().content, QStringLiteral("二的进展"));
    QVERIFY(!secondPlaceholder().reasoningContent);
    QVERIFY(secondPlaceholder().toolSteps.isEmpty());
    QCOMPARE(firstPlaceholder().reasoningContent, std::optional<QString>(QStringLiteral("一的推理")));
}

void TstChatRaces::progressAfterStopNeverFillsNewSend() {
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA();
    fixture.sendAccepted(session, QStringLiteral("问一"), QStringLiteral("run-1"));
    fixture.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
    // The tick lists run-1 as running and then asks for its messages, which wait, so a run-1
    // progress page is pending.
    fixture.defer(QStringLiteral("getRunMessages"));
    QVERIFY(fixture.tick());  // waits for the run's messages

    // The second send waits on startRun and is stopped; the third send goes out, so its
    // placeholder is the newest one when run-1's late page arrives.
    fixture.defer(QStringLiteral("startRun"));
    detach(session.sendMessage(QStringLiteral("问二")));
    session.stopStreaming();
    detach(session.sendMessage(QStringLiteral("问三")));
    QVERIFY(session.isStreaming());
    // The pending run-1 page arrives only now; it must not land anywhere, least of all in the
    // third send's empty placeholder.
    fixture.resolveCall(
        QStringLiteral("getRunMessages"), 0,
        page({msg(3, QStringLiteral("run-1"), aiRecord(QStringLiteral("a1"), QStringLiteral("一的进展")))}));
    QVERIFY(!contents(session.messages()).contains(QStringLiteral("一的进展")));
    QVERIFY(session.messages().last().streaming);
    QCOMPARE(session.messages().last().content, QString());
}

void TstChatRaces::stoppedSendAnsweredLate_data() {
    // newerAccepted decides whether the second send's startRun (call 1) is accepted before the
    // stopped send's call 0 answers. lateFailure makes call 0 fail instead of returning run-1.
    QTest::addColumn<bool>("newerAccepted");  // before the stopped send's answer
    QTest::addColumn<bool>("lateFailure");
    QTest::newRow("accepted while the newer send is submitted") << false << false;
    QTest::newRow("accepted while the newer run is followed") << true << false;
    QTest::newRow("fails while the newer send is submitted") << false << true;
}

void TstChatRaces::stoppedSendAnsweredLate() {
    QFETCH(bool, newerAccepted);
    QFETCH(bool, lateFailure);
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA();
    fixture.defer(QStringLiteral("startRun"));
    detach(session.sendMessage(QStringLiteral("问一")));
    session.stopStreaming();
    detach(session.sendMessage(QStringLiteral("问二")));
    // The stop did not block the next send: both the stopped send's call and the newer one have
    // been issued.
    QCOMPARE(fixture.backend->count(QStringLiteral("startRun")), 2);
    // Index 1 is the newer send's startRun.
    if (newerAccepted) fixture.resolveCall(QStringLiteral("startRun"), 1, QStringLiteral("run-2"));

    // Index 0 is the stopped send's startRun, which is answered only now, as success or as
    // failure.
    if (lateFailure)
        fixture.failCall(QStringLiteral("startRun"), 0, ApiError(ErrorKind::connectionError, QStringLiteral("down")));
    else
        fixture.resolveCall(QStringLiteral("startRun"), 0, QStringLiteral("run-1"));

    // The stopped question keeps its stopped mark; the newer one its placeholder.
    QCOMPARE(contents(session.messages()),
             (QStringList{QStringLiteral("旧问"), QStringLiteral("旧答"), QStringLiteral("问一"), QString(),
                          QStringLiteral("问二"), QString()}));
    // The stopped send's bubble (index 3) keeps the cancelled mark, whichever way its late answer
    // came.
    QCOMPARE(session.messages()[3].error, std::optional<QString>(chat_texts::kTaskCancelled));
    QVERIFY(session.messages().last().streaming);
    if (newerAccepted) {
        QCOMPARE(session.runId(), std::optional<QString>(QStringLiteral("run-2")));
        // The poll now follows run-2 even though run-1 is still listed as running, and run-2's
        // progress reaches the newest bubble.
        fixture.runsAre({run(QStringLiteral("run-2"), QStringLiteral("running")),
                         run(QStringLiteral("run-1"), QStringLiteral("running"))});
        fixture.runMessagesAre(
            {msg(20, QStringLiteral("run-2"), aiRecord(QStringLiteral("a2"), QStringLiteral("二的进展")))});
        QVERIFY(fixture.tick());
        QCOMPARE(session.messages().last().content, QStringLiteral("二的进展"));
        return;
    }
    // The newer send is still the one being submitted: its flags stay, and no run is followed.
    QVERIFY(session.isStreaming());
    // fixture.running records the shared busy flag each time it changes; its last value is still
    // true because the newer send has not been answered.
    QCOMPARE(fixture.running.last(), true);
    QVERIFY(!session.runId());
    QVERIFY(!session.isPolling());
    // Accepting the newer send clears the busy flag only now, and starts the poll of run-2.
    fixture.resolveCall(QStringLiteral("startRun"), 1, QStringLiteral("run-2"));
    QVERIFY(!session.isStreaming());
    QCOMPARE(fixture.running.last(), false);
    QCOMPARE(session.runId(), std::optional<QString>(QStringLiteral("run-2")));
    QVERIFY(session.isPolling());
}

void TstChatRaces::sendReadsModeOnce() {
    Fixture fixture;
    // make() opens no thread, so the send must first create one; both createThread and startRun
    // are deferred to leave room for a mode change.
    ChatSession &session = fixture.make();
    session.setChatMode(ChatMode::agent);
    fixture.defer(QStringLiteral("createThread"));
    fixture.defer(QStringLiteral("startRun"));
    detach(session.sendMessage(QStringLiteral("深度问题")));
    // The mode changes while createThread waits; every request of this send must still carry the
    // agent mode read when it started.
    session.setChatMode(ChatMode::professional);  // while the thread is being created
    fixture.backend->resolve(QStringLiteral("createThread"), threadRec(kThreadA));

    const Call create = fixture.backend->callsTo(QStringLiteral("createThread")).first();
    // In agent mode the thread is created for the lead agent, and its metadata names the agent
    // task type.
    QCOMPARE(create.args[0], ChatSession::kLeadAgent);
    QVERIFY(create.body.contains("\"taskType\":\"agent\""));
    const Call start = fixture.backend->callsTo(QStringLiteral("startRun")).first();
    QCOMPARE(start.args, (QStringList{kThreadA, ChatSession::kLeadAgent}));
    // The startRun body is three JSON lines, split here at each newline.
    const QList<QByteArray> parts = start.body.split('\n');  // context, input, metadata
    // Agent mode turns on thinking, plan mode and subagents, with full reasoning effort.
    QVERIFY(
        parts[0].startsWith("{\"thinking_enabled\":true,\"is_plan_mode\":true,\"subagent_enabled\":true,"
                            "\"reasoning_effort\":1.0,\"task_type\":\"agent\","));
    QCOMPARE(parts[2], QByteArray("{\"taskType\":\"agent\"}"));
}

void TstChatRaces::emptyFallbackKeepsTranscript_data() {
    // cached puts a question and answer pair in the local file first; withRuns lists one finished
    // run whose pages are empty, otherwise no run is listed at all.
    QTest::addColumn<bool>("cached");
    QTest::addColumn<bool>("withRuns");  // runs whose pages are empty, else no runs at all
    QTest::newRow("no runs, the file shown") << true << false;
    QTest::newRow("no runs, nothing in the file") << false << false;
    QTest::newRow("empty runs, nothing in the file") << false << true;
}

void TstChatRaces::emptyFallbackKeepsTranscript() {
    QFETCH(bool, cached);
    QFETCH(bool, withRuns);
    Fixture fixture;
    if (cached)
        ConversationCache::saveMessages(kThreadA, {bubble(QStringLiteral("user"), QStringLiteral("本地问")),
                                                   bubble(QStringLiteral("assistant"), QStringLiteral("本地答"))});
    // The file's bytes are kept so the test can check afterwards that the failed fallback did not
    // change them.
    const QByteArray before = fixture.env.readSupportFile(QStringLiteral("messages_th-a.json"));
    if (withRuns) fixture.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"))});
    // The state has a message, but nothing that shows.
    fixture.answer(QStringLiteral("getState"), [](const Call &) {
        // A human record renamed as a summary is in the state, but the comparison below shows that
        // it produces no bubble.
        QJsonObject summary = humanRecord(QStringLiteral("s"), QStringLiteral("摘要"));
        summary.insert(QStringLiteral("name"), QStringLiteral("summary"));
        return std::any(stateWith({summary}));
    });
    ChatSession &session = fixture.make({.activeThreadId = kThreadA});
    // The state is asked only once; after it, the restore ends without an error or a retry.
    QCOMPARE(fixture.backend->count(QStringLiteral("getState")), 1);
    QVERIFY(!session.isLoadingHistory());
    // The transcript stays as it was: the cached pair, or nothing at all.
    QCOMPARE(contents(session.messages()),
             cached ? (QStringList{QStringLiteral("本地问"), QStringLiteral("本地答")}) : QStringList());
    QCOMPARE(fixture.env.readSupportFile(QStringLiteral("messages_th-a.json")), before);
}

void TstChatRaces::sessionGoneDuringSubmission_data() {
    // Each row names the request the send is waiting on when the session is destroyed.
    QTest::addColumn<QString>("waiting");  // the request the send waits for when the page goes
    QTest::newRow("the thread's agent") << "getThread";
    QTest::newRow("the new thread") << "createThread";
    QTest::newRow("the run") << "startRun";
}

// The page goes while its question is being submitted: the shared busy flag clears all the same,
// and the late answer touches nothing of the gone session.
void TstChatRaces::sessionGoneDuringSubmission() {
    QFETCH(QString, waiting);
    Fixture fixture;
    fixture.defer(waiting);
    // With no thread open, the send first creates a thread.
    if (waiting == QLatin1String("createThread")) {
        fixture.make();
    } else {
        // The restore waits too, so the send reads the thread's agent itself.
        if (waiting == QLatin1String("getThread")) fixture.defer(QStringLiteral("listRuns"));
        fixture.makeOnThreadA();
    }
    // fixture.session is used rather than a reference, because the session is reset below.
    detach(fixture.session->sendMessage(QStringLiteral("问题")));
    QCOMPARE(fixture.backend->count(waiting), 1);
    // The busy flag was set once, when the send began.
    QCOMPARE(fixture.running, (QList<bool>{true}));

    // The session is destroyed while its request still waits.
    fixture.session.reset();
    // The late answer matches the waiting request: a run id for startRun, and a thread record for
    // getThread or createThread.
    if (waiting == QLatin1String("startRun"))
        fixture.resolveCall(waiting, 0, QStringLiteral("run-late"));
    else
        fixture.resolveCall(waiting, 0, threadRec(kThreadA));
    // The busy flag still reports false after the session is gone, so nothing stays busy.
    QCOMPARE(fixture.running, (QList<bool>{true, false}));
    // No run is started after the session is gone; the only startRun is the one that was already
    // waiting.
    QCOMPARE(fixture.backend->count(QStringLiteral("startRun")), waiting == QLatin1String("startRun") ? 1 : 0);
}

// The page goes while the answer of its finished run is fetched: the late page touches nothing of
// the gone session (its run followers went with it).
void TstChatRaces::sessionGoneWhileItsRunEnds() {
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA();
    fixture.sendAccepted(session, QStringLiteral("问题"), QStringLiteral("run-1"));
    QVERIFY(session.isPolling());
    // The run is listed as finished, so the tick asks for its final messages, and that request
    // waits.
    fixture.defer(QStringLiteral("getRunMessages"));
    fixture.runsAre({run(QStringLiteral("run-1"), QStringLiteral("success"))});
    QVERIFY(fixture.tick());
    // The index of the last getRunMessages call is taken from the count, however many calls the
    // fixture has seen.
    const int asked = fixture.backend->count(QStringLiteral("getRunMessages"));
    QVERIFY(asked >= 1);

    fixture.session.reset();
    // The pending final page is answered only after the session is destroyed.
    fixture.resolveCall(
        QStringLiteral("getRunMessages"), asked - 1,
        page({msg(3, QStringLiteral("run-1"), aiRecord(QStringLiteral("a1"), QStringLiteral("答案")))}));
    // Queued events get a chance to run; if any follow-up ran, another getRunMessages call would
    // raise the count.
    QCoreApplication::processEvents();
    QCOMPARE(fixture.backend->count(QStringLiteral("getRunMessages")), asked);
}

MIREL_TEST_MAIN(TstChatRaces)
#include "tst_chat_races.moc"
