// The chat session's inputs from the shell and its model catalogue: the shell echoing the thread a
// first send created, the prefilled prompt and when it is cleared, the mode an entry sets, the
// agent's default prompt, and the models shown from the cache, kept on a failed fetch and reloaded
// after a cache clear.

#include "chat_session_fixture.h"
#include "data/local/cache_event_bus.h"
#include "data/local/local_cache.h"
#include "test_main.h"
#include "utils/logger.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace chatfake;

namespace {

const QString kResearcher = QStringLiteral("industry_researcher");
const QString kAnalyst = QStringLiteral("stock_analyst");
const QString kResearcherPrompt = QStringLiteral("请输入要调研的行业");
const QString kPrefill = QStringLiteral("分析贵州茅台（600519）");

void cacheAgents() {
    Agent researcher;
    researcher.name = kResearcher;
    researcher.displayName = QStringLiteral("行业研究员");
    researcher.defaultPrompt = kResearcherPrompt;
    Agent analyst;
    analyst.name = kAnalyst;
    analyst.displayName = QStringLiteral("个股分析师");
    LocalCache::saveList<Agent>(QStringLiteral("cache_agents_default"), {researcher, analyst});
}

QStringList modelNames(const QList<ModelInfo> &models) {
    QStringList names;
    for (const ModelInfo &model : models) names << model.name;
    return names;
}

}  // namespace

class TstChatInputs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        qRegisterMetaType<ChatMode>();
    }

    void shellEchoesCreatedThread_data();
    void shellEchoesCreatedThread();
    void prefilledPrompt_data();
    void prefilledPrompt();
    void modeFollowsEntry();
    void agentDefaultPrompt();
    void modelsFromCacheThenServer();
};

void TstChatInputs::shellEchoesCreatedThread_data() {
    QTest::addColumn<bool>("accepted");  // the echo comes after the run was accepted
    QTest::newRow("while the run is submitted") << false;
    QTest::newRow("while the run is followed") << true;
}

void TstChatInputs::shellEchoesCreatedThread() {
    QFETCH(bool, accepted);
    Fixture fixture;
    ChatSession &session = fixture.make();
    QSignalSpy created(&session, &ChatSession::threadCreated);
    fixture.defer(QStringLiteral("createThread"));
    fixture.defer(QStringLiteral("startRun"));
    detach(session.sendMessage(QStringLiteral("第一问")));
    fixture.backend->resolve(QStringLiteral("createThread"), threadRec(kThreadA));
    QCOMPARE(created.size(), 1);
    if (accepted) fixture.backend->resolve(QStringLiteral("startRun"), QStringLiteral("run-1"));

    const QList<ChatMessage> shown = session.messages();
    const int listed = fixture.backend->count(QStringLiteral("listRuns"));
    session.setInputs({.activeThreadId = kThreadA});  // the shell now shows the new thread
    QCOMPARE(session.messages(), shown);
    QCOMPARE(session.threadId(), std::optional<QString>(kThreadA));
    QCOMPARE(fixture.backend->count(QStringLiteral("listRuns")), listed);  // no restore
    QCOMPARE(session.isStreaming(), !accepted);

    if (!accepted) fixture.backend->resolve(QStringLiteral("startRun"), QStringLiteral("run-1"));
    QVERIFY(session.isPolling());
    QCOMPARE(session.runId(), std::optional<QString>(QStringLiteral("run-1")));
    fixture.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
    fixture.runMessagesAre({msg(2, QStringLiteral("run-1"), aiRecord(QStringLiteral("a"), QStringLiteral("进展")))});
    QVERIFY(fixture.tick());
    QCOMPARE(contents(session.messages()), (QStringList{QStringLiteral("第一问"), QStringLiteral("进展")}));
}

void TstChatInputs::prefilledPrompt_data() {
    QTest::addColumn<QString>("typed");  // the input box's text at the switch
    QTest::addColumn<bool>("byAgent");   // an agent entry, else a thread switch
    QTest::addColumn<bool>("cleared");
    for (const bool byAgent : {false, true}) {
        const char *by = byAgent ? ", agent entry" : ", thread switch";
        QTest::addRow("untouched%s", by) << kPrefill << byAgent << true;
        QTest::addRow("untouched but for blanks%s", by) << QStringLiteral("  %1 ").arg(kPrefill) << byAgent << true;
        QTest::addRow("edited%s", by) << kPrefill + QStringLiteral("的现金流") << byAgent << false;
    }
}

void TstChatInputs::prefilledPrompt() {
    QFETCH(QString, typed);
    QFETCH(bool, byAgent);
    QFETCH(bool, cleared);
    Fixture fixture;
    ChatSession &session = fixture.make({.initialPrompt = kPrefill});
    QCOMPARE(session.inputText(), kPrefill);
    QCOMPARE(session.prefilledPrompt(), std::optional<QString>(kPrefill));

    session.setInputText(typed);
    session.setInputs({.initialPrompt = kPrefill});  // the same prompt again is not put in twice
    QCOMPARE(session.inputText(), typed);

    if (byAgent)
        session.setInputs({.agentName = kResearcher});
    else
        session.setInputs({.activeThreadId = kThreadB});
    QCOMPARE(session.inputText(), cleared ? QString() : typed);
    QCOMPARE(session.prefilledPrompt().has_value(), !cleared);

    // A new prompt is put in and focused, even by the update that leaves the thread or agent.
    QSignalSpy focus(&session, &ChatSession::focusInputRequested);
    session.setInputs({.initialPrompt = QStringLiteral("分析宁德时代")});
    QCOMPARE(session.inputText(), QStringLiteral("分析宁德时代"));
    QCOMPARE(session.prefilledPrompt(), std::optional<QString>(QStringLiteral("分析宁德时代")));
    QCOMPARE(focus.size(), 1);
}

void TstChatInputs::modeFollowsEntry() {
    Fixture fixture;
    ChatSession &session = fixture.make();
    QCOMPARE(session.chatMode(), ChatMode::professional);
    // An agent's entry always runs deep.
    session.setInputs({.agentName = kResearcher});
    QCOMPARE(session.chatMode(), ChatMode::agent);
    // The user's choice stands while the entry stays.
    session.setChatMode(ChatMode::professional);
    session.setInputs({.agentName = kResearcher, .initialPrompt = QStringLiteral("调研光伏")});
    QCOMPARE(session.chatMode(), ChatMode::professional);
    // Another agent forces deep again; a new chat goes back to quick answers.
    session.setInputs({.agentName = kAnalyst});
    QCOMPARE(session.chatMode(), ChatMode::agent);
    session.setInputs({});
    QCOMPARE(session.chatMode(), ChatMode::professional);
    // A new chat that was already one changes nothing.
    session.setChatMode(ChatMode::agent);
    session.setInputs({});
    QCOMPARE(session.chatMode(), ChatMode::agent);
}

void TstChatInputs::agentDefaultPrompt() {
    Fixture fixture;
    cacheAgents();
    ChatSession &session = fixture.make({.agentName = kResearcher});
    QCOMPARE(session.resolvedDefaultPrompt(), std::optional<QString>(kResearcherPrompt));
    // An agent without one in the cache has none.
    session.setInputs({.agentName = kAnalyst});
    QVERIFY(!session.resolvedDefaultPrompt());
    session.setInputs({.agentName = kResearcher});
    QCOMPARE(session.resolvedDefaultPrompt(), std::optional<QString>(kResearcherPrompt));
    // One the shell hands over is not looked up; leaving the agent drops the looked-up one.
    session.setInputs({.agentName = kAnalyst, .agentDefaultPrompt = QStringLiteral("请输入股票代码")});
    QVERIFY(!session.resolvedDefaultPrompt());
    session.setInputs({.agentName = kResearcher});
    QVERIFY(session.resolvedDefaultPrompt());
    session.setInputs({});
    QVERIFY(!session.resolvedDefaultPrompt());
}

void TstChatInputs::modelsFromCacheThenServer() {
    Fixture fixture;
    LocalCache::saveList<ModelInfo>(QStringLiteral("cache_models"),
                                    {ModelInfo{QStringLiteral("cached"), QStringLiteral("model-c")}});
    fixture.defer(QStringLiteral("listModels"));
    ChatSession &session = fixture.make();
    // The cache shows before the server answers; a failed fetch keeps it.
    QCOMPARE(modelNames(session.models()), QStringList{QStringLiteral("cached")});
    QCOMPARE(session.selectedModelName(), std::optional<QString>(QStringLiteral("cached")));
    fixture.backend->fail(QStringLiteral("listModels"), ApiError(ErrorKind::connectionError, QStringLiteral("down")));
    QCOMPARE(modelNames(session.models()), QStringList{QStringLiteral("cached")});

    // A cache clear empties the list and loads it again; the selection stays.
    QVERIFY(QFile::remove(fixture.env.supportFile(QStringLiteral("cache_models.json"))));
    CacheEventBus::notifyCacheCleared();
    QTRY_COMPARE(fixture.backend->count(QStringLiteral("listModels")), 2);
    QVERIFY(session.models().isEmpty());
    ModelsResponse answer;
    answer.models << ModelInfo{QStringLiteral("m2"), QStringLiteral("model-2")}
                  << ModelInfo{QStringLiteral("m3"), QStringLiteral("model-3")};
    fixture.backend->resolve(QStringLiteral("listModels"), answer);
    QCOMPARE(modelNames(session.models()), (QStringList{QStringLiteral("m2"), QStringLiteral("m3")}));
    QCOMPARE(session.selectedModelName(), std::optional<QString>(QStringLiteral("cached")));
    QCOMPARE(modelNames(LocalCache::loadList<ModelInfo>(QStringLiteral("cache_models"), &ModelInfo::fromJson)),
             (QStringList{QStringLiteral("m2"), QStringLiteral("m3")}));
    QVERIFY(LocalCache::getLastFetchTs(QStringLiteral("cache_models")) > 0);

    // An empty answer replaces nothing in the file.
    CacheEventBus::notifyCacheCleared();
    QTRY_COMPARE(fixture.backend->count(QStringLiteral("listModels")), 3);
    fixture.backend->resolve(QStringLiteral("listModels"), ModelsResponse());
    QVERIFY(session.models().isEmpty());
    QCOMPARE(LocalCache::loadList<ModelInfo>(QStringLiteral("cache_models"), &ModelInfo::fromJson).size(), 2);
}

MIREL_TEST_MAIN(TstChatInputs)
#include "tst_chat_inputs.moc"
