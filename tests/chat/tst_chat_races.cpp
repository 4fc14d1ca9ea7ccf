// The chat session where its steps interleave: a send while a restore still pages, a run that ends
// while the next send is being submitted, a poll's progress while a newer placeholder waits, a
// stopped send answered late. Every answer is handed out by the test, in the order that shows the
// race.

#include "chat_session_fixture.h"
#include "features/home/chat/chat_run_texts.h"
#include "utils/logger.h"

#include <QTest>

using namespace chatfake;

class TstChatRaces : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
};

void TstChatRaces::restoreKeepsSendStartedMeanwhile_data() {
    QTest::addColumn<QString>("server");  // what the restore finds
    QTest::newRow("an earlier run") << "runs";
    QTest::newRow("the listing already has the new run") << "runs with the new one";
    QTest::newRow("no runs, the thread's messages") << "fallback";
}

void TstChatRaces::restoreKeepsSendStartedMeanwhile() {
    QFETCH(QString, server);
    Fixture f;
    f.defer(QStringLiteral("listRuns"));
    ChatSession &s = f.makeOnThreadA();
    QCOMPARE(contents(s.messages()), (QStringList{QStringLiteral("旧问"), QStringLiteral("旧答")}));

    // The file is shown, so the input is live while the server restore still waits.
    f.sendAccepted(s, QStringLiteral("新问题"), QStringLiteral("run-new"));
    QVERIFY(s.isPolling());

    const Run older = run(QStringLiteral("r-old"), QStringLiteral("success"), QStringLiteral("2026-03-07T01:00:00Z"));
    const Run fresh = run(QStringLiteral("run-new"), QStringLiteral("running"), QStringLiteral("2026-03-07T02:00:00Z"));
    QList<Run> listed{older};
    if (server == QLatin1String("runs with the new one")) listed.prepend(fresh);
    if (server == QLatin1String("fallback")) {
        listed.clear();
        f.answer(QStringLiteral("getThreadMessages"),
                 [](const Call &) { return std::any(page(pairsOfRun(QStringLiteral("r-old"), 1))); });
    }
    f.answer(QStringLiteral("getRunMessages"), [](const Call &c) {
        if (c.args[1] == QLatin1String("run-new"))
            return std::any(
                page({msg(10, QStringLiteral("run-new"), humanRecord(QStringLiteral("hn"), QStringLiteral("新问题"))),
                      msg(11, QStringLiteral("run-new"), aiRecord(QStringLiteral("an"), QStringLiteral("写了一半")))}));
        return std::any(page(pairsOfRun(QStringLiteral("r-old"), 1)));
    });
    // Later listings (the resume check, the ticks) see the new run still active.
    f.runsAre({fresh, older});
    f.resolveCall(QStringLiteral("listRuns"), 0, listed);

    // The question and its placeholder stay after the restored bubbles, once each; the file has the
    // question too. The new run is no resumed run: the answer before it is left as it was.
    QCOMPARE(contents(s.messages()),
             (QStringList{QStringLiteral("问0"), QStringLiteral("答0"), QStringLiteral("新问题"), QString()}));
    QVERIFY(s.messages().last().streaming);
    QVERIFY(!s.resumeRunId());
    QVERIFY(!s.messages()[1].streaming);
    QVERIFY(!s.messages()[1].isResumePlaceholder);
    QCOMPARE(contents(*ConversationCache::loadMessages(kThreadA)),
             (QStringList{QStringLiteral("问0"), QStringLiteral("答0"), QStringLiteral("新问题")}));

    // The poll fills and ends its own placeholder.
    QVERIFY(f.tick());
    QCOMPARE(s.messages().last().content, QStringLiteral("写了一半"));
    f.runsAre({run(QStringLiteral("run-new"), QStringLiteral("success")), older});
    f.answer(QStringLiteral("getRunMessages"), [](const Call &) {
        return std::any(
            page({msg(10, QStringLiteral("run-new"), humanRecord(QStringLiteral("hn"), QStringLiteral("新问题"))),
                  msg(12, QStringLiteral("run-new"), aiRecord(QStringLiteral("an"), QStringLiteral("新答案")))}));
    });
    QVERIFY(f.tick());
    QCOMPARE(contents(s.messages()), (QStringList{QStringLiteral("问0"), QStringLiteral("答0"),
                                                  QStringLiteral("新问题"), QStringLiteral("新答案")}));
    QCOMPARE(ConversationCache::loadMessages(kThreadA)->size(), 4);
}

void TstChatRaces::resumeCheckRechecksAfterWait_data() {
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a send is being submitted") << false;
    QTest::newRow("a send was accepted and is followed") << true;
}

void TstChatRaces::resumeCheckRechecksAfterWait() {
    QFETCH(bool, accepted);
    Fixture f;
    int listings = 0;
    // The restore's listing answers at once; the resume check's waits.
    f.answer(QStringLiteral("listRuns"), [&listings](const Call &) -> std::any {
        if (++listings > 1) return {};
        return QList<Run>{run(QStringLiteral("r-old"), QStringLiteral("success"))};
    });
    f.runMessagesAre(pairsOfRun(QStringLiteral("r-old"), 1));
    ChatSession &s = f.make({.activeThreadId = kThreadA});
    QCOMPARE(f.backend->count(QStringLiteral("listRuns")), 2);

    if (accepted) {
        f.sendAccepted(s, QStringLiteral("新问题"), QStringLiteral("run-new"));
        QVERIFY(!s.isStreaming());
    } else {
        f.defer(QStringLiteral("startRun"));
        detach(s.sendMessage(QStringLiteral("新问题")));
        QVERIFY(s.isStreaming());
    }
    f.resolveCall(QStringLiteral("listRuns"), 1,
                  QList<Run>{run(QStringLiteral("run-new"), QStringLiteral("running"), QStringLiteral("2026-03-07T02")),
                             run(QStringLiteral("r-old"), QStringLiteral("success"), QStringLiteral("2026-03-07T01"))});
    QVERIFY(!s.resumeRunId());
    QCOMPARE(contents(s.messages()),
             (QStringList{QStringLiteral("问0"), QStringLiteral("答0"), QStringLiteral("新问题"), QString()}));
    QVERIFY(!s.messages()[1].streaming);
    QVERIFY(!s.messages()[1].isResumePlaceholder);
    QVERIFY(!s.messages().last().isResumePlaceholder);
}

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
    Fixture f;
    ChatSession &s = f.makeOnThreadA(ChatMode::agent);
    const qint64 start = f.now;
    f.sendAccepted(s, QStringLiteral("问一"), QStringLiteral("run-1"));
    f.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
    f.runMessagesAre({msg(3, QStringLiteral("run-1"), aiRecord(QStringLiteral("a1"), QStringLiteral("一的部分")))});
    QVERIFY(f.tick());
    f.defer(QStringLiteral("startRun"));
    detach(s.sendMessage(QStringLiteral("问二")));
    QVERIFY(s.isStreaming());

    if (end == QLatin1String("completes")) {
        f.runsAre({run(QStringLiteral("run-1"), QStringLiteral("success"))});
        f.runMessagesAre({msg(2, QStringLiteral("run-1"), humanRecord(QStringLiteral("h1"), QStringLiteral("问一"))),
                          msg(4, QStringLiteral("run-1"), aiRecord(QStringLiteral("a1"), QStringLiteral("一的答案")))});
    } else if (end == QLatin1String("fails")) {
        f.runsAre({run(QStringLiteral("run-1"), QStringLiteral("failed"))});
    } else {
        f.now = start + ChatSession::pollGiveUp.count();
    }
    QVERIFY(f.tick());
    QVERIFY(!s.isPolling());

    // The earlier answer ends in its own place; the second send keeps its placeholder and its
    // busy flag, so a third prompt cannot go out yet.
    QCOMPARE(contents(s.messages()).mid(2), expected);
    QVERIFY(s.messages().last().streaming);
    QVERIFY(s.isStreaming());
    detach(s.sendMessage(QStringLiteral("问三")));
    QCOMPARE(f.backend->count(QStringLiteral("startRun")), 2);

    f.resolveCall(QStringLiteral("startRun"), 1, QStringLiteral("run-2"));
    QVERIFY(!s.isStreaming());
    QVERIFY(s.isPolling());
    QCOMPARE(s.runId(), std::optional<QString>(QStringLiteral("run-2")));
}

void TstChatRaces::submitFailureKeepsFollowedRun() {
    Fixture f;
    ChatSession &s = f.makeOnThreadA();
    f.sendAccepted(s, QStringLiteral("问一"), QStringLiteral("run-1"));
    f.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
    f.runMessagesAre({msg(3, QStringLiteral("run-1"), aiRecord(QStringLiteral("a1"), QStringLiteral("一的部分")))});
    QVERIFY(f.tick());
    f.answer(QStringLiteral("startRun"),
             [](const Call &) -> std::any { throw ApiError(ErrorKind::connectionError, QStringLiteral("down")); });
    testenv::run(s.sendMessage(QStringLiteral("问二")));
    // The failure answers its own question; the first run's bubble waits for its answer.
    const QString failure =
        chat_texts::describeSubmitFailure(ApiError(ErrorKind::connectionError, QStringLiteral("down"))).detail;
    QCOMPARE(contents(s.messages()).mid(2),
             (QStringList{QStringLiteral("问一"), QStringLiteral("一的部分"), QStringLiteral("问二"), failure}));
    QVERIFY(s.messages()[3].streaming);
    QVERIFY(s.isPolling());

    f.runsAre({run(QStringLiteral("run-1"), QStringLiteral("success"))});
    f.runMessagesAre({msg(4, QStringLiteral("run-1"), aiRecord(QStringLiteral("a1"), QStringLiteral("一的答案")))});
    QVERIFY(f.tick());
    QCOMPARE(contents(s.messages()).mid(2),
             (QStringList{QStringLiteral("问一"), QStringLiteral("一的答案"), QStringLiteral("问二"), failure}));
}

void TstChatRaces::progressFillsOnlyItsOwnPlaceholder() {
    Fixture f;
    ChatSession &s = f.makeOnThreadA(ChatMode::agent);
    f.sendAccepted(s, QStringLiteral("问一"), QStringLiteral("run-1"));
    f.defer(QStringLiteral("startRun"));
    detach(s.sendMessage(QStringLiteral("问二")));
    const auto firstPlaceholder = [&s] { return s.messages()[3]; };
    const auto secondPlaceholder = [&s] { return s.messages()[5]; };

    // The first run's hint and progress go to its own placeholder, not to the one still submitting.
    QVERIFY(f.timers->fire(ChatSession::hintDelay));
    QVERIFY(firstPlaceholder().hintText);
    QVERIFY(!secondPlaceholder().hintText);
    f.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
    f.runMessagesAre({msg(3, QStringLiteral("run-1"),
                          aiRecord(QStringLiteral("a1"), QString(), QStringLiteral("一的推理"),
                                   {toolCall(QStringLiteral("c1"), QStringLiteral("web_search"))}))});
    QVERIFY(f.tick());
    QCOMPARE(firstPlaceholder().reasoningContent, std::optional<QString>(QStringLiteral("一的推理")));
    QCOMPARE(firstPlaceholder().toolSteps.size(), 1);
    QVERIFY(!secondPlaceholder().reasoningContent);
    QVERIFY(secondPlaceholder().toolSteps.isEmpty());

    // Once the second run is followed, its bubble shows only its own progress.
    f.resolveCall(QStringLiteral("startRun"), 1, QStringLiteral("run-2"));
    f.runsAre({run(QStringLiteral("run-2"), QStringLiteral("running")),
               run(QStringLiteral("run-1"), QStringLiteral("running"))});
    f.runMessagesAre({msg(20, QStringLiteral("run-2"), aiRecord(QStringLiteral("a2"), QStringLiteral("二的进展")))});
    QVERIFY(f.tick());
    QCOMPARE(secondPlaceholder().content, QStringLiteral("二的进展"));
    QVERIFY(!secondPlaceholder().reasoningContent);
    QVERIFY(secondPlaceholder().toolSteps.isEmpty());
    QCOMPARE(firstPlaceholder().reasoningContent, std::optional<QString>(QStringLiteral("一的推理")));
}

void TstChatRaces::progressAfterStopNeverFillsNewSend() {
    Fixture f;
    ChatSession &s = f.makeOnThreadA();
    f.sendAccepted(s, QStringLiteral("问一"), QStringLiteral("run-1"));
    f.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
    f.defer(QStringLiteral("getRunMessages"));
    QVERIFY(f.tick());  // waits for the run's messages

    f.defer(QStringLiteral("startRun"));
    detach(s.sendMessage(QStringLiteral("问二")));
    s.stopStreaming();
    detach(s.sendMessage(QStringLiteral("问三")));
    QVERIFY(s.isStreaming());
    f.resolveCall(QStringLiteral("getRunMessages"), 0,
                  page({msg(3, QStringLiteral("run-1"), aiRecord(QStringLiteral("a1"), QStringLiteral("一的进展")))}));
    QVERIFY(!contents(s.messages()).contains(QStringLiteral("一的进展")));
    QVERIFY(s.messages().last().streaming);
    QCOMPARE(s.messages().last().content, QString());
}

void TstChatRaces::stoppedSendAnsweredLate_data() {
    QTest::addColumn<bool>("newerAccepted");  // before the stopped send's answer
    QTest::addColumn<bool>("lateFailure");
    QTest::newRow("accepted while the newer send is submitted") << false << false;
    QTest::newRow("accepted while the newer run is followed") << true << false;
    QTest::newRow("fails while the newer send is submitted") << false << true;
}

void TstChatRaces::stoppedSendAnsweredLate() {
    QFETCH(bool, newerAccepted);
    QFETCH(bool, lateFailure);
    Fixture f;
    ChatSession &s = f.makeOnThreadA();
    f.defer(QStringLiteral("startRun"));
    detach(s.sendMessage(QStringLiteral("问一")));
    s.stopStreaming();
    detach(s.sendMessage(QStringLiteral("问二")));
    QCOMPARE(f.backend->count(QStringLiteral("startRun")), 2);
    if (newerAccepted) f.resolveCall(QStringLiteral("startRun"), 1, QStringLiteral("run-2"));

    if (lateFailure)
        f.failCall(QStringLiteral("startRun"), 0, ApiError(ErrorKind::connectionError, QStringLiteral("down")));
    else
        f.resolveCall(QStringLiteral("startRun"), 0, QStringLiteral("run-1"));

    QCOMPARE(contents(s.messages()), (QStringList{QStringLiteral("旧问"), QStringLiteral("旧答"),
                                                  QStringLiteral("问一"), QStringLiteral("问二"), QString()}));
    QVERIFY(s.messages().last().streaming);
    if (newerAccepted) {
        QCOMPARE(s.runId(), std::optional<QString>(QStringLiteral("run-2")));
        f.runsAre({run(QStringLiteral("run-2"), QStringLiteral("running")),
                   run(QStringLiteral("run-1"), QStringLiteral("running"))});
        f.runMessagesAre(
            {msg(20, QStringLiteral("run-2"), aiRecord(QStringLiteral("a2"), QStringLiteral("二的进展")))});
        QVERIFY(f.tick());
        QCOMPARE(s.messages().last().content, QStringLiteral("二的进展"));
        return;
    }
    // The newer send is still the one being submitted: its flags stay, and no run is followed.
    QVERIFY(s.isStreaming());
    QCOMPARE(f.running.last(), true);
    QVERIFY(!s.runId());
    QVERIFY(!s.isPolling());
    f.resolveCall(QStringLiteral("startRun"), 1, QStringLiteral("run-2"));
    QVERIFY(!s.isStreaming());
    QCOMPARE(f.running.last(), false);
    QCOMPARE(s.runId(), std::optional<QString>(QStringLiteral("run-2")));
    QVERIFY(s.isPolling());
}

void TstChatRaces::sendReadsModeOnce() {
    Fixture f;
    ChatSession &s = f.make();
    s.setChatMode(ChatMode::agent);
    f.defer(QStringLiteral("createThread"));
    f.defer(QStringLiteral("startRun"));
    detach(s.sendMessage(QStringLiteral("深度问题")));
    s.setChatMode(ChatMode::professional);  // while the thread is being created
    f.backend->resolve(QStringLiteral("createThread"), threadRec(kThreadA));

    const Call create = f.backend->callsTo(QStringLiteral("createThread")).first();
    QCOMPARE(create.args[0], ChatSession::kLeadAgent);
    QVERIFY(create.body.contains("\"taskType\":\"agent\""));
    const Call start = f.backend->callsTo(QStringLiteral("startRun")).first();
    QCOMPARE(start.args, (QStringList{kThreadA, ChatSession::kLeadAgent}));
    const QList<QByteArray> parts = start.body.split('\n');  // context, input, metadata
    QVERIFY(
        parts[0].startsWith("{\"thinking_enabled\":true,\"is_plan_mode\":true,\"subagent_enabled\":true,"
                            "\"reasoning_effort\":1.0,\"task_type\":\"agent\","));
    QCOMPARE(parts[2], QByteArray("{\"taskType\":\"agent\"}"));
}

void TstChatRaces::emptyFallbackKeepsTranscript_data() {
    QTest::addColumn<bool>("cached");
    QTest::addColumn<bool>("withRuns");  // runs whose pages are empty, else no runs at all
    QTest::newRow("no runs, the file shown") << true << false;
    QTest::newRow("no runs, nothing in the file") << false << false;
    QTest::newRow("empty runs, nothing in the file") << false << true;
}

void TstChatRaces::emptyFallbackKeepsTranscript() {
    QFETCH(bool, cached);
    QFETCH(bool, withRuns);
    Fixture f;
    if (cached)
        ConversationCache::saveMessages(kThreadA, {bubble(QStringLiteral("user"), QStringLiteral("本地问")),
                                                   bubble(QStringLiteral("assistant"), QStringLiteral("本地答"))});
    const QByteArray before = f.env.readSupportFile(QStringLiteral("messages_th-a.json"));
    if (withRuns) f.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"))});
    // The state has a message, but nothing that shows.
    f.answer(QStringLiteral("getState"), [](const Call &) {
        QJsonObject summary = humanRecord(QStringLiteral("s"), QStringLiteral("摘要"));
        summary.insert(QStringLiteral("name"), QStringLiteral("summary"));
        return std::any(stateWith({summary}));
    });
    ChatSession &s = f.make({.activeThreadId = kThreadA});
    QCOMPARE(f.backend->count(QStringLiteral("getState")), 1);
    QVERIFY(!s.isLoadingHistory());
    QCOMPARE(contents(s.messages()),
             cached ? (QStringList{QStringLiteral("本地问"), QStringLiteral("本地答")}) : QStringList());
    QCOMPARE(f.env.readSupportFile(QStringLiteral("messages_th-a.json")), before);
}

QTEST_MAIN(TstChatRaces)
#include "tst_chat_races.moc"
