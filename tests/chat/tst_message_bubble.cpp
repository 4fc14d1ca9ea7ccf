// The message bubble as a user sees and uses it: which parts show for each kind of message, how a
// newer version of a message updates it in place, the tool-step list, the copy button and its
// label, the retry, refresh and recharge buttons, the avatar, and server text shown as text.
#include "bubble_samples.h"
#include "design/widgets/app_button.h"
#include "design/widgets/arc_spinner.h"
#include "design/widgets/markdown_view.h"
#include "design/widgets/styled_text.h"
#include "features/chat/bubble_avatar.h"
#include "features/chat/bubble_notices.h"
#include "features/chat/clamped_text.h"
#include "features/chat/copy_button.h"
#include "features/chat/message_bubble.h"
#include "features/chat/tool_steps_section.h"
#include "screenshot.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"

#include <QClipboard>
#include <QLabel>
#include <QtTest>

namespace {

// One flag per bubble part, in the same order as the digits of the "expected" column in
// parts_data, so the two can be compared position by position.
struct Shown {
    bool thinking, steps, error, answer, risk, footer, copy;
};

// Reads each part through the bubble's accessors and MessageBubble::shown; a part a message never
// gets is read the same way as one that exists but is hidden.
Shown shownParts(const MessageBubble &b) {
    return {MessageBubble::shown(b.reasoning()), MessageBubble::shown(b.toolSteps()),
            MessageBubble::shown(b.errorArea()), MessageBubble::shown(b.answerView()),
            MessageBubble::shown(b.riskCard()),  MessageBubble::shown(b.footer()),
            MessageBubble::shown(b.copyButton())};
}

// A bubble inside a shown window, laid out at a chat's width.
struct Stage {
    // The bubble is parented to host, so Qt deletes it when host is destroyed; the raw bubble
    // pointer is only valid while the Stage lives.
    explicit Stage(const ChatMessage &m) : host(new QWidget()) {
        bubble = new MessageBubble(m, host.get());
        host->resize(900, 600);
        host->show();
        relayout();
    }
    // Call this after any change that can add or resize parts: the bubble gets the height it asks
    // for at width 900, and processEvents lets pending layout and show events run before the test
    // inspects geometry or clicks.
    void relayout() {
        bubble->setGeometry(0, 0, 900, bubble->heightForWidth(900));
        QApplication::processEvents();
    }
    std::unique_ptr<QWidget> host;
    MessageBubble *bubble;
};

}  // namespace

class TestMessageBubble : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The light theme is applied once for the whole class, so every test sees the same palette and
    // metrics.
    void initTestCase() {
        env_ = std::make_unique<testenv::TestEnv>(false);
        screenshot::applyTheme(Brightness::light);
    }

    void parts_data() {
        QTest::addColumn<ChatMessage>("message");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<bool>("refresh");
        // Worked example: "1101101" for a finished answer with steps means thinking, steps,
        // answer, risk and copy show, while error and footer do not.
        QTest::addColumn<QString>("expected");  // thinking steps error answer risk footer copy, as 0/1
        ChatMessage streaming = samples::assistant(QString());
        streaming.streaming = true;
        // A streaming message with no content shows only the thinking header and the footer: no
        // answer yet, no copy.
        QTest::newRow("streaming") << streaming << false << false << "1000010";
        ChatMessage resumed = streaming;
        resumed.isResumePlaceholder = true;
        // Offering refresh to a resume placeholder changes what the footer holds, not whether it
        // shows, so the digits match the plain streaming row.
        QTest::newRow("resume placeholder") << resumed << false << true << "1000010";
        ChatMessage done = samples::assistant(QString::fromUtf8(samples::kTableAnswer));
        done.reasoningContent = QStringLiteral("r");
        done.toolSteps = samples::researchSteps(false);
        QTest::newRow("finished with steps") << done << false << false << "1101101";
        ChatMessage credit = samples::assistant(QStringLiteral("积分余额不足，请充值后使用"));
        credit.error = QStringLiteral("credit_insufficient");
        // A credit error shows the error area with the answer and risk card but no footer or copy,
        // and no thinking because the sample has none.
        QTest::newRow("credit_insufficient") << credit << false << false << "0011100";
        ChatMessage failed = samples::assistant(QStringLiteral("运行失败"));
        failed.error = QStringLiteral("run_error");
        QTest::newRow("run_error") << failed << true << false << "0011100";
        ChatMessage cancelled = samples::assistant(QString());
        cancelled.error = QStringLiteral("task_cancelled");
        // A cancelled run with empty content shows the error area alone: no answer view for empty
        // text.
        QTest::newRow("task_cancelled, nothing yet") << cancelled << false << false << "0010000";
        // A user message shows only the copy button among these parts.
        QTest::newRow("user") << samples::user(QStringLiteral("问题")) << false << false << "0000001";
    }
    void parts() {
        QFETCH(ChatMessage, message);
        QFETCH(bool, retry);
        QFETCH(bool, refresh);
        QFETCH(QString, expected);
        Stage s(message);
        // Both flags are set before the parts are read, because the offers can change which parts
        // exist.
        s.bubble->setRetryOffered(retry);
        s.bubble->setRefreshOffered(refresh);
        const Shown p = shownParts(*s.bubble);
        const bool got[] = {p.thinking, p.steps, p.error, p.answer, p.risk, p.footer, p.copy};
        QString actual;
        // Building a digit string rather than comparing flag by flag makes a failure print the
        // whole pattern, so the wrong position is visible at once.
        for (bool g : got) actual += g ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(actual, expected);
    }

    void errorAreas() {
        ChatMessage credit = samples::assistant(QStringLiteral("积分余额不足，请充值后使用"));
        credit.error = QStringLiteral("credit_insufficient");
        Stage s(credit);
        int recharges = 0;
        // The lambda captures the local counter by reference; the connection is dropped when the
        // bubble is destroyed at the end of the test, so the reference never outlives the counter.
        connect(s.bubble, &MessageBubble::rechargeRequested, this, [&] { ++recharges; });
        auto *card = qobject_cast<CreditErrorCard *>(s.bubble->errorArea());
        QVERIFY(card);
        QCOMPARE(card->text(), credit.content);
        QCOMPARE(card->rechargeButton()->label(), QStringLiteral("去充值"));
        QVERIFY(userinput::click(card->rechargeButton()));
        QCOMPARE(recharges, 1);
        // The credit card carries its own recharge button, so the shared action button stays
        // absent.
        QVERIFY(!s.bubble->actionButton());

        // Another code: the amber bar with the content, and "重试" only when the page offers it.
        ChatMessage failed = samples::assistant(QStringLiteral("运行失败：服务不可用"));
        failed.error = QStringLiteral("run_error");
        // The same bubble takes a message with another error code, so the credit card must be
        // replaced by a hint bar rather than a second area being added.
        s.bubble->setMessage(failed);
        auto *bar = qobject_cast<HintNoticeBar *>(s.bubble->errorArea());
        QVERIFY(bar);
        QCOMPARE(bar->text(), failed.content);
        QVERIFY(!s.bubble->actionButton());
        int retries = 0;
        connect(s.bubble, &MessageBubble::retryRequested, this, [&] { ++retries; });
        s.bubble->setRetryOffered(true);
        // The action button appears only after retry is offered, so the bubble is laid out again
        // before the button is clicked.
        s.relayout();
        QVERIFY(s.bubble->actionButton());
        QCOMPARE(s.bubble->actionButton()->text(), QStringLiteral("重试"));
        QVERIFY(userinput::click(s.bubble->actionButton()));
        QCOMPARE(retries, 1);
        s.bubble->setRetryOffered(false);
        // Withdrawing the offer removes the button right away, without a relayout.
        QVERIFY(!s.bubble->actionButton());

        // Stopped: its own text or "任务已停止", never a button.
        ChatMessage stopped = samples::assistant(QStringLiteral("部分"));
        stopped.error = QStringLiteral("task_cancelled");
        // Retry is offered before the stopped message arrives, to show that a cancelled run
        // ignores the offer.
        s.bubble->setRetryOffered(true);
        s.bubble->setMessage(stopped);
        QCOMPARE(qobject_cast<HintNoticeBar *>(s.bubble->errorArea())->text(), QStringLiteral("任务已停止"));
        QVERIFY(!s.bubble->actionButton());
        // A non-empty errorMessage takes the place of the default stopped text.
        stopped.errorMessage = QStringLiteral("用户已停止");
        s.bubble->setMessage(stopped);
        QCOMPARE(qobject_cast<HintNoticeBar *>(s.bubble->errorArea())->text(), QStringLiteral("用户已停止"));
    }

    void backgroundRefresh() {
        ChatMessage resumed = samples::assistant(QString());
        resumed.streaming = true;
        resumed.isResumePlaceholder = true;
        resumed.hintText = QStringLiteral("仍在运行");
        Stage s(resumed);
        // While no refresh is offered, the footer of a resume placeholder is the spinner.
        QVERIFY(qobject_cast<ArcSpinner *>(s.bubble->footer()));  // no refresh offered: the spinner
        int refreshes = 0;
        connect(s.bubble, &MessageBubble::refreshRequested, this, [&] { ++refreshes; });
        s.bubble->setRefreshOffered(true);
        // Once refresh is offered the footer becomes a hint bar carrying hintText, and the same
        // text must not also show in the reasoning section's bar.
        auto *bar = qobject_cast<HintNoticeBar *>(s.bubble->footer());
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("仍在运行"));
        QVERIFY(!MessageBubble::shown(s.bubble->reasoning()->hintBar()));  // the hint is in the footer only
        s.relayout();
        // The same button pointer is kept across setRefreshing, so the busy state is toggled on
        // that button and not by swapping it for a new one.
        SmallActionButton *button = s.bubble->actionButton();
        QCOMPARE(button->text(), QStringLiteral("刷新"));
        QVERIFY(userinput::click(button));
        QCOMPARE(refreshes, 1);
        s.bubble->setRefreshing(true);
        QVERIFY(button->isBusy());
        QVERIFY(userinput::click(button));
        // While refreshing, the button reports busy and a click emits nothing; the count moves
        // from 1 to 2 only after refreshing is turned off.
        QCOMPARE(refreshes, 1);  // ignored while a refresh runs
        s.bubble->setRefreshing(false);
        QVERIFY(userinput::click(button));
        QCOMPARE(refreshes, 2);
    }

    // A run's progress replaces the message; the bubble keeps its parts and rebuilds only what changed.
    // A bubble that turns into the other role and back builds its parts anew: the error area and
    // the streaming spinner of the assistant come back.
    void roleChangeBuildsAnew_data() {
        QTest::addColumn<ChatMessage>("assistant");
        ChatMessage failed = samples::assistant(QStringLiteral("运行失败"));
        failed.error = QStringLiteral("run_error");
        QTest::newRow("with an error") << failed;
        ChatMessage streaming = samples::assistant(QString());
        streaming.streaming = true;
        QTest::newRow("streaming") << streaming;
    }
    void roleChangeBuildsAnew() {
        QFETCH(ChatMessage, assistant);
        Stage s(assistant);
        const Shown before = shownParts(*s.bubble);
        // Each row must have an error area or a footer before the switch; otherwise the round trip
        // through the user role would prove nothing.
        QVERIFY(before.error || before.footer);
        ChatMessage user = samples::user(QStringLiteral("你好"));
        s.bubble->setMessage(user);
        s.relayout();
        // As a user message the bubble holds neither part at all, not merely hidden ones.
        QVERIFY(!s.bubble->errorArea() && !s.bubble->footer());
        s.bubble->setMessage(assistant);
        s.relayout();
        const Shown after = shownParts(*s.bubble);
        QCOMPARE(after.error, before.error);
        QCOMPARE(after.footer, before.footer);
        QCOMPARE(after.answer, before.answer);
        QCOMPARE(after.thinking, before.thinking);
    }

    void updatesInPlace() {
        ChatMessage m = samples::assistant(QString());
        m.streaming = true;
        // With time cleared the message starts without a time, so the later "10:01" shows that a
        // time arriving in an update reaches the time label.
        m.time.reset();
        Stage s(m);
        QCOMPARE(s.bubble->reasoning()->label(), QStringLiteral("思考中..."));
        QVERIFY(!s.bubble->answerView());

        m.content = QStringLiteral("第一段");
        m.toolSteps = samples::researchSteps(true);
        s.bubble->setMessage(m);
        MarkdownView *answer = s.bubble->answerView();
        QVERIFY(answer);
        // buildCount counts Markdown rebuilds of this view: 1 after the first content, still 1
        // after the identical message, 2 after the content grows, all on the same view object.
        QCOMPARE(answer->buildCount(), 1);
        QVERIFY(s.bubble->toolSteps()->rows().last()->isRunning());
        s.bubble->setMessage(m);  // the same message again: nothing rebuilt
        QCOMPARE(answer->buildCount(), 1);

        m.content += QStringLiteral("\n\n第二段");
        m.toolSteps = samples::researchSteps(false);
        m.streaming = false;
        m.reasoningContent = QString();
        m.thinkingDuration = 7;
        m.time = QStringLiteral("10:01");
        s.bubble->setMessage(m);
        QCOMPARE(s.bubble->answerView(), answer);
        QCOMPARE(answer->buildCount(), 2);
        // With reasoningContent empty and thinkingDuration 7, the header shows the duration label
        // in place of the streaming label.
        QCOMPARE(s.bubble->reasoning()->label(), QStringLiteral("思考了 7 秒"));
        QVERIFY(!s.bubble->toolSteps()->rows().last()->isRunning());
        QCOMPARE(s.bubble->toolSteps()->rows().last()->iconCodePoint(), 58290);
        // Ending the stream removes the footer and brings in the risk card and copy button within
        // the same update.
        QVERIFY(!s.bubble->footer());
        QVERIFY(MessageBubble::shown(s.bubble->riskCard()));
        QVERIFY(MessageBubble::shown(s.bubble->copyButton()));
        QCOMPARE(s.bubble->timeText()->text(), QStringLiteral("10:01"));
    }

    void toolSteps() {
        ChatMessage m = samples::assistant(QStringLiteral("答"));
        // Only the first three steps are kept, so the header count reads 3 before the update adds
        // a fourth.
        m.toolSteps = samples::researchSteps(false).mid(0, 3);
        Stage s(m);
        ToolStepsSection *steps = s.bubble->toolSteps();
        QCOMPARE(steps->headerText(), QStringLiteral("查看 3 个步骤"));
        QVERIFY(!steps->isExpanded());
        // revealed runs from 0 (closed) to 1 (open); QTRY waits while it animates, and the body is
        // hidden once it reaches 0.
        QCOMPARE(steps->revealed(), 0.0);
        QVERIFY(steps->body()->isHidden());
        const int closed = s.bubble->heightForWidth(900);
        // The spy is on the bubble, so a click on the section header must be forwarded as one
        // expandedChanged.
        QSignalSpy toggled(s.bubble, &MessageBubble::expandedChanged);

        QVERIFY(userinput::click(steps->header()));
        QCOMPARE(toggled.size(), 1);
        QVERIFY(s.bubble->isExpanded());
        QCOMPARE(steps->headerText(), QStringLiteral("收起步骤"));
        QTRY_COMPARE(steps->revealed(), 1.0);
        // An open list turns the chevron half a turn, shown as -0.5.
        QCOMPARE(steps->header()->chevronTurns(), -0.5);
        QVERIFY(s.bubble->heightForWidth(900) > closed);
        QCOMPARE(steps->rows().size(), 3);
        QCOMPARE(steps->rows()[1]->label(), QStringLiteral("quen0-fin-base_stock_quote"));

        // Newer versions of the message keep the list open.
        m.toolSteps = samples::researchSteps(false);
        s.bubble->setMessage(m);
        // The replaced message brings a fourth step while the list stays open; the old steps
        // pointer is still clicked below, so the section object itself is kept across setMessage.
        QVERIFY(s.bubble->toolSteps()->isExpanded());
        QCOMPARE(s.bubble->toolSteps()->rows().size(), 4);

        QVERIFY(userinput::click(steps->header()));
        QCOMPARE(steps->headerText(), QStringLiteral("查看 4 个步骤"));
        QTRY_COMPARE(steps->revealed(), 0.0);
        QTRY_VERIFY(steps->body()->isHidden());
        // Collapsing must give back exactly the closed height measured before opening, not merely
        // a smaller one.
        QCOMPARE(s.bubble->heightForWidth(900), closed);
    }

    // The report file area is one slot: whatever the file cards build, shown when there are files.
    void fileAreaSlot() {
        int built = 0;
        // The factory is static and shared by every bubble; it counts builds and shows the file
        // count, so the test can tell a rebuild from a reuse.
        MessageBubble::setFileAreaFactory([&built](const ChatMessage &m, QWidget *parent) -> QWidget * {
            ++built;
            return new QLabel(QString::number(m.attachedFiles.size()), parent);
        });
        ChatMessage m = samples::assistant(QStringLiteral("报告已生成"));
        Stage s(m);
        // With no attached files the factory is not asked for an area at all.
        QVERIFY(!s.bubble->fileArea());
        m.attachedFiles = {AttachedFile::fromServerPath(QStringLiteral("/mnt/user-data/outputs/a.md"), std::nullopt)};
        s.bubble->setMessage(m);
        QVERIFY(MessageBubble::shown(s.bubble->fileArea()));
        QCOMPARE(qobject_cast<QLabel *>(s.bubble->fileArea())->text(), QStringLiteral("1"));
        m.content += QStringLiteral("。");
        s.bubble->setMessage(m);
        // A content change alone keeps the area: built stays 1 until the file list itself changes.
        QCOMPARE(built, 1);  // the same files: the same area
        m.attachedFiles << AttachedFile::fromServerPath(QStringLiteral("/mnt/user-data/outputs/b.pdf"), std::nullopt);
        s.bubble->setMessage(m);
        QCOMPARE(built, 2);
        QCOMPARE(qobject_cast<QLabel *>(s.bubble->fileArea())->text(), QStringLiteral("2"));
        // An empty factory is set again so later tests build bubbles without this counting label.
        MessageBubble::setFileAreaFactory({});
    }

    void copy() {
        // A short feedback time lets the QTRY waits below finish quickly; the value is set back to
        // 3000 at the end.
        CopyButton::feedbackMs = 60;
        const QString source = QStringLiteral("## 结论\n\n**买入**");
        Stage s(samples::assistant(source));
        CopyButton *button = s.bubble->copyButton();
        QVERIFY(button);
        QCOMPARE(button->toolTip(), QStringLiteral("复制"));
        QVERIFY(userinput::click(button));
        // The clipboard gets the Markdown source, headings and bold markers included, not the
        // rendered text.
        QCOMPARE(QGuiApplication::clipboard()->text(), source);  // the Markdown source
        QPointer<QWidget> label = button->feedbackLabel();
        QVERIFY(label);
        const QPoint at = button->mapTo(button->window(), QPoint(0, 0));
        // The label sits 6 px right of the button in window coordinates and is centred on a 22 px
        // height: for a 30 px button, y is the button's top plus 4.
        QCOMPARE(label->x(), at.x() + button->width() + 6);
        QCOMPARE(label->y(), at.y() + (button->height() - 22) / 2);

        // A second tap replaces the label at once; the last one goes after its time.
        QVERIFY(userinput::click(button));
        QPointer<QWidget> second = button->feedbackLabel();
        // QPointer turns null when its widget is deleted, which lets QTRY observe that the first
        // label goes before the second.
        QVERIFY(second && second != label);
        QTRY_VERIFY(!label);
        QTRY_VERIFY(!second);
        QVERIFY(!button->feedbackLabel());
        CopyButton::feedbackMs = 3000;
    }

    void userBubble() {
        Stage s(samples::user(QStringLiteral("<b>粗</b><img src=\"https://x.example/a.png\"> & 问")));
        QLabel *text = s.bubble->userText();
        QVERIFY(text);
        // Plain text keeps the tags and the image source as literal characters; selection stays
        // enabled for mouse copying.
        QCOMPARE(text->textFormat(), Qt::PlainText);
        QCOMPARE(text->text(), QStringLiteral("<b>粗</b><img src=\"https://x.example/a.png\"> & 问"));
        QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
        // Without a nickname the avatar shows "U"; with one it shows the first character, an emoji
        // kept whole and a lowercase letter upper-cased.
        QCOMPARE(s.bubble->avatar()->text(), QStringLiteral("U"));
        s.bubble->setUserNickname(QStringLiteral("🐉龙"));
        QCOMPARE(s.bubble->avatar()->text(), QStringLiteral("🐉"));
        s.bubble->setUserNickname(QStringLiteral("zoe"));
        QCOMPARE(s.bubble->avatar()->text(), QStringLiteral("Z"));
        // On the right: the box ends before the avatar, which ends at the bubble's right edge.
        QCOMPARE(s.bubble->avatar()->geometry().right(), s.bubble->width() - 1);
        QVERIFY(s.bubble->userText()->mapTo(s.bubble, QPoint(0, 0)).x() > s.bubble->width() / 2);
    }

    // Server text in labels and bars is never read as markup; in the answer raw HTML stays text.
    void serverTextIsText() {
        ChatMessage m = samples::assistant(QStringLiteral("<b>加粗</b> 与 <a href=\"javascript:x()\">链接</a>"));
        m.error = QStringLiteral("run_error");
        m.toolSteps = {samples::step(QStringLiteral("bash"),
                                     {{QStringLiteral("description"), QStringLiteral("<i>列出</i>")}}, std::nullopt)};
        Stage s(m);
        QCOMPARE(qobject_cast<HintNoticeBar *>(s.bubble->errorArea())->text(), m.content);
        QCOMPARE(s.bubble->toolSteps()->rows().first()->label(), QStringLiteral("<i>列出</i>"));
        // The Markdown view's document is read back as plain text: if the tags had been rendered
        // they would be absent there, so finding them proves they stayed text.
        const QString shown = s.bubble->answerView()->document()->toPlainText();
        QVERIFY(shown.contains(QStringLiteral("<b>加粗</b>")));
        QVERIFY(shown.contains(QStringLiteral("<a href=\"javascript:x()\">链接</a>")));
        // Every QLabel under the bubble is checked, including ones this test does not name, so a
        // new label with rich text fails here.
        for (const QLabel *label : s.bubble->findChildren<QLabel *>()) QCOMPARE(label->textFormat(), Qt::PlainText);
    }

private:
    // The environment is created in initTestCase and kept for the whole test class, so every test
    // runs inside it.
    std::unique_ptr<testenv::TestEnv> env_;
};

// The test class is declared with Q_OBJECT inside this .cpp, so its moc output has to be included
// at the end of the file.
MIREL_TEST_MAIN(TestMessageBubble)
#include "tst_message_bubble.moc"
