// The chat input box driven by keys and clicks as a user would, with an input method composing,
// and the welcome panel.
#include "data/config/agent_config.h"
#include "design/widgets/styled_text.h"
#include "features/chat/chat_input.h"
#include "features/chat/chat_input_rules.h"
#include "features/chat/welcome_state.h"
#include "screenshot.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"

#include <QAbstractButton>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Each test builds its own host window. `sent` and `stops` record every `sendRequested` text and
// `stopRequested` signal, so checks read what the page would have received.
struct Stage {
    Stage() {
        host = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(host.get());
        input = new ChatInput(host.get());
        other = new QLineEdit(host.get());  // somewhere else to put the focus
        column->addWidget(input);
        column->addWidget(other);
        QObject::connect(input, &ChatInput::sendRequested, host.get(), [this](const QString &t) { sent << t; });
        QObject::connect(input, &ChatInput::stopRequested, host.get(), [this] { ++stops; });
        host->resize(800, 300);
        host->show();
        (void)QTest::qWaitForWindowExposed(host.get());
        // Waiting for the window to become active lets `focusInput()` and `hasFocus()` take
        // effect; an inactive window's widgets don't report focus.
        host->activateWindow();
        (void)QTest::qWaitForWindowActive(host.get());
    }
    // Key presses that carry the text (QTest's own key clicks take ASCII only).
    void type(const QString &text) {
        // Each character becomes a press and a release carrying that text. A blank maps to
        // `Key_Space` and every other character to `Key_unknown`, so the editor inserts the text
        // rather than acting on a key.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier,
                            QString(c));
            QApplication::sendEvent(input->editor(), &press);
            QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(input->editor(), &release);
        }
    }
    void focusElsewhere() {
        other->setFocus();
        // Retried, because the focus move may be applied only after events are processed.
        QTRY_VERIFY(!input->editor()->hasFocus());
    }

    std::unique_ptr<QWidget> host;
    ChatInput *input;
    QLineEdit *other;
    QStringList sent;
    int stops = 0;
};

void compose(QWidget *edit, const QString &preedit) {
    // A preedit string with no attributes puts the editor into the composing state without
    // inserting text.
    QInputMethodEvent e(preedit, {});
    QApplication::sendEvent(edit, &e);
}

void commit(QWidget *edit, const QString &text) {
    // A commit string ends any composition and inserts the text at the cursor.
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(edit, &e);
}

}  // namespace

class TestChatInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        env_ = std::make_unique<testenv::TestEnv>(false);
        // The light theme is applied once for the whole test case.
        screenshot::applyTheme(Brightness::light);
    }

    void enterSendsAndClears() {
        Stage s;
        s.input->focusInput();
        // The surrounding blanks are typed to show they are trimmed on send: "  贵州茅台怎么样  " arrives
        // as "贵州茅台怎么样".
        s.type(QStringLiteral("  贵州茅台怎么样  "));
        QVERIFY(s.input->sendEnabled());
        QVERIFY(userinput::pressKey(s.input->editor(), Qt::Key_Return));
        QCOMPARE(s.sent, QStringList{QStringLiteral("贵州茅台怎么样")});
        QCOMPARE(s.input->text(), QString());  // no line break was left behind
        QVERIFY(!s.input->sendEnabled());

        s.type(QStringLiteral("再问"));
        // The keypad Enter, which carries `KeypadModifier`, sends just as Return does.
        QVERIFY(userinput::pressKey(s.input->editor(), Qt::Key_Enter, Qt::KeypadModifier));
        QCOMPARE(s.sent.size(), 2);
    }

    void shiftEnterIsALineBreak() {
        Stage s;
        s.input->focusInput();
        s.type(QStringLiteral("第一行"));
        // With Shift, Return inserts a line break, which is kept inside the text that is later
        // sent.
        QVERIFY(userinput::pressKey(s.input->editor(), Qt::Key_Return, Qt::ShiftModifier));
        s.type(QStringLiteral("第二行"));
        QVERIFY(s.sent.isEmpty());
        QCOMPARE(s.input->text(), QStringLiteral("第一行\n第二行"));
        QVERIFY(userinput::pressKey(s.input->editor(), Qt::Key_Return));
        QCOMPARE(s.sent, QStringList{QStringLiteral("第一行\n第二行")});
    }

    void blanksAndStreaming() {
        Stage s;
        s.input->focusInput();
        s.type(QStringLiteral("   "));
        // Text of blanks only counts as empty: neither Return nor the send button sends it, and
        // the box keeps it.
        QVERIFY(userinput::pressKey(s.input->editor(), Qt::Key_Return));
        QVERIFY(s.sent.isEmpty());
        QCOMPARE(s.input->text(), QStringLiteral("   "));  // nothing sent, nothing cleared
        QVERIFY(userinput::click(s.input->sendButton()));
        QVERIFY(s.sent.isEmpty());

        s.input->setText(QStringLiteral("下一个问题"));
        // While a reply streams, the stop button replaces send, and Return neither sends nor
        // clears the waiting question.
        s.input->setStreaming(true);
        QVERIFY(s.input->showsStop());
        QVERIFY(s.input->stopButton()->isVisible());
        QVERIFY(!s.input->sendButton()->isVisible());
        QVERIFY(userinput::pressKey(s.input->editor(), Qt::Key_Return));
        QVERIFY(s.sent.isEmpty());
        QCOMPARE(s.input->text(), QStringLiteral("下一个问题"));
        QVERIFY(userinput::click(s.input->stopButton()));
        QCOMPARE(s.stops, 1);

        // Accepted by the server and followed: the stop button stays; a send is no longer held.
        s.input->setStreaming(false);
        s.input->setRunActive(true);
        QVERIFY(s.input->stopButton()->isVisible());
        QVERIFY(userinput::click(s.input->stopButton()));
        QCOMPARE(s.stops, 2);
        s.input->setRunActive(false);
        QVERIFY(s.input->sendButton()->isVisible());
        QVERIFY(!s.input->stopButton()->isVisible());
        QVERIFY(userinput::click(s.input->sendButton()));
        QCOMPARE(s.sent, QStringList{QStringLiteral("下一个问题")});
    }

    // While an input method composes, Enter belongs to it: nothing is sent until the text is committed.
    void composingNeverSends() {
        Stage s;
        s.input->focusInput();
        s.type(QStringLiteral("查询"));
        // Composing after typed text keeps "查询" in the box while "maotai" is only preedit.
        compose(s.input->editor(), QStringLiteral("maotai"));
        QVERIFY(s.input->editor()->isComposing());
        QVERIFY(userinput::pressKey(s.input->editor(), Qt::Key_Return));
        QVERIFY(s.sent.isEmpty());
        commit(s.input->editor(), QStringLiteral("茅台"));
        QVERIFY(!s.input->editor()->isComposing());
        // The committed "茅台" is appended after the typed text, and only then does Return send the
        // whole of it.
        QCOMPARE(s.input->text(), QStringLiteral("查询茅台"));
        QVERIFY(userinput::pressKey(s.input->editor(), Qt::Key_Return));
        QCOMPARE(s.sent, QStringList{QStringLiteral("查询茅台")});
    }

    void sendButtonFollowsText() {
        Stage s;
        QSignalSpy changed(s.input, &ChatInput::textChanged);
        s.input->focusInput();
        QVERIFY(!s.input->sendEnabled());
        s.type(QStringLiteral("a"));
        QVERIFY(s.input->sendEnabled());
        // `textChanged` carries the full text after each keystroke.
        QCOMPARE(changed.last().first().toString(), QStringLiteral("a"));
        // Deleting the only character disables send again.
        QVERIFY(userinput::pressKey(s.input->editor(), Qt::Key_Backspace));
        QVERIFY(!s.input->sendEnabled());
        s.type(QStringLiteral("问"));
        QVERIFY(userinput::click(s.input->sendButton()));
        QCOMPARE(s.sent, QStringList{QStringLiteral("问")});
        QCOMPARE(changed.last().first().toString(), QString());  // the page's holder hears the clear
        // The page setting the text is not echoed back to it.
        const qsizetype before = changed.size();
        s.input->setText(QStringLiteral("预填"));
        QCOMPARE(changed.size(), before);
        QVERIFY(s.input->sendEnabled());
    }

    // The suggested prompt over an empty welcome box, by focus and text.
    void defaultPromptOverlay() {
        Stage s;
        s.input->setWelcome(true);
        s.input->setDefaultPrompt(QStringLiteral("分析贵州茅台的估值"));
        // The overlay needs a welcome box, a non-blank prompt, an empty field and the focus
        // elsewhere; all four hold here, and the hint is empty while it shows.
        s.focusElsewhere();
        QVERIFY(s.input->showsDefaultPrompt());
        QVERIFY(s.input->defaultPromptView()->isVisible());
        QCOMPARE(s.input->hint(), QString());

        // A tap on it gives the field the focus and inserts nothing.
        QVERIFY(userinput::click(s.input->defaultPromptView(), {}, QPoint(10, 10)));
        QTRY_VERIFY(s.input->editor()->hasFocus());
        QVERIFY(!s.input->showsDefaultPrompt());
        QVERIFY(!s.input->defaultPromptView()->isVisible());
        QCOMPARE(s.input->text(), QString());
        QCOMPARE(s.input->hint(), QString());
        // The focused field shows its glow; it goes once the focus moves away.
        QVERIFY(s.input->hasFocusGlow());

        s.type(QStringLiteral("x"));
        s.focusElsewhere();
        QVERIFY(!s.input->showsDefaultPrompt());  // text present
        QVERIFY(!s.input->hasFocusGlow());
        QVERIFY(userinput::pressKey(s.input->editor(), Qt::Key_Backspace));
        // The field is emptied with the focus still elsewhere, so the overlay shows again.
        s.input->editor()->clear();
        QVERIFY(s.input->showsDefaultPrompt());

        // A chat with messages: never the overlay, the conversation hint.
        s.input->setWelcome(false);
        QVERIFY(!s.input->showsDefaultPrompt());
        QCOMPARE(s.input->hint(), chat_input_rules::kHintConversation);
        // A prompt of blanks counts as none.
        s.input->setWelcome(true);
        s.input->setDefaultPrompt(QStringLiteral("   "));
        QVERIFY(!s.input->showsDefaultPrompt());
        QCOMPARE(s.input->hint(), chat_input_rules::kHintWelcomeProfessional);
        s.input->setMode(ChatMode::agent);
        QCOMPARE(s.input->hint(), chat_input_rules::kHintWelcomeAgent);
    }

    void modeLabel() {
        Stage s;
        // The default mode is professional, labelled "速答". Only a non-blank agent name replaces
        // the mode label with the agent's display name, and that also changes the icon.
        QCOMPARE(s.input->modeText(), QStringLiteral("速答"));
        QCOMPARE(s.input->modeIcon(), 57704);
        s.input->setMode(ChatMode::agent);
        QCOMPARE(s.input->modeText(), QStringLiteral("深度"));
        // An agent name of blanks counts as none, so the label stays at the mode's.
        s.input->setAgent(QStringLiteral("  "), QStringLiteral("无效"));
        QCOMPARE(s.input->modeText(), QStringLiteral("深度"));
        QCOMPARE(s.input->modeIcon(), 58364);
        // A name taken from `AgentConfig`'s ordered list is given its own icon, distinct from the
        // deep mode's.
        s.input->setAgent(AgentConfig::orderedNames().at(5), QStringLiteral("量化策略"));
        QCOMPARE(s.input->modeText(), QStringLiteral("量化策略"));
        QCOMPARE(s.input->modeIcon(), 58680);
    }

    // Three lines high when empty, growing with the text up to twelve, then scrolling.
    void growsWithText() {
        Stage s;
        // The empty height is three lines, so six lines give twice it. Thirty lines stop at four
        // times it (twelve lines), past which the editor scrolls.
        const int three = s.input->editor()->height();
        s.input->setText(QStringLiteral("1\n2\n3\n4\n5\n6"));
        QTRY_VERIFY(s.input->editor()->height() > three);
        const int six = s.input->editor()->height();
        QCOMPARE(six, three * 2);
        s.input->setText(QString(QStringLiteral("行\n")).repeated(30));
        QTRY_COMPARE(s.input->editor()->height(), three * 4);
    }

    void welcomePanel() {
        // With no agent, the panel shows the brand text. With only a name, the title is that name
        // and there is no description view at all, which is why `descriptionView()` is tested for
        // null.
        WelcomeState brand(std::nullopt, std::nullopt, std::nullopt);
        QVERIFY(!brand.showsAgent());
        QCOMPARE(brand.descriptionView()->text(), WelcomeState::kBrandText);

        WelcomeState bare(QStringLiteral("Quant-Timing"), std::nullopt, std::nullopt);
        QVERIFY(bare.showsAgent());
        QCOMPARE(bare.title(), QStringLiteral("Quant-Timing"));
        QVERIFY(!bare.descriptionView());

        // A display name, when given, is the title, and the description comes from the second
        // argument.
        WelcomeState full(AgentConfig::orderedNames().first(), QStringLiteral("统筹多个智能体"),
                          QStringLiteral("投研总调度"));
        QCOMPARE(full.title(), QStringLiteral("投研总调度"));
        QCOMPARE(full.descriptionView()->text(), QStringLiteral("统筹多个智能体"));
        QCOMPARE(full.iconCodePoint(), 60248);

        // An empty agent name counts as no agent, even with a description and a display name
        // given.
        WelcomeState empty(QString(), QStringLiteral("x"), QStringLiteral("y"));
        QVERIFY(!empty.showsAgent());
    }

private:
    // Held for the whole test case, so every test function's `Stage` runs inside the same
    // environment.
    std::unique_ptr<testenv::TestEnv> env_;
};

MIREL_TEST_MAIN(TestChatInput)
#include "tst_chat_input.moc"
