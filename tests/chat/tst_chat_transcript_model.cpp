// The transcript as the list model the chat page views, driven through the session: each step
// touches only the rows it changed (a send inserts its two rows, a poll's merge changes its
// placeholder's row, a run's end replaces that row), a restore resets the model, and the roles
// give what a bubble shows. Qt's model tester checks every change along the way.

#include "chat_session_fixture.h"
#include "features/chat/chat_run_texts.h"
#include "features/chat/chat_transcript.h"
#include "test_main.h"
#include "utils/logger.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace chatfake;

namespace {

// Every change signal of one model, counted.
struct ModelSpy {
    explicit ModelSpy(QAbstractItemModel *model)
        : inserted(model, &QAbstractItemModel::rowsInserted),
          removed(model, &QAbstractItemModel::rowsRemoved),
          changed(model, &QAbstractItemModel::dataChanged),
          reset(model, &QAbstractItemModel::modelReset) {}
    void clear() {
        inserted.clear();
        removed.clear();
        changed.clear();
        reset.clear();
    }
    // The first and last row of the `index`th insertion or removal.
    static std::pair<int, int> range(const QSignalSpy &spy, int index) {
        return {spy.at(index).at(1).toInt(), spy.at(index).at(2).toInt()};
    }
    // The top and bottom row of the `index`th data change.
    static std::pair<int, int> changedRows(const QSignalSpy &spy, int index) {
        return {spy.at(index).at(0).toModelIndex().row(), spy.at(index).at(1).toModelIndex().row()};
    }
    QSignalSpy inserted, removed, changed, reset;
};

}  // namespace

class TstChatTranscriptModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        qRegisterMetaType<ChatMode>();
    }

    void eachStepTouchesItsOwnRows();
    void restoreResetsTheModel();
    void rolesShowTheBubble();
};

void TstChatTranscriptModel::eachStepTouchesItsOwnRows() {
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA(ChatMode::agent);
    ChatTranscript *model = session.transcript();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    ModelSpy spy(model);
    QCOMPARE(model->rowCount(), 2);

    // A send inserts its question and placeholder.
    fixture.sendAccepted(session, QStringLiteral("问一"), QStringLiteral("run-1"));
    QCOMPARE(spy.inserted.size(), 2);
    QCOMPARE(ModelSpy::range(spy.inserted, 0), std::make_pair(2, 2));
    QCOMPARE(ModelSpy::range(spy.inserted, 1), std::make_pair(3, 3));
    QCOMPARE(spy.changed.size() + spy.removed.size() + spy.reset.size(), 0);

    // The hint and every merge of a tick change the placeholder's row only.
    spy.clear();
    QVERIFY(fixture.timers->fire(ChatSession::hintDelay));
    fixture.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
    fixture.runMessagesAre(
        {msg(3, QStringLiteral("run-1"), aiRecord(QStringLiteral("a1"), QStringLiteral("一的部分")))});
    QVERIFY(fixture.tick());
    fixture.runMessagesAre(
        {msg(3, QStringLiteral("run-1"), aiRecord(QStringLiteral("a1"), QStringLiteral("一的更多部分")))});
    QVERIFY(fixture.tick());
    QCOMPARE(spy.changed.size(), 3);
    for (int signal = 0; signal < spy.changed.size(); ++signal)
        QCOMPARE(ModelSpy::changedRows(spy.changed, signal), std::make_pair(3, 3));
    QCOMPARE(spy.inserted.size() + spy.removed.size() + spy.reset.size(), 0);
    QCOMPARE(model->data(model->index(3), ChatTranscript::ContentRole).toString(), QStringLiteral("一的更多部分"));

    // A tick that brings nothing new changes nothing.
    spy.clear();
    QVERIFY(fixture.tick());
    QCOMPARE(spy.changed.size(), 0);

    // A second send while the first run is followed, then the first run fails: its placeholder
    // row is kept (no longer streaming) and the error answer is inserted right after it.
    fixture.defer(QStringLiteral("startRun"));
    detach(session.sendMessage(QStringLiteral("问二")));
    spy.clear();
    fixture.runsAre({run(QStringLiteral("run-1"), QStringLiteral("failed"))});
    QVERIFY(fixture.tick());
    QCOMPARE(spy.changed.size(), 1);
    QCOMPARE(ModelSpy::changedRows(spy.changed, 0), std::make_pair(3, 3));
    QCOMPARE(spy.inserted.size(), 1);
    QCOMPARE(ModelSpy::range(spy.inserted, 0), std::make_pair(4, 4));
    QCOMPARE(spy.removed.size() + spy.reset.size(), 0);
    QCOMPARE(model->data(model->index(4), ChatTranscript::ErrorRole).toString(), chat_texts::kRunError);

    // A stop turns the empty placeholder of the send being submitted into its stopped mark, in its
    // own row.
    spy.clear();
    session.stopStreaming();
    QCOMPARE(spy.changed.size(), 1);
    QCOMPARE(ModelSpy::changedRows(spy.changed, 0), std::make_pair(6, 6));
    QCOMPARE(spy.inserted.size() + spy.removed.size() + spy.reset.size(), 0);
    QCOMPARE(model->rowCount(), 7);
    QCOMPARE(model->data(model->index(6), ChatTranscript::ErrorRole).toString(), chat_texts::kTaskCancelled);
}

void TstChatTranscriptModel::restoreResetsTheModel() {
    Fixture fixture;
    fixture.runsAre({run(QStringLiteral("r1"), QStringLiteral("success"))});
    fixture.runMessagesAre(pairsOfRun(QStringLiteral("r1"), 3));
    ChatSession &session = fixture.makeOnThreadA();
    ChatTranscript *model = session.transcript();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    ModelSpy spy(model);
    QCOMPARE(model->rowCount(), 6);

    testenv::run(session.loadThreadMessages(false));
    // The file's bubbles, then the server's: one reset each, no row by row.
    QCOMPARE(spy.reset.size(), 2);
    QCOMPARE(spy.inserted.size() + spy.removed.size() + spy.changed.size(), 0);
    QCOMPARE(model->rowCount(), 6);

    // A thread switch empties the model with a reset too.
    spy.clear();
    session.setInputs({.activeThreadId = kThreadB});
    QVERIFY(spy.reset.size() >= 1);
    QCOMPARE(spy.inserted.size() + spy.removed.size() + spy.changed.size(), 0);
}

void TstChatTranscriptModel::rolesShowTheBubble() {
    Fixture fixture;
    ChatSession &session = fixture.makeOnThreadA();
    fixture.sendAccepted(session, QStringLiteral("问"), QStringLiteral("run-1"));
    fixture.runsAre({run(QStringLiteral("run-1"), QStringLiteral("running"))});
    fixture.runMessagesAre({msg(3, QStringLiteral("run-1"),
                                aiRecord(QStringLiteral("a"), QString(), QStringLiteral("推理"),
                                         {toolCall(QStringLiteral("c1"), QStringLiteral("present_files"),
                                                   {{QStringLiteral("filepaths"),
                                                     QJsonArray{QStringLiteral("/mnt/user-data/outputs/r.md")}}})}))});
    QVERIFY(fixture.tick());
    const ChatTranscript *model = session.transcript();
    const QModelIndex question = model->index(2);
    const QModelIndex answer = model->index(3);

    QCOMPARE(model->data(question, Qt::DisplayRole).toString(), QStringLiteral("问"));
    QCOMPARE(model->data(question, ChatTranscript::RoleNameRole).toString(), QStringLiteral("user"));
    QVERIFY(model->data(question, ChatTranscript::TimeRole).isValid());
    QVERIFY(!model->data(question, ChatTranscript::ReasoningRole).isValid());  // none
    QCOMPARE(model->data(question, ChatTranscript::StreamingRole).toBool(), false);

    QCOMPARE(model->data(answer, ChatTranscript::RoleNameRole).toString(), QStringLiteral("assistant"));
    QCOMPARE(model->data(answer, ChatTranscript::StreamingRole).toBool(), true);
    QCOMPARE(model->data(answer, ChatTranscript::ReasoningRole).toString(), QStringLiteral("推理"));
    const auto steps = model->data(answer, ChatTranscript::ToolStepsRole).value<QList<ToolStep>>();
    QCOMPARE(steps.size(), 1);
    QCOMPARE(steps[0].name, QStringLiteral("present_files"));
    const auto files = model->data(answer, ChatTranscript::FilesRole).value<QList<AttachedFile>>();
    QCOMPARE(files.size(), 1);
    QCOMPARE(files[0].fileName, QStringLiteral("r.md"));
    QVERIFY(!model->data(answer, ChatTranscript::ErrorRole).isValid());
    QCOMPARE(model->data(answer, ChatTranscript::MessageRole).value<ChatMessage>(), session.messages()[3]);
    QCOMPARE(model->roleNames().value(ChatTranscript::ResumePlaceholderRole), QByteArray("isResumePlaceholder"));
    QVERIFY(!model->data(model->index(4), Qt::DisplayRole).isValid());  // outside the list
}

MIREL_TEST_MAIN(TstChatTranscriptModel)
#include "tst_chat_transcript_model.moc"
